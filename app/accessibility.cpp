// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "cell_part_table.h"
#include "form1.h"
#include "picture_frame.h"
#include "qt_bridge.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <string>

namespace cell {

namespace {

QWidget *sibling(const QWidget *widget, std::string_view name)
{
    QWidget *parent = widget->parentWidget();
    return parent ? parent->findChild<QWidget *>(toQString(name), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// The name button of a part, given its description box, and the other way round.
QWidget *nameButtonOf(const QWidget *box)
{
    const CellPart *part = findByDescriptionBox(box->objectName().toStdString());
    return part ? sibling(box, part->nameButton) : nullptr;
}

QLabel *descriptionBoxOf(const QWidget *button)
{
    const CellPart *part = findByNameButton(button->objectName().toStdString());
    return part ? qobject_cast<QLabel *>(sibling(button, part->descriptionBox)) : nullptr;
}

void announce(QWidget *widget, QAccessible::Event change)
{
    QAccessibleEvent event(widget, change);
    QAccessible::updateAccessibility(&event);
}

// Keeps assistive tools in step with what the window shows, beyond what Qt tells them itself.
// Wired up when the window is first shown: only then do its controls have their names.
class FormWatcher : public QObject
{
public:
    explicit FormWatcher(QWidget *form) : m_form(form)
    {
        form->installEventFilter(this);
        if (form->isVisible())
            watchChildren();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form) {
            if (event->type() == QEvent::Show && !m_watching)
                watchChildren();
            return false;
        }
        const bool shown = event->type() == QEvent::ShowToParent;
        if (!shown && event->type() != QEvent::HideToParent)
            return false;
        auto *child = static_cast<QWidget *>(watched);
        if (QWidget *button = nameButtonOf(child))
            describeWithFunction(button, static_cast<QLabel *>(child), shown);
        if (!shown && child == m_boxShownAtPress)
            m_boxShownAtPress = nullptr;
        // The first showing of the window shows no child "to its parent", and while the
        // window is hidden nobody reads its children.
        if (child->parentWidget() != m_form || child->isWindow() || !m_form->isVisible())
            return false;
        // Qt itself only reports the child's own "showing" state; a client that keeps the
        // window's children list would otherwise go on reading a stale one. The AT-SPI bridge
        // turns these two into children-changed:add and :remove.
        announce(child, shown ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
        return false;
    }

private:
    void watchChildren()
    {
        m_watching = true;
        for (QObject *object : m_form->children()) {
            if (!object->isWidgetType() || static_cast<QWidget *>(object)->isWindow())
                continue;
            auto *child = static_cast<QWidget *>(object);
            child->installEventFilter(this);
            if (QWidget *button = nameButtonOf(child))
                describeWithFunction(button, static_cast<QLabel *>(child), child->isVisible());
            if (auto *button = qobject_cast<QAbstractButton *>(child);
                button && descriptionBoxOf(button))
                repeatFunctionOnSecondPress(button);
        }
    }

    void repeatFunctionOnSecondPress(QAbstractButton *button)
    {
        connect(button, &QAbstractButton::pressed, this, [this, button] {
            QLabel *box = descriptionBoxOf(button);
            m_boxShownAtPress = box->isVisible() ? box : nullptr;
        });
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            QLabel *box = descriptionBoxOf(button);
            // A second press shows nothing new, so Qt says nothing; a pupil who
            // presses again wants to hear the function again.
            if (box == m_boxShownAtPress && box->isVisible())
                announce(box, QAccessible::ObjectShow);
            m_boxShownAtPress = nullptr;
        });
    }

    // Focus on a name button then reads the function with the name, as long as it is shown.
    static void describeWithFunction(QWidget *button, const QLabel *box, bool shown)
    {
        button->setAccessibleDescription(shown ? box->text() : QString());
    }

    QWidget *m_form;
    bool m_watching = false;
    const QLabel *m_boxShownAtPress = nullptr;
};

// A description box speaks up when it appears: screen readers announce a notification that
// becomes showing and pass over a label. While its name is shown too, the name labels it and
// the function follows as its description, so it is heard with the part it belongs to; while
// the names are hidden it is heard alone, as it is seen.
class DescriptionBoxInterface : public QAccessibleWidget
{
public:
    explicit DescriptionBoxInterface(QLabel *box)
        : QAccessibleWidget(box, QAccessible::Notification)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || (t == QAccessible::Description && shownName()))
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> found;
        if (QWidget *button = shownName(); button && (match & QAccessible::Label))
            found.append({QAccessible::queryAccessibleInterface(button), QAccessible::Label});
        return found;
    }

private:
    QWidget *shownName() const
    {
        QWidget *button = nameButtonOf(widget());
        return button && !button->isHidden() ? button : nullptr;
    }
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

    FormWatcher m_watcher;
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
    // Asked for as soon as a box gets its text, before it has its name: the window's only
    // labels are the boxes.
    if (className == QLatin1String("QLabel") && qobject_cast<Form1 *>(widget->parentWidget()))
        return new DescriptionBoxInterface(static_cast<QLabel *>(widget));
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(lessonInterface);
}

} // namespace cell
