// SPDX-License-Identifier: MIT
#pragma once

#include "accessibility/assistive_notifier.h"
#include "commands.h"
#include "display_state.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QStyle;

namespace cell {

class PictureFrame;
struct ControlRef;

// The main window: the picture frame, ten name buttons, ten description boxes and six overview
// buttons, all built once from the tables and afterwards only shown or hidden.
class Form1 : public QWidget, private PartVisibility, private FailureSink
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // A part's controls, and the part of a control, for the accessibility interfaces.
    PictureFrame *pictureFrame() const { return m_frame; }
    QPushButton *nameButton(CellPartKey part) const { return m_buttons[tableIndex(part)]; }
    QLabel *descriptionBox(CellPartKey part) const { return m_descriptionBoxes[tableIndex(part)]; }
    const CellPart *partOf(const QWidget *control) const;
    QPushButton *nameButtonOf(const QWidget *descriptionBox) const;
    QLabel *descriptionBoxOf(const QWidget *nameButton) const;

private:
    bool setShown(CellPartKey part, PartControl control, bool shown) override;
    void showHideFailed(std::string_view controlName, bool shown) override;

    QPushButton *addButton(const ButtonBinding &binding, std::u16string_view caption,
                           std::uint32_t colour, const TwipRect &rect, QStyle *style);
    QWidget *control(const ControlRef &ref) const;

    DisplayState m_state;
    AssistiveNotifier m_notifier{*this};
    PictureFrame *m_frame = nullptr;
    // In ButtonBindings order, which begins with the name buttons in the table's order.
    std::array<QPushButton *, ButtonCount> m_buttons{};
    std::array<QLabel *, CellPartCount> m_descriptionBoxes{};
};

} // namespace cell
