// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

#include <functional>

// The object names of the window's children that are not hidden, in stacking order.
inline QStringList shownChildren(const QWidget *window)
{
    QStringList shown;
    for (const QWidget *w : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            shown << w->objectName();
    return shown;
}

// Counts the paint passes of a window. Each pass, one flush of its backing store, starts with an
// update request to the window; a request after which some widget of the window paints is one
// pass. An immediate repaint() sends its request on the spot, so it counts as well.
class PaintPassCounter : public QObject
{
public:
    explicit PaintPassCounter(QWidget *window) : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    int passes = 0;
    std::function<void()> onPass; // runs as each pass starts painting

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == m_window && event->type() == QEvent::UpdateRequest) {
            m_requestPending = true;
        } else if (event->type() == QEvent::Paint && m_requestPending && object->isWidgetType() &&
                   (object == m_window || m_window->isAncestorOf(static_cast<QWidget *>(object)))) {
            m_requestPending = false;
            ++passes;
            if (onPass)
                onPass();
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_requestPending = false;
};
