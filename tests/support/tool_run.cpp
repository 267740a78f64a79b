// SPDX-License-Identifier: MIT
#include "tool_run.h"

#include <QTest>

namespace e2e {

void fail(const QString &message, const char *file, int line)
{
    QTest::qFail(qPrintable(message), file, line);
}

void ProcessKiller::operator()(QProcess *process) const
{
    if (process->state() != QProcess::NotRunning) {
        // A polite end first, so that Xvfb removes its lock file and socket.
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(WaitMs);
        }
    }
    delete process;
}

ToolRun runTool(const QString &tool, const QStringList &args,
                const QProcessEnvironment &environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tool, args);
    ToolRun result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(WaitMs);
        result.err = "did not finish";
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

} // namespace e2e
