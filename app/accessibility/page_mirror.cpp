// SPDX-License-Identifier: MIT
#include "page_mirror.h"

#include "form1.h"
#include "picture_frame.h"
#include "qt_wasm_elements.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QtGui/private/qaccessiblebridgeutils_p.h>

#include <emscripten/html5.h>
#include <emscripten/val.h>

#include <set>
#include <string>

namespace cell {

using emscripten::val;

namespace {

// Longer than a browser takes to hand a screen reader the changes of a page together: a frame
// in Firefox, more in Chromium, which (with Orca 43) let the region emptied and filled again
// within 100 ms pass as no change at all.
constexpr int RefillPauseMs = 300;

// The name the page's event callbacks know the mirror by.
constexpr char MirrorTarget[] = "!cell-structure-mirror";

// Orca, reading a page on by itself (as it does once one has loaded), stops as a key comes and
// moves the page's focus to the button it had read to, some tens of milliseconds after the key
// (more on a busy machine); the key itself goes on to the window. A pupil's own step with the
// screen reader (to the next button, say) comes well after the key before it.
constexpr double KeyAnswerMs = 1000;
// Long enough for the keys pressed together (Shift+Tab) to have reached the window.
constexpr int KeysThroughMs = 250;

double pageTime()
{
    return val::global("performance").call<double>("now");
}

// When a key last went down in the window (page.js notes it), or long ago.
double lastKeyAt()
{
    const val at = val::global("cellStructureKeyAt");
    return at.isNumber() ? at.as<double>() : -KeyAnswerMs;
}

val liveRegion()
{
    return val::global("document").call<val>("getElementById", val("spoken"));
}

// The way into the page goes by the names Qt gives its elements, which are not its API
// (qt_wasm_elements.h). One that a Qt has renamed would leave a screen reader a silent page:
// the console says which, once.
val missing(const std::string &name, const char *consequence = "the screen reader mirror is off")
{
    static std::set<std::string> told;
    if (told.insert(name).second)
        val::global("console").call<void>(
            "warn", "cell-structure: Qt's \"" + name + "\" not found in the page, " + consequence +
                        " (the names are Qt 6.8.2's: app/accessibility/qt_wasm_elements.h)");
    return val::null();
}

// Qt draws each screen into a shadow root under the element the page handed it; the mirror
// lies in there, beside the canvas.
val mirrorRoot()
{
    const val screens = val::module_property(qt_wasm::ContainerElements);
    if (!screens.isArray() || screens["length"].as<int>() == 0)
        return missing(qt_wasm::ContainerElements);
    const val host = screens[0].call<val>("querySelector", val(qt_wasm::ShadowContainer));
    if (host.isNull())
        return missing(qt_wasm::ShadowContainer);
    // Qt opens it; a closed one would be null to the page.
    const val shadow = host["shadowRoot"];
    return shadow.isNull() ? missing(qt_wasm::ShadowContainer + std::string("'s shadow root"))
                           : shadow;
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
    // On every change of the focused widget and of the active window.
    connect(qApp, &QGuiApplication::focusObjectChanged, this, &PageMirror::followFocus);
    m_fill.setSingleShot(true);
    m_fill.setInterval(RefillPauseMs);
    connect(&m_fill, &QTimer::timeout, this, &PageMirror::fillRegion);
}

PageMirror::~PageMirror()
{
    if (m_on) {
        emscripten_set_focusin_callback(MirrorTarget, nullptr, true, nullptr);
        emscripten_set_focusout_callback(MirrorTarget, nullptr, true, nullptr);
    }
}

bool PageMirror::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_form && event->type() == QEvent::Show && !m_on) {
        // Before the window is activated, which would give the canvas the page's focus.
        keepFocusOffCanvas();
        // Once show() is over: Qt tells the window that it shows before the page shows it, and
        // the program then gives the focus back to the first button.
        QTimer::singleShot(0, this, &PageMirror::switchOn);
    }
    return QObject::eventFilter(watched, event);
}

