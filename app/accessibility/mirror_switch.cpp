// SPDX-License-Identifier: MIT
#include "mirror_switch.h"

#include "form1.h"
#include "mirror_elements.h"
#include "picture_frame.h"
#include "qt_wasm_elements.h"

#include <QAccessible>
#include <QLoggingCategory>
#include <QtGui/private/qaccessiblebridgeutils_p.h>

namespace cell::mirror {

using emscripten::val;

void keepFocusOffCanvas()
{
    // Qt makes its canvas an editable element, for the clipboard's events, which this window has
    // no use for, and gives it the page's focus whenever the window is activated. Focused, the
    // canvas would be an unnamed entry to a screen reader (Chromium shows it despite its
    // aria-hidden) and the focused button's mirror would have lost the focus. Not editable, it
    // cannot take the focus; Qt's own pointer handling already keeps a click from moving it.
    const val shadow = root();
    if (shadow.isNull())
        return;
    val canvas = shadow.call<val>("querySelector", val(qt_wasm::Canvas));
    if (canvas.isNull())
        missing(qt_wasm::Canvas, "the canvas takes the focus from the focused button's mirror");
    else
        canvas.set("contentEditable", val("false"));
}

bool switchOn(Form1 &form)
{
    const val shadow = root();
    if (shadow.isNull())
        return false;
    keepFocusOffCanvas();
    const val container = shadow.call<val>("querySelector", val(qt_wasm::A11yContainer));
    if (container.isNull()) {
        missing(qt_wasm::A11yContainer);
        return false;
    }
    // Qt's switch for its mirror is a button of its own that only a screen reader finds, and
    // one more thing to find before the lesson: the window is small, so it is on for everyone.
    const val enable = container.call<val>("querySelector", val(qt_wasm::EnableButton));
    if (enable.isNull()) {
        missing(qt_wasm::EnableButton);
        return false;
    }
    // Qt builds the mirror from the application down, and warns that the application, which
    // has no window, has no place in one.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.accessibility.warning=false"));
    enable.call<void>("click");
    QLoggingCategory::setFilterRules(QString());

    // Qt mirrors each function box as a text area behind the canvas, and WebKit (Safari)
    // paints a text area's scroll bar and resize corner in front of everything, over the
    // drawn window. A stylesheet made in script, not one in the page, is within a strict
    // Content-Security-Policy. (Browsers without constructed stylesheets paint neither.)
    if (const val sheets = shadow["adoptedStyleSheets"]; sheets.isArray()) {
        val sheet = val::global("CSSStyleSheet").new_();
        sheet.call<void>("replaceSync", val("textarea { overflow: hidden; resize: none; }"));
        val(shadow).set("adoptedStyleSheets", sheets.call<val>("concat", sheet));
    }

    // Qt makes a plain block of the picture with its name as text; on the desktop it is an
    // image with that name.
    QWidget *frame = form.pictureFrame();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(frame);
    if (const val picture = elementOf(shadow, frame); !picture.isNull()) {
        picture.call<void>("setAttribute", val("role"), val("img"));
        picture.call<void>("setAttribute", val("aria-label"),
                           val(iface->text(QAccessible::Name).toStdString()));
    } else {
        // Qt names each element of its mirror by its widget's accessible id.
        missing("#" + QAccessibleBridgeUtils::accessibleId(iface).toStdString(),
                "the mirror's elements are not found by their widgets' accessible ids");
    }
    return true;
}

} // namespace cell::mirror
