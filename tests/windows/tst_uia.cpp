// SPDX-License-Identifier: MIT
// What a blind pupil's screen reader on Windows gets from the program: the Windows program
// under Wine, in a fresh prefix that sees none of the host's fonts, read through UI Automation
// by the project's client (uia_client.cpp) while keys alone drive it. The tree and the focus
// come from the client. The announcements come from Wine's log of the program: Wine 10 hands
// them to no client, but logs each one the program raises, while a client listens.

#include "commands.h"
#include "diagram_placement.h"
#include "qt_bridge.h"
#include "x_session.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace cell;
using namespace e2e;

namespace {

// What the client reads of one element.
struct Element
{
    QString type; // the control type, as uia_client.cpp names it
    QString name;
    QString help; // HelpText, where a name button carries its shown function

    bool operator==(const Element &) const = default;
};

QString describe(const Element &e)
{
    QString text = QStringLiteral("%1 «%2»").arg(e.type, e.name);
    if (!e.help.isEmpty())
        text += QStringLiteral(", help «%1»").arg(e.help);
    return text;
}

QString describe(const QList<Element> &elements)
{
    QStringList lines;
    for (const Element &e : elements)
        lines << describe(e);
    return QStringLiteral("\n    ") + lines.join(QStringLiteral("\n    "));
}

Element element(const QJsonObject &o)
{
    return {o[u"type"].toString(), o[u"name"].toString(), o[u"help"].toString()};
}

const ButtonBinding &binding(std::string_view button)
{
    const ButtonBinding *found = findBinding(button);
    Q_ASSERT(found);
    return *found;
}

const CellPart *partOf(const ButtonBinding &b)
{
    return b.command == Command::SelectPart ? &cellPart(*b.part) : nullptr;
}

QString caption(const ButtonBinding &b)
{
    if (const CellPart *part = partOf(b))
        return toQString(part->caption);
    for (const OverviewButton &overview : OverviewButtons)
        if (overview.name == b.button)
            return toQString(overview.caption);
    return {};
}

// As the pupil meets them with Tab: the name buttons by number, but Command1 after Command10,
// then the overview buttons by number.
QList<const ButtonBinding *> tabOrder()
{
    QList<const ButtonBinding *> order;
    for (const ButtonBinding &b : ButtonBindings)
        order << &b;
    order.move(0, CellPartCount - 1);
    return order;
}

// What the window shows: the names or not, and the boxes of which name buttons.
struct Shown
{
    bool names = false;
    QStringList boxes;

    Shown withBoxes(const QStringList &buttons) const { return {names, buttons}; }
    bool box(const CellPart &part) const { return boxes.contains(toQString(part.nameButton)); }
};

Element button(const ButtonBinding &b, const Shown &shown)
{
    const CellPart *part = partOf(b);
    const bool help = part && shown.box(*part);
    return {QStringLiteral("Button"), caption(b), help ? toQString(part->description) : QString()};
}

// The picture first, then the shown controls in Tab order, each box after its name's place.
QList<Element> expectedChildren(const Shown &shown)
{
    QList<Element> list{{QStringLiteral("Image"), toQString(Image1AccessibleName), {}}};
    for (const ButtonBinding *b : tabOrder()) {
        const CellPart *part = partOf(*b);
        if (!part || shown.names)
            list << button(*b, shown);
        if (part && shown.box(*part))
            list << Element{QStringLiteral("Text"), toQString(part->description), {}};
    }
    return list;
}

// The sentences the program announces when these buttons' boxes appear, in this order.
QStringList functions(const QStringList &buttons, bool names)
{
    QStringList said;
    for (const QString &name : buttons) {
        const CellPart &part = *partOf(binding(name.toStdString()));
        if (names)
            said << toQString(part.caption);
        said << toQString(part.description);
    }
    return said;
}

// The project's UI Automation client under Wine, talked to line by line.
class UiaClient
{
public:
    // Starts it and opens the window titled `title`; unavailable() after, on a Wine without
    // UI Automation.
    void open(const QProcessEnvironment &env, const QString &title);
    bool unavailable() const { return m_unavailable; }
    Element window() const { return m_window; }

