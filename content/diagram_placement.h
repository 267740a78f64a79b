#pragma once

#include "twips.h"

#include <cstdint>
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

} // namespace cell
