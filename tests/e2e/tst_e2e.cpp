// SPDX-License-Identifier: MIT
// The built program on a real X server with a real window manager: real activation, focus,
// fonts, input and closing, checked through screenshots of the client area.

#include "probes.h"
#include "qt_bridge.h"
#include "x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <functional>

using namespace e2e;

Q_DECLARE_METATYPE(e2e::View)

namespace {

// Buttons whose caption is one line at every scale: their ink measures the font.
const QStringList OneLineCaptions{"Command1", "Command3", "Command5", "Command10", "Command13"};

View names()
{
    return View::start().withNames(true);
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startDisplay();
    void activatesItself();
    void resizing();
    void mouseWalk();
    void keyboardOnly();
    void closing_data();
    void closing();
    void highDpi_data();
    void highDpi();
    void drawingAtScale_data();
    void drawingAtScale();

private:
    void allShownAt(qreal scale, const QProcessEnvironment &env, QHash<QString, QSize> *ink);

    XSession m_x;
    QHash<QString, QSize> m_inkAtOne;
    QString m_firstFailure; // the test function, and row, that failed first
};

void TestEndToEnd::initTestCase()
{
    const QString missing = XSession::missingTools();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing +
                                           QStringLiteral("; see tools/debian-packages.txt")));
    QVERIFY2(QFile::exists(QStringLiteral(CELL_PROGRAM)), CELL_PROGRAM);
    E2E_DO(m_x.start());
}

// A fault in what the window shows fails every check after it too, each only once its wait
// runs out: the run ends at the first, and the rest are reported as not run.
void TestEndToEnd::init()
{
    if (!m_firstFailure.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not run after the failure in ") + m_firstFailure));
}

void TestEndToEnd::cleanup()
{
    if (QTest::currentTestFailed() && m_firstFailure.isEmpty()) {
        m_firstFailure = QString::fromLatin1(QTest::currentTestFunction());
        if (const char *row = QTest::currentDataTag())
            m_firstFailure += QStringLiteral("(%1)").arg(QString::fromUtf8(row));
    }
}

void TestEndToEnd::startDisplay()
{
    Program program(m_x);
    E2E_DO(program.start());

    const QString name = QString::fromUtf8(
        m_x.mustRun(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), program.window(), QStringLiteral("_NET_WM_NAME")}));
    QCOMPARE(name.trimmed(), QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(WindowTitle));
    // The icon is built into the program; a window manager shows it from this property.
    QVERIFY(m_x.mustRun(QStringLiteral("xprop"),
                        {QStringLiteral("-id"), program.window(), QStringLiteral("_NET_WM_ICON")})
                .contains("Icon ("));
    QCOMPARE(program.clientSize(), cell::ClientSize);
    // A new window is activated by the window manager, so keys reach it without a click.
    QTRY_COMPARE_WITH_TIMEOUT(program.activeWindow(), program.window(), WaitMs);

    E2E_DO(program.waitForDisplay(QStringLiteral("at start"), View::start()));
}

void TestEndToEnd::activatesItself()
{
    // Under a window manager that gives a new window no focus, the program asks for it itself.
    XSession x;
    E2E_DO(x.start(XSession::NewWindows::Unfocused));
    Program program(x);
    E2E_DO(program.start());
    QTRY_COMPARE_WITH_TIMEOUT(program.activeWindow(), program.window(), WaitMs);
    E2E_DO(program.key(QStringLiteral("space")));
    E2E_DO(program.waitForDisplay(QStringLiteral("Space at start"), names()));
}

