// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace cell {

// Qt 6.8 hands a screen reader a sentence to say, from the focused control, in the order the
// program chooses; earlier Qts can only show a box as a notification and let the screen reader
// compose what it says of it.
inline constexpr bool SpeaksByAnnouncement = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);

// Makes the window's accessibility tree read like its focus order. Call once, in main(),
// before the window is made.
void installAccessibility();

} // namespace cell
