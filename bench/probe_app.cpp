// SPDX-License-Identifier: MIT
// The program's own start-up, with a reporter on the window's first paint.
#include "application.h"
#include "first_paint.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    cell::setApplicationIdentity();
    cell::Form1 window;
    new FirstPaintReporter(&window);
    window.show();
    return app.exec();
}
