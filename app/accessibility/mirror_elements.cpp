// SPDX-License-Identifier: MIT
#include "mirror_elements.h"

#include "qt_wasm_elements.h"

#include <QAccessible>
#include <QtGui/private/qaccessiblebridgeutils_p.h>

#include <set>

namespace cell::mirror {

using emscripten::val;

val missing(const std::string &name, const char *consequence)
{
    static std::set<std::string> told;
    if (told.insert(name).second)
        val::global("console").call<void>(
            "warn", "cell-structure: Qt's \"" + name + "\" not found in the page, " + consequence +
                        " (the names are Qt 6.8.2's: app/accessibility/qt_wasm_elements.h)");
    return val::null();
}

val root()
{
    // Qt draws each screen into a shadow root under the element the page handed it.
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

val elementOf(const val &root, QObject *object)
{
    QAccessibleInterface *iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (root.isNull() || !iface)
        return val::null();
    const QString id = QAccessibleBridgeUtils::accessibleId(iface);
    return root.call<val>("getElementById", val(id.toStdString()));
}

} // namespace cell::mirror
