// SPDX-License-Identifier: MIT
#include "application.h"
#include "identity.h"
#include "qt_bridge.h"

#include <QGuiApplication>

namespace cell {

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("cell-structure"));
    QCoreApplication::setApplicationVersion(toQString(Version));
    // Lets the window manager match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(toQString(AppId));
}

} // namespace cell
