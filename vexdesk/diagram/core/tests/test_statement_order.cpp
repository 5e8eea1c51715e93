// Which statements a statement depends on, the order they are written in,
// and the heads of fresh texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"

namespace {

using vexdesk::modeltext::LinkStatementDependencies;
using vexdesk::modeltext::SortStatementsByDependency;
using vexdesk::modeltext::StatementRecord;

// Each record gets its statement, its name, an empty dependency list and a flag that is true when
// the statement holds a '/'. "X1 a, b / AMP K=R1;" is thus marked as a submodel statement and "R1
// a-b = 2;" is not. Records keep the order of the list, so a test can name them by index.
std::vector<StatementRecord> OrderRecords(const std::vector<std::pair<std::string, std::string>>& statements)
{
    std::vector<StatementRecord> records;
    for (const auto& [name, statement] : statements)
        records.push_back({statement, name, {}, statement.find('/') != std::string::npos});
    return records;
}

TEST(StatementDependencies, NamesAreReadWholeAndOncePerName)
{
    // Names that contain one another stand together here: R, R1 and R_LOAD. A scan that stopped
    // early at a digit or an underscore would link the wrong one.
    const std::vector<std::pair<std::string, std::string>> named = {
        {"R_LOAD", "R_LOAD a-b = 1k;"}, {"R1", "R1 a-b = 2;"},    {"SIN", "SIN a = 1;"},
        {"X1", "X1 a, b / AMP K=R1;"},  {"C1", "C1 a = 1u;"},     {"R", "R a = 1;"},
    };
    struct Case {
        const char* statement;
        std::vector<std::string> dependencies;
    };
    // Where two are found, C1 is expected before R1 although C1 is record 4 and R1 is record 1,
    // and R1 also comes first in the expression. The dependency list therefore follows the names,
    // not the records or the text.
    const Case cases[] = {
        {"E1 a = I.R_LOAD*2;", {"R_LOAD"}},             // prefix and dot: the name after it
        {"E1 a = R_LOAD1 + R_LOA;", {}},                 // underscores and digits read whole
        {"E1 a = sin(1) + SIN (2);", {}},                // a function call is no dependency
        {"E1 a = R1.X + MOD.V.C1;", {"C1", "R1"}},       // not a prefix: the name itself; set order
        {"E1 a = r1 + R1 + c1;", {"C1", "R1"}},          // two cases count once
        {"E1 a b c = 5;", {}},                           // nothing after '='
        {"E1 a b c;", {}},                               // no '=' at all
        {"E1 a = 2*R;", {"R"}},                          // digits before a name are skipped
        {"E1 a = I.X1.OUT;", {"X1"}},                    // the first part of a dotted chain
    };
    for (const Case& c : cases) {
        std::vector<StatementRecord> records = OrderRecords(named);
        // The statement under test goes in last, so records.back() is the one to look at after
        // linking.
        records.push_back({c.statement, "E1", {}, false});
        LinkStatementDependencies(records);
        std::vector<std::string> found;
        // Dependencies are indices into the same vector; they are turned back into names to
        // compare.
        for (std::size_t index : records.back().dependencies)
            found.push_back(records[index].name);
        EXPECT_EQ(found, c.dependencies) << c.statement;
    }
}

// Names match without regard to case, so K and k are the same key and the later record, index 1,
// takes it.
TEST(StatementDependencies, SubmodelsLookAfterTheSlashAndLaterNamesWin)
{
    std::vector<StatementRecord> records = OrderRecords({
        {"K", "K a = 1;"}, {"k", "k b = 2;"}, {"X1", "X1 a=1, b / AMP K;"}, {"E1", "E1 a = E1 + 1;"}});
    LinkStatementDependencies(records);
    // X1's '=' comes before its '/': only what follows the slash counts.
    EXPECT_EQ(records[2].dependencies, (std::vector<std::size_t>{1}));
    // E1 names itself and keeps its own index 3 as a dependency. The self reference is not dropped
    // when linking, which lets the sort report it as a cycle.
    EXPECT_EQ(records[3].dependencies, (std::vector<std::size_t>{3}));
}

// The expected order is that of a depth-first walk: roots in record order, dependencies in list
// order, each record written after what it depends on. In "shared", record 0 first brings in 2,
// then comes itself, and record 1 finds 2 already written: 2, 0, 1. A dependency still being
// visited is passed over, so a cycle yields every record once and only clears the flag.
TEST(StatementSort, PostOrderInRecordOrderAndCycles)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::size_t>> dependencies;
        std::vector<std::size_t> order;
        bool noCycle;
    };
    const Case cases[] = {
        {"independent", {{}, {}, {}}, {0, 1, 2}, true},
        {"chain", {{1}, {2}, {}}, {2, 1, 0}, true},
        {"dependency list order", {{2, 1}, {}, {}}, {2, 1, 0}, true},
        {"shared", {{2}, {2}, {}}, {2, 0, 1}, true},
        {"two-cycle", {{1}, {0}}, {1, 0}, false},
        {"self", {{0}, {}}, {0, 1}, false},
        {"cycle behind", {{1}, {2}, {1}}, {2, 1, 0}, false},
        {"empty", {}, {}, true},
    };
    for (const Case& c : cases) {
        std::vector<StatementRecord> records(c.dependencies.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i].dependencies = c.dependencies[i];
        // Starts as the opposite of the expected value, so a sort that never sets the flag fails
        // in both directions.
        bool noCycle = !c.noCycle;
        EXPECT_EQ(SortStatementsByDependency(records, &noCycle), c.order) << c.what;
        EXPECT_EQ(noCycle, c.noCycle) << c.what;
    }
}

TEST(StatementSort, LongChainNeedsNoCallStack)
{
    // Record i depends on i + 1, so the walk from record 0 goes 200000 deep before it can write
    // anything. One recursive call per record could exhaust the stack at that depth. The last
    // record must come out first and record 0 last.
    const std::size_t count = 200000;
    std::vector<StatementRecord> records(count);
    for (std::size_t i = 0; i + 1 < count; ++i)
        records[i].dependencies = {i + 1};
    const std::vector<std::size_t> order = SortStatementsByDependency(records, nullptr);
    ASSERT_EQ(order.size(), count);
    EXPECT_EQ(order.front(), count - 1);
    EXPECT_EQ(order.back(), 0u);
}

TEST(TextHeader, ProblemAndSubmodelHeads)
{
    struct Case {
        bool withEnd;
        const char* name;
        const char* title;
        const char* poles;
        const char* text;
    };
    // An empty name gives a problem head, any other name a submodel head with the name in
    // capitals. An empty title still leaves "*: " in a problem but drops the whole "::" line in a
    // submodel. Without poles "X;" takes their place.
    const Case cases[] = {
        {true, "", "", "", "*: \r\n*SYSTEM;\r\n*END;\r\n"},
        {false, "", "Low pass", "", "*: Low pass\r\n*SYSTEM;\r\n"},
        {true, "amp", "", "", "AMP\r\nX;\r\nEO@;\r\n"},
        {false, "amp_2", "Stage", "IN,\r\nOUT;\r\n", ":: Stage\r\nAMP_2\r\nIN,\r\nOUT;\r\n"},
    };
    for (const Case& c : cases) {
        // The buffer starts with other text, which the header must replace rather than extend.
        utils::CTextFile text("left over");
        vexdesk::modeltext::WriteTextHeader(text, c.withEnd, c.name, c.title, c.poles);
        EXPECT_EQ(std::string(text.GetData(), static_cast<std::size_t>(text.GetLength())), c.text) << c.text;
    }
}

}  // namespace
