// SPDX-License-Identifier: MIT
#include "ico_writer.h"

#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QImageWriter>

#include <algorithm>
#include <vector>

namespace icon {
namespace {

constexpr int FileHeaderSize = 6;
constexpr int DirectoryEntrySize = 16;
constexpr int InfoHeaderSize = 40;
constexpr int Transparent = -1;
constexpr int MaxSide = 256;

// One image as the file's directory describes it, and its bytes.
struct Entry
{
    int width = 0;
    int height = 0;
    int colourCount = 0; // 0 for 256 colours or more
    int bitsPerPixel = 0;
    QByteArray data;
};

quint32 littleEndian(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

// DIB rows are padded to whole 32-bit words.
int rowBytes(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

struct Encoded
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<QRgb> palette; // 2^bitsPerPixel entries
    std::vector<int> indices;  // row-major, top row first; `Transparent` where masked
};

bool encode(const IcoImage &in, int number, Encoded *out, QString *error)
{
    const auto fail = [&](const QString &why) {
        *error = QStringLiteral("icon image %1: %2").arg(number).arg(why);
        return false;
    };
    const int bpp = in.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8)
        return fail(QStringLiteral("unsupported bit depth %1").arg(bpp));
    const qsizetype paletteSize = qsizetype(1) << bpp;
    if (in.colours.empty() || qsizetype(in.colours.size()) > paletteSize)
        return fail(
            QStringLiteral("%1 colours do not fit %2 bits").arg(in.colours.size()).arg(bpp));
    const QImage image = in.image.convertToFormat(QImage::Format_ARGB32);

    QHash<QRgb, int> indexOf;
    for (int i = int(in.colours.size()) - 1; i >= 0; --i)
        indexOf.insert(in.colours[i] | 0xff000000u, i); // first listed wins on duplicates

    out->width = image.width();
    out->height = image.height();
    out->bitsPerPixel = bpp;
    out->palette.assign(in.colours.begin(), in.colours.end());
    out->palette.resize(paletteSize, qRgb(0, 0, 0));
    out->indices.clear();
    out->indices.reserve(qsizetype(out->width) * out->height);
    for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                out->indices.push_back(Transparent);
                continue;
            }
            const auto found = indexOf.constFind(pixel);
            if (qAlpha(pixel) != 255 || found == indexOf.constEnd()) {
                return fail(QStringLiteral("pixel (%1, %2) #%3 is not in the palette")
                                .arg(x)
                                .arg(y)
                                .arg(pixel, 8, 16, QLatin1Char('0')));
            }
            out->indices.push_back(*found);
        }
    }
    return true;
}

// One row of the colour bitmap or of the mask, leftmost pixel in the most significant bits.
// Masked pixels keep index 0 (black) in the colour bitmap, the usual filler under a mask.
QByteArray packRow(const Encoded &e, int y, bool mask)
{
    const int bits = mask ? 1 : e.bitsPerPixel;
    const int perByte = 8 / bits;
    QByteArray row(rowBytes(e.width, bits), '\0');
    for (int x = 0; x < e.width; ++x) {
        const int index = e.indices[qsizetype(y) * e.width + x];
        const int value = mask ? int(index == Transparent) : std::max(index, 0);
        const int shift = 8 - bits * (x % perByte + 1);
        row[x / perByte] = char(row[x / perByte] | (value << shift));
    }
    return row;
}

void writeImage(QDataStream &out, const Encoded &e)
{
    const quint32 bitmapsSize =
        quint32(e.height * (rowBytes(e.width, e.bitsPerPixel) + rowBytes(e.width, 1)));
    out << quint32(InfoHeaderSize) << qint32(e.width)
        << qint32(2 * e.height) // colour bitmap and mask stacked
        << quint16(1) << quint16(e.bitsPerPixel) << quint32(0) /* BI_RGB */ << bitmapsSize
        << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (const QRgb c : e.palette)
        out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);

    for (const bool mask : {false, true}) {
        for (int y = e.height - 1; y >= 0; --y) {
            const QByteArray row = packRow(e, y, mask);
            out.writeRawData(row.constData(), int(row.size()));
        }
    }
}

QByteArray paletteDib(const Encoded &e)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    writeImage(out, e);
    return bytes;
}

bool writeWithQt(const QImage &image, const char *format, QByteArray *bytes, QString *why)
{
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (writer.write(image))
        return true;
    *why = QStringLiteral("Qt's %1 writer: %2").arg(QLatin1String(format), writer.errorString());
    return false;
}

bool entryOf(const IcoImage &in, int number, Entry *out, QString *error)
{
    const auto fail = [&](const QString &why) {
        *error = QStringLiteral("icon image %1: %2").arg(number).arg(why);
        return false;
    };
    // Straight alpha, as both the 32-bit DIB and the PNG store it.
    const QImage image = in.image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() > MaxSide || image.height() > MaxSide)
        return fail(QStringLiteral("size must be 1 to %1 pixels a side").arg(MaxSide));
    out->width = image.width();
    out->height = image.height();
    out->colourCount = 0;
    out->bitsPerPixel = 32;
    QString why;
    switch (in.encoding) {
    case IcoEncoding::Palette: {
        Encoded e;
        if (!encode(in, number, &e, error))
            return false;
        out->colourCount = int(e.palette.size());
        out->bitsPerPixel = e.bitsPerPixel;
        out->data = paletteDib(e);
        return true;
    }
    case IcoEncoding::Alpha: {
        // Qt writes a file of this one image: the header, its directory entry, then the DIB
        // with its mask, which is what goes into ours.
        QByteArray file;
        if (!writeWithQt(image, "ico", &file, &why))
            return fail(why);
        constexpr qsizetype Dir = FileHeaderSize;
        if (file.size() < Dir + DirectoryEntrySize || littleEndian(file, 4, 2) != 1 ||
            littleEndian(file, Dir + 6, 2) != 32)
            return fail(QStringLiteral("Qt's ico writer wrote no single 32-bit image"));
        const quint32 size = littleEndian(file, Dir + 8, 4);
        const quint32 offset = littleEndian(file, Dir + 12, 4);
        if (qsizetype(offset) + size > file.size())
            return fail(QStringLiteral("Qt's ico writer wrote a short file"));
        out->data = file.mid(offset, size);
        return true;
    }
    case IcoEncoding::Png:
        if (!writeWithQt(image, "png", &out->data, &why))
            return fail(why);
        return true;
    }
    return fail(QStringLiteral("unknown encoding"));
}

} // namespace

QByteArray icoFile(std::span<const IcoImage> images, QString *error)
{
    if (images.empty() || images.size() > 0xffff) {
        *error = QStringLiteral("an icon file holds 1 to 65535 images");
        return {};
    }
    std::vector<Entry> entries(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!entryOf(images[i], int(i), &entries[i], error))
            return {};
    }

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) /* icon, not cursor */ << quint16(entries.size());

    qsizetype offset = FileHeaderSize + DirectoryEntrySize * qsizetype(entries.size());
    for (const Entry &e : entries) {
        // 256 is stored as 0; so is the colour count from 256 colours up.
        out << quint8(e.width & 0xff) << quint8(e.height & 0xff) << quint8(e.colourCount & 0xff)
            << quint8(0) << quint16(1) << quint16(e.bitsPerPixel) << quint32(e.data.size())
            << quint32(offset);
        offset += e.data.size();
    }
    for (const Entry &e : entries)
        out.writeRawData(e.data.constData(), int(e.data.size()));
    return bytes;
}

} // namespace icon
