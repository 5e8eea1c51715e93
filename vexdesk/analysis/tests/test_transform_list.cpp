#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AnalysisWriters.h"
#include "vexdesk/analysis/TransformList.h"

namespace vexdesk {
namespace {

// L1 is written in series with R1; J1 is a current source, BS1 an explicit
// block, BT1 a transfer block.
const char* const kListSystem =
    "*: t\r\n*SYSTEM;\r\nnum / POLY / 1;\r\nden / POLY / 1, 1m;\r\nE1 in = 1;\r\nJ1 0, a = 1m;\r\n"
    "R1 in, a = 1k;\r\nL1 -R1 = 1m;\r\nC1 a = 1u;\r\nR2 a = 1k;\r\nBS1 x = 2 * V.a;\r\n"
    "BT1 y = 1 * num / den (x);\r\n";

std::string ListSections(const std::string& sections) { return std::string(kListSystem) + "\r\n" + sections + "*END;\r\n"; }

SymbolRef Resolved(CSystemInfo& system, const std::string& text)
{
    return system.ResolveVariable(text, INT_MAX, TextPosition(), nullptr);
}

void ExpectNoMessages(const Problem& problem)
{
    for (const MessageRecord& message : problem.System().messages)
        ADD_FAILURE() << message.code << " " << message.text;
}

TEST(TransformList, NextTransformName)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"H", "H2"},   {"H1", "H2"},  {"H9", "H10"},   {"H19", "H20"},       {"", "2"},
        {"7", "71"},   {"12", "13"},  {"H007", "H8"},  {"FV", "FV2"},        {"H1a", "H1a2"},
        {"H99999999999999999999", "H100000000000000000000"},
    };
    for (const auto& [text, next] : cases)
        EXPECT_EQ(NextTransformName(text), next) << text;
}

TEST(TransformList, ResponsesAndSourcesFollowTheLanguage)
{
    Problem problem(ListSections("*PZ;\r\nTRAN H = V.C1 / E1;\r\nRUN;\r\n"));
    ExpectNoMessages(problem);
    CSystemInfo& system = problem.System();
    struct Case {
        const char* text;
        bool response;
        bool source;
    };
    const std::vector<Case> cases = {
        {"a", true, false},      // a node
        {"0", true, false},      // the reference node
        {"V.C1", true, false},   // class Y across variable
        {"V.R2", true, false},   // class Z across variable, not in series
        {"V.L1", false, false},  // written in series
        {"I.R2", true, false},   // class Z through variable
        {"I.C1", false, false},  // class Y through variable
        {"E1", false, true},
        {"J1", false, true},
        {"R1", false, false},  // a resistor is no source
        {"BS1", false, true},
        {"BT1", false, false},
        {"time", false, false},
        {"nothing", false, false},
    };
    for (const Case& c : cases) {
        const SymbolRef ref = Resolved(system, c.text);
        EXPECT_EQ(IsValidResponse(system, ref), c.response) << c.text << " kind " << ref.kind;
        EXPECT_EQ(IsValidImpulseSource(system, ref), c.source) << c.text << " kind " << ref.kind;
    }
    for (const int kind : {skSourceE, skSourceJ, skBsNode})
        EXPECT_TRUE(IsValidImpulseSource(system, SymbolRef(kind, 0, 0, 0))) << kind;
    EXPECT_FALSE(IsValidImpulseSource(system, SymbolRef(skInputInit, -1, 0, 0)));

    // What the page accepts, TRAN reads back without a message.
    for (const Case& c : cases)
        if (c.response) {
            Problem again(ListSections(std::string("*PZ;\r\nTRAN H = ") + c.text + " / E1;\r\nRUN;\r\n"));
            ExpectNoMessages(again);
        }
}

