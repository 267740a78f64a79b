// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

class QLabel;

namespace cell {

class Form1;

// A description box: its function as its name, labelled by its part's name while that is
// shown. Where Qt cannot announce (before 6.8) it is a notification, which screen readers read
// out as it appears: then the function is also its description while the name labels it, so
// that it is heard after the part it belongs to.
class AccessibleDescriptionBox : public QAccessibleWidget
{
public:
    AccessibleDescriptionBox(QLabel *box, const Form1 *form);

    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;

private:
    QWidget *shownName() const;
    const Form1 *m_form;
};

} // namespace cell
