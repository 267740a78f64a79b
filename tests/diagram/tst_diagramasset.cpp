// SPDX-License-Identifier: MIT
// The shipped cell diagram, at each of its sizes: its JPEG layout, that the tool still paints it,
// that nothing of it lies under the frame's border, that every leader line in the picture runs to
// its own description box and nowhere else, and that the sizes agree with each other.

#include "cell_part_table.h"
#include "colour_distance.h"
#include "diagram_placement.h"
#include "leader_lines.h"
#include "qt_bridge.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using cell::CellPart;
using cell::channelDistance;
using cell::DiagramPixel;
using cell::LeaderLeg;
using cell::LeaderLine;
using cell::luma;
using cell::squaredDistance;
using cell::TwipRect;

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Cream = 0xFFFFE0; // the wash behind the cell

// JPEG noise allowed on flat ground, as the largest difference of any one channel.
constexpr int GroundTolerance = 18;
constexpr int LineTolerance = 40;
constexpr int DotTolerance = 40;
constexpr double LineLumaTolerance = 14;

// How far a regenerated picture may differ from the committed one, as the largest difference of
// any channel at any pixel. The same toolchain gives 0; another libjpeg's rounding gives a few
// levels; a line or dot moved by one pixel gives over a hundred.
constexpr int RegenerationTolerance = 24;
// How far a larger picture scaled down to 293 x 468 may differ from the 1x picture, as the
// largest difference of any channel at any pixel: the same drawing gives up to 65 (2x) and 76
// (3x) at fine detail; a leader line or structure moved by one pixel gives over 100.
constexpr int SizesTolerance = 96;
// Picture pixels along every edge that hold only ground.
constexpr int MarginRing = 6;

// How far short of its box a line may stop, along its last leg: three window pixels.
constexpr int ShortOfBoxTwips = 3 * cell::TwipsPerPixel;

// The membrane's upper-right outline, which the Cytoplasm box may cover.
constexpr QRect CytoplasmBoxSliver(QPoint(240, 155), QPoint(255, 181));

bool isGround(QRgb c)
{
    return channelDistance(c, White) <= GroundTolerance ||
           channelDistance(c, Cream) <= GroundTolerance;
}

// Where two images of one size differ most, as the largest difference of any channel.
QPoint largestDifference(const QImage &a, const QImage &b, int *worst)
{
    QPoint at;
    *worst = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (const int d = channelDistance(a.pixel(x, y), b.pixel(x, y)); d > *worst) {
                *worst = d;
                at = QPoint(x, y);
            }
    return at;
}

