// SPDX-License-Identifier: MIT
#include "form1.h"

#include "diagram_placement.h"
#include "looks.h"

#include "caption_button.h"
#include "picture_frame.h"
#include "qt_bridge.h"

#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QtDebug>

#include <algorithm>

namespace cell {

// A control of the window as the tables name it: a button by its place in ButtonBindings, a
// description box by its part's table index, or the picture frame; index -1 for no control.
struct ControlRef
{
    enum Kind
    {
        Button,
        Box,
        Frame
    } kind = Frame;
    int index = -1;
};

namespace {

constexpr ControlRef controlNamed(std::string_view name)
{
    if (name == "Image1")
        return {ControlRef::Frame, 0};
    for (std::size_t i = 0; i < ButtonBindings.size(); ++i)
        if (ButtonBindings[i].button == name)
            return {ControlRef::Button, int(i)};
    for (const CellPart &part : CellPartTable)
        if (part.descriptionBox == name)
            return {ControlRef::Box, tableIndex(part.key)};
    return {};
}

// The names resolved at compile time: an entry left out of the list, or misspelt, or given
// twice, stops the build instead of ordering the wrong widget.
template <std::size_t N>
constexpr std::array<ControlRef, N> resolve(const std::array<std::string_view, N> &names)
{
    std::array<ControlRef, N> refs{};
    for (std::size_t i = 0; i < N; ++i)
        refs[i] = controlNamed(names[i]);
    return refs;
}

template <std::size_t N> constexpr bool eachControlOnce(const std::array<ControlRef, N> &refs)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (refs[i].index < 0)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (refs[j].kind == refs[i].kind && refs[j].index == refs[i].index)
                return false;
    }
    return true;
}

// Front to back. Only the boxes and the frame overlap, and the boxes lie over the frame.
constexpr auto StackingOrder =
    resolve(std::array<std::string_view, ButtonCount + CellPartCount + 1>{
        "Command16", "Command15", "Command14", "Command13", "Command12", "Command11", "Command1",
        "Command10", "Command9",  "Command8",  "Command7",  "Command6",  "Command5",  "Command4",
        "Command3",  "Command2",  "Label9",    "Label10",   "Label8",    "Label7",    "Label6",
        "Label5",    "Label4",    "Label3",    "Label2",    "Label1",    "Image1",
    });
static_assert(eachControlOnce(StackingOrder), "the stacking order names each control once");

// A part's name button is the button at its table index.
static_assert(
    [] {
        for (const CellPart &part : CellPartTable)
            if (ButtonBindings[std::size_t(tableIndex(part.key))].button != part.nameButton)
                return false;
        return true;
    }(),
    "the name buttons open the bindings, in the table's order");

// Tab order; Command1 comes tenth, after the row under the picture.
constexpr auto FocusOrder = resolve(std::array<std::string_view, ButtonCount>{
    "Command2", "Command3", "Command4", "Command5", "Command6", "Command7", "Command8", "Command9",
    "Command10", "Command1", "Command11", "Command12", "Command13", "Command14", "Command15",
    "Command16"});
