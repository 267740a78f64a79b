// SPDX-License-Identifier: MIT
#include "caption_button.h"
#include "form1.h"
#include "qt_bridge.h"
#include "window_sizes.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

using namespace cell;

namespace {

QColor faceColour(const QWidget *w)
{
    return w->palette().color(qobject_cast<const QPushButton *>(w) ? QPalette::Button
                                                                   : QPalette::Window);
}

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void buttonFont();
    void captionsFitTheirButtons();
    void descriptionWordsFitTheirBoxes();
    void textsAreLiteral();
    void stackingOrder();
    void focusOrder_data();
    void focusOrder();
    void keyboardReachesButtonsBelowTheEdge();
    void clicks_data();
    void clicks();
    void shownBoxCoversTheFrame();
    void clicksElsewhereDoNothing();

private:
    template <typename T = QWidget> T *child(const QString &name) const
    {
        return m_form->findChild<T *>(name, Qt::FindDirectChildrenOnly);
    }
    QStringList shownPartControls() const;
    void click(const QString &button);

    std::unique_ptr<Form1> m_form;
};

void TestForm1::init()
{
    // The program reports nothing of its own, and a missing font is not worth a word either.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_form = std::make_unique<Form1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestForm1::cleanup()
{
    m_form.reset();
}

QStringList TestForm1::shownPartControls() const
{
    QStringList shown;
    for (int i = 1; i <= 10; ++i)
        for (const QString &name :
             {QStringLiteral("Command%1").arg(i), QStringLiteral("Label%1").arg(i)})
            if (child(name)->isVisible())
                shown << name;
    shown.sort();
    return shown;
}

void TestForm1::click(const QString &button)
{
    QWidget *w = child(button);
    QVERIFY2(w && w->isVisible(), qPrintable(button));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void TestForm1::window()
{
    QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(m_form->windowTitle(), toQString(Title));
    QCOMPARE(m_form->size(), ClientSize);
    QCOMPARE(m_form->minimumSize(), QSize(0, 0));
    QCOMPARE(m_form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(!m_form->layout());
    QVERIFY(!m_form->windowIcon().availableSizes().isEmpty());
    QCOMPARE(m_form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 27);

    const QImage shot = m_form->grab().toImage();
    QCOMPARE(shot.pixelColor(100, 10), QColor(0xFF, 0xE0, 0xC0));
    QCOMPARE(shot.pixelColor(640, 500), QColor(0xFF, 0xE0, 0xC0));
    QCOMPARE(m_form->focusWidget(), child("Command11"));

    // Made taller, the added strip is background and nothing moves.
    const QRect before = child("Command16")->geometry();
    m_form->resize(650, 700);
    QCOMPARE(child("Command16")->geometry(), before);
    QCOMPARE(m_form->grab().toImage().pixelColor(10, 690), QColor(0xFF, 0xE0, 0xC0));
}

void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QColor>("colour"); // invalid for the frame
    QTest::addColumn<bool>("shownAtStart");

    auto row = [](const char *name, QRect r, unsigned rgb, bool shown) {
        QTest::newRow(name) << QString::fromLatin1(name) << r << QColor::fromRgb(rgb) << shown;
    };
    QTest::newRow("Image1") << "Image1" << QRect(208, 48, 381, 372) << QColor() << true;
    row("Command1", {16, 24, 129, 57}, 0xFFC0C0, false);
    row("Command2", {16, 96, 129, 49}, 0xC0FFC0, false);
    row("Command3", {16, 168, 129, 49}, 0xFF8080, false);
    row("Command4", {16, 232, 129, 49}, 0xFFC0FF, false);
    row("Command5", {16, 304, 129, 49}, 0x00FFFF, false);
    row("Command6", {16, 368, 129, 57}, 0xFFC080, false);
    row("Command7", {24, 448, 121, 49}, 0xC000C0, false);
    row("Command8", {152, 448, 225, 57}, 0x80FF80, false);
    row("Command9", {392, 448, 105, 49}, 0xFFFF80, false);
    row("Command10", {512, 448, 113, 49}, 0xC00000, false);
    row("Command11", {24, 512, 321, 41}, 0xC0C0FF, true);
    row("Command12", {368, 512, 265, 49}, 0xC0C0FF, true);
    row("Command13", {376, 632, 265, 49}, 0xC00000, true);
    row("Command14", {24, 568, 321, 49}, 0xC000C0, true);
    row("Command15", {368, 568, 273, 49}, 0xC000C0, true);
    row("Command16", {24, 632, 321, 49}, 0xC00000, true);
    row("Label1", {200, 16, 129, 81}, 0xFFC0FF, false);
    row("Label2", {424, 0, 145, 65}, 0xC0FFC0, false);
    row("Label3", {520, 80, 121, 113}, 0xC00000, false);
    row("Label4", {552, 208, 73, 81}, 0xFFFF80, false);
    row("Label5", {480, 344, 153, 73}, 0x80FF80, false);
    row("Label6", {360, 352, 113, 89}, 0xC000C0, false);
    row("Label7", {216, 384, 129, 57}, 0xFFC080, false);
    row("Label8", {160, 304, 121, 73}, 0x00FFFF, false);
    row("Label9", {160, 208, 73, 89}, 0xFFC0C0, false);
    row("Label10", {152, 104, 113, 81}, 0xFF8080, false);
}

void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QColor, colour);
    QFETCH(bool, shownAtStart);

    QWidget *w = child(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->isVisible(), shownAtStart);
    if (colour.isValid())
        QCOMPARE(faceColour(w), colour);

    if (auto *button = qobject_cast<QPushButton *>(w)) {
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
        QVERIFY(!button->isDefault() && !button->autoDefault());
        QVERIFY(button->isEnabled());
    } else {
        QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }
    if (auto *box = qobject_cast<QLabel *>(w)) {
        QCOMPARE(box->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(box->frameStyle(), QFrame::Panel | QFrame::Sunken);
        QVERIFY(box->wordWrap());
        QCOMPARE(box->alignment(), Qt::AlignLeft | Qt::AlignTop);
        const QFontInfo info(box->font());
        QVERIFY(!info.italic() && !info.bold());
        QVERIFY(qAbs(info.pointSizeF() - 8) < 0.5);
        QVERIFY(QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::Cyrillic));
    }
}

