// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

class QPushButton;

namespace cell {

class Form1;

// A button of the window as a screen reader reads it: its caption, its press action and, for
// a name button whose part's function is shown, that function as its description. The
// description is read when asked for rather than kept in the widget, so that showing a box
// under the focused button does not make a screen reader say the function once more.
class AccessibleButton : public QAccessibleWidget
{
public:
    AccessibleButton(QPushButton *button, const Form1 *form);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QPushButton *button() const;
    const Form1 *m_form;
};

} // namespace cell
