// SPDX-License-Identifier: MIT
#include "cell_drawing.h"

#include "diagram_placement.h"
#include "leader_lines.h"
#include "qt_bridge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace cell {
namespace {

constexpr double Pi = std::numbers::pi;

QColor colour(std::uint32_t rgb, int alpha = 255)
{
    QColor c = toQColor(rgb);
    c.setAlpha(alpha);
    return c;
}

QPen pen(std::uint32_t rgb, double width, int alpha = 255)
{
    return QPen(colour(rgb, alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws in thousandths from a fixed-seed engine: mt19937's sequence is fixed by the standard and
// the modular arithmetic is ours, so the picture comes out the same with any standard library.
class Dice
{
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    double between(double low, double high)
    {
        return low + (high - low) * double(m_engine() % 1001) / 1000.0;
    }

private:
    std::mt19937 m_engine;
};

QPointF polar(QPointF centre, double radius, double degrees)
{
    const double a = degrees * Pi / 180.0;
    return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}

// A smooth curve through every point (Catmull-Rom, as cubic Beziers), so hand-placed outlines
// read as drawn rather than plotted.
QPainterPath throughPoints(std::span<const QPointF> p, bool closed)
{
    QPainterPath path;
    const int n = int(p.size());
    if (n < 2)
        return path;
    const auto at = [&](int i) { return closed ? p[(i % n + n) % n] : p[std::clamp(i, 0, n - 1)]; };
    path.moveTo(p[0]);
    for (int i = 0; i < (closed ? n : n - 1); ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// --- Outlines -------------------------------------------------------------------------------

// Centre line of the membrane, clockwise from the top: a wavy fold and a bulge at the upper
// right, a wavy fold and a narrow notch along the bottom, an inward pocket and a small pleat on
// the left. Only the upper-right bulge may dip under the Cytoplasm description box; every other
// fold keeps clear of the boxes round the frame.
constexpr auto MembranePoints = std::to_array<QPointF>(
    {{140.0, 112.4}, {154.0, 112.6}, {168.0, 114.2}, {182.0, 117.6}, {195.0, 123.0}, {207.0, 130.5},
     {217.0, 138.5}, {224.0, 145.0}, {229.0, 147.6}, {232.6, 147.6}, {234.6, 150.6}, {236.2, 154.4},
     {239.6, 157.4}, {243.4, 159.6}, {246.4, 163.6}, {250.0, 175.0}, {253.2, 183.0}, {257.4, 191.4},
     {258.6, 198.6}, {256.8, 205.6}, {254.8, 211.4}, {255.8, 222.0}, {257.6, 234.0}, {257.6, 248.0},
     {255.4, 264.0}, {251.0, 280.5}, {244.5, 296.5}, {236.0, 311.0}, {226.0, 324.0}, {215.0, 334.6},
     {208.0, 340.0}, {203.4, 336.4}, {199.2, 339.2}, {195.2, 335.4}, {190.8, 339.8}, {186.4, 346.6},
     {178.0, 353.6}, {166.0, 357.6}, {152.0, 359.3}, {138.0, 358.6}, {127.0, 356.4}, {121.2, 355.0},
     {118.8, 350.0}, {117.2, 345.0}, {115.8, 350.2}, {113.8, 354.6}, {107.0, 353.0}, {97.0, 348.5},
     {86.0, 341.5},  {76.0, 333.0},  {67.0, 322.5},  {59.5, 310.5},  {53.5, 298.0},  {50.6, 291.0},
     {54.0, 287.0},  {58.6, 284.4},  {59.4, 280.0},  {55.8, 276.4},  {50.8, 274.0},  {48.2, 269.6},
     {45.4, 263.0},  {43.8, 252.0},  {43.4, 238.0},  {44.2, 224.0},  {46.2, 210.0},  {49.6, 196.0},
     {53.6, 184.0},  {55.6, 177.6},  {59.2, 174.6},  {59.6, 170.0},  {57.4, 166.0},  {59.8, 161.0},
     {64.4, 157.6},  {71.0, 147.6},  {79.6, 138.4},  {86.8, 131.0},  {94.0, 125.6},  {104.0, 120.0},
     {116.0, 115.8}, {128.0, 113.3}});

// The ragged cream wash behind the cell; it reaches out only between the description boxes.
constexpr auto WashPoints = std::to_array<QPointF>(
    {{150.0, 101.0}, {184.0, 104.0}, {212.0, 112.0}, {232.0, 126.0}, {238.0, 146.0}, {239.0, 170.0},
     {252.0, 183.0}, {264.0, 190.0}, {262.0, 208.0}, {261.5, 240.0}, {260.0, 268.0}, {252.0, 296.0},
     {240.0, 320.0}, {215.0, 340.0}, {170.0, 350.0}, {110.0, 348.0}, {74.0, 334.0},  {58.0, 318.0},
     {36.0, 298.0},  {24.0, 272.0},  {21.0, 236.0},  {21.0, 206.0},  {17.0, 194.0},  {23.0, 183.0},
     {38.0, 178.0},  {49.0, 172.0},  {53.0, 152.0},  {70.0, 120.0}});

QPainterPath membranePath()
{
    return throughPoints(MembranePoints, true);
}

// --- Ground and cytoplasm -------------------------------------------------------------------

void paintWash(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour(0xFFFFE0));
    p.drawPath(throughPoints(WashPoints, true));
}

void paintCytoplasm(QPainter &p, const QPainterPath &membrane, const QPainterPath &keepClear)
{
    QRadialGradient wash(QPointF(146, 228), 132);
    wash.setColorAt(0.0, colour(0xFFFFFF));
    wash.setColorAt(0.55, colour(0xFFFCFB));
    wash.setColorAt(1.0, colour(0xFDEDEC));
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawPath(membrane);

    // Free ribosomes and a few small granules, strewn where nothing else is drawn over them.
    Dice dice(20240611);
    const auto inside = [&](QPointF at, double margin) {
        for (int a = 0; a < 360; a += 45)
            if (!membrane.contains(polar(at, margin, a)))
                return false;
        return !keepClear.intersects(QRectF(at - QPointF(2.5, 2.5), QSizeF(5, 5)));
    };
    int ribosomes = 0, granules = 0;
    for (int tries = 0; tries < 4000 && (ribosomes < 150 || granules < 28); ++tries) {
        const QPointF at(dice.between(44, 258), dice.between(114, 358));
        const bool granule = granules < 28 && tries % 6 == 5;
        if (!granule && ribosomes >= 150)
            continue;
        if (!inside(at, 5.0))
            continue;
        if (granule) {
            p.setBrush(colour(0xA9D2F2));
            p.drawEllipse(at, 0.75, 0.75);
            ++granules;
        } else {
            p.setBrush(colour(0xF6BE6C));
            p.drawEllipse(at, 1.05, 1.05);
            ++ribosomes;
        }
    }
}

void paintMembrane(QPainter &p, const QPainterPath &membrane)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(0xE6664A, 3.5));
    p.drawPath(membrane);
    // A paler core line gives the membrane the look of a double layer.
    p.setPen(pen(0xF5A88F, 0.9));
    p.drawPath(membrane);
}

// --- Endoplasmic reticulum ------------------------------------------------------------------

constexpr QPointF NucleusCentre(145.0, 217.5);

// The rough reticulum is five layers of flattened sacs about the nucleus. The innermost hugs the
// envelope; the outermost swings far out towards the upper right, so the layers fan apart there.
struct RadiusAt
{
    double degrees; // screen orientation: -90 is up
    double radius;
};

constexpr std::array<RadiusAt, 15> OuterLayer{{
    {-200, 54.0},
    {-160, 58.5},
    {-148, 60.2},
    {-120, 68.0},
    {-90, 81.5},
    {-60, 84.0},
    {-40, 80.0},
    {-20, 75.5},
    {0, 72.0},
    {20, 69.0},
    {40, 66.0},
    {60, 60.0},
    {90, 54.0},
    {120, 52.0},
    {160, 53.0},
}};
constexpr double InnerLayerRadius = 41.5;
constexpr int ErLayers = 5;

double outerLayerRadius(double degrees)
{
    for (std::size_t i = 1; i < OuterLayer.size(); ++i)
        if (degrees <= OuterLayer[i].degrees) {
            const RadiusAt &a = OuterLayer[i - 1], &b = OuterLayer[i];
            return a.radius +
                   (b.radius - a.radius) * (degrees - a.degrees) / (b.degrees - a.degrees);
        }
    return OuterLayer.back().radius;
}

// One unbroken stretch of a layer.
struct ErSac
{
    int layer;   // 0 innermost
    double from; // degrees
    double to;
    double studSpacing; // ribosomes along the sac, px apart
};

constexpr std::array<ErSac, 16> RoughErSacs{{
    {0, -200, -128, 3.0},
    {0, -118, -25, 3.0},
    {0, -14, 38, 3.0},
    {0, 52, 98, 3.0},
    {1, -192, -100, 3.0},
    {1, -90, 12, 3.0},
    {1, 24, 76, 3.0},
    {1, 112, 150, 3.0},
    {2, -178, -62, 3.2},
    {2, -52, 28, 3.2},
    {2, 40, 84, 3.2},
    {2, 128, 156, 3.2},
    {3, -168, -82, 3.5},
    {3, -72, 40, 3.5},
    {4, -160, -136, 3.4},
    {4, -108, 37, 5.0},
}};

QPainterPath sacPath(const ErSac &sac)
{
    std::vector<QPointF> points;
    const double share = double(sac.layer) / (ErLayers - 1);
    for (double a = sac.from;; a += 4.0) {
        a = std::min(a, sac.to);
        const double t = a * Pi / 180.0;
        const double r = InnerLayerRadius + (outerLayerRadius(a) - InnerLayerRadius) * share +
                         0.7 * std::sin(5.0 * t + sac.layer) +
                         0.4 * std::sin(11.0 * t + 2.0 * sac.layer);
        points.push_back(polar(NucleusCentre, r, a));
        if (a >= sac.to)
            break;
    }
    return throughPoints(points, false);
}

void paintRoughEr(QPainter &p)
{
    std::vector<QPainterPath> sacs;
    for (const ErSac &sac : RoughErSacs)
        sacs.push_back(sacPath(sac));

    p.setBrush(Qt::NoBrush);
    p.setPen(pen(0xB45E58, 3.0));
    for (const QPainterPath &sac : sacs)
        p.drawPath(sac);
    p.setPen(pen(0xE9B3AA, 0.9));
    for (const QPainterPath &sac : sacs)
        p.drawPath(sac);

    // Ribosomes on both faces of each sac.
    p.setPen(QPen(colour(0xE0A052), 0.4));
    p.setBrush(colour(0xF8C87E));
    for (std::size_t i = 0; i < sacs.size(); ++i) {
        const QPainterPath &sac = sacs[i];
        const double length = sac.length();
        const double spacing = RoughErSacs[i].studSpacing;
        int side = int(i) % 2 == 0 ? 1 : -1;
        for (double s = 1.5; s < length - 1.0; s += spacing, side = -side) {
            const double t = sac.percentAtLength(s);
            const double angle = sac.angleAtPercent(t) * Pi / 180.0; // anticlockwise, y up
            const QPointF normal(-std::sin(angle), -std::cos(angle));
            p.drawEllipse(sac.pointAtPercent(t) + normal * (2.7 * side), 1.05, 1.05);
        }
    }
}

// The smooth reticulum: a long tube running on from the outermost rough sac, the short upright
// tubes down the right side, and the H-shaped branch its leader line points at.
constexpr auto SmoothErCurve = std::to_array<QPointF>(
    {{196.0, 258.0}, {199.6, 267.5}, {207.8, 279.0}, {212.2, 292.0}, {218.0, 305.0}});

constexpr std::array<std::array<QPointF, 3>, 11> SmoothErStrokes{{
    {{{230.0, 176.0}, {231.2, 183.0}, {230.6, 191.0}}},
    {{{239.5, 187.0}, {240.6, 194.0}, {239.8, 201.0}}},
    {{{249.0, 196.0}, {250.2, 204.0}, {249.4, 213.0}}},
    {{{236.0, 209.0}, {237.0, 215.5}, {236.4, 222.0}}},
    {{{246.0, 236.0}, {247.0, 243.0}, {246.4, 250.0}}},
    {{{235.0, 248.0}, {236.0, 255.0}, {235.2, 262.0}}},
    {{{243.0, 266.0}, {243.8, 274.0}, {242.8, 282.0}}},
    {{{230.0, 285.0}, {231.0, 294.0}, {230.4, 302.0}}},
    // the H
    {{{204.2, 312.5}, {203.4, 318.0}, {203.8, 323.5}}},
    {{{220.6, 310.5}, {220.2, 316.5}, {221.0, 323.0}}},
    {{{203.6, 317.6}, {212.0, 316.2}, {220.4, 316.6}}},
}};

void paintSmoothEr(QPainter &p)
{
    QPainterPath tubes = throughPoints(SmoothErCurve, false);
    for (const auto &stroke : SmoothErStrokes)
        tubes.addPath(throughPoints(stroke, false));

    p.setBrush(Qt::NoBrush);
    p.setPen(pen(0xA85759, 2.7));
    p.drawPath(tubes);
    p.setPen(pen(0xE7B9B6, 0.9));
    p.drawPath(tubes);
}

// --- Nucleus --------------------------------------------------------------------------------

QPainterPath scallopedOutline(QPointF centre, double rx, double ry, double scallop, int bumps)
{
    std::vector<QPointF> points;
    const int steps = bumps * 8;
    for (int i = 0; i < steps; ++i) {
        const double t = 2.0 * Pi * i / steps;
        const double bump = scallop * std::pow(std::abs(std::sin(bumps * t / 2.0)), 0.6);
        points.push_back(centre + QPointF((rx + bump) * std::cos(t), (ry + bump) * std::sin(t)));
    }
    return throughPoints(points, true);
}

void paintNucleus(QPainter &p)
{
    const QPainterPath outline = scallopedOutline(NucleusCentre, 32.3, 33.8, 1.3, 26);

    QRadialGradient body(NucleusCentre, 35, NucleusCentre + QPointF(-9, -11));
    body.setColorAt(0.0, colour(0xF9B4D8));
    body.setColorAt(0.55, colour(0xF383BD));
    body.setColorAt(1.0, colour(0xE56BA9));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(outline);

    // Chromatin: soft lilac-blue flecks, kept off the nucleolus.
    Dice dice(7211);
    p.save();
    p.setClipPath(outline);
    for (int i = 0; i < 95; ++i) {
        const double r = 27.0 * std::sqrt(dice.between(0.0, 1.0));
        const QPointF at = polar(NucleusCentre, r, dice.between(0, 360));
        const double size = dice.between(1.0, 2.8);
        if (QLineF(at, QPointF(144.5, 215.5)).length() < 8.5 + size)
            continue;
        std::array<QPointF, 5> fleck;
        for (int k = 0; k < 5; ++k)
            fleck[k] = polar(at, size * dice.between(0.6, 1.2), k * 72.0 + dice.between(0, 30));
        p.setBrush(colour(i % 3 == 0 ? 0x8F94DA : 0xAAA2E4, int(dice.between(90, 170))));
        p.drawPath(throughPoints(fleck, true));
    }
    p.restore();

    // The envelope: a scalloped outer membrane and a fainter inner one.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(0xC2478A, 1.5));
    p.drawPath(outline);
    p.setPen(pen(0xCF5C9C, 0.7, 170));
    p.drawPath(scallopedOutline(NucleusCentre, 29.6, 31.0, 0.6, 26));

    // Nucleolus.
    const QPointF nucleolus(144.5, 215.5);
    QRadialGradient pale(nucleolus, 6, nucleolus + QPointF(-1.5, -1.5));
    pale.setColorAt(0.0, colour(0xFFF7FA));
    pale.setColorAt(1.0, colour(0xF0D3E3));
    p.setPen(pen(0x4B3B4F, 1.3));
    p.setBrush(pale);
    p.drawEllipse(nucleolus, 5.4, 5.6);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(0x545454));
    constexpr std::array<QPointF, 7> specks{
        {{-2.2, -1.6}, {1.2, -2.6}, {2.6, 0.4}, {0.2, 1.0}, {-2.4, 1.8}, {1.4, 2.8}, {-0.6, -0.4}}};
    for (const QPointF &s : specks)
        p.drawEllipse(nucleolus + s, 0.75, 0.75);
}

// --- Mitochondria ---------------------------------------------------------------------------

struct Mitochondrion
{
    QPointF centre;
    double length;
    double width;
    double angle; // degrees, clockwise from the x axis
};

constexpr std::array<Mitochondrion, 4> Mitochondria{{
    {{96.0, 155.0}, 33.0, 14.0, -28.0},
    {{69.5, 204.0}, 39.0, 14.6, 93.0},
    {{118.5, 324.5}, 36.5, 14.0, 32.0},
    {{181.5, 315.5}, 40.0, 13.6, -21.0},
}};

// A rounded, slightly bean-shaped body, in local coordinates along the x axis.
QPainterPath beanOutline(double length, double width)
{
    std::array<QPointF, 24> points;
    for (int i = 0; i < 24; ++i) {
        const double t = 2.0 * Pi * i / 24;
        const double c = std::cos(t), s = std::sin(t);
        const double x = length / 2 * std::copysign(std::pow(std::abs(c), 0.75), c);
        const double taper = 1.0 - 0.06 * x / (length / 2);
        const double y = width / 2 * taper * std::copysign(std::pow(std::abs(s), 0.8), s);
        const double sag = 0.5 * (1.0 - (x * x) / (length * length / 4));
        points[i] = QPointF(x, y + sag);
    }
    return throughPoints(points, true);
}

void paintMitochondrion(QPainter &p, const Mitochondrion &m)
{
    p.save();
    p.translate(m.centre);
    p.rotate(m.angle);
    const QPainterPath outer = beanOutline(m.length, m.width);
    const QPainterPath inner = beanOutline(m.length - 3.2, m.width - 3.2);

    QLinearGradient body(0, -m.width / 2, 0, m.width / 2);
    body.setColorAt(0.0, colour(0xF6705C));
    body.setColorAt(0.45, colour(0xEC3A2C));
    body.setColorAt(1.0, colour(0xC92A1F));
    p.setPen(pen(0xA8231A, 1.1));
    p.setBrush(body);
    p.drawPath(outer);

    p.setPen(pen(0xF59484, 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inner);

    // Cristae: the inner membrane folded into a squiggle from wall to wall.
    QPainterPath cristae;
    const double reach = m.length / 2 - 2.5;
    const double amplitude = m.width / 2 - 1.6;
    const double period = 5.6;
    for (double x = -reach; x <= reach; x += 0.35) {
        const double s = std::sin(2.0 * Pi * (x + reach) / period);
        const QPointF at(x, amplitude * std::copysign(std::pow(std::abs(s), 0.55), s));
        if (x == -reach)
            cristae.moveTo(at);
        else
            cristae.lineTo(at);
    }
    p.setClipPath(inner);
    p.setPen(pen(0xFBD2C4, 1.05));
    p.drawPath(cristae);
    p.restore();
}

// --- Golgi apparatus, centriole, lysosomes --------------------------------------------------

void paintGolgi(QPainter &p)
{
    // Five stacked sacs, bowed upwards, middle ones longest.
    constexpr std::array<double, 5> halfWidths{19.0, 22.5, 24.0, 22.0, 17.0};
    constexpr double radius = 38.0;
    std::vector<QPainterPath> sacs;
    std::vector<QPointF> ends;
    for (int k = 0; k < 5; ++k) {
        const QPointF centre(151.0, 318.5 + 4.6 * k);
        const double span = std::asin(halfWidths[k] / radius) * 180.0 / Pi;
        std::vector<QPointF> points;
        for (int i = 0; i <= 8; ++i) {
            const double a = -90.0 - span + 2.0 * span * i / 8;
            const double swell = (k % 2 == 0 ? 0.3 : -0.3) * std::sin(i * Pi / 4);
            points.push_back(polar(centre, radius + swell, a));
        }
        sacs.push_back(throughPoints(points, false));
        ends.push_back(points.front());
        ends.push_back(points.back());
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(0xC88EB4, 5.0));
    for (const QPainterPath &sac : sacs)
        p.drawPath(sac);
    p.setPen(pen(0x9A5E96, 1.5));
    for (const QPainterPath &sac : sacs)
        p.drawPath(sac);

    // Swollen rims and vesicles budding off them.
    p.setPen(pen(0x9A5E96, 0.9));
    p.setBrush(colour(0xC88EB4));
    for (const QPointF &end : ends)
        p.drawEllipse(end, 1.6, 1.6);
    constexpr std::array<QPointF, 6> vesicles{{
        {127.2, 305.4},
        {131.4, 308.6},
        {178.6, 291.0},
        {177.6, 298.4},
        {173.6, 304.6},
        {126.0, 284.0},
    }};
    for (std::size_t i = 0; i < vesicles.size(); ++i)
        p.drawEllipse(vesicles[i], i % 2 ? 1.5 : 1.9, i % 2 ? 1.5 : 1.9);
}

void paintCentriole(QPainter &p)
{
    constexpr std::array<QPointF, 2> centres{{{109.5, 273.5}, {114.5, 292.5}}};
    for (int ring = 0; ring < 2; ++ring) {
        const QPointF c = centres[ring];
        p.setPen(Qt::NoPen);
        p.setBrush(colour(0xEFEFEE));
        p.drawEllipse(c, 5.4, 7.8);
        p.setBrush(colour(0x7A7C7B));
        for (int i = 0; i < 9; ++i) {
            const double a = (i * 40.0 + ring * 20.0) * Pi / 180.0;
            p.drawEllipse(c + QPointF(5.6 * std::cos(a), 8.2 * std::sin(a)), 1.5, 1.5);
        }
    }
}

struct Lysosome
{
    QPointF centre;
    double radius; // to the middle of the rim
    double rim;
};

constexpr std::array<Lysosome, 4> Lysosomes{{
    {{82.5, 313.5}, 7.3, 1.4},
    {{83.5, 293.5}, 3.0, 1.0},
    {{123.5, 125.5}, 3.9, 1.1},
    {{218.5, 269.5}, 3.4, 1.0},
}};

void paintLysosome(QPainter &p, const Lysosome &l)
{
    QRadialGradient fill(l.centre, l.radius, l.centre + QPointF(-l.radius / 3, -l.radius / 3));
    fill.setColorAt(0.0, colour(0xFCC0BA));
    fill.setColorAt(1.0, colour(0xF9958E));
    p.setPen(pen(0xDE4851, l.rim));
    p.setBrush(fill);
    p.drawEllipse(l.centre, l.radius, l.radius);
    if (l.radius > 5) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour(0xE2676C));
        constexpr std::array<QPointF, 5> granules{
            {{-2.6, -1.4}, {1.8, -2.8}, {2.8, 1.6}, {-0.6, 2.6}, {0.2, -0.2}}};
        for (const QPointF &g : granules)
            p.drawEllipse(l.centre + g, 0.8, 0.8);
    }
}

// --- Leader lines ---------------------------------------------------------------------------

QRect legPixels(const LeaderLeg &leg)
{
    QRect r(QPoint(std::min(leg.from.x, leg.to.x), std::min(leg.from.y, leg.to.y)),
            QPoint(std::max(leg.from.x, leg.to.x), std::max(leg.from.y, leg.to.y)));
    if (leg.twin != 0) {
        if (leg.horizontal())
            r = r.united(r.translated(0, leg.twin));
        else
            r = r.united(r.translated(leg.twin, 0));
    }
    return r;
}

void paintLeaderLines(QPainter &p)
{
    // Whole pixels, unsmoothed, so a one-pixel line stays one pixel.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const LeaderLine &line : LeaderLineTable)
        for (int i = 0; i < line.legCount; ++i) {
            const LeaderLeg &leg = line.legs[i];
            p.fillRect(legPixels(leg),
                       colour(leg.twin != 0 ? WideLeaderLineColour : LeaderLineColour));
        }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(LeaderDotColour));
    for (const LeaderLine &line : LeaderLineTable)
        p.drawEllipse(QPointF(line.dot.x + 0.5, line.dot.y + 0.5), LeaderDotDiameter / 2,
                      LeaderDotDiameter / 2);
}

