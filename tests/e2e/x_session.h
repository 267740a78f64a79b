// SPDX-License-Identifier: MIT
#pragma once

// A private X server with a window manager, and the program under test running on it, driven
// through the usual X command-line tools. Helpers that fail record a test failure with
// QTest::qFail and return; callers leave through E2E_DO.

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>

#include <memory>

#define E2E_DO(statement)                                                                          \
    do {                                                                                           \
        statement;                                                                                 \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace e2e {

inline const QString WindowTitle = QStringLiteral("Строение клетки");

// Everything waited for takes well under a second; a state not reached in this long never will
// be, and the check fails saying what it waited for and what it saw.
inline constexpr int WaitMs = 5000;

void fail(const QString &message, const char *file, int line);
#define E2E_FAIL(message) ::e2e::fail((message), __FILE__, __LINE__)

// Kills the process, if still running, when the owner goes: nothing outlives a failed check.
struct ProcessKiller
{
    void operator()(QProcess *process) const;
};
using Child = std::unique_ptr<QProcess, ProcessKiller>;

struct ToolRun
{
    bool ok = false; // started, finished, exit code 0
    QByteArray out;
    QByteArray err;
};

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
    // The project's private X session (tools/x-session.sh): a session bus, Xvfb on a display
    // it picks itself, then openbox.
    void start(NewWindows newWindows = NewWindows::Focused);
    QProcessEnvironment clientEnvironment() const;
    ToolRun run(const QString &tool, const QStringList &args, int timeoutMs = WaitMs) const;
    // Same, failing the test when the tool does not succeed.
    QByteArray mustRun(const QString &tool, const QStringList &args) const;

private:
    Child m_session; // tools/x-session.sh --serve, which stops everything it started
    QStringList m_cleared;
    QProcessEnvironment m_set;
};

// One run of the program, from start to exit.
class Program
{
public:
    explicit Program(const XSession &x) : m_x(x) {}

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

private:
    const XSession &m_x;
    Child m_process;
    QString m_window;
};

} // namespace e2e
