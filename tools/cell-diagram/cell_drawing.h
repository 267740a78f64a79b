// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace cell {

// JPEG quality of the shipped picture: high enough that the one-pixel leader lines keep clean
// edges, low enough that the file stays a few tens of kilobytes.
inline constexpr int DiagramJpegQuality = 92;

// The whole drawing, leader lines included, on a white image of `scale` times 293 x 468 tagged
// 96 dpi; every position, line width and size is multiplied by `scale`.
QImage paintCellDiagram(int scale = 1);

} // namespace cell
