// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// Qt 6.8 hands a screen reader a sentence to say, from the focused control, in the order the
// program chooses; earlier Qts can only show a box as a notification and let the screen reader
// compose what it says of it. The program and its tests take one route or the other by this
// alone. A macro, because the announcement event exists only from Qt 6.8 on and code that names
// it must be left out before then; function-like, so that an #if in a file that lacks this
// header stops the build rather than reading as 0 and quietly taking the older route.
#define CELL_SPEAKS_BY_ANNOUNCEMENT() (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))

namespace cell {

// Makes the window's accessibility tree read like its focus order. Call once, in main(),
// before the window is made.
void installAccessibility();

} // namespace cell
