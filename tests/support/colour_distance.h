// SPDX-License-Identifier: MIT
#pragma once

// How far apart two colours are, in the measures the tests judge pixels by; alpha is left out.

#include <QColor>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

namespace cell {

// The sum of the three channels' differences.
inline int rgbDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

inline int rgbDistance(const QColor &a, const QColor &b)
{
    return rgbDistance(a.rgb(), b.rgb());
}

// The largest difference of any one channel.
inline int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The square of the straight-line distance between the two, channels as axes.
inline int squaredDistance(QRgb a, QRgb b)
{
    const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
    return r * r + g * g + bl * bl;
}

// Brightness as the eye weighs the channels (ITU-R BT.601).
inline double luma(QRgb c)
{
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

} // namespace cell
