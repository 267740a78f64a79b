// SPDX-License-Identifier: MIT
// The floor for any window that shows text: an empty window with one label, which makes Qt
// load fontconfig's configuration and a font, as every program with a caption must.
#include "first_paint.h"
#include "identity.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(cell::toQString(cell::Title));
    window.resize(cell::ClientWidth, cell::ClientHeight);
    auto *label = new QLabel(QStringLiteral("Названия частей клетки: показать"), &window);
    label->move(24, 512);
    new FirstPaintReporter(&window);
    window.show();
    return app.exec();
}
