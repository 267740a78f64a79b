// SPDX-License-Identifier: MIT
// The window's accessibility interfaces in-process, without a screen reader: what each control
// says it is, how the window lists them, and what a command tells assistive tools. It needs a
// desktop accessibility bus all the same, for Qt tells assistive tools nothing until its bridge
// to one is up; CTest gives it one in a private X session. tst_atspi and tst_orca check the
// same through the desktop; this one fails in milliseconds.

#include "accessibility/accessibility.h"
#include "cell_part_table.h"
#include "commands.h"
#include "form1.h"
#include "qt_bridge.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace cell;
using namespace Qt::StringLiterals;

namespace {

// What a command told assistive tools: "say: …" for an announcement, "show: Label4" for a
// notification that now shows, "description: Command4" for a button whose description changed.
QStringList g_told;

void recordEvent(QAccessibleEvent *event)
{
    QObject *object = event->object();
    const QString name = object ? object->objectName() : QString();
    switch (event->type()) {
#if CELL_SPEAKS_BY_ANNOUNCEMENT()
    case QAccessible::Announcement:
        g_told << u"say: "_s + static_cast<QAccessibleAnnouncementEvent *>(event)->message();
        break;
#endif
    case QAccessible::ObjectShow:
        // A notification is read out as it shows; anything else showing is only found.
        if (event->accessibleInterface()->role() == QAccessible::Notification)
            g_told << u"show: "_s + name;
        break;
    case QAccessible::DescriptionChanged:
        g_told << u"description: "_s + name;
        break;
    default:
        break;
    }
}

QString text(QAccessibleInterface *iface, QAccessible::Text t)
{
    return iface ? iface->text(t) : u"(none)"_s;
}

QString caption(const char *button)
{
    for (const CellPart &part : CellPartTable)
        if (part.nameButton == button)
            return toQString(part.caption);
    return {};
}

QString function(const char *button)
{
    for (const CellPart &part : CellPartTable)
        if (part.nameButton == button)
            return toQString(part.description);
    return {};
}

// A function that appears, as the program tells it: announced, with the name while the names
// show; or its box shown, for the screen reader to read as a notification.
QStringList appears(const char *button, bool namesShown)
{
    if (!CELL_SPEAKS_BY_ANNOUNCEMENT()) {
        const CellPart *part = findByNameButton(button);
        return {u"show: "_s + toQString(part->descriptionBox)};
    }
    QStringList said;
    if (namesShown)
        said << u"say: "_s + caption(button);
    return said << u"say: "_s + function(button);
}

// Name buttons in the order Tab reaches them.
const char *const NamesInTabOrder[] = {"Command2", "Command3", "Command4", "Command5",  "Command6",
                                       "Command7", "Command8", "Command9", "Command10", "Command1"};

// All functions appearing at once: announced in Tab order; as notifications, in the order the
// command shows the boxes, which is the table's.
QStringList allAppear(bool namesShown, const char *except = nullptr)
{
    QList<const char *> order;
    if (CELL_SPEAKS_BY_ANNOUNCEMENT())
        order = QList<const char *>(std::begin(NamesInTabOrder), std::end(NamesInTabOrder));
    else
        for (const CellPart &part : CellPartTable)
            order << part.nameButton.data();
    QStringList said;
    for (const char *button : order)
        if (!except || qstrcmp(button, except) != 0)
            said << appears(button, namesShown);
    return said;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readingOrder_data();
    void readingOrder();
    void partControls();
    void pressAction();
    void whatACommandTells_data();
    void whatACommandTells();

private:
    QWidget *child(const QString &name) const
    {
        return m_form->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    }
    QAccessibleInterface *iface(const QString &name) const
    {
        return QAccessible::queryAccessibleInterface(child(name));
    }
    // Presses the buttons in turn, each focused first as Tab or a click would leave it.
    void press(const QStringList &buttons);

    std::unique_ptr<Form1> m_form;
};

void TestAccessibility::initTestCase()
{
    installAccessibility();
    // Widgets tell assistive tools nothing while none listens; CTest runs this with a desktop
    // accessibility bus, whose bridge comes up once the event loop runs.
    QTRY_VERIFY2(QAccessible::isActive(),
                 "no accessibility bus (tests/harness/with-accessibility-bus.sh)");
    QAccessible::installUpdateHandler(recordEvent);
}

void TestAccessibility::init()
{
    m_form = std::make_unique<Form1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    g_told.clear();
}

void TestAccessibility::cleanup()
{
    m_form.reset();
}

void TestAccessibility::press(const QStringList &buttons)
{
    for (const QString &name : buttons) {
        auto *button = qobject_cast<QPushButton *>(child(name));
        QVERIFY2(button && button->isVisible(), qPrintable(name));
        button->setFocus();
        button->click();
    }
}

void TestAccessibility::readingOrder_data()
{
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QStringList>("order"); // after the picture

    const QStringList overview{"Command11", "Command12", "Command13",
                               "Command14", "Command15", "Command16"};
    QStringList names, everything, boxesAlone;
    for (const char *button : NamesInTabOrder) {
        const CellPart *part = findByNameButton(button);
        names << button;
        everything << button << toQString(part->descriptionBox);
        boxesAlone << toQString(part->descriptionBox);
    }
    QTest::newRow("start") << QStringList{} << overview;
    QTest::newRow("names") << QStringList{"Command11"} << names + overview;
    QStringList withNucleus = names;
    withNucleus.insert(withNucleus.indexOf("Command1") + 1,
                       toQString(findByNameButton("Command1")->descriptionBox));
    QTest::newRow("names, the nucleus's box")
        << QStringList{"Command11", "Command1"} << withNucleus + overview;
    QTest::newRow("everything") << QStringList{"Command16"} << everything + overview;
    QTest::newRow("functions without names") << QStringList{"Command14"} << boxesAlone + overview;
}

// The window lists what shows, picture first, then in Tab order with each function after its
// name, and every listed child knows its own place and is the one found under its centre.
void TestAccessibility::readingOrder()
{
    QFETCH(QStringList, pressed);
    QFETCH(QStringList, order);
    press(pressed);
    order.prepend("Image1");

    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QStringList listed;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface *c = window->child(i);
        QVERIFY(c);
        listed << c->object()->objectName();
        QCOMPARE(window->indexOfChild(c), i);
        QCOMPARE(c->parent(), window);
        // The lower rows lie below the window's edge until it is made taller.
        const QPoint centre = c->rect().center();
        if (!window->rect().contains(centre))
            continue;
        QAccessibleInterface *hit = window->childAt(centre.x(), centre.y());
        QVERIFY2(hit == c, qPrintable(u"under the centre of %1: %2"_s.arg(
                               listed.last(), hit ? hit->object()->objectName() : u"nothing"_s)));
    }
    QCOMPARE(listed, order);
    QVERIFY(!window->child(order.size()));
    QVERIFY(!window->child(-1));
}

