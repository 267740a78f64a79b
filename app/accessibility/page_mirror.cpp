// SPDX-License-Identifier: MIT
//
// The window's focus is the one truth, and the page's focus its projection onto Qt's mirror of
// the window, where a screen reader reads from. Every event that may set the two apart (the
// window's focus changing, the page's focus coming into the mirror or leaving it, a key going
// down or up) goes to one step, reconcile(), which keeps one rule:
//
//     The page's focus follows the window's, unless a screen reader moves it within the mirror
//     while no key is on its way; then the window's focus follows the page's.
//
// A key is on its way from when it goes down until a screen reader's answer to it can have
// come, KeyAnswerMs after the last key down has come up. The page's focus is known to be this
// object's by where it is: on the element it last put it on. The cases the rule covers:
// - Orca's reading stopped by a key. Orca reads a page on by itself once it has loaded; a key
//   stops it, and Orca moves the page's focus to the button it had read to, while the key goes
//   on to the window. Moved while keys are down (the Shift of Shift+Tab), the page's focus goes
//   back once the last is up, to wherever the keys took the window's: Tab and Shift+Tab go on
//   from where the pupil was.
// - Orca's late move: the same move once the keys are up and the window has answered them (a
//   busy machine). Back at once, within its own focus event, so that the browser tells the
//   screen reader of neither move and it names no button the pupil never reached.
// - The caret set in text: Orca, stopped in a text, takes the page's focus to nothing. Back at
//   once, or the key's release and the keys after it would go to the browser, not the window.
// - The pupil's own step with the screen reader (browse mode's next button, say): no key reaches
//   the window for it, so none is on its way, and the window's focus moves to the button read:
//   Space presses that one.
// A focus elsewhere in the page is the pupil's own and stays; none of its controls is in the
// Tab ring.
#include "page_mirror.h"

#include "form1.h"
#include "mirror_elements.h"
#include "mirror_switch.h"
#include "qt_wasm_elements.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QtGui/private/qaccessiblebridgeutils_p.h>

#include <emscripten/html5.h>

namespace cell {

using emscripten::val;

namespace {

// Orca answers a key that stops its reading some tens of milliseconds after it (more on a busy
// machine); a pupil's own step with the screen reader comes well after the key before it.
constexpr double KeyAnswerMs = 1000;

// The name the page's event callbacks know the mirror by.
constexpr char MirrorTarget[] = "!cell-structure-mirror";

// The focused widget as the window's focus change reports it: QApplication's is behind it while
// the change is under way.
QWidget *windowFocus()
{
    QObject *focus = QGuiApplication::focusObject();
    return focus && focus->isWidgetType() ? static_cast<QWidget *>(focus) : nullptr;
}

double pageTime()
{
    return val::global("performance").call<double>("now");
}

} // namespace

PageMirror::PageMirror(Form1 &form) : m_form(form)
{
    m_form.installEventFilter(this);
    // On every change of the focused widget and of the active window.
    connect(qApp, &QGuiApplication::focusObjectChanged, this, &PageMirror::reconcile);
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &PageMirror::reconcile);
}

PageMirror::~PageMirror()
{
    if (!m_on)
        return;
    emscripten_set_focusin_callback(MirrorTarget, nullptr, true, nullptr);
    emscripten_set_focusout_callback(MirrorTarget, nullptr, true, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
}

bool PageMirror::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_form && event->type() == QEvent::Show && !m_on) {
        mirror::keepFocusOffCanvas();
        // Once show() is over: Qt tells the window that it shows before the page shows it, and
        // the program then gives the focus back to the first button.
        QTimer::singleShot(0, this, [this] {
            if (m_on || !mirror::switchOn(m_form))
                return;
            m_on = true;
            listen();
            reconcile();
        });
    }
    return QObject::eventFilter(watched, event);
}

void PageMirror::listen()
{
    const val root = mirror::root();
    val::module_property("specialHTMLTargets")
        .set(MirrorTarget, root.call<val>("querySelector", val(qt_wasm::A11yContainer)));
    emscripten_set_focusin_callback(MirrorTarget, this, true,
                                    [](int, const EmscriptenFocusEvent *, void *self) {
                                        static_cast<PageMirror *>(self)->reconcile();
                                        return false;
                                    });
    // Where the focus goes is known once it has gone there, before the next key.
    emscripten_set_focusout_callback(MirrorTarget, this, true,
                                     [](int, const EmscriptenFocusEvent *, void *self) {
                                         static_cast<PageMirror *>(self)->m_settle.start();
                                         return false;
                                     });
    // Before the window's own handling of the key, wherever the page's focus is.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true,
                                    [](int, const EmscriptenKeyboardEvent *event, void *self) {
                                        static_cast<PageMirror *>(self)->m_keysDown.insert(
                                            event->code);
                                        return false;
                                    });
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true,
                                  [](int, const EmscriptenKeyboardEvent *event, void *self) {
                                      auto *mirror = static_cast<PageMirror *>(self);
                                      if (mirror->m_keysDown.erase(event->code) &&
                                          mirror->m_keysDown.empty()) {
                                          mirror->m_keysUpAt = pageTime();
                                          mirror->reconcile();
                                      }
                                      return false;
                                  });
    // The keys held as the browser loses the focus come up elsewhere.
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false,
                                 [](int, const EmscriptenFocusEvent *, void *self) {
                                     static_cast<PageMirror *>(self)->m_keysDown.clear();
                                     return false;
                                 });
}

