// SPDX-License-Identifier: MIT
#pragma once

// The names Qt's WebAssembly platform gives what it makes in the page, by which the page's
// mirror for screen readers (page_mirror.cpp) finds its way in. None of them is Qt's API: they
// are read from Qt 6.8.2 as Debian 13 packages it (qt6-base 6.8.2+dfsg-9+deb13u2, which
// tools/web/wasm-qt.sh builds), in src/plugins/platforms/wasm/. A Qt that renames one leaves
// the mirror off; the page then says so in the browser's console, which fails the page's tests.
// The page's tests read the names from this file (tests/web/pagetest/qt_elements.py).

namespace cell::qt_wasm {

// The module property with the page's elements for Qt's screens: qtloader.js sets it from the
// page's qt.containerElements, qwasmintegration.cpp makes a screen of each.
inline constexpr char ContainerElements[] = "qtContainerElements";

// The element a screen adds to the page's and draws into a shadow root of (qwasmscreen.cpp).
inline constexpr char ShadowContainer[] = "#qt-shadow-container";

// The window's canvas (qwasmwindow.cpp), the first in that shadow root: the program has one
// window.
inline constexpr char Canvas[] = "canvas";

// The window's element beside its canvas that holds the mirror (qwasmwindow.cpp). The mirror's
// elements in it are named by QAccessibleBridgeUtils::accessibleId (qwasmaccessibility.cpp).
inline constexpr char A11yContainer[] = ".qt-window-a11y-container";

// The button in it that switches the mirror on, seen by screen readers alone
// (qwasmaccessibility.cpp; its class is qwasmcssstyle.cpp's).
inline constexpr char EnableButton[] = "button.hidden-visually-read-by-screen-reader";

} // namespace cell::qt_wasm