void PageMirror::keepFocusOffCanvas()
{
    // Qt makes its canvas an editable element, for the clipboard's events, which this window has
    // no use for, and gives it the page's focus whenever the window is activated. Focused, the
    // canvas would be an unnamed entry to a screen reader (Chromium shows it despite its
    // aria-hidden) and the focused button's mirror would have lost the focus. Not editable, it
    // cannot take the focus; Qt's own pointer handling already keeps a click from moving it.
    const val root = mirrorRoot();
    if (root.isNull())
        return;
    val canvas = root.call<val>("querySelector", val(qt_wasm::Canvas));
    if (canvas.isNull())
        missing(qt_wasm::Canvas, "the canvas takes the focus from the focused button's mirror");
    else
        canvas.set("contentEditable", val("false"));
}

void PageMirror::switchOn()
{
    const val root = mirrorRoot();
    if (m_on || root.isNull())
        return;
    keepFocusOffCanvas();
    const val container = root.call<val>("querySelector", val(qt_wasm::A11yContainer));
    if (container.isNull()) {
        missing(qt_wasm::A11yContainer);
        return;
    }
    // Qt's switch for its mirror is a button of its own that only a screen reader finds, and
    // one more thing to find before the lesson: the window is small, so it is on for everyone.
    const val enable = container.call<val>("querySelector", val(qt_wasm::EnableButton));
    if (enable.isNull()) {
        missing(qt_wasm::EnableButton);
        return;
    }
    // Qt builds the mirror from the application down, and warns that the application, which
    // has no window, has no place in one.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.accessibility.warning=false"));
    enable.call<void>("click");
    QLoggingCategory::setFilterRules(QString());
    m_on = true;

    // Qt mirrors each function box as a text area behind the canvas, and WebKit (Safari)
    // paints a text area's scroll bar and resize corner in front of everything, over the
    // drawn window. A stylesheet made in script, not one in the page, is within a strict
    // Content-Security-Policy. (Browsers without constructed stylesheets paint neither.)
    if (const val sheets = root["adoptedStyleSheets"]; sheets.isArray()) {
        val sheet = val::global("CSSStyleSheet").new_();
        sheet.call<void>("replaceSync", val("textarea { overflow: hidden; resize: none; }"));
        val(root).set("adoptedStyleSheets", sheets.call<val>("concat", sheet));
    }

    // Qt makes a plain block of the picture with its name as text; on the desktop it is an
    // image with that name.
    QWidget *frame = m_form.pictureFrame();
    if (const val picture = mirrorOf(root, frame); !picture.isNull()) {
        picture.call<void>("setAttribute", val("role"), val("img"));
        picture.call<void>("setAttribute", val("aria-label"),
                           val(QAccessible::queryAccessibleInterface(frame)
                                   ->text(QAccessible::Name)
                                   .toStdString()));
    } else {
        // Qt names each element of its mirror by its widget's accessible id.
        const QString id =
            QAccessibleBridgeUtils::accessibleId(QAccessible::queryAccessibleInterface(frame));
        missing("#" + id.toStdString(),
                "the mirror's elements are not found by their widgets' accessible ids");
    }
    // A screen reader moves the page's focus itself, to the element it reads, and keys then
    // go from there: the window's focus must move along, or Space would press another button.
    val::module_property("specialHTMLTargets").set(MirrorTarget, container);
    emscripten_set_focusin_callback(
        MirrorTarget, this, true, [](int, const EmscriptenFocusEvent *event, void *self) {
            static_cast<PageMirror *>(self)->focusButtonOf(QString::fromUtf8(event->id));
            return false;
        });
    emscripten_set_focusout_callback(
        MirrorTarget, this, true, [](int, const EmscriptenFocusEvent *, void *self) {
            // Once the focus has gone where it goes, and before the next key.
            QTimer::singleShot(0, static_cast<PageMirror *>(self), &PageMirror::catchFallenFocus);
            return false;
        });

    followFocus(QApplication::focusWidget());
}