void TestForm1::buttonFont()
{
    const QFont font = child("Command1")->font();
    const QFontInfo info(font);
    QVERIFY(info.bold() && info.italic());
    QCOMPARE(font.pointSizeF(), 14.25);
    QCOMPARE(info.pixelSize(), 19);
    const QRawFont raw = QRawFont::fromFont(font);
    for (char16_t c : u"ЯдроЭэЖжЁ")
        if (c)
            QVERIFY(raw.supportsCharacter(QChar(c)));
    // On Debian the chancery stand-in must be the OpenType copy, which Qt emboldens.
    if (QFontDatabase::hasFamily(QStringLiteral("Z003 [UKWN]"))) {
        QCOMPARE(info.family(), QStringLiteral("Z003 [UKWN]"));
        QVERIFY(!raw.fontTable("OS/2").isEmpty());
    } else if (!QFontDatabase::hasFamily(QStringLiteral("Z003"))) {
        // Without any chancery face: a bold italic serif, never a face without Cyrillic.
        const QStringList serifs{"Liberation Serif", "Nimbus Roman [UKWN]", "Nimbus Roman",
                                 "DejaVu Serif"};
        QVERIFY2(serifs.contains(info.family()), qPrintable(info.family()));
    }
    for (int i = 2; i <= 16; ++i)
        QCOMPARE(child(QStringLiteral("Command%1").arg(i))->font(), font);
}

void TestForm1::captionsFitTheirButtons()
{
    for (auto *button : m_form->findChildren<CaptionButton *>()) {
        // The lines the button itself breaks its caption into, each within the room inside
        // the raised edge.
        const qreal width = button->captionArea().width();
        const QFontMetricsF metrics(button->font());
        const QStringList lines = button->captionLines();
        QVERIFY2(!lines.isEmpty(), qPrintable(button->text()));
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        QCOMPARE(lines.join(u' '), button->text().simplified());
        // Two lines is all the height of a button holds.
        QVERIFY2(lines.size() <= 2, qPrintable(button->text()));
    }
    QCOMPARE(m_form->findChildren<CaptionButton *>().size(), 16);
}

void TestForm1::descriptionWordsFitTheirBoxes()
{
    // Text breaks only at spaces, so a word wider than its box would be cut at the right edge.
    for (QLabel *box : m_form->findChildren<QLabel *>()) {
        const QFontMetricsF metrics(box->font());
        const qreal width = box->contentsRect().width() - box->indent();
        for (const QString &word : box->text().split(u' ', Qt::SkipEmptyParts))
            QVERIFY2(metrics.horizontalAdvance(word) <= width,
                     qPrintable(box->objectName() + QStringLiteral(": ") + word));
    }
}

void TestForm1::textsAreLiteral()
{
    for (const CellPart &part : CellPartTable) {
        auto *box = child<QLabel>(toQString(part.descriptionBox));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), toQString(part.description));
        QVERIFY(!box->buddy());
    }
    QCOMPARE(child<QLabel>("Label10")->text().count(QStringLiteral("\",  п")), 1);
    for (QPushButton *button : m_form->findChildren<QPushButton *>()) {
        QVERIFY(button->shortcut().isEmpty());
        QVERIFY(!button->text().contains(u'\n'));
    }
    QCOMPARE(child<QPushButton>("Command8")->text(),
             QStringLiteral("Эндомплазматический ретикулум"));
}

