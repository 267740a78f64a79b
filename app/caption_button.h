// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>
#include <QStringList>

class QTextLayout;

namespace cell {

// A push button whose caption breaks at spaces onto centred lines when it is wider than the
// button. text() stays the caption itself, so accessible names carry no inserted breaks.
class CaptionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CaptionButton(const QString &caption, QWidget *parent = nullptr);

    // The lines `caption` is shown in on a button whose caption area is `width` wide.
    static QStringList captionLines(const QString &caption, const QFont &font, qreal width);
    // The lines this button shows, and the area they are centred in.
    QStringList captionLines() const;
    QRectF captionArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Breaks the layout's text into lines of `width`, stacked from y = 0; returns their height.
    static qreal layOutLines(QTextLayout &layout, qreal width);
};

} // namespace cell
