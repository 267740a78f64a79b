// SPDX-License-Identifier: MIT
#pragma once

namespace cell {

class Form1;

// In the browser: Qt's mirror of the window for screen readers, switched on for everyone. Qt
// leaves the picture an unnamed block and its canvas able to take the page's focus; these put
// both right.
namespace mirror {

// Before the window is first activated, which would give the canvas the page's focus.
void keepFocusOffCanvas();

// Once the window shows; whether the mirror is on.
bool switchOn(Form1 &form);

} // namespace mirror

} // namespace cell
