// SPDX-License-Identifier: MIT
#pragma once

// The window's client area as the tests expect it, written here rather than read from the
// program's tables so that a changed table shows as a failure.

#include <QSize>

namespace cell {

// At start: the two lower rows of overview buttons lie below the lower edge.
inline constexpr QSize ClientSize{650, 565};
// Made tall enough for every button to be in view.
inline constexpr QSize TallClientSize{650, 681};

} // namespace cell