QString describe(QPoint at, QRgb c)
{
    return QStringLiteral("(%1, %2) is #%3")
        .arg(at.x())
        .arg(at.y())
        .arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Where a point of the 293 x 468 drawing, not only a pixel's centre, lands in the window: the
// frame stretches the picture over Image1 without keeping its aspect. In twips, to meet the
// boxes' rectangles as the tables give them; pictureToWindow's pixels would round otherwise.
QPointF toTwips(QPointF pictureCentre)
{
    const TwipRect &frame = cell::Image1Rect;
    return {frame.left + pictureCentre.x() * frame.width / cell::DiagramWidth,
            frame.top + pictureCentre.y() * frame.height / cell::DiagramHeight};
}

QPointF pixelTwips(QPoint pixel)
{
    return toTwips(QPointF(pixel) + QPointF(0.5, 0.5));
}

bool inside(const TwipRect &r, QPointF t, double inset = 0)
{
    return t.x() >= r.left + inset && t.x() < r.right() - inset && t.y() >= r.top + inset &&
           t.y() < r.bottom() - inset;
}

double distanceTo(const TwipRect &r, QPointF t)
{
    const double dx = std::max({r.left - t.x(), 0.0, t.x() - r.right()});
    const double dy = std::max({r.top - t.y(), 0.0, t.y() - r.bottom()});
    return std::hypot(dx, dy);
}

QPoint toPoint(DiagramPixel p)
{
    return {p.x, p.y};
}

QList<QPoint> legPixels(const LeaderLeg &leg)
{
    QList<QPoint> pixels;
    const QPoint step = toPoint(leg.step());
    const QPoint twin = leg.horizontal() ? QPoint(0, leg.twin) : QPoint(leg.twin, 0);
    for (int i = 0; i <= leg.length(); ++i) {
        const QPoint at = toPoint(leg.from) + step * i;
        pixels << at;
        if (leg.twin != 0)
            pixels << at + twin;
    }
    return pixels;
}

QList<QPoint> linePixels(const LeaderLine &line)
{
    QList<QPoint> pixels;
    for (int i = 0; i < line.legCount; ++i)
        pixels << legPixels(line.legs[i]);
    return pixels;
}

int chebyshev(QPoint a, QPoint b)
{
    return std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

bool near(const QList<QPoint> &pixels, QPoint at, int reach)
{
    return std::any_of(pixels.cbegin(), pixels.cend(),
                       [&](QPoint p) { return chebyshev(p, at) <= reach; });
}

// One committed size of the drawing: `scale` times 293 x 468.
struct Picture
{
    int scale = 1;
    QByteArray file;
    QImage image;

    // The colour of a pixel of the 293 x 468 drawing: the middle of its square here.
    QRgb at(QPoint p) const { return image.pixel(p * scale + QPoint(scale / 2, scale / 2)); }
    // The pixel of the 293 x 468 drawing that a pixel of this picture belongs to.
    QPoint drawingPixel(int x, int y) const { return {x / scale, y / scale}; }
    // Where the centre of a pixel of this picture lies, in pixels of the 293 x 468 drawing.
    QPointF drawingCentre(int x, int y) const { return {(x + 0.5) / scale, (y + 0.5) / scale}; }
};

QString assetPath(int scale)
{
    return QStringLiteral(CELL_DIAGRAM_ASSETS "/") + cell::toQString(cell::diagramFile(scale));
}

void addRowPerScale()
{
    QTest::addColumn<int>("scale");
    for (const int scale : cell::DiagramScales)
        QTest::addRow("%dx", scale) << scale;
}

void addRowPerScaleAndPart()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("index");
    for (const int scale : cell::DiagramScales)
        for (int i = 0; i < cell::CellPartCount; ++i) {
            const CellPart &part = cell::CellPartTable[i];
            QTest::addRow("%dx %s", scale, cell::toQString(part.caption).toUtf8().data())
                << scale << i;
        }
}

// One marker segment of a JPEG file; `body` is what follows the length field.
struct Segment
{
    int marker = 0;
    QByteArray body;
};

QList<Segment> jpegSegments(const QByteArray &file)
{
    QList<Segment> segments;
    const auto byte = [&](qsizetype i) { return i < file.size() ? quint8(file[i]) : 0; };
    qsizetype pos = 0;
    while (pos + 1 < file.size() && byte(pos) == 0xFF) {
        const int marker = byte(pos + 1);
        pos += 2;
        if (marker == 0xD8 || marker == 0xD9) {
            segments.append(Segment{marker, {}});
            if (marker == 0xD9)
                break;
            continue;
        }
        const int length = byte(pos) << 8 | byte(pos + 1);
        segments.append(Segment{marker, file.mid(pos + 2, length - 2)});
        pos += length;
        if (marker == 0xDA) // entropy-coded data runs to the next marker that is not a stuffed byte
            while (pos + 1 < file.size() &&
                   !(byte(pos) == 0xFF && byte(pos + 1) != 0 && (byte(pos + 1) & 0xF8) != 0xD0))
                ++pos;
    }
    return segments;
}

} // namespace

class TestDiagramAsset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void jpegLayout_data() { addRowPerScale(); }
    void jpegLayout();
    void toolRegeneratesAsset_data() { addRowPerScale(); }
    void toolRegeneratesAsset();
    void marginRing_data() { addRowPerScale(); }
    void marginRing();
    void leaderLine_data() { addRowPerScaleAndPart(); }
    void leaderLine();
    void underBox_data() { addRowPerScaleAndPart(); }
    void underBox();
    void sizesAgree_data();
    void sizesAgree();

private:
    const Picture &picture() const;
    QMap<int, Picture> m_pictures;
};

void TestDiagramAsset::initTestCase()
{
    for (const int scale : cell::DiagramScales) {
        Picture picture{scale, {}, {}};
        QFile file(assetPath(scale));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        picture.file = file.readAll();
        QVERIFY(picture.image.loadFromData(picture.file, "JPEG"));
        picture.image = picture.image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.image.size(),
                 QSize(cell::DiagramWidth * scale, cell::DiagramHeight * scale));
        m_pictures.insert(scale, picture);
    }
}

