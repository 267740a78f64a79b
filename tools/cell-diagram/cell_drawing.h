#pragma once

#include <QImage>

namespace cell {

// JPEG quality of the shipped picture: high enough that the one-pixel leader lines keep clean
// edges, low enough that the file stays a few tens of kilobytes.
inline constexpr int DiagramJpegQuality = 92;

// The whole drawing, leader lines included, on a white 293 x 468 image tagged 96 dpi.
QImage paintCellDiagram();

} // namespace cell
