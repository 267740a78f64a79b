#pragma once

#include <QPushButton>

namespace cell {

// A push button whose caption breaks at spaces onto centred lines when it is wider than the
// button. text() stays the caption itself, so accessible names carry no inserted breaks.
class CaptionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CaptionButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace cell
