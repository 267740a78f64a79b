// SPDX-License-Identifier: MIT
// The floor for any window that shows text: an empty window with one label, which makes Qt
// load fontconfig's configuration and a font, as every program with a caption must.
#include "first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Строение клетки"));
    window.resize(650, 565);
    auto *label = new QLabel(QStringLiteral("Названия частей клетки: показать"), &window);
    label->move(24, 512);
    new FirstPaintReporter(&window);
    window.show();
    return app.exec();
}