void PageMirror::focusButtonOf(const QString &mirrorId)
{
    // Qt moves the focus in steps, the page's with it: it is there already.
    if (m_following)
        return;
    // Moved in answer to a key, the page's focus is not the pupil's step: the key is the
    // window's, which keeps its focus, and the page's goes back to it. Tab and Shift+Tab then
    // go on in the window's order from where the pupil was.
    if (const double keyAt = lastKeyAt(); pageTime() - keyAt < KeyAnswerMs) {
        if (m_followedAt >= keyAt) {
            // The window has answered the keys already, and the screen reader has come after
            // (a busy machine): back at once, within this event, so that the browser tells the
            // screen reader of neither move and it does not name a button the pupil never
            // reached.
            followFocus(QApplication::focusWidget());
        } else {
            // Keys pressed together (Shift+Tab) may be on their way: back once they are
            // through, to wherever they took the window's focus.
            QTimer::singleShot(KeysThroughMs, this,
                               [this] { followFocus(QApplication::focusWidget()); });
        }
        return;
    }
    for (QWidget *w = m_form.nextInFocusChain(); w && w != &m_form; w = w->nextInFocusChain()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (iface && QAccessibleBridgeUtils::accessibleId(iface) == mirrorId) {
            if (!w->hasFocus() && w->isVisible())
                w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void PageMirror::catchFallenFocus()
{
    // The page's focus can fall from the focused button's mirror to nothing as a key comes
    // (Chromium, about one Space in ten with Orca on a busy machine): the key's release and the
    // keys after it then went to the browser, not to the window, and Shift+Tab left the page.
    // While the page has the browser's focus, it goes back to the window's button.
    const val document = val::global("document");
    const val active = document["activeElement"];
    if ((active.isNull() || active.strictlyEquals(document["body"])) &&
        document.call<bool>("hasFocus"))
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
    // Every button's description as it is now: the one that had the focus kept its old one
    // meanwhile (see AssistiveNotifier::controlSet), and the one that takes it is read with
    // its own.
    for (QWidget *w = m_form.nextInFocusChain(); w && w != &m_form; w = w->nextInFocusChain())
        describe(w);
    val options = val::object();
    options.set("preventScroll", true);
    m_following = true;
    element.call<void>("focus", options);
    m_following = false;
    m_followedAt = pageTime();
}

void PageMirror::describe(QWidget *widget)
{
    const val root = m_on ? mirrorRoot() : val::null();
    val element = mirrorOf(root, widget);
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
        const val label =
            labels.isEmpty() ? val::null() : mirrorOf(root, labels.first().first->object());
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
    const QString description = iface->text(QAccessible::Description);
    if (description.isEmpty())
        element.call<void>("removeAttribute", val("aria-description"));
    else
        element.call<void>("setAttribute", val("aria-description"), val(description.toStdString()));
}

void PageMirror::say(const QStringList &sentences)
{
    // A live region is read when its text changes, and the browser hands a screen reader the
    // changes of a whole frame at once: the same function put back at once would be no change,
    // and a pupil who presses again would hear nothing. So the region is emptied now and filled
    // a moment later; a command that comes sooner has its own sentences said instead.
    val region = liveRegion();
    if (region.isNull())
        return;
    region.call<void>("replaceChildren");
    m_toSay = sentences;
    m_fill.start();
}

void PageMirror::fillRegion()
{
    const val document = val::global("document");
    val region = liveRegion();
    if (region.isNull())
        return;
    // All of them in one paragraph, a sentence a span: the browser then hands the screen
    // reader one text, in order. A paragraph a sentence, Chromium hands it each paragraph and
    // then the whole, or the paragraphs in reverse, and the pupil hears a name twice or after
    // its function.
    val line = document.call<val>("createElement", val("p"));
    for (const QString &sentence : std::as_const(m_toSay)) {
        if (line["childNodes"]["length"].as<int>() > 0)
            line.call<void>("append", val(" "));
        val span = document.call<val>("createElement", val("span"));
        span.set("textContent", sentence.toStdString());
        line.call<void>("append", span);
    }
    // Orca 43 in Chromium passes over a text the region has just had, however long ago: every
    // other time, the paragraph ends in a zero-width space, which no voice says, so that a
    // pupil who presses the same button again hears it again. (As a std::string: embind reads
    // a plain C string as Latin-1.)
    m_marked = !m_marked;
    if (m_marked)
        line.call<void>("append", val(QStringLiteral("\u200b").toStdString()));
    region.call<void>("append", line);
    m_toSay.clear();
}

} // namespace cell
