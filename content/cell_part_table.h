// SPDX-License-Identifier: MIT
#pragma once

#include "twips.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace cell {

enum class CellPartKey
{
    Nucleus,
    CellMembrane,
    Ribosomes,
    Mitochondria,
    Lysosomes,
    Centriole,
    GolgiApparatus,
    EndoplasmicReticulum,
    NuclearEnvelope,
    Cytoplasm,
};

inline constexpr int CellPartCount = 10;

struct CellPart
{
    CellPartKey key;
    std::string_view nameButton; // control name, Command<table position>
    std::u16string_view caption;
    std::uint32_t colour; // 0xRRGGBB, worn by the name button and the description box alike
    TwipRect nameButtonRect;
    std::string_view descriptionBox; // control name, Label<n>, numbered clockwise round the frame
    std::u16string_view description;
    TwipRect descriptionBoxRect;
};

// The lesson's content, in table order Command1 ... Command10. The texts are the lesson's own,
// letter for letter, also where they look misspelt («Эндомплазматический», «отделяющее»,
// «Надежный», «из нее»; «органэлл» on the overview buttons): do not correct them.
inline constexpr std::array<CellPart, CellPartCount> CellPartTable{{
    {CellPartKey::Nucleus,
     "Command1",
     u"Ядро",
     0xFFC0C0,
     {240, 360, 1935, 855},
     "Label9",
     u"Истинный центр управления всей клеточной активностью",
     {2400, 3120, 1095, 1335}},
    {CellPartKey::CellMembrane,
     "Command2",
     u"Клеточная мембрана",
     0xC0FFC0,
     {240, 1440, 1935, 735},
     "Label2",
     u"Надежный барьер, избирательно пропускающий вещества как в клетку, так и из нее",
     {6360, 0, 2175, 975}},
    {CellPartKey::Ribosomes,
     "Command3",
     u"Рибосомы",
     0xFF8080,
     {240, 2520, 1935, 735},
     "Label10",
     u"Органеллы синтезирующие белки в зависимости от \"распоряжений\",  поступающих из ядра",
     {2280, 1560, 1695, 1215}},
    {CellPartKey::Mitochondria,
     "Command4",
     u"Митохондрии",
     0xFFC0FF,
     {240, 3480, 1935, 735},
     "Label1",
     u"Они умеют с помощью кислорода медленно \"сжигать\" глюкозу и жиры, а выделяющуюся при "
     u"этом энергию отдают клетке",
     {3000, 240, 1935, 1215}},
    {CellPartKey::Lysosomes,
     "Command5",
     u"Лизосомы",
     0x00FFFF,
     {240, 4560, 1935, 735},
     "Label8",
     u"Пузырьки с плотной оболочкой, содержащие пищеварительные ферменты",
     {2400, 4560, 1815, 1095}},
    {CellPartKey::Centriole,
     "Command6",
     u"Центриоль",
     0xFFC080,
     {240, 5520, 1935, 855},
     "Label7",
     u"Парная органелла, регулирующая процесс клеточного деления",
     {3240, 5760, 1935, 855}},
    {CellPartKey::GolgiApparatus,
     "Command7",
     u"Аппарат Гольджи",
     0xC000C0,
     {360, 6720, 1815, 735},
     "Label6",
     u"Отвечает за упаковку и сортировку произведенных белков и отходов жизнедеятельности",
     {5400, 5280, 1695, 1335}},
    {CellPartKey::EndoplasmicReticulum,
     "Command8",
     u"Эндомплазматический ретикулум",
     0x80FF80,
     {2280, 6720, 3375, 855},
     "Label5",
     u"Трубочки, транспортирующие белки, которые производятся рибосомами",
     {7200, 5160, 2295, 1095}},
    {CellPartKey::NuclearEnvelope,
     "Command9",
     u"Ядерная оболочка",
     0xFFFF80,
     {5880, 6720, 1575, 735},
     "Label4",
     u"Оболочка, отделяющее ядерное вещество от цитоплазмы",
     {8280, 3120, 1095, 1215}},
    {CellPartKey::Cytoplasm,
     "Command10",
     u"Цитоплазма",
     0xC00000,
     {7680, 6720, 1695, 735},
     "Label3",
     u"Полужидкое вещество, заполняющее пространство между мембраной и ядерной оболочкой, "
     u"содержащее органеллы",
     {7800, 1200, 1815, 1695}},
}};

constexpr int tableIndex(CellPartKey key)
{
    return static_cast<int>(key);
}

constexpr const CellPart &cellPart(CellPartKey key)
{
    return CellPartTable[tableIndex(key)];
}

// The record a name button or description box belongs to; nullptr for any other control name.
constexpr const CellPart *findByNameButton(std::string_view controlName)
{
    for (const CellPart &part : CellPartTable)
        if (part.nameButton == controlName)
            return &part;
    return nullptr;
}

constexpr const CellPart *findByDescriptionBox(std::string_view controlName)
{
    for (const CellPart &part : CellPartTable)
        if (part.descriptionBox == controlName)
            return &part;
    return nullptr;
}

// The table is indexed by key; keep the record order and the enum order in step.
static_assert([] {
    for (int i = 0; i < CellPartCount; ++i)
        if (tableIndex(CellPartTable[i].key) != i)
            return false;
    return true;
}());

} // namespace cell
