/*
 * Pins the exact texts of the registry helpers: how a number is written in hexadecimal at a given
 * width, and which message an error number gets, with a fallback for unknown ones.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "java/deskhook/DeskhookRegistry.h"

using namespace deskhook;

TEST(DeskhookRegistry, FormatsCodesAndTheirTexts)
{
    struct Row {
        std::uint32_t number;
        int width;
        const char* text;
    };
    // The width is a minimum, not a limit: 0xABC at width 2 keeps its three digits, and width 0
    // adds no zeros.
    const std::vector<Row> rows = {
        {2, 8, "00000002"}, {0xD, 8, "0000000D"}, {0, 8, "00000000"},
        {0xFFFFFFFF, 8, "FFFFFFFF"}, {0xABC, 2, "ABC"}, {0x1F, 0, "1F"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatHex(row.number, row.width), row.text) << row.number;

    EXPECT_EQ(GetErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(GetErrorText(EACCES), "Permission denied");
    EXPECT_EQ(GetErrorText(40000), "unknown error");
}