const Picture &TestDiagramAsset::picture() const
{
    QFETCH(int, scale);
    return *m_pictures.find(scale);
}

void TestDiagramAsset::jpegLayout()
{
    const Picture &pic = picture();
    const QList<Segment> segments = jpegSegments(pic.file);
    QList<int> markers;
    for (const Segment &s : segments)
        markers << s.marker;
    // SOI, APP0, two DQT, SOF0 (baseline), four DHT, SOS, EOI: no EXIF, ICC, comment or restarts.
    QCOMPARE(markers,
             (QList<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));
    QVERIFY(pic.file.endsWith("\xFF\xD9"));

    // JFIF 1.01, 96 x 96 dots per inch, no thumbnail.
    QCOMPARE(segments[1].body, QByteArray("JFIF\0\x01\x01\x01\x00\x60\x00\x60\x00\x00", 14));
    // Two 8-bit quantisation tables, 0 and 1.
    QCOMPARE(segments[2].body.size(), 65);
    QCOMPARE(quint8(segments[2].body[0]), 0x00);
    QCOMPARE(segments[3].body.size(), 65);
    QCOMPARE(quint8(segments[3].body[0]), 0x01);
    // 8 bits, 468 rows of 293 times the scale, Y sampled 2x2 against Cb and Cr 1x1 (4:2:0).
    const int width = cell::DiagramWidth * pic.scale, height = cell::DiagramHeight * pic.scale;
    QCOMPARE(segments[4].body, QByteArray("\x08", 1) + char(height >> 8) + char(height & 0xFF) +
                                   char(width >> 8) + char(width & 0xFF) +
                                   QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10));

    // The typical tables of ITU-T T.81 Annex K, not ones optimised for this picture: the code
    // counts per length identify them.
    struct Table
    {
        int classAndId;
        std::array<int, 16> counts;
    };
    constexpr std::array<Table, 4> annexK{{
        {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}},
        {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
    }};
    for (int t = 0; t < 4; ++t) {
        const QByteArray &body = segments[5 + t].body;
        QCOMPARE(quint8(body[0]), annexK[t].classAndId);
        int values = 0;
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(quint8(body[1 + i]), annexK[t].counts[i]);
            values += annexK[t].counts[i];
        }
        QCOMPARE(body.size(), 17 + values);
        if ((annexK[t].classAndId & 0xF0) == 0) // DC tables list the categories 0 to 11 in order
            for (int i = 0; i < values; ++i)
                QCOMPARE(quint8(body[17 + i]), i);
    }
    // One sequential scan of all three components: Y with tables 0, Cb and Cr with tables 1.
    QCOMPARE(segments[9].body, QByteArray("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
}

void TestDiagramAsset::toolRegeneratesAsset()
{
    const Picture &pic = picture();
    const QImage &committed = pic.image;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("cell_diagram.jpg"));
    QProcess tool;
    tool.start(QStringLiteral(CELL_DIAGRAM_TOOL), {out, QString::number(pic.scale)});
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QImage painted(out, "JPEG");
    QVERIFY(!painted.isNull());
    painted = painted.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.size(), committed.size());

    // Compared as decoded pixels, not bytes: another libjpeg or Qt encodes the same drawing a
    // little differently, while a drawing change moves whole pixels from ground to ink.
    int worst = 0;
    const QPoint worstAt = largestDifference(painted, committed, &worst);
    QVERIFY2(worst <= RegenerationTolerance,
             qPrintable(QStringLiteral("the tool paints %1 where the committed picture has #%2; "
                                       "regenerate the asset")
                            .arg(describe(worstAt, painted.pixel(worstAt)))
                            .arg(committed.pixel(worstAt) & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
}

void TestDiagramAsset::marginRing()
{
    // The frame's border is drawn over the picture's outermost pixels: nothing of the drawing,
    // not even the wash, comes within six pixels of the 293 x 468 drawing of any edge.
    const Picture &pic = picture();
    const QImage &image = pic.image;
    const int ring = MarginRing * pic.scale;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x >= ring && x < image.width() - ring && y >= ring && y < image.height() - ring)
                continue;
            QVERIFY2(channelDistance(image.pixel(x, y), White) <= GroundTolerance,
                     qPrintable(QStringLiteral("in the margin ") +
                                describe(QPoint(x, y), image.pixel(x, y))));
        }
}

