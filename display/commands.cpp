// SPDX-License-Identifier: MIT
#include "commands.h"

namespace cell {

namespace {

void setAllNames(DisplayState &state, bool shown)
{
    for (const CellPart &part : CellPartTable)
        state.setNameShown(part.key, shown);
}

void setAllDescriptions(DisplayState &state, bool shown)
{
    for (const CellPart &part : CellPartTable)
        state.setDescriptionShown(part.key, shown);
}

} // namespace

void SelectPart(DisplayState &state, CellPartKey selected)
{
    // Hide the others first, so that at no point two boxes are meant to be shown.
    for (const CellPart &part : CellPartTable)
        if (part.key != selected)
            state.setDescriptionShown(part.key, false);
    state.setDescriptionShown(selected, true);
}

void ShowNames(DisplayState &state)
{
    setAllNames(state, true);
}
void HideNames(DisplayState &state)
{
    setAllNames(state, false);
}
void ShowFunctions(DisplayState &state)
{
    setAllDescriptions(state, true);
}
void HideFunctions(DisplayState &state)
{
    setAllDescriptions(state, false);
}

void ShowAll(DisplayState &state)
{
    setAllNames(state, true);
    setAllDescriptions(state, true);
}

void StartOver(DisplayState &state)
{
    setAllNames(state, false);
    setAllDescriptions(state, false);
}

void run(const ButtonBinding &binding, DisplayState &state)
{
    switch (binding.command) {
    case Command::SelectPart:
        SelectPart(state, *binding.part);
        return;
    case Command::ShowNames:
        ShowNames(state);
        return;
    case Command::HideNames:
        HideNames(state);
        return;
    case Command::ShowFunctions:
        ShowFunctions(state);
        return;
    case Command::HideFunctions:
        HideFunctions(state);
        return;
    case Command::ShowAll:
        ShowAll(state);
        return;
    case Command::StartOver:
        StartOver(state);
        return;
    }
}

} // namespace cell
