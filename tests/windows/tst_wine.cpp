// SPDX-License-Identifier: MIT
// The Windows program from build-windows/ under Wine on a private X server, in a fresh Wine
// prefix that sees none of the host's fonts, as on a school PC with only Windows' own: the
// window, the start display, keys through every command, and each caption inside its button.

#include "probes.h"
#include "window_sizes.h"
#include "x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

using namespace e2e;

class TestWine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startDisplay();
    void keysThroughTheCommands();

private:
    QProcessEnvironment wineEnvironment() const;
    void close(Program &program);

    XSession m_x;
    QTemporaryDir m_prefix;
};

QProcessEnvironment TestWine::wineEnvironment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("WINEPREFIX"), m_prefix.path());
    // No font directories at all: Wine has only the fonts it brings, as Windows has its own.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), QStringLiteral(CELL_NO_HOST_FONTS));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No offer to download Mono and Gecko while the prefix is made.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    // A GUI program's messages go to the debugger; here they should be seen. Wine hands QT_*
    // variables to no program, and WINEQT_* ones on as QT_*.
    env.insert(QStringLiteral("WINEQT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return env;
}

void TestWine::initTestCase()
{
    const QString missing = XSession::missingTools();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing));
    QVERIFY2(QFile::exists(QStringLiteral(CELL_WINE)), "wine64 (Debian package wine64)");
    QVERIFY2(QFile::exists(QStringLiteral(CELL_WINDOWS_EXE)),
             CELL_WINDOWS_EXE " (made by tools/windows/build.sh)");
    QVERIFY(m_prefix.isValid());
    qputenv("CELL_WINDOWS_EXE", CELL_WINDOWS_EXE);
    E2E_DO(m_x.start());

    // Making a prefix takes Wine some seconds, once.
    QProcess boot;
    QProcessEnvironment env = m_x.clientEnvironment();
    env.insert(wineEnvironment());
    boot.setProcessEnvironment(env);
    boot.setProcessChannelMode(QProcess::MergedChannels);
    boot.start(QStringLiteral(CELL_WINE), {QStringLiteral("wineboot"), QStringLiteral("--init")});
    QVERIFY2(boot.waitForFinished(120000), "wineboot --init did not finish in 120 s");
    // The registry reaches the prefix's files as the server stops, some seconds after.
    QProcess server;
    server.setProcessEnvironment(env);
    server.start(QStringLiteral(CELL_WINESERVER), {QStringLiteral("-w")});
    QVERIFY2(server.waitForFinished(30000), "wineserver -w did not return in 30 s");
    QVERIFY2(QFile::exists(m_prefix.filePath(QStringLiteral("system.reg"))),
             qPrintable(QStringLiteral("wineboot made no prefix: ") +
                        QString::fromLocal8Bit(boot.readAll())));
}

void TestWine::cleanupTestCase()
{
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(wineEnvironment());
    server.setProcessEnvironment(env);
    server.start(QStringLiteral(CELL_WINESERVER), {QStringLiteral("-k")});
    server.waitForFinished(WaitMs);
}

void TestWine::close(Program &program)
{
    E2E_DO(program.key(QStringLiteral("alt+F4")));
    // When the window is gone before the key-up events, xdotool leaves the keys held.
    m_x.run(QStringLiteral("xdotool"),
            {QStringLiteral("keyup"), QStringLiteral("alt"), QStringLiteral("F4")});
    E2E_DO(program.expectCleanExit());
}

void TestWine::startDisplay()
{
    Program program(m_x);
    E2E_DO(program.start(wineEnvironment()));

    const QString name = QString::fromUtf8(
        m_x.mustRun(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), program.window(), QStringLiteral("_NET_WM_NAME")}));
    QCOMPARE(name.trimmed(), QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(WindowTitle));
    QCOMPARE(program.clientSize(), cell::ClientSize);
    E2E_DO(program.waitForDisplay(QStringLiteral("at start"), View::start()));
    // The drawing is a JPEG: without the jpeg plugin the frame stays white, and nothing is said.
    E2E_DO(program.waitFor(QStringLiteral("the drawing"),
                           [](const QImage &shot) { return drawingFaults(shot, 1, 0.65); }));
    E2E_DO(close(program));
}

void TestWine::keysThroughTheCommands()
{
    Program program(m_x);
    E2E_DO(program.start(wineEnvironment()));
    QTRY_COMPARE_WITH_TIMEOUT(program.activeWindow(), program.window(), WaitMs);

    // At start the focus is on Command11; Command16 lies below the edge, five Tabs on.
    E2E_DO(program.key(QStringLiteral("space")));
    E2E_DO(program.waitForDisplay(QStringLiteral("Space at start"), View::start().withNames(true)));
    E2E_DO(program.key(QStringLiteral("Tab Tab Tab Tab Tab space")));
    E2E_DO(program.resizeClient(cell::TallClientSize));
    QImage all;
    E2E_DO(all = program.waitForDisplay(QStringLiteral("everything, tall"), View::everything()));
    // Windows' font rendering, with the faces the program brings: no caption past its button.
    const QStringList over = captionsOverTheirSides(all, 1);
    if (!over.isEmpty()) {
        all.save(QDir::current().absoluteFilePath(QStringLiteral("wine-captions.png")));
        QFAIL(qPrintable(QStringLiteral("captions over their buttons' sides: ") +
                         over.join(QStringLiteral(", ")) +
                         QStringLiteral(" (screenshot: wine-captions.png)")));
    }

    // From Command16 round the focus ring, pressing each of the seven commands once.
    const View names = View::start().withNames(true);
    const View nucleus = names.withBox(boxOf(QStringLiteral("Command1")));
    const std::pair<const char *, View> steps[] = {
        {"Tab", names.withBox(boxOf(QStringLiteral("Command2")))},
        {"Tab Tab Tab Tab Tab Tab Tab Tab Tab", nucleus}, // Command1, the last name
        {"Tab", nucleus},                                 // Command11: show the names
        {"Tab", nucleus.withNames(false)},                // Command12: hide them
        {"Tab", View::start()},                           // Command13: hide the functions
        {"Tab", View::start().withAllBoxes(true)},        // Command14: show them
        {"Tab", View::start()},                           // Command15: start over
        {"Tab", View::everything()},                      // Command16: show everything
    };
    for (const auto &[tabs, expected] : steps) {
        E2E_DO(program.key(QString::fromLatin1(tabs) + QStringLiteral(" space")));
        E2E_DO(program.waitForDisplay(QStringLiteral("%1 then Space").arg(tabs), expected));
    }

    E2E_DO(close(program));
}

QTEST_GUILESS_MAIN(TestWine)
#include "tst_wine.moc"
