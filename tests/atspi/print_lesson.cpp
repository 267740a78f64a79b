// SPDX-License-Identifier: MIT
// Prints the lesson's buttons and texts as JSON, straight from the tables the program is
// built from, so the accessibility test compares against them without retyping any text.
#include "accessibility/accessibility.h"
#include "commands.h"
#include "diagram_placement.h"
#include "qt_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace cell;

namespace {

QString commandName(Command command)
{
    switch (command) {
    case Command::SelectPart:
        return QStringLiteral("SelectPart");
    case Command::ShowNames:
        return QStringLiteral("ShowNames");
    case Command::HideNames:
        return QStringLiteral("HideNames");
    case Command::ShowFunctions:
        return QStringLiteral("ShowFunctions");
    case Command::HideFunctions:
        return QStringLiteral("HideFunctions");
    case Command::ShowAll:
        return QStringLiteral("ShowAll");
    case Command::StartOver:
        return QStringLiteral("StartOver");
    }
    return {};
}

} // namespace

int main()
{
    // Button number order; a name button also carries its description box.
    QJsonArray buttons;
    for (const ButtonBinding &binding : ButtonBindings) {
        QJsonObject button{{"name", toQString(binding.button)},
                           {"command", commandName(binding.command)}};
        if (binding.command == Command::SelectPart) {
            const CellPart &part = cellPart(*binding.part);
            button["caption"] = toQString(part.caption);
            button["box"] = toQString(part.descriptionBox);
            button["description"] = toQString(part.description);
        } else {
            for (const OverviewButton &overview : OverviewButtons)
                if (overview.name == binding.button)
                    button["caption"] = toQString(overview.caption);
        }
        buttons.append(button);
    }
    // How the program tells a screen reader of a function that appears, which decides the
    // words the reader adds of its own.
    const QJsonObject lesson{{"buttons", buttons},
                             {"picture", toQString(Image1AccessibleName)},
                             {"announces", bool(CELL_SPEAKS_BY_ANNOUNCEMENT())}};
    const QByteArray json = QJsonDocument(lesson).toJson();
    const bool written =
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout) == size_t(json.size());
    return written ? 0 : 1;
}
