#pragma once

#include <QPixmap>
#include <QWidget>

namespace cell {

// Image1: paints its picture stretched over its whole rectangle, then its border on top.
class PictureFrame : public QWidget
{
    Q_OBJECT
public:
    explicit PictureFrame(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QPixmap m_scaled; // m_picture at the current device size, made once per size
};

} // namespace cell
