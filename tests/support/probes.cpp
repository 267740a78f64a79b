// SPDX-License-Identifier: MIT
#include "probes.h"

#include "colour_distance.h"
#include "commands.h"
#include "diagram_placement.h"
#include "leader_lines.h"
#include "line_sharpness.h"
#include "qt_bridge.h"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

namespace {

using cell::toQRect;
using cell::toQString;

QString hex(QRgb rgb)
{
    return u'#' + QString::number(rgb & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper();
}

QString at(QPoint p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

int ceilOf(qreal v)
{
    return int(std::ceil(v - 1e-9));
}

// Share of the pixels of `area` that have exactly `colour`.
qreal share(const QImage &shot, const QRect &area, QRgb colour)
{
    const QRect r = area & shot.rect();
    if (r.isEmpty())
        return 0;
    qint64 hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            hits += line[x] == colour;
    }
    return qreal(hits) / (qreal(r.width()) * r.height());
}

// Inside the bevel (2 px) and the focus mark (3 px in) of a button, or the border of a box.
QRect face(const QRect &device, qreal scale)
{
    const int inset = ceilOf(3 * scale) + 1;
    return device.adjusted(inset, inset, -inset, -inset);
}

// The colours the learner sees, stated apart from the program's tables so that a slip there
// shows on screen. A box wears the colour of its part's name button.
constexpr std::pair<std::string_view, QRgb> ButtonColours[] = {
    {"Command1", 0xFFC0C0},  {"Command2", 0xC0FFC0},  {"Command3", 0xFF8080},
    {"Command4", 0xFFC0FF},  {"Command5", 0x00FFFF},  {"Command6", 0xFFC080},
    {"Command7", 0xC000C0},  {"Command8", 0x80FF80},  {"Command9", 0xFFFF80},
    {"Command10", 0xC00000}, {"Command11", 0xC0C0FF}, {"Command12", 0xC0C0FF},
    {"Command13", 0xC00000}, {"Command14", 0xC000C0}, {"Command15", 0xC000C0},
    {"Command16", 0xC00000},
};

QRgb buttonColour(std::string_view button)
{
    for (const auto &[name, rgb] : ButtonColours)
        if (name == button)
            return 0xFF000000 | rgb;
    qFatal("no colour for %.*s", int(button.size()), button.data());
}

} // namespace

const QList<Control> &controls()
{
    static const QList<Control> all = [] {
        QList<Control> list;
        list.append(
            {QStringLiteral("Image1"), Kind::Frame, -1, toQRect(cell::Image1Rect), 0xFFFFFFFF});
        for (const cell::CellPart &part : cell::CellPartTable) {
            const int index = cell::tableIndex(part.key);
            list.append({toQString(part.nameButton), Kind::NameButton, index,
                         toQRect(part.nameButtonRect), buttonColour(part.nameButton)});
            list.append({toQString(part.descriptionBox), Kind::Box, index,
                         toQRect(part.descriptionBoxRect), buttonColour(part.nameButton)});
        }
        for (const cell::OverviewButton &button : cell::OverviewButtons)
            list.append({toQString(button.name), Kind::OverviewButton, -1, toQRect(button.rect),
                         buttonColour(button.name)});
        return list;
    }();
    return all;
}

const Control &control(const QString &name)
{
    for (const Control &c : controls())
        if (c.name == name)
            return c;
    qFatal("no control %s", qPrintable(name));
}

QString boxOf(const QString &nameButton)
{
    const cell::CellPart *part = cell::findByNameButton(nameButton.toStdString());
    if (!part)
        qFatal("%s is no name button", qPrintable(nameButton));
    return toQString(part->descriptionBox);
}

QRect deviceRect(const QRect &rect, qreal scale)
{
    return QRect(QPoint(qRound(rect.left() * scale), qRound(rect.top() * scale)),
                 QPoint(qRound((rect.left() + rect.width()) * scale) - 1,
                        qRound((rect.top() + rect.height()) * scale) - 1));
}

QPoint deviceCentre(const Control &c, qreal scale)
{
    return deviceRect(c.rect, scale).center();
}

QSize deviceSize(QSize size, qreal scale)
{
    return {qRound(size.width() * scale), qRound(size.height() * scale)};
}

View View::everything()
{
    View d;
    d.names = true;
    d.boxes.fill(true);
    return d;
}

View View::withNames(bool shown) const
{
    View d = *this;
    d.names = shown;
    return d;
}

View View::withBox(const QString &boxName) const
{
    View d = *this;
    for (const cell::CellPart &part : cell::CellPartTable)
        d.boxes[cell::tableIndex(part.key)] = toQString(part.descriptionBox) == boxName;
    return d;
}

View View::withAllBoxes(bool shown) const
{
    View d = *this;
    d.boxes.fill(shown);
    return d;
}

bool View::shows(const Control &c) const
{
    switch (c.kind) {
    case Kind::NameButton:
        return names;
    case Kind::Box:
        return boxes[c.part];
    case Kind::Frame:
    case Kind::OverviewButton:
        break;
    }
    return true;
}

QString View::describe() const
{
    QStringList shown;
    for (const Control &c : controls())
        if (c.kind == Kind::Box && shows(c))
            shown << c.name;
    const QString boxesText = shown.isEmpty()                     ? QStringLiteral("no box")
                              : shown.size() == int(boxes.size()) ? QStringLiteral("all boxes")
                                                                  : shown.join(u',');
    return (names ? QStringLiteral("names, ") : QStringLiteral("no names, ")) + boxesText;
}

QStringList displayFaults(const QImage &shot, qreal scale, const View &expected,
                          const QImage &reference)
{
    QStringList faults;
    const int edge = ceilOf(scale); // where rounding may put a control's edge
    const QRect frame = deviceRect(controls().front().rect, scale);
    const QRect frameArea = frame.adjusted(-edge, -edge, edge, edge);
    const bool haveReference = !reference.isNull() && reference.size() == shot.size();

    // Pixels that some shown control may paint.
    std::vector<bool> covered(std::size_t(shot.width()) * std::size_t(shot.height()));
    auto cover = [&](const QRect &r) {
        const QRect c = r & shot.rect();
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                covered[std::size_t(y) * std::size_t(shot.width()) + std::size_t(x)] = true;
    };

    for (const Control &c : controls()) {
        const QRect device = deviceRect(c.rect, scale);
        const bool shown = expected.shows(c);
        if (shown)
            cover(device.adjusted(-edge, -edge, edge, edge));
        if (c.kind == Kind::Frame || !shot.rect().contains(device))
            continue; // the frame is probed at its corners; cut-off controls are not judged

        if (shown) {
            const qreal s = share(shot, face(device, scale), c.colour);
            if (s < 0.5)
                faults << QStringLiteral("%1 should show %2 but only %3% of its face has it")
                              .arg(c.name, hex(c.colour))
                              .arg(qRound(s * 100));
            // Its colour must end at its edge: a moved or grown control spills over.
            const QRect outer = device.adjusted(-4 * edge, -4 * edge, 4 * edge, 4 * edge);
            const QRect inner = device.adjusted(-2 * edge, -2 * edge, 2 * edge, 2 * edge);
            int spill = 0;
            for (int y = std::max(outer.top(), 0); y <= std::min(outer.bottom(), shot.height() - 1);
                 ++y)
                for (int x = std::max(outer.left(), 0);
                     x <= std::min(outer.right(), shot.width() - 1); ++x)
                    spill += !inner.contains(x, y) && shot.pixel(x, y) == c.colour;
            if (spill > 0)
                faults << QStringLiteral("%1: %2 px of its colour just outside its rectangle")
                              .arg(c.name)
                              .arg(spill);
            continue;
        }

        // Hidden: background outside the frame; over it, what the start display shows.
        int wrong = 0;
        QPoint first;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x) {
                const bool overFrame = frameArea.contains(x, y);
                const bool ok = overFrame
                                    ? (!haveReference || shot.pixel(x, y) == reference.pixel(x, y))
                                    : shot.pixel(x, y) == Background;
                if (!ok && wrong++ == 0)
                    first = {x, y};
            }
        if (wrong > 0)
            faults << QStringLiteral("%1 should be hidden, but %2 px of its rectangle changed, "
                                     "first at %3: %4")
                          .arg(c.name)
                          .arg(wrong)
                          .arg(at(first), hex(shot.pixel(first)));
        if (!haveReference && share(shot, device, c.colour) > 0.02)
            faults << QStringLiteral("%1 should be hidden, but its colour %2 shows there")
                          .arg(c.name, hex(c.colour));
    }

