/*
 * Runs the analyser on short pieces of EDIF text and checks where it stops, what it reports and
 * what it throws. An ImportRun feeds the text to an analyser and records its messages; a test
 * calls one step, then looks at the scanner's current token and the recorded entries. The version
 * texts start after the opening parenthesis, because CheckVersion begins at the keyword.
 */
#include <gtest/gtest.h>

#include <string>

#include "EdifTestSupport.h"

using namespace vexdesk::edif;

TEST(EdifAnalyser, SkipListStopsAtTheCloseOfTheCurrentList)
{
    struct Case {
        const char* text;
        int kindAfter;
        const char* textAfter;
    };
    // Nested lists are passed whole: in the first text the scan goes past the parentheses after d
    // and "e" and rests on the one after f, without consuming it. Text that never closes the list
    // stops at the end.
    const Case cases[] = {
        {"a \"b\" (c (d) \"e\") f) g", tkClose, ")"},
        {") g", tkClose, ")"},
        {"(a (b (c", tkEnd, ""},
        {"", tkEnd, ""},
        {"a b c", tkEnd, ""},
    };
    for (const Case& c : cases) {
        edif_test::ImportRun run(c.text);
        run.analyser.SkipList();
        EXPECT_EQ(run.analyser.Scanner().GetKind(), c.kindAfter) << c.text;
        EXPECT_EQ(run.analyser.Scanner().GetText(), c.textAfter) << c.text;
    }
}

TEST(EdifAnalyser, SkipListTakesAMillionNestedLists)
{
    // At this depth a skip that recursed once per list could exhaust the stack.
    constexpr std::size_t depth = 1000000;
    std::string text(depth, '(');
    text += "x";
    text += std::string(depth, ')');
    text += ") tail";
    edif_test::ImportRun run(text);
    run.analyser.SkipList();
    EXPECT_EQ(run.analyser.Scanner().GetKind(), tkClose);
    // The openers take offsets 0 to depth - 1, x takes depth, and the matching closers run up to 2
    // * depth, so the unmatched one comes next.
    EXPECT_EQ(run.analyser.Scanner().GetPosition().from, static_cast<int>(2 * depth + 1));
}

TEST(EdifAnalyser, VersionCheck)
{
    struct Case {
        const char* text;
        bool passes;
        const char* message;
    };
    // A number that is missing, too large or not a number counts as 0, while 1x counts as 1.
    // Further items after the third are skipped.
    const Case cases[] = {
        {"edifVersion 1 1 0)", true, ""},
        {"EDIFVERSION 1 1 0 (extra) more)", true, ""},
        {"edifVersion 2 0 0)", false, "EDIF version 2.0.0 not supported"},
        {"edifVersion one 1 0)", false, "EDIF version 0.1.0 not supported"},
        {"edifVersion 1)", false, "EDIF version 1.0.0 not supported"},
        {"edifVersion 1x 1 0)", true, ""},
        {"edifVersion 99999999999 1 0)", false, "EDIF version 0.1.0 not supported"},
    };
    for (const Case& c : cases) {
        edif_test::ImportRun run(c.text);
        if (c.passes) {
            EXPECT_NO_THROW(run.analyser.CheckVersion(1, 1, 0)) << c.text;
            EXPECT_TRUE(run.context.processor.entries.empty()) << c.text;
            EXPECT_EQ(run.analyser.Scanner().GetKind(), tkClose) << c.text;
            continue;
        }
        try {
            run.analyser.CheckVersion(1, 1, 0);
            ADD_FAILURE() << c.text;
        } catch (const edif_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // Stops here on a mismatch, since entries[0] below needs an entry.
        ASSERT_EQ(run.context.processor.Ids(), std::vector<unsigned int>{IDS_EDIF_VERSION_NOT_SUPPORTED}) << c.text;
        EXPECT_EQ(run.context.processor.entries[0].text, c.message);
        EXPECT_EQ(run.context.processor.GetWarningCount(), 1);
    }
}

TEST(EdifAnalyser, CellsAreFoundIgnoringCaseFirstOfEqualNames)
{
    edif_test::ImportRun run("");
    CEdifCellList& cells = run.analyser.Cells();
    // This reference has to stay valid while 102 more cells are added.
    EdifDesign& first = cells.Add("Top");
    first.poles = {"A"};
    cells.Add("SUB");
    cells.Add("TOP").poles = {"B"};
    for (int i = 0; i < 100; ++i)
        cells.Add("CELL" + std::to_string(i));
    EXPECT_EQ(cells.Find("top"), &first);
    EXPECT_EQ(cells.Find("sub"), &cells.Cells()[1]);
    EXPECT_EQ(cells.Find("cell42")->name, "CELL42");
    EXPECT_EQ(cells.Find("TOP2"), nullptr);
    // The later "TOP" became a cell of its own and did not overwrite these poles.
    EXPECT_EQ(first.poles, std::vector<std::string>{"A"});
}

TEST(EdifAnalyser, WithoutATablePartTypesAreRefused)
{
    edif_test::ImportRun run("");
    run.analyser.ReadMapping();
    try {
        run.analyser.ResolvePartType("RES");
        ADD_FAILURE();
    } catch (const edif_error& error) {
        EXPECT_EQ(std::string(error.what()), "Interrupted on user's request");
    }
}
