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
#include <span>
#include <utility>
#include <vector>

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

    using icon::IcoEncoding;
    const auto palette = [](int size, const icon::Colours &colours, std::span<const QRgb> palette,
                            int bitsPerPixel) {
        return icon::IcoImage{.image = icon::render(size, colours),
                              .encoding = IcoEncoding::Palette,
                              .colours = palette,
                              .bitsPerPixel = bitsPerPixel};
    };
    const auto fullColour = [](int size, IcoEncoding encoding) {
        icon::IcoImage image;
        image.image = icon::render(size, icon::FullColours);
        image.encoding = encoding;
        return image;
    };
    // Classic icon: black and white first, then 16 colours large and small. The window shows
    // it as it is.
    const std::array<icon::IcoImage, 3> classic{
        palette(32, icon::MonoColours, icon::MonoPalette, 1),
        palette(32, icon::VgaColours, icon::VgaPalette, 4),
        palette(16, icon::VgaColours, icon::VgaPalette, 4),
    };
    // The executable's and the installer's icon: the same, and the desktop icons' full colour
    // for Explorer's large views and scaled screens, the largest as PNG as Windows expects it.
    std::vector<icon::IcoImage> windows(classic.begin(), classic.end());
    windows.push_back(fullColour(48, IcoEncoding::Alpha));
    windows.push_back(fullColour(64, IcoEncoding::Alpha));
    windows.push_back(fullColour(256, IcoEncoding::Png));

    bool ok = true;
    const std::array<std::pair<QString, std::span<const icon::IcoImage>>, 2> icoFiles{{
        {QStringLiteral("cell-structure.ico"), classic},
        {QStringLiteral("cell-structure-windows.ico"), windows},
    }};
    for (const auto &[name, images] : icoFiles) {
        QString error;
        const QByteArray ico = icon::icoFile(images, &error);
        if (ico.isEmpty())
            err() << "icon-tool: " << name << ": " << error << Qt::endl;
        ok = !ico.isEmpty() && writeFile(out.filePath(name), ico) && ok;
    }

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
