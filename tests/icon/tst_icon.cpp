// SPDX-License-Identifier: MIT
// Checks the committed icon files: the .ico files' structure as Windows expects it, that Qt's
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
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

const QString AssetsDir = QStringLiteral(ASSETS_DIR);
const QString AppId = cell::toQString(cell::AppId);

// The window's icon, and the executable's and the installer's.
constexpr char WindowIco[] = "cell-structure.ico";
constexpr char ExecutableIco[] = "cell-structure-windows.ico";
constexpr std::array IcoFiles{WindowIco, ExecutableIco};

QString assetPath(const char *file)
{
    return AssetsDir + QLatin1Char('/') + QLatin1String(file);
}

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

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

bool holdsPng(const QByteArray &ico, const Entry &e)
{
    return ico.mid(e.offset, PngSignature.size()) == PngSignature;
}

// What Windows reads of an entry before it picks one: its directory fields and how it is
// stored.
QString describe(const QByteArray &ico, int index)
{
    const Entry e = entryAt(ico, index);
    return QStringLiteral("%1 x %2, %3 colours, %4 planes, %5 bits, %6")
        .arg(e.width)
        .arg(e.height)
        .arg(e.colourCount)
        .arg(e.planes)
        .arg(e.bitCount)
        .arg(holdsPng(ico, e) ? QStringLiteral("PNG") : QStringLiteral("DIB"));
}

enum class Stored
{
    Palette, // palette indices and AND mask
    Alpha,   // 32-bit colour with alpha, and AND mask
    Png,
};

struct IcoImageCase
{
    const char *file;
    int index;
    int size;
    int bitsPerPixel;
    Stored stored;
};

// Every image of both files, in file order: the executable's icon is the window's, then the
// desktop icons' full colour for large views and scaled screens.
constexpr std::array<IcoImageCase, 9> IcoImages{{
    {WindowIco, 0, 32, 1, Stored::Palette},
    {WindowIco, 1, 32, 4, Stored::Palette},
    {WindowIco, 2, 16, 4, Stored::Palette},
    {ExecutableIco, 0, 32, 1, Stored::Palette},
    {ExecutableIco, 1, 32, 4, Stored::Palette},
    {ExecutableIco, 2, 16, 4, Stored::Palette},
    {ExecutableIco, 3, 48, 32, Stored::Alpha},
    {ExecutableIco, 4, 64, 32, Stored::Alpha},
    {ExecutableIco, 5, 256, 32, Stored::Png},
}};

int imageCountOf(const char *file)
{
    return int(std::count_if(IcoImages.begin(), IcoImages.end(),
                             [&](const IcoImageCase &c) { return qstrcmp(c.file, file) == 0; }));
}

int paletteSize(const IcoImageCase &c)
{
    return c.stored == Stored::Palette ? 1 << c.bitsPerPixel : 0;
}

void addIcoRows()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(IcoImages.size()); ++row) {
        const IcoImageCase &c = IcoImages[row];
        const QByteArray depth = c.stored == Stored::Png ? QByteArray("PNG")
                                 : c.stored == Stored::Alpha
                                     ? QByteArray("32-bit")
                                     : QByteArray::number(paletteSize(c)) + " colours";
        QTest::addRow("%s #%d, %dx%d, %s", c.file, c.index, c.size, c.size, depth.constData())
            << row;
    }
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
    void icoImagesBackToBack_data();
    void icoImagesBackToBack();
    void executableIcoBeginsWithWindowIco();
    void icoImageHeaders_data() { addIcoRows(); }
    void icoImageHeaders();
    void icoDecodedByQt_data() { addIcoRows(); }
    void icoDecodedByQt();
    void pngs_data();
    void pngs();
    void svgIsSelfContainedXml();
    void toolReproducesCommittedFiles();
};

void TestIcon::icoImagesBackToBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    for (const char *file : IcoFiles)
        QTest::newRow(file) << QString::fromLatin1(file) << imageCountOf(file);
}

void TestIcon::icoImagesBackToBack()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    const QByteArray ico = readAll(AssetsDir + QLatin1Char('/') + file);
    QVERIFY2(ico.size() > 6 + count * 16, qPrintable(file));
    QCOMPARE(le(ico, 0, 2), 0u); // reserved
    QCOMPARE(le(ico, 2, 2), 1u); // icon, not cursor
    QCOMPARE(int(le(ico, 4, 2)), count);

    quint32 next = 6 + count * 16;
    for (int i = 0; i < count; ++i) {
        const Entry e = entryAt(ico, i);
        QCOMPARE(e.offset, next);
        next += e.size;
    }
    QCOMPARE(qsizetype(next), ico.size());
}

// The window's images go into the executable's icon as they are, byte for byte.
void TestIcon::executableIcoBeginsWithWindowIco()
{
    const QByteArray window = readAll(assetPath(WindowIco));
    const QByteArray executable = readAll(assetPath(ExecutableIco));
    const int count = imageCountOf(WindowIco);
    QVERIFY(window.size() > 6 + count * 16);
    QVERIFY(executable.size() > 6 + imageCountOf(ExecutableIco) * 16);
    for (int i = 0; i < count; ++i) {
        const Entry w = entryAt(window, i), e = entryAt(executable, i);
        QCOMPARE(describe(executable, i), describe(window, i));
        QVERIFY(qsizetype(e.offset) + e.size <= executable.size());
        QVERIFY2(executable.mid(e.offset, e.size) == window.mid(w.offset, w.size),
                 qPrintable(QStringLiteral("image %1 differs").arg(i)));
    }
}

