// SPDX-License-Identifier: MIT
#include "cell_part_table.h"
#include "commands.h"
#include "diagram_placement.h"
#include "qt_bridge.h"

#include <QTest>

#include <set>
#include <vector>

using namespace cell;

namespace {

// Distance between two rectangles that do not overlap; 0 when they touch, negative on overlap.
int gap(const TwipRect &a, const TwipRect &b)
{
    const int dx = std::max(a.left - b.right(), b.left - a.right());
    const int dy = std::max(a.top - b.bottom(), b.top - a.bottom());
    return std::max(dx, dy);
}

struct Placed
{
    std::string_view name;
    TwipRect rect;
};

std::vector<Placed> allControls()
{
    std::vector<Placed> controls;
    for (const CellPart &part : CellPartTable) {
        controls.push_back({part.nameButton, part.nameButtonRect});
        controls.push_back({part.descriptionBox, part.descriptionBoxRect});
    }
    for (const OverviewButton &button : OverviewButtons)
        controls.push_back({button.name, button.rect});
    return controls;
}

} // namespace

class TestCellPartTable : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void quotesAndDoubleSpace();
    void coloursArePairwiseDistinct();
    void rectanglesFitTheWindowAndTheGrid();
    void controlsNeverOverlapOrTouch();
    void boxesCrossTheirFrameEdges_data();
    void boxesCrossTheirFrameEdges();
    void lookups();
};

void TestCellPartTable::texts_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("nameButton");
    QTest::addColumn<QString>("descriptionBox");
    QTest::addColumn<int>("captionChars");
    QTest::addColumn<int>("descriptionChars");

    QTest::newRow("Nucleus") << 1 << "Command1"
                             << "Label9" << 4 << 52;
    QTest::newRow("CellMembrane") << 2 << "Command2"
                                  << "Label2" << 18 << 78;
    QTest::newRow("Ribosomes") << 3 << "Command3"
                               << "Label10" << 8 << 83;
    QTest::newRow("Mitochondria") << 4 << "Command4"
                                  << "Label1" << 11 << 110;
    QTest::newRow("Lysosomes") << 5 << "Command5"
                               << "Label8" << 8 << 65;
    QTest::newRow("Centriole") << 6 << "Command6"
                               << "Label7" << 9 << 57;
    QTest::newRow("GolgiApparatus") << 7 << "Command7"
                                    << "Label6" << 15 << 82;
    QTest::newRow("EndoplasmicReticulum") << 8 << "Command8"
                                          << "Label5" << 29 << 65;
    QTest::newRow("NuclearEnvelope") << 9 << "Command9"
                                     << "Label4" << 16 << 51;
    QTest::newRow("Cytoplasm") << 10 << "Command10"
                               << "Label3" << 10 << 103;
}

void TestCellPartTable::texts()
{
    QFETCH(int, position);
    QFETCH(QString, nameButton);
    QFETCH(QString, descriptionBox);
    QFETCH(int, captionChars);
    QFETCH(int, descriptionChars);

    const CellPart &part = CellPartTable[position - 1];
    QCOMPARE(toQString(part.nameButton), nameButton);
    QCOMPARE(toQString(part.descriptionBox), descriptionBox);
    QCOMPARE(int(part.caption.size()), captionChars);
    QCOMPARE(int(part.description.size()), descriptionChars);

    // Russian letters (no ё), spaces, commas and straight double quotes only; one line,
    // trimmed, no closing full stop.
    for (const QString &text : {toQString(part.caption), toQString(part.description)}) {
        QCOMPARE(text, text.trimmed());
        QVERIFY(!text.endsWith(u'.'));
        for (QChar c : text) {
            const bool russian = (c >= u'А' && c <= u'я') && c != u'ё' && c != u'Ё';
            QVERIFY2(russian || c == u' ' || c == u',' || c == u'"',
                     qPrintable(QStringLiteral("unexpected character U+%1 in %2")
                                    .arg(c.unicode(), 4, 16, QChar(u'0'))
                                    .arg(text)));
        }
    }
}

