// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QList>

namespace cell {

class Form1;

// The window as assistive tools see it: only its shown children, in the order of Tab, so a
// screen reader reads what a sighted pupil sees in the order the keyboard visits it.
class AccessibleForm : public QAccessibleWidget
{
public:
    explicit AccessibleForm(Form1 *form);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    QList<QWidget *> readingOrder() const;
    Form1 *form() const;
};

} // namespace cell
