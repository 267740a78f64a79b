// SPDX-License-Identifier: MIT
// Checks the committed icon files: the .ico's structure as Windows expects it, that Qt's
// own decoders read every file as intended, and that icon-tool still reproduces them.

#include "colour_distance.h"
#include "identity.h"
#include "qt_bridge.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString AssetsDir = QStringLiteral(ASSETS_DIR);
const QString IcoPath = AssetsDir + QStringLiteral("/cell-structure.ico");
const QString AppId = cell::toQString(cell::AppId);

QString pngPath(int size)
{
    return QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId);
}

QString svgPath()
{
    return QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(AppId);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 le(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

int rowBytes(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

struct Entry
{
    int width, height, colourCount, planes, bitCount;
    quint32 size, offset;
};

Entry entryAt(const QByteArray &ico, int index)
{
    const qsizetype at = 6 + 16 * index;
    return {int(le(ico, at, 1)),     int(le(ico, at + 1, 1)), int(le(ico, at + 2, 1)),
            int(le(ico, at + 4, 2)), int(le(ico, at + 6, 2)), le(ico, at + 8, 4),
            le(ico, at + 12, 4)};
}

// The three images the program's .ico holds, in file order.
void addIcoRows()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::newRow("32x32, 2 colours") << 0 << 32 << 1;
    QTest::newRow("32x32, 16 colours") << 1 << 32 << 4;
    QTest::newRow("16x16, 16 colours") << 2 << 16 << 4;
}

// Largest difference of any channel, alpha included, that two encodings of one drawing may
// show in a pixel.
constexpr int PixelTolerance = 16;

// Empty when both images show the same pixels within the tolerance; else the first that differs.
QString pixelDifference(const QImage &fresh, const QImage &committed)
{
    if (fresh.size() != committed.size())
        return QStringLiteral("%1 x %2 against %3 x %4")
            .arg(fresh.width())
            .arg(fresh.height())
            .arg(committed.width())
            .arg(committed.height());
    const QImage a = fresh.convertToFormat(QImage::Format_ARGB32);
    const QImage b = committed.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max(cell::channelDistance(p, q), std::abs(qAlpha(p) - qAlpha(q)));
            if (d > PixelTolerance)
                return QStringLiteral("%1 x %2 image, pixel (%3, %4) is #%5, committed #%6")
                    .arg(a.width())
                    .arg(a.height())
                    .arg(x)
                    .arg(y)
                    .arg(p, 8, 16, QChar(u'0'))
                    .arg(q, 8, 16, QChar(u'0'));
        }
    return {};
}

} // namespace

class TestIcon : public QObject
{
    Q_OBJECT

private slots:
    void icoHoldsThreeImagesBackToBack();
    void icoImageHeaders_data() { addIcoRows(); }
    void icoImageHeaders();
    void icoDecodedByQt_data() { addIcoRows(); }
    void icoDecodedByQt();
    void pngs_data();
    void pngs();
    void svgIsSelfContainedXml();
    void toolReproducesCommittedFiles();
};

void TestIcon::icoHoldsThreeImagesBackToBack()
{
    const QByteArray ico = readAll(IcoPath);
    QVERIFY2(ico.size() > 6 + 3 * 16, qPrintable(IcoPath));
    QCOMPARE(le(ico, 0, 2), 0u); // reserved
    QCOMPARE(le(ico, 2, 2), 1u); // icon, not cursor
    QCOMPARE(le(ico, 4, 2), 3u);

    quint32 next = 6 + 3 * 16;
    for (int i = 0; i < 3; ++i) {
        const Entry e = entryAt(ico, i);
        QCOMPARE(e.offset, next);
        next += e.size;
    }
    QCOMPARE(qsizetype(next), ico.size());
}

void TestIcon::icoImageHeaders()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QFETCH(int, bitsPerPixel);
    const QByteArray ico = readAll(IcoPath);
    QVERIFY(ico.size() > 6 + 3 * 16);

    const Entry e = entryAt(ico, index);
    const int colours = 1 << bitsPerPixel;
    QCOMPARE(e.width, size);
    QCOMPARE(e.height, size);
    QCOMPARE(e.colourCount, colours);
    QCOMPARE(e.planes, 1);
    QCOMPARE(e.bitCount, bitsPerPixel);
    QCOMPARE(e.size,
             quint32(40 + 4 * colours + size * (rowBytes(size, bitsPerPixel) + rowBytes(size, 1))));
    QVERIFY(qsizetype(e.offset) + e.size <= ico.size());

    const qsizetype dib = e.offset;
    QCOMPARE(le(ico, dib, 4), 40u);                  // BITMAPINFOHEADER
    QCOMPARE(qint32(le(ico, dib + 4, 4)), size);     // width
    QCOMPARE(qint32(le(ico, dib + 8, 4)), 2 * size); // colour bitmap and mask
    QCOMPARE(le(ico, dib + 12, 2), 1u);              // planes
    QCOMPARE(int(le(ico, dib + 14, 2)), bitsPerPixel);
    QCOMPARE(le(ico, dib + 16, 4), 0u); // uncompressed

    if (bitsPerPixel == 1) { // black, then white (BGR0 quads)
        QCOMPARE(le(ico, dib + 40, 4), 0x00000000u);
        QCOMPARE(le(ico, dib + 44, 4), 0x00ffffffu);
    }
}

