// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

#include <cstdint>

class QLabel;
class QPainter;
class QPushButton;
class QRect;
class QStyle;
class QWidget;

namespace cell {

// The window's own font, which the description boxes use: a plain 8-point sans-serif.
QFont windowFont();
// The chancery face shared by all sixteen buttons.
QFont buttonFont();

// Coloured push button: `style` must fill the face with the palette's exact button colour.
void applyButtonLook(QPushButton *button, std::uint32_t colour, QStyle *style);
// The window's background colour, and the shades of every bevel and border and the colour of
// every text in it, the same on every platform and under any desktop colour scheme.
void applyWindowLook(QWidget *window, std::uint32_t colour);
void applyDescriptionBoxLook(QLabel *box, std::uint32_t colour);

// The picture frame's border: the thin sunken edge that QFrame draws round each description box.
void drawSunkenBorder(QPainter *painter, const QRect &rect, const QWidget *widget);

} // namespace cell
