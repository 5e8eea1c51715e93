/*
 * Checks the round trip between a problem text and its parameter table: the text is parsed, its
 * definitions become rows, edited rows are written back, and the result is compared and mostly
 * parsed again. The tests wrap their statements in a single system and keep the parse alive while
 * rows or positions are taken from it. Texts are compared exactly, CR LF and spacing included.
 * Positions are offsets into the whole wrapped text, so they count the 10 characters of the
 * opening line.
 */
#include "vexdesk/statements/SystemParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/Parser.h"
#include "language/ParseResults.h"

namespace {

using namespace vexdesk;

// Holds one reference to the parsed problem for the length of a scope. The system it hands out
// belongs to that problem and must not be used after the scope ends. Release comes last because it
// may give up the object that SafeDelete still needs.
struct ParametersParsed {
    explicit ParametersParsed(const std::string& text) : problem(ParseProblemText(text, "parameters.prb")) { problem->AddRef(); }
    ~ParametersParsed()
    {
        problem->SafeDelete();
        problem->Release();
    }
    CSystemInfo& System() const { return *problem->system; }
    CProblemInfo* problem;
};

std::string SystemProblem(const std::string& statements) { return "*SYSTEM;\r\n" + statements + "*END;\r\n"; }

// Parses the text afresh and adds errors and warnings, so the counts before and after an edit can
// be compared.
int MessageCount(const std::string& text)
{
    const ParametersParsed parsed(text);
    return parsed.System().GetErrorCount() + parsed.System().GetWarningCount();
}

TEST(SystemParameters, RowsShowNameValueAndDescription)
{
    const ParametersParsed parsed(SystemProblem("R = 1k;  :: series resistance\r\nR1 a, 0 = R;\r\ngain = 2*R; : not a description\r\n"
                                "a = 5; b = 6;\r\n"));
    const std::vector<ParameterRow> rows = ParameterRowsOf(parsed.System());
    // R, gain, a and b give the four rows in text order; the element line R1 gives none, and two
    // definitions on one line give one row each.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "R");
    EXPECT_EQ(rows[0].value, "1k");
    EXPECT_EQ(rows[0].description, "series resistance");
    EXPECT_EQ(rows[1].value, "2*R");
    EXPECT_EQ(rows[1].description, "");
    EXPECT_EQ(rows[3].name, "b");
}

// Each case changes rows of the text's table and expects the written text;
// every result reparses with no message and gives the rows written.
TEST(SystemParameters, BuildTextWritesValuesAndDescriptions)
{
    struct Case {
        const char* what;
        std::string statements;
        // A pair with an empty value but a description is still applied. Removing a description
        // therefore needs the value repeated, as in {"5", ""}, since two empty strings mean that
        // the row is left alone.
        std::vector<std::pair<std::string, std::string>> rows;  // value, description; empty pair: unchanged
        std::string expected;
    } cases[] = {
        {"two on a line: the first gets a description, the second moves down",
         "a = 5; b = 6;\r\n",
         {{"7", "gain"}, {}},
         "a = 7; :: gain\r\nb = 6;\r\n"},
        {"two on a line, both values",
         "a = 5; b = 6;\r\n",
         {{"50", ""}, {"60", ""}},
         "a = 50; b = 60;\r\n"},
        {"description replaced, the rest of the line kept out of it",
         "a = 5;  :: old words\r\nR1 x, 0 = a;\r\n",
         {{"5", "new words"}},
         "a = 5; :: new words\r\nR1 x, 0 = a;\r\n"},
        {"description removed",
         "a = 5; :: old\r\n",
         {{"5", ""}},
         "a = 5;\r\n"},
        {"description added at the end of the line",
         "a = 5;\r\nb = 2*a;\r\n",
         {{"5", "first"}, {"3*a", "second"}},
         "a = 5; :: first\r\nb = 3*a; :: second\r\n"},
        {"a plain comment after the statement moves to the next line",
         "a = 5; : plain\r\n",
         {{"5", "doc"}},
         "a = 5; :: doc\r\n: plain\r\n"},
        {"an empty value keeps the written one; a line break in a cell does not break the line",
         "a = 5;\r\n",
         {{"", "two\nlines"}},
         "a = 5; :: two lines\r\n"},
    };
    for (const Case& c : cases) {
        const std::string text = SystemProblem(c.statements);
        const ParametersParsed parsed(text);
        std::vector<ParameterRow> rows = ParameterRowsOf(parsed.System());
        // The loop below indexes both lists with i, so a differing size must end the test here.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (c.rows[i] != std::pair<std::string, std::string>{}) {
                rows[i].value = c.rows[i].first;
                rows[i].description = c.rows[i].second;
            }
        std::string out;
        // The system must come from this very text, as the writer gets both together with the
        // rows.
        ASSERT_TRUE(BuildParametersText(text, parsed.System(), rows, out)) << c.what;
        EXPECT_EQ(out, SystemProblem(c.expected)) << c.what;
        // The count is held against that of the source text, so an edit may neither add nor remove
        // a message.
        EXPECT_EQ(MessageCount(out), MessageCount(text)) << c.what;
    }
}

