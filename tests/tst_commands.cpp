// SPDX-License-Identifier: MIT
#include "commands.h"

#include <QTest>

#include <array>
#include <bit>
#include <deque>
#include <set>
#include <utility>
#include <vector>

using namespace cell;

namespace {

// Twenty flags: bit k is part k's name, bit 10 + k its description.
using Flags = std::uint32_t;
constexpr Flags AllNames = (1u << CellPartCount) - 1;
constexpr Flags AllDescriptions = AllNames << CellPartCount;

constexpr Flags nameBit(CellPartKey key)
{
    return 1u << tableIndex(key);
}
constexpr Flags descriptionBit(CellPartKey key)
{
    return 1u << (CellPartCount + tableIndex(key));
}

// Stands in for the window: holds the controls' visibility and can refuse chosen changes.
class FakeControls : public PartVisibility
{
public:
    Flags flags = 0;
    std::set<std::pair<Flags, bool>> refused; // (bit, shown) that will not take effect

    bool setShown(CellPartKey part, PartControl control, bool shown) override
    {
        const Flags bit = control == PartControl::NameButton ? nameBit(part) : descriptionBit(part);
        if (refused.count({bit, shown}))
            return false;
        flags = shown ? (flags | bit) : (flags & ~bit);
        return true;
    }
};

class RecordingSink : public FailureSink
{
public:
    std::vector<std::pair<std::string, bool>> failures;
    void showHideFailed(std::string_view controlName, bool shown) override
    {
        failures.emplace_back(std::string(controlName), shown);
    }
};

Flags afterClick(Flags start, std::string_view button)
{
    FakeControls controls;
    RecordingSink sink;
    controls.flags = start;
    DisplayState state(controls, sink);
    run(*findBinding(button), state);
    return controls.flags;
}

bool keepsInvariants(Flags f)
{
    const Flags names = f & AllNames;
    const Flags descriptions = f & AllDescriptions;
    const bool namesEqual = names == 0 || names == AllNames;
    const int shownBoxes = std::popcount(descriptions);
    return namesEqual && (shownBoxes == 0 || shownBoxes == 1 || shownBoxes == CellPartCount);
}

} // namespace

Q_DECLARE_METATYPE(Flags)

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void bindings_data();
    void bindings();
    void everyCommandIsIdempotent();
    void composites();
    void reachesExactlyTheTwentyFourStates();
    void failedChangeIsReportedAndTheRestApplied();
};

void TestCommands::bindings_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Flags>("start");
    QTest::addColumn<Flags>("expected");

    const Flags lysosomeBox = descriptionBit(CellPartKey::Lysosomes);
    struct Start
    {
        const char *name;
        Flags flags;
    };
    const std::array<Start, 4> starts{{{"start", 0},
                                       {"everything", AllNames | AllDescriptions},
                                       {"names and one box", AllNames | lysosomeBox},
                                       {"boxes only", AllDescriptions}}};
    // What each button leaves: names as a function of the start, boxes likewise.
    struct Effect
    {
        const char *button;
        int names; // -1 unchanged, 0 hidden, 1 shown
        int boxes; // -1 unchanged, 0 none, 1 all, 2 the one of `part`
        CellPartKey part;
    };
    const std::array<Effect, 16> effects{{
        {"Command1", -1, 2, CellPartKey::Nucleus},
        {"Command2", -1, 2, CellPartKey::CellMembrane},
        {"Command3", -1, 2, CellPartKey::Ribosomes},
        {"Command4", -1, 2, CellPartKey::Mitochondria},
        {"Command5", -1, 2, CellPartKey::Lysosomes},
        {"Command6", -1, 2, CellPartKey::Centriole},
        {"Command7", -1, 2, CellPartKey::GolgiApparatus},
        {"Command8", -1, 2, CellPartKey::EndoplasmicReticulum},
        {"Command9", -1, 2, CellPartKey::NuclearEnvelope},
        {"Command10", -1, 2, CellPartKey::Cytoplasm},
        {"Command11", 1, -1, {}},
        {"Command12", 0, -1, {}},
        {"Command13", 0, 0, {}},
        {"Command14", -1, 1, {}},
        {"Command15", -1, 0, {}},
        {"Command16", 1, 1, {}},
    }};
    for (const Effect &e : effects) {
        for (const Start &s : starts) {
            const Flags names = e.names < 0 ? (s.flags & AllNames) : (e.names ? AllNames : 0);
            const Flags boxes = e.boxes < 0    ? (s.flags & AllDescriptions)
                                : e.boxes == 0 ? 0
                                : e.boxes == 1 ? AllDescriptions
                                               : descriptionBit(e.part);
            QTest::addRow("%s from %s", e.button, s.name)
                << QString::fromLatin1(e.button) << s.flags << (names | boxes);
        }
    }
}

