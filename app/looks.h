#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include "twips.h"

#include <cstdint>

class QLabel;
class QPainter;
class QPushButton;
class QStyle;
class QWidget;

namespace cell {

QRect toQRect(const TwipRect &rect);
QColor toQColor(std::uint32_t rgb);

// The window's own font, which the description boxes use: a plain 8-point sans-serif.
QFont windowFont();
// The chancery face shared by all sixteen buttons.
QFont buttonFont();

// Coloured push button: `style` must fill the face with the palette's exact button colour.
void applyButtonLook(QPushButton *button, std::uint32_t colour, QStyle *style);
void applyDescriptionBoxLook(QLabel *box, std::uint32_t colour);

// The thin sunken edge shared by the description boxes and the picture frame.
void drawSunkenBorder(QPainter *painter, const QRect &rect, const QWidget *widget);

} // namespace cell