// Roles, names, descriptions and relations of a part's two controls, with and without the
// names and the box shown.
void TestAccessibility::partControls()
{
    QAccessibleInterface *frame = iface("Image1");
    QCOMPARE(frame->role(), QAccessible::Graphic);
    QCOMPARE(text(frame, QAccessible::Name), u"Рисунок животной клетки"_s);

    QAccessibleInterface *button = iface("Command4");
    QAccessibleInterface *box = iface(toQString(findByNameButton("Command4")->descriptionBox));
    const QString function = ::function("Command4");
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(box->role(),
             CELL_SPEAKS_BY_ANNOUNCEMENT() ? QAccessible::StaticText : QAccessible::Notification);

    press({"Command11"});
    QCOMPARE(text(button, QAccessible::Name), caption("Command4"));
    QCOMPARE(text(button, QAccessible::Description), QString());

    press({"Command4"});
    QCOMPARE(text(button, QAccessible::Description), function);
    QCOMPARE(text(box, QAccessible::Name), function);
    // Said after the name it is labelled with, but said once.
    QCOMPARE(text(box, QAccessible::Description),
             CELL_SPEAKS_BY_ANNOUNCEMENT() ? QString() : function);
    const auto labels = box->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first, button);
    QVERIFY(box->relations(QAccessible::Controller).isEmpty());

    // Hidden names label nothing; the box is read alone, as it is seen.
    press({"Command12"});
    QVERIFY(box->relations(QAccessible::Label).isEmpty());
    QCOMPARE(text(box, QAccessible::Description), QString());
    QCOMPARE(text(box, QAccessible::Name), function);

    press({"Command13"});
    QCOMPARE(text(button, QAccessible::Description), QString());
}

