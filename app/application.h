// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace cell {

// Before the QApplication is made: on Windows, Qt's FreeType engine rather than Windows' own
// rasteriser, which draws the faces wider, so that texts break and sit as on Linux and in the
// browser. A QT_QPA_PLATFORM of the user's own stands.
void chooseFontEngine();

// Before the QApplication is made: in the browser, no input method. The window takes no
// typing, and Qt's input method there keeps a hidden text field that it gives the page's focus
// at every change of the focused widget: a screen reader would read an empty entry, or the page
// left and entered again, between one button and the next.
void chooseInputMethod();

// Names, version and desktop entry of the program, set before its window is built.
void setApplicationIdentity();

// Before the window is built, two things for its texts. On Windows and in the browser, where no
// fontconfig chooses, the glyphs are hinted as Debian's fontconfig hints them (vertically
// only), whether or not fonts/ is there. Then the faces from fonts/ beside the program are
// added, each only where the system lacks it: the Windows and web builds ship them there, as
// neither platform has them; a Linux program has no fonts/ and uses the system's.
void loadBundledFonts();

// In the browser the page shows a picture of the window as it starts while the program
// downloads (packaging/web/index.html.in): it goes once the window has drawn itself under it,
// so that the pupil sees no change. Elsewhere nothing.
void takeOverFromStartPicture(QWidget &window);

} // namespace cell