void TestEndToEnd::resizing()
{
    Program program(m_x);
    E2E_DO(program.start());
    E2E_DO(program.click(deviceCentre(control("Command11"), 1)));
    E2E_DO(program.click(deviceCentre(control("Command8"), 1)));
    const View shown = names().withBox(QStringLiteral("Label5"));
    QImage small;
    E2E_DO(small = program.waitForDisplay(QStringLiteral("names and Label5"), shown));

    auto sameAs = [](const QImage &expected) {
        return [expected](const QImage &shot) -> QStringList {
            if (shot.size() != expected.size())
                return {QStringLiteral("the shot is %1 x %2").arg(shot.width()).arg(shot.height())};
            int differ = 0;
            QPoint last;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != expected.pixel(x, y)) {
                        ++differ;
                        last = {x, y};
                    }
            if (differ == 0)
                return {};
            return {QStringLiteral("%1 px differ from the same part of the full window, the "
                                   "last at (%2, %3)")
                        .arg(differ)
                        .arg(last.x())
                        .arg(last.y())};
        };
    };

    // Taller: rows 2 and 3 come into view, and nothing above them moves.
    E2E_DO(program.resizeClient(cell::TallClientSize));
    QImage tall;
    E2E_DO(tall = program.waitForDisplay(QStringLiteral("made tall"), shown));
    const QStringList moved = sameAs(small)(tall.copy(QRect(QPoint(0, 0), cell::ClientSize)));
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(u' ')));

    // Smaller: the controls are cut at the edges; no scroll bar, nothing moves.
    const QRect cut(0, 0, 300, 530); // through the frame, Command8 and Command11
    E2E_DO(program.resizeClient(cut.size()));
    E2E_DO(program.waitFor(QStringLiteral("made small"), sameAs(small.copy(cut))));

    E2E_DO(program.resizeClient(cell::ClientSize));
    E2E_DO(program.waitFor(QStringLiteral("back to its first size"), sameAs(small)));
}

void TestEndToEnd::mouseWalk()
{
    Program program(m_x);
    E2E_DO(program.start());
    E2E_DO(program.resizeClient(cell::TallClientSize));
    QImage start;
    E2E_DO(start = program.waitForDisplay(QStringLiteral("at start, tall"), View::start()));

    // Every button, through names on and off with no box, one box and all boxes.
    const View one = names().withBox(QStringLiteral("Label5"));
    QList<std::pair<QString, View>> steps{
        {"Command11", names()},
        {"Command8", one},
        {"Command12", one.withNames(false)},
        {"Command11", one},
        {"Command14", View::everything()},
        {"Command12", View::everything().withNames(false)},
        {"Command15", View::start()},
        {"Command16", View::everything()},
        {"Command13", View::start()},
        {"Command14", View::start().withAllBoxes(true)},
        {"Command11", View::everything()},
    };
    for (int i = 1; i <= cell::CellPartCount; ++i) {
        const QString button = QStringLiteral("Command%1").arg(i);
        steps.append({button, names().withBox(boxOf(button))});
    }
    steps.append({"Command15", names()});

    for (const auto &[button, expected] : std::as_const(steps)) {
        E2E_DO(program.click(deviceCentre(control(button), 1)));
        E2E_DO(
            program.waitForDisplay(QStringLiteral("after a click on ") + button, expected, start));
    }
}

void TestEndToEnd::keyboardOnly()
{
    Program program(m_x);
    E2E_DO(program.start());
    QTRY_COMPARE_WITH_TIMEOUT(program.activeWindow(), program.window(), WaitMs);

    // At start the focus is on Command11, the first button in view.
    E2E_DO(program.key(QStringLiteral("space")));
    E2E_DO(program.waitForDisplay(QStringLiteral("Space at start"), names()));
    // Command16 lies below the window's edge; five Tabs reach it anyway.
    E2E_DO(program.key(QStringLiteral("Tab Tab Tab Tab Tab space")));
    E2E_DO(program.waitForDisplay(QStringLiteral("five Tabs and Space"), View::everything()));

    // Once round the focus ring, tall so that the focus mark can be seen moving.
    E2E_DO(program.resizeClient(cell::TallClientSize));
    QImage before;
    E2E_DO(before = program.waitForDisplay(QStringLiteral("made tall"), View::everything()));
    QList<std::pair<QString, View>> ring;
    for (const char *button : {"Command2", "Command3", "Command4", "Command5", "Command6",
                               "Command7", "Command8", "Command9", "Command10", "Command1"})
        ring.append({button, names().withBox(boxOf(button))});
    const View nucleus = ring.back().second;
    ring.append({{"Command11", nucleus},
                 {"Command12", nucleus.withNames(false)},
                 {"Command13", View::start()},
                 {"Command14", View::start().withAllBoxes(true)},
                 {"Command15", View::start()},
                 {"Command16", View::everything()}});

    QString focused = QStringLiteral("Command16");
    for (const auto &[next, expected] : std::as_const(ring)) {
        E2E_DO(program.key(QStringLiteral("Tab")));
        QStringList moved{focused, next};
        moved.sort();
        E2E_DO(program.waitFor(
            QStringLiteral("Tab from ") + focused, [&](const QImage &shot) -> QStringList {
                QStringList changed = changedButtons(before, shot, 1);
                changed.sort();
                if (changed == moved)
                    return {};
                return {QStringLiteral("the focus mark should move to %1; changed: %2")
                            .arg(next, changed.join(u' '))};
            }));
        E2E_DO(program.key(QStringLiteral("space")));
        E2E_DO(before = program.waitForDisplay(QStringLiteral("Space on ") + next, expected));
        focused = next;
    }

    E2E_DO(program.key(QStringLiteral("alt+F4")));
    E2E_DO(program.expectCleanExit());
}

