/*
 * Tests the expression dialog in two layers. The content layer turns a parsed system and a caret
 * offset into rows for variables and functions, greys names defined from the caret on, and
 * translates a row into the text to insert; it holds one reference to the system while it needs
 * it. The dialog layer adds three panes with a mode, a target window that receives the insertions,
 * and a layout that is stored and read again. Most content tests share one parsed fixture, whose
 * text offsets serve as caret positions.
 */
#include "vexdesk/text/ExpressionDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSplitter>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ConfigFolderTest.h"
#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/SettingsStore.h"
#include "platform/Seams.h"
#include "vexdesk/ui/CSDialog.h"
#include "vexdesk/ui/TreeListCtrl.h"

using namespace vexdesk;

namespace {

// RV has a value in the submodel's head and is set again where X1 uses it; it is the row expected
// under the external parameters.
const char* const Filter = "filt inp, outp / RV = 1k;\nR1 inp, outp = RV;\nC1 outp = 1u;\nEO@;\n";
const char* const Empty = "Empty p;\nEO@;\n";

// The order of statements matters: E1 and k stand before "R1 in" and the rest of the system after
// it, which decides what is greyed. The last line supplies the text shown beside R1.
const std::string ProblemText = R"(*:expression fixture
*SYSTEM;
E1 in = SIN(time);
k = 2;
R1 in, a = 1k;
C1 a = 1u;
v = V.a * k;
X1 > @ filt in, a / RV = 2k;
X2 > @ Empty a;
*TR;
TR 0 1m;
PRINT V.a;
RUN;
*END;
:: R1 the load resistor
)";

// Holds the parsed problem together with the host that supplies its submodels. The host is
// declared before the scope that points to it, and both exist before the constructor body parses,
// so X1 and X2 can find their submodels.
struct Fixture {
    Fixture()
    {
        host.AddSubmodel("filt", Filter);
        host.AddSubmodel("Empty", Empty);
        problem = ParseProblemText(ProblemText, nullptr);
        // A submodel without any name to offer: its only pin taken away.
        if (problem)
            if (CSystemInfo* empty = problem->system->FindSubmodel("Empty"))
                empty->pins.clear();
    }
    ~Fixture()
    {
        if (problem)
            problem->SafeDelete();
    }
    CSystemInfo* System() const { return problem->system; }
    // Gives the offset of the first occurrence, so a marker has to be long enough to be unique:
    // "R1 in" finds the element, not the remark about R1 at the end.
    int Caret(const char* marker) const { return int(ProblemText.find(marker)); }

    CMemoryParserHost host;
    CParserHostScope scope{&host};
    CProblemInfo* problem = nullptr;
};

// One line per row: indent by depth, a kind mark (# heading, + node), the
// texts, and "~" for a greyed row.
std::vector<std::string> Dump(CTreeListModel& list)
{
    // The walk starts after the root, which has no line of its own, and goes down into the rows of
    // an instance before its next sibling.
    std::vector<std::string> rows;
    for (CTreeListItem* row = list.GetNextItem(list.GetRootItem()); row; row = list.GetNextItem(row)) {
        std::string line(2 * CTreeListModel::Depth(row), ' ');
        line += row->kind == CTreeListItem::Heading ? "# " : row->kind == CTreeListItem::Node ? "+ " : "";
        line += row->GetText();
        if (!row->GetSecondColumnText().empty())
            line += " | " + row->GetSecondColumnText();
        if (row->greyed)
            line += " ~";
        rows.push_back(line);
    }
    return rows;
}

// Finds a row by its exact text. The skip count goes down on matches alone, because the text is
// compared first: with skip 1, "V.R1" passes over the row of the main system and gives the one
// inside X1.
CTreeListItem* FindRow(CTreeListModel& list, const std::string& text, int skip = 0)
{
    for (CTreeListItem* row = list.GetNextItem(list.GetRootItem()); row; row = list.GetNextItem(row))
        if (row->GetText() == text && skip-- == 0)
            return row;
    return nullptr;
}

}  // namespace

class ExpressionContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.problem);
        // A message from the parser means the fixture text itself is faulty, so it is reported
        // before the rows are blamed.
        for (const MessageRecord& message : fixture.System()->messages)
            ADD_FAILURE() << "fixture message: " << message.text;
    }
    // Members are destroyed in reverse order, so the content goes before the fixture that owns the
    // system it refers to.
    Fixture fixture;
    CTreeListModel variables{TLS_HEADER};
    CTreeListModel functions;
    CExpressionContent content;
};