TEST(TransformList, LoadsTheTranBeforeTheRun)
{
    Problem problem(ListSections("*PZ;\r\nTRAN A = V.C1 / E1;\r\nRUN;\r\n"
                             "TRAN H1 = V.C1 / E1 COEF, H2 = V.R2 / INIT, H3 = BT1;\r\nRUN;\r\n"));
    ExpectNoMessages(problem);
    const int run = problem->GetCommandCount() - 1;
    CTransformList list(problem.problem, run);
    EXPECT_EQ(list.Load(), run - 1);
    ASSERT_EQ(list.Size(), 3u);

    using Row = std::array<std::string, 4>;
    EXPECT_EQ(list.RowTexts(0), (Row{"H1", "V.C1", "E1", "yes"}));
    EXPECT_EQ(list.RowTexts(1), (Row{"H2", "V.R2", "INIT", ""}));
    EXPECT_EQ(list.RowTexts(2), (Row{"H3", "BT1", "", ""}));

    TransformFields h1 = list.FieldsOf(0);
    EXPECT_EQ(h1.name, "H1");
    EXPECT_EQ(h1.response, "V.C1");
    EXPECT_EQ(h1.source, "E1");
    EXPECT_EQ(h1.kind, tkFromSource);
    EXPECT_TRUE(h1.coef);
    TransformFields h2 = list.FieldsOf(1);
    EXPECT_EQ(h2.kind, tkInitialState);
    EXPECT_EQ(h2.source, "INIT");
    TransformFields h3 = list.FieldsOf(2);  // name = reference: the edits stay empty
    EXPECT_EQ(h3.response, "");
    EXPECT_EQ(h3.source, "");
    for (std::size_t i = 0; i < list.Size(); ++i)
        EXPECT_TRUE(list.IsComplete(i)) << i;

    // Unchanged, the TRAN is written as it was read.
    EXPECT_EQ(WriteTranCommand(list.ToData().transforms, MainSystemNamer(problem.System())),
              "TRAN H1=V.C1/E1 COEF, H2=V.R2/INIT, H3=BT1");

    // A new analysis and a problem without TRAN start with one empty row.
    for (const int position : {problem->GetCommandCount(), 0}) {
        CTransformList fresh(problem.problem, position);
        EXPECT_EQ(fresh.Load(), -1);
        ASSERT_EQ(fresh.Size(), 1u);
        EXPECT_EQ(fresh.RowTexts(0), (Row{"", "?", "?", ""}));
        EXPECT_FALSE(fresh.IsComplete(0));
    }
    // The group sheet finds the single PZ analysis itself.
    Problem single(ListSections("*PZ;\r\nTRAN FV = V.R2 / E1;\r\nRUN;\r\n"));
    CTransformList group(single.problem, -2);
    EXPECT_EQ(group.Load(), 1);
    EXPECT_EQ(group.RowTexts(0)[0], "FV");
}

TEST(TransformList, EditedFieldsAreWrittenBack)
{
    Problem problem(ListSections("*PZ;\r\nTRAN H1 = V.C1 / E1 COEF;\r\nRUN;\r\n"));
    CTransformList list(problem.problem, 2);
    list.Load();
    struct Case {
        TransformFields fields;
        std::array<std::string, 4> row;
        bool complete;
    };
    const std::vector<Case> cases = {
        {{"K", "V.R2", "J1", tkFromSource, false}, {"K", "V.R2", "J1", ""}, true},
        {{"1K", "V.R2", "J1", tkFromSource, true}, {"?", "V.R2", "J1", "yes"}, false},
        {{"K", "V.L1", "E1", tkFromSource, false}, {"K", "?", "E1", ""}, false},
        {{"K", "a", "R1", tkFromSource, false}, {"K", "a", "?", ""}, false},
        {{"K", "a", "BS1", tkFromSource, false}, {"K", "a", "BS1", ""}, true},
        // The initial state ignores the source text.
        {{"K", "I.R2", "R1", tkInitialState, false}, {"K", "I.R2", "INIT", ""}, true},
    };
    for (const Case& c : cases) {
        list.Update(0, c.fields);
        EXPECT_EQ(list.RowTexts(0), c.row) << c.fields.name << " " << c.fields.response << " " << c.fields.source;
        EXPECT_EQ(list.IsComplete(0), c.complete) << c.fields.name;
    }
}

TEST(TransformList, NewTransformCopiesAndRemoveKeepsOneRow)
{
    Problem problem(ListSections("*PZ;\r\nTRAN H1 = V.C1 / E1 COEF;\r\nRUN;\r\n"));
    CTransformList list(problem.problem, 2);
    list.Load();
    EXPECT_FALSE(list.Remove(0));  // the only row stays
    const std::size_t added = list.AddCopyOf(0);
    EXPECT_EQ(added, 1u);
    TransformFields fields = list.FieldsOf(added);
    fields.name = NextTransformName(fields.name);
    list.Update(added, fields);
    using Row = std::array<std::string, 4>;
    EXPECT_EQ(list.RowTexts(1), (Row{"H2", "V.C1", "E1", "yes"}));
    EXPECT_EQ(list.AddCopyOf(std::nullopt), 2u);  // without a current row: an empty record
    EXPECT_EQ(list.RowTexts(2), (Row{"", "?", "?", ""}));

    EXPECT_EQ(list.Remove(2), std::optional<std::size_t>(1));  // the last of three: the previous one
    EXPECT_EQ(list.Remove(0), std::optional<std::size_t>(0));  // else the next one moves up
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.RowTexts(0)[0], "H2");
}

