// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace cell {

class Form1;

// In the browser: the window as a screen reader meets it in the page. Qt mirrors the widgets
// into hidden elements under its canvas, but it passes on neither the focus nor announcements,
// leaves the picture an unnamed block and a button's description as it was at first. This
// switches the mirror on once the window shows, keeps the page's focus on the mirror of the
// focused button (and the window's focus on the button whose mirror a screen reader moves the
// page's focus to), keeps each button's description and each function box's name, and gives
// the picture its role and name.
class PageMirror : public QObject
{
public:
    explicit PageMirror(Form1 &form);
    ~PageMirror() override;

    // Each sentence into the page's live region, which a screen reader reads as it changes.
    void say(const QStringList &sentences);

    // The widget's description, as its mirror's: Qt copies it only when it shows the mirror.
    // Every button's is brought up to date as the focus moves. A function box's mirror is
    // given its name instead, which Qt leaves out; a hidden control's is made inert.
    void describe(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepFocusOffCanvas();
    void switchOn();
    void followFocus(QObject *focus);
    void focusButtonOf(const QString &mirrorId);
    void catchFallenFocus();
    void fillRegion();

    Form1 &m_form;
    bool m_on = false;
    bool m_following = false; // the page's focus moving to follow the window's
    double m_followedAt = -1; // the page's time when it last did, in milliseconds
    QStringList m_toSay;
    bool m_marked = false; // whether the region's last text ended in a zero-width space
    QTimer m_fill;
};

} // namespace cell