TEST_F(ExpressionContentTest, CaretBeforeR1GreysWhatComesLaterAndEmptyInstancesLeaveNoNode)
{
    // With the caret at the start of R1, E1 and k are already defined and stay plain, while R1
    // itself, C1, v and X1 are greyed. Nodes stay plain wherever they occur.
    content.SetSystemInfo(variables, functions, fixture.System(), fixture.Caret("R1 in"));
    // Inside X1 the elements and RV are greyed like the instance, its nodes are not. X2 has no row
    // at all, since its submodel has no name left to offer.
    const std::vector<std::string> expected = {
        "# Nodes/branches:", "in", "a",
        "# Element across variables:", "V.E1", "V.R1 ~", "V.C1 ~",
        "# Element through variables:", "I.E1", "I.R1 ~", "I.C1 ~",
        "# Element parameters:", "E1", "R1 | the load resistor ~", "C1 ~",
        "# Evaluated variables:", "k", "v ~",
        "# Independent variables:", "time | for Num. Nonlin. Analysis", "freq | for Num. Freq. Analysis",
        "temp | ambient parameter",
        "# Submodels:", "+ X1 ~",
        "  # Nodes/branches:", "  inp", "  outp",
        "  # External parameters:", "  RV ~",
        "  # Element across variables:", "  V.R1 ~", "  V.C1 ~",
        "  # Element through variables:", "  I.R1 ~", "  I.C1 ~",
        "  # Element parameters:", "  R1 ~", "  C1 ~",
    };
    EXPECT_EQ(Dump(variables), expected);
    // With no functions defined in the text, the list ends after the built-in ones, without a
    // heading for user functions.
    const std::vector<std::string> fixedFunctions = {
        "# Morvex functions:", "( )", "ABS( )", "ACOS( )", "ACTN( )", "ASIN( )", "ATAN( )", "ATAN2( )", "COS( )",
        "COSH( )", "COTGH( )", "CTN( )", "E10( )", "EXP( )", "INT( )", "LOG( )", "LOG10( )", "SGN( )", "SIN( )",
        "SINH( )", "SQRT( )", "TAN( )", "TANH( )",
    };
    EXPECT_EQ(Dump(functions), fixedFunctions);
    EXPECT_EQ(variables.GetSelectedItem(), nullptr);

    // The caret at the end: nothing is greyed.
    content.SetSystemInfo(variables, functions, fixture.System(), int(ProblemText.size()));
    for (const std::string& row : Dump(variables))
        EXPECT_EQ(row.find('~'), std::string::npos) << row;
}