void TestCommands::bindings()
{
    QFETCH(QString, button);
    QFETCH(Flags, start);
    QFETCH(Flags, expected);
    QCOMPARE(afterClick(start, button.toStdString()), expected);
}

void TestCommands::everyCommandIsIdempotent()
{
    for (Flags start :
         {Flags(0), AllNames, AllDescriptions | AllNames, descriptionBit(CellPartKey::Centriole)}) {
        for (const ButtonBinding &binding : ButtonBindings) {
            const Flags once = afterClick(start, binding.button);
            QCOMPARE(afterClick(once, binding.button), once);
        }
    }
}

void TestCommands::composites()
{
    // ShowAll is ShowNames with ShowFunctions, StartOver HideNames with HideFunctions, in
    // either order, from any state that can occur.
    for (Flags start :
         {Flags(0), AllNames | descriptionBit(CellPartKey::Nucleus), AllDescriptions}) {
        const Flags showAll = afterClick(start, "Command16");
        QCOMPARE(afterClick(afterClick(start, "Command11"), "Command14"), showAll);
        QCOMPARE(afterClick(afterClick(start, "Command14"), "Command11"), showAll);
        const Flags startOver = afterClick(start, "Command13");
        QCOMPARE(afterClick(afterClick(start, "Command12"), "Command15"), startOver);
        QCOMPARE(afterClick(afterClick(start, "Command15"), "Command12"), startOver);
    }
}

void TestCommands::reachesExactlyTheTwentyFourStates()
{
    std::set<Flags> seen{0};
    std::deque<Flags> queue{0};
    while (!queue.empty()) {
        const Flags f = queue.front();
        queue.pop_front();
        for (const ButtonBinding &binding : ButtonBindings) {
            // A hidden name button can be neither clicked nor focused.
            if (binding.command == Command::SelectPart && !(f & AllNames))
                continue;
            const Flags next = afterClick(f, binding.button);
            if (seen.insert(next).second)
                queue.push_back(next);
        }
    }
    QCOMPARE(seen.size(), std::size_t(24));
    for (Flags f : seen)
        QVERIFY(keepsInvariants(f));
}

void TestCommands::failedChangeIsReportedAndTheRestApplied()
{
    FakeControls controls;
    RecordingSink sink;
    DisplayState state(controls, sink);
    controls.refused = {{descriptionBit(CellPartKey::EndoplasmicReticulum), false},
                        {nameBit(CellPartKey::Ribosomes), true}};

    ShowNames(state);
    QCOMPARE(controls.flags, AllNames & ~nameBit(CellPartKey::Ribosomes));
    ShowFunctions(state);
    SelectPart(state, CellPartKey::Nucleus);
    QCOMPARE(controls.flags & AllDescriptions,
             descriptionBit(CellPartKey::Nucleus) |
                 descriptionBit(CellPartKey::EndoplasmicReticulum));

    const std::vector<std::pair<std::string, bool>> expected{{"Command3", true}, {"Label5", false}};
    QCOMPARE(sink.failures, expected);
}

QTEST_APPLESS_MAIN(TestCommands)
#include "tst_commands.moc"
