// SPDX-License-Identifier: MIT
#pragma once

// The application's symbol: a small window with a frame, a coloured title bar carrying a
// close box, and a light client area. Its geometry lives here once; every icon file is
// drawn from layoutFor(size).

#include <QImage>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <array>

namespace icon {

// Edges are exclusive (x + w is the first column outside), unlike QRect::right().
struct Rect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr bool isEmpty() const { return w <= 0 || h <= 0; }
};

// The symbol on a 256-unit grid, which is also the SVG's coordinate system.
struct Design
{
    int grid = 256;
    Rect window{0, 16, 256, 224}; // wider than tall, so it reads as a window, not a tile
    int frame = 6;
    int cornerRadius = 16;
    int closeBox = 56;
    int closeMargin = 8; // title-bar colour left around the close box
    int markInset = 8;   // close box colour left around the cross
    int markStroke = 8;
};

inline constexpr Design SymbolDesign{};

// At or below this size the icon is pixel art: no antialiasing, stepped corners, a cross
// made of single pixels.
inline constexpr int PixelArtMaxSize = 32;

constexpr int scaled(int units, int size)
{
    return (units * size + SymbolDesign.grid / 2) / SymbolDesign.grid;
}

// Lines never vanish at small sizes.
constexpr int scaledLine(int units, int size)
{
    return std::max(1, scaled(units, size));
}

// The design snapped to whole pixels for one size.
struct Layout
{
    int size = 0;
    bool pixelArt = false;
    int frame = 0;
    int outerRadius = 0;
    int innerRadius = 0; // follows the outer curve inside the frame
    Rect window;
    Rect titleBar;
    Rect client;
    Rect closeBox;
    Rect closeMark; // empty when too small to draw as a cross
    int markStroke = 0;
};

constexpr Layout layoutFor(int size)
{
    Layout l;
    l.size = size;
    l.pixelArt = size <= PixelArtMaxSize;
    l.frame = scaledLine(SymbolDesign.frame, size);
    l.outerRadius = scaled(SymbolDesign.cornerRadius, size);
    l.innerRadius = std::max(0, l.outerRadius - l.frame);

    const int left = scaled(SymbolDesign.window.x, size);
    const int top = scaled(SymbolDesign.window.y, size);
    l.window = {left, top, scaled(SymbolDesign.window.right(), size) - left,
                scaled(SymbolDesign.window.bottom(), size) - top};

    int box = scaled(SymbolDesign.closeBox, size);
    if (l.pixelArt && box % 2 == 0)
        --box; // a pixel cross needs a centre pixel
    const int margin = scaledLine(SymbolDesign.closeMargin, size);
    const int inner = l.window.w - 2 * l.frame;
    l.titleBar = {l.window.x + l.frame, l.window.y + l.frame, inner, box + 2 * margin};
    l.closeBox = {l.titleBar.right() - margin - box, l.titleBar.y + margin, box, box};
    l.client = {l.titleBar.x, l.titleBar.bottom(), inner,
                l.window.bottom() - l.frame - l.titleBar.bottom()};

    const int inset = scaledLine(SymbolDesign.markInset, size);
    const Rect mark{l.closeBox.x + inset, l.closeBox.y + inset, box - 2 * inset, box - 2 * inset};
    if (mark.w >= 3)
        l.closeMark = mark;
    l.markStroke = scaledLine(SymbolDesign.markStroke, size);
    return l;
}

static_assert(layoutFor(16).closeMark.isEmpty(), "at 16 px the close box is a plain square");
static_assert(layoutFor(32).closeMark.w % 2 == 1, "the pixel cross is symmetric");
static_assert(layoutFor(SymbolDesign.grid).window.w == SymbolDesign.window.w,
              "the grid size is 1:1");

enum class Part
{
    Frame,
    TitleBar,
    CloseBox,
    CloseMark,
    Client,
};

inline constexpr int PartCount = 5;

// A colour for each Part, indexed by its value.
using Colours = std::array<QRgb, PartCount>;

constexpr QRgb colourOf(const Colours &colours, Part part)
{
    return colours[static_cast<int>(part)];
}

inline constexpr Colours FullColours{
    qRgb(0x23, 0x2f, 0x3e), // Frame
    qRgb(0x2f, 0x6f, 0xd0), // TitleBar
    qRgb(0xe0, 0x48, 0x3e), // CloseBox
    qRgb(0xff, 0xff, 0xff), // CloseMark
    qRgb(0xf4, 0xf6, 0xf9), // Client
};

// The classic 16-colour VGA palette, for 4-bit icon images.
inline constexpr std::array<QRgb, 16> VgaPalette{
    qRgb(0x00, 0x00, 0x00), qRgb(0x00, 0x00, 0x80), qRgb(0x00, 0x80, 0x00), qRgb(0x00, 0x80, 0x80),
    qRgb(0x80, 0x00, 0x00), qRgb(0x80, 0x00, 0x80), qRgb(0x80, 0x80, 0x00), qRgb(0xc0, 0xc0, 0xc0),
    qRgb(0x80, 0x80, 0x80), qRgb(0x00, 0x00, 0xff), qRgb(0x00, 0xff, 0x00), qRgb(0x00, 0xff, 0xff),
    qRgb(0xff, 0x00, 0x00), qRgb(0xff, 0x00, 0xff), qRgb(0xff, 0xff, 0x00), qRgb(0xff, 0xff, 0xff),
};

inline constexpr Colours VgaColours{
    VgaPalette[0],  // Frame: black
    VgaPalette[1],  // TitleBar: navy
    VgaPalette[12], // CloseBox: red
    VgaPalette[15], // CloseMark: white
    VgaPalette[15], // Client: white
};

inline constexpr std::array<QRgb, 2> MonoPalette{qRgb(0, 0, 0), qRgb(0xff, 0xff, 0xff)};

// In black and white the title bar is solid and the close box stands out of it in white.
inline constexpr Colours MonoColours{
    MonoPalette[0], // Frame
    MonoPalette[0], // TitleBar
    MonoPalette[1], // CloseBox
    MonoPalette[0], // CloseMark
    MonoPalette[1], // Client
};

// The symbol at size x size pixels in Format_ARGB32, transparent outside the window.
QImage render(int size, const Colours &colours);

// The symbol as an SVG 1.1 document on the design grid.
QString svgDocument(const Colours &colours);

} // namespace icon
