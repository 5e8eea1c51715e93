/*
 * Tests how special characters in LaTeX sources are replaced by commands, from decoding the table
 * lines to sweeping whole texts. A table is built from lines of "from" and "to" fields. It yields
 * replacement pairs plus a preamble that defines the commands they use and the marker commands of
 * the postprocess table. The fast sweep is compared with a simple reference on generated texts.
 * The last tests load tables from folders and check that each folder keeps its own.
 */
#include "scribant/publish/Entities.h"
#include "scribant/publish/HtmlPostprocess.h"
#include "scribant/publish/Sources.h"

#include "Fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace scribant;

namespace {

// The replacement as a literal edit in place: slow, but plainly right.
void ReplaceEntitiesInPlace(std::string& text, const PreprocessTable& table)
{
    std::size_t start = 0;
    // The search starts at 1, so a marker at the very beginning of the text does not count and
    // gets no preamble.
    const std::size_t marker = text.size() > 1 ? text.find("%replace_entities", 1) : std::string::npos;
    if (marker != std::string::npos) {
        // The preamble goes in front of the marker and the replacement starts behind it. Neither
        // the preamble nor the text before the marker is changed.
        text.insert(marker, table.preamble);
        start = marker + table.preamble.size();
    }
    // Pairs are applied one after the other, so a later pair also sees what an earlier one wrote.
    for (const auto& [from, to] : table.pairs) {
        std::size_t h = text.find(from, start);
        while (h != std::string::npos) {
            // Asked anew for each hit, because earlier replacements may have added or removed the
            // percent sign that begins a comment.
            if (IsInComment(text, h)) {
                h = text.find(from, h + from.size());
            } else {
                text.replace(h, from.size(), to);
                // Continues behind the new text; a pair such as a line break to two line breaks
                // would otherwise never end.
                h = text.find(from, h + to.size());
            }
        }
    }
}

PreprocessTable Build(std::vector<std::string> lines, const PostprocessTable& post = {})
{
    return BuildPreprocessTable(lines, post);
}

// Numbers after the backslash are decimal and wrap at 256: \223 gives byte 0xDF, and \321 gives
// 321 - 256 = 65, the letter A. An unknown escape loses its backslash, while a lone one at the end
// stays.
TEST(DecodeEscapes, Table)
{
    struct Case { const char* field; std::string expected; } cases[] = {
        {"\\223", "\xDF"},      {"\\\\ss", "\\ss"}, {"\\ss", "ss"},      {"\\n\\r\\t\\b", "\n\r\t\b"},
        {"\\321x", "Ax"},       {"a\\", "a\\"},     {"plain", "plain"}, {"\\0", std::string(1, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeEscapes(c.field), c.expected) << c.field;
}

// A "latexcommand" line lists commands that need no definition and makes no pair itself. Otherwise
// a "to" field that begins with a command gets a \newcommand whose body is the "from" text. An
// open brace at its end turns this into a command with one argument, and the first definition of a
// name wins.
TEST(PreprocessTable, PairsAndPreambleDefinitions)
{
    struct Case { std::vector<std::string> lines; std::size_t pairs; std::string definitions; } cases[] = {
        {{"latexcommand v,c", "\\223 \\\\ss"}, 1, "\\newcommand{\\ss}{\xDF}\n"},
        {{"latexcommand v,c,ss", "\\223 \\\\ss"}, 1, ""},
        {{"latexcommand v, c", "\\99 \\\\v{c}"}, 1, "\\newcommand{\\v}{c}\n"},
        {{"x \\ss"}, 1, ""},
        {{"\\228 \\\\emph{"}, 1, "\\newcommand{\\emph}[1]{\xE4#1}}\n"},
        {{"a \\\\foo", "b \\\\foo{x}"}, 2, "\\newcommand{\\foo}{a}\n"},
        {{"", "one", "a  b", "a b c", "\" \" x"}, 1, ""},
        {{"\\ x", "\"\" y"}, 1, ""},  // a "from" that decodes empty is skipped
    };
    for (const Case& c : cases) {
        const PreprocessTable table = Build(c.lines);
        EXPECT_EQ(table.pairs.size(), c.pairs) << c.lines.back();
        // The htmlonly block is present even when there are no marker commands to put into it.
        EXPECT_EQ(table.preamble, c.definitions + "\\begin{htmlonly}\n\\end{htmlonly}\n") << c.lines.back();
    }
}

TEST(PreprocessTable, MarkerCommandsOfThePostprocessTable)
{
    PostprocessTable post;
    // Six fillers take the numbers 1 to 6, so "Ref,Link" becomes 7 and "Logo" 8.
    for (int i = 0; i < 6; ++i)
        post.AddLine("Filler" + std::to_string(i) + " | x");
    post.AddLine("Ref,Link | <a href=\"# | \">");
    post.AddLine("Logo | <img src=\"logo.gif\">");
    const PreprocessTable table = Build({}, post);
    EXPECT_NE(table.preamble.find("\\begin{htmlonly}\n"
                                  "\\newcommand{\\Filler0}{{888888870001.}}\n"),
              std::string::npos);
    // Logo precedes Ref although its number is higher, so the order here is not by number. Ref and
    // Link share number 7. The digit after the seven eights is 9 for entries with an argument,
    // which ends at ".99999999", and 7 for those without.
    EXPECT_NE(table.preamble.find("\\newcommand{\\Logo}{{888888870008.}}\n"
                                  "\\newcommand{\\Ref}[1]{{888888890007.#1.99999999}}\n"
                                  "\\newcommand{\\Link}[1]{{888888890007.#1.99999999}}\n"
                                  "\\end{htmlonly}\n"),
              std::string::npos);
}

// Covers a text without a marker, a marker inside the text, a marker at the very start, which gets
// no preamble, and a comment. An escaped percent sign as in "50\%" does not begin a comment, so
// the character after it is replaced.
TEST(ReplaceEntities, PreambleMarkerAndComments)
{
    const PreprocessTable table = Build({"\\228 \\\\auml"});
    struct Case { std::string text; std::string expected; } cases[] = {
        {"\xE4 x \xE4", "\\auml x \\auml"},
        {"\xE4\n%replace_entities\n\xE4", "\xE4\n" + table.preamble + "%replace_entities\n\\auml"},
        {"%replace_entities\n\xE4", "%replace_entities\n\\auml"},
        {"% \xE4\n50\\% \xE4\n", "% \xE4\n50\\% \\auml\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ReplaceEntities(text, table);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(ReplaceEntities, OneSweepMatchesTheLiteralEditOnGeneratedSources)
{
    // Replacements that make and break comments, grow and shrink the text.
    const PreprocessTable table = Build({"\\228 \\\\\"a", "ab %", "% \\\\%", "\\\\ \\\\\\\\", "x \\\\foo{", "\\10 \\10\\10"});
    // The fixed seed produces the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', 'x', '%', '\\', '\n', ' ', '\xE4'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % sizeof alphabet];
        // Every third text gets the marker at a random place, which may be the very start or the
        // end.
        if (round % 3 == 0)
            text.insert(random() % (text.size() + 1), "%replace_entities");
        std::string fast = text, literal = text;
        ReplaceEntities(fast, table);
        ReplaceEntitiesInPlace(literal, table);
        ASSERT_EQ(fast, literal) << text;
    }
}

TEST(ReplaceEntities, ProcessTablesFromOurTemplateFolder)
{
    EnsurePostprocessTable(SCRIBANT_TEMPLATE_DIR);
    EXPECT_EQ(LoadPreprocessTable("/nonexistent"), nullptr);
    std::string text = "\\documentclass{report}\n%replace_entities\n\xDF";
    ReplaceEntities(text, SCRIBANT_TEMPLATE_DIR);
    EXPECT_NE(text.find("\\newcommand{\\Ref}[1]{{888888890001.#1.99999999}}\n"), std::string::npos);
    // The table lists \ss as already known, so it is not defined again, unlike \degree below.
    EXPECT_EQ(text.find("\\newcommand{\\ss}"), std::string::npos);
    EXPECT_NE(text.find("\\newcommand{\\degree}{\xB0}\n"), std::string::npos);
    // The character after the marker was replaced: the last four bytes are a line break and "\ss".
    EXPECT_EQ(text.substr(text.size() - 4), "\n\\ss");
    // Built once: a later call with the same folder gets the same table.
    EXPECT_EQ(LoadPreprocessTable(SCRIBANT_TEMPLATE_DIR), LoadPreprocessTable(SCRIBANT_TEMPLATE_DIR));
    // Asked again after a good load, to show that an unknown folder is not given the table loaded
    // before.
    EXPECT_EQ(LoadPreprocessTable("/nonexistent"), nullptr);
}

class EntityFolders : public FolderTest {};

TEST_F(EntityFolders, EachFolderReplacesWithItsOwnTable)
{
    Write("a/preprocess.txt", "\\228 \\\\auml\n");
    Write("b/preprocess.txt", "\\228 \\\\aumlaut\n");
    // Three equal texts, since each call rewrites its argument.
    std::string first = "\xE4", second = "\xE4", again = "\xE4";
    ReplaceEntities(first, root + "/a");
    ReplaceEntities(second, root + "/b");
    EXPECT_EQ(first, "\\auml");
    EXPECT_EQ(second, "\\aumlaut");
    // A folder whose file changed is read again.
    Write("a/preprocess.txt", "\\228 \\\\ae\n");
    // The path is the same as in the first call, so a table remembered by folder name alone would
    // still give "\auml".
    ReplaceEntities(again, root + "/a");
    EXPECT_EQ(again, "\\ae");
}

}  // namespace
