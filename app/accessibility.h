// SPDX-License-Identifier: MIT
#pragma once

namespace cell {

// Makes the window's accessibility tree read like its focus order. Safe to call repeatedly.
void installAccessibility();

} // namespace cell
