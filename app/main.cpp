// SPDX-License-Identifier: MIT
#include "accessibility.h"
#include "application.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    cell::setApplicationIdentity();
    cell::loadBundledFonts();
    cell::installAccessibility();

    cell::Form1 window;
    window.show();
    // Asked for, not left to the window manager: keys reach the window from the start.
    window.activateWindow();
    return app.exec();
}
