// SPDX-License-Identifier: MIT
#include "accessible_button.h"

#include "form1.h"

#include <QLabel>
#include <QPushButton>

namespace cell {

AccessibleButton::AccessibleButton(QPushButton *button, const Form1 *form)
    : QAccessibleWidget(button, QAccessible::Button), m_form(form)
{}

QPushButton *AccessibleButton::button() const
{
    return static_cast<QPushButton *>(widget());
}

QString AccessibleButton::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        if (QString name = button()->accessibleName(); !name.isEmpty())
            return name;
        return button()->text();
    case QAccessible::Description:
#ifdef Q_OS_WIN
    // Qt's UI Automation bridge gives Description only as FullDescription, which not every
    // client reads (Wine's cannot), and Help as HelpText, which every client can.
    case QAccessible::Help:
#endif
        if (const QLabel *box = m_form->descriptionBoxOf(button()); box && !box->isHidden())
            return box->text();
        break;
    default:
        break;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = button()->isDown();
    return state;
}

QStringList AccessibleButton::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

} // namespace cell
