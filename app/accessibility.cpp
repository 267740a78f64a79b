#include "accessibility.h"

#include "cell_part_table.h"
#include "form1.h"
#include "picture_frame.h"
#include "qt_bridge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QList>
#include <QWidget>

#include <string>

namespace cell {

namespace {

// Tells assistive tools when a child of the window joins or leaves its accessible children.
// Qt itself only reports the child's own "showing" state; a client that keeps the window's
// children list would otherwise go on reading a stale one.
class ChildListWatcher : public QObject
{
public:
    explicit ChildListWatcher(QWidget *form) : m_form(form)
    {
        form->installEventFilter(this);
        for (QObject *child : form->children())
            if (child->isWidgetType())
                child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form) {
            // Children made after the interface (it may be asked for while the window is built).
            if (event->type() == QEvent::ChildAdded) {
                QObject *child = static_cast<QChildEvent *>(event)->child();
                if (child->isWidgetType())
                    child->installEventFilter(this);
            }
            return false;
        }
        const bool shown = event->type() == QEvent::ShowToParent;
        if (!shown && event->type() != QEvent::HideToParent)
            return false;
        auto *child = static_cast<QWidget *>(watched);
        // The first showing of the window shows no child "to its parent", and while the
        // window is hidden nobody reads its children.
        if (child->parentWidget() != m_form || child->isWindow() || !m_form->isVisible())
            return false;
        // The AT-SPI bridge turns these two into children-changed:add and :remove.
        QAccessibleEvent change(child,
                                shown ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&change);
        return false;
    }

private:
    QWidget *m_form;
};

// The window as assistive tools see it: only its shown children, in the order of Tab, so a
// screen reader reads what a sighted pupil sees in the order the keyboard visits it.
class FormInterface : public QAccessibleWidget
{
public:
    explicit FormInterface(QWidget *form)
        : QAccessibleWidget(form, form->isWindow() ? QAccessible::Window : QAccessible::Client),
          m_watcher(form)
    {}

    int childCount() const override { return int(readingOrder().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> order = readingOrder();
        if (index < 0 || index >= order.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(order.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(readingOrder().indexOf(static_cast<QWidget *>(child->object())));
    }

    // The default takes the first child in reading order whose rectangle holds the point,
    // which is the picture even where a description box lies over it. Ask the widgets, which
    // know what is on top and what is hidden.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QWidget *form = widget();
        QWidget *hit = form->childAt(form->mapFromGlobal(QPoint(x, y)));
        while (hit && hit->parentWidget() != form)
            hit = hit->parentWidget();
        if (!hit || !readingOrder().contains(hit))
            return nullptr;
        return QAccessible::queryAccessibleInterface(hit);
    }

private:
    QList<QWidget *> readingOrder() const
    {
        QWidget *form = widget();
        QList<QWidget *> order;
        const auto add = [&](QWidget *w) {
            if (w && w->parentWidget() == form && !w->isWindow() && !w->isHidden() &&
                !order.contains(w))
                order.append(w);
        };
        const auto named = [form](std::string_view name) {
            return form->findChild<QWidget *>(toQString(name), Qt::FindDirectChildrenOnly);
        };

        // What the lesson is about comes first.
        add(named("Image1"));
        // Then the controls as Tab reaches them, each name followed by its function. A box
        // whose name button is hidden still stands where that button would be.
        for (QWidget *w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
            if (w->parentWidget() != form || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            add(w);
            if (const CellPart *part = findByNameButton(w->objectName().toStdString()))
                add(named(part->descriptionBox));
        }
        // Nothing shown may be out of reach, whatever it is.
        for (QObject *child : form->children())
            if (child->isWidgetType())
                add(static_cast<QWidget *>(child));
        return order;
    }

    ChildListWatcher m_watcher;
};

QAccessibleInterface *lessonInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(Form1::staticMetaObject.className()))
        return new FormInterface(widget);
    // Qt would call it a plain client area; it is the lesson's drawing.
    if (className == QLatin1String(PictureFrame::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(lessonInterface);
}

} // namespace cell