    // The rest of the client is background.
    int stray = 0;
    QPoint first;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!covered[std::size_t(y) * std::size_t(shot.width()) + std::size_t(x)] &&
                shot.pixel(x, y) != Background && stray++ == 0)
                first = {x, y};
    if (stray > 0)
        faults << QStringLiteral("%1 px outside every shown control are not background %2, "
                                 "first at %3: %4")
                      .arg(stray)
                      .arg(hex(Background), at(first), hex(shot.pixel(first)));

    // Frame corners, a few pixels inside its edge, are white where no box lies over them.
    const int in = qRound(6 * scale);
    const int size = std::max(2, qRound(3 * scale));
    const QPoint corners[] = {{frame.left() + in, frame.top() + in},
                              {frame.right() - in - size + 1, frame.top() + in},
                              {frame.left() + in, frame.bottom() - in - size + 1},
                              {frame.right() - in - size + 1, frame.bottom() - in - size + 1}};
    for (const QPoint corner : corners) {
        const QRect patch(corner, QSize(size, size));
        if (!shot.rect().contains(patch))
            continue;
        bool underBox = false;
        for (const Control &c : controls())
            if (c.kind == Kind::Box && expected.shows(c) &&
                deviceRect(c.rect, scale).adjusted(-edge, -edge, edge, edge).intersects(patch))
                underBox = true;
        if (!underBox && share(shot, patch, 0xFFFFFFFF) < 1)
            faults << QStringLiteral("Image1 is not white at %1: %2")
                          .arg(at(corner), hex(shot.pixel(corner)));
    }
    return faults;
}

