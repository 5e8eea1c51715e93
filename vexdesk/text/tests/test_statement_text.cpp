/*
 * Tests the wrapping of statement text and the edits that insert, replace and delete commands in a
 * text buffer. The wrap width and hanging indent come from a source shared by the whole program,
 * so a test that sets one clears it again. The last test parses statements wrapped at many widths
 * and compares the result with the parse of the unwrapped text.
 */
#include "vexdesk/text/StatementText.h"

#include <gtest/gtest.h>

#include <string>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/TextFile.h"
#include "utils/WrapText.h"

namespace {

using vexdesk::StatementFormat;
using vexdesk::TextSpan;

// The destructor clears the source rather than bringing back an earlier one: when an inner scope
// ends, the default holds, not the outer format.
struct FormatScope {
    explicit FormatScope(StatementFormat format)
    {
        vexdesk::SetStatementFormatSource([format] { return format; });
    }
    ~FormatScope() { vexdesk::SetStatementFormatSource(nullptr); }
};

TEST(StatementText, WrapsAtTheFormatReadAtEachCall)
{
    int width = 20;
    // Holds width by reference, so a new value counts at the next call. A failed ASSERT before the
    // source is cleared would return and leave it reading a dead variable.
    vexdesk::SetStatementFormatSource([&width] { return StatementFormat{width, 4}; });
    const std::string text = "PRINT alpha, beta, gamma, delta, epsilon";
    EXPECT_EQ(vexdesk::WrapStatementText(text, 0), utils::WrapText(text, 20, 4, 0, true));
    // The text has 40 characters, twice the width; equality alone would also hold if neither
    // function wrapped.
    EXPECT_NE(vexdesk::WrapStatementText(text, 0).find("\r\n    "), std::string::npos);
    width = 80;
    EXPECT_EQ(vexdesk::WrapStatementText(text, 0), text);
    // Columns already used on the first line count.
    width = 20;
    EXPECT_EQ(vexdesk::WrapStatementText("R1 alpha beta gamma = 1k;", 12),
              utils::WrapText("R1 alpha beta gamma = 1k;", 20, 4, 12, true));
    vexdesk::SetStatementFormatSource(nullptr);
    EXPECT_EQ(vexdesk::GetStatementFormat().width, 60);
    EXPECT_EQ(vexdesk::GetStatementFormat().hangingIndent, 2);
}

TEST(StatementText, FinishInsertsNewCommandsAndReplacesOldOnes)
{
    FormatScope scope({60, 2});
    // An empty span inserts the command with its own semicolon and line break. A filled one, such
    // as 6 to 13 over "TR 0 1;", covers the old semicolon and leaves the comment after it.
    struct Row {
        const char* buffer;
        TextSpan span;
        const char* command;
        const char* expected;
    } rows[] = {
        {"*TR;\r\nRUN;\r\n", {6, 6}, "TR 0 1", "*TR;\r\nTR 0 1;\r\nRUN;\r\n"},
        {"*TR;\r\nTR 0 1; : old\r\nRUN;", {6, 13}, "TR 0 5", "*TR;\r\nTR 0 5; : old\r\nRUN;"},
        {"", {0, 0}, "RUN", "RUN;\r\n"},
    };
    for (const Row& row : rows) {
        utils::CTextFile buffer(row.buffer);
        ASSERT_TRUE(vexdesk::FinishCommandText(buffer, row.span, row.command)) << row.buffer;
        EXPECT_EQ(std::string(buffer.GetData()), row.expected) << row.buffer;
    }
    // "PRINT a, b," takes 11 columns and " c," would pass 12, so the rest moves to a line indented
    // by 2.
    FormatScope narrow({12, 2});
    utils::CTextFile buffer("");
    ASSERT_TRUE(vexdesk::FinishCommandText(buffer, {0, 0}, "PRINT a, b, c, d"));
    EXPECT_EQ(std::string(buffer.GetData()), "PRINT a, b,\r\n  c, d;\r\n");
}

TEST(StatementText, DeleteTakesTheRestOfTheLineAndItsBreak)
{
    // In the first row the deletion runs on from 11 over blanks, comment and one CR LF, so the
    // empty line stays. A statement on the same line stops it.
    struct Row {
        const char* buffer;
        TextSpan span;
        const char* expected;
    } rows[] = {
        {"A;\r\nTR 0 1;  : comment\r\n\r\nRUN;", {4, 11}, "A;\r\n\r\nRUN;"},
        {"A;\nTR 0 1;\n  RUN;", {3, 10}, "A;\n  RUN;"},
        {"TR 0 1; RUN;", {0, 7}, "RUN;"},
        {"TR 0 1; :: last", {0, 7}, ""},
        {"TR 0 1;\t:a\r\n", {0, 7}, ""},
    };
    for (const Row& row : rows) {
        utils::CTextFile buffer(row.buffer);
        ASSERT_TRUE(vexdesk::DeleteCommandText(buffer, row.span)) << row.buffer;
        EXPECT_EQ(std::string(buffer.GetData()), row.expected) << row.buffer;
    }
}

TEST(StatementText, SkipStopsAfterOneLineFeed)
{
    // The line feed at offset 12 ends the skip at 13, before the second one.
    utils::CTextFile buffer("x; \t: c : d\r\n\n y");
    int position = 2;
    vexdesk::SkipBlanksAndComments(buffer, position);
    EXPECT_EQ(position, 13);
    position = 16;  // the end
    vexdesk::SkipBlanksAndComments(buffer, position);
    EXPECT_EQ(position, 16);
}

// The value texts of a parsed problem's elements and blocks with their blanks
// and line breaks taken out: what a reparse must keep.
std::string Shape(const std::string& text)
{
    CProblemInfo* problem = ParseProblemText(text, "wrap.prb");
    problem->AddRef();
    const CSystemInfo& system = *problem->system;
    // Leading with the error count shows a wrap that breaks the syntax even where names and values
    // still match.
    std::string shape = std::to_string(system.GetErrorCount()) + "|";
    auto squeeze = [](const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != ' ' && c != '\r' && c != '\n')
                out += c;
        return out;
    };
    for (const ElementRecord* e : system.elements)
        shape += e->name + "=" + squeeze(e->value.text) + ";";
    for (const BlockRecord* b : system.blocks)
        shape += b->name + "=" + squeeze(b->expression.text) + ";";
    for (const ParameterItem* d : system.definitions)
        shape += d->name + "=" + squeeze(d->value.text) + ";";
    problem->SafeDelete();
    problem->Release();
    return shape;
}

TEST(StatementText, WrappedStatementsReparseUnchanged)
{
    const char* statements[] = {
        "R1 node_alpha node_beta = 1.5k * (1 + 0.002 * (temp - 27));",
        "BS1 out_signal = sin(2 * pi * 50 * time) + 0.25 * cos(2 * pi * 150 * time);",
        "gain_factor = 10, 20, 30, 40, 50, 60, 70;",
        "E1 in 0 = 12;",
    };
    for (const char* statement : statements) {
        const std::string plain = std::string("*SYSTEM;\r\n") + statement + "\r\n*END;\r\n";
        const std::string expected = Shape(plain);
        // Each width can move the breaks to other places in the statement.
        for (int width = 10; width <= 60; ++width) {
            FormatScope scope({width, 2});
            const std::string wrapped =
                std::string("*SYSTEM;\r\n") + vexdesk::WrapStatementText(statement, 0) + "\r\n*END;\r\n";
            EXPECT_EQ(Shape(wrapped), expected) << "width " << width << ": " << wrapped;
        }
    }
}

}  // namespace
