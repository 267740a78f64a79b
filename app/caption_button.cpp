// SPDX-License-Identifier: MIT
#include "caption_button.h"

#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

namespace cell {

CaptionButton::CaptionButton(const QString &caption, QWidget *parent) : QPushButton(parent)
{
    setText(caption);
    // Captions are shown literally: no '&' may turn into an access key.
    setShortcut(QKeySequence());
}

qreal CaptionButton::layOutLines(QTextLayout &layout, qreal width)
{
    // Lines follow each other at the font's height without its leading, the way classic
    // buttons set a broken caption; with the leading two lines of a chancery face overflow.
    const qreal lineAdvance = QFontMetricsF(layout.font()).height();
    QTextOption textOption(Qt::AlignHCenter);
    textOption.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += lineAdvance;
    }
    layout.endLayout();
    return height;
}

QStringList CaptionButton::captionLines(const QString &caption, const QFont &font, qreal width)
{
    QTextLayout layout(caption, font);
    layOutLines(layout, width);
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << caption.mid(line.textStart(), line.textLength()).trimmed();
    }
    return lines;
}

QStringList CaptionButton::captionLines() const
{
    return captionLines(text(), font(), captionArea().width());
}

QRectF CaptionButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option); // bevel, pressed look, focus mark

    QRectF textRect = captionArea();
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
        textRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));

    QTextLayout layout(text(), font());
    const qreal height = layOutLines(layout, textRect.width());
    painter.setPen(palette().color(QPalette::ButtonText));
    // Centred; a block taller than the area (two lines on a low button) ends at its lower
    // edge instead, so that no descender runs onto the raised edge: the first line's ascent,
    // blank above the capitals, gives the room.
    const qreal top =
        std::min(textRect.top() + (textRect.height() - height) / 2, textRect.bottom() - height);
    layout.draw(&painter, QPointF(textRect.left(), top));
}

} // namespace cell