    qsizetype mark() const { return m_events.size(); }
    // The focus changes it has reported since `mark`.
    QList<Element> focusSince(qsizetype mark) const;
    // Waits for a focus change after `mark`; false if none came.
    bool waitForFocus(qsizetype mark);
    // The window's children as the client reads them now; fails the test if it cannot.
    QList<Element> children();
    void quit();

private:
    // Waits up to `ms` for lines and keeps their events; false once the client has ended.
    bool read(int ms);
    // Waits for an event `type` after `from`, returning its index, or -1 once the client has
    // ended or failed, or after 20 s: the first program Wine starts in a prefix is slow.
    qsizetype waitForEvent(const QString &type, qsizetype from);
    QString ended() const;

    Child m_process;
    QByteArray m_partial;
    QList<QJsonObject> m_events;
    Element m_window;
    bool m_unavailable = false;
};

void UiaClient::open(const QProcessEnvironment &env, const QString &title)
{
    m_process.reset(new QProcess);
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral(CELL_WINE), {QStringLiteral(CELL_UIA_CLIENT)});
    if (!m_process->waitForStarted(WaitMs))
        return E2E_FAIL(QStringLiteral("cannot start ") + QStringLiteral(CELL_UIA_CLIENT));
    m_process->write("open " + title.toUtf8() + '\n');
    // Wine starts a program in a second or two; the first one in a prefix takes longer.
    const qsizetype at = waitForEvent(QStringLiteral("window"), 0);
    if (at < 0) {
        m_unavailable = m_process->state() == QProcess::NotRunning && m_process->exitCode() == 3;
        if (!m_unavailable)
            E2E_FAIL(QStringLiteral("the client read no window titled «%1»%2").arg(title, ended()));
        return;
    }
    m_window = element(m_events.at(at));
}

bool UiaClient::read(int ms)
{
    if (m_process->bytesAvailable() == 0 && !m_process->waitForReadyRead(ms))
        return m_process->state() != QProcess::NotRunning;
    m_partial += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(end).trimmed();
        m_partial.remove(0, end + 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (!doc.isObject())
            E2E_FAIL(QStringLiteral("the client said «%1»: %2")
                         .arg(QString::fromUtf8(line), error.errorString()));
        else if (doc[u"event"].toString() == u"error")
            E2E_FAIL(QStringLiteral("the client failed: ") + doc[u"what"].toString());
        m_events << doc.object();
    }
    return true;
}

qsizetype UiaClient::waitForEvent(const QString &type, qsizetype from)
{
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = from;; ++i) {
        while (i == m_events.size()) {
            if (timer.elapsed() > WaitMs * 4 || QTest::currentTestFailed() || !read(100))
                return -1;
        }
        if (m_events.at(i)[u"event"].toString() == type)
            return i;
    }
}

QString UiaClient::ended() const
{
    if (m_process->state() != QProcess::NotRunning)
        return {};
    return QStringLiteral(" (it ended with status %1: %2)")
        .arg(m_process->exitCode())
        .arg(QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed());
}

QList<Element> UiaClient::focusSince(qsizetype mark) const
{
    QList<Element> focus;
    for (qsizetype i = mark; i < m_events.size(); ++i)
        if (m_events.at(i)[u"event"].toString() == u"focus")
            focus << element(m_events.at(i));
    return focus;
}

bool UiaClient::waitForFocus(qsizetype mark)
{
    return waitForEvent(QStringLiteral("focus"), mark) >= 0;
}

QList<Element> UiaClient::children()
{
    const qsizetype from = mark();
    m_process->write("children\n");
    const qsizetype at = waitForEvent(QStringLiteral("children"), from);
    if (at < 0) {
        E2E_FAIL(QStringLiteral("the client read no children") + ended());
        return {};
    }
    QList<Element> list;
    for (const QJsonValue &child : m_events.at(at)[u"elements"].toArray())
        list << element(child.toObject());
    return list;
}

