// SPDX-License-Identifier: MIT
#pragma once

// A private X server with a window manager, and the program under test running on it, driven
// through the usual X command-line tools. Helpers that fail record a test failure and return;
// callers leave through E2E_DO (tool_run.h).

#include "tool_run.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>

#include <functional>
#include <memory>

namespace e2e {

inline const QString WindowTitle = QStringLiteral("Строение клетки");

class XSession
{
public:
    // The tools the tests run, each with the Debian package that has it.
    static QString missingTools();

    enum class NewWindows
    {
        Focused,  // openbox as installed: it activates every new window
        Unfocused // the window manager leaves activation to the program
    };
    // The project's private X session (tests/harness/x-session.sh): a session bus, Xvfb on a
    // display it picks itself, then openbox.
    void start(NewWindows newWindows = NewWindows::Focused);
    QProcessEnvironment clientEnvironment() const;
    ToolRun run(const QString &tool, const QStringList &args, int timeoutMs = WaitMs) const;
    // Same, failing the test when the tool does not succeed.
    QByteArray mustRun(const QString &tool, const QStringList &args) const;

private:
    Child m_session; // tests/harness/x-session.sh --serve, which stops everything it started
    QStringList m_cleared;
    QProcessEnvironment m_set;
};

// One run of the program, from start to exit.
class Program
{
public:
    // `path`: the program built with the test, unless another is named.
    explicit Program(const XSession &x, const QString &path = QStringLiteral(CELL_PROGRAM))
        : m_x(x), m_path(path)
    {}

    // Starts the program with `extraEnvironment` added and waits for its window to be mapped.
    void start(const QProcessEnvironment &extraEnvironment = {});
    const QString &window() const { return m_window; }

    QSize clientSize() const;
    // The client area; null when import fails, which it now and then does: poll instead.
    QImage capture(QString *why) const;
    void click(QPoint clientPos) const;
    void key(const QString &keys) const; // xdotool key names: "space", "Tab", "alt+F4"
    // Returns once the window has that size, give or take `slack` px: with a fractional
    // scale Qt rounds a size it is given to one it could have made itself.
    void resizeClient(QSize size, int slack = 0) const;
    QString activeWindow() const;
    // Waits for the process to end; fails unless it ended by itself with status 0, silently.
    void expectCleanExit();
    // Pauses for `ms`, or less if the program ends meanwhile; false once it has ended, with what
    // it printed in `output`.
    bool runsAfter(int ms, QString *output) const;

    // Captures until `faults` finds none in the client area and returns that capture; after the
    // wait, or as soon as the program ends, fails with the last faults found and saves the last
    // capture beside the test.
    using Faults = std::function<QStringList(const QImage &)>;
    QImage waitFor(const QString &what, const Faults &faults) const;
    // The same for a display of the lesson's controls (see probes.h).
    QImage waitForDisplay(const QString &what, const struct View &expected,
                          const QImage &reference = {}, qreal scale = 1) const;

private:
    const XSession &m_x;
    QString m_path;
    Child m_process;
    QString m_window;
};

} // namespace e2e
