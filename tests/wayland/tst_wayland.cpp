// SPDX-License-Identifier: MIT
// The built program as a native Wayland client on a headless sway
// (tests/harness/wayland-session.sh): an xdg-shell window that carries the desktop id, showing
// what the program paints anywhere else, and keys through the compositor. Looked at through
// swaymsg and grim, typed at with wtype.

#include "form1.h"
#include "identity.h"
#include "probes.h"
#include "qt_bridge.h"
#include "tool_run.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <memory>

using namespace e2e;

namespace {

const QString WindowTitle = cell::toQString(cell::Title);

// wtype brings a keymap of its own, which the compositor hands on with its first key: a key sent
// before the program has taken the keymap is lost, so each run of wtype waits this long first.
const QStringList KeymapPause{QStringLiteral("-s"), QStringLiteral("300")};

// The session's tools, run with the session's environment, which this test has.
ToolRun run(const QString &tool, const QStringList &args)
{
    return runTool(tool, args, QProcessEnvironment::systemEnvironment());
}

QString describe(const QString &tool, const QStringList &args, const ToolRun &r)
{
    return QStringLiteral("%1 %2: %3")
        .arg(tool, args.join(u' '), QString::fromLocal8Bit(r.err.trimmed()));
}

// The node of sway's tree that shows the window of process `pid`, or an empty object.
QJsonObject windowOf(const QJsonObject &node, qint64 pid)
{
    if (node.value(QStringLiteral("pid")).toInteger() == pid)
        return node;
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = windowOf(child.toObject(), pid);
            if (!found.isEmpty())
                return found;
        }
    return {};
}

QRect rectOf(const QJsonValue &value)
{
    const QJsonObject r = value.toObject();
    return {r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
            r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt()};
}

