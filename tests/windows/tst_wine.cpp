// SPDX-License-Identifier: MIT
// The Windows program from build-windows/ under Wine on a private X server, in a fresh Wine
// prefix that sees none of the host's fonts, as on a school PC with only Windows' own: the
// window, the start display, keys through every command, each caption inside its button, and
// each display the same as the Linux program's, pixel for pixel within a few levels.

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

#include <algorithm>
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
    // Keys through every command from the start, and the display after each step; names
    // each display in `whats`.
    void walk(Program &program, const QProcessEnvironment &env, QList<QImage> *shots,
              QStringList *whats);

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

namespace {

// Displays are compared by the mean difference per channel over squares of this size: a glyph
// drawn a pixel wider or a line a pixel off shows, antialiasing's last level does not.
constexpr int Square = 8;
constexpr double SquareTolerance = 2;
// On Windows Qt blends the chancery face's glyphs (CFF outlines, which it stem-darkens) with a
// gamma of its own, 2.31 against 1.7 elsewhere, and has no way to choose it: over a button its
// caption differs by up to 11 levels in a square though every glyph sits where it does on Linux.
// A glyph a pixel off, or a caption drawn wider or broken otherwise, differs by far more.
constexpr double CaptionTolerance = 16;

bool overAButton(const QRect &square)
{
    return std::any_of(controls().cbegin(), controls().cend(),
                       [&](const Control &c) { return c.isButton() && c.rect.intersects(square); });
}

// The largest mean difference per channel over Square x Square squares, and where: among the
// squares clear of the buttons, and among those over them.
struct Worst
{
    double difference = 0;
    QPoint where;
};
std::pair<Worst, Worst> worstSquares(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    Worst clear, over;
    for (int top = 0; top < x.height(); top += Square)
        for (int left = 0; left < x.width(); left += Square) {
            const int width = std::min(left + Square, x.width()) - left;
            long total = 0, count = 0;
            for (int row = top; row < std::min(top + Square, x.height()); ++row) {
                const uchar *p = x.constScanLine(row) + left * 3;
                const uchar *q = y.constScanLine(row) + left * 3;
                for (int i = 0; i < width * 3; ++i)
                    total += std::abs(p[i] - q[i]);
                count += width * 3;
            }
            const double mean = double(total) / double(count);
            Worst &worst = overAButton({left, top, Square, Square}) ? over : clear;
            if (mean > worst.difference)
                worst = {mean, {left, top}};
        }
    return {clear, over};
}

// The client area once two captures a moment apart agree: the display a step ends in, not a
// frame on the way there.
QImage settled(const Program &program, QImage shot)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < WaitMs) {
        QThread::msleep(150);
        QString why;
        const QImage again = program.capture(&why);
        if (again.isNull())
            continue;
        if (again == shot)
            break;
        shot = again;
    }
    return shot;
}

} // namespace

void TestWine::walk(Program &program, const QProcessEnvironment &env, QList<QImage> *shots,
                    QStringList *whats)
{
    const auto shown = [&](const QString &what, const View &expected) {
        QImage shot;
        E2E_DO(shot = program.waitForDisplay(what, expected));
        *shots << settled(program, shot);
        *whats << what;
    };
    E2E_DO(program.start(env));
    QTRY_COMPARE_WITH_TIMEOUT(program.activeWindow(), program.window(), WaitMs);
    E2E_DO(shown(QStringLiteral("at start"), View::start()));

    // At start the focus is on Command11; Command16 lies below the edge, five Tabs on.
    E2E_DO(program.key(QStringLiteral("space")));
    E2E_DO(shown(QStringLiteral("Space at start"), View::start().withNames(true)));
    E2E_DO(program.key(QStringLiteral("Tab Tab Tab Tab Tab space")));
    E2E_DO(program.resizeClient(cell::TallClientSize));
    E2E_DO(shown(QStringLiteral("everything, tall"), View::everything()));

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
        E2E_DO(shown(QStringLiteral("%1 then Space").arg(QLatin1StringView(tabs)), expected));
    }
    E2E_DO(close(program));
}

void TestWine::keysThroughTheCommands()
{
    QStringList whats;
    Program wine(m_x);
    QList<QImage> onWindows;
    E2E_DO(walk(wine, wineEnvironment(), &onWindows, &whats));

    // Windows' font rendering, with the faces the program brings: no caption past its button.
    const QImage &all = onWindows[whats.indexOf(QStringLiteral("everything, tall"))];
    const QStringList over = captionsOverTheirSides(all, 1);
    if (!over.isEmpty()) {
        all.save(QDir::current().absoluteFilePath(QStringLiteral("wine-captions.png")));
        QFAIL(qPrintable(QStringLiteral("captions over their buttons' sides: ") +
                         over.join(QStringLiteral(", ")) +
                         QStringLiteral(" (screenshot: wine-captions.png)")));
    }

    // The same road with the Linux program: the same pixels, give or take antialiasing.
    Program native(m_x, QStringLiteral(CELL_LINUX_PROGRAM));
    QStringList linuxWhats;
    QList<QImage> onLinux;
    E2E_DO(walk(native, {}, &onLinux, &linuxWhats));
    QStringList differing;
    for (qsizetype i = 0; i < onWindows.size(); ++i) {
        QCOMPARE(onWindows[i].size(), onLinux[i].size());
        const auto [clear, over] = worstSquares(onWindows[i], onLinux[i]);
        qInfo("%s: %.1f at (%d, %d), over the buttons %.1f at (%d, %d)", qPrintable(whats[i]),
              clear.difference, clear.where.x(), clear.where.y(), over.difference, over.where.x(),
              over.where.y());
        const QString stem = QDir::current().absoluteFilePath(
            QStringLiteral("wine-%1").arg(i, 2, 10, QLatin1Char('0')));
        const auto tooFar = [&](const Worst &worst, double tolerance) {
            if (worst.difference > tolerance)
                differing << QStringLiteral("%1: %2 levels in the square at (%3, %4) (kept in "
                                            "%5-*.png)")
                                 .arg(whats[i])
                                 .arg(worst.difference, 0, 'f', 1)
                                 .arg(worst.where.x())
                                 .arg(worst.where.y())
                                 .arg(stem);
        };
        const qsizetype before = differing.size();
        tooFar(clear, SquareTolerance);
        tooFar(over, CaptionTolerance);
        if (differing.size() > before) {
            onWindows[i].save(stem + QStringLiteral("-windows.png"));
            onLinux[i].save(stem + QStringLiteral("-linux.png"));
        }
    }
    QVERIFY2(differing.isEmpty(),
             qPrintable(QStringLiteral("the Windows window differs from the Linux one:\n") +
                        differing.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestWine)
#include "tst_wine.moc"
