/*
 * Pins the texts of messages and descriptions and the rules for reading them: the severity of a
 * code, the filling of {} placeholders and the place of each description group in MessageTable.
 * Templates are looked up by code and descriptions by table index, and both lookups answer an
 * empty string where there is no text. Group starts and word list lengths must stay in step. Texts
 * are compared exactly, so a new wording needs a change here too.
 */
#include <gtest/gtest.h>

#include <string>

#include "language/ErrorProcessor.h"
#include "language/MessageTable.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace {

TEST(Messages, SeverityFollowsTheCodeRange)
{
    // The rows sit on both sides of each border: 5 is still a warning, 6 to 74 are errors, and 75
    // begins the fatal codes. A new code must fall into the range of its severity.
    const std::pair<int, int> cases[] = {
        {0, SeverityWarning}, {1, SeverityWarning}, {5, SeverityWarning}, {6, SeverityError},
        {7, SeverityError},   {74, SeverityError},  {75, SeverityFatal},  {76, SeverityFatal},
        {95, SeverityFatal},
    };
    for (const auto& [code, severity] : cases)
        EXPECT_EQ(SeverityOfCode(code), severity) << code;
}

TEST(Messages, TextsByCode)
{
    // Codes 0 and 6 have no text, and -1 and 96 lie outside the texts. EXPECT_STREQ tells null
    // from "", so a null answer would fail these rows.
    const std::pair<MessageCode, const char*> cases[] = {
        {0, ""},
        {6, ""},
        {75, "Submodels nest deeper than {} levels"},
        {1, "STEP statement is meaningless in the case of the 'Response to initial state' operator function"},
        {3, "Outputs of operator functions '{}' and '{}'do not match"},
        {50, "If the function is already specified,  its specification cannot be given in an external file"},
        {74, "Submodel '{}' has been defined already"},
        {76, "Invalid character"},
        {msg::Expected, "{} expected"},
        {msg::UnknownSection, "Unknown section of MORVEX input data"},
        {89, "Title (*:) should preceede the '*SYSTEM' statement"},
        {95, "Transfer block (type BT) specification expected"},
        {-1, ""},
        {96, ""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(GetMessageTemplate(code), text) << code;
}

TEST(Messages, PlaceholdersFillInOrder)
{
    struct Case {
        MessageCode code;
        std::vector<std::string> args;
        const char* expected;
    };
    // The rows give as many arguments as placeholders, too few, or too many. With F1 alone the
    // second {} stays in the text, and an argument without a placeholder is dropped.
    const Case cases[] = {
        {msg::Expected, {"';' (semicolon)"}, "';' (semicolon) expected"},
        {msg::OutputsDoNotMatch, {"F1"}, "Outputs of operator functions 'F1' and '{}'do not match"},
        {msg::OutputsDoNotMatch, {"F1", "F2"}, "Outputs of operator functions 'F1' and 'F2'do not match"},
        {msg::UnexpectedEndOfFile, {"extra"}, "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        // The formatter writes into the string behind its pointer, so each case works on a copy of
        // the template.
        std::string text = GetMessageTemplate(c.code);
        utils::Formatter formatter(&text);
        for (const auto& arg : c.args)
            formatter.Arg(arg);
        EXPECT_EQ(text, c.expected);
    }
    std::string count = GetMessageTemplate(msg::ArgumentCountExpected);
    utils::Formatter(&count).FillPlaceholderWithInt(2);
    EXPECT_EQ(count, "2 argument(s) expected");
}

TEST(Messages, SeverityPrefixes)
{
    EXPECT_STREQ(GetSeverityPrefix(SeverityOfCode(5)), "Warning: ");
    EXPECT_STREQ(GetSeverityPrefix(SeverityOfCode(7)), "Error: ");
    // 78 is a fatal code but shares its prefix with plain errors, so the prefix does not tell the
    // two apart.
    EXPECT_STREQ(GetSeverityPrefix(SeverityOfCode(78)), "Error: ");
    EXPECT_STREQ(GetSeverityPrefix(SeverityRunTime), "Run-time error: ");
    EXPECT_STREQ(GetSeverityPrefix(4), "");
}

// Each description group has the length of its word list and ends with a
// null entry, so description i belongs to word i.
TEST(Messages, DescriptionGroupsMatchTheirWordLists)
{
    // start is an index into MessageTable, count the length of the matching word list. The texts
    // expected at both ends reveal a group whose start has shifted.
    struct Group {
        int start;
        int count;
        const char* first;
        const char* last;
    };
    const Group groups[] = {
        {OperatorDescriptionStart, OperatorCount, "addition", "differentiation"},
        {FunctionDescriptionStart, FunctionCount, "sinus", "random number generator with normal distribution"},
        {BlockDescriptionStart, BlockTypeCount, "explicit block", "sample&hold block"},
        {OperationDescriptionStart, OperationCount, "summator", "differentiator"},
        {ControlParameterDescriptionStart, ControlParameterNameCount, "permitted relative solution error",
         "hold analysis results rather than print them to the result file"},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.first);
        // A word added without a description makes this loop meet the closing null at the last i.
        // A description added without a word fails below instead, as the entry at start + count is
        // then not null.
        for (int i = 0; i < g.count; ++i)
            EXPECT_NE(MessageTable[g.start + i], nullptr) << i;
        EXPECT_EQ(MessageTable[g.start + g.count], nullptr);
        EXPECT_STREQ(MessageTable[g.start], g.first);
        EXPECT_STREQ(MessageTable[g.start + g.count - 1], g.last);
    }
    EXPECT_EQ(MessageTable[115], nullptr);  // the operator group's second null
    EXPECT_STREQ(GetMessageTableEntry(114), "");
    // Samples from inside the groups guard against exchanged entries that leave both ends in
    // place.
    EXPECT_STREQ(GetMessageTableEntry(OperatorDescriptionStart + 1), "substraction");
    EXPECT_STREQ(GetMessageTableEntry(FunctionDescriptionStart + 22), "unary minus");
    EXPECT_STREQ(GetMessageTableEntry(FunctionDescriptionStart + 3), "contangents");
    EXPECT_STREQ(GetMessageTableEntry(ControlParameterDescriptionStart + 14), "prediction damping factor of order 6");
    EXPECT_STREQ(GetMessageTableEntry(MessageTableSize), "");
    EXPECT_STREQ(GetMessageTableEntry(-1), "");
}

TEST(Messages, CommandDescriptionsAndItemFormats)
{
    // Formats come back with their {} open. Filled with EPS and the first control parameter text,
    // the last one reads "computational control parameter EPS - permitted relative solution
    // error".
    const std::pair<int, const char*> cases[] = {
        {CommandDescriptionStart + 0, "specification of nonlinear analysis"},
        {CommandDescriptionStart + 3, "time respones of operator functions"},
        {CommandDescriptionStart + 6, "specification of optimization problem"},
        {CommandDescriptionStart + 18, "specification of range for frequency response of operator functions"},
        {describe::StandardParameter, "standard parameter {}"},
        {describe::ElementOfType, "physical element of type {} ({})"},
        {describe::EvaluatedVariable, "evaluated variable"},
        {describe::CatalogNotFound, "catalog '{}' not found"},
        {describe::ComponentFromCatalog, "component model parameters from catalog file '{}'"},
        {describe::SectionStart, "beginning of the input data section {} ({})"},
        {describe::Command, "command {} ({})"},
        {describe::ControlParameter, "computational control parameter {} - {}"},
    };
    for (const auto& [index, text] : cases)
        EXPECT_STREQ(GetMessageTableEntry(index), text) << index;
    // Unlike the groups above, this part runs to the end of the table without a closing null. The
    // raw table is read because GetMessageTableEntry would hide a null behind "".
    for (int i = CommandDescriptionStart; i < MessageTableSize; ++i)
        EXPECT_NE(MessageTable[i], nullptr) << i;
}

} // namespace
