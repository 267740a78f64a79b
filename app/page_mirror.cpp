// SPDX-License-Identifier: MIT
#include "page_mirror.h"

#include "form1.h"
#include "picture_frame.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QtGui/private/qaccessiblebridgeutils_p.h>

#include <emscripten/val.h>

namespace cell {

using emscripten::val;

namespace {

// Qt draws each screen into a shadow root under the element the page handed it; the mirror
// lies in there, beside the canvas.
val mirrorRoot()
{
    const val screens = val::module_property("qtContainerElements");
    if (!screens.isArray() || screens["length"].as<int>() == 0)
        return val::null();
    const val host = screens[0].call<val>("querySelector", val("#qt-shadow-container"));
    return host.isNull() ? val::null() : host["shadowRoot"];
}

// The mirror's element for a widget, named the way Qt names it.
val mirrorOf(const val &root, QObject *object)
{
    QAccessibleInterface *iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (root.isNull() || !iface)
        return val::null();
    const QString id = QAccessibleBridgeUtils::accessibleId(iface);
    return root.call<val>("getElementById", val(id.toStdString()));
}

} // namespace

PageMirror::PageMirror(Form1 &form) : m_form(form)
{
    m_form.installEventFilter(this);
    // Emitted just after Qt has given the page's focus to its text field, on every change of
    // the focused widget and of the active window.
    connect(qApp, &QGuiApplication::focusObjectChanged, this, &PageMirror::followFocus);
}

bool PageMirror::eventFilter(QObject *watched, QEvent *event)
{
    // Once show() is over: Qt tells the window that it shows before the page shows it, and the
    // program then gives the focus back to the first button.
    if (watched == &m_form && event->type() == QEvent::Show && !m_on)
        QTimer::singleShot(0, this, &PageMirror::switchOn);
    return QObject::eventFilter(watched, event);
}

void PageMirror::switchOn()
{
    const val root = mirrorRoot();
    if (m_on || root.isNull())
        return;
    // Qt's switch for its mirror is a button of its own that only a screen reader finds, and
    // one more thing to find before the lesson: the window is small, so it is on for everyone.
    const val enable = root.call<val>(
        "querySelector",
        val(".qt-window-a11y-container > button.hidden-visually-read-by-screen-reader"));
    if (!enable.isNull()) {
        // Qt builds the mirror from the application down, and warns that the application,
        // which has no window, has no place in one.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.accessibility.warning=false"));
        enable.call<void>("click");
        QLoggingCategory::setFilterRules(QString());
    }
    m_on = true;

    // Qt makes a plain block of the picture with its name as text; on the desktop it is an
    // image with that name.
    QWidget *frame = m_form.pictureFrame();
    if (const val picture = mirrorOf(root, frame); !picture.isNull()) {
        picture.call<void>("setAttribute", val("role"), val("img"));
        picture.call<void>("setAttribute", val("aria-label"),
                           val(QAccessible::queryAccessibleInterface(frame)
                                   ->text(QAccessible::Name)
                                   .toStdString()));
    }
    // Qt's hidden text field takes the page's focus for typing, which this window has no use
    // for; unnamed, a screen reader would list it as an empty edit box.
    const val field = val::global("document")["body"].call<val>("querySelector",
                                                                val(":scope > input[type=text]"));
    if (!field.isNull())
        field.call<void>("setAttribute", val("aria-hidden"), val("true"));

    followFocus(QApplication::focusWidget());
}

void PageMirror::followFocus(QObject *focus)
{
    if (!m_on || !focus || !focus->isWidgetType() ||
        static_cast<QWidget *>(focus)->window() != m_form.window())
        return;
    // The page's focus on the focused button's mirror is where a screen reader reads from. Keys
    // still reach the window: the mirror lies inside the element whose key handler Qt listens
    // with, and Qt stops the browser's own handling of the keys it takes.
    const val element = mirrorOf(mirrorRoot(), focus);
    if (element.isNull())
        return;
    val options = val::object();
    options.set("preventScroll", true);
    element.call<void>("focus", options);
}

void PageMirror::say(const QStringList &sentences)
{
    const val document = val::global("document");
    val region = document.call<val>("getElementById", val("spoken"));
    if (region.isNull())
        return;
    // New elements every time: a screen reader reads what is added to the region, so that a
    // function said again is heard again.
    region.call<void>("replaceChildren");
    for (const QString &sentence : sentences) {
        val line = document.call<val>("createElement", val("p"));
        line.set("textContent", sentence.toStdString());
        region.call<void>("append", line);
    }
}

} // namespace cell
