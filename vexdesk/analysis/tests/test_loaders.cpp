/*
 * Checks the functions that fill the analysis pages and their trees from a parsed problem. Each
 * table case appends a few sections to one fixed circuit, parses the whole in a Fixture and hands
 * a command index to a loader: the index of a RUN stands for that analysis, the command count for
 * a new one. Results are turned into short strings, so the order of the entries is compared along
 * with their content. The tree tests feed loaded lists into the tree builders and compare the rows
 * as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AnalysisLoaders.h"
#include "vexdesk/analysis/AnalysisWriters.h"

namespace vexdesk {
namespace {

// Two submodels: one with storage elements, one with resistors only.
const char* const kLoaderCircuit =
    "*: loaders\r\n*SYSTEM;\r\n"
    "DEFMAC STAGE a, b / K = 2;\r\nR1 a, b = K;\r\nC1 b = 1u;\r\nEO@;\r\n"
    "DEFMAC PLAIN a, b;\r\nR1 a, b = 1;\r\nEO@;\r\n"
    "u = 1;\r\nE1 1 = u;\r\nR1 1, 2 = 1k;\r\nL1 2, 3 = 1m;\r\nC1 3 = 1u;\r\n"
    "X1 > @STAGE 3, 4;\r\nX2 > @PLAIN 4, 5;\r\nEVENT ev1 = time > 1m;\r\n";

// Closes the text with *END; itself, so a case gives only the sections between the circuit and the
// end.
std::string Parsed(const std::string& sections)
{
    return std::string(kLoaderCircuit) + sections + "*END;\r\n";
}

// A parser message fails the test from within the constructor, where a fatal assertion could not
// return. A mistyped case thus shows its code and position instead of only a wrong loader result.
struct Fixture {
    explicit Fixture(const std::string& sections) : problem(Parsed(sections))
    {
        for (const MessageRecord& message : problem.System().messages)
            ADD_FAILURE() << message.code << " " << message.text << " at " << message.position.from;
    }
    Problem problem;
    // Counts RUN commands from zero over all sections. With two RUNs, Run(1) passes the first
    // while seen goes from 0 to 1 and then returns the index of the second. The answer is -1 when
    // there are fewer.
    int Run(int n) const
    {
        int seen = 0;
        for (int i = 0; i < problem->GetCommandCount(); ++i)
            if (problem->commands[i]->kind == ckRun && seen++ == n)
                return i;
        return -1;
    }
    // One past the last command, so it belongs to no command in the text; the loaders take it as
    // an analysis still to be added.
    int New() const { return problem->GetCommandCount(); }
};

// Keeps the list's order and ends each entry with a space, which is why the expected strings end
// in one and an empty list gives an empty string. Names are formed from the main system, so a
// capacitor inside X1 reads V.X1.C1.
std::string Names(const Fixture& fixture, const std::vector<InitialValueEntry>& list)
{
    std::string out;
    for (const InitialValueEntry& entry : list)
        out += fixture.problem.System().GetSymbolName(entry.variable, true, "?") + "=" + entry.value.text + " ";
    return out;
}

// Shows the index and not the name. In the cases below EPS is 0, MAXIT is 2 and DAMP is 4, so RUN
// EPS=2m reads "0=2m ".
std::string Controls(const std::vector<IndexedValue>& list)
{
    std::string out;
    for (const IndexedValue& value : list)
        out += std::to_string(value.index) + "=" + value.value.text + " ";
    return out;
}

// One line per row: indentation by depth, "#" heading, "+" node, "[x]" a
// checked box, then the column texts joined by "|".
std::string Rows(CTreeListModel& tree)
{
    std::string out;
    for (CTreeListItem* row = tree.GetNextItem(tree.GetRootItem()); row; row = tree.GetNextItem(row)) {
        // A heading has the same depth as the rows under it; only the rows of a submodel are
        // indented below their node.
        out += std::string(2 * static_cast<std::size_t>(CTreeListModel::Depth(row)), ' ');
        out += row->kind == CTreeListItem::Heading ? "# " : row->kind == CTreeListItem::Node ? "+ " : "";
        // Headings and nodes get no box, even in a tree made with check boxes.
        if (tree.HasStyle(TLS_CHECKBOXES) && row->kind == CTreeListItem::Leaf)
            out += row->checked ? "[x] " : "[ ] ";
        // The bar is written before the second text even when that is empty, so a target without a
        // value reads "V.2|". A row with a single text, such as a heading, has no bar.
        for (std::size_t i = 0; i < row->texts.size() && i < 2; ++i)
            out += (i ? "|" : "") + row->texts[i];
        out += "\n";
    }
    return out;
}

// The block of a RUN reaches back to the RUN before it or to the start of the section. INIT fills
// the list, while RESET or DCTR in the block decides the mode; with neither, the last solution is
// kept.
TEST(AnalysisLoaders, InitialValuesOfTheRunBlock)
{
    struct Case {
        const char* what;
        std::string sections;
        int run;  // -1: a new analysis
        // 0 fits the *TR sections of these cases and 1 stands for another kind. The loader has to
        // compare it with the section of the RUN before it reads the block.
        int sectionKind;
        std::string values;
        int mode;
    };
    // In the case with two RUNs the second one gets V.2=2 alone, since V.1=1 lies before the first
    // RUN. The new analysis ignores both INIT and RESET for the same reason: they belong to the
    // block that the last RUN closed.
    const std::vector<Case> cases = {
        {"INIT of the block, mode left", "*TR;\r\nINIT V.1=1;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n", 0, 0,
         "V.1=1 ", ivKeepLastSolution},
        {"RESET clears the last solution", "*TR;\r\nRESET;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n", 0, 0, "",
         ivClearLastSolution},
        {"DCTR starts from the operating point", "*TR;\r\nDCTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n", 0, 0, "",
         ivQuiescentPoint},
        {"only the block of the RUN",
         "*TR;\r\nINIT V.1=1;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\nINIT V.2=2;\r\nRUN;\r\n", 1, 0, "V.2=2 ",
         ivKeepLastSolution},
        {"a target given twice: the later value in the first place",
         "*TR;\r\nINIT V.1=1, V.2=2;\r\nINIT V.1=3;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n", 0, 0, "V.1=3 V.2=2 ",
         ivKeepLastSolution},
        {"a new analysis loads nothing", "*TR;\r\nINIT V.1=1;\r\nRESET;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n", -1,
         0, "", ivKeepLastSolution},
        {"another section kind loads nothing", "*TR;\r\nINIT V.1=1;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n", 0, 1,
         "", ivKeepLastSolution},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture(c.sections);
        std::vector<InitialValueEntry> list;
        // Starts at -1 so that a mode the loader left unset does not pass for one it chose. The
        // cases that load no values still expect a mode.
        int mode = -1;
        LoadInitialValues(*fixture.problem.problem, c.sectionKind, c.run < 0 ? fixture.New() : fixture.Run(c.run),
                          list, mode);
        EXPECT_EQ(Names(fixture, list), c.values);
        EXPECT_EQ(mode, c.mode);
    }
}

// MODIFY counts for the block wherever it stands between the two RUNs, before or after the TR
// command. The list holds the changes of that block only: a MODIFY that an earlier RUN already
// used is not repeated for a later one.
TEST(AnalysisLoaders, ParameterChangesOfTheRunBlock)
{
    struct Case {
        const char* what;
        std::string sections;
        int run;
        std::string values;
    };
    // In the second case R1=2k and u=2 are listed first, then R1=3k replaces the value of the
    // first entry, which gives "R1=3k u=2 ".
    const std::vector<Case> cases = {
        {"MODIFY before and after TR", "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\nMODIFY R1=2k;\r\nTR 0 1;\r\n"
                                        "MODIFY L1=2m;\r\nRUN;\r\n",
         1, "R1=2k L1=2m "},
        {"a parameter changed twice keeps the later value in its first place",
         "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\nMODIFY R1=2k, u=2;\r\nMODIFY R1=3k;\r\nRUN;\r\n", 1,
         "R1=3k u=2 "},
        {"none in the block", "*TR;\r\nMODIFY R1=2k;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\nRUN;\r\n", 1, ""},
        {"a new analysis", "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\nMODIFY R1=2k;\r\nRUN;\r\n", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture(c.sections);
        std::vector<InitialValueEntry> list;
        LoadParameterChanges(*fixture.problem.problem, c.run < 0 ? fixture.New() : fixture.Run(c.run), list);
        EXPECT_EQ(Names(fixture, list), c.values);
    }
}

// Control values carry over from RUN to RUN, unlike INIT and MODIFY, which end with their block.
// The search goes backwards from the given RUN, and a value already found is not replaced by an
// older one.
TEST(AnalysisLoaders, ControlValuesComeFromTheNearestRunThatGivesThem)
{
    struct Case {
        const char* what;
        std::string sections;
        int run;
        std::string values;
    };
    // In the first case the second RUN gives EPS=2m. The RUN before it then adds only MAXIT=20, as
    // its EPS=1m is older, so the result is "0=2m 2=20 ".
    const std::vector<Case> cases = {
        {"an earlier RUN's value is inherited, the nearer one wins",
         "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN EPS=1m, MAXIT=20;\r\nRUN EPS=2m;\r\n", 1, "0=2m 2=20 "},
        {"HOLD is no control value", "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN HOLD, DAMP=0.5;\r\n", 0, "4=0.5 "},
        {"within one RUN the later assignment wins in the first place",
         "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN EPS=1m, DAMP=0.5, EPS=2m;\r\n", 0, "0=2m 4=0.5 "},
        {"a new analysis starts at the last RUN", "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN EPS=1m;\r\n", -1, "0=1m "},
        {"a later RUN is not read", "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\nRUN EPS=1m;\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture(c.sections);
        std::vector<IndexedValue> list;
        LoadControlParameters(*fixture.problem.problem, c.run < 0 ? fixture.New() : fixture.Run(c.run), list);
        EXPECT_EQ(Controls(list), c.values);
    }
}

// The two update functions differ in where a changed value ends up: an initial value or parameter
// moves to the end of its list, a control value keeps its place. An empty text removes the entry
// in both.
TEST(AnalysisLoaders, EditedValuesMoveToTheEndOrLeave)
{
    std::vector<InitialValueEntry> list;
    SourceValue one;
    one.text = "1";
    list.push_back({SymbolRef(skNode, 0), one});
    list.push_back({SymbolRef(skNode, 1), one});
    // The list goes from node 0, node 1 to node 1, node 0, with the new text on the entry that
    // moved.
    UpdateEntry(list, SymbolRef(skNode, 0), "5");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].variable, SymbolRef(skNode, 0));
    EXPECT_EQ(list[1].value.text, "5");
    UpdateEntry(list, SymbolRef(skNode, 1), "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].variable, SymbolRef(skNode, 0));
    // The same index in another instance is another target.
    UpdateEntry(list, SymbolRef(skNode, 0, 1), "7");
    EXPECT_EQ(list.size(), 2u);

    std::vector<IndexedValue> control;
    UpdateControlValue(control, 2, "50");  // MAXIT's default text
    EXPECT_TRUE(control.empty());
    // The default is recognized by its text and not by its number: "50" stores nothing, while
    // "50.0" is kept as a value of its own.
    UpdateControlValue(control, 2, "50.0");
    UpdateControlValue(control, 0, "1m");
    // Replaces 50.0 where it stands, so MAXIT stays ahead of EPS although EPS was added in
    // between.
    UpdateControlValue(control, 2, "60");
    EXPECT_EQ(Controls(control), "2=60 0=1m ");
    UpdateControlValue(control, 2, "");
    EXPECT_EQ(Controls(control), "0=1m ");
}

// Writing the loaded page as a TR command checks mode, range, swept variable and harmonics in one
// string. The point count and the hold flag follow after bars, so "DC||" means that neither was
// set.
TEST(AnalysisLoaders, AnalysisPageStartsFromTheTextOrTheDefaults)
{
    struct Case {
        const char* what;
        std::string sections;
        int run;
        std::string expected;  // the TR command the page would write, PRINT count, hold
    };
    const std::vector<Case> cases = {
        {"transient with its range and INFINITE",
         "*TR;\r\nTR 0 5m INFINITE;\r\nPRINT(101) V.1;\r\nRUN HOLD;\r\n", 0, "TR 0 5m INFINITE|eq 101|hold"},
        {"static sweep of a parameter", "*TR;\r\nDC R1 1k 2k;\r\nPRINT V.1;\r\nRUN;\r\n", 0, "DC R1 1k 2k||"},
        {"Fourier with harmonics", "*TR;\r\nFOUR 20m, 20;\r\nPRINT V.1;\r\nRUN;\r\n", 0, "FOUR 20m, 20||"},
        {"plain DC", "*TR;\r\nDC;\r\nPRINT V.1;\r\nRUN;\r\n", 0, "DC||"},
        {"a new analysis after a TR section takes its last settings",
         "*TR;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\nTR 0 3m;\r\nPRINT(11) V.1;\r\nRUN HOLD;\r\n", -1,
         "TR 0 3m|eq 11|hold"},
        {"a new analysis after another section starts from the defaults",
         "*TR;\r\nTR 0 3m;\r\nPRINT(11) V.1;\r\nRUN HOLD;\r\n*AC;\r\nFREQ 1 1k;\r\nPRINT MOD.1;\r\nRUN;\r\n", -1,
         "TR 0 1||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture(c.sections);
        NonlinearAnalysisData page;
        // These texts stand for the defaults of the page. The last case expects them back as "TR 0
        // 1", since the nearest section before the new analysis is *AC and the older TR settings
        // must not be taken.
        page.timeFrom.text = "0";
        page.timeTo.text = "1";
        page.period.text = "1";
        LoadNonlinearAnalysis(*fixture.problem.problem, c.run < 0 ? fixture.New() : fixture.Run(c.run), page);
        // The mode of the initial values is the same in each case, so a difference in the command
        // can only come from the loaded page.
        const std::string got = WriteTrCommand(page, ivKeepLastSolution) + "|" +
                                (page.equidistant ? "eq " + std::to_string(static_cast<int>(page.equidistantPoints))
                                                  : "") +
                                "|" + (page.holdResults ? "hold" : "");
        EXPECT_EQ(got, c.expected);
    }
}

// The second RUN has no PRINT in its block and takes over the one from the first, so the output
// selection reaches further back than INIT or MODIFY. V.1 is printed twice there but selected
// once.
TEST(AnalysisLoaders, OutputSelectionFromTheNearestPrintOfATrSection)
{
    Fixture fixture("*TR;\r\nTR 0 1;\r\nPRINT V.1, I.L1, V.1;\r\nRUN;\r\nTR 0 2;\r\nRUN;\r\n");
    std::vector<SymbolRef> selection;
    LoadOutputSelection(*fixture.problem.problem, fixture.Run(1), selection);
    EXPECT_EQ(WritePrintCommand(selection, 0, MainSystemNamer(fixture.problem.System())), "PRINT V.1, I.L1");
    Fixture ac("*AC;\r\nFREQ 1 1k;\r\nPRINT MOD.1;\r\nRUN;\r\n");
    // Emptied first, so the check below shows that the loader adds nothing from the PRINT of an
    // *AC section.
    selection.clear();
    LoadOutputSelection(*ac.problem.problem, ac.New(), selection);
    EXPECT_TRUE(selection.empty());
}

TEST(AnalysisLoaders, InitialValueTreeListsTheTargetsWithTheirValues)
{
    Fixture fixture("*TR;\r\nINIT V.C1=1;\r\nTR 0 1;\r\nPRINT V.1;\r\nRUN;\r\n");
    std::vector<InitialValueEntry> list;
    int mode = 0;
    LoadInitialValues(*fixture.problem.problem, 0, fixture.Run(0), list, mode);
    CTreeListModel tree;
    // A heading without rows is left out: X2 holds only a resistor, so it has no heading for
    // across variables.
    FillInitialValueTree(tree, "", *fixture.problem.problem, 0, list, fixture.problem.System(), nullptr, 0);
    EXPECT_EQ(Rows(tree),
              "# Nodes/branches:\nV.1|\nV.2|\nV.3|\nV.4|\nV.5|\n"
              "# Element across variables:\nV.C1|1\n"
              "# Element through variables:\nI.E1|\nI.R1|\nI.L1|\n"
              "# Submodels:\n"
              "+ X1\n  # Nodes/branches:\n  a|\n  b|\n  # Element across variables:\n  V.C1|\n"
              "  # Element through variables:\n  I.R1|\n"
              "+ X2\n  # Nodes/branches:\n  a|\n  b|\n  # Element through variables:\n  I.R1|\n");
    // The row of the edited value carries its target in the instance.
    CTreeListItem* inner = nullptr;
    // Two rows read V.C1, one in the main system and one in X1. Only the depth tells them apart.
    for (CTreeListItem* row = tree.GetNextItem(tree.GetRootItem()); row; row = tree.GetNextItem(row))
        if (row->GetText() == "V.C1" && CTreeListModel::Depth(row) == 1)
            inner = row;
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(RowTarget(inner), nullptr);
    EXPECT_EQ(RowTarget(inner)->kind, skElementAcross);
    EXPECT_NE(RowTarget(inner)->instance, 0);
    inner->SetColumnText(1, "2");
    // V.C1 of the main system and V.X1.C1 are different targets, so the edit adds a second entry
    // and leaves the first at 1.
    UpdateInitialValue(*inner, list);
    EXPECT_EQ(Names(fixture, list), "V.C1=1 V.X1.C1=2 ");

    // Semisymbolic initial states: storage elements only; an instance
    // without any loses its node row.
    CTreeListModel states;
    FillInitialValueTree(states, "", *fixture.problem.problem, 2, {}, fixture.problem.System(), nullptr, 0);
    EXPECT_EQ(Rows(states), "# Element across variables:\nV.C1|\n# Element through variables:\nI.L1|\n"
                            "# Submodels:\n+ X1\n  # Element across variables:\n  V.C1|\n");
}

// Both trees are built from the same block. Parameter values are matched by target and not by
// name, so 2k shows at R1 of the main system and not at the R1 rows inside X1 and X2. K appears
// below X1 only, because PLAIN declares no parameter.
TEST(AnalysisLoaders, ParameterAndOutputTrees)
{
    Fixture fixture("*TR;\r\nMODIFY R1=2k;\r\nTR 0 1;\r\nPRINT V.1, I.L1;\r\nRUN;\r\n");
    std::vector<InitialValueEntry> list;
    LoadParameterChanges(*fixture.problem.problem, fixture.Run(0), list);
    CTreeListModel parameters;
    FillParameterTree(parameters, "", *fixture.problem.problem, list, fixture.problem.System(), nullptr, 0);
    EXPECT_EQ(Rows(parameters), "# Evaluated variables:\nu|\n# Element parameters:\nE1|\nR1|2k\nL1|\nC1|\n"
                                "# Submodels:\n+ X1\n  # External parameters:\n  K|\n  # Element parameters:\n"
                                "  R1|\n  C1|\n+ X2\n  # Element parameters:\n  R1|\n");

    std::vector<SymbolRef> selection;
    LoadOutputSelection(*fixture.problem.problem, fixture.Run(0), selection);
    CTreeListModel variables(TLS_CHECKBOXES);
    // The boxes follow the PRINT command: V.1 and I.L1 are checked, and rows of the same kind in
    // the submodels are not.
    FillOutputTree(variables, selection, *fixture.problem.problem, "", fixture.problem.System(), nullptr, 0, false);
    EXPECT_EQ(Rows(variables),
              "# Nodes/branches:\n[x] V.1|\n[ ] V.2|\n[ ] V.3|\n[ ] V.4|\n[ ] V.5|\n"
              "# Element across variables:\n[ ] V.E1|\n[ ] V.R1|\n[ ] V.L1|\n[ ] V.C1|\n"
              "# Element through variables:\n[ ] I.E1|\n[ ] I.R1|\n[x] I.L1|\n[ ] I.C1|\n"
              "# Element parameters:\n[ ] E1|\n[ ] R1|\n[ ] L1|\n[ ] C1|\n"
              "# Evaluated variables:\n[ ] u|\n# Events:\n[ ] ev1|\n"
              "# Submodels:\n+ X1\n  # Nodes/branches:\n  [ ] a|\n  [ ] b|\n  # External parameters:\n  [ ] K|\n"
              "  # Element across variables:\n  [ ] V.R1|\n  [ ] V.C1|\n"
              "  # Element through variables:\n  [ ] I.R1|\n  [ ] I.C1|\n"
              "  # Element parameters:\n  [ ] R1|\n  [ ] C1|\n"
              "+ X2\n  # Nodes/branches:\n  [ ] a|\n  [ ] b|\n  # Element across variables:\n  [ ] V.R1|\n"
              "  # Element through variables:\n  [ ] I.R1|\n  # Element parameters:\n  [ ] R1|\n");
    // Gets the same selection, yet no box is checked, since V.1 and VD.1 are different targets.
    CTreeListModel derivatives(TLS_CHECKBOXES);
    FillOutputTree(derivatives, selection, *fixture.problem.problem, "", fixture.problem.System(), nullptr, 0, true);
    // Derivatives: across variables of the storing types, through
    // variables of the others.
    EXPECT_EQ(Rows(derivatives),
              "# Nodes/branches:\n[ ] VD.1|\n[ ] VD.2|\n[ ] VD.3|\n[ ] VD.4|\n[ ] VD.5|\n"
              "# Element across variables:\n[ ] VD.C1|\n"
              "# Element through variables:\n[ ] ID.E1|\n[ ] ID.R1|\n[ ] ID.L1|\n"
              "# Submodels:\n+ X1\n  # Nodes/branches:\n  [ ] VD.a|\n  [ ] VD.b|\n"
              "  # Element across variables:\n  [ ] VD.C1|\n  # Element through variables:\n  [ ] ID.R1|\n"
              "+ X2\n  # Nodes/branches:\n  [ ] VD.a|\n  [ ] VD.b|\n  # Element through variables:\n  [ ] ID.R1|\n");
}

}  // namespace
}  // namespace vexdesk
