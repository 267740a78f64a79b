// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace cell {

// The resource holding the cell diagram at `scale` times its 293 x 468 size.
QString diagramResource(int scale);

// Image1: paints its picture stretched over its whole rectangle, then its border on top.
class PictureFrame : public QWidget
{
    Q_OBJECT
public:
    // One size of the drawing: `scale` times 293 x 468, in the image file at `path`.
    struct Picture
    {
        int scale = 1;
        QString path;
    };

    explicit PictureFrame(QWidget *parent = nullptr);

    // The drawing at ascending scales. Only the one the frame shows at its device pixel ratio
    // is decoded, now; another only once the frame is painted at a ratio that needs it.
    void setPictures(const QList<Picture> &pictures);

    // The scale of the picture shown at the last ratio picked; 0 before any.
    int shownScale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pick(qreal ratio);

    QList<Picture> m_pictures;
    qreal m_ratio = 0; // device pixel ratio m_picture was picked for
    int m_scale = 0;
    QPixmap m_picture;
    QPixmap m_scaled; // m_picture at the current device size, made once per size
};

} // namespace cell
