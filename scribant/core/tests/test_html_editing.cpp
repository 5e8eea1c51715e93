/*
 * Checks the two kinds of HTML editing: inserting a fixed piece of markup with the caret placed
 * inside it, and rewrapping the paragraph around the caret. Paragraph tests pass lines through
 * Format and compare the returned edit, which names the lines to replace, the new text and the new
 * caret. Expected results are partly literal and partly built with the same wrapping helpers from
 * utils.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scribant/core/HtmlEditing.h"
#include "utils/StringUtils.h"
#include "utils/WrapText.h"

using scribant::FindHtmlInsertion;
using scribant::FormatHtmlParagraph;
using scribant::TextPosition;

namespace {

// Serves the lines by index through a callback, as FormatHtmlParagraph asks for single lines
// instead of taking a whole text. No value comes back when there is nothing to format.
std::optional<scribant::ParagraphEdit> Format(const std::vector<std::string>& lines, int caretLine)
{
    return FormatHtmlParagraph([&](int i) { return lines[static_cast<std::size_t>(i)]; },
                               static_cast<int>(lines.size()), caretLine);
}

// Counts a tab as four columns wherever it stands, without rounding to a tab stop: "\t  " is 6
// columns but 3 characters.
int Columns(const std::string& line)
{
    int columns = 0;
    for (const char c : line)
        columns += c == '\t' ? 4 : 1;
    return columns;
}

}  // namespace

TEST(HtmlEditing, InsertCarets)
{
    struct Case {
        int id;
        const char* text;
        TextPosition at;
        TextPosition caret;
    };
    // On one line the caret column grows by the text before it: bold at column 5 gives 5 + 3 = 8.
    // When the caret falls on a later line, the column counts from that line's start: the list at
    // {3, 7} gives {4, 4}, just after "<li>".
    const Case cases[] = {
        {scribant::htmlcmd::Bold, "<b></b>", {2, 5}, {2, 8}},
        {scribant::htmlcmd::Italic, "<i></i>", {0, 0}, {0, 3}},
        {scribant::htmlcmd::Enumeration, "<ol>\r\n<li>\r\n</ol>\r\n", {3, 7}, {4, 4}},
        {scribant::htmlcmd::ItemList, "<ul>\r\n<li>\r\n</ul>\r\n", {0, 0}, {1, 4}},
        {scribant::htmlcmd::NextItem, "<li>", {1, 2}, {1, 6}},
        {scribant::htmlcmd::DefinitionItem, "<dt>\r\n<dd>", {1, 0}, {1, 4}},
        {scribant::htmlcmd::Table, "<table>\r\n<tr><td>\r\n</table>\r\n", {0, 3}, {1, 8}},
        {scribant::htmlcmd::Code, "<code></code>", {0, 1}, {0, 7}},
        {scribant::htmlcmd::Link, "<a href=\"\"></a>", {0, 0}, {0, 9}},
    };
    for (const Case& c : cases) {
        const auto* insertion = FindHtmlInsertion(c.id);
        // Must be an ASSERT, because the pointer is dereferenced next.
        ASSERT_NE(insertion, nullptr) << c.id;
        EXPECT_STREQ(insertion->text, c.text);
        EXPECT_EQ(scribant::CaretAfterInsertion(*insertion, c.at), c.caret) << c.id;
    }
    // Formatting a paragraph is a command without text to insert, so the lookup yields null.
    EXPECT_EQ(FindHtmlInsertion(scribant::htmlcmd::FormatParagraph), nullptr);
}

TEST(HtmlEditing, ParagraphBoundsAndText)
{
    struct Case {
        std::vector<std::string> lines;
        int caret;
        bool changes;
        int first, last;
        bool toEnd;
        std::string text;
    };
    const std::vector<Case> cases = {
        // A blank or white-space-only line changes nothing.
        {{"a", "  \t", "b"}, 1, false, 0, 0, false, ""},
        {{"a", "", "b"}, 1, false, 0, 0, false, ""},
        // Bounded by blank lines and by a different indentation.
        {{"x", "", "one  two", "three", "", "y"}, 3, true, 2, 3, false, "one two three\r\n"},
        {{"  <p>", "  one", "    deeper", "  two"}, 1, true, 0, 1, false, "  <p> one\r\n"},
        // The last line without a line break: the range ends there, adding none.
        {{"head", "", "a", "b"}, 2, true, 2, 3, true, "a b"},
    };
    for (const Case& c : cases) {
        const auto edit = Format(c.lines, c.caret);
        // Compared with ASSERT so that the bounds below are read from an edit that exists; for
        // unchanged cases the other expected fields are unused.
        ASSERT_EQ(edit.has_value(), c.changes) << c.caret;
        if (!edit)
            continue;
        EXPECT_EQ(edit->first, c.first);
        EXPECT_EQ(edit->last, c.last);
        EXPECT_EQ(edit->toEndOfText, c.toEnd);
        EXPECT_EQ(edit->text, c.text);
    }
}

TEST(HtmlEditing, IndentedParagraphWrapsWithinTheGuide)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i)
        lines.push_back("\t  word" + std::to_string(i) + " some more text to fill the line up");
    lines.push_back("");
    const auto edit = Format(lines, 7);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->first, 0);
    EXPECT_EQ(edit->last, 19);
    // The loop below relies on this. Without a final line break, find would return npos, and npos
    // + 2 wraps round to 1, so the loop would start over endlessly.
    ASSERT_TRUE(edit->text.ends_with("\r\n"));
    std::size_t begin = 0;
    int count = 0;
    std::string lastLine;
    while (begin < edit->text.size()) {
        const std::size_t end = edit->text.find("\r\n", begin);
        lastLine = edit->text.substr(begin, end - begin);
        EXPECT_TRUE(lastLine.starts_with("\t  ")) << lastLine;
        EXPECT_FALSE(lastLine.starts_with("\t   ")) << lastLine;
        EXPECT_LE(Columns(lastLine), 75) << lastLine;
        begin = end + 2;
        ++count;
    }
    EXPECT_EQ(edit->caret, (TextPosition{count - 1, static_cast<int>(lastLine.size())}));
    // A single word longer than the width stays whole.
    const auto longWord = Format({std::string(100, 'x')}, 0);
    ASSERT_TRUE(longWord);
    EXPECT_EQ(longWord->text, std::string(100, 'x'));
}

TEST(HtmlEditing, LongParagraphWrapsAsAWhole)
{
    // Long words, markup that breaks between character classes, and a word
    // longer than the width, over many pieces of the wrapping.
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back(i % 97 == 0 ? std::string(90, 'w')
                                    : "word" + std::to_string(i) + " <b>x</b>,(a+b)*c " + std::string(i % 13, 'q'));
    // The caret sits in the middle, so the paragraph has to be collected in both directions.
    const auto edit = Format(lines, 1500);
    ASSERT_TRUE(edit);
    std::string joined;
    for (const auto& line : lines)
        joined += line + "\r\n";
    // The reference result joins the lines, normalizes the white space and wraps everything in one
    // call. Any piecewise wrapping must give exactly the same breaks.
    const std::string whole =
        utils::WrapText(utils::NormalizeSpaces(joined, " \r\n\t"), scribant::HtmlLineWidth);
    EXPECT_EQ(edit->text, whole);
}
