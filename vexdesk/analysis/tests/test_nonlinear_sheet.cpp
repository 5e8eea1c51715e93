/*
 * Tests the sheet for nonlinear analyses at three levels: the rules that enable controls and check
 * values, the Qt sheet itself, and the rewriting of whole examples. A sheet test parses a small
 * problem, opens a CNonlinearSheet at the command index of a RUN and works on its pages through
 * clicks, cells or typed keys. It then reads the fields of a page, or the collected data once OK
 * was accepted. The last test writes that data back into the example texts and compares what the
 * solver makes of the old and the new text.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/SolverHost.h"
#include "language/tests/ParserTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "solver/app/tests/SolverRunSupport.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/analysis/NonlinearPages.h"
#include "vexdesk/analysis/TextEdits.h"
#include "vexdesk/ui/TreeListCtrl.h"
#include "vexdesk/ui/tests/UiTestSupport.h"

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

// Tests refer to the symbols by index in order of declaration: E1, R1 and C1 are elements 0, 1 and
// 2, and node 1 has index 0. A new element ahead of C1 would shift the SymbolRef values used
// below. The text has no *END;, so each test appends its sections and closes it.
const char* const kSheetCircuit = "*: sheet\r\n*SYSTEM;\r\nu = 1;\r\nE1 1 = u;\r\nR1 1, 2 = 1k;\r\nC1 2 = 1u;\r\n";

int RunAt(const CProblemInfo& problem, int n)
{
    int seen = 0;
    // The kind is tested before seen is raised, so only RUN commands are counted; n starts at zero
    // and -1 means there are too few.
    for (int i = 0; i < problem.GetCommandCount(); ++i)
        if (problem.commands[i]->kind == ckRun && seen++ == n)
            return i;
    return -1;
}

bool Has(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Each case names some controls that must be on and some that must be off, not the full set.
TEST(NonlinearRules, TheModeEnablesItsControls)
{
    using namespace nlctl;
    struct Case {
        const char* what;
        int mode;
        bool sweeping;
        bool equidistant;
        std::vector<int> on;
        std::vector<int> off;
    };
    // Flags left over from another mode must have no effect. The Fourier case has both sweeping
    // and equidistant set, yet their controls stay off, and a static analysis without sweeping
    // keeps Points off although equidistant is set.
    const std::vector<Case> cases = {
        {"transient", nmTransient, false, false, {TimeFrom, TimeTo, Infinite, Equidistant, Hold},
         {Points, Sweeping, SweptFrom, Period}},
        {"transient, equidistant", nmTransient, false, true, {Points, AtLabel, PointsLabel}, {Harmonics}},
        {"static without sweeping: no range, no results", nmStatic, false, true, {Sweeping},
         {SweptFrom, SweptTo, Parameter, Equidistant, Hold, Points, TimeFrom}},
        {"static sweep", nmStatic, true, true, {Parameter, SweptFrom, SweptTo, Equidistant, Hold, Points}, {TimeTo}},
        {"Fourier", nmFourier, true, true, {Period, Harmonics, Samples, PeriodUnit},
         {Sweeping, SweptFrom, Equidistant, Points, Hold}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> enabled = EnabledNonlinearControls(c.mode, c.sweeping, c.equidistant);
        for (int id : c.on)
            EXPECT_TRUE(Has(enabled, id)) << id;
        for (int id : c.off)
            EXPECT_FALSE(Has(enabled, id)) << id;
        // Keeps the two lists in step: an id the rules enable must also be among the controls that
        // are switched at all.
        for (int id : enabled)
            EXPECT_TRUE(Has(SwitchedNonlinearControls(), id)) << id;
    }
}

SourceValue Number(double number, const char* text)
{
    SourceValue value;
    value.value = number;
    value.text = text;
    return value;
}

// Leaves the number as constructed, which the checks take as unknown. A range with such a limit
// passes, because its order cannot be judged, but a period has to be a plain number and is
// refused.
SourceValue Expression(const char* text)
{
    SourceValue value;
    value.text = text;
    return value;
}

TEST(NonlinearRules, ChecksRunInOrderOnUsableControlsWithTheirFocus)
{
    using namespace nlctl;
    // Filled by position, so it depends on the member order of NonlinearPageValues. Each case
    // changes a copy of these values, which pass all checks.
    const NonlinearPageValues good = {Number(0, "0"),   Number(1, "1"),     Number(1, "1"),   Number(2, "2"),
                                      Number(501, "501"), Number(1, "1"),   Number(10, "10"), Number(128, "128")};
    struct Case {
        const char* what;
        std::function<void(NonlinearPageValues&)> change;
        std::vector<int> unusable;
        unsigned message;
        int focus;
    };
    // A range needs its start below its end: 0 to 0 already fails as reversed. The focus goes to
    // the first field of the range, even where the second one was changed.
    const std::vector<Case> cases = {
        {"all good", [](NonlinearPageValues&) {}, {}, 0, 0},
        {"time range reversed", [](NonlinearPageValues& v) { v.timeTo = Number(0, "0"); }, {},
         analysisstr::RangeOrder, TimeFrom},
        {"a range of expressions passes", [](NonlinearPageValues& v) { v.timeTo = Expression("u"); }, {}, 0, 0},
        {"swept range reversed", [](NonlinearPageValues& v) { v.sweptFrom = Number(3, "3"); }, {},
         analysisstr::RangeOrder, SweptFrom},
        {"the first failure wins",
         [](NonlinearPageValues& v) {
             v.timeTo = Number(0, "0");
             // One sample would fail by itself, but the time range is checked earlier and its
             // message is the one reported.
             v.samples = Number(1, "1");
         },
         {}, analysisstr::RangeOrder, TimeFrom},
        {"one point", [](NonlinearPageValues& v) { v.points = Number(1, "1"); }, {}, analysisstr::TooFewPoints,
         Points},
        {"points not checked while disabled", [](NonlinearPageValues& v) { v.points = Number(1, "1"); }, {Points}, 0,
         0},
        {"a swept range not checked while disabled", [](NonlinearPageValues& v) { v.sweptFrom = Number(3, "3"); },
         {SweptFrom, SweptTo}, 0, 0},
        {"period zero", [](NonlinearPageValues& v) { v.period = Number(0, "0"); }, {}, analysisstr::NoPeriod, Period},
        {"period an expression", [](NonlinearPageValues& v) { v.period = Expression("u"); }, {},
         analysisstr::NoPeriod, Period},
        {"no harmonics", [](NonlinearPageValues& v) { v.harmonics = Number(0, "0"); }, {}, analysisstr::NoHarmonics,
         Harmonics},
        {"one sample", [](NonlinearPageValues& v) { v.samples = Number(1, "1"); }, {}, analysisstr::TooFewSamples,
         Samples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NonlinearPageValues values = good;
        c.change(values);
        // The second argument tells whether a control can be used at the moment; a check whose
        // control cannot be used is skipped. Message 0 with focus 0 means that nothing failed.
        const NonlinearCheck check =
            CheckNonlinearValues(values, [&](int id) { return !Has(c.unusable, id); });
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus);
    }
}

std::vector<std::string> PageCaptions(const CNonlinearSheet& sheet)
{
    std::vector<std::string> captions;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        captions.push_back(sheet.GetPage(i)->Template().caption);
    return captions;
}

// The first RUN has nothing before it whose parameters could be changed, so its sheet lacks the
// System Parameters page and Computation Control has index 3. From the second RUN on it has index
// 4, which tests using page numbers rely on.
TEST(NonlinearSheet, SystemParametersAppearAfterAnEarlierRun)
{
    Problem problem(std::string(kSheetCircuit) +
                    "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\nMODIFY R1=2k;\r\nRUN;\r\n*END;\r\n");
    CNonlinearSheet first(nullptr, problem.problem, RunAt(*problem.problem, 0));
    EXPECT_EQ(PageCaptions(first), (std::vector<std::string>{"Analysis", "Desired Variables", "Initial Values",
                                                              "Computation Control"}));
    CNonlinearSheet second(nullptr, problem.problem, RunAt(*problem.problem, 1));
    EXPECT_EQ(PageCaptions(second), (std::vector<std::string>{"Analysis", "Desired Variables", "Initial Values",
                                                               "System Parameters", "Computation Control"}));
}

// Opens the sheet, presses OK at once and answers the pages' data.
bool OkAtOnce(CNonlinearSheet& sheet, AnalysisSheetData& data)
{
    // Shown without a modal loop, so OnOK runs directly and the result can be read on return.
    sheet.show();
    sheet.OnOK();
    const bool accepted = sheet.result() == QDialog::Accepted;
    sheet.hide();
    // After a refused OK the caller's data stays as it was.
    if (accepted)
        sheet.GetData(data);
    return accepted;
}

TEST(NonlinearSheet, OkRightAwayWritesWhatEveryPageLoaded)
{
    Problem problem(std::string(kSheetCircuit) +
                    "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN EPS=1m, HOLD;\r\n"
                    "RESET;\r\nINIT V.C1=1;\r\nMODIFY R1=2k;\r\nFOUR 2m, 20;\r\nPRINT(11) I.R1;\r\nRUN MAXIT=20;\r\n"
                    "*END;\r\n");
    ASSERT_TRUE(Codes(problem.System()).empty());
    // The second RUN's block sets each page: RESET and INIT the initial values, MODIFY the
    // parameters, FOUR the analysis and PRINT the output.
    CNonlinearSheet sheet(nullptr, problem.problem, RunAt(*problem.problem, 1));
    AnalysisSheetData data;
    ASSERT_TRUE(OkAtOnce(sheet, data));
    const NonlinearSheetData& got = data.nonlinear;
    EXPECT_EQ(got.analysis.mode, nmFourier);
    EXPECT_EQ(got.analysis.period.text, "2m");
    EXPECT_EQ(got.analysis.harmonics, 20);
    // The count of PRINT(11) is loaded although Fourier mode disables the controls for it, so it
    // is not lost when the sheet is accepted.
    EXPECT_TRUE(got.analysis.equidistant);
    EXPECT_EQ(got.analysis.equidistantPoints, 11);
    EXPECT_EQ(got.output, (std::vector<SymbolRef>{SymbolRef(skElementThrough, 1)}));
    EXPECT_EQ(got.initialValuesMode, ivClearLastSolution);
    ASSERT_EQ(got.initialValues.size(), 1u);
    EXPECT_EQ(got.initialValues[0].value.text, "1");
    EXPECT_TRUE(got.parametersShown);
    ASSERT_EQ(got.parameters.size(), 1u);
    EXPECT_EQ(got.parameters[0].value.text, "2k");
    // MAXIT from this RUN, EPS inherited from the one before.
    ASSERT_EQ(got.control.size(), 2u);
    // The RUN's own MAXIT comes first and the inherited EPS after it, in the order the search
    // backwards finds them.
    EXPECT_EQ(got.control[0].index, 2);
    EXPECT_EQ(got.control[1].index, 0);
    // The earlier RUN's HOLD belongs to that RUN.
    EXPECT_FALSE(got.analysis.holdResults);
}

TEST(NonlinearSheet, AFailedCheckKeepsThePageInFront)
{
    // Has to exist before the first failing check, whose message is then read from its texts.
    platform::test::ScriptedBoxes boxes;
    Problem problem(std::string(kSheetCircuit) + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n");
    CNonlinearSheet sheet(nullptr, problem.problem, RunAt(*problem.problem, 0));
    sheet.show();
    auto* equidistant = qobject_cast<QAbstractButton*>(sheet.analysisPage->GetDlgItem(nlctl::Equidistant));
    auto* points = qobject_cast<QLineEdit*>(sheet.analysisPage->GetDlgItem(nlctl::Points));
    ASSERT_TRUE(equidistant && points);
    EXPECT_FALSE(points->isEnabled());
    // click() emits the clicked signal as a user's click does, which setChecked() would not; the
    // enabling of Points is expected to follow from it.
    equidistant->click();
    EXPECT_TRUE(points->isEnabled());
    points->setText("1");
    // Leaving a page runs its checks. One point is too few, so page 0 stays active, one message
    // appears and the field is remembered as the failed control.
    sheet.SetActivePage(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], AnalysisString(analysisstr::TooFewPoints));
    EXPECT_EQ(sheet.analysisPage->FailedControl(), points);
    // OK is held back by the same check, so the sheet is not accepted while the value is wrong.
    sheet.OnOK();
    EXPECT_NE(sheet.result(), QDialog::Accepted);

    points->setText("101");
    sheet.SetActivePage(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    AnalysisSheetData data;
    sheet.OnOK();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    sheet.GetData(data);
    EXPECT_EQ(data.nonlinear.analysis.equidistantPoints, 101);
}

TEST(NonlinearSheet, ControlValuesFollowTheirCellsAgainstTheDefaultText)
{
    Problem problem(std::string(kSheetCircuit) + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN DAMP=0.5;\r\n*END;\r\n");
    // The command count as index opens the sheet for a new analysis, which starts with the DAMP
    // value of the last RUN.
    CNonlinearSheet sheet(nullptr, problem.problem, problem->GetCommandCount());
    sheet.show();
    CTreeListCtrl* tree = sheet.controlPage->Tree();
    ASSERT_NE(tree, nullptr);
    // A value of an earlier RUN shows in its row.
    EXPECT_EQ(tree->Model().FindItemByData(4)->GetColumnText(1), "0.5");
    // The row numbers in this tree match the control indices. "50" is the default text and stores
    // nothing, 1E-4 is added after DAMP, and "50.0" is added last because its text differs from
    // the default.
    tree->HookSetCell(2, 1, "50");
    tree->HookSetCell(0, 1, "1E-4");
    tree->HookSetCell(2, 1, "50.0");
    std::vector<std::pair<int, std::string>> got;
    for (const IndexedValue& value : sheet.controlPage->parameters)
        got.emplace_back(value.index, value.value.text);
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{4, "0.5"}, {0, "1E-4"}, {2, "50.0"}}));
    // The default text removes MAXIT and the empty text removes DAMP, which leaves the 1E-4 at
    // index 0.
    tree->HookSetCell(2, 1, "50");
    tree->HookSetCell(4, 1, "");
    EXPECT_EQ(sheet.controlPage->parameters.size(), 1u);
}

// A real double click on a value cell: press, release, double click,
// release, sent where the window system sends them (to the widget under the
// pointer), which also hands the control the focus at the second press;
// then typing and OK.
void DoubleClickCell(CTreeListCtrl& tree, CTreeListItem* row, int column)
{
    const TlRect cell = tree.Model().GetItemCellRect(row, column);
    const QPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // Events sent by hand do not move the focus as a real press would, so the tree gets it
        // here, unless an editor already lies over the cell.
        if (type == QEvent::MouseButtonDblClick && !tree.viewport()->childAt(at)) {
            tree.setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
        }
        QWidget* target = tree.viewport();
        QPoint local = at;
        // An editor opened by an earlier event covers the cell, and the remaining events must then
        // go to it, with the position converted to its own coordinates.
        if (QWidget* child = tree.viewport()->childAt(at)) {
            target = child;
            local = child->mapFrom(tree.viewport(), at);
        }
        // Qt counts the button as no longer held in its release event.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), target->mapToGlobal(QPointF(local)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        // Lets posted events such as focus and layout changes take effect before the next mouse
        // event is aimed.
        QApplication::processEvents();
    }
}

void TypeInto(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 because a line edit inserts the text of the event. The events go
        // straight to the target, whichever widget has the focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// The value cells of Computation Control and Initial Values take a double
// click as their editor's opening, as the other tables do, and what is then
// typed is what OK writes.
TEST(NonlinearSheet, ADoubleClickedValueCellIsEditedAndWrittenByOk)
{
    Problem problem(std::string(kSheetCircuit) + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n");
    // These numbers choose between Computation Control and Initial Values and are not page indices
    // of the sheet; the loop below finds the index by comparing pointers.
    for (const int page : {0, 1}) {
        CNonlinearSheet sheet(nullptr, problem.problem, RunAt(*problem.problem, 0));
        sheet.show();
        CAnalysisPage* shown = page == 0 ? static_cast<CAnalysisPage*>(sheet.controlPage) : sheet.initPage;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (sheet.GetPage(i) == shown)
                sheet.SetActivePage(i);
        QApplication::processEvents();
        CTreeListCtrl* tree = page == 0 ? sheet.controlPage->Tree() : sheet.initPage->Tree();
        ASSERT_NE(tree, nullptr);
        // Rows of the control tree are found by their parameter index, here MAXIT. Rows of the
        // other tree carry a pointer to their target, here V.C1, and the pointer may be null, so
        // it is tested first.
        CTreeListItem* row = page == 0 ? tree->Model().FindItemByData(2) : tree->Model().FindItemIf([](void* object) {
            return object && *static_cast<SymbolRef*>(object) == SymbolRef(skElementAcross, 2);
        });
        ASSERT_NE(row, nullptr) << page;
        ASSERT_FALSE(tree->Model().GetItemCellRect(row, 1).IsEmpty()) << page;
        // The second double click falls on the name column while the editor from the first may
        // still be open. An editor must be there after both, and the text typed last still ends up
        // as the value.
        for (const int column : {1, 0}) {
            DoubleClickCell(*tree, row, column);
            ASSERT_TRUE(tree->Editor() && tree->Editor()->isVisible()) << page << " column " << column;
            ASSERT_TRUE(tree->Editor()->hasFocus() || QApplication::focusWidget() == tree->Editor()) << page;
        }
        // The typed text has to replace what the cell showed and not be added to it.
        tree->Editor()->selectAll();
        TypeInto(tree->Editor(), "0.25");
        // No Enter key is sent, so OK itself must take over the text of the editor that is still
        // open.
        sheet.OnOK();
        AnalysisSheetData data;
        sheet.GetData(data);
        if (page == 0) {
            ASSERT_EQ(sheet.controlPage->parameters.size(), 1u);
            EXPECT_EQ(sheet.controlPage->parameters[0].value.text, "0.25");
        } else {
            ASSERT_EQ(sheet.initPage->entries.size(), 1u);
            EXPECT_EQ(sheet.initPage->entries[0].value.text, "0.25");
        }
    }
}

// At the sheet's default size every column shows its whole header text.
TEST(NonlinearSheet, HeadersFitTheirColumnsAtTheDefaultSize)
{
    test::ProfileFolder profile;  // no column widths a user saved
    // The second RUN gives the sheet a System Parameters page, so that its tree can be measured
    // too.
    Problem problem(std::string(kSheetCircuit) + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\nTR 0 2m;\r\nRUN;\r\n*END;\r\n");
    CNonlinearSheet sheet(nullptr, problem.problem, RunAt(*problem.problem, 1));
    sheet.show();
    const std::vector<std::pair<int, CTreeListCtrl*>> trees = {
        {2, sheet.initPage->Tree()}, {3, sheet.modifyPage->Tree()}, {4, sheet.controlPage->Tree()}};
    for (const auto& [page, tree] : trees) {
        ASSERT_NE(tree, nullptr);
        sheet.SetActivePage(page);
        // The columns are measured only after the page is active and its layout events have run.
        QApplication::processEvents();
        const QFontMetrics metrics(tree->parentWidget()->font());
        for (int column = 0; column < tree->Model().GetColumnCount(); ++column) {
            const std::string& title = tree->Model().GetColumnTitle(column);
            // As the header draws it: elided to the column less its insets.
            const QString text = QString::fromStdString(title);
            // The inset is taken off on both sides. elidedText returns the title unchanged when it
            // fits, so an equal string means that nothing was cut.
            const int room = tree->GetColumnWidth(column) - 2 * CTreeListCtrl::HeaderTextInset;
            EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room).toStdString(), title)
                << "page " << page << ", column \"" << title << "\"";
        }
    }
}

// Typed values go into the text as they are: one that would not read back
// as a single value (or would add a command) keeps its page, names its row
// and selects it; a sound value then leaves.
TEST(NonlinearSheet, AValueCellThatWouldNotReadBackKeepsItsPage)
{
    Problem problem(std::string(kSheetCircuit) + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\nTR 0 2m;\r\nRUN;\r\n*END;\r\n");
    struct Case {
        int page;  // Initial Values 2, System Parameters 3, Computation Control 4
        const char* row;
        const char* bad;
        const char* good;
    };
    // A semicolon would end the command and start another, and a comma would add a second
    // assignment. What counts as a value depends on the row: 2*u is refused for MAXIT but accepted
    // for V.C1, and R1 takes u*1k but not a name the problem does not know.
    const std::vector<Case> cases = {
        {4, "EPS", "1E-4; DC", "1E-4"},
        {4, "MAXIT", "2*u", "20"},
        {2, "V.C1", "1)+", "2*u"},
        {2, "V.C1", "1, V.1=2", "0.5"},
        {3, "R1", "2k; TR 0 1", "2k"},
        {3, "R1", "nowhere", "u*1k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " = " + c.bad);
        platform::test::ScriptedBoxes boxes;
        CNonlinearSheet sheet(nullptr, problem.problem, RunAt(*problem.problem, 1));
        sheet.show();
        // Indexed by page number; the first two pages are not used by the cases and have no entry.
        CTreeListCtrl* trees[] = {nullptr, nullptr, sheet.initPage->Tree(), sheet.modifyPage->Tree(),
                                  sheet.controlPage->Tree()};
        CTreeListCtrl* tree = trees[c.page];
        ASSERT_NE(tree, nullptr);
        sheet.SetActivePage(c.page);
        ASSERT_EQ(sheet.GetActiveIndex(), c.page);
        // Counts the rows in display order, headings included, because HookSetCell takes a row
        // number and not an item.
        int row = 0;
        CTreeListItem* item = tree->Model().FirstRow();
        for (; item && item->GetColumnText(0) != c.row; item = tree->Model().NextRow(item))
            ++row;
        ASSERT_NE(item, nullptr);
        tree->HookSetCell(row, 1, c.bad);
        sheet.SetActivePage(0);
        EXPECT_EQ(sheet.GetActiveIndex(), c.page);
        sheet.OnOK();
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        // One message from the attempt to change the page and one from OK. Both must begin with
        // the name of the row, which rfind with position 0 tests.
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[0].rfind(std::string(c.row) + ": ", 0), 0u) << boxes.texts[0];
        EXPECT_EQ(tree->GetSelectedItem(), item);

        tree->HookSetCell(row, 1, c.good);
        sheet.OnOK();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        // The count stays at two, so the good value was accepted without a further message.
        EXPECT_EQ(boxes.texts.size(), 2u);
    }
}

TEST(NonlinearSheet, InitialValuesModeAndTheirTree)
{
    // The first analysis cannot clear a last solution, yet RESET in its
    // block still shows as the mode.
    Problem problem(std::string(kSheetCircuit) + "*TR;\r\nRESET;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n");
    CNonlinearSheet sheet(nullptr, problem.problem, RunAt(*problem.problem, 0));
    sheet.show();
    auto* clear = qobject_cast<QAbstractButton*>(sheet.initPage->GetDlgItem(1228));
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(clear->isChecked());
    CTreeListCtrl* tree = sheet.initPage->Tree();
    CTreeListItem* row = tree->Model().FindItemIf([](void* object) {
        return object && *static_cast<SymbolRef*>(object) == SymbolRef(skElementAcross, 2);
    });
    ASSERT_NE(row, nullptr);
    // Turns the item into the row number that HookSetCell expects.
    const int index = [&] {
        int i = 0;
        for (CTreeListItem* r = tree->Model().FirstRow(); r && r != row; r = tree->Model().NextRow(r))
            ++i;
        return i;
    }();
    tree->HookSetCell(index, 1, "0.5");
    ASSERT_EQ(sheet.initPage->entries.size(), 1u);
    EXPECT_EQ(sheet.initPage->entries[0].value.text, "0.5");
    AnalysisSheetData data;
    sheet.OnOK();
    sheet.GetData(data);
    // The mode must come through OK although its button is disabled, or the RESET in the text
    // would be lost.
    EXPECT_EQ(data.nonlinear.initialValuesMode, ivClearLastSolution);
}

TEST(NonlinearSheet, CheckingADerivativeAddsItToTheSamePrint)
{
    Problem problem(std::string(kSheetCircuit) + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n");
    CNonlinearSheet sheet(nullptr, problem.problem, RunAt(*problem.problem, 0));
    sheet.show();
    CNonlinearOutputPage& page = *sheet.outputPage;
    // The output page is not the active one, so isVisible() would be false for both trees.
    // isVisibleTo() tells which of them would show once the page does.
    EXPECT_TRUE(page.Tree(false)->isVisibleTo(&page));
    EXPECT_FALSE(page.Tree(true)->isVisibleTo(&page));
    qobject_cast<QAbstractButton*>(page.GetDlgItem(1229))->click();
    EXPECT_FALSE(page.Tree(false)->isVisibleTo(&page));
    CTreeListItem* row = page.Tree(true)->Model().FindItemIf([](void* object) {
        return object && *static_cast<SymbolRef*>(object) == SymbolRef(skElementAcrossDiff, 2);
    });
    ASSERT_NE(row, nullptr);
    row->checked = true;
    // Setting the flag alone changes only the row; this call brings the selection into line with
    // it, as a click on the box would.
    page.OnCheckChanged(row);
    // The derivative is added behind V.1, which stays selected although its tree is now hidden.
    EXPECT_EQ(page.selection, (std::vector<SymbolRef>{SymbolRef(skNode, 0), SymbolRef(skElementAcrossDiff, 2)}));
    row->checked = false;
    page.OnCheckChanged(row);
    EXPECT_EQ(page.selection, (std::vector<SymbolRef>{SymbolRef(skNode, 0)}));
}

// Every nonlinear analysis of the examples, opened and OK'd unchanged, reads
// back without a new message and solves to the same results.
class NonlinearExamples : public solver_run::SolverRunTest {};

TEST_F(NonlinearExamples, OpenedAndOkdUnchangedSolveTheSame)
{
    const fs::path examples = fs::path(MORVEX_SOURCE_DIR) / "examples";
    // Submodels, catalogues and functions come from the examples, as the
    // solver reads them.
    qor_solver::CSolverHost host({examples.string()});
    // Must be in place before the first problem is parsed. Being declared after the host, it is
    // also destroyed before it.
    CParserHostScope scope(&host);
    // Copied with the subfolders, and files already there are replaced, since the copy would
    // otherwise end in an error.
    fs::copy(examples, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    int analyses = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".prb")
            continue;
        const std::string name = entry.path().stem().string();
        const std::string text = solver_run::ReadFile(entry.path().string());
        if (text.find("*TR;") == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        Problem problem(text);
        CTextEdits edits(text);
        // The parsed problem is not changed by the edits, so each sheet loads what the original
        // text says. Going backwards keeps the positions of the runs still to come valid.
        for (int run = problem->GetCommandCount() - 1; run >= 0; --run) {
            if (problem->commands[run]->kind != ckRun || problem->GetSectionKindAt(run) != ckSectionTr)
                continue;
            CNonlinearSheet sheet(nullptr, problem.problem, run);
            AnalysisSheetData data;
            ASSERT_TRUE(OkAtOnce(sheet, data));
            ASSERT_TRUE(RewriteNonlinearAnalysis(edits, run, *problem.problem, data.nonlinear));
            ++analyses;
        }
        std::string out;
        ASSERT_TRUE(edits.Build(out));
        Problem again(out);
        // Compared with the codes of the original and not with an empty list, so an example that
        // already gives messages can take part.
        EXPECT_EQ(Codes(again.System()), Codes(problem.System())) << out;
        // With this variable set, the rewritten texts are kept for inspection. The folder must
        // exist, as the stream does not create it.
        if (std::getenv("SHOW_REWRITE"))
            std::ofstream(std::string("/tmp/x/rw_") + name + ".prb") << out;

        // The rewritten text is solved under its own name, so both output files are there to be
        // compared.
        ASSERT_EQ(Solve(text, name), Solve(out, name + "_ok")) << out;
        const std::string before = solver_run::ReadFile(Path(name + ".o"));
        const std::string after = solver_run::ReadFile(Path(name + "_ok.o"));
        // Only the tables have to agree; the rest of the two outputs is not compared.
        EXPECT_EQ(solver_run::Tables(after), solver_run::Tables(before)) << out;
    }
    // Without this the test would also pass if the loop found no analysis at all; at least 21 must
    // have been rewritten.
    EXPECT_GT(analyses, 20);
}

}  // namespace
}  // namespace vexdesk
