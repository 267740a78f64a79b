// SPDX-License-Identifier: MIT
#include "picture_frame.h"

#include "diagram_placement.h"
#include "looks.h"
#include "qt_bridge.h"

#include <QPainter>

#include <vector>

namespace cell {

QString diagramResource(int scale)
{
    return QStringLiteral(":/assets/") + toQString(diagramFile(scale));
}

PictureFrame::PictureFrame(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureFrame::setPictures(const QList<Picture> &pictures)
{
    m_pictures = pictures;
    m_ratio = 0;
    m_scale = 0;
    m_picture = QPixmap();
    m_scaled = QPixmap();
    pick(devicePixelRatioF());
    update();
}

void PictureFrame::pick(qreal ratio)
{
    m_ratio = ratio;
    if (m_pictures.isEmpty())
        return;
    std::vector<int> scales;
    for (const Picture &picture : m_pictures)
        scales.push_back(picture.scale);
    const int scale = diagramScaleFor(ratio, width(), scales);
    if (scale == m_scale)
        return;
    // A screen of another density: decode the size it needs and let the old one go.
    for (const Picture &picture : m_pictures)
        if (picture.scale == scale)
            m_picture = QPixmap(picture.path);
    m_scale = scale;
    m_scaled = QPixmap();
}

void PictureFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (ratio != m_ratio)
        pick(ratio);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::white);
    } else {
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