void TestAccessibility::pressAction()
{
    press({"Command11"});
    QAccessibleInterface *button = iface("Command7");
    QAccessibleActionInterface *actions = button->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    const QString box = toQString(findByNameButton("Command7")->descriptionBox);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(child(box)->isVisible());
    // Qt's own interface for the other buttons presses as well.
    iface("Command13")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!child(box)->isVisible());
    QVERIFY(!child("Command7")->isVisible());
}

void TestAccessibility::whatACommandTells_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QStringList>("changed"); // the name buttons whose boxes show or hide

    const QStringList names{"Command11"};
    const QStringList everyName(std::begin(NamesInTabOrder), std::end(NamesInTabOrder));
    QStringList allButCommand10 = everyName;
    allButCommand10.removeOne("Command10");
    QTest::newRow("a name") << names << QStringList{"Command1"} << appears("Command1", true)
                            << QStringList{"Command1"};
    QTest::newRow("the same name again")
        << QStringList{"Command11", "Command1"} << QStringList{"Command1"}
        << appears("Command1", true) << QStringList{};
    QTest::newRow("show the functions")
        << QStringList{"Command11", "Command10"} << QStringList{"Command14"}
        << allAppear(true, "Command10") << allButCommand10;
    QTest::newRow("show the functions, names hidden")
        << QStringList{} << QStringList{"Command14"} << allAppear(false) << everyName;
    QTest::newRow("show all") << QStringList{} << QStringList{"Command16"} << allAppear(true)
                              << everyName;
    QTest::newRow("show all again")
        << QStringList{"Command16"} << QStringList{"Command16"} << QStringList{} << QStringList{};
    QTest::newRow("hide the functions")
        << QStringList{"Command16"} << QStringList{"Command15"} << QStringList{} << everyName;
    QTest::newRow("hide the names")
        << QStringList{"Command16"} << QStringList{"Command12"} << QStringList{} << QStringList{};
    QTest::newRow("start over") << QStringList{"Command16"} << QStringList{"Command13"}
                                << QStringList{} << everyName;
}

// What assistive tools hear of a command: each function that appears, in Tab order, once; and
// of each name button whose box showed or hid, that its description changed, so that a screen
// reader coming to it reads the new one. Not of the focused button where Qt would send the new
// text along, which a screen reader says again over the announcement.
void TestAccessibility::whatACommandTells()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, pressed);
    QFETCH(QStringList, told);
    QFETCH(QStringList, changed);
    press(before);
    g_told.clear();
    press(pressed);

    QStringList said = g_told;
    said.removeIf([](const QString &s) { return s.startsWith(u"description: "_s); });
    QCOMPARE(said, told);

    QStringList described;
    for (const QString &s : std::as_const(g_told))
        if (s.startsWith(u"description: "_s))
            described << s.mid(13);
    QStringList expected = changed;
    if (CELL_SPEAKS_BY_ANNOUNCEMENT())
        expected.removeIf([this](const QString &name) { return child(name)->hasFocus(); });
    described.sort();
    expected.sort();
    QCOMPARE(described, expected);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
