// SPDX-License-Identifier: MIT
#pragma once

#include "diagram_files.h"
#include "identity.h"
#include "twips.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cell {

// The main window Form1: its title, its background over the whole client area (0xRRGGBB), and
// its client area at start, which leaves the two lower rows of overview buttons below its edge.
inline constexpr std::u16string_view Form1Title = Title;
inline constexpr std::uint32_t Form1Colour = WindowColour;
inline constexpr TwipRect Form1ClientAtStart{0, 0, ClientWidth *TwipsPerPixel,
                                             ClientHeight *TwipsPerPixel};

// The bordered picture frame Image1; the cell diagram is stretched to fill it exactly.
inline constexpr TwipRect Image1Rect{3120, 720, 5715, 5580};
// What a screen reader calls the picture.
inline constexpr std::u16string_view Image1AccessibleName = u"Рисунок животной клетки";

// Size of the cell diagram picture, in picture pixels.
inline constexpr int DiagramWidth = 293;
inline constexpr int DiagramHeight = 468;

// Which of the pictures at `scales` (ascending) a frame `frameWidth` pixels wide shows at a
// device pixel ratio. At 96 dpi and below it is the first, the drawing as made, whose ties to
// the boxes are measured at that size; above, the smallest picture that the frame does not
// enlarge across, or else the largest.
constexpr int diagramScaleFor(double devicePixelRatio, double frameWidth,
                              std::span<const int> scales = DiagramScales)
{
    if (devicePixelRatio <= 1.0)
        return scales.front();
    for (const int scale : scales)
        if (DiagramWidth * scale >= frameWidth * devicePixelRatio)
            return scale;
    return scales.back();
}

static_assert([] {
    const int width = toPixels(Image1Rect).width;
    return diagramScaleFor(1, width) == 1 && diagramScaleFor(1.25, width) == 2 &&
           diagramScaleFor(1.5, width) == 2 && diagramScaleFor(2, width) == 3 &&
           diagramScaleFor(3, width) == 3;
}());

// Where the centre of a picture pixel lands in the window, in device pixels at `ratio`: the
// frame stretches the picture over Image1Rect.
struct WindowPoint
{
    double x = 0;
    double y = 0;
};
constexpr WindowPoint pictureToWindow(double pictureX, double pictureY, double ratio = 1)
{
    const PixelRect frame = toPixels(Image1Rect);
    return {(frame.left + (pictureX + 0.5) * frame.width / DiagramWidth) * ratio,
            (frame.top + (pictureY + 0.5) * frame.height / DiagramHeight) * ratio};
}

} // namespace cell