void UiaClient::quit()
{
    m_process->write("quit\n");
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(WaitMs) || m_process->exitCode() != 0)
        E2E_FAIL(QStringLiteral("the client did not end cleanly") + ended());
}

// One notification as Wine logs it: UiaRaiseNotificationEvent's text in quotes, with C escapes
// and other UTF-16 units as \XXXX, some 57 Cyrillic letters at most.
struct Notification
{
    int kind;
    int processing;
    QString text;
    bool cut; // the text may go on past what the log holds
};

// Wine writes L" and the escaped text into 300 bytes and stops once it has passed 290, adding
// "..." only if letters are left by then: a text one letter too long loses it unmarked.
constexpr qsizetype WineQuotedLimit = 300 - 10 - 2 + 1;

QString unescape(QStringView quoted)
{
    QString text;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != u'\\' || i + 1 == quoted.size()) {
            text += quoted[i];
            continue;
        }
        const QChar c = quoted[++i];
        if (c == u'n')
            text += u'\n';
        else if (c == u'r')
            text += u'\r';
        else if (c == u't')
            text += u'\t';
        else if (c.isLetterOrNumber() && i + 4 <= quoted.size()) {
            text += QChar(quoted.mid(i, 4).toUShort(nullptr, 16));
            i += 3;
        } else
            text += c; // \" and \\ .
    }
    return text;
}

QList<Notification> notifications(const QString &log)
{
    static const QRegularExpression raised(
        QStringLiteral("UiaRaiseNotificationEvent \\(\\w+, (\\d+), (\\d+), "
                       "L\"((?:[^\"\\\\]|\\\\.)*)\"(\\.\\.\\.)?,"));
    QList<Notification> found;
    for (auto it = raised.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        found << Notification{m.captured(1).toInt(), m.captured(2).toInt(),
                              unescape(m.capturedView(3)),
                              m.hasCaptured(4) || m.capturedLength(3) >= WineQuotedLimit};
    }
    return found;
}

// Each sentence on its own, queued behind the one before: UI Automation's NotificationKind_Other
// and NotificationProcessing_All.
constexpr int KindOther = 4;
constexpr int ProcessingAll = 2;

} // namespace

class TestUia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void keyboardRoad();
    void announcements();

private:
    QProcessEnvironment wineEnvironment(const char *debug) const;

    XSession m_x;
    QTemporaryDir m_prefix;
    bool m_roadDone = false;
    QString m_programLog;
    QList<std::pair<QString, QString>> m_expectedSaid; // (after which step, sentence)
};

QProcessEnvironment TestUia::wineEnvironment(const char *debug) const
{
    QProcessEnvironment env = m_x.clientEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), m_prefix.path());
    // No font directories at all: Wine has only the fonts it brings, as Windows has its own.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), QStringLiteral(CELL_NO_HOST_FONTS));
    env.insert(QStringLiteral("WINEDEBUG"), QString::fromLatin1(debug));
    // No offer to download Mono and Gecko while the prefix is made.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    // Qt's own messages on standard error too, beside Wine's.
    env.insert(QStringLiteral("WINEQT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return env;
}

void TestUia::initTestCase()
{
    const QString missing = XSession::missingTools();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing));
    QVERIFY2(QFile::exists(QStringLiteral(CELL_WINE)), "wine64 (Debian package wine64)");
    QVERIFY2(QFile::exists(QStringLiteral(CELL_WINDOWS_EXE)),
             CELL_WINDOWS_EXE " (made by tools/windows/build.sh)");
    QVERIFY(QFile::exists(QStringLiteral(CELL_UIA_CLIENT)));
    QVERIFY(m_prefix.isValid());
    qputenv("CELL_WINDOWS_EXE", CELL_WINDOWS_EXE);
    E2E_DO(m_x.start());

    // Made once; the registry reaches the prefix's files as the server stops.
    const QProcessEnvironment env = wineEnvironment("-all");
    const ToolRun boot =
        runTool(QStringLiteral(CELL_WINE), {QStringLiteral("wineboot"), QStringLiteral("--init")},
                env, 120000);
    QVERIFY2(boot.ok, "wineboot --init did not finish in 120 s");
    QVERIFY2(runTool(QStringLiteral(CELL_WINESERVER), {QStringLiteral("-w")}, env, 30000).ok,
             "wineserver -w did not return in 30 s");
    QVERIFY2(QFile::exists(m_prefix.filePath(QStringLiteral("system.reg"))),
             "wineboot made no prefix");
}

