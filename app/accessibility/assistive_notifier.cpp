// SPDX-License-Identifier: MIT
#include "assistive_notifier.h"

#include "accessibility.h"
#include "form1.h"
#ifdef Q_OS_WASM
#include "live_region.h"
#include "page_mirror.h"
#endif
#include "qt_bridge.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace cell {

namespace {

void notify(QWidget *widget, QAccessible::Event change)
{
    QAccessibleEvent event(widget, change);
    QAccessible::updateAccessibility(&event);
}

// In the browser Qt never reports an assistive tool, but the page switches its mirror for
// screen readers on from the start.
bool listening()
{
#ifdef Q_OS_WASM
    return true;
#else
    return QAccessible::isActive();
#endif
}

} // namespace

#ifdef Q_OS_WASM
AssistiveNotifier::AssistiveNotifier(Form1 &form)
    : m_form(form), m_page(std::make_unique<PageMirror>(form)),
      m_region(std::make_unique<LiveRegion>())
{}
#else
AssistiveNotifier::AssistiveNotifier(Form1 &form) : m_form(form) {}
#endif

AssistiveNotifier::~AssistiveNotifier() = default;

void AssistiveNotifier::commandStarts(const ButtonBinding &binding)
{
    m_toTell = {};
    m_selected = binding.part; // none for an overview button
    m_selectedShownAgain = false;
}

void AssistiveNotifier::controlSet(CellPartKey part, PartControl control, bool wasShown, bool shown)
{
    if (!listening())
        return;
    QWidget *widget = control == PartControl::NameButton
                          ? static_cast<QWidget *>(m_form.nameButton(part))
                          : m_form.descriptionBox(part);
    if (control == PartControl::DescriptionBox && shown && (!wasShown || part == m_selected)) {
        m_toTell[tableIndex(part)] = true;
        m_selectedShownAgain = m_selectedShownAgain || wasShown;
    }
    if (wasShown == shown)
        return;
    if (control == PartControl::DescriptionBox) {
        // The name button's description is its box's function while the box shows. Qt 6.8
        // sends the new text with this event, and a screen reader says it of the focused
        // button; the announcement says it there instead.
        QPushButton *button = m_form.nameButton(part);
        if (!(CELL_SPEAKS_BY_ANNOUNCEMENT() && button->hasFocus()))
            notify(button, QAccessible::DescriptionChanged);
    }
    // Qt itself only reports the child's own "showing" state; a client that keeps the window's
    // children list would otherwise go on reading a stale one. The AT-SPI bridge turns these
    // two into children-changed:add and :remove. While the window is hidden nobody reads it.
    if (m_form.isVisible())
        notify(widget, shown ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
}

void AssistiveNotifier::commandEnds()
{
#ifdef Q_OS_WASM
    // Qt's mirror in the page takes no notice of the events above. A screen reader would read
    // the focused button's new description there too, before the announcement: the mirror
    // keeps that one's until the focus moves.
    m_page->controlsChanged();
#endif
    if (listening())
        announceFunctions();
    m_toTell = {};
    m_selected.reset();
    m_selectedShownAgain = false;
}

void AssistiveNotifier::announceFunctions()
{
#if CELL_SPEAKS_BY_ANNOUNCEMENT()
    // In Tab order, the order in which the pupil meets the names.
    QStringList sentences;
    for (QWidget *w = m_form.nextInFocusChain(); w && w != &m_form; w = w->nextInFocusChain()) {
        const CellPart *part = m_form.partOf(w);
        if (!part || w != m_form.nameButton(part->key) || !m_toTell[tableIndex(part->key)])
            continue;
        if (!w->isHidden())
            sentences.append(toQString(part->caption));
        sentences.append(toQString(part->description));
    }
#ifdef Q_OS_WASM
    // Qt's mirror in the page passes announcements on to nobody: the page's live region says
    // them.
    if (!sentences.isEmpty())
        m_region->say(sentences);
#else
    // From the focused control: a screen reader passes over a burst of events from anything
    // else.
    QWidget *speaker = QApplication::focusWidget();
    if (!speaker || speaker->window() != m_form.window())
        speaker = &m_form;
    for (const QString &text : sentences) {
        QAccessibleAnnouncementEvent event(speaker, text);
        QAccessible::updateAccessibility(&event);
    }
#endif
#else
    // The boxes are notifications, which a screen reader reads as they appear; Qt reports
    // those that this command showed. The one selected again was already showing, so it is
    // reported here, or the pupil who presses again would hear nothing.
    if (m_selectedShownAgain) {
        QLabel *box = m_form.descriptionBox(*m_selected);
        if (!box->isHidden())
            notify(box, QAccessible::ObjectShow);
    }
#endif
}

} // namespace cell
