// SPDX-License-Identifier: MIT
#pragma once

// What the tests that drive the real program share: bounded waits, child processes that end
// with the check that started them, and tools run to their end. Helpers that fail record a test
// failure with QTest::qFail and return; callers leave through E2E_DO.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#define E2E_DO(statement)                                                                          \
    do {                                                                                           \
        statement;                                                                                 \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace e2e {

// Everything waited for takes well under a second; a state not reached in this long never will
// be, and the check fails saying what it waited for and what it saw.
inline constexpr int WaitMs = 5000;

void fail(const QString &message, const char *file, int line);
#define E2E_FAIL(message) ::e2e::fail((message), __FILE__, __LINE__)

// Ends the process, if still running, when the owner goes: nothing outlives a failed check.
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

// Runs a tool to its end in `environment`, killing it after `timeoutMs`.
ToolRun runTool(const QString &tool, const QStringList &args,
                const QProcessEnvironment &environment, int timeoutMs = WaitMs);

} // namespace e2e