void TestUia::cleanupTestCase()
{
    runTool(QStringLiteral(CELL_WINESERVER), {QStringLiteral("-k")}, wineEnvironment("-all"));
}

void TestUia::keyboardRoad()
{
    Program program(m_x);
    // The notification stub's line, and nothing else of Wine's.
    E2E_DO(program.start(wineEnvironment("-all,fixme+uiautomation")));
    QTRY_COMPARE_WITH_TIMEOUT(program.activeWindow(), program.window(), WaitMs);

    UiaClient client;
    E2E_DO(client.open(wineEnvironment("-all"), WindowTitle));
    // Only where the client's headers have UI Automation is this test built: a Wine there
    // without the client would pass with nothing checked.
    QVERIFY2(!client.unavailable(),
             "this Wine has no UI Automation client (CUIAutomation): a screen reader on it reads "
             "nothing of the window");
    const Element window{QStringLiteral("Window"), toQString(Form1Title), {}};
    QVERIFY2(client.window() == window,
             qPrintable(QStringLiteral("the window reads as ") + describe(client.window())));

    const Shown start;
    const Shown names{true, {}};
    QStringList allParts;
    for (const ButtonBinding *b : tabOrder())
        if (partOf(*b))
            allParts << toQString(b->button);
    QStringList allButOne = allParts;
    allButOne.removeOne(QStringLiteral("Command10"));
    const QStringList nucleus{QStringLiteral("Command1")};
    const QStringList cytoplasm{QStringLiteral("Command10")};

    // Each step: keys, the button that then has the focus (none: it stays), what then shows,
    // and what the program announces.
    struct Step
    {
        QString keys;
        const char *focus;
        Shown shown;
        QStringList said;
    };
    // At start the focus is on Command11, which shows the names: nothing new to read.
    std::vector<Step> steps{{QStringLiteral("space"), nullptr, names, {}}};
    // Tab once round the whole ring, back to Command11.
    const QList<const ButtonBinding *> ring = tabOrder();
    const qsizetype from = ring.indexOf(&binding("Command11"));
    for (qsizetype i = 1; i <= ring.size(); ++i)
        steps.push_back(
            {QStringLiteral("Tab"), ring[(from + i) % ring.size()]->button.data(), names, {}});
    const std::vector<Step> road{
        {QStringLiteral("shift+Tab"), "Command1", names, {}},
        {QStringLiteral("space"), nullptr, names.withBoxes(nucleus), functions(nucleus, true)},
        // Pressed again, the box stays as it was; the pupil hears the function again.
        {QStringLiteral("space"), nullptr, names.withBoxes(nucleus), functions(nucleus, true)},
        {QStringLiteral("shift+Tab"), "Command10", names.withBoxes(nucleus), {}},
        {QStringLiteral("space"), nullptr, names.withBoxes(cytoplasm), functions(cytoplasm, true)},
        {QStringLiteral("Tab"), "Command1", names.withBoxes(cytoplasm), {}},
        {QStringLiteral("Tab"), "Command11", names.withBoxes(cytoplasm), {}},
        {QStringLiteral("Tab"), "Command12", names.withBoxes(cytoplasm), {}},
        {QStringLiteral("Tab"), "Command13", names.withBoxes(cytoplasm), {}},
        {QStringLiteral("Tab"), "Command14", names.withBoxes(cytoplasm), {}},
        // Every function that appears, with its name, in Tab order; the one shown is not again.
        {QStringLiteral("space"), nullptr, names.withBoxes(allParts), functions(allButOne, true)},
        {QStringLiteral("shift+Tab"), "Command13", names.withBoxes(allParts), {}},
        // Starting over hides all there was: nothing to tell.
        {QStringLiteral("space"), nullptr, start, {}},
    };
    steps.insert(steps.end(), road.begin(), road.end());

    QList<Element> read;
    const auto treeIs = [&](const QList<Element> &expected) {
        read = client.children();
        return read == expected || QTest::currentTestFailed();
    };
    QVERIFY2(QTest::qWaitFor([&] { return treeIs(expectedChildren(start)); }, WaitMs),
             qPrintable(QStringLiteral("at start, the window's children are") + describe(read) +
                        QStringLiteral("\n  instead of") + describe(expectedChildren(start))));
    QString done = QStringLiteral("start");
    for (const Step &step : steps) {
        const qsizetype mark = client.mark();
        E2E_DO(program.key(step.keys));
        const QString what = QStringLiteral("%1 (after %2)").arg(step.keys, done);
        const QList<Element> expected = expectedChildren(step.shown);
        QVERIFY2(QTest::qWaitFor([&] { return treeIs(expected); }, WaitMs),
                 qPrintable(what + QStringLiteral(": the window's children are") + describe(read) +
                            QStringLiteral("\n  instead of") + describe(expected)));
        if (QTest::currentTestFailed()) // the client failed
            return;
        // Read after the tree, so that a second focus change has had time to come too.
        QList<Element> focus;
        if (step.focus) {
            client.waitForFocus(mark);
            focus << button(binding(step.focus), step.shown);
        }
        QVERIFY2(client.focusSince(mark) == focus,
                 qPrintable(what + QStringLiteral(": the focus went to") +
                            describe(client.focusSince(mark)) + QStringLiteral("\n  instead of") +
                            describe(focus)));
        for (const QString &sentence : step.said)
            m_expectedSaid.append({what, sentence});
        done = step.keys + (step.focus ? u' ' + caption(binding(step.focus)) : QString());
    }

    E2E_DO(client.quit());
    E2E_DO(program.key(QStringLiteral("alt+F4")));
    // When the window is gone before the key-up events, xdotool leaves the keys held.
    m_x.run(QStringLiteral("xdotool"),
            {QStringLiteral("keyup"), QStringLiteral("alt"), QStringLiteral("F4")});
    QVERIFY2(!program.runsAfter(WaitMs, &m_programLog), "the program did not end on Alt+F4");
    m_roadDone = true;
}