void TestForm1::stackingOrder()
{
    // children() runs back to front.
    QStringList backToFront;
    for (QWidget *w : m_form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        backToFront << w->objectName();
    const QStringList expected{
        "Image1",    "Label1",    "Label2",    "Label3",    "Label4",    "Label5",    "Label6",
        "Label7",    "Label8",    "Label10",   "Label9",    "Command2",  "Command3",  "Command4",
        "Command5",  "Command6",  "Command7",  "Command8",  "Command9",  "Command10", "Command1",
        "Command11", "Command12", "Command13", "Command14", "Command15", "Command16"};
    QCOMPARE(backToFront, expected);
}

void TestForm1::focusOrder_data()
{
    QTest::addColumn<bool>("namesShown");
    QTest::addColumn<QStringList>("forward"); // from Command11, one Tab each

    QTest::newRow("names hidden") << false << QStringList{"Command12", "Command13", "Command14",
                                                          "Command15", "Command16", "Command11"};
    QTest::newRow("names shown") << true
                                 << QStringList{"Command12", "Command13", "Command14", "Command15",
                                                "Command16", "Command2",  "Command3",  "Command4",
                                                "Command5",  "Command6",  "Command7",  "Command8",
                                                "Command9",  "Command10", "Command1",  "Command11"};
}

void TestForm1::focusOrder()
{
    QFETCH(bool, namesShown);
    QFETCH(QStringList, forward);

    if (namesShown)
        click("Command11");
    child("Command11")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), child("Command11"));
    for (const QString &name : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // Shift+Tab walks the same ring backwards.
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());
    backward.removeFirst();
    backward << QStringLiteral("Command11");
    for (const QString &name : std::as_const(backward)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

void TestForm1::keyboardReachesButtonsBelowTheEdge()
{
    // Command16 lies wholly below the window's lower edge at start, yet Tab reaches it and
    // Space runs it.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child("Command16"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(shownPartControls().size(), 20);

    // Enter is not a click: no button is a default button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(shownPartControls().size(), 20);
}

void TestForm1::clicks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("shownAfter");

    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("Command%1").arg(i);
    QStringList boxes;
    for (int i = 1; i <= 10; ++i)
        boxes << QStringLiteral("Label%1").arg(i);

    // From names shown and Label5 (the reticulum's box) shown.
    const char *pairs[][2] = {{"Command1", "Label9"},  {"Command2", "Label2"},
                              {"Command3", "Label10"}, {"Command4", "Label1"},
                              {"Command5", "Label8"},  {"Command6", "Label7"},
                              {"Command7", "Label6"},  {"Command8", "Label5"},
                              {"Command9", "Label4"},  {"Command10", "Label3"}};
    for (auto &[button, box] : pairs)
        QTest::newRow(button) << QString::fromLatin1(button) << (names + QStringList{box});
    QTest::newRow("Command11") << "Command11" << (names + QStringList{"Label5"});
    QTest::newRow("Command12") << "Command12" << QStringList{"Label5"};
    QTest::newRow("Command13") << "Command13" << QStringList{};
    QTest::newRow("Command14") << "Command14" << (names + boxes);
    QTest::newRow("Command15") << "Command15" << names;
    QTest::newRow("Command16") << "Command16" << (names + boxes);
}

void TestForm1::clicks()
{
    QFETCH(QString, button);
    QFETCH(QStringList, shownAfter);

    m_form->resize(TallClientSize);
    click("Command11");
    click("Command8");
    click(button);
    shownAfter.sort();
    QCOMPARE(shownPartControls(), shownAfter);
}

void TestForm1::shownBoxCoversTheFrame()
{
    // A point of Label9 that lies inside the frame.
    const QPoint inside(220, 250);
    QVERIFY(child("Image1")->geometry().contains(inside));
    const QColor underneath = m_form->grab().toImage().pixelColor(inside);

    click("Command16");
    QCOMPARE(m_form->grab().toImage().pixelColor(inside), QColor(0xFF, 0xC0, 0xC0));
    click("Command15");
    QCOMPARE(m_form->grab().toImage().pixelColor(inside), underneath);
}

void TestForm1::clicksElsewhereDoNothing()
{
    click("Command16");
    const QStringList before = shownPartControls();
    for (const char *name : {"Image1", "Label3", "Label9"}) {
        QWidget *w = child(name);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    }
    QTest::mouseClick(m_form.get(), Qt::LeftButton, {}, QPoint(640, 440));
    QCOMPARE(shownPartControls(), before);
    QVERIFY(qobject_cast<QPushButton *>(QApplication::focusWidget()));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
