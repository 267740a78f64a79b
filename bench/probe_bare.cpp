// SPDX-License-Identifier: MIT
// The floor: an empty Qt window of the program's client size and background.
#include "first_paint.h"
#include "identity.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(cell::toQString(cell::Title));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0xC0));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(cell::ClientWidth, cell::ClientHeight);
    new FirstPaintReporter(&window);
    window.show();
    return app.exec();
}
