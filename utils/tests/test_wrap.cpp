/*
 * Holds WrapText to hand-worked cases, to a slower model and to the rule that no word is lost.
 * CopyingWrap is the model: it goes through the text line by line, rebuilds it at each break it
 * makes and moves start to the next line, and the random test demands the same string from both.
 * Lines joins the expected lines with CRLF, the break that wrapping inserts.
 */
#include <algorithm>
#include <random>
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

// The straightforward form that rebuilds the whole text at every break;
// the library's linear form must answer exactly what it answers.
std::string CopyingWrap(const std::string& input, int width, int indent, int firstLineUsed, bool breakAtComma,
                        WrapClassFunction classOf)
{
    // Text that fits the bare width comes back untouched, without regard to firstLineUsed: "one
    // two three" at width 20 with 15 used stays one line.
    if (width < 1 || input.size() <= static_cast<std::size_t>(width))
        return input;
    if (!classOf)
        classOf = WrapCharClass;
    // A continuation line must have room after its indentation and the first
    // line room for one character, or the loop would never shorten the rest.
    const std::ptrdiff_t w = width;
    const std::ptrdiff_t ind = std::clamp(indent, 0, width - 1);
    const std::ptrdiff_t firstUsed = std::clamp(firstLineUsed, 0, width - 1);
    const std::string lineBreak = LineBreakWithIndent(static_cast<int>(ind));

    std::string text = input;
    auto size = [&text] { return static_cast<std::ptrdiff_t>(text.size()); };
    auto cls = [&](std::ptrdiff_t i) { return classOf(text[static_cast<std::size_t>(i)]); };
    auto at = [&](std::ptrdiff_t i) { return text[static_cast<std::size_t>(i)]; };
    // text[0 .. keepEnd) + separator + text[resumeAt ..]
    auto splice = [&](std::ptrdiff_t keepEnd, const std::string& separator, std::ptrdiff_t resumeAt) {
        text = text.substr(0, static_cast<std::size_t>(keepEnd)) + separator
            + text.substr(static_cast<std::size_t>(resumeAt));
    };

    std::ptrdiff_t start = 0;
    bool firstLine = true;
    // start may lie past the end once trailing blanks are cut; the signed difference is then
    // negative and ends the loop.
    while (size() - start > w) {
        const std::ptrdiff_t used = firstLine ? firstUsed : 0;
        firstLine = false;
        // Index of the last column of this line. With width 12 and 6 used it is 5, inside the
        // "two" of "one two three four", so the first line is just "one".
        const std::ptrdiff_t last = start + w - 1 - used;

        // An existing line end within the line ends it.
        std::ptrdiff_t lineEnd = -1;
        // A line end at last itself is not seen here; WrapCharClass makes it a blank, and the
        // branch below replaces it.
        for (std::ptrdiff_t i = start; i < last; ++i) {
            if (at(i) == '\r' || at(i) == '\n') {
                lineEnd = i;
                break;
            }
        }
        if (lineEnd >= 0) {
            const char c = at(lineEnd);
            // "\r\n" and "\n\r" count as one line end, two equal characters as two.
            const bool pair = lineEnd + 1 < size() && (at(lineEnd + 1) == '\r' || at(lineEnd + 1) == '\n')
                && at(lineEnd + 1) != c;
            start = lineEnd + (pair ? 2 : 1);
            continue;
        }

        const int type = cls(last);
        if (type == 0) {
            // The run of blanks around the column gives way to the break, or to nothing at the end
            // of the text: "abc   " at width 4 becomes "abc". j + 3 steps over the kept character
            // and the CRLF, so the new indentation counts towards the width of the next line.
            std::ptrdiff_t j = last;
            while (j > start && cls(j) == 0)
                --j;
            std::ptrdiff_t k = last;
            while (k < size() && cls(k) == 0)
                ++k;
            splice(j + 1, k < size() ? lineBreak : std::string(), k);
            start = j + 3;
            continue;
        }

        // Break inside a run of non-blank characters.
        const std::ptrdiff_t limit = start + ind;
        std::ptrdiff_t p = -1;
        // The nearest comma wins even over a later blank. In "alpha, beta gamma" at width 9 the
        // break comes right after the comma, and the blank behind it opens the next line.
        if (breakAtComma) {
            for (std::ptrdiff_t q = last; q > limit; --q) {
                if (at(q) == ',') {
                    p = q;
                    break;
                }
            }
        }
        if (p < 0) {
            p = last;
            while (p > limit && cls(p) == type)
                --p;
            // Punctuation goes with the word before it: "ab cd, x" at width 6 breaks before "cd,"
            // and not before the comma.
            if (type == 2)
                while (p > limit && cls(p) == 1)
                    --p;
        }
        if (p > limit) {
            // At a blank, p and the blanks before it are dropped; at another character, p stays as
            // the last one of the line.
            std::ptrdiff_t i = p;
            if (cls(p) == 0)
                while (i > start && cls(i) == 0)
                    --i;
            splice(i + 1, lineBreak, p + 1);
            start = i + 3;
            continue;
        }

        // The run alone is longer than a line: it stays whole.
        std::ptrdiff_t end = start + w;
        while (end < size() && cls(end) == type)
            ++end;
        if (type == 1)
            while (end < size() && cls(end) == 2)
                ++end;
        std::ptrdiff_t k = end;
        while (k < size() && cls(k) == 0)
            ++k;
        splice(end, k < size() ? lineBreak : std::string(), k);
        start = end + 2;
    }
    return text;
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
    // With indent 2 the second line cannot hold "  brown fox", 11 characters against a width of
    // 10, so "fox" moves down.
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
    // By default "+" is punctuation and would stay on the first line as "aaaa+"; as a blank it is
    // dropped.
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

TEST(WrapText, AnswersWhatRebuildingTheTextAnswers)
{
    // Random texts over blanks, words, punctuation, commas and line ends,
    // with every kind of width, indentation and first-line use.
    const std::string alphabet = "aaaaaaaabbbccd   \t,,(+)\r\n.-";
    // The standard fixes the output of mt19937, so this seed with plain remainders gives the same
    // texts on each run and with each library.
    std::mt19937 random(52);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = random() % 200;
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        const int width = static_cast<int>(random() % 30);
        const int indent = static_cast<int>(random() % 12);
        const int used = static_cast<int>(random() % 12);
        const bool comma = random() % 2 == 0;
        ASSERT_EQ(WrapText(text, width, indent, used, comma), CopyingWrap(text, width, indent, used, comma, WrapCharClass))
            << '"' << text << "\" width " << width << " indent " << indent << " used " << used << " comma " << comma;
    }
}

TEST(WrapText, LongParagraphKeepsEveryWordInOrder)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "word" + std::to_string(i % 97) + (i % 13 == 0 ? ",  " : " ");
    // The text runs to some 700,000 characters and 10,000 lines, so copying it whole at each break
    // would move gigabytes.
    const std::string wrapped = WrapText(text, 70, 2);
    std::size_t longest = 0;
    for (std::size_t begin = 0; begin < wrapped.size();) {
        // find gives npos on the last line; min turns that into the end of the text.
        const std::size_t end = std::min(wrapped.find("\r\n", begin), wrapped.size());
        longest = std::max(longest, end - begin);
        begin = end + 2;
    }
    EXPECT_LE(longest, 70u);
    std::string words;
    std::string expected;
    for (char c : wrapped)
        if (c != ' ' && c != '\r' && c != '\n')
            words += c;
    for (char c : text)
        if (c != ' ')
            expected += c;
    EXPECT_EQ(words, expected);
}
