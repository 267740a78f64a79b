// SPDX-License-Identifier: MIT
#include "accessibility/accessibility.h"
#include "application.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    cell::chooseFontEngine();
    cell::chooseInputMethod();
    QApplication app(argc, argv);
    cell::setApplicationIdentity();
    cell::loadBundledFonts();
    cell::installAccessibility();

    cell::Form1 window;
    cell::takeOverFromStartPicture(window);
    // In the browser the window turns active while show() is still under way, before its
    // buttons count as shown, and Qt hands the focus on to the next one: give it back.
    QWidget *const focus = window.focusWidget();
    window.show();
    if (focus)
        focus->setFocus();
    // Asked for, not left to the window manager: keys reach the window from the start.
    window.activateWindow();
    return app.exec();
}
