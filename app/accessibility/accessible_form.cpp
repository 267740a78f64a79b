// SPDX-License-Identifier: MIT
#include "accessible_form.h"

#include "form1.h"
#include "picture_frame.h"

#include <QLabel>
#include <QPushButton>

namespace cell {

AccessibleForm::AccessibleForm(Form1 *form)
    : QAccessibleWidget(form, form->isWindow() ? QAccessible::Window : QAccessible::Client)
{}

Form1 *AccessibleForm::form() const
{
    return static_cast<Form1 *>(widget());
}

int AccessibleForm::childCount() const
{
    return int(readingOrder().size());
}

QAccessibleInterface *AccessibleForm::child(int index) const
{
    const QList<QWidget *> order = readingOrder();
    if (index < 0 || index >= order.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(order.at(index));
}

int AccessibleForm::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || !child->object() || !child->object()->isWidgetType())
        return -1;
    return int(readingOrder().indexOf(static_cast<QWidget *>(child->object())));
}

// The default takes the first child in reading order whose rectangle holds the point, which is
// the picture even where a description box lies over it. Ask the widgets, which know what is on
// top and what is hidden.
QAccessibleInterface *AccessibleForm::childAt(int x, int y) const
{
    QWidget *hit = form()->childAt(form()->mapFromGlobal(QPoint(x, y)));
    while (hit && hit->parentWidget() != form())
        hit = hit->parentWidget();
    if (!hit || !readingOrder().contains(hit))
        return nullptr;
    return QAccessible::queryAccessibleInterface(hit);
}

QList<QWidget *> AccessibleForm::readingOrder() const
{
    Form1 *window = form();
    QList<QWidget *> order;
    const auto add = [&](QWidget *w) {
        if (w && w->parentWidget() == window && !w->isWindow() && !w->isHidden() &&
            !order.contains(w))
            order.append(w);
    };

    // What the lesson is about comes first.
    add(window->pictureFrame());
    // Then the controls as Tab reaches them, each name followed by its function. A box whose
    // name button is hidden still stands where that button would be.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->parentWidget() != window || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        add(w);
        add(window->descriptionBoxOf(w));
    }
    // Nothing shown may be out of reach, whatever it is.
    for (QObject *child : window->children())
        if (child->isWidgetType())
            add(static_cast<QWidget *>(child));
    return order;
}

} // namespace cell
