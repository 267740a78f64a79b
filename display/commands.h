// SPDX-License-Identifier: MIT
#pragma once

#include "cell_part_table.h"
#include "display_state.h"
#include "twips.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cell {

// Each command sets flags to fixed values, reads none, and goes on past a failed change.
void SelectPart(DisplayState &state, CellPartKey part);
void ShowNames(DisplayState &state);
void HideNames(DisplayState &state);
void ShowFunctions(DisplayState &state);
void HideFunctions(DisplayState &state);
void ShowAll(DisplayState &state);
void StartOver(DisplayState &state);

enum class Command
{
    SelectPart,
    ShowNames,
    HideNames,
    ShowFunctions,
    HideFunctions,
    ShowAll,
    StartOver,
};

struct OverviewButton
{
    std::string_view name;
    Command command;
    std::u16string_view caption;
    std::uint32_t colour; // 0xRRGGBB
    TwipRect rect;
};

// In button-number order; they stand in three rows of two: names, functions, everything.
inline constexpr std::array<OverviewButton, 6> OverviewButtons{{
    {"Command11",
     Command::ShowNames,
     u"Названия частей клетки: показать",
     0xC0C0FF,
     {360, 7680, 4815, 615}},
    {"Command12",
     Command::HideNames,
     u"Названия частей клетки: спрятать",
     0xC0C0FF,
     {5520, 7680, 3975, 735}},
    {"Command13", Command::StartOver, u"Начать с начала", 0xC00000, {5640, 9480, 3975, 735}},
    {"Command14",
     Command::ShowFunctions,
     u"Показать функции органэлл",
     0xC000C0,
     {360, 8520, 4815, 735}},
    {"Command15",
     Command::HideFunctions,
     u"Спрятать функции органэлл",
     0xC000C0,
     {5520, 8520, 4095, 735}},
    {"Command16", Command::ShowAll, u"Показать все", 0xC00000, {360, 9480, 4815, 735}},
}};

// What one button's click runs: a name button selects its part; an overview button has none.
struct ButtonBinding
{
    std::string_view button;
    Command command;
    std::optional<CellPartKey> part;
};

inline constexpr int ButtonCount = CellPartCount + static_cast<int>(OverviewButtons.size());

// Command1 ... Command16 in number order.
inline constexpr std::array<ButtonBinding, ButtonCount> ButtonBindings = [] {
    std::array<ButtonBinding, ButtonCount> bindings{};
    std::size_t i = 0;
    for (const CellPart &part : CellPartTable)
        bindings[i++] = {part.nameButton, Command::SelectPart, part.key};
    for (const OverviewButton &button : OverviewButtons)
        bindings[i++] = {button.name, button.command, std::nullopt};
    return bindings;
}();
static_assert(
    [] {
        for (const ButtonBinding &binding : ButtonBindings)
            if (binding.part.has_value() != (binding.command == Command::SelectPart))
                return false;
        return true;
    }(),
    "a binding carries a part exactly when it selects one");

constexpr const ButtonBinding *findBinding(std::string_view button)
{
    for (const ButtonBinding &binding : ButtonBindings)
        if (binding.button == button)
            return &binding;
    return nullptr;
}

void run(const ButtonBinding &binding, DisplayState &state);

} // namespace cell
