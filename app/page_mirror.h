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
// on once the window shows, keeps the page's focus on the mirror of the focused button, and
// gives the picture its role and name.
class PageMirror : public QObject
{
public:
    explicit PageMirror(Form1 &form);

    // Each sentence into the page's live region, which a screen reader reads as it changes.
    void say(const QStringList &sentences);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void switchOn();
    void followFocus(QObject *focus);
    void fillRegion();

    Form1 &m_form;
    bool m_on = false;
    QStringList m_toSay;
    QTimer m_fill;
};

} // namespace cell
