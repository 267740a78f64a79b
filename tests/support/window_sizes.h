// SPDX-License-Identifier: MIT
#pragma once

// The window's client area as the tests expect it: at start, as the identity gives it (the
// window's tables take it from there too, in twips); made taller, as only the tests need it.

#include "identity.h"

#include <QSize>

namespace cell {

// At start: the two lower rows of overview buttons lie below the lower edge.
inline constexpr QSize ClientSize{ClientWidth, ClientHeight};
// Made tall enough for every button to be in view.
inline constexpr QSize TallClientSize{650, 681};

} // namespace cell