void TestUia::announcements()
{
    if (!m_roadDone)
        QSKIP("the road did not come to its end");
    const QList<Notification> raised = notifications(m_programLog);
    QStringList report;
    bool same = raised.size() == m_expectedSaid.size();
    for (qsizetype i = 0; i < std::max(raised.size(), m_expectedSaid.size()); ++i) {
        const QString expected = i < m_expectedSaid.size() ? m_expectedSaid[i].second : QString();
        QString line = QStringLiteral("%1: ").arg(i + 1);
        if (i < raised.size()) {
            const Notification &n = raised[i];
            const bool match = n.kind == KindOther && n.processing == ProcessingAll &&
                               i < m_expectedSaid.size() &&
                               (n.cut ? expected.startsWith(n.text) : expected == n.text);
            same = same && match;
            line += QStringLiteral("%1«%2%3» (%4, %5)")
                        .arg(match ? QString() : QStringLiteral("WRONG "), n.text,
                             n.cut ? QStringLiteral("…") : QString())
                        .arg(n.kind)
                        .arg(n.processing);
        } else {
            line += QStringLiteral("MISSING");
        }
        if (i < m_expectedSaid.size())
            line +=
                QStringLiteral("; expected after %1: «%2»").arg(m_expectedSaid[i].first, expected);
        report << line;
    }
    QVERIFY2(same, qPrintable(QStringLiteral("the program announced, in Wine's log:\n    ") +
                              report.join(QStringLiteral("\n    ")) +
                              QStringLiteral("\n  (kind 4, processing 2 expected; the program's "
                                             "whole output:)\n") +
                              m_programLog));
    qInfo().noquote() << "Announced:\n   " << report.join(QStringLiteral("\n    "));
}

QTEST_GUILESS_MAIN(TestUia)
#include "tst_uia.moc"
