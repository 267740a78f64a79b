// SPDX-License-Identifier: MIT
// Prints every text the window can show, from the tables the program is built from, as a JSON
// array of strings: the page's faces are cut to the characters these need. Plain C++, so that
// the web build runs it (under node) beside the program it cross-builds.
#include "commands.h"
#include "diagram_placement.h"
#include "identity.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace cell;

namespace {

// JSON's own escapes for every UTF-16 unit beyond ASCII: no encoder needed, and a surrogate
// pair stays a pair for the reader to join.
std::string jsonString(std::u16string_view text)
{
    std::string out = "\"";
    for (const char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7f && unit != u'"' && unit != u'\\') {
            out += char(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(unit));
            out += escaped;
        }
    }
    return out + "\"";
}

} // namespace

int main()
{
    std::vector<std::u16string_view> texts{Title, Image1AccessibleName};
    for (const CellPart &part : CellPartTable) {
        texts.push_back(part.caption);
        texts.push_back(part.description);
    }
    for (const OverviewButton &button : OverviewButtons)
        texts.push_back(button.caption);

    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        json += (i ? ",\n " : "") + jsonString(texts[i]);
    json += "]\n";
    return std::fwrite(json.data(), 1, json.size(), stdout) == json.size() ? 0 : 1;
}