TEST_F(ExpressionContentTest, DoubleClickInsertions)
{
    content.SetSystemInfo(variables, functions, fixture.System(), fixture.Caret("R1 in"));
    CTreeListModel operators;
    CExpressionContent::FillOperators(operators);
    ASSERT_EQ(operators.GetItemCount(), 14);

    struct Case {
        ExpressionPane pane;
        CTreeListItem* row;
        std::optional<ExpressionInsertion> insertion;
    };
    // An insertion is a text and the number of characters the caret moves back: "SIN( )" becomes
    // "SIN()" with 1, which leaves the caret between the brackets. For a name in an instance the
    // path goes after the prefix, so V.R1 in X1 becomes V.X1.R1.
    const Case cases[] = {
        {ExpressionPane::Functions, FindRow(functions, "SIN( )"), ExpressionInsertion{"SIN()", 1}},
        {ExpressionPane::Functions, FindRow(functions, "( )"), ExpressionInsertion{"()", 1}},
        {ExpressionPane::Operators, FindRow(operators, "**"), ExpressionInsertion{"**", 0}},
        {ExpressionPane::Operators, FindRow(operators, "%"), ExpressionInsertion{"%", 0}},
        // Greyed rows still insert.
        {ExpressionPane::Variables, FindRow(variables, "V.R1"), ExpressionInsertion{"V.R1", 0}},
        {ExpressionPane::Variables, FindRow(variables, "time"), ExpressionInsertion{"time", 0}},
        // Names inside an instance carry its path.
        {ExpressionPane::Variables, FindRow(variables, "V.R1", 1), ExpressionInsertion{"V.X1.R1", 0}},
        {ExpressionPane::Variables, FindRow(variables, "# Submodels:"), std::nullopt},
        {ExpressionPane::Variables, FindRow(variables, "X1"), std::nullopt},
        {ExpressionPane::Functions, FindRow(functions, "Morvex functions:"), std::nullopt},
        {ExpressionPane::Variables, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        // One case has no row, so the name for the failure message cannot be taken from it
        // unchecked.
        const std::string name = c.row ? c.row->GetText() : "(none)";
        EXPECT_EQ(content.InsertionFor(c.pane, c.row), c.insertion) << name;
    }
}

TEST_F(ExpressionContentTest, HoldsOneReferenceAndKeepsRowsWithoutInformation)
{
    const int before = fixture.problem->system->GetRefCount();
    content.SetSystemInfo(variables, functions, fixture.System(), 0);
    EXPECT_EQ(fixture.System()->GetRefCount(), before + 1);
    // Setting the same system again must not add a second reference; a count that grew here would
    // keep the system alive after its last user.
    content.SetSystemInfo(variables, functions, fixture.System(), 0);
    EXPECT_EQ(fixture.System()->GetRefCount(), before + 1);

    const int rows = variables.GetItemCount();
    // Passing null gives up the reference but leaves the rows standing, unlike Clear, which
    // empties the variables as well.
    content.SetSystemInfo(variables, functions, nullptr, 0);
    EXPECT_EQ(fixture.System()->GetRefCount(), before);
    EXPECT_EQ(variables.GetItemCount(), rows);
    // Names that need the released information insert nothing; built-in ones still do.
    EXPECT_EQ(content.InsertionFor(ExpressionPane::Variables, FindRow(variables, "V.R1")), std::nullopt);
    EXPECT_EQ(content.InsertionFor(ExpressionPane::Functions, FindRow(functions, "COS( )")),
              (ExpressionInsertion{"COS()", 1}));
}

TEST_F(ExpressionContentTest, ClearingLetsGoOfTheInformationAndItsRows)
{
    // Serves as the measure for the state after Clear: the functions list goes back to the
    // built-in rows instead of becoming empty.
    CTreeListModel fixedOnly;
    CExpressionContent::FillFixedFunctions(fixedOnly);
    const int before = fixture.System()->GetRefCount();
    content.SetSystemInfo(variables, functions, fixture.System(), 0);
    // Without rows at this point, the count of zero after Clear would prove nothing.
    ASSERT_GT(variables.GetItemCount(), 0);

    content.Clear(variables, functions);
    EXPECT_EQ(fixture.System()->GetRefCount(), before);
    EXPECT_EQ(content.GetSystemInfo(), nullptr);
    EXPECT_EQ(variables.GetItemCount(), 0);
    EXPECT_EQ(Dump(functions), Dump(fixedOnly));
}

TEST_F(ExpressionContentTest, UserFunctionsGreyedFromTheCaretOn)
{
    // A host of its own, in a scope nested inside the fixture's, since this test parses a
    // different text.
    CMemoryParserHost host;
    CParserHostScope scope(&host);
    const std::string text = "*:functions\n*SYSTEM;\nf1 / PULSE / A = 1, TD = 1m;\nR1 a = f1(time);\n"
                             "f2 / PULSE / A = 2, TD = 1m;\n*END;\n";
    CProblemInfo* problem = ParseProblemText(text, nullptr);
    ASSERT_TRUE(problem);
    // The caret stands exactly where f2 begins, and f2 is greyed: a definition has to start before
    // the caret to count as known.
    content.SetSystemInfo(variables, functions, problem->system, int(text.find("f2 /")));
    const std::vector<std::string> rows = Dump(functions);
    // User functions come after the built-in ones, so the last three rows are their heading and
    // the two names.
    const std::vector<std::string> tail(rows.end() - 3, rows.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"# User functions", "f1( )", "f2( ) ~"}));
    EXPECT_EQ(content.InsertionFor(ExpressionPane::Functions, FindRow(functions, "f2( )")),
              (ExpressionInsertion{"f2()", 1}));
    // Lets the content give up its reference before the problem that owns the system is deleted.
    content.SetSystemInfo(variables, functions, nullptr, 0);
    problem->SafeDelete();
}

