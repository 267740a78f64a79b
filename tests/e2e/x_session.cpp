// SPDX-License-Identifier: MIT
#include "x_session.h"

#include "probes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

namespace e2e {

namespace {

// Repeats `attempt` until it returns true or the wait runs out. Between attempts it waits on
// `process`, if given, which `attempt` then sees ended: without an event loop only a wait on the
// process itself notices that it ended.
template <typename F> bool poll(F attempt, QProcess *process = nullptr, int limitMs = WaitMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (attempt())
            return true;
        if (timer.elapsed() > limitMs)
            return false;
        if (process)
            process->waitForFinished(40);
        else
            QThread::msleep(40);
    }
}

QString quoted(const QString &tool, const QStringList &args)
{
    return tool + u' ' + args.join(u' ');
}

} // namespace

QString XSession::missingTools()
{
    const std::pair<const char *, const char *> tools[] = {
        {"Xvfb", "xvfb"},          {"openbox", "openbox"},    {"xdotool", "xdotool"},
        {"xprop", "x11-utils"},    {"xwininfo", "x11-utils"}, {"wmctrl", "wmctrl"},
        {"import", "imagemagick"}, {"dbus-daemon", "dbus"},
    };
    QStringList missing;
    for (const auto &[tool, package] : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QStringLiteral("%1 (Debian package %2)").arg(tool, package);
    return missing.join(QStringLiteral(", "));
}

void XSession::start(NewWindows newWindows)
{
    QStringList args{QStringLiteral(CELL_X_SESSION), QStringLiteral("--serve")};
    if (newWindows == NewWindows::Unfocused)
        args << QStringLiteral("--unfocused");
    m_session.reset(new QProcess);
    m_session->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_session->start(QStringLiteral("bash"), args);
    QByteArray out;
    // The session may wait its turn to choose a display while others start theirs, and then
    // starts a server, a bus and a window manager: on two busy cores that takes longer than
    // the tests' usual wait. x-session.sh gives up by itself well within this.
    constexpr int SessionStartMs = 45000;
    poll(
        [&] {
            m_session->waitForReadyRead(100);
            out += m_session->readAllStandardOutput();
            return out.endsWith("ready\n") || m_session->state() == QProcess::NotRunning;
        },
        nullptr, SessionStartMs);
    if (!out.endsWith("ready\n"))
        return E2E_FAIL(QStringLiteral("the X session did not come up: ") +
                        QString::fromLocal8Bit(out));
    // "-NAME" to clear, NAME=VALUE to set.
    for (const QByteArray &line : out.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith('-'))
            m_cleared << QString::fromLatin1(line.mid(1));
        else if (equals > 0)
            m_set.insert(QString::fromLatin1(line.left(equals)),
                         QString::fromLocal8Bit(line.mid(equals + 1)));
    }
}

QProcessEnvironment XSession::clientEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : m_cleared)
        env.remove(name);
    env.insert(m_set);
    return env;
}

ToolRun XSession::run(const QString &tool, const QStringList &args, int timeoutMs) const
{
    return runTool(tool, args, clientEnvironment(), timeoutMs);
}

QByteArray XSession::mustRun(const QString &tool, const QStringList &args) const
{
    const ToolRun result = run(tool, args);
    if (!result.ok)
        E2E_FAIL(QStringLiteral("failed: ") + quoted(tool, args));
    return result.out;
}

void Program::start(const QProcessEnvironment &extraEnvironment)
{
    QProcessEnvironment env = m_x.clientEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(extraEnvironment);

    m_process.reset(new QProcess);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(m_path, {});
    if (!m_process->waitForStarted(WaitMs))
        return E2E_FAIL(QStringLiteral("cannot start ") + m_path);

    // The window is known by its title, and must be this process's own.
    const QString wantedPid = QString::number(m_process->processId());
    const auto ownWindowShown = [&] {
        if (m_process->state() == QProcess::NotRunning)
            return true;
        const ToolRun search = m_x.run(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), u'^' + WindowTitle + u'$'});
        for (const QByteArray &id : search.out.split('\n')) {
            if (id.isEmpty())
                continue;
            const QByteArray pid =
                m_x.run(QStringLiteral("xprop"),
                        {QStringLiteral("-id"), QString::fromLatin1(id), QStringLiteral("-notype"),
                         QStringLiteral("_NET_WM_PID")})
                    .out;
            if (pid.trimmed().endsWith(" " + wantedPid.toLatin1())) {
                m_window = QString::fromLatin1(id);
                return true;
            }
        }
        return false;
    };
    const bool found = poll(ownWindowShown, m_process.get());
    if (m_process->state() == QProcess::NotRunning)
        return E2E_FAIL(QStringLiteral("the program ended at start: ") +
                        QString::fromLocal8Bit(m_process->readAll()));
    if (!found)
        return E2E_FAIL(QStringLiteral("after %1 s, no window titled «%2» with the program's pid")
                            .arg(WaitMs / 1000)
                            .arg(WindowTitle));
}

