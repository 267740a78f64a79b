// SPDX-License-Identifier: MIT
#pragma once

namespace cell {

// Before the QApplication is made: on Windows, Qt's FreeType engine rather than Windows' own
// rasteriser, which draws the faces wider, so that texts break and sit as on Linux and in the
// browser. A QT_QPA_PLATFORM of the user's own stands.
void chooseFontEngine();

// Names, version and desktop entry of the program, set before its window is built.
void setApplicationIdentity();

// The faces of the window's texts from fonts/ beside the program, each only where the system
// lacks it: the Windows and web builds ship them there, for neither platform has them. There,
// too, the glyphs are hinted as Debian's fontconfig hints them.
void loadBundledFonts();

} // namespace cell
