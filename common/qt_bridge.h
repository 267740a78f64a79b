// SPDX-License-Identifier: MIT
#pragma once

// The one bridge between the Qt-free tables and Qt: the tables hold control names as ASCII,
// texts as UTF-16 literals, rectangles in twips and colours as 0xRRGGBB.

#include "twips.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

namespace cell {

inline QString toQString(std::string_view ascii)
{
    return QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
}

inline QString toQString(std::u16string_view text)
{
    return QStringView(text.data(), qsizetype(text.size())).toString();
}

// In pixels at 96 dots per inch, the one conversion from twips.
inline QRect toQRect(const TwipRect &rect)
{
    const PixelRect px = toPixels(rect);
    return {px.left, px.top, px.width, px.height};
}

inline QColor toQColor(std::uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

} // namespace cell