void TestEndToEnd::closing_data()
{
    QTest::addColumn<QStringList>("clicks"); // in a tall window when a button needs it
    QTest::addColumn<View>("shown");
    QTest::addColumn<bool>("altF4"); // else wmctrl -c

    // Every one of the 24 display states: names hidden or shown, times no box, all boxes or
    // the box of one part; closed alternately by Alt+F4 and by wmctrl.
    bool altF4 = true;
    for (bool namesShown : {false, true}) {
        const View base = View::start().withNames(namesShown);
        const QStringList hideNamesAgain =
            namesShown ? QStringList{} : QStringList{QStringLiteral("Command12")};
        auto row = [&](const QString &boxes, const QStringList &clicks, const View &view) {
            QTest::addRow("names %s, %s, %s", namesShown ? "shown" : "hidden", qPrintable(boxes),
                          altF4 ? "Alt+F4" : "wmctrl")
                << clicks << view << altF4;
            altF4 = !altF4;
        };
        row(QStringLiteral("no box"),
            namesShown ? QStringList{QStringLiteral("Command11")} : QStringList{}, base);
        row(QStringLiteral("all boxes"),
            (namesShown ? QStringList{QStringLiteral("Command11")} : QStringList{}) +
                QStringList{QStringLiteral("Command14")},
            base.withAllBoxes(true));
        for (const cell::CellPart &part : cell::CellPartTable) {
            const QString button = cell::toQString(part.nameButton);
            const QString box = cell::toQString(part.descriptionBox);
            row(box, QStringList{QStringLiteral("Command11"), button} + hideNamesAgain,
                base.withBox(box));
        }
    }
}

void TestEndToEnd::closing()
{
    QFETCH(QStringList, clicks);
    QFETCH(View, shown);
    QFETCH(bool, altF4);

    Program program(m_x);
    E2E_DO(program.start());
    for (const QString &button : std::as_const(clicks)) {
        if (!QRect(QPoint(0, 0), cell::ClientSize).contains(deviceRect(control(button).rect, 1)))
            E2E_DO(program.resizeClient(cell::TallClientSize));
        E2E_DO(program.click(deviceCentre(control(button), 1)));
    }
    E2E_DO(program.waitForDisplay(QStringLiteral("before closing"), shown));

    if (altF4)
        E2E_DO(program.key(QStringLiteral("alt+F4")));
    else
        E2E_DO(m_x.mustRun(QStringLiteral("wmctrl"), {QStringLiteral("-c"), WindowTitle}));
    E2E_DO(program.expectCleanExit());
}

// Everything shown at `scale`, in a window tall enough for every button; checks the client
// size, the start display and everything at scaled rectangles, and measures the captions.
void TestEndToEnd::allShownAt(qreal scale, const QProcessEnvironment &env,
                              QHash<QString, QSize> *ink)
{
    Program program(m_x);
    E2E_DO(program.start(env));
    const QSize size = program.clientSize();
    const QSize expected = deviceSize(cell::ClientSize, scale);
    QVERIFY2(qAbs(size.width() - expected.width()) <= 1 &&
                 qAbs(size.height() - expected.height()) <= 1,
             qPrintable(QStringLiteral("client %1 x %2, expected %3 x %4 within a pixel")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(expected.width())
                            .arg(expected.height())));
    QImage shot;
    E2E_DO(program.waitForDisplay(QStringLiteral("at start"), View::start(), {}, scale));

    E2E_DO(program.resizeClient(deviceSize(cell::TallClientSize, scale), 1));
    E2E_DO(program.click(deviceCentre(control("Command16"), scale)));
    E2E_DO(shot = program.waitForDisplay(QStringLiteral("after Command16"), View::everything(), {},
                                         scale));

    // Every button shows its caption: ink at least a small letter high and a short word wide.
    QStringList blank;
    for (const Control &c : controls()) {
        const QSize size = c.isButton() ? captionInk(shot, scale, c) : QSize();
        if (c.isButton() && (size.height() < 10 * scale || size.width() < 20 * scale))
            blank
                << QStringLiteral("%1 (%2 x %3)").arg(c.name).arg(size.width()).arg(size.height());
    }
    QVERIFY2(blank.isEmpty(),
             qPrintable(QStringLiteral("no caption on ") + blank.join(QStringLiteral(", "))));
    const QStringList cut = captionsOverTheirSides(shot, scale);
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("caption ink on the side bevels of ") +
                                       cut.join(QStringLiteral(", "))));
    for (const QString &button : OneLineCaptions)
        ink->insert(button, captionInk(shot, scale, control(button)));
}

