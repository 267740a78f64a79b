#pragma once

#include <QString>

#include <string_view>

namespace cell {

// The tables hold control names as ASCII and texts as UTF-16 literals.
inline QString toQString(std::string_view ascii)
{
    return QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
}

inline QString toQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

} // namespace cell
