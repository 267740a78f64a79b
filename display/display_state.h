// SPDX-License-Identifier: MIT
#pragma once

#include "cell_part_table.h"

#include <string_view>

namespace cell {

enum class PartControl
{
    NameButton,
    DescriptionBox
};

// What the window offers the commands: showing or hiding one of a part's two controls.
class PartVisibility
{
public:
    virtual ~PartVisibility() = default;
    // Returns whether the control now has the visibility asked for.
    virtual bool setShown(CellPartKey part, PartControl control, bool shown) = 0;
};

// Hears of a show or hide that did not take effect.
class FailureSink
{
public:
    virtual ~FailureSink() = default;
    virtual void showHideFailed(std::string_view controlName, bool shown) = 0;
};

// The twenty visibility flags, a name flag and a description flag per part. The flags are the
// visibility of the controls themselves, so this holds no copy of them and never reads one:
// it only sets them, and reports a change that did not take effect.
class DisplayState
{
public:
    DisplayState(PartVisibility &controls, FailureSink &failures)
        : m_controls(controls), m_failures(failures)
    {}

    void setNameShown(CellPartKey part, bool shown) { set(part, PartControl::NameButton, shown); }
    void setDescriptionShown(CellPartKey part, bool shown)
    {
        set(part, PartControl::DescriptionBox, shown);
    }

private:
    void set(CellPartKey part, PartControl control, bool shown)
    {
        if (m_controls.setShown(part, control, shown))
            return;
        const CellPart &record = cellPart(part);
        m_failures.showHideFailed(
            control == PartControl::NameButton ? record.nameButton : record.descriptionBox, shown);
    }

    PartVisibility &m_controls;
    FailureSink &m_failures;
};

} // namespace cell
