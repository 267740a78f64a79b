// SPDX-License-Identifier: MIT
#pragma once

#include "commands.h"
#include "display_state.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QStyle;

namespace cell {

class PictureFrame;

// The main window: the picture frame, ten name buttons, ten description boxes and six overview
// buttons, all built once from the tables and afterwards only shown or hidden.
class Form1 : public QWidget, private PartVisibility, private FailureSink
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

private:
    bool setShown(CellPartKey part, PartControl control, bool shown) override;
    void showHideFailed(std::string_view controlName, bool shown) override;

    QPushButton *addButton(const ButtonBinding &binding, std::u16string_view caption,
                           std::uint32_t colour, const TwipRect &rect, QStyle *style);
    void applyStackingOrder();
    void applyFocusOrder();

    DisplayState m_state;
    PictureFrame *m_frame = nullptr;
    std::array<QPushButton *, CellPartCount> m_nameButtons{};
    std::array<QLabel *, CellPartCount> m_descriptionBoxes{};
};

} // namespace cell
