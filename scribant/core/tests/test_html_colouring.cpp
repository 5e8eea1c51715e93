/*
 * Checks how single lines of HTML are split into coloured blocks. Each expected block pairs a
 * start column with a colour index and runs up to the next block. The state returned for one line
 * is passed in with the next: 1 means a comment is still open, 0 that none is.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scribant/core/HtmlColouring.h"

namespace {

using namespace scribant::htmlcolour;
using Blocks = std::vector<editkit::ColourBlock>;

// The state goes in by value, so a test may pass the same variable as state and out to chain
// lines.
Blocks Colour(const std::u16string& line, std::uint32_t state = 0, std::uint32_t* out = nullptr)
{
    editkit::CColourBlocks blocks;
    const auto next = scribant::ColourHtmlLine(line, &blocks, state);
    if (out)
        *out = next;
    return blocks.Blocks();
}

}  // namespace

TEST(HtmlColouring, LinesColourAsExpected)
{
    struct Case {
        std::u16string line;
        Blocks blocks;
    };
    // Leading plain text gets no block: in "a &amp; b" the entity covers columns 2 to 6 and Normal
    // resumes at 7, while a line of plain text alone gives an empty list.
    const std::vector<Case> cases = {
        // '<', a tag name, an attribute, an unquoted value, an unknown word, text after '>'.
        {u"<td align=left foo>x",
         {{0, Tag}, {1, TagName}, {3, Tag}, {4, Attribute}, {9, Tag}, {15, Unknown}, {18, Tag}, {19, Normal}}},
        // Quoted values keep the tag colour, even with '=' and words inside.
        {u"<a href=\"x=y z\">", {{0, Tag}, {1, TagName}, {2, Tag}, {3, Attribute}, {7, Tag}, {16, Normal}}},
        // Tag names in any case.
        {u"<BODY>", {{0, Tag}, {1, TagName}, {5, Tag}, {6, Normal}}},
        {u"a &amp; b", {{2, Attribute}, {7, Normal}}},
        {u"a &AMP; b", {{2, Attribute}, {7, Normal}}},
        {u"a &amp b", {}},
        {u"a &quot; b", {}},
        {u"x <!-- c --> y", {{2, Comment}, {12, Normal}}},
        // Non-ASCII letters are not word characters.
        {u"<t\u00e9>", {{0, Tag}, {1, Unknown}, {2, Tag}, {4, Normal}}},
    };
    for (const Case& c : cases) {
        std::uint32_t next = 9;
        EXPECT_EQ(Colour(c.line, 0, &next), c.blocks) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(next, 0u);
    }
}

TEST(HtmlColouring, CommentsSpanLines)
{
    std::uint32_t state = 0;
    EXPECT_EQ(Colour(u"text <!-- open", 0, &state), (Blocks{{5, Comment}}));
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(Colour(u"<b>inside</b>", state, &state), (Blocks{{0, Comment}}));
    EXPECT_EQ(state, 1u);
    // An empty line keeps the state.
    EXPECT_EQ(scribant::ColourHtmlLine(u"", nullptr, 1), 1u);
    // The comment closes at column 6, so Normal starts at 7 and the tag at 8. The last block
    // starts at 11, the length of the line.
    EXPECT_EQ(Colour(u"end --> <b>", state, &state), (Blocks{{0, Comment}, {7, Normal}, {8, Tag}, {9, TagName},
                                                             {10, Tag}, {11, Normal}}));
    EXPECT_EQ(state, 0u);
    // Tag and quote states do not carry over.
    EXPECT_EQ(scribant::ColourHtmlLine(u"<a href=\"open", nullptr, 0), 0u);
}

TEST(HtmlColouring, ColoursOfIndices)
{
    EXPECT_EQ(scribant::HtmlColourOfIndex(TagName, 1, 2), 0x800080u);
    EXPECT_EQ(scribant::HtmlColourOfIndex(Attribute, 1, 2), 0xFF0000u);
    EXPECT_EQ(scribant::HtmlColourOfIndex(Unknown, 1, 2), 0xFF00FFu);
    // The two numbers stand in for the caller's own colours: Normal yields the second, index 0 the
    // first.
    EXPECT_EQ(scribant::HtmlColourOfIndex(Normal, 1, 2), 2u);
    EXPECT_EQ(scribant::HtmlColourOfIndex(0, 1, 2), 1u);
}
