// SPDX-License-Identifier: MIT
#pragma once

// What the window should look like, with each control where the program's own tables place it,
// and pixel probes that compare a screenshot of the client area with it.

#include "cell_part_table.h"
#include "identity.h"
#include "window_sizes.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

#include <array>

namespace e2e {

inline constexpr QRgb Background = 0xFF000000u | cell::WindowColour;

enum class Kind
{
    Frame,
    NameButton,
    Box,
    OverviewButton
};

struct Control
{
    QString name;
    Kind kind;
    int part;   // table index; -1 for the frame and the overview buttons
    QRect rect; // device-independent pixels
    QRgb colour;
    bool isButton() const { return kind == Kind::NameButton || kind == Kind::OverviewButton; }
};

const QList<Control> &controls();
const Control &control(const QString &name);
QString boxOf(const QString &nameButton); // the description box of that button's part

// The rectangle a control covers on a screen with the given scale factor.
QRect deviceRect(const QRect &rect, qreal scale);
QPoint deviceCentre(const Control &c, qreal scale);
QSize deviceSize(QSize size, qreal scale);

// What the twenty part controls show; the frame and the overview buttons always show.
struct View
{
    bool names = false;
    std::array<bool, cell::CellPartCount> boxes{};

    static View start() { return {}; }
    static View everything();
    View withNames(bool shown) const;
    View withBox(const QString &boxName) const; // that box alone
    View withAllBoxes(bool shown) const;
    bool shows(const Control &c) const;
    QString describe() const;
};

// Everything that differs from `expected`: each shown control's face has its colour and its
// colour does not spill past its edge; hidden controls leave the background, or over the frame
// what `reference` (the start display, same size and scale; may be null) shows there; the rest
// of the client is background; the frame's corners are white where nothing covers them.
QStringList displayFaults(const QImage &shot, qreal scale, const View &expected,
                          const QImage &reference);

// Buttons whose rectangles differ between two shots.
QStringList changedButtons(const QImage &before, const QImage &after, qreal scale);

// Buttons with caption ink over their side bevels: a caption wider than its button.
QStringList captionsOverTheirSides(const QImage &shot, qreal scale);

// Height and width of the caption ink of a one-line caption button.
QSize captionInk(const QImage &shot, qreal scale, const Control &button);

// What is wrong with the drawing in the frame at `scale`: a dot not blue where the stretch puts
// it, or leader lines less sharp than `minSharpness` (line_sharpness.h).
QStringList drawingFaults(const QImage &shot, qreal scale, double minSharpness);

// Outer ends that no shown box covers in `shot` (every box shown): an end outside its own box
// (other than the two that stop short of theirs), or the line's colour showing at it.
QStringList uncoveredLineEnds(const QImage &shot, qreal scale);

} // namespace e2e
