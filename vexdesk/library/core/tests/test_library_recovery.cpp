// What an automatic copy of a symbol library changes, told by symbols.

#include "vexdesk/library/core/LibraryRecovery.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The quotes are needed for the space in the name and are not part of it; the expected message
// shows Current Sensor without them.
const std::string kSaved = "symbol NPN\nshortcut Q\nborder -100 -100 200 200\n\n"
                           "symbol \"Current Sensor\"\nborder 0 0 100 100\n\n"
                           "symbol Gain\nborder 0 0 100 100\n";

TEST(LibraryRecovery, TellsSymbolsNotLines)
{
    // Symbols are matched by name, so a different order or line end makes no difference and gives
    // an empty text. In the last row the width of NPN goes from 200 to 300. Changes are listed
    // first, then additions, then removals, after a line with their counts.
    const struct {
        const char* name;
        std::string copy;
        std::string expected;
    } rows[] = {
        {"the same", kSaved, ""},
        {"another order, CR LF and no blank lines",
         "symbol Gain\r\nborder 0 0 100 100\r\nsymbol NPN\r\nshortcut Q\r\nborder -100 -100 200 200\r\n"
         "symbol \"Current Sensor\"\r\nborder 0 0 100 100\r\n",
         ""},
        {"one changed, one added, one removed",
         "symbol NPN\nshortcut Q\nborder -100 -100 300 200\n\n"
         "symbol Gain\nborder 0 0 100 100\n\nsymbol Sum\nborder 0 0 100 100\n",
         "Recovering it changes the library: 1 symbol changed, 1 symbol added and 1 symbol removed:\n"
         "~ symbol NPN changed\n+ symbol Sum added\n- symbol Current Sensor removed"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(vexdesk::library::DescribeLibraryRecovery(kSaved, row.copy), row.expected) << row.name;
}

}  // namespace