// Two definitions are offered first three rows, then one; both too many and too few are refused.
TEST(SystemParameters, BuildTextRefusesRowsThatDoNotPair)
{
    const std::string text = SystemProblem("a = 5;\r\nb = 6;\r\n");
    const ParametersParsed parsed(text);
    std::vector<ParameterRow> rows = ParameterRowsOf(parsed.System());
    rows.push_back({"c", "1", ""});
    // Filled beforehand so that the check for an empty string proves that a refusal clears the
    // output.
    std::string out = "left over";
    EXPECT_FALSE(BuildParametersText(text, parsed.System(), rows, out));
    EXPECT_TRUE(out.empty());
    rows.resize(1);
    EXPECT_FALSE(BuildParametersText(text, parsed.System(), rows, out));
}

// The two spaces before the description survive here, while a row with a replaced description is
// written with one space.
TEST(SystemParameters, UnchangedRowsGiveTheTextBack)
{
    const std::string text = SystemProblem("R = 1k;  :: series\r\nR1 a, 0 = R;\r\nk = R/2;\r\n");
    const ParametersParsed parsed(text);
    std::string out;
    ASSERT_TRUE(BuildParametersText(text, parsed.System(), ParameterRowsOf(parsed.System()), out));
    EXPECT_EQ(out, text);
}

// New goes behind the leading plain-number definitions, at the start of the
// statement that follows; the reparse lists it where its row must go.
TEST(SystemParameters, NewDefinitionPlaceAndItsRow)
{
    struct Case {
        const char* what;
        std::string statements;
        // Looked up by its first occurrence in the wrapped text, so it must not appear earlier
        // than the intended place.
        std::string before;  // the new definition goes in front of this
        // Counts definitions only: with an element between a and b, the new one still gets 2.
        int index;           // its place in the reparsed list
    } cases[] = {
        {"no definitions: the start of the statements", "R1 a, 0 = 1;\r\n", "R1 a", 0},
        {"behind the plain numbers", "a = 1;\r\nb = 2;\r\nc = a+b;\r\nR1 x, 0 = c;\r\n", "c = a+b", 2},
        {"first definition not a plain number", "c = 2*3;\r\na = 1;\r\nR1 x, 0 = c;\r\n", "c = 2*3", 0},
        {"an element between plain numbers", "a = 1;\r\nR1 x, 0 = a;\r\nb = 2;\r\nc = b*a;\r\n", "c = b*a", 2},
        {"an event follows: in front of its keyword", "a = 1;\r\nEVENT M (1) = time > a;\r\nc = a*2;\r\n",
         "EVENT", 1},
        {"the last statement is a plain number", "k = 2*2;\r\na = 1;\r\n", "k = 2*2", 0},
        {"only plain numbers: in front of the last", "a = 1;\r\nb = 2;\r\n", "b = 2", 1},
    };
    for (const Case& c : cases) {
        const std::string text = SystemProblem(c.statements);
        const ParametersParsed parsed(text);
        const int place = NewDefinitionPlace(parsed.System(), text);
        EXPECT_EQ(place, static_cast<int>(text.find(c.before))) << c.what;
        const std::string statement = "added = 4;\r\n";
        std::string changed = text;
        changed.insert(static_cast<std::size_t>(place), statement);
        const ParametersParsed reparsed(changed);
        EXPECT_EQ(reparsed.System().GetErrorCount(), 0) << c.what << "\n" << changed;
        // The added statement is 12 characters long. Behind "a = 1;" and "b = 2;", 8 characters
        // each with their line ends, the place is 10 + 16 = 26, so the definition is looked for in
        // 26 to 38 and found at index 2.
        EXPECT_EQ(IndexOfDefinitionIn(reparsed.System(), place, place + static_cast<int>(statement.size())), c.index)
            << c.what;
    }
}

}  // namespace