// Where a screenshot of a failed check goes: the test's folder, as the X tests' do.
QString shotFile()
{
    return QDir::current().absoluteFilePath(
        QStringLiteral("wayland-%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
}

// One run of the program, from start to exit.
class Program
{
public:
    // Starts the program and waits for sway to show its window, focused.
    void start();
    const QJsonObject &node() const { return m_node; }
    QRect client() const { return m_client; }

    QImage capture(QString *why) const;
    // Captures the client until it shows `expected` (probes.h), failing with what is wrong in
    // the last shot after the wait.
    QImage waitFor(const View &expected, const QString &when = QStringLiteral("at start")) const;
    void type(const QStringList &wtypeArgs) const;
    // Has sway close the window; fails unless the program then ends by itself, status 0, silently.
    void closeCleanly();

private:
    Child m_process;
    QJsonObject m_node;
    QRect m_client; // in the output's coordinates
};

void Program::start()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_process.reset(new QProcess);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral(CELL_PROGRAM), {});
    if (!m_process->waitForStarted(WaitMs))
        return QTest::qFail("cannot start " CELL_PROGRAM, __FILE__, __LINE__);

    QElapsedTimer timer;
    timer.start();
    QString seen = QStringLiteral("no window of the program's pid in sway's tree");
    for (;;) {
        if (m_process->state() == QProcess::NotRunning)
            return QTest::qFail(qPrintable(QStringLiteral("the program ended at start: ") +
                                           QString::fromLocal8Bit(m_process->readAll())),
                                __FILE__, __LINE__);
        const ToolRun tree =
            run(QStringLiteral("swaymsg"),
                {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
        m_node = windowOf(QJsonDocument::fromJson(tree.out).object(), m_process->processId());
        // Keys go to the focused window: nothing is typed before sway has given it the focus.
        if (m_node.value(QStringLiteral("focused")).toBool())
            break;
        if (!m_node.isEmpty())
            seen = QStringLiteral("the window is not focused");
        if (timer.elapsed() > WaitMs)
            return QTest::qFail(
                qPrintable(QStringLiteral("after %1 s: %2").arg(WaitMs / 1000).arg(seen)), __FILE__,
                __LINE__);
        // Also the pause: without an event loop, only a wait notices that the process ended.
        m_process->waitForFinished(40);
    }
    // window_rect is the surface within the container, whose rect is in the output's coordinates.
    const QRect inner = rectOf(m_node.value(QStringLiteral("window_rect")));
    m_client = inner.translated(rectOf(m_node.value(QStringLiteral("rect"))).topLeft());
}

QImage Program::capture(QString *why) const
{
    const QStringList args{QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-g"),
                           QStringLiteral("%1,%2 %3x%4")
                               .arg(m_client.x())
                               .arg(m_client.y())
                               .arg(m_client.width())
                               .arg(m_client.height()),
                           QStringLiteral("-")};
    const ToolRun r = run(QStringLiteral("grim"), args);
    const QImage image = r.ok ? QImage::fromData(r.out, "PPM") : QImage();
    if (image.isNull()) {
        *why = QStringLiteral("no screenshot: ") + describe(QStringLiteral("grim"), args, r);
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage Program::waitFor(const View &expected, const QString &when) const
{
    const auto faults = [&](const QImage &shot) -> QStringList {
        if (shot.size() != cell::ClientSize)
            return {QStringLiteral("the shot is %1 x %2").arg(shot.width()).arg(shot.height())};
        return displayFaults(shot, 1, expected, {});
    };
    QElapsedTimer timer;
    timer.start();
    QImage shot;
    QStringList found;
    for (;;) {
        QString why;
        shot = capture(&why);
        found = shot.isNull() ? QStringList{why} : faults(shot);
        if (found.isEmpty())
            return shot;
        if (timer.elapsed() > WaitMs)
            break;
        QThread::msleep(40);
    }
    const QString file = shotFile();
    if (!shot.isNull())
        shot.save(file);
    const qsizetype shown = std::min<qsizetype>(found.size(), 6);
    if (found.size() > shown)
        found = found.mid(0, shown) << QStringLiteral("and %1 more").arg(found.size() - shown);
    QTest::qFail(qPrintable(QStringLiteral("%1 (expecting %2), after %3 s:\n    %4\n"
                                           "  (screenshot: %5)")
                                .arg(when, expected.describe())
                                .arg(WaitMs / 1000)
                                .arg(found.join(QStringLiteral("\n    ")), file)),
                 __FILE__, __LINE__);
    return {};
}

void Program::type(const QStringList &wtypeArgs) const
{
    const QStringList args = KeymapPause + wtypeArgs;
    const ToolRun r = run(QStringLiteral("wtype"), args);
    if (!r.ok)
        QTest::qFail(qPrintable(describe(QStringLiteral("wtype"), args, r)), __FILE__, __LINE__);
}

void Program::closeCleanly()
{
    const QStringList args{
        QStringLiteral("[con_id=%1]").arg(m_node.value(QStringLiteral("id")).toInteger()),
        QStringLiteral("kill")};
    const ToolRun r = run(QStringLiteral("swaymsg"), args);
    if (!r.ok)
        return QTest::qFail(qPrintable(describe(QStringLiteral("swaymsg"), args, r)), __FILE__,
                            __LINE__);
    QString fault;
    if (!m_process->waitForFinished(WaitMs))
        fault = QStringLiteral("the program is still running %1 s after sway closed its window")
                    .arg(WaitMs / 1000);
    else if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0)
        fault = QStringLiteral("the program ended with %1 %2")
                    .arg(m_process->exitStatus() == QProcess::NormalExit ? "status" : "signal")
                    .arg(m_process->exitCode());
    // It has nothing to say: any message is a warning, such as a protocol or font not found.
    const QString output = QString::fromLocal8Bit(m_process->readAll());
    if (fault.isEmpty() && !output.isEmpty())
        fault = QStringLiteral("the program printed");
    if (!fault.isEmpty())
        QTest::qFail(qPrintable(fault + QStringLiteral(": ") + output), __FILE__, __LINE__);
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window();
    void keyboard();

private:
    QImage m_offscreen; // the window at start as the program paints it off screen
};

void TestWayland::initTestCase()
{
    QStringList missing;
    for (const char *tool : {"swaymsg", "grim", "wtype"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("missing: ") + missing.join(QStringLiteral(", ")) +
                        QStringLiteral("; see tools/debian-packages.txt")));
    QVERIFY2(QFileInfo(QStringLiteral(CELL_PROGRAM)).isExecutable(), CELL_PROGRAM);
    QVERIFY2(qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("SWAYSOCK"),
             "run in tests/harness/wayland-session.sh");

    cell::Form1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    m_offscreen = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TestWayland::window()
{
    Program program;
    E2E_DO(program.start());

    // Its own xdg-shell window, not one of an X server's, named as the desktop entry is.
    const QJsonObject &node = program.node();
    QCOMPARE(node.value(QStringLiteral("shell")).toString(), QStringLiteral("xdg_shell"));
    QCOMPARE(node.value(QStringLiteral("app_id")).toString(), cell::toQString(cell::AppId));
    QCOMPARE(node.value(QStringLiteral("name")).toString(), WindowTitle);
    QCOMPARE(program.client().size(), cell::ClientSize);

    // The start display, each control where and as the tables have it, and pixel for pixel
    // what the program paints off screen: the same fonts, drawing and focus mark.
    QImage shot;
    E2E_DO(shot = program.waitFor(View::start()));
    int differ = 0;
    QPoint first;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != m_offscreen.pixel(x, y) && differ++ == 0)
                first = {x, y};
    if (differ > 0) {
        const QString file = shotFile();
        shot.save(file);
        QFAIL(qPrintable(QStringLiteral("%1 px differ from the window painted off screen, the "
                                        "first at (%2, %3) (screenshot: %4)")
                             .arg(differ)
                             .arg(first.x())
                             .arg(first.y())
                             .arg(file)));
    }
}

void TestWayland::keyboard()
{
    Program program;
    E2E_DO(program.start());
    E2E_DO(program.waitFor(View::start()));

    // The focus starts on «Названия частей клетки: показать».
    E2E_DO(program.type({"-P", "space", "-s", "100", "-p", "space"}));
    const View names = View::start().withNames(true);
    E2E_DO(program.waitFor(names, QStringLiteral("Space at start")));

    // Shift+Tab goes back from it to «Ядро», the name before it in the focus order.
    E2E_DO(program.type({"-M", "shift", "-k", "Tab", "-m", "shift", "-s", "100", "-P", "space",
                         "-s", "100", "-p", "space"}));
    E2E_DO(program.waitFor(names.withBox(boxOf(QStringLiteral("Command1"))),
                           QStringLiteral("Shift+Tab and Space")));

    E2E_DO(program.closeCleanly());
}

int main(int argc, char *argv[])
{
    // The reference is painted off screen; only the program under test is a Wayland client, and
    // it gets its platform explicitly.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qunsetenv("QT_QPA_PLATFORM");
    TestWayland test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
