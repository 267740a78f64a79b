// SPDX-License-Identifier: MIT
// The floor: an empty Qt window of the program's client size and background.
#include "first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Строение клетки"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0xC0));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(650, 565);
    new FirstPaintReporter(&window);
    window.show();
    return app.exec();
}
