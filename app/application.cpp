#include "application.h"

#include <QGuiApplication>

namespace cell {

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("cell-structure"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
    // Lets the window manager match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.cellstructure.CellStructure"));
}

} // namespace cell