// Where the strewn cytoplasm granules must not fall: organelles and the leader lines.
QPainterPath keepClearOfGranules()
{
    QPainterPath clear;
    clear.addEllipse(NucleusCentre, 40, 42);
    for (const Mitochondrion &m : Mitochondria) {
        QTransform t;
        t.translate(m.centre.x(), m.centre.y());
        t.rotate(m.angle);
        clear.addPath(t.map(beanOutline(m.length + 2, m.width + 2)));
    }
    clear.addRect(QRectF(124, 276, 56, 30)); // Golgi
    clear.addRect(QRectF(101, 262, 22, 40)); // centriole
    for (const Lysosome &l : Lysosomes)
        clear.addEllipse(l.centre, l.radius + 2, l.radius + 2);
    for (const LeaderLine &line : LeaderLineTable)
        for (int i = 0; i < line.legCount; ++i)
            clear.addRect(QRectF(legPixels(line.legs[i])).adjusted(-1, -1, 1, 1));
    return clear;
}

} // namespace

QImage paintCellDiagram(int scale)
{
    QImage image(DiagramWidth * scale, DiagramHeight * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 96 dpi: 3780 dots per metre is what rounds back to 96 in the JFIF header.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Everything below is in picture pixels of the 293 x 468 drawing; a whole-number scale keeps
    // each leader-line pixel a whole square of pixels.
    p.scale(scale, scale);

    const QPainterPath membrane = membranePath();
    paintWash(p);
    paintCytoplasm(p, membrane, keepClearOfGranules());
    paintRoughEr(p);
    paintSmoothEr(p);
    paintNucleus(p);
    for (const Mitochondrion &m : Mitochondria)
        paintMitochondrion(p, m);
    paintGolgi(p);
    paintCentriole(p);
    for (const Lysosome &l : Lysosomes)
        paintLysosome(p, l);
    paintMembrane(p, membrane);
    paintLeaderLines(p);
    p.end();
    return image;
}

} // namespace cell
