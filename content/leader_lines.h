// SPDX-License-Identifier: MIT
#pragma once

// The ten leader lines of the cell diagram, in picture pixels of the 293 x 468 drawing. The tool
// paints them from this table and the asset test checks the shipped picture against it, so the
// lines and the description boxes they point at cannot drift apart.

#include "cell_part_table.h"

#include <array>
#include <cstdint>

namespace cell {

// A pixel of the drawing; its centre is at (x + 0.5, y + 0.5).
struct DiagramPixel
{
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const DiagramPixel &, const DiagramPixel &) = default;
};

// One straight run, parallel to a picture edge, from pixel `from` to pixel `to` inclusive. A leg
// two pixels wide has its second column or row `twin` pixels beside the path (+1 right or below,
// -1 left or above); a one-pixel leg has twin 0.
struct LeaderLeg
{
    DiagramPixel from;
    DiagramPixel to;
    int twin = 0;

    constexpr bool horizontal() const { return from.y == to.y; }
    constexpr int length() const
    {
        return horizontal() ? (to.x > from.x ? to.x - from.x : from.x - to.x)
                            : (to.y > from.y ? to.y - from.y : from.y - to.y);
    }
    // One pixel step from `from` towards `to`.
    constexpr DiagramPixel step() const
    {
        return {(to.x > from.x) - (to.x < from.x), (to.y > from.y) - (to.y < from.y)};
    }
};

struct LeaderLine
{
    CellPartKey key;
    DiagramPixel dot; // centre pixel of the blue dot on the structure
    int legCount;     // 1: straight; 2: one right-angle bend
    std::array<LeaderLeg, 2> legs;

    constexpr const LeaderLeg &lastLeg() const { return legs[legCount - 1]; }
    constexpr DiagramPixel outerEnd() const { return lastLeg().to; }
};

inline constexpr std::uint32_t LeaderLineColour = 0x92A499;     // 0xRRGGBB
inline constexpr std::uint32_t WideLeaderLineColour = 0xA3B4AA; // two-pixel legs, a shade lighter
inline constexpr std::uint32_t LeaderDotColour = 0x2A67A3;
inline constexpr double LeaderDotDiameter = 4.6;

// In CellPartKey order.
inline constexpr std::array<LeaderLine, CellPartCount> LeaderLineTable{{
    {CellPartKey::Nucleus, {139, 248}, 1, {{{{139, 248}, {21, 248}}}}},
    {CellPartKey::CellMembrane, {139, 112}, 2, {{{{139, 112}, {139, 9}}, {{139, 9}, {164, 9}}}}},
    {CellPartKey::Ribosomes, {94, 185}, 2, {{{{94, 185}, {94, 130}}, {{94, 130}, {39, 130}}}}},
    {CellPartKey::Mitochondria,
     {101, 150},
     2,
     {{{{100, 150}, {100, 28}}, {{100, 28}, {92, 28}, -1}}}},
    {CellPartKey::Lysosomes, {78, 320}, 2, {{{{78, 320}, {78, 351}}, {{78, 351}, {46, 351}}}}},
    {CellPartKey::Centriole, {110, 284}, 2, {{{{111, 284}, {111, 428}}, {{111, 428}, {71, 428}}}}},
    {CellPartKey::GolgiApparatus, {156, 300}, 1, {{{{156, 300}, {156, 461}}}}},
    {CellPartKey::EndoplasmicReticulum,
     {220, 316},
     2,
     {{{{220, 316}, {220, 392}}, {{220, 392}, {231, 392}}}}},
    {CellPartKey::NuclearEnvelope, {177, 229}, 1, {{{{177, 229}, {269, 229}}}}},
    {CellPartKey::Cytoplasm,
     {221, 154},
     2,
     {{{{220, 154}, {220, 118}, 1}, {{220, 118}, {254, 118}, 1}}}},
}};

constexpr const LeaderLine &leaderLine(CellPartKey key)
{
    return LeaderLineTable[tableIndex(key)];
}

static_assert([] {
    for (int i = 0; i < CellPartCount; ++i) {
        const LeaderLine &line = LeaderLineTable[i];
        if (tableIndex(line.key) != i || line.legCount < 1 || line.legCount > 2)
            return false;
        // Each line leaves from under its dot, bends at most once, square, and is never bent back.
        const DiagramPixel start = line.legs[0].from;
        if (start.x - line.dot.x > 1 || line.dot.x - start.x > 1 || start.y - line.dot.y > 1 ||
            line.dot.y - start.y > 1)
            return false;
        for (int l = 0; l < line.legCount; ++l) {
            const LeaderLeg &leg = line.legs[l];
            if ((leg.from.x != leg.to.x) == (leg.from.y != leg.to.y) || leg.twin < -1 ||
                leg.twin > 1)
                return false;
        }
        if (line.legCount == 2 && (line.legs[1].from != line.legs[0].to ||
                                   line.legs[1].horizontal() == line.legs[0].horizontal()))
            return false;
    }
    return true;
}());

} // namespace cell