void TestCellPartTable::quotesAndDoubleSpace()
{
    const QString ribosomes = toQString(cellPart(CellPartKey::Ribosomes).description);
    QVERIFY(ribosomes.contains(QStringLiteral("от \"распоряжений\",  поступающих из ядра")));
    QCOMPARE(ribosomes.count(QStringLiteral("  ")), 1);

    const QString mitochondria = toQString(cellPart(CellPartKey::Mitochondria).description);
    QVERIFY(mitochondria.contains(QStringLiteral("медленно \"сжигать\" глюкозу")));

    for (const CellPart &part : CellPartTable)
        if (part.key != CellPartKey::Ribosomes)
            QVERIFY(!toQString(part.description).contains(QStringLiteral("  ")));
}

void TestCellPartTable::coloursArePairwiseDistinct()
{
    std::set<std::uint32_t> colours;
    for (const CellPart &part : CellPartTable)
        colours.insert(part.colour);
    QCOMPARE(colours.size(), CellPartTable.size());
}

void TestCellPartTable::rectanglesFitTheWindowAndTheGrid()
{
    for (const CellPart &part : CellPartTable) {
        for (const TwipRect &r : {part.nameButtonRect, part.descriptionBoxRect}) {
            QVERIFY(r.left >= 0 && r.top >= 0 && r.right() <= 9615 && r.bottom() <= 7575);
            for (int v : {r.left, r.top, r.width, r.height})
                QCOMPARE(v % TwipsPerPixel, 0);
        }
    }
    for (const OverviewButton &button : OverviewButtons)
        QVERIFY(button.rect.right() <= 9615);
}

void TestCellPartTable::controlsNeverOverlapOrTouch()
{
    const std::vector<Placed> controls = allControls();
    int narrowest = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const int g = gap(controls[i].rect, controls[j].rect);
            QVERIFY2(g > 0, qPrintable(QStringLiteral("%1 and %2 overlap or touch")
                                           .arg(QLatin1String(controls[i].name))
                                           .arg(QLatin1String(controls[j].name))));
            narrowest = std::min(narrowest, g);
        }
    }
    QCOMPARE(narrowest, 105);
}

void TestCellPartTable::boxesCrossTheirFrameEdges_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("edges"); // l, t, r, b for the frame edges the box lies across

    QTest::newRow("Label1") << "Label1"
                            << "lt";
    QTest::newRow("Label2") << "Label2"
                            << "t";
    QTest::newRow("Label3") << "Label3"
                            << "r";
    QTest::newRow("Label4") << "Label4"
                            << "r";
    QTest::newRow("Label5") << "Label5"
                            << "r";
    QTest::newRow("Label6") << "Label6"
                            << "b";
    QTest::newRow("Label7") << "Label7"
                            << "b";
    QTest::newRow("Label8") << "Label8"
                            << "l";
    QTest::newRow("Label9") << "Label9"
                            << "l";
    QTest::newRow("Label10") << "Label10"
                             << "l";
}

void TestCellPartTable::boxesCrossTheirFrameEdges()
{
    QFETCH(QString, box);
    QFETCH(QString, edges);

    const CellPart *part = findByDescriptionBox(box.toStdString());
    QVERIFY(part);
    const TwipRect &r = part->descriptionBoxRect;
    const TwipRect &f = Image1Rect;
    const bool acrossRows = r.top < f.bottom() && r.bottom() > f.top;
    const bool acrossColumns = r.left < f.right() && r.right() > f.left;
    QString crossed;
    if (acrossRows && r.left < f.left && r.right() > f.left)
        crossed += u'l';
    if (acrossColumns && r.top < f.top && r.bottom() > f.top)
        crossed += u't';
    if (acrossRows && r.left < f.right() && r.right() > f.right())
        crossed += u'r';
    if (acrossColumns && r.top < f.bottom() && r.bottom() > f.bottom())
        crossed += u'b';
    QCOMPARE(crossed, edges);
}

void TestCellPartTable::lookups()
{
    for (const CellPart &part : CellPartTable) {
        QCOMPARE(&cellPart(part.key), &part);
        QCOMPARE(findByNameButton(part.nameButton), &part);
        QCOMPARE(findByDescriptionBox(part.descriptionBox), &part);
    }
    QCOMPARE(findByNameButton("Command11"), nullptr);
    QCOMPARE(findByNameButton("Label1"), nullptr);
    QCOMPARE(findByDescriptionBox("Label11"), nullptr);
    QCOMPARE(findByDescriptionBox("Image1"), nullptr);
}

QTEST_APPLESS_MAIN(TestCellPartTable)
#include "tst_cellparttable.moc"