bool PageMirror::keyOnItsWay() const
{
    return !m_keysDown.empty() || pageTime() - m_keysUpAt < KeyAnswerMs;
}

void PageMirror::reconcile()
{
    QWidget *focus = windowFocus();
    if (!m_on || !focus || focus->window() != m_form.window())
        return;
    const val root = mirror::root();
    const val wanted = mirror::elementOf(root, focus);
    if (wanted.isNull())
        return;
    const val active = root["activeElement"];
    if (active.strictlyEquals(wanted)) {
        m_placed = wanted;
        return;
    }
    if (active.isNull()) {
        const val document = val::global("document");
        const val elsewhere = document["activeElement"];
        if (elsewhere.isNull() || elsewhere.strictlyEquals(document["body"]))
            place(wanted); // the page's focus fell to nothing
        return;
    }
    // The window's focus has moved from where the page's was put.
    if (active.strictlyEquals(m_placed)) {
        place(wanted);
        return;
    }
    // A screen reader has moved the page's focus. Its answer to keys still down is judged once
    // they are up: they may still move the window's focus.
    if (!m_keysDown.empty())
        return;
    if (keyOnItsWay()) {
        place(wanted);
        return;
    }
    const std::string id = active["id"].as<std::string>();
    for (QWidget *w = m_form.nextInFocusChain(); w && w != &m_form; w = w->nextInFocusChain()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (iface && w->isVisible() &&
            QAccessibleBridgeUtils::accessibleId(iface).toStdString() == id) {
            w->setFocus(Qt::OtherFocusReason); // and the window's focus change comes back here
            return;
        }
    }
}

void PageMirror::place(const val &element)
{
    // The page's focus on the focused button's mirror is where a screen reader reads from. Keys
    // still reach the window: the mirror lies inside the element whose key handler Qt listens
    // with, and Qt stops the browser's own handling of the keys it takes. Every button is
    // described as it is now: the one that had the focus kept its old description meanwhile,
    // and the one that takes it is read with its own.
    describeAll(nullptr);
    m_placed = element;
    val options = val::object();
    options.set("preventScroll", true);
    element.call<void>("focus", options);
}

void PageMirror::controlsChanged()
{
    if (m_on)
        describeAll(windowFocus());
}

void PageMirror::describeAll(QWidget *keepingDescription)
{
    const val root = mirror::root();
    for (QWidget *w = m_form.nextInFocusChain(); w && w != &m_form; w = w->nextInFocusChain())
        describe(w, root, w != keepingDescription);
}

void PageMirror::describe(QWidget *widget, const val &root, bool withDescription)
{
    val element = mirror::elementOf(root, widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (element.isNull() || !iface)
        return;
    // Qt marks the mirror of a hidden control aria-hidden alone: a hidden button's could still
    // take the page's focus, from which a screen reader would read a button the window lacks.
    element.set("inert", !widget->isVisibleTo(&m_form));
    if (m_form.nameButtonOf(widget)) {
        // A function box: Qt mirrors it as a text area with neither a label nor a name. Its
        // name is the desktop's: the part's name while its button shows, as the box's label
        // relation says, and its function otherwise.
        const auto labels = iface->relations(QAccessible::Label);
        const val label = labels.isEmpty()
                              ? val::null()
                              : mirror::elementOf(root, labels.first().first->object());
        if (!label.isNull()) {
            element.call<void>("removeAttribute", val("aria-label"));
            element.call<void>("setAttribute", val("aria-labelledby"), label["id"]);
        } else {
            element.call<void>("removeAttribute", val("aria-labelledby"));
            element.call<void>("setAttribute", val("aria-label"),
                               val(iface->text(QAccessible::Name).toStdString()));
        }
        return;
    }
    // Qt copies a description into the mirror only when it shows the mirror.
    if (!withDescription)
        return;
    const QString description = iface->text(QAccessible::Description);
    if (description.isEmpty())
        element.call<void>("removeAttribute", val("aria-description"));
    else
        element.call<void>("setAttribute", val("aria-description"), val(description.toStdString()));
}

} // namespace cell
