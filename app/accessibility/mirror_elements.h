// SPDX-License-Identifier: MIT
#pragma once

#include <emscripten/val.h>

#include <string>

class QObject;

// The way into Qt's mirror of the window in the page, by the names Qt gives its elements
// (qt_wasm_elements.h). A name that a Qt has renamed would leave a screen reader a silent page:
// the console says which, once.
namespace cell::mirror {

// The shadow root Qt draws the window into, with its mirror beside the canvas; null if missing.
emscripten::val root();

// The mirror's element for a widget, named the way Qt names it; null if it has none.
emscripten::val elementOf(const emscripten::val &root, QObject *object);

// Says in the console, once a name, that Qt's element `name` is not in the page, and what is
// lost; null.
emscripten::val missing(const std::string &name,
                        const char *consequence = "the screen reader mirror is off");

} // namespace cell::mirror