namespace {

// A target that records what it gets.
class RecordingTarget : public QObject, public IExpressionTarget {
public:
    // Keeps both values in one string, such as "SIN()/1", so that a single comparison checks text,
    // caret move and order of calls.
    void InsertExpressionText(const std::string& text, int moveBack) override
    {
        calls.push_back(text + "/" + std::to_string(moveBack));
    }
    void UndoExpressionInsert() override { calls.push_back("undo"); }
    std::vector<std::string> calls;
};

using ExpressionDlgTest = ConfigFolderTest;

}  // namespace

TEST_F(ExpressionDlgTest, ModeButtonsShowPanes)
{
    CExpressionDlg dialog;
    EXPECT_EQ(dialog.Mode(), 2);  // the default
    dialog.show();
    dialog.SetMode(0);
    QApplication::processEvents();
    struct Row {
        bool functions;
        bool operators;
        bool less;
        bool more;
    };
    // Mode 0 shows the variables alone, mode 1 adds the functions and mode 2 the operators. Less
    // is missing in the first mode and More in the last, as there is nothing further to go to.
    const Row rows[] = {{false, false, false, true}, {true, false, true, true}, {true, true, true, false}};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(dialog.Mode(), mode);
        EXPECT_EQ(dialog.List(ExpressionPane::Variables)->isVisible(), true);
        EXPECT_EQ(dialog.List(ExpressionPane::Functions)->isVisible(), rows[mode].functions);
        EXPECT_EQ(dialog.List(ExpressionPane::Operators)->isVisible(), rows[mode].operators);
        EXPECT_EQ(dialog.LessButton()->isVisible(), rows[mode].less);
        EXPECT_EQ(dialog.MoreButton()->isVisible(), rows[mode].more);
        // The click takes the dialog to the mode the next pass expects. In mode 2 the button is
        // hidden, so the loop ends there.
        if (dialog.MoreButton()->isVisible())
            dialog.MoreButton()->click();
    }
    EXPECT_EQ(dialog.Mode(), 2);
    dialog.LessButton()->click();
    EXPECT_EQ(dialog.Mode(), 1);
}

// A hidden window holds the information and builds the rows for it only
// when shown; clearing lets go of both.
TEST_F(ExpressionDlgTest, HiddenTheListsWaitForTheWindowToShow)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.problem);
    CSystemInfo* system = fixture.System();
    std::vector<std::string> expected;
    {
        // Lives in its own block so that its reference is gone before the count is taken;
        // otherwise the later comparisons would start one too high.
        CExpressionDlg shown;
        shown.show();
        shown.SetSystemInfo(system, 0);
        expected = Dump(shown.List(ExpressionPane::Variables)->Model());
    }
    ASSERT_FALSE(expected.empty());
    const int references = system->GetRefCount();

    CExpressionDlg dialog;
    dialog.SetSystemInfo(system, 0);
    CTreeListModel& variables = dialog.List(ExpressionPane::Variables)->Model();
    // The reference is taken at once although no row exists yet, so the system stays alive until
    // the window is shown.
    EXPECT_EQ(variables.GetItemCount(), 0);
    EXPECT_EQ(system->GetRefCount(), references + 1);
    dialog.show();
    EXPECT_EQ(Dump(variables), expected);
    // Building the rows on show uses the reference already held and takes no second one.
    EXPECT_EQ(system->GetRefCount(), references + 1);
    dialog.ClearSystemInfo();
    EXPECT_EQ(system->GetRefCount(), references);
    EXPECT_EQ(variables.GetItemCount(), 0);
}

