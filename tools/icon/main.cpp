// SPDX-License-Identifier: MIT
// icon-tool OUTPUT_DIR: writes the application's icon files under OUTPUT_DIR (normally
// assets/). Every byte depends only on the symbol, so a rerun reproduces the same files.

#include "ico_writer.h"
#include "identity.h"
#include "qt_bridge.h"
#include "symbol.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <array>

namespace {

const QString AppId = cell::toQString(cell::AppId);

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        err() << "icon-tool: cannot create the folder for " << path << Qt::endl;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err() << "icon-tool: cannot write " << path << ": " << file.errorString() << Qt::endl;
        return false;
    }
    return true;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err() << "usage: icon-tool OUTPUT_DIR" << Qt::endl;
        return 2;
    }
    const QDir out(args.at(1));

    // Classic icon: black and white first, then 16 colours large and small.
    const std::array<icon::IcoImage, 3> icoImages{{
        {icon::render(32, icon::MonoColours), icon::MonoPalette, 1},
        {icon::render(32, icon::VgaColours), icon::VgaPalette, 4},
        {icon::render(16, icon::VgaColours), icon::VgaPalette, 4},
    }};
    QString error;
    const QByteArray ico = icon::icoFile(icoImages, &error);
    if (ico.isEmpty()) {
        err() << "icon-tool: " << error << Qt::endl;
        return 1;
    }
    bool ok = writeFile(out.filePath(QStringLiteral("cell-structure.ico")), ico);

    const QDir hicolor(out.filePath(QStringLiteral("icons/hicolor")));
    for (const int size : cell::IconSizes) {
        const QString path =
            hicolor.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(AppId));
        const QByteArray png = pngBytes(icon::render(size, icon::FullColours));
        if (png.isEmpty())
            err() << "icon-tool: cannot encode " << path << Qt::endl;
        ok = !png.isEmpty() && writeFile(path, png) && ok;
    }
    const QString svgPath = hicolor.filePath(QStringLiteral("scalable/apps/%1.svg").arg(AppId));
    ok = writeFile(svgPath, icon::svgDocument(icon::FullColours).toUtf8()) && ok;
    return ok ? 0 : 1;
}