void TestDiagramAsset::leaderLine()
{
    const Picture &pic = picture();
    QFETCH(int, index);
    const LeaderLine &line = cell::LeaderLineTable[index];
    const TwipRect &box = cell::CellPartTable[index].descriptionBoxRect;
    const QPoint dot = toPoint(line.dot);

    const QRgb dotColour = pic.at(dot);
    QVERIFY2(channelDistance(dotColour, cell::LeaderDotColour) <= DotTolerance,
             qPrintable(QStringLiteral("dot ") + describe(dot, dotColour)));

    // Along the path the line has its colour: closely where it runs over bare ground. Where it
    // crosses the drawing JPEG's halved chroma blends the colours beside it into a one-pixel
    // line, but its brightness stays, and it is still nearer the line's colour than its
    // surroundings are.
    const QList<QPoint> own = linePixels(line);
    for (int l = 0; l < line.legCount; ++l) {
        const LeaderLeg &leg = line.legs[l];
        const QRgb expected = leg.twin != 0 ? cell::WideLeaderLineColour : cell::LeaderLineColour;
        const QPoint across = leg.horizontal() ? QPoint(0, 1) : QPoint(1, 0);
        const int twinLow = std::min(leg.twin, 0), twinHigh = std::max(leg.twin, 0);
        for (const QPoint at : legPixels(leg)) {
            if (chebyshev(at, dot) <= 3)
                continue;
            const QRgb c = pic.at(at);
            QVERIFY2(std::abs(luma(c) - luma(expected)) <= LineLumaTolerance,
                     qPrintable(QStringLiteral("line's brightness ") + describe(at, c)));
            bool onGround = true;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const QPoint p = at + QPoint(dx, dy);
                    if (!near(own, p, 1) && !isGround(pic.at(p)))
                        onGround = false;
                }
            if (onGround) {
                QVERIFY2(channelDistance(c, expected) <= LineTolerance,
                         qPrintable(QStringLiteral("line ") + describe(at, c)));
                // Crisp: the pixels either side are ground again, not a smear of the line.
                for (const QPoint side :
                     {at + across * (twinLow - 1), at + across * (twinHigh + 1)}) {
                    const QRgb beside = pic.at(side);
                    QVERIFY2(
                        near(own, side, 0) ||
                            squaredDistance(beside, White) < squaredDistance(beside, expected),
                        qPrintable(QStringLiteral("line smeared at ") + describe(side, beside)));
                }
                continue;
            }
            for (const QPoint side : {at + across * (twinLow - 3), at + across * (twinHigh + 3)}) {
                if (near(own, side, 1))
                    continue;
                const QRgb beside = pic.at(side);
                QVERIFY2(squaredDistance(c, expected) < squaredDistance(beside, expected),
                         qPrintable(QStringLiteral("line lost in the drawing: ") + describe(at, c) +
                                    QStringLiteral(", beside it ") + describe(side, beside)));
            }
        }
    }

    // It stops at its outer end: beyond lies ground.
    const LeaderLeg &last = line.lastLeg();
    const QPoint step = toPoint(last.step());
    const QPoint end = toPoint(line.outerEnd());
    const QPoint twin = last.horizontal() ? QPoint(0, last.twin) : QPoint(last.twin, 0);
    for (int k = 1; k <= 5; ++k)
        for (const QPoint at : {end + step * k, end + twin + step * k}) {
            const QRgb c = pic.at(at);
            const bool clear =
                k == 1 ? squaredDistance(c, White) < squaredDistance(c, cell::LeaderLineColour)
                       : isGround(c);
            QVERIFY2(clear, qPrintable(QStringLiteral("past the end ") + describe(at, c)));
        }

    // The outer end lies in its own box, or stops at most three window pixels short of it, level
    // with it, while the last leg heads towards it.
    const QPointF e = pixelTwips(end);
    const QPointF legStart = pixelTwips(toPoint(last.from));
    const QPointF boxCentre((box.left + box.right()) / 2.0, (box.top + box.bottom()) / 2.0);
    const bool towards =
        distanceTo(box, e) < distanceTo(box, legStart) ||
        (inside(box, legStart) && QPointF::dotProduct(boxCentre - legStart, QPointF(step)) > 0);
    QVERIFY2(towards, "the last leg heads away from the box");
    if (!inside(box, e)) {
        double gap = 0;
        bool level = false;
        if (last.horizontal()) {
            level = e.y() >= box.top && e.y() < box.bottom();
            gap = step.x() > 0 ? box.left - e.x() : e.x() - box.right();
        } else {
            level = e.x() >= box.left && e.x() < box.right();
            gap = step.y() > 0 ? box.top - e.y() : e.y() - box.bottom();
        }
        QVERIFY2(
            level && gap > 0 && gap <= ShortOfBoxTwips,
            qPrintable(
                QStringLiteral("end at (%1, %2) twips, %3 short").arg(e.x()).arg(e.y()).arg(gap)));
    }

    // No other line comes near it.
    for (const LeaderLine &other : cell::LeaderLineTable) {
        if (other.key == line.key)
            continue;
        for (const QPoint p : linePixels(other))
            QVERIFY2(
                !near(own, p, 2),
                qPrintable(QStringLiteral("meets another line at (%1, %2)").arg(p.x()).arg(p.y())));
    }
}

