/*
 * Compares the colouring of model lines and result listings with tables of expected blocks. A
 * colouring function adds pairs of start position and colour number to a CColourBlocks and returns
 * the state it was given, which these tests expect back unchanged. The collector and the keyword
 * lookup are also tested alone, since the order kept by the one and the length returned by the
 * other decide where blocks start.
 */
#include "vexdesk/text/SyntaxColouring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexdesk::ColourBlock;

// The short \sub competes with \subsection in Sections; the last keyword is two characters but
// three bytes long.
const vexdesk::TexEntryList Commands = {{"\\sub", ""}, {"\\rm", ""}, {"\\\xC3\xA4", ""}};
const vexdesk::TexEntryList Sections = {{"\\subsection", ""}, {"\\section", ""}};

std::vector<ColourBlock> Model(const std::u16string& line)
{
    vexdesk::CColourBlocks blocks;
    EXPECT_EQ(vexdesk::ColourModelLine(line, &blocks, 0x1234u, Commands, Sections), 0x1234u);
    return blocks.Blocks();
}

TEST(Colouring, ModelLines)
{
    // In the \section row the keyword starts at 3 and is 8 long, so colour 23 resumes at 11.
    struct Row {
        std::u16string line;
        std::vector<ColourBlock> blocks;
    } rows[] = {
        {u"", {}},
        {u"R1 1 2 10", {}},
        {u":::", {{0, 23}}},
        {u"::: plain words", {{0, 23}}},
        // The command list wins over a longer section keyword.
        {u":::\\subsection{A}", {{0, 23}, {3, 22}, {7, 23}}},
        {u":::\\section{B} % not coloured", {{0, 23}, {3, 22}, {11, 23}}},
        {u"::: text % remark", {{0, 23}, {9, 7}}},
        {u"R1 1 2 10 : note :: more", {{10, 7}, {17, 21}}},
        {u":: teal ::: doc %c", {{0, 21}, {8, 23}, {16, 7}}},
        {u"*: Title", {{0, 20}}},
        {u"x = 1 : see *: here", {{6, 7}}},
        {u"x ::: y", {{2, 21}}},
        {u": comment", {{0, 7}}},
        // A non-ASCII keyword ends after its characters, not its bytes.
        {u":::\\\u00e4bc", {{0, 23}, {3, 22}, {5, 23}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Model(row.line), row.blocks) << std::string(row.line.begin(), row.line.end());
}

TEST(Colouring, StateOnlyRequestProducesNothing)
{
    EXPECT_EQ(vexdesk::ColourModelLine(u":: x", nullptr, 7u, Commands, Sections), 7u);
    EXPECT_EQ(vexdesk::ColourResultLine(u"!x", nullptr, 9u), 9u);
}

TEST(Colouring, ResultListingLines)
{
    struct Row {
        std::u16string line;
        std::vector<ColourBlock> blocks;
    } rows[] = {
        {u"", {}},
        {u"! error", {{0, 12}}},
        {u"? warning", {{0, 14}}},
        {u"#", {{0, 0}, {1, 20}}},
        {u"$ head", {{0, 0}, {1, 20}}},
        {u" ! not", {}},
    };
    for (const Row& row : rows) {
        vexdesk::CColourBlocks blocks;
        EXPECT_EQ(vexdesk::ColourResultLine(row.line, &blocks, 3u), 3u);
        EXPECT_EQ(blocks.Blocks(), row.blocks);
    }
}

TEST(Colouring, BlocksNeverGoBack)
{
    vexdesk::CColourBlocks blocks;
    blocks.Add(5, 7);
    // Position 3 lies before the last start, 5, so this block is dropped; the next one starts at 5
    // again and is kept.
    blocks.Add(3, 21);
    blocks.Add(5, 23);
    EXPECT_EQ(blocks.Blocks(), (std::vector<ColourBlock>{{5, 7}, {5, 23}}));
}

TEST(Colouring, LookupKeyword)
{
    // The result is a length: \sub matches 4 characters although Sections holds the whole word; -1
    // means no match.
    EXPECT_EQ(vexdesk::LookupTexKeyword("\\subsection", Commands, Sections), 4);
    EXPECT_EQ(vexdesk::LookupTexKeyword("\\section", Commands, Sections), 8);
    EXPECT_EQ(vexdesk::LookupTexKeyword("plain", Commands, Sections), -1);
}

}  // namespace