TEST(TransformList, NamesAreUniqueAcrossEarlierTransforms)
{
    // The nearest TRAN is the edited analysis's own and is skipped.
    Problem problem(ListSections("*PZ;\r\nTRAN A = V.C1 / E1;\r\nRUN;\r\nTRAN B = V.C1 / E1;\r\nRUN;\r\n"
                             "TRAN H1 = V.C1 / E1;\r\nRUN;\r\n"));
    const int run = problem->GetCommandCount() - 1;
    CTransformList list(problem.problem, run);
    list.Load();
    struct Case {
        const char* name;
        bool unique;
    };
    // The name checked is the shown transform's, so it counts once itself.
    auto rename = [](CTransformList& l, std::size_t i, const std::string& name) {
        TransformFields fields = l.FieldsOf(i);
        fields.name = name;
        l.Update(i, fields);
    };
    for (const Case& c : std::vector<Case>{{"h1", true}, {"a", false}, {"B", false}, {"C", true}}) {
        rename(list, 0, c.name);
        EXPECT_EQ(list.IsNameUnique(c.name), c.unique) << c.name;
    }
    rename(list, 0, "H1");

    // The second analysis: its own TRAN is skipped, the first one counts.
    CTransformList second(problem.problem, 4);
    second.Load();
    EXPECT_TRUE(second.IsNameUnique("B"));
    rename(second, 0, "a");
    EXPECT_FALSE(second.IsNameUnique("a"));
    rename(second, 0, "H1");
    EXPECT_TRUE(second.IsNameUnique("H1"));  // a later TRAN does not count

    // Two records of one name, in any case.
    list.AddCopyOf(0);
    rename(list, 1, "h1");
    EXPECT_FALSE(list.IsNameUnique("H1"));
    EXPECT_EQ(list.IncompleteTransforms(), (std::vector<std::size_t>{0, 1}));
    rename(list, 1, "H2");
    EXPECT_EQ(list.IncompleteTransforms(), std::vector<std::size_t>{});

    // The group sheet counts its own transforms only.
    CTransformList group(problem.problem, -2);
    group.Load();
    rename(group, 0, "A");
    EXPECT_TRUE(group.IsNameUnique("A"));
}

TEST(TransformList, ChecksOnOkInOrder)
{
    Problem problem(ListSections("*PZ;\r\nTRAN H1 = V.C1 / E1, H2 = V.R2 / E1;\r\nRUN;\r\n"));
    CTransformList list(problem.problem, 2);
    list.Load();
    // The second transform renamed like the first, as typing in its row does.
    list.Update(1, {"h1", "V.R2", "E1", tkFromSource, false});
    struct Case {
        const char* name;
        const char* response;
        bool responseUsable;
        const char* source;
        bool sourceUsable;
        unsigned messageId;
        int control;
    };
    const std::vector<Case> cases = {
        {"H3", "V.C1", true, "E1", true, 0, 0},
        {"h1", "V.L1", true, "R1", true, 3160, 1106},  // the name comes first
        {"H3", "V.L1", true, "R1", true, 3169, 1122},
        {"H3", "V.R2", true, "R1", true, 3170, 1108},
        {"H3", "V.R2", true, "R1", false, 0, 0},  // a disabled source edit is not checked
        {"H3", "V.L1", false, "E1", true, 0, 0},
        {"H3", "", true, "E1", true, 3169, 1122},
    };
    for (const Case& c : cases) {
        const TransformCheck check = list.CheckFields(c.name, c.response, c.responseUsable, c.source, c.sourceUsable);
        EXPECT_EQ(check.messageId, c.messageId) << c.name << " " << c.response << " " << c.source;
        EXPECT_EQ(check.control, c.control) << c.name;
    }
    EXPECT_EQ(list.CheckFields("h1", "a", true, "E1", true).message,
              "Identifier 'h1' has been already used, please\nuse another identifier.");
}

}  // namespace
}  // namespace vexdesk
