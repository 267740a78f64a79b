// SPDX-License-Identifier: MIT
#pragma once

namespace cell {

// Names, version and desktop entry of the program, set before its window is built.
void setApplicationIdentity();

} // namespace cell
