// SPDX-License-Identifier: MIT
#pragma once

// Writes icon files that mix classic palette images (1, 4 or 8 bits per pixel), which Qt's
// own ico writer does not produce, with the 32-bit and PNG images of newer Windows, which Qt
// encodes.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

#include <span>

namespace icon {

enum class IcoEncoding
{
    Palette, // a bottom-up DIB of palette indices, then the 1-bit AND mask
    Alpha,   // a bottom-up 32-bit DIB with alpha, then the AND mask (Windows XP and later)
    Png,     // a whole PNG file, which Windows Vista and later expect for 256 x 256
};

struct IcoImage
{
    QImage image; // up to 256 x 256
    IcoEncoding encoding = IcoEncoding::Palette;
    // Palette only: every pixel opaque or fully transparent, and each opaque one exactly one
    // of these colours.
    std::span<const QRgb> colours;
    int bitsPerPixel = 4; // Palette only: 1, 4 or 8; the palette is padded to 2^bitsPerPixel
};

// The whole .ico file, images in the order given. On failure returns an empty array and says
// why in *error.
QByteArray icoFile(std::span<const IcoImage> images, QString *error);

} // namespace icon
