// SPDX-License-Identifier: MIT
#pragma once

// Geometry of the window is fixed in twips (1/1440 inch). At 96 dpi a pixel is 15 twips;
// on other screens Qt's device-independent pixels scale the result.

namespace cell {

inline constexpr int TwipsPerPixel = 15;

struct TwipRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr int right() const { return left + width; }  // exclusive
    constexpr int bottom() const { return top + height; } // exclusive
    friend constexpr bool operator==(const TwipRect &, const TwipRect &) = default;
};

struct PixelRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const PixelRect &, const PixelRect &) = default;
};

// The one conversion from twips to pixels; every figure is a multiple of 15.
constexpr PixelRect toPixels(const TwipRect &r)
{
    return {r.left / TwipsPerPixel, r.top / TwipsPerPixel, r.width / TwipsPerPixel,
            r.height / TwipsPerPixel};
}

} // namespace cell
