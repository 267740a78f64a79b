// SPDX-License-Identifier: MIT
#include "looks.h"
#include "qt_bridge.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>

#include <qdrawutil.h>
#include <utility>

namespace cell {

namespace {

// The first of `candidates` that is installed with Cyrillic letters, as the font database
// names it ("Family" or "Family [Foundry]"). Qt 6.4 does not try a list of families that name
// foundries in order, so the choice is made here, once per list, by name only: asking
// hasFamily() instead would run fontconfig's alias substitution for every candidate.
QString firstInstalled(std::initializer_list<const char *> candidates)
{
    const QStringList installed = QFontDatabase::families(QFontDatabase::Cyrillic);
    for (const char *candidate : candidates) {
        const QString name = QString::fromLatin1(candidate);
        const QString withFoundry = name.contains(u'[') ? name : name + QStringLiteral(" [");
        for (const QString &family : installed)
            if (family == name || family.startsWith(withFoundry))
                return family;
    }
    return QString();
}

} // namespace

QFont windowFont()
{
    // A sans-serif as narrow and as tightly set as the classic 8-point system face, so that
    // the longest words of the descriptions fit their boxes and most of each text shows.
    // Plain DejaVu Sans, wider, is the last resort. "[UKWN]" is fontconfig's OpenType copy.
    static const QString family = firstInstalled(
        {"DejaVu Sans Condensed", "Nimbus Sans [UKWN]", "Nimbus Sans", "DejaVu Sans"});
    QFont font(family, 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont buttonFont()
{
    // Where the lesson's chancery face is missing, Z003 is its nearest match with Cyrillic.
    // Debian ships Z003 as Type 1 (foundry "urw"), which Qt will not embolden, and as OpenType
    // (foundry unknown: "UKWN"), which it will; take the OpenType copy first. Without Z003, a
    // narrow bold italic serif keeps the captions within their buttons; DejaVu Serif, wide but
    // nearly always there, comes last.
    static const QString family = firstInstalled(
        {"Monotype Corsiva", "Z003 [UKWN]", "Z003", "Liberation Serif", "Nimbus Roman [UKWN]",
         "Nimbus Roman", "DejaVu Serif Condensed", "DejaVu Serif"});
    QFont font(family);
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(14.25);
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    return font;
}

void applyWindowLook(QWidget *window, std::uint32_t colour)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, toQColor(colour));
    // Qt's own light palette, which Debian and the browser draw with; Windows' theme colours
    // would shade the bevels some levels apart, and a dark scheme would turn the texts light.
    const std::pair<QPalette::ColorRole, QRgb> shades[] = {
        {QPalette::Light, 0xffffff}, {QPalette::Midlight, 0xcacaca}, {QPalette::Mid, 0xb8b8b8},
        {QPalette::Dark, 0x9f9f9f},  {QPalette::Shadow, 0x767676},   {QPalette::WindowText, 0},
        {QPalette::ButtonText, 0},
    };
    for (const auto &[role, rgb] : shades)
        palette.setColor(role, QColor::fromRgb(rgb));
    window->setPalette(palette);
}

void applyButtonLook(QPushButton *button, std::uint32_t colour, QStyle *style)
{
    button->setStyle(style);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, toQColor(colour));
    button->setPalette(palette);
    button->setFont(buttonFont());
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
}

void applyDescriptionBoxLook(QLabel *box, std::uint32_t colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, toQColor(colour));
    palette.setColor(QPalette::WindowText, Qt::black);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setLineWidth(1);
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // No padding inside the border: even one pixel would cost the mitochondria's box its
    // last line.
    box->setIndent(0);
    box->setMargin(0);
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    box->setFocusPolicy(Qt::NoFocus);
}

void drawSunkenBorder(QPainter *painter, const QRect &rect, const QWidget *widget)
{
    qDrawShadePanel(painter, rect, widget->palette(), /*sunken=*/true, /*lineWidth=*/1);
}

} // namespace cell