static_assert(eachControlOnce(FocusOrder) &&
                  std::all_of(FocusOrder.begin(), FocusOrder.end(),
                              [](ControlRef c) { return c.kind == ControlRef::Button; }),
              "the focus order names each button once");

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent), m_state(*this, *this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(toQString(Form1Title));
    setWindowIcon(QIcon(QStringLiteral(":/assets/cell-structure.ico")));
    setFont(windowFont());
    applyWindowLook(this, Form1Colour);
    setAutoFillBackground(true);
    resize(toQRect(Form1ClientAtStart).size());

    m_frame = new PictureFrame(this);
    m_frame->setObjectName(QStringLiteral("Image1"));
    m_frame->setGeometry(toQRect(Image1Rect));
    m_frame->setAccessibleName(toQString(Image1AccessibleName));
    // The size for this screen is decoded here, before the window is first shown; on a screen
    // of another density the frame decodes the size that one needs.
    QList<PictureFrame::Picture> pictures;
    for (const int scale : DiagramScales)
        pictures.append({scale, diagramResource(scale)});
    m_frame->setPictures(pictures);

    // Windows style fills a button's face with exactly its palette colour, keeping a raised
    // bevel, a sunken pressed look and a dotted focus mark; Fusion would shade it instead.
    QStyle *buttonStyle = QStyleFactory::create(QStringLiteral("Windows"));
    if (buttonStyle)
        buttonStyle->setParent(this);
    else
        buttonStyle = style(); // a Qt built without it: the platform's own buttons

    // ButtonBindings runs Command1 ... Command16: the table's name buttons, then the overview
    // buttons, in the order of these two loops.
    auto binding = ButtonBindings.cbegin();
    auto button = m_buttons.begin();
    for (const CellPart &part : CellPartTable) {
        auto *box = new QLabel(toQString(part.description), this);
        box->setObjectName(toQString(part.descriptionBox));
        box->setGeometry(toQRect(part.descriptionBoxRect));
        applyDescriptionBoxLook(box, part.colour);
        box->hide();
        m_descriptionBoxes[tableIndex(part.key)] = box;

        *button =
            addButton(*binding++, part.caption, part.colour, part.nameButtonRect, buttonStyle);
        (*button++)->hide();
    }
    for (const OverviewButton &overview : OverviewButtons)
        *button++ =
            addButton(*binding++, overview.caption, overview.colour, overview.rect, buttonStyle);

    for (auto it = StackingOrder.rbegin(); it != StackingOrder.rend(); ++it)
        control(*it)->raise();
    for (std::size_t i = 1; i < FocusOrder.size(); ++i)
        setTabOrder(control(FocusOrder[i - 1]), control(FocusOrder[i]));
    // The first button of the focus order that is shown at start.
    for (const ControlRef c : FocusOrder)
        if (QWidget *w = control(c); !w->isHidden()) {
            w->setFocus();
            break;
        }
}

Form1::~Form1() = default;

QPushButton *Form1::addButton(const ButtonBinding &binding, std::u16string_view caption,
                              std::uint32_t colour, const TwipRect &rect, QStyle *style)
{
    auto *button = new CaptionButton(toQString(caption), this);
    button->setObjectName(toQString(binding.button));
    button->setGeometry(toQRect(rect));
    applyButtonLook(button, colour, style);
    connect(button, &QPushButton::clicked, this, [this, &binding] {
        m_notifier.commandStarts(binding);
        run(binding, m_state);
        m_notifier.commandEnds();
    });
    return button;
}

QWidget *Form1::control(const ControlRef &ref) const
{
    switch (ref.kind) {
    case ControlRef::Button:
        return m_buttons[std::size_t(ref.index)];
    case ControlRef::Box:
        return m_descriptionBoxes[std::size_t(ref.index)];
    case ControlRef::Frame:
        break;
    }
    return m_frame;
}

bool Form1::setShown(CellPartKey part, PartControl control, bool shown)
{
    QWidget *widget = control == PartControl::NameButton ? static_cast<QWidget *>(nameButton(part))
                                                         : descriptionBox(part);
    const bool wasShown = !widget->isHidden();
    widget->setVisible(shown);
    const bool done = widget->isHidden() != shown;
    if (done)
        m_notifier.controlSet(part, control, wasShown, shown);
    return done;
}

const CellPart *Form1::partOf(const QWidget *control) const
{
    for (const CellPart &part : CellPartTable)
        if (control == nameButton(part.key) || control == descriptionBox(part.key))
            return &part;
    return nullptr;
}

QPushButton *Form1::nameButtonOf(const QWidget *descriptionBox) const
{
    const CellPart *part = partOf(descriptionBox);
    return part && descriptionBox == this->descriptionBox(part->key) ? nameButton(part->key)
                                                                     : nullptr;
}

QLabel *Form1::descriptionBoxOf(const QWidget *nameButton) const
{
    const CellPart *part = partOf(nameButton);
    return part && nameButton == this->nameButton(part->key) ? descriptionBox(part->key) : nullptr;
}

void Form1::showHideFailed(std::string_view controlName, bool shown)
{
    qWarning("Could not %s %.*s", shown ? "show" : "hide", int(controlName.size()),
             controlName.data());
}

} // namespace cell
