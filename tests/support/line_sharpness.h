// SPDX-License-Identifier: MIT
#pragma once

// How crisply the frame shows a leader line: measured across a vertical leg, row by row, in a
// grab of the frame at device pixels. Sharpness is the largest step between neighbouring pixels
// over the line's depth against the white ground (1 for an edge in one step); depth is how far
// below the ground's brightness the line's darkest pixel lies.

#include "colour_distance.h"
#include "diagram_placement.h"
#include "leader_lines.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>

namespace cell {

struct LineProfile
{
    double sharpness = 0;
    double depth = 0;
};

// Rows of three vertical legs that run over bare white ground, in picture pixels.
struct MeasuredLeg
{
    CellPartKey key;
    int fromY;
    int toY;
};
inline constexpr std::array<MeasuredLeg, 3> MeasuredLegs{{
    {CellPartKey::CellMembrane, 14, 90},
    {CellPartKey::Mitochondria, 34, 90},
    {CellPartKey::Centriole, 372, 422},
}};

// Mean over every sampled row of the three legs; `frame` is the frame alone, border included,
// at its device size.
inline LineProfile measureLeaderLines(const QImage &frame)
{
    const double across = double(frame.width()) / DiagramWidth;
    const double down = double(frame.height()) / DiagramHeight;
    const int reach = int(std::ceil(3 * across)) + 3;
    const auto lumaAt = [&](int x, int y) {
        return luma(frame.pixel(std::clamp(x, 0, frame.width() - 1), y));
    };
    LineProfile sum;
    int rows = 0;
    for (const MeasuredLeg &measured : MeasuredLegs) {
        const LeaderLeg &leg = leaderLine(measured.key).legs[0];
        const int centre = int((leg.from.x + 0.5) * across);
        for (int py = measured.fromY; py <= measured.toY; py += 4) {
            const int y = int((py + 0.5) * down);
            double ground = 0, darkest = 255, step = 0;
            for (int x = centre - reach; x <= centre + reach; ++x) {
                const double l = lumaAt(x, y);
                ground = std::max(ground, l);
                darkest = std::min(darkest, l);
                step = std::max(step, std::abs(lumaAt(x + 1, y) - l));
            }
            const double depth = ground - darkest;
            sum.depth += depth;
            sum.sharpness += depth > 0 ? step / depth : 0;
            ++rows;
        }
    }
    return {sum.sharpness / rows, sum.depth / rows};
}

} // namespace cell