QStringList changedButtons(const QImage &before, const QImage &after, qreal scale)
{
    QStringList changed;
    if (before.size() != after.size())
        return {QStringLiteral("(the window changed size)")};
    for (const Control &c : controls()) {
        if (!c.isButton())
            continue;
        const QRect r = deviceRect(c.rect, scale) & after.rect();
        bool differs = false;
        for (int y = r.top(); y <= r.bottom() && !differs; ++y)
            for (int x = r.left(); x <= r.right() && !differs; ++x)
                differs = before.pixel(x, y) != after.pixel(x, y);
        if (differs)
            changed << c.name;
    }
    return changed;
}

QStringList captionsOverTheirSides(const QImage &shot, qreal scale)
{
    // A bevel column is one colour from top to bottom, away from the corners; caption ink
    // that reaches it breaks that.
    QStringList cut;
    const int band = std::max(1, int(std::floor(2 * scale)));
    const int corner = ceilOf(3 * scale);
    for (const Control &c : controls()) {
        const QRect device = deviceRect(c.rect, scale);
        if (!c.isButton() || !shot.rect().contains(device) ||
            share(shot, face(device, scale), c.colour) < 0.5)
            continue;
        QStringList sides;
        for (const bool left : {true, false}) {
            bool uniform = true;
            for (int i = 0; i < band && uniform; ++i) {
                const int x = left ? device.left() + i : device.right() - i;
                const QRgb top = shot.pixel(x, device.top() + corner);
                for (int y = device.top() + corner; y <= device.bottom() - corner; ++y)
                    uniform = uniform && shot.pixel(x, y) == top;
            }
            if (!uniform)
                sides << (left ? QStringLiteral("left") : QStringLiteral("right"));
        }
        if (!sides.isEmpty())
            cut << c.name + u' ' + sides.join(u'+');
    }
    return cut;
}

QSize captionInk(const QImage &shot, qreal scale, const Control &button)
{
    const int inset = ceilOf(4 * scale) + 1;
    const QRect area = deviceRect(button.rect, scale).adjusted(inset, inset, -inset, -inset);
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixel(x, y) != button.colour)
                ink |= QRect(x, y, 1, 1);
    return ink.size();
}

namespace {

// Where the centre of a pixel of the 293 x 468 drawing shows on a screen of `scale`.
QPoint drawingOnScreen(cell::DiagramPixel p, qreal scale)
{
    const cell::WindowPoint at = cell::pictureToWindow(p.x, p.y, scale);
    return QPoint(int(at.x), int(at.y));
}

} // namespace

QStringList drawingFaults(const QImage &shot, qreal scale, double minSharpness)
{
    QStringList faults;
    for (const cell::LeaderLine &line : cell::LeaderLineTable) {
        const QPoint dot = drawingOnScreen(line.dot, scale);
        if (!shot.rect().contains(dot) ||
            cell::rgbDistance(shot.pixel(dot), cell::LeaderDotColour) >= 120)
            faults << QStringLiteral("no blue dot at %1: %2").arg(at(dot), hex(shot.pixel(dot)));
    }
    const QRect frame = deviceRect(control(QStringLiteral("Image1")).rect, scale);
    if (!shot.rect().contains(frame))
        return faults << QStringLiteral("Image1 is not wholly in the shot");
    const cell::LineProfile lines =
        cell::measureLeaderLines(shot.copy(frame).convertToFormat(QImage::Format_RGB32));
    if (lines.sharpness < minSharpness)
        faults << QStringLiteral("leader lines' sharpness %1, below %2")
                      .arg(lines.sharpness, 0, 'f', 2)
                      .arg(minSharpness);
    return faults;
}

QStringList uncoveredLineEnds(const QImage &shot, qreal scale)
{
    QStringList faults;
    for (const cell::CellPart &part : cell::CellPartTable) {
        const cell::LeaderLine &line = cell::leaderLine(part.key);
        const QPoint end = drawingOnScreen(line.outerEnd(), scale);
        const QRect box = deviceRect(control(toQString(part.descriptionBox)).rect, scale);
        // The membrane's and the nucleus's lines stop 2 and 3 pixels short of their boxes.
        if (part.key == cell::CellPartKey::CellMembrane || part.key == cell::CellPartKey::Nucleus)
            continue;
        if (!box.contains(end))
            faults << QStringLiteral("the end of %1's line at %2 lies outside %3")
                          .arg(toQString(part.nameButton), at(end), toQString(part.descriptionBox));
        else if (cell::rgbDistance(shot.pixel(end), cell::LeaderLineColour) < 60)
            faults << QStringLiteral("%1's line shows through %2 at %3")
                          .arg(toQString(part.nameButton), toQString(part.descriptionBox), at(end));
    }
    return faults;
}

} // namespace e2e