QSize Program::clientSize() const
{
    const QString info = QString::fromUtf8(
        m_x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_window}).out);
    static const QRegularExpression width(QStringLiteral("\\bWidth: (\\d+)"));
    static const QRegularExpression height(QStringLiteral("\\bHeight: (\\d+)"));
    const auto w = width.match(info);
    const auto h = height.match(info);
    if (!w.hasMatch() || !h.hasMatch())
        return {};
    return {w.captured(1).toInt(), h.captured(1).toInt()};
}

QImage Program::capture(QString *why) const
{
    // The client window alone: no frame, title bar or desktop.
    const ToolRun run = m_x.run(
        QStringLiteral("import"),
        {QStringLiteral("-silent"), QStringLiteral("-window"), m_window, QStringLiteral("png:-")},
        5000);
    const QImage image = run.ok ? QImage::fromData(run.out, "PNG") : QImage();
    if (image.isNull()) {
        *why = QStringLiteral("import gave no image of window %1: %2")
                   .arg(m_window, QString::fromLocal8Bit(run.err.trimmed()));
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

void Program::click(QPoint clientPos) const
{
    m_x.mustRun(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                 QString::number(clientPos.x()), QString::number(clientPos.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
}

void Program::key(const QString &keys) const
{
    QStringList args{QStringLiteral("key")};
    args += keys.split(u' ', Qt::SkipEmptyParts);
    m_x.mustRun(QStringLiteral("xdotool"), args);
}

void Program::resizeClient(QSize size, int slack) const
{
    m_x.mustRun(QStringLiteral("xdotool"),
                {QStringLiteral("windowsize"), m_window, QString::number(size.width()),
                 QString::number(size.height())});
    const auto near = [&] {
        const QSize now = clientSize();
        return qAbs(now.width() - size.width()) <= slack &&
               qAbs(now.height() - size.height()) <= slack;
    };
    if (!poll(near))
        E2E_FAIL(QStringLiteral("the window did not take the size %1 x %2; it is %3 x %4")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(clientSize().width())
                     .arg(clientSize().height()));
}

bool Program::runsAfter(int ms, QString *output) const
{
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(ms))
        return true;
    *output = QString::fromLocal8Bit(m_process->readAll());
    return false;
}

QString Program::activeWindow() const
{
    return QString::fromLatin1(
        m_x.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).out.trimmed());
}

void Program::expectCleanExit()
{
    if (!m_process->waitForFinished(WaitMs))
        return E2E_FAIL(QStringLiteral("the program is still running %1 s after the window "
                                       "manager closed its window")
                            .arg(WaitMs / 1000));
    const QString output = QString::fromLocal8Bit(m_process->readAll());
    if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0)
        return E2E_FAIL(
            QStringLiteral("the program ended with %1 %2: %3")
                .arg(m_process->exitStatus() == QProcess::NormalExit ? "status" : "signal")
                .arg(m_process->exitCode())
                .arg(output));
    // It has nothing to say: any message is a warning, such as a resource or font not found.
    if (!output.isEmpty())
        E2E_FAIL(QStringLiteral("the program printed: ") + output);
}

QImage Program::waitFor(const QString &what, const Faults &faults) const
{
    QElapsedTimer timer;
    timer.start();
    QImage shot;
    QStringList found;
    QString waited = QStringLiteral("after %1 s").arg(WaitMs / 1000);
    for (;;) {
        QString why;
        shot = capture(&why);
        found = shot.isNull() ? QStringList{why} : faults(shot);
        if (found.isEmpty())
            return shot;
        if (timer.elapsed() > WaitMs)
            break;
        if (QString output; !runsAfter(40, &output)) {
            waited = QStringLiteral("the program ended after %1 ms, printing «%2»")
                         .arg(timer.elapsed())
                         .arg(output.trimmed());
            break;
        }
    }
    QString file = QStringLiteral("%1-%2")
                       .arg(QCoreApplication::applicationName())
                       .arg(QString::fromLatin1(QTest::currentTestFunction()));
    if (QTest::currentDataTag())
        file += u'-' + QString::fromLatin1(QTest::currentDataTag());
    file = QDir::current().absoluteFilePath(
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]+")), QStringLiteral("_")) +
        QStringLiteral(".png"));
    if (!shot.isNull())
        shot.save(file);
    const qsizetype shown = std::min<qsizetype>(found.size(), 6);
    if (found.size() > shown)
        found = found.mid(0, shown) << QStringLiteral("and %1 more").arg(found.size() - shown);
    E2E_FAIL(QStringLiteral("%1, %2:\n    %3\n  (screenshot: %4)")
                 .arg(what, waited, found.join(QStringLiteral("\n    ")), file));
    return {};
}

QImage Program::waitForDisplay(const QString &what, const View &expected, const QImage &reference,
                               qreal scale) const
{
    return waitFor(
        what + QStringLiteral(" (expecting ") + expected.describe() + u')',
        [&](const QImage &shot) { return displayFaults(shot, scale, expected, reference); });
}

} // namespace e2e
