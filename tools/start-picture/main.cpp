// SPDX-License-Identifier: MIT
// The window as it starts, drawn by the program's own code and saved as a picture: the web page
// shows it in the window's place while the program downloads (packaging/web/). Run on the
// offscreen platform at the screen density wanted:
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 start-picture FILE.png
#include "application.h"
#include "form1.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: start-picture FILE.png\n";
        return 2;
    }
    cell::setApplicationIdentity();
    cell::loadBundledFonts();

    // As main.cpp starts it, the focus on the first button.
    cell::Form1 window;
    QWidget *const focus = window.focusWidget();
    window.show();
    if (focus)
        focus->setFocus();
    window.activateWindow();
    QCoreApplication::processEvents();
    // The client area, at the density's own pixels, compressed as tightly as the format goes:
    // the page downloads it first.
    return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG", 0) ? 0 : 1;
}