void TestDiagramAsset::underBox()
{
    const Picture &pic = picture();
    QFETCH(int, index);
    const CellPart &part = cell::CellPartTable[index];
    const TwipRect &box = part.descriptionBoxRect;

    // No other part's line or dot reaches under the box.
    for (const LeaderLine &other : cell::LeaderLineTable) {
        if (other.key == part.key)
            continue;
        for (const QPoint p : linePixels(other))
            QVERIFY2(!inside(box, pixelTwips(p)),
                     qPrintable(QStringLiteral("line at (%1, %2)").arg(p.x()).arg(p.y())));
        const QPointF centre(other.dot.x + 0.5, other.dot.y + 0.5);
        const double r = cell::LeaderDotDiameter / 2;
        for (const QPointF rim : {QPointF(r, 0), QPointF(-r, 0), QPointF(0, r), QPointF(0, -r)})
            QVERIFY2(!inside(box, toTwips(centre + rim)), "another part's dot");
    }

    // All the picture the box hides, its one-pixel border included, is bare ground but for the
    // box's own line, and for the Cytoplasm box a sliver of the membrane.
    const QList<QPoint> own = linePixels(cell::leaderLine(part.key));
    const bool sliverAllowed = part.key == cell::CellPartKey::Cytoplasm;
    // A larger picture resolves the membrane's soft edge, which in the 1x picture fades into
    // the next row: let the sliver reach one pixel further there.
    const QRect sliver =
        pic.scale == 1 ? CytoplasmBoxSliver : CytoplasmBoxSliver.adjusted(-1, -1, 1, 1);
    int covered = 0;
    for (int y = 0; y < pic.image.height(); ++y)
        for (int x = 0; x < pic.image.width(); ++x) {
            if (!inside(box, toTwips(pic.drawingCentre(x, y))))
                continue;
            ++covered;
            const QPoint at = pic.drawingPixel(x, y);
            if (near(own, at, 2) || (sliverAllowed && sliver.contains(at)))
                continue;
            QVERIFY2(isGround(pic.image.pixel(x, y)),
                     qPrintable(QStringLiteral("under the box ") +
                                describe(QPoint(x, y), pic.image.pixel(x, y))));
        }
    QVERIFY(covered > 0);
}

void TestDiagramAsset::sizesAgree_data()
{
    QTest::addColumn<int>("scale");
    for (const int scale : cell::DiagramScales)
        if (scale > 1)
            QTest::addRow("%dx", scale) << scale;
}

void TestDiagramAsset::sizesAgree()
{
    // Scaled down to 293 x 468, a larger picture shows the drawing of the 1x one: no structure
    // drifts between sizes. Antialiasing at another size and JPEG noise stay below the
    // tolerance at single pixels; a structure moved by a pixel of the 1x drawing does not.
    const Picture &pic = picture();
    const QImage &one = m_pictures.first().image;
    const QImage down =
        pic.image.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int worst = 0;
    const QPoint worstAt = largestDifference(down, one, &worst);
    QVERIFY2(worst <= SizesTolerance,
             qPrintable(QStringLiteral("scaled down, %1 where the 1x picture has #%2")
                            .arg(describe(worstAt, down.pixel(worstAt)))
                            .arg(one.pixel(worstAt) & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
}

QTEST_GUILESS_MAIN(TestDiagramAsset)
#include "tst_diagramasset.moc"
