#include "picture_frame.h"

#include "looks.h"

#include <QPainter>

namespace cell {

PictureFrame::PictureFrame(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureFrame::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_scaled = QPixmap();
    update();
}

void PictureFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::white);
    } else {
        const qreal ratio = devicePixelRatioF();
        const QSize deviceSize = (QSizeF(size()) * ratio).toSize();
        if (m_scaled.size() != deviceSize) {
            // Aspect deliberately not kept: the drawing is made to be seen stretched.
            m_scaled =
                m_picture.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_scaled.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(0, 0, m_scaled);
    }
    drawSunkenBorder(&painter, rect(), this);
}

} // namespace cell
