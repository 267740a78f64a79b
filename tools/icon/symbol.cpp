// SPDX-License-Identifier: MIT
#include "symbol.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace icon {
namespace {

// A filled rectangle whose top and/or bottom corners may be rounded.
struct Box
{
    Part part;
    Rect rect;
    int radius;
    bool roundTop;
    bool roundBottom;
};

struct Cross
{
    Part part;
    Rect rect; // the cross runs corner to corner of this square
    int stroke;
};

// Painting order: the frame is the window's whole outline, the rest is laid over it.
std::array<Box, 4> boxesOf(const Layout &l)
{
    return {{
        {Part::Frame, l.window, l.outerRadius, true, true},
        {Part::TitleBar, l.titleBar, l.innerRadius, true, false},
        {Part::Client, l.client, l.innerRadius, false, true},
        {Part::CloseBox, l.closeBox, 0, false, false},
    }};
}

Cross crossOf(const Layout &l)
{
    return {Part::CloseMark, l.closeMark, l.markStroke};
}

// Stepped corners: each row in from a rounded edge is one pixel wider, which at a radius of
// one or two pixels reads as rounding and stays crisp.
void paintPixelBox(QPainter &p, const Box &b, QRgb colour)
{
    for (int row = 0; row < b.rect.h; ++row) {
        int inset = 0;
        if (b.roundTop && row < b.radius)
            inset = b.radius - row;
        const int fromBottom = b.rect.h - 1 - row;
        if (b.roundBottom && fromBottom < b.radius)
            inset = b.radius - fromBottom;
        p.fillRect(b.rect.x + inset, b.rect.y + row, b.rect.w - 2 * inset, 1, QColor(colour));
    }
}

void paintPixelCross(QPainter &p, const Cross &c, QRgb colour)
{
    const int n = c.rect.w;
    for (int i = 0; i < n; ++i) {
        p.fillRect(c.rect.x + i, c.rect.y + i, 1, 1, QColor(colour));
        p.fillRect(c.rect.x + n - 1 - i, c.rect.y + i, 1, 1, QColor(colour));
    }
}

QPainterPath boxPath(const Box &b)
{
    const qreal x = b.rect.x, y = b.rect.y, w = b.rect.w, h = b.rect.h;
    const qreal top = b.roundTop ? b.radius : 0;
    const qreal bottom = b.roundBottom ? b.radius : 0;
    QPainterPath path;
    path.moveTo(x, y + top);
    if (top > 0)
        path.arcTo(x, y, 2 * top, 2 * top, 180, -90);
    path.lineTo(x + w - top, y);
    if (top > 0)
        path.arcTo(x + w - 2 * top, y, 2 * top, 2 * top, 90, -90);
    path.lineTo(x + w, y + h - bottom);
    if (bottom > 0)
        path.arcTo(x + w - 2 * bottom, y + h - 2 * bottom, 2 * bottom, 2 * bottom, 0, -90);
    path.lineTo(x + bottom, y + h);
    if (bottom > 0)
        path.arcTo(x, y + h - 2 * bottom, 2 * bottom, 2 * bottom, 270, -90);
    path.closeSubpath();
    return path;
}

// Ends inset by half the stroke, so the square caps land about on the square's corners.
std::array<QLineF, 2> crossLines(const Cross &c)
{
    const qreal half = c.stroke / 2.0;
    const qreal left = c.rect.x + half, right = c.rect.right() - half;
    const qreal top = c.rect.y + half, bottom = c.rect.bottom() - half;
    return {QLineF(left, top, right, bottom), QLineF(right, top, left, bottom)};
}

QString svgColour(QRgb rgb)
{
    return QColor(rgb).name(QColor::HexRgb);
}

QString svgBoxPath(const Box &b)
{
    const int x = b.rect.x, y = b.rect.y, w = b.rect.w, h = b.rect.h;
    const int top = b.roundTop ? b.radius : 0;
    const int bottom = b.roundBottom ? b.radius : 0;
    const auto arc = [](int r, int toX, int toY) {
        return QStringLiteral("A%1 %1 0 0 1 %2 %3").arg(r).arg(toX).arg(toY);
    };
    QString d = QStringLiteral("M%1 %2").arg(x).arg(y + top);
    if (top > 0)
        d += arc(top, x + top, y);
    d += QStringLiteral("H%1").arg(x + w - top);
    if (top > 0)
        d += arc(top, x + w, y + top);
    d += QStringLiteral("V%1").arg(y + h - bottom);
    if (bottom > 0)
        d += arc(bottom, x + w - bottom, y + h);
    d += QStringLiteral("H%1").arg(x + bottom);
    if (bottom > 0)
        d += arc(bottom, x, y + h - bottom);
    return d + QLatin1Char('Z');
}

} // namespace

QImage render(int size, const Colours &colours)
{
    const Layout layout = layoutFor(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        if (layout.pixelArt) {
            for (const Box &b : boxesOf(layout))
                paintPixelBox(p, b, colourOf(colours, b.part));
            if (const Cross c = crossOf(layout); !c.rect.isEmpty())
                paintPixelCross(p, c, colourOf(colours, c.part));
        } else {
            p.setRenderHint(QPainter::Antialiasing);
            for (const Box &b : boxesOf(layout))
                p.fillPath(boxPath(b), QColor(colourOf(colours, b.part)));
            if (const Cross c = crossOf(layout); !c.rect.isEmpty()) {
                p.setPen(QPen(QColor(colourOf(colours, c.part)), c.stroke, Qt::SolidLine,
                              Qt::SquareCap));
                const auto lines = crossLines(c);
                p.drawLines(lines.data(), int(lines.size()));
            }
        }
    }
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Fixed resolution, so the PNG's pHYs chunk doesn't depend on the machine's screen.
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    return out;
}

QString svgDocument(const Colours &colours)
{
    const Layout layout = layoutFor(SymbolDesign.grid);
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
                                 "width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(SymbolDesign.grid);
    for (const Box &b : boxesOf(layout)) {
        svg += QStringLiteral("  <path fill=\"%1\" d=\"%2\"/>\n")
                   .arg(svgColour(colourOf(colours, b.part)), svgBoxPath(b));
    }
    if (const Cross c = crossOf(layout); !c.rect.isEmpty()) {
        QString d;
        for (const QLineF &line : crossLines(c)) {
            d += QStringLiteral("M%1 %2L%3 %4")
                     .arg(line.x1())
                     .arg(line.y1())
                     .arg(line.x2())
                     .arg(line.y2());
        }
        svg += QStringLiteral("  <path fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" "
                              "stroke-linecap=\"square\" d=\"%3\"/>\n")
                   .arg(svgColour(colourOf(colours, c.part)))
                   .arg(c.stroke)
                   .arg(d);
    }
    return svg + QStringLiteral("</svg>\n");
}

} // namespace icon
