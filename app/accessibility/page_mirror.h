// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace cell {

class Form1;

// In the browser: the window as a screen reader meets it in the page. Qt mirrors the widgets
// into hidden elements under its canvas, but it passes on neither the focus nor announcements,
// leaves the picture an unnamed block and its own text field unnamed. This switches the mirror
// on once the window shows, keeps the page's focus on the mirror of the focused button (and the
// window's focus on the button whose mirror a screen reader moves the page's focus to), and
// gives the picture its role and name.
class PageMirror : public QObject
{
public:
    explicit PageMirror(Form1 &form);
    ~PageMirror() override;

    // Each sentence into the page's live region, which a screen reader reads as it changes.
    void say(const QStringList &sentences);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepFocusOffCanvas();
    void switchOn();
    void followFocus(QObject *focus);
    void focusButtonOf(const QString &mirrorId);
    void fillRegion();

    Form1 &m_form;
    bool m_on = false;
    bool m_following = false; // the page's focus moving to follow the window's
    QStringList m_toSay;
    QTimer m_fill;
};

} // namespace cell
