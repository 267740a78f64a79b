// SPDX-License-Identifier: MIT
#pragma once

// Writes classic palette icon files (1, 4 or 8 bits per pixel), which Qt's own ico
// writer does not produce.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

#include <span>

namespace icon {

struct IcoImage
{
    QImage image;                  // up to 256 x 256; every pixel opaque or fully transparent
    std::span<const QRgb> colours; // opaque pixels must match one of these exactly
    int bitsPerPixel = 4;          // 1, 4 or 8; the palette is padded to 2^bitsPerPixel
};

// The whole .ico file, images in the order given. Each is a bottom-up DIB: colour bitmap,
// then the 1-bit AND mask that marks transparent pixels. On failure returns an empty array
// and says why in *error.
QByteArray icoFile(std::span<const IcoImage> images, QString *error);

} // namespace icon
