// SPDX-License-Identifier: MIT
#pragma once

#include "twips.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cell {

// The main window Form1: its title, its background over the whole client area (0xRRGGBB), and
// its client area at start, which leaves the two lower rows of overview buttons below its edge.
inline constexpr std::u16string_view Form1Title = u"Строение клетки";
inline constexpr std::uint32_t Form1Colour = 0xFFE0C0;
inline constexpr TwipRect Form1ClientAtStart{0, 0, 9750, 8475};

// The bordered picture frame Image1; the cell diagram is stretched to fill it exactly.
inline constexpr TwipRect Image1Rect{3120, 720, 5715, 5580};
// What a screen reader calls the picture.
inline constexpr std::u16string_view Image1AccessibleName = u"Рисунок животной клетки";

// Size of the cell diagram picture, in picture pixels.
inline constexpr int DiagramWidth = 293;
inline constexpr int DiagramHeight = 468;

// The same drawing is also painted on canvases two and three times as large, every position,
// width and size multiplied alike, so that dense screens need not enlarge it much. A fourth,
// four times as large, would cost more than both together for little sharpness at ratio 3
// (bench-diagram).
inline constexpr std::array<int, 3> DiagramScales{1, 2, 3};

// Which of the pictures at `scales` (ascending) Image1 shows at a device pixel ratio. At 96 dpi
// and below it is the first, the drawing as made, whose ties to the boxes are measured at that
// size; above, the smallest picture that the frame does not enlarge across, or else the largest.
constexpr int diagramScaleFor(double devicePixelRatio, std::span<const int> scales = DiagramScales)
{
    if (devicePixelRatio <= 1.0)
        return scales.front();
    const double frameWidth = toPixels(Image1Rect).width * devicePixelRatio;
    for (const int scale : scales)
        if (DiagramWidth * scale >= frameWidth)
            return scale;
    return scales.back();
}

static_assert(diagramScaleFor(1) == 1 && diagramScaleFor(1.25) == 2 && diagramScaleFor(1.5) == 2 &&
              diagramScaleFor(2) == 3 && diagramScaleFor(3) == 3);

} // namespace cell
