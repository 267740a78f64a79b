// SPDX-License-Identifier: MIT
#pragma once

#include "cell_part_table.h"
#include "commands.h"
#include "display_state.h"

#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>

namespace cell {

class Form1;
class LiveRegion;
class PageMirror;

// Tells assistive tools what a command changed, beyond what Qt tells them itself: which
// children the window now has, which name buttons now describe a function, and each function
// that appears, with its part's name while the names are shown. Idle while no assistive tool
// listens.
class AssistiveNotifier
{
public:
    explicit AssistiveNotifier(Form1 &form);
    ~AssistiveNotifier();

    // Around each command, and between the two each change it made to a control.
    void commandStarts(const ButtonBinding &binding);
    void controlSet(CellPartKey part, PartControl control, bool wasShown, bool shown);
    void commandEnds();

private:
    void announceFunctions();

    Form1 &m_form;
    std::optional<CellPartKey> m_selected;
    // Boxes this command showed, or, for the part it selects, showed again.
    std::array<bool, CellPartCount> m_toTell{};
    bool m_selectedShownAgain = false;
#ifdef Q_OS_WASM
    std::unique_ptr<PageMirror> m_page;
    std::unique_ptr<LiveRegion> m_region;
#endif
};

} // namespace cell