void TestEndToEnd::highDpi_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QString>("scaleFactor"); // QT_SCALE_FACTOR, or empty
    QTest::addColumn<bool>("xftDpi144");

    QTest::newRow("unscaled") << 1.0 << QString() << false;
    QTest::newRow("QT_SCALE_FACTOR=1.25") << 1.25 << QStringLiteral("1.25") << false;
    QTest::newRow("QT_SCALE_FACTOR=1.5") << 1.5 << QStringLiteral("1.5") << false;
    QTest::newRow("QT_SCALE_FACTOR=2") << 2.0 << QStringLiteral("2") << false;
    QTest::newRow("Xft.dpi 144") << 1.5 << QString() << true;
}

void TestEndToEnd::highDpi()
{
    QFETCH(qreal, scale);
    QFETCH(QString, scaleFactor);
    QFETCH(bool, xftDpi144);

    if (scale == 1) {
        m_inkAtOne.clear();
        E2E_DO(allShownAt(1, {}, &m_inkAtOne));
        return;
    }

    QProcessEnvironment env;
    if (!scaleFactor.isEmpty())
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
    const auto dropResources = qScopeGuard([&] {
        if (xftDpi144)
            m_x.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                              QStringLiteral("RESOURCE_MANAGER")});
    });
    // What `xrdb -merge` would set: the resource string on the root window.
    if (xftDpi144)
        E2E_DO(m_x.mustRun(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("-f"),
                            QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
                            QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                            QStringLiteral("Xft.dpi:\t144\n")}));

    QHash<QString, QSize> ink;
    E2E_DO(allShownAt(scale, env, &ink));
    if (m_inkAtOne.isEmpty()) // this row run alone
        E2E_DO(allShownAt(1, {}, &m_inkAtOne));

    // The caption font scales with the window: its ink spans `scale` times the rows and
    // columns, give or take hinting.
    for (const QString &button : OneLineCaptions) {
        const QSize one = m_inkAtOne.value(button);
        const QSize now = ink.value(button);
        auto near = [scale](int at1, int atScale) {
            return qAbs(atScale - at1 * scale) <= 0.1 * at1 * scale + 1.5;
        };
        QVERIFY2(near(one.height(), now.height()) && near(one.width(), now.width()),
                 qPrintable(QStringLiteral("%1: caption ink %2 x %3, at scale 1 %4 x %5")
                                .arg(button)
                                .arg(now.width())
                                .arg(now.height())
                                .arg(one.width())
                                .arg(one.height())));
    }
}

void TestEndToEnd::drawingAtScale_data()
{
    QTest::addColumn<qreal>("scale");
    for (const qreal scale : {1.25, 1.5, 2.0, 3.0})
        QTest::addRow("QT_SCALE_FACTOR=%g", scale) << scale;
}

// The drawing at the screen's density: every dot in place after the stretch, lines as sharp as
// the goal asks, and with every box shown each box over its own line's end.
void TestEndToEnd::drawingAtScale()
{
    QFETCH(qreal, scale);
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    Program program(m_x);
    E2E_DO(program.start(env));
    E2E_DO(program.waitForDisplay(QStringLiteral("at start"), View::start(), {}, scale));
    E2E_DO(program.waitFor(QStringLiteral("the drawing"),
                           [&](const QImage &shot) { return drawingFaults(shot, scale, 0.65); }));

    E2E_DO(program.resizeClient(deviceSize(cell::TallClientSize, scale), 1));
    E2E_DO(program.click(deviceCentre(control("Command16"), scale)));
    E2E_DO(
        program.waitForDisplay(QStringLiteral("after Command16"), View::everything(), {}, scale));
    E2E_DO(program.waitFor(QStringLiteral("the lines' ends"),
                           [&](const QImage &shot) { return uncoveredLineEnds(shot, scale); }));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
