#include "solver/app/SolverApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/ErrorProcessor.h"

using namespace qor_solver;

namespace {

TEST(SolverListing, ParseMessageLines)
{
    struct Case {
        const char* text;
        MessageRecord message;
        const char* expected;
    };
    const Case cases[] = {
        // Blanks stand under the characters before the mark, tabs are kept.
        {"*SYSTEM;\nE1 a = 1;\n\tR1 a b = 1k;\n*END;\n",
         {{25, 26, 3, 6}, 88, "';' expected"},
         "Line 3: Error: ';' expected\n!\tR1 a b = 1k;\n \t     ^\n"},
        // A warning; a range of three characters.
        {"SYSVAR abc;", {{7, 10, 1, 7}, 4, "redeclared"}, "Line 1: Warning: redeclared\n!SYSVAR abc;\n        ^^^\n"},
        // An empty range still gets one mark; CR LF ends the line.
        {"a\r\nbc", {{4, 4, 2, 1}, 80, "fatal"}, "Line 2: Error: fatal\n!bc\n  ^\n"},
        {"x;\r\ny;\r\n", {{0, 1, 1, 0}, 7, "undefined"}, "Line 1: Error: undefined\n!x;\n ^\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatParseMessage(c.text, static_cast<int>(std::strlen(c.text)), c.message), c.expected)
            << c.text;
}

TEST(SolverListing, BannerDateInTheCLocale)
{
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 4;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 1;
    EXPECT_EQ(FormatBannerDate(time), "December 4, 2026 at 09:05:01");
    time.tm_mon = 0;
    time.tm_mday = 31;
    time.tm_hour = 23;
    EXPECT_EQ(FormatBannerDate(time), "January 31, 2026 at 23:05:01");
}

}  // namespace