void TestIcon::icoImageHeaders()
{
    QFETCH(int, row);
    const IcoImageCase c = IcoImages[row];
    const int size = c.size;
    const QByteArray ico = readAll(assetPath(c.file));
    QVERIFY(ico.size() > 6 + imageCountOf(c.file) * 16);
    QVERIFY2(c.index < int(le(ico, 4, 2)), "no such image");

    const Entry e = entryAt(ico, c.index);
    const int colours = paletteSize(c);
    QCOMPARE(e.width, size % 256); // 256 is written as 0
    QCOMPARE(e.height, size % 256);
    QCOMPARE(e.colourCount, colours % 256);
    QCOMPARE(e.planes, 1);
    QCOMPARE(e.bitCount, c.bitsPerPixel);
    QVERIFY(qsizetype(e.offset) + e.size <= ico.size());
    const qsizetype at = e.offset;

    if (c.stored == Stored::Png) {
        // Windows expects a PNG entry in 8-bit RGBA.
        QVERIFY2(holdsPng(ico, e), "a DIB where Windows expects PNG");
        const auto be = [&](qsizetype from) {
            return qFromBigEndian<quint32>(ico.constData() + from);
        };
        QCOMPARE(be(at + 8), 13u);
        QCOMPARE(ico.mid(at + 12, 4), QByteArray("IHDR"));
        QCOMPARE(int(be(at + 16)), size);
        QCOMPARE(int(be(at + 20)), size);
        QCOMPARE(int(quint8(ico.at(at + 24))), 8); // bits per channel
        QCOMPARE(int(quint8(ico.at(at + 25))), 6); // RGBA
        return;
    }
    QVERIFY2(!holdsPng(ico, e), "PNG where Windows expects a DIB");
    QCOMPARE(e.size, quint32(40 + 4 * colours +
                             size * (rowBytes(size, c.bitsPerPixel) + rowBytes(size, 1))));
    QCOMPARE(le(ico, at, 4), 40u);                  // BITMAPINFOHEADER
    QCOMPARE(qint32(le(ico, at + 4, 4)), size);     // width
    QCOMPARE(qint32(le(ico, at + 8, 4)), 2 * size); // colour bitmap and mask
    QCOMPARE(le(ico, at + 12, 2), 1u);              // planes
    QCOMPARE(int(le(ico, at + 14, 2)), c.bitsPerPixel);
    QCOMPARE(le(ico, at + 16, 4), 0u); // uncompressed

    if (c.bitsPerPixel == 1) { // black, then white (BGR0 quads)
        QCOMPARE(le(ico, at + 40, 4), 0x00000000u);
        QCOMPARE(le(ico, at + 44, 4), 0x00ffffffu);
    }
}

// Qt's decoder is independent of icon-tool's writer. A palette image's alpha must follow the
// AND mask read straight from the file, and its picture must match the PNG drawn from the same
// geometry (same transparency, each PNG colour always becoming the same palette colour),
// which catches flipped rows, bad padding and bit order. A full-colour image must show the
// PNG's pixels, and a 32-bit one's mask must hide exactly its transparent pixels, as Windows
// draws with the mask where it cannot blend.
void TestIcon::icoDecodedByQt()
{
    QFETCH(int, row);
    const IcoImageCase c = IcoImages[row];
    const int size = c.size;
    const QByteArray ico = readAll(assetPath(c.file));
    QVERIFY(ico.size() > 6 + imageCountOf(c.file) * 16);

    QImageReader reader(assetPath(c.file), "ico");
    QCOMPARE(reader.imageCount(), int(le(ico, 4, 2)));
    QVERIFY2(reader.jumpToImage(c.index), "no such image");
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));

    const QImage png(AssetsDir + QLatin1Char('/') + pngPath(size));
    QCOMPARE(png.size(), QSize(size, size));
    // Rounded corners let the desktop show through; the middle is the window.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);

    if (c.stored != Stored::Palette) {
        const QString difference = pixelDifference(image, png);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    if (c.stored == Stored::Png)
        return;

    const qsizetype mask = entryAt(ico, c.index).offset + 40 + 4 * paletteSize(c) +
                           size * rowBytes(size, c.bitsPerPixel);
    const int maskRow = rowBytes(size, 1);
    QHash<QRgb, QRgb> icoColourOf;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const char byte = ico.at(mask + qsizetype(size - 1 - y) * maskRow + x / 8);
            const bool masked = (quint8(byte) >> (7 - x % 8)) & 1;
            const QRgb pixel = image.pixel(x, y);
            const QRgb drawn = png.pixel(x, y);
            const QByteArray where = QStringLiteral("at (%1, %2)").arg(x).arg(y).toLatin1();
            QVERIFY2(masked == (qAlpha(drawn) == 0), where);
            if (c.stored == Stored::Alpha)
                continue;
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
    if (c.stored == Stored::Palette)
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

    QStringList expected{svgPath()};
    for (const char *file : IcoFiles)
        expected << QString::fromLatin1(file);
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
        if (file.endsWith(QLatin1String(".ico"))) {
            // Which images Windows may pick, and whether each is PNG, must not change either.
            const QByteArray fresh = readAll(out.filePath(file)), old = readAll(committed);
            QVERIFY(fresh.size() >= 6 && old.size() >= 6);
            QStringList freshEntries, oldEntries;
            for (quint32 i = 0; i < le(fresh, 4, 2); ++i)
                freshEntries << describe(fresh, int(i));
            for (quint32 i = 0; i < le(old, 4, 2); ++i)
                oldEntries << describe(old, int(i));
            QVERIFY2(freshEntries == oldEntries,
                     qPrintable(stale + QStringLiteral(": ") + freshEntries.join(u"; ")));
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
