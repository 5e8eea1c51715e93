// The escaping every value of the XML descriptions goes through.

#include <gtest/gtest.h>

#include <string>

#include "java/kbtlink/KbtXml.h"

namespace {

TEST(KbtXml, EscapedTextIsAlwaysWellFormed)
{
    using namespace std::string_literals;
    // The literals split before "end" because e is a hex digit and would join the \x01 escape in
    // front of it. The s suffix on the NUL row keeps the bytes after the NUL, which a plain
    // literal would cut off.
    const struct {
        std::string text;
        std::string escaped;
    } rows[] = {
        {"a & b", "a &amp; b"},
        {"\"<x>\" 'y'", "&quot;&lt;x&gt;&quot; 'y'"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {"title\x01" "end", "title\xEF\xBF\xBD" "end"},
        {"\x1f\x0b\x0c"s, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"nul\0here"s, "nul\xEF\xBF\xBDhere"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(kbtlink::EscapeXml(row.text), row.escaped) << row.text;
}

}  // namespace
