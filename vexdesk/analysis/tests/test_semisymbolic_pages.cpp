/*
 * Drives the state classes behind the time-response and frequency pages without creating a widget:
 * controls are set in memory and the handlers are called by hand. A problem text is parsed, a page
 * is opened on it, either at the last RUN of a section or at position -2 with transforms supplied
 * by the test, and the outcome is read back as list rows, control states and rewritten commands.
 * Context and transforms must be in place before OnInitDialog, and a control or the current row
 * must be set before its handler runs. Edits to the supplied transforms reach a page when it turns
 * current or hands over its data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/AnalysisWriters.h"
#include "vexdesk/analysis/FreqCharPage.h"
#include "vexdesk/analysis/TimeResponsePage.h"

namespace vexdesk {
namespace {

using namespace timepage;

// H1 and G answer E1 at V.C1 and I.R1; H2 is V.C1's initial-state transform.
const std::string SystemText =
    "*: t\r\n*SYSTEM;\r\nE1 in = 1;\r\nR1 in, out = 1k;\r\nC1 out = 1u;\r\nBS1 u = 1;\r\nP1 / POLY / 1, 2;\r\n"
    "BT1 y = 1 / P1 (u);\r\n"
    "*PZ;\r\nTRAN H1 = V.C1 / E1, H2 = V.C1 / INIT, G = I.R1 / E1, H3 = V.C1 / E1;\r\nRUN;\r\n";

// Parses the shared system followed by the test's own sections and reports parser messages as
// failures, so a typo in a section shows up here and not as a puzzling page state. ADD_FAILURE
// does not stop the test. The sections must bring their own RUN, since only *END is appended; an
// empty string leaves just the system and its *PZ section.
struct Parsed : Problem {
    explicit Parsed(const std::string& sections) : Problem(SystemText + sections + "*END;\r\n")
    {
        for (const MessageRecord& message : System().messages)
            ADD_FAILURE() << message.code << " " << message.text << " at " << message.position.from;
    }
    // Takes the section kind at the end of the commands and looks up the last RUN of that kind, so
    // a page opens on the section written last. With two *TRA sections that is the second one's
    // RUN.
    int LastRun() const { return problem->FindLastRunOfSection(problem->GetSectionKindAt(problem->GetCommandCount())); }
};

// The transforms of the response-transforms page, as the parsed TRAN lists them,
// each with its own id as the page gives it.
std::vector<OfferedTransform> TransformsOf(const CProblemInfo& problem)
{
    std::vector<OfferedTransform> offered;
    for (const OperatorFunctionRecord* function : problem.system->operatorFunctions) {
        offered.push_back(OfferOperatorFunction(*function, *problem.system));
        // Set after the push, so ids start at 1: H1 gets 1, H2 gets 2, G gets 3 and H3 gets 4. The
        // id stays with a transform while its name changes, which is how the rename tests tell two
        // transforms apart.
        offered.back().id = static_cast<int>(offered.size());
    }
    return offered;
}

// The transforms page's changes: each name of renames given a new name,
// each of gone removed.
void Edit(std::vector<OfferedTransform>& offered, const std::vector<std::pair<std::string, std::string>>& renames,
          const std::vector<std::string>& gone = {})
{
    std::erase_if(offered, [&](const OfferedTransform& transform) {
        return std::find(gone.begin(), gone.end(), transform.name) != gone.end();
    });
    // The old names are kept aside so that renames do not chain. Swapping H1 and H3 compares both
    // pairs with the old names; compared with the live ones, the second pair would also catch the
    // transform just renamed to H3 and turn it back into H1.
    std::vector<std::string> names;
    for (OfferedTransform& transform : offered)
        names.push_back(transform.name);
    for (const auto& [from, to] : renames)
        for (std::size_t i = 0; i < offered.size(); ++i)
            if (names[i] == from)
                offered[i].name = to;
}

// A time page opened as the dialog would open it. The pageTransforms callback returns the present
// contents of offered, so a test changes the transforms page's list by editing that vector and
// then lets the page ask again. Both are set before OnInitDialog, which already loads rows from
// them.
struct TimePage : CSemisymbTimeState {
    TimePage(const CProblemInfo& problem, int position, std::vector<OfferedTransform> transforms = {})
    {
        SetContext(&problem, position);
        pageTransforms = [this] { return offered; };
        offered = std::move(transforms);
        OnInitDialog();
    }
    // Column 0 holds the response text, column 1 the semisymbolic flag and column 2 the numerical
    // flag; a flag reads "yes" or is empty.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row[column]);
        return texts;
    }
    // A click on a check box as the widget reports it.
    void Click(int id)
    {
        // The new state is stored first because a widget has already toggled by the time its click
        // arrives, and the handler reads the controls as they stand.
        controls.Check(id, !controls.IsChecked(id));
        OnResponseKindCheck();
    }
    std::vector<OfferedTransform> offered;
};

TEST(SemisymbolicPages, TextOperations)
{
    for (const auto& [text, first] : std::vector<std::pair<std::string, std::string>>{
             {"H1 = V.C1/E1", "H1"}, {"H1", "H1"}, {"", ""}, {" H1", ""}})
        EXPECT_EQ(FirstWord(text), first) << text;

    const OfferedTransform h{"H1", SymbolRef(skElementAcross, 2), "V.C1", "E1", false};
    EXPECT_EQ(TransferFunctionText(&h), "H1 = V.C1/E1");
    EXPECT_EQ(InitialStateTransformText(&h), "H1 = V.C1/INIT");
    EXPECT_EQ(TransferFunctionText(nullptr), "?");
    EXPECT_EQ(InitialStateTransformText(nullptr), "?");

    Parsed parsed("");
    const SymbolRef bt = parsed.System().ResolveVariable("BT1", INT_MAX, TextPosition{}, nullptr);
    ASSERT_EQ(bt.kind, skBlock);
    struct Case {
        SymbolRef excitation;
        const char* t;
        const char* s;
        const char* text;
    };
    // The kind of excitation decides what is written. skNone drops the transfer function even when
    // one is given, so H1 and H2 give just "H2"; skInputNone writes it without a prefix; a step or
    // a block puts its name and a dot in front. Full combo texts are cut to their first word, so
    // "H1 = V.C1/E1" counts as H1. A missing function is shown as "?", and so is an excitation
    // that is neither step nor block, as the node case shows.
    for (const Case& c : std::vector<Case>{
             {SymbolRef(skNone, -1), "H1", "H2", "H2"},
             {SymbolRef(skInputStep, -1), "H1", "H2", "STEP.H1 + H2"},
             {SymbolRef(skInputStep, -1), "H1 = V.C1/E1", "H2 = V.C1/INIT", "STEP.H1 + H2"},
             {SymbolRef(skInputNone, -1), "H1", "", "H1"},
             {SymbolRef(skInputNone, -1), "", "H2", "H2"},
             {SymbolRef(skInputNone, -1), "", "", "?"},
             {SymbolRef(skInputStep, -1), "", "", "STEP.?"},
             {bt, "H1", "", "BT1.H1"},
             {SymbolRef(skNode, 0), "H1", "", "?.H1"},
         }) {
        TimeResponse response;
        response.excitation = c.excitation;
        response.transferFunction = c.t;
        response.initialStateTransform = c.s;
        EXPECT_EQ(ResponseText(response, &parsed.System()), c.text) << c.t << " " << c.s;
    }

    TimeResponse a;
    a.excitation = SymbolRef(skInputStep, -1);
    a.transferFunction = "h1";
    TimeResponse b = a;
    b.transferFunction = "H1";
    // Names are compared without regard to case, so h1 and H1 are the same response. The
    // excitation must agree in its index as well as its kind: -1 against 0 is a difference.
    EXPECT_TRUE(a.SameAs(b));
    b.excitation = SymbolRef(skInputStep, 0);
    EXPECT_FALSE(a.SameAs(b));
    // Starts again from a, so that the initial-state transform is the only thing that differs.
    b = a;
    b.initialStateTransform = "H2";
    EXPECT_FALSE(a.SameAs(b));
}

TEST(SemisymbolicPages, CodeMappings)
{
    // The outputs start at 7, a value no code produces, so one left unwritten would be noticed.
    // The way back is checked too: mode 0 with range 1 must return code 1.
    for (const auto& [code, mode, range] : std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {1, 0, 1}, {2, 1, 0}}) {
        int evaluationMode = 7, userRange = 7;
        SetFromTimeCode(code, evaluationMode, userRange);
        EXPECT_EQ(std::make_pair(evaluationMode, userRange), std::make_pair(mode, range)) << code;
        EXPECT_EQ(GetTimeCode(evaluationMode, userRange), code);
    }
    int evaluationMode = 7, userRange = 7;
    // An unknown code must leave both outputs as they were, hence 7 + 7 = 14.
    SetFromTimeCode(3, evaluationMode, userRange);
    EXPECT_EQ(evaluationMode + userRange, 14);

    struct FreqCase {
        int code, mode, userRange, scale;
    };
    // Codes 0 to 3 combine range and scale: the range flag is code / 2 and the scale is 1 when the
    // code is even, so code 3 gives range 1 and scale 0. Code 4 is the list mode and sets the
    // range flag as well, unlike the time page's list code 2. Code 5 is unknown and changes
    // nothing.
    for (const FreqCase& c : std::vector<FreqCase>{{0, 0, 0, 1}, {1, 0, 0, 0}, {2, 0, 1, 1}, {3, 0, 1, 0}, {4, 1, 1, 1},
                                                 {5, 7, 7, 7}}) {
        int mode = 7, range = 7, scale = 7;
        SetFromFreqCode(c.code, mode, range, scale);
        EXPECT_EQ(mode, c.mode) << c.code;
        EXPECT_EQ(range, c.userRange) << c.code;
        EXPECT_EQ(scale, c.scale) << c.code;
    }
    // The plain and STEP kinds, which a FRE PRINT refuses, get bits no box shows.
    for (const auto& [kind, bit] : std::vector<std::pair<int, int>>{
             {skOperatorFunction, 30}, {skOperatorFunctionStep, 31}, {skOperatorFunctionMod, 0},
             {skOperatorFunctionDel, 6}, {skOperatorFunctionSlo, 7}})
        EXPECT_EQ(FormBitOf(kind), bit) << kind;
}

TEST(SemisymbolicPages, TimePageLoadsAnExistingAnalysis)
{
    struct Case {
        const char* what;
        std::string sections;
        std::vector<std::string> texts, semisymbolic, numerical;
    };
    // Responses from PRINT and SYMB are merged by content, not by spelling: "STEP.h1 + h2" finds
    // the row of "STEP.H1 + H2" and only sets its other flag. In the second case H1 is in both
    // commands and gets both flags, while H2 is in SYMB alone, so its numerical column stays
    // empty.
    const std::vector<Case> cases = {
        {"PRINT and SYMB of the same response: one row",
         "*TRA;\r\nTIME 0 5m;\r\nPRINT STEP.H1 + H2;\r\nSYMB STEP.h1 + h2;\r\nRUN;\r\n",
         {"STEP.H1 + H2"}, {"yes"}, {"yes"}},
        {"a SYMB item without PRINT item adds a row", "*TRA;\r\nPRINT H1;\r\nSYMB H1, H2;\r\nRUN;\r\n",
         {"H1", "H2"}, {"yes", "yes"}, {"yes", ""}},
        {"a BT block prefix keeps its block", "*TRA;\r\nPRINT(50) BT1.H1, G;\r\nRUN;\r\n",
         {"BT1.H1", "G"}, {"", ""}, {"yes", "yes"}},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.sections);
        TimePage page(*parsed.problem, parsed.LastRun());
        EXPECT_EQ(page.Column(0), c.texts) << c.what;
        EXPECT_EQ(page.Column(1), c.semisymbolic) << c.what;
        EXPECT_EQ(page.Column(2), c.numerical) << c.what;
        EXPECT_EQ(page.current, 0) << c.what;
        // The combos are empty for an existing analysis; the flags are what
        // the user can change, and a flag changed keeps the response.
        EXPECT_TRUE(page.controls.Combo(TransferFunctionCombo).items.empty());
        // Two clicks turn the flag of row 0 off and on again. In the BT1 case that row has no
        // semisymbolic flag either, so between the clicks it asks for no output at all, and it
        // must still be there with its text afterwards.
        page.Click(NumericalCheck);
        page.Click(NumericalCheck);
        EXPECT_EQ(page.Column(0), c.texts) << c.what;
    }
}

TEST(SemisymbolicPages, OpeningAndOkKeepTheResponses)
{
    // The block's own text back, without a SYMB no one asked for.
    const std::string tra = "*TRA;\r\nTIME 0, 5m;\r\nPRINT (300) STEP.H1, G, BT1.H3, H2;\r\nRUN;\r\n";
    Parsed parsed(tra);
    TimePage page(*parsed.problem, parsed.LastRun());
    const TimeResponsesData data = page.Data();
    // The point count given in parentheses is carried through the page, while the spacing is
    // normalised: "PRINT (300)" comes back as "PRINT(300)", and "TIME 0, 5m" loses its comma.
    EXPECT_EQ(WriteResponseOutputCommand(data, PrintPointsOf(data.points)), "PRINT(300) STEP.H1, G, BT1.H3, H2");
    // No row has the semisymbolic flag, so there is nothing to list and the command is empty.
    EXPECT_EQ(WriteResponseOutputCommand(data, -1), "");
    EXPECT_EQ(WriteTimeCommand(data), "TIME 0 5m");

    // Each row shown in turn writes the same back.
    for (int row = 0; row < 4; ++row) {
        page.current = row;
        page.ShowCurrentResponse();
    }
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"STEP.H1", "G", "BT1.H3", "H2"}));
    EXPECT_EQ(page.Column(1), (std::vector<std::string>{"", "", "", ""}));
}

// In the group, a transform removed on the transforms page takes its
// responses with it: none is written naming nothing, and the one shown is not
// turned into another transform's. A transform renamed there keeps them,
// under its new name.
TEST(SemisymbolicPages, TimeResponsesGoWithTheirTransform)
{
    Parsed parsed("*TRA;\r\nTIME 0 1m;\r\nPRINT H1, STEP.H3, H2;\r\nSYMB STEP.H1 + H2;\r\nRUN;\r\n");
    struct Case {
        const char* what;
        int shown;  // the row current when the transforms change
        std::vector<std::pair<std::string, std::string>> renamed;
        std::vector<std::string> gone;
        bool refreshed;  // the page turned current since
        std::vector<std::string> texts;
        const char* added = nullptr;  // a new transform's name
    };
    // Loading gives four rows, numbered from 0: H1, STEP.H3, H2 and STEP.H1 + H2. A combined
    // response depends on both of its transforms, so removing H2 takes rows 2 and 3 and leaves
    // two; with row 2 shown, the current index must then be brought back into range. The swap
    // shows that responses follow the transform and not the name: STEP.H3 becomes STEP.H1 while H1
    // becomes H3.
    const std::vector<Case> cases = {
        {"removed, its row shown", 1, {}, {"H3"}, true, {"H1", "H2", "STEP.H1 + H2"}},
        {"removed, another row shown", 0, {}, {"H3"}, true, {"H1", "H2", "STEP.H1 + H2"}},
        {"initial-state transform removed", 2, {}, {"H2"}, true, {"H1", "STEP.H3"}},
        {"renamed, page visited again", 0, {{"H1", "K1"}}, {}, true, {"K1", "STEP.H3", "H2", "STEP.K1 + H2"}},
        {"renamed, page not visited again", 0, {{"H1", "K1"}}, {}, false, {"K1", "STEP.H3", "H2", "STEP.K1 + H2"}},
        {"initial-state transform renamed", 3, {{"H2", "S"}}, {}, true, {"H1", "STEP.H3", "S", "STEP.H1 + S"}},
        {"two names swapped", 1, {{"H1", "H3"}, {"H3", "H1"}}, {}, false, {"H3", "STEP.H1", "H2", "STEP.H3 + H2"}},
        {"renamed, and a new one under the old name", 0, {{"H1", "K1"}}, {}, true,
         {"K1", "STEP.H3", "H2", "STEP.K1 + H2"}, "H1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimePage page(*parsed.problem, -2, TransformsOf(*parsed.problem));
        ASSERT_EQ(page.Column(0), (std::vector<std::string>{"H1", "STEP.H3", "H2", "STEP.H1 + H2"}));
        page.current = c.shown;
        // Shows the row in the controls before the transforms change, so the refresh also has to
        // cope with combos that still hold the old names.
        page.OnTreeSelChange(ResponseList);
        Edit(page.offered, c.renamed, c.gone);
        // The copy takes the old name H1 but has an id of its own, 99. Matching by name would move
        // the responses of K1 over to it.
        if (c.added) {
            page.offered.push_back(page.offered.front());
            page.offered.back().name = c.added;
            page.offered.back().id = 99;
        }
        if (c.refreshed) {
            page.OnChildActivate();
            EXPECT_EQ(page.Column(0), c.texts);
            EXPECT_GE(page.current, 0);
            EXPECT_LT(page.current, static_cast<int>(page.rows.size()));
        }
        // Read in the unvisited cases too: there OnChildActivate has not run since the edit, so
        // Data itself has to bring the names up to date.
        EXPECT_EQ(page.Data().rows, c.texts);
        // A second refresh with nothing changed changes nothing.
        page.OnChildActivate();
        EXPECT_EQ(page.Data().rows, c.texts);
    }

    // A name given twice on the way to another, the page turned current in
    // between: each response stays with its own transform.
    TimePage page(*parsed.problem, -2, TransformsOf(*parsed.problem));
    // Two transforms are now called H1, with ids 1 and 4, and the rows differ only in what they
    // refer to.
    Edit(page.offered, {{"H3", "H1"}});
    page.OnChildActivate();
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"H1", "STEP.H1", "H2", "STEP.H1 + H2"}));
    // Showing a row selects its transform in the controls. Finding it by name would tie row 1 to
    // the first H1, and the rename to K3 below would then miss it. Row 1 is the only one that may
    // change, because offered.back() is the former H3.
    for (int row : {1, 0, 3}) {
        page.current = row;
        page.OnTreeSelChange(ResponseList);
    }
    page.offered.back().name = "K3";
    page.OnChildActivate();
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"H1", "STEP.K3", "H2", "STEP.H1 + H2"}));
}

TEST(SemisymbolicPages, TimeCommandsOfEveryForm)
{
    struct Case {
        std::string sections;
        int evaluationMode, userRange;
        std::string from, to, list;
        std::size_t items;
    };
    // A bare TIME leaves both flags 0 and the texts empty, two values set the range flag, and an
    // equals sign selects the list mode with the range flag at 0. The list is stored without
    // blanks, so "1m, 2m , 3m" reads "1m,2m,3m" and counts three items. The range edits are open
    // for the second and fourth cases only, the list edit for the third.
    const std::vector<Case> cases = {
        {"*TRA;\r\nTIME;\r\nPRINT H1;\r\nRUN;\r\n", 0, 0, "", "", "", 0},
        {"*TRA;\r\nTIME 1m 2m;\r\nPRINT H1;\r\nRUN;\r\n", 0, 1, "1m", "2m", "", 0},
        {"*TRA;\r\nTIME = 1m, 2m , 3m;\r\nPRINT H1;\r\nRUN;\r\n", 1, 0, "", "", "1m,2m,3m", 3},
        // Found in an earlier section: the search does not stop there.
        {"*TRA;\r\nTIME 0 9m;\r\nPRINT H1;\r\nRUN;\r\n*TRA;\r\nPRINT G;\r\nRUN;\r\n", 0, 1, "0", "9m", "", 0},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.sections);
        TimePage page(*parsed.problem, parsed.LastRun());
        EXPECT_EQ(page.evaluationMode, c.evaluationMode) << c.sections;
        EXPECT_EQ(page.userRange, c.userRange) << c.sections;
        EXPECT_EQ(page.from.text, c.from) << c.sections;
        EXPECT_EQ(page.to.text, c.to) << c.sections;
        EXPECT_EQ(page.list.text, c.list) << c.sections;
        EXPECT_EQ(page.list.items.size(), c.items) << c.sections;
        // The range edits follow the radios.
        EXPECT_EQ(page.controls.IsEnabled(FromEdit), c.evaluationMode == 0 && c.userRange == 1) << c.sections;
        EXPECT_EQ(page.controls.IsEnabled(ListEdit), c.evaluationMode == 1) << c.sections;
    }
}

TEST(SemisymbolicPages, TimePageOfANewGroupFollowsTheTransforms)
{
    Parsed parsed("");
    TimePage page(*parsed.problem, -2, TransformsOf(*parsed.problem));
    // Nothing chosen yet: no row, and so no new section on OK.
    EXPECT_TRUE(page.rows.empty());
    EXPECT_FALSE(HasResponseOutputs(page.Data()));

    // A variable is listed once however many transforms it has: H1, H2 and H3 share V.C1. The
    // other two combos offer only the transforms of the chosen variable, with the INIT ones kept
    // apart, so G appears in neither until I.R1 is chosen.
    const ComboState& variables = page.controls.Combo(ResponseVariableCombo);
    EXPECT_EQ(variables.items, (std::vector<std::string>{"V.C1", "I.R1"}));
    EXPECT_EQ(variables.Text(), "V.C1");
    EXPECT_EQ(page.controls.Combo(TransferFunctionCombo).items,
              (std::vector<std::string>{"H1 = V.C1/E1", "H3 = V.C1/E1"}));
    EXPECT_EQ(page.controls.Combo(InitialStateCombo).items, (std::vector<std::string>{"H2 = V.C1/INIT"}));

    // Transfer function cleared: the impulse radio checked, both disabled.
    page.Click(TransferFunctionCheck);
    // The box starts unchecked, so the first click checks it and creates the first row. The second
    // click clears it, and the row stays in the list even though no function is chosen for it.
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"H1"}));
    page.Click(TransferFunctionCheck);
    EXPECT_TRUE(page.controls.IsChecked(ImpulseRadio));
    EXPECT_FALSE(page.controls.IsChecked(StepRadio));
    EXPECT_FALSE(page.controls.IsEnabled(ImpulseRadio));
    EXPECT_FALSE(page.controls.IsEnabled(StepRadio));
    ASSERT_EQ(page.rows.size(), 1u);

    // The user's choice: the step response of H3 plus H2.
    page.controls.Check(TransferFunctionCheck, true);
    page.OnResponseKindCheck();
    // Index 1 is H3, as the combo's items above show. Setting the selection alone changes no row;
    // UpdateCurrentResponse carries it over.
    page.controls.Combo(TransferFunctionCombo).selection = 1;
    page.UpdateCurrentResponse();
    page.controls.Check(InitialStateCheck, true);
    page.OnResponseKindCheck();
    page.controls.CheckRadio(ImpulseRadio, StepRadio, StepRadio);
    page.UpdateCurrentResponse(CSemisymbTimeState::Cause::Radio);
    // All these steps changed the one existing row in place; adding a row takes OnNewResponse or a
    // change made while the list is empty.
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"STEP.H3 + H2"}));
    EXPECT_EQ(page.Column(1), (std::vector<std::string>{"yes"}));

    // Turning the page current again keeps the response as chosen.
    page.OnChildActivate();
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"STEP.H3 + H2"}));
    EXPECT_EQ(page.controls.Combo(TransferFunctionCombo).Text(), "H3 = V.C1/E1");

    // A second response on the other variable, which has no initial state.
    page.OnNewResponse();
    page.controls.Combo(ResponseVariableCombo).selection = 1;
    page.OnResponseVariableChange();
    EXPECT_FALSE(page.controls.Combo(InitialStateCombo).enabled);
    EXPECT_FALSE(page.controls.IsChecked(InitialStateCheck));
    EXPECT_TRUE(page.controls.IsChecked(TransferFunctionCheck));
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"STEP.H3 + H2", "G"}));

    // Selecting the first row shows it again.
    page.current = 0;
    page.OnTreeSelChange(ResponseList);
    EXPECT_EQ(page.controls.Combo(ResponseVariableCombo).Text(), "V.C1");
    EXPECT_TRUE(page.controls.IsChecked(StepRadio));
    EXPECT_EQ(page.Column(0), (std::vector<std::string>{"STEP.H3 + H2", "G"}));

    // Removing every row leaves the list empty; the next change adds a
    // numerical row again.
    page.OnRemoveResponse();
    EXPECT_EQ(page.current, 0);
    page.OnRemoveResponse();
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.current, -1);
    page.OnRemoveResponse();
    // Cleared on purpose while there is no row: the row created next must check the box again, or
    // it would start without numerical output.
    page.controls.Check(NumericalCheck, false);
    page.controls.Combo(TransferFunctionCombo).selection = 0;
    page.UpdateCurrentResponse();
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_TRUE(page.controls.IsChecked(NumericalCheck));
    EXPECT_EQ(page.Column(2), (std::vector<std::string>{"yes"}));
}

TEST(SemisymbolicPages, TimePageWithoutProblemKeepsItsDefaults)
{
    // SetContext is not called, so nothing is loaded. The updating flag is still set after
    // OnInitDialog, the point count is the default 501, and with no range chosen the command is a
    // bare TIME.
    CSemisymbTimeState page;
    page.OnInitDialog();
    EXPECT_TRUE(page.updating);
    EXPECT_TRUE(page.controls.IsChecked(PointsRadio));
    EXPECT_FALSE(page.controls.IsEnabled(FromEdit));
    EXPECT_EQ(page.Data().points, 501);
    EXPECT_EQ(WriteTimeCommand(page.Data()), "TIME");
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {


// The frequency counterpart of TimePage, with the same order of set-up. Print and Freq collect the
// page's data afresh on each call and write the commands from it, so they show what OK would write
// at that moment.
struct FreqPage : CSemisymbFreqState {
    FreqPage(const CProblemInfo& problem, int position, std::vector<OfferedTransform> transforms = {})
    {
        SetContext(&problem, position);
        pageTransforms = [this] { return offered; };
        offered = std::move(transforms);
        OnInitDialog();
    }
    // Ids of the checked form boxes in ascending order. The expected numbers in the tests are 1039
    // plus the form's bit: MOD is bit 0 and gives 1039, DB gives 1040, RAD 1041, DEL is bit 6 and
    // gives 1045, and SLO 1046.
    std::vector<int> Checked() const
    {
        std::vector<int> ids;
        for (int id = freqpage::FirstFormCheck; id <= freqpage::LastFormCheck; ++id)
            if (controls.IsChecked(id))
                ids.push_back(id);
        return ids;
    }
    bool AnyFormEnabled() const
    {
        for (int id = freqpage::FirstFormCheck; id <= freqpage::LastFormCheck; ++id)
            if (controls.IsEnabled(id))
                return true;
        return false;
    }
    std::string Print() const
    {
        FrequencyCharacteristicsData data;
        FillData(data);
        return WriteCharacteristicsPrintCommand(data, PrintPointsOf(data.points));
    }
    std::string Freq() const
    {
        FrequencyCharacteristicsData data;
        FillData(data);
        return WriteCharacteristicsFreqCommand(data);
    }
    std::vector<OfferedTransform> offered;
};

TEST(SemisymbolicPages, FrequencyPageLoadsAnExistingAnalysis)
{
    Parsed parsed("*FRE;\r\nFREQ /LIN 100, 10k;\r\nPRINT MOD.H1, DEL.h1, DB.G;\r\nRUN;\r\n");
    FreqPage page(*parsed.problem, parsed.LastRun());
    // /LIN gives scale 0, and two values set the range flag.
    EXPECT_EQ(std::make_tuple(page.mode, page.userRange, page.scale), std::make_tuple(0, 1, 0));
    EXPECT_EQ(page.from.text, "100");
    EXPECT_EQ(page.to.text, "10k");
    EXPECT_TRUE(page.controls.IsEnabled(freqpage::FromEdit));
    // Initial-state transforms are no transfer functions.
    EXPECT_EQ(page.rows, (std::vector<std::string>{"H1", "G", "H3"}));
    // An image of 0 marks a function with at least one form chosen, and -1 one without. H3 is
    // listed but not printed, so it has no mark. DEL.h1 belongs to the same entry as MOD.H1, and
    // both boxes are checked for row 0.
    EXPECT_EQ(page.images, (std::vector<int>{0, 0, -1}));
    EXPECT_EQ(page.current, 0);
    EXPECT_EQ(page.Checked(), (std::vector<int>{1039, 1045}));
    EXPECT_EQ(page.Print(), "PRINT MOD.H1, DEL.H1, DB.G");
    EXPECT_EQ(page.Freq(), "FREQ /LIN 100 10k");

    // Unchecking every form of a function removes its entry and marker.
    page.SelectRow(1, true);
    EXPECT_EQ(page.Checked(), (std::vector<int>{1040}));
    // The handler applies the boxes to the current row, so the row is selected first, then the box
    // is set, then the handler is called. G had DB alone; with that gone its entry is dropped, and
    // Find reports this with a negative index.
    page.controls.Check(1040, false);
    page.OnFormCheck();
    EXPECT_EQ(page.images, (std::vector<int>{0, -1, -1}));
    EXPECT_LT(page.forms.Find("G"), 0);
    page.SelectRow(2, true);
    page.controls.Check(1046, true);
    page.OnFormCheck();
    EXPECT_EQ(page.images, (std::vector<int>{0, -1, 0}));
    EXPECT_EQ(page.Print(), "PRINT MOD.H1, DEL.H1, SLO.H3");
}

TEST(SemisymbolicPages, FrequencyCommandsOfEveryForm)
{
    struct Case {
        std::string fre;
        int mode, userRange, scale;
        std::string list;
        std::size_t items;
        bool rangeEnabled;
    };
    // The list keeps its default "1" with one item unless the command gives a list. A list also
    // sets the range flag, as code 4 does, yet the range edits stay disabled because the mode is
    // 1. The scale is 1 unless /LIN is written.
    const std::vector<Case> cases = {
        {"FREQ;", 0, 0, 1, "1", 1, false},
        {"FREQ /LIN;", 0, 0, 0, "1", 1, false},
        {"FREQ 1 1k;", 0, 1, 1, "1", 1, true},
        {"FREQ = 10, 20 ,30;", 1, 1, 1, "10,20,30", 3, false},
    };
    for (const Case& c : cases) {
        Parsed parsed("*FRE;\r\n" + c.fre + "\r\nPRINT MOD.H1;\r\nRUN;\r\n");
        FreqPage page(*parsed.problem, parsed.LastRun());
        EXPECT_EQ(std::make_tuple(page.mode, page.userRange, page.scale), std::make_tuple(c.mode, c.userRange, c.scale))
            << c.fre;
        EXPECT_EQ(page.list.text, c.list) << c.fre;
        EXPECT_EQ(page.list.items.size(), c.items) << c.fre;
        EXPECT_EQ(page.controls.IsEnabled(freqpage::FromEdit), c.rangeEnabled) << c.fre;
        EXPECT_EQ(page.controls.IsEnabled(freqpage::ListEdit), c.mode == 1) << c.fre;
    }
}

TEST(SemisymbolicPages, FrequencyPageOfANewGroup)
{
    // A group whose FRE section prints: the rows are there at once, so OK
    // without a visit keeps the PRINT.
    Parsed parsed("*FRE;\r\nFREQ;\r\nPRINT MOD.H1, DB.G;\r\nRUN;\r\n");
    FreqPage page(*parsed.problem, -2, TransformsOf(*parsed.problem));
    EXPECT_EQ(page.rows, (std::vector<std::string>{"H1", "G", "H3"}));
    EXPECT_EQ(page.Print(), "PRINT MOD.H1, DB.G");
    EXPECT_EQ(page.current, 0);

    // Until transforms are defined the list is empty and the boxes are off.
    Parsed bare("");
    FreqPage empty(*bare.problem, -2);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_FALSE(empty.AnyFormEnabled());
    // With no current row there is no function to attach a form to, so the handler must leave the
    // entries empty.
    empty.OnFormCheck();
    EXPECT_EQ(empty.forms.Count(), 0);

    // Defined on the transforms page, listed when the page turns current;
    // the current row and the chosen forms stay by name.
    empty.offered = TransformsOf(*bare.problem);
    empty.OnChildActivate();
    EXPECT_EQ(empty.rows, (std::vector<std::string>{"H1", "G", "H3"}));
    // Being listed is not being selected: the boxes stay off until a row is chosen.
    EXPECT_FALSE(empty.AnyFormEnabled());
    empty.SelectRow(1, true);
    EXPECT_TRUE(empty.AnyFormEnabled());
    empty.controls.Check(1041, true);
    empty.OnFormCheck();
    // Removes H1, so G moves from row 1 to row 0. The current index has to follow it, and the RAD
    // box checked above must still be the one shown.
    empty.offered.erase(empty.offered.begin());
    empty.OnChildActivate();
    EXPECT_EQ(empty.rows, (std::vector<std::string>{"G", "H3"}));
    EXPECT_EQ(empty.current, 0);
    EXPECT_EQ(empty.Checked(), (std::vector<int>{1041}));
    EXPECT_EQ(empty.Print(), "PRINT RAD.G");
}

// In the group, the forms chosen for a transform follow it when it is
// renamed on the transforms page, and go when it is removed, whether or not
// the page turns current again before OK.
TEST(SemisymbolicPages, FrequencyFormsFollowTheirTransform)
{
    Parsed parsed("*FRE;\r\nFREQ;\r\nPRINT MOD.H1, DB.G;\r\nRUN;\r\n");
    struct Case {
        const char* what;
        int shown;
        std::vector<std::pair<std::string, std::string>> renamed;
        std::vector<std::string> gone;
        std::string print;
        std::vector<std::string> rows;  // after the page turned current again
        std::vector<int> checked;       // of the row still shown
    };
    // The boxes checked belong to the transform, not to the row or the name. In the swap the first
    // transform keeps MOD and is now called G, which gives MOD.G and DB.H1. A change of case alone
    // must also reach the text, although h1 and H1 match as names. In the last case G is shown and
    // moves from row 1 to row 0 with its DB box.
    const std::vector<Case> cases = {
        {"renamed", 0, {{"H1", "K1"}}, {}, "PRINT MOD.K1, DB.G", {"K1", "G", "H3"}, {1039}},
        {"the shown one renamed", 1, {{"G", "F"}}, {}, "PRINT MOD.H1, DB.F", {"H1", "F", "H3"}, {1040}},
        {"renamed in case only", 0, {{"H1", "h1"}}, {}, "PRINT MOD.h1, DB.G", {"h1", "G", "H3"}, {1039}},
        {"two names swapped", 0, {{"H1", "G"}, {"G", "H1"}}, {}, "PRINT MOD.G, DB.H1", {"G", "H1", "H3"}, {1039}},
        {"removed", 1, {}, {"H1"}, "PRINT DB.G", {"G", "H3"}, {1040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways must print the same text: without a visit, collecting the data has to apply
        // the renames and removals by itself.
        for (const bool visited : {false, true}) {
            FreqPage page(*parsed.problem, -2, TransformsOf(*parsed.problem));
            ASSERT_EQ(page.rows, (std::vector<std::string>{"H1", "G", "H3"}));
            page.SelectRow(c.shown, true);
            Edit(page.offered, c.renamed, c.gone);
            if (visited) {
                page.OnChildActivate();
                EXPECT_EQ(page.rows, c.rows);
                ASSERT_GE(page.current, 0);
                EXPECT_EQ(page.Checked(), c.checked);
            }
            EXPECT_EQ(page.Print(), c.print) << visited;
        }
    }
}

TEST(SemisymbolicPages, FrequencyPrintItemsNoBoxShows)
{
    // A plain or STEP reference is refused by the parser; loaded anyway it
    // marks the function with a bit that prints nothing.
    const std::string text = SystemText + "*FRE;\r\nFREQ;\r\nPRINT H1, STEP.G, MOD.H3;\r\nRUN;\r\n*END;\r\n";
    // Plain Problem and not Parsed, which would count the expected parser messages as failures.
    Problem parsed(text);
    ASSERT_FALSE(Codes(parsed.System()).empty());
    FreqPage page(*parsed.problem, parsed->FindLastRunOfSection(ckSectionFre));
    EXPECT_EQ(page.MaskOf("H1"), 1 << 30);
    // In a 32-bit int, 1 << 31 is the sign bit, so this mask is negative. Code that asks whether a
    // form is set must compare with zero for inequality, not for greater than.
    EXPECT_EQ(page.MaskOf("G"), 1 << 31);
    EXPECT_EQ(page.Checked(), std::vector<int>{});
    EXPECT_EQ(page.Print(), "PRINT MOD.H3");
}

}  // namespace
}  // namespace vexdesk
