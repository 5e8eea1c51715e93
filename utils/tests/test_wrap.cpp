#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/WrapText.h"

using namespace utils;

namespace {

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\r\n" : "") + lines[i];
    return out;
}

}  // namespace

TEST(WrapText, Cases)
{
    struct Case {
        std::string text;
        int width;
        int indent;
        int used;
        bool comma;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the quick brown fox jumps", 10, 0, 0, false, {"the quick", "brown fox", "jumps"}},
        {"the quick brown fox jumps", 10, 2, 0, false, {"the quick", "  brown", "  fox", "  jumps"}},
        {"abcdefghijklmnop qr", 5, 0, 0, false, {"abcdefghijklmnop", "qr"}},
        {"alpha, beta gamma", 9, 0, 0, false, {"alpha,", "beta", "gamma"}},
        {"alpha, beta gamma", 9, 0, 0, true, {"alpha,", " beta", "gamma"}},
        {"f(x)+g(y)+h(z)", 6, 0, 0, false, {"f(x)+", "g(y)+", "h(z)"}},
        {"abc   ", 4, 0, 0, false, {"abc"}},
        {"line one\r\nline two is long", 8, 0, 0, false, {"line", "one", "line", "two is", "long"}},
        {"one\n\rtwo three", 8, 0, 0, false, {"one\n\rtwo", "three"}},
        {"one two three four", 12, 0, 6, false, {"one", "two three", "four"}},
        {"one two three", 20, 0, 15, false, {"one two three"}},
        {"short", 5, 3, 0, false, {"short"}},
        // An overlong word run takes the punctuation that follows it along.
        {"abcdefgh(); x", 4, 0, 0, false, {"abcdefgh();", "x"}},
        {"abcdefgh   ", 4, 0, 0, false, {"abcdefgh"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(c.text, c.width, c.indent, c.used, c.comma), Lines(c.lines))
            << '"' << c.text << "\" width " << c.width << " indent " << c.indent;
}

TEST(WrapText, CharClasses)
{
    const std::pair<char, int> cases[] = {{' ', 0}, {'\t', 0}, {'\r', 0}, {'\n', 0}, {'a', 1}, {'Z', 1},
                                          {'7', 1}, {'_', 1},  {'.', 1},  {'-', 1},  {'\xC3', 1},
                                          {'(', 2}, {',', 2},  {'+', 2},  {'"', 2}};
    for (const auto& [c, expected] : cases)
        EXPECT_EQ(WrapCharClass(c), expected) << int(static_cast<unsigned char>(c));
    EXPECT_EQ(LineBreakWithIndent(3), "\r\n   ");
}

TEST(WrapText, CustomClassFunction)
{
    // Treating "+" as a blank lets the text break at it.
    auto plusIsBlank = [](char c) { return c == '+' ? 0 : WrapCharClass(c); };
    EXPECT_EQ(WrapText("aaaa+bbbb", 6, 0, 0, false, plusIsBlank), "aaaa\r\nbbbb");
}

TEST(WrapText, DegenerateWidthsTerminate)
{
    // An indentation as wide as the line, or a first line fully used, must
    // still end with every word kept.
    const std::string text = "aa bb cc dd";
    for (const auto& [width, indent, used] : {std::tuple{4, 4, 0}, std::tuple{4, 9, 0}, std::tuple{4, 0, 9},
                                              std::tuple{1, 0, 0}, std::tuple{0, 0, 0}}) {
        const std::string wrapped = WrapText(text, width, indent, used);
        std::string words;
        for (char c : wrapped)
            if (c != ' ' && c != '\r' && c != '\n')
                words += c;
        EXPECT_EQ(words, "aabbccdd") << width << ' ' << indent << ' ' << used;
    }
}
