#pragma once

#include "twips.h"

namespace cell {

// The bordered picture frame Image1; the cell diagram is stretched to fill it exactly.
inline constexpr TwipRect Image1Rect{3120, 720, 5715, 5580};

// Size of the cell diagram picture, in picture pixels.
inline constexpr int DiagramWidth = 293;
inline constexpr int DiagramHeight = 468;

} // namespace cell