TEST_F(ExpressionDlgTest, WideningGrowsTheLastShownPaneAndCloseHidesOrAsksTheOwner)
{
    CExpressionDlg dialog;
    dialog.SetMode(1);
    dialog.resize(600, 300);
    dialog.show();
    QApplication::processEvents();
    // Mode 1 hides the operators, so index 1, the functions, is the last pane shown. It gets all
    // of the 100 pixels added below, while the variables keep their width.
    const QList<int> before = dialog.Splitter()->sizes();
    dialog.resize(700, 350);
    QApplication::processEvents();
    const QList<int> after = dialog.Splitter()->sizes();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1] + 100);

    // Without an owner listening, Close hides the dialog.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    int asked = 0;
    // Once something listens to closeRequested, closing just sends the signal; the dialog stays
    // visible until the owner hides it.
    QObject::connect(&dialog, &CExpressionDlg::closeRequested, [&] { ++asked; });
    dialog.close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ExpressionDlgTest, InsertsIntoTheTargetAndNothingOnceItIsGone)
{
    CExpressionDlg dialog;
    // On the heap so that it can be deleted while the dialog still has it as target.
    auto* target = new RecordingTarget;
    dialog.SetTargetWindow(target);
    CTreeListModel& functions = dialog.List(ExpressionPane::Functions)->Model();
    CTreeListModel& operators = dialog.List(ExpressionPane::Operators)->Model();
    EXPECT_TRUE(dialog.InsertRow(ExpressionPane::Functions, FindRow(functions, "SIN( )")));
    EXPECT_TRUE(dialog.InsertRow(ExpressionPane::Operators, FindRow(operators, "**")));
    // A heading gives no insertion, so the target is not called and the recorded list below has no
    // entry for it.
    EXPECT_FALSE(dialog.InsertRow(ExpressionPane::Functions, FindRow(functions, "Morvex functions:")));
    EXPECT_TRUE(dialog.UndoInsert());
    EXPECT_EQ(target->calls, (std::vector<std::string>{"SIN()/1", "**/0", "undo"}));

    delete target;
    EXPECT_FALSE(dialog.UndoInsert());
    // The row for + would normally insert, so false here comes from the missing target.
    EXPECT_FALSE(dialog.InsertRow(ExpressionPane::Operators, FindRow(operators, "+")));
}

TEST_F(ExpressionDlgTest, ReopeningRestoresPanesSplittersAndRectangle)
{
    int anchors[2] = {0, 0};
    QRect frame;
    {
        // The block ends the first dialog's life before the stored layout is read, so what is
        // compared is what it left behind.
        CExpressionDlg dialog;
        dialog.setGeometry(40, 50, 700, 300);
        dialog.show();
        QApplication::processEvents();
        dialog.SetMode(1);
        QApplication::processEvents();
        QList<int> sizes = dialog.Splitter()->sizes();
        // Moves 30 pixels from the second pane to the first, so the anchors differ from those of
        // an untouched dialog and a restore can be told from the default.
        dialog.Splitter()->setSizes({sizes[0] + 30, sizes[1] - 30, sizes[2]});
        anchors[0] = dialog.Anchor(1);
        anchors[1] = dialog.Anchor(2);
        frame = dialog.geometry();
    }
    const ExpressionLayout stored = ExpressionLayout::Read();
    EXPECT_EQ(stored.mode, 1);
    EXPECT_EQ(stored.anchor1, anchors[0]);
    EXPECT_EQ(stored.anchor2, anchors[1]);

    CExpressionDlg dialog;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.Mode(), 1);
    EXPECT_EQ(dialog.geometry(), frame);
    EXPECT_EQ(dialog.Anchor(1), anchors[0]);
}

TEST_F(ExpressionDlgTest, WithoutTheFirstAnchorTheTemplateLayoutStays)
{
    ExpressionLayout layout;
    layout.mode = 2;
    layout.anchor2 = 400;
    layout.Write();
    CExpressionDlg reference;
    reference.SaveLayout();  // what the untouched layout stores
    // Comes after SaveLayout so that this value is what the next dialog finds; the other stored
    // values remain.
    utils::WriteRegistryDword("Software\\QOR\\vexdesk\\Layout\\Dialogs\\Expression", "anchor1",
                              ExpressionLayout::Absent);
    CExpressionDlg dialog;
    // With the first anchor absent, the second one must not be applied alone, so both splitters
    // show equal sizes.
    EXPECT_EQ(dialog.Splitter()->sizes(), reference.Splitter()->sizes());
}

TEST(ExpressionDialogHelp, HelpButtonShowsTheDialogsTopic)
{
    std::vector<unsigned> topics;
    platform::HelpSeam previous = platform::SetHelpSeam([&topics](const platform::HelpRequest& request) {
        topics.push_back(request.id);
    });
    CExpressionDlg dialog;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Help")
            button->click();
    // The handler refers to the local topics list, so the previous one is put back before that
    // list goes out of scope.
    platform::SetHelpSeam(previous);
    // Exactly one request is expected, which also shows that a single button carries the Help
    // label and asks once for each click.
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(static_cast<int>(topics[0]), DialogHelpTopic(315));
}
