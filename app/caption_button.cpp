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

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option); // bevel, pressed look, focus mark

    QRectF textRect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
        textRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));

    // Lines follow each other at the font's height without its leading, the way classic
    // buttons set a broken caption; with the leading two lines of a chancery face overflow.
    const qreal lineAdvance = QFontMetricsF(font()).height();
    QTextLayout layout(text(), font());
    QTextOption textOption(Qt::AlignHCenter);
    textOption.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, height));
        height += lineAdvance;
    }
    layout.endLayout();

    painter.setPen(palette().color(QPalette::ButtonText));
    layout.draw(&painter,
                QPointF(textRect.left(), textRect.top() + (textRect.height() - height) / 2));
}

} // namespace cell
