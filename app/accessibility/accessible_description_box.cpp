// SPDX-License-Identifier: MIT
#include "accessible_description_box.h"

#include "accessibility.h"
#include "form1.h"

#include <QLabel>
#include <QPushButton>

namespace cell {

AccessibleDescriptionBox::AccessibleDescriptionBox(QLabel *box, const Form1 *form)
    : QAccessibleWidget(box, CELL_SPEAKS_BY_ANNOUNCEMENT() ? QAccessible::StaticText
                                                           : QAccessible::Notification),
      m_form(form)
{}

QString AccessibleDescriptionBox::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name ||
        (!CELL_SPEAKS_BY_ANNOUNCEMENT() && t == QAccessible::Description && shownName()))
        return static_cast<const QLabel *>(widget())->text();
    return QAccessibleWidget::text(t);
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
AccessibleDescriptionBox::relations(QAccessible::Relation match) const
{
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> found;
    if (QWidget *button = shownName(); button && (match & QAccessible::Label))
        found.append({QAccessible::queryAccessibleInterface(button), QAccessible::Label});
    return found;
}

QWidget *AccessibleDescriptionBox::shownName() const
{
    QWidget *button = m_form->nameButtonOf(widget());
    return button && !button->isHidden() ? button : nullptr;
}

} // namespace cell
