// SPDX-License-Identifier: MIT
#pragma once

namespace cell {

// Names, version and desktop entry of the program, set before its window is built.
void setApplicationIdentity();

// The faces of the window's texts from fonts/ beside the program, each only where the system
// lacks it: the Windows build ships them there, for Windows has neither.
void loadBundledFonts();

} // namespace cell