// Qt's decoder is independent of icon-tool's writer: its alpha must follow the AND mask
// read straight from the file, and its picture must match the PNG drawn from the same
// geometry (same transparency, each PNG colour always becoming the same palette colour),
// which catches flipped rows, bad padding and bit order.
void TestIcon::icoDecodedByQt()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QFETCH(int, bitsPerPixel);
    const QByteArray ico = readAll(IcoPath);
    QVERIFY(ico.size() > 6 + 3 * 16);

    QImageReader reader(IcoPath, "ico");
    QCOMPARE(reader.imageCount(), 3);
    QVERIFY(reader.jumpToImage(index));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));

    const QImage png(AssetsDir + QLatin1Char('/') + pngPath(size));
    QCOMPARE(png.size(), QSize(size, size));

    const qsizetype mask = entryAt(ico, index).offset + 40 + 4 * (1 << bitsPerPixel) +
                           size * rowBytes(size, bitsPerPixel);
    const int maskRow = rowBytes(size, 1);
    QHash<QRgb, QRgb> icoColourOf;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const char byte = ico.at(mask + qsizetype(size - 1 - y) * maskRow + x / 8);
            const bool masked = (quint8(byte) >> (7 - x % 8)) & 1;
            const QRgb pixel = image.pixel(x, y);
            const QRgb drawn = png.pixel(x, y);
            const QByteArray where = QStringLiteral("at (%1, %2)").arg(x).arg(y).toLatin1();
            QVERIFY2(qAlpha(pixel) == (masked ? 0 : 255), where);
            QVERIFY2(qAlpha(drawn) == qAlpha(pixel), where);
            if (masked)
                continue;
            const auto known = icoColourOf.constFind(drawn);
            if (known == icoColourOf.constEnd())
                icoColourOf.insert(drawn, pixel);
            else
                QVERIFY2(*known == pixel, where);
        }
    }
    // Rounded corners let the desktop show through; the middle is the window.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    QVERIFY(icoColourOf.size() >= 4); // frame, title bar, close box, client
}

void TestIcon::pngs_data()
{
    QTest::addColumn<int>("size");
    for (const int size : cell::IconSizes)
        QTest::addRow("%dx%d", size, size) << size;
}

void TestIcon::pngs()
{
    QFETCH(int, size);
    const QString path = AssetsDir + QLatin1Char('/') + pngPath(size);
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(": ") + reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    QVERIFY2(image.textKeys().isEmpty(), "text chunks would carry dates or tool versions");
}

void TestIcon::svgIsSelfContainedXml()
{
    QFile file(AssetsDir + QLatin1Char('/') + svgPath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("svg"));
    QCOMPARE(xml.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
    QCOMPARE(xml.attributes().value(QLatin1String("version")), QLatin1String("1.1"));
    QCOMPARE(xml.attributes().value(QLatin1String("viewBox")), QLatin1String("0 0 256 256"));

    int elements = 1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        ++elements;
        for (const QXmlStreamAttribute &a : xml.attributes()) {
            QVERIFY2(a.name() != QLatin1String("href"), "no linked files");
            QVERIFY2(!a.value().contains(QLatin1String("url(")), "no linked paint");
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(elements > 1);
}

void TestIcon::toolReproducesCommittedFiles()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess tool;
    tool.start(QStringLiteral(ICON_TOOL), {out.path()});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    QStringList expected{QStringLiteral("cell-structure.ico"), svgPath()};
    for (const int size : cell::IconSizes)
        expected << pngPath(size);
    expected.sort();
    QStringList written;
    QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QDir(out.path()).relativeFilePath(it.next());
    written.sort();
    QCOMPARE(written, expected);

    // The raster files are compared as decoded pixels: another zlib or Qt may encode or
    // antialias the same drawing a little differently, while a change of the drawing's figures
    // moves whole edges. The SVG is text the tool writes itself, so it must match exactly.
    for (const QString &file : written) {
        const QString committed = AssetsDir + QLatin1Char('/') + file;
        const QString stale = file + QStringLiteral(" is stale: build the regenerate-icons target");
        if (file.endsWith(QLatin1String(".svg"))) {
            const QByteArray fresh = readAll(out.filePath(file));
            QVERIFY(!fresh.isEmpty());
            QVERIFY2(fresh == readAll(committed), qPrintable(stale));
            continue;
        }
        QImageReader freshReader(out.filePath(file)), committedReader(committed);
        QCOMPARE(freshReader.imageCount(), committedReader.imageCount());
        do {
            const QImage fresh = freshReader.read();
            const QImage old = committedReader.read();
            QVERIFY2(!fresh.isNull() && !old.isNull(), qPrintable(file));
            const QString difference = pixelDifference(fresh, old);
            QVERIFY2(difference.isEmpty(), qPrintable(stale + QStringLiteral(": ") + difference));
        } while (freshReader.jumpToNextImage() && committedReader.jumpToNextImage());
    }
}

QTEST_GUILESS_MAIN(TestIcon)
#include "tst_icon.moc"
