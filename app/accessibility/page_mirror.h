// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>

#include <emscripten/val.h>

#include <set>
#include <string>

class QWidget;

namespace cell {

class Form1;

// In the browser: the page's focus kept the projection of the window's on Qt's mirror, and
// each control's mirror kept as the window shows it (page_mirror.cpp says the rule).
class PageMirror : public QObject
{
public:
    explicit PageMirror(Form1 &form);
    ~PageMirror() override;

    // The window's controls have changed: their mirrors are brought up to date, but for the
    // focused button's description, which a screen reader would read as new there (see
    // AssistiveNotifier::controlSet) and which comes up to date as the focus moves.
    void controlsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listen();
    void reconcile();
    bool keyOnItsWay() const;
    void place(const emscripten::val &element);
    void describeAll(QWidget *keepingDescription);
    void describe(QWidget *widget, const emscripten::val &root, bool withDescription);

    Form1 &m_form;
    bool m_on = false;
    std::set<std::string> m_keysDown; // by their codes
    double m_keysUpAt = -1e9; // the page's time when the last of them came up, in milliseconds
    emscripten::val m_placed = emscripten::val::null(); // where this last put the page's focus
    QTimer m_settle; // once the focus a focusout takes has gone where it goes
};

} // namespace cell
