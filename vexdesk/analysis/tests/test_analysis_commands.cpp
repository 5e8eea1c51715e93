/*
 * Tests the way from a menu command to changed text: listing the analyses of a problem, choosing
 * one or a new one in the dialog, running a sheet and writing its data back into the document.
 * Scripted runners replace the registered sheets, so no real sheet opens and each test decides
 * what the user answers. The command tests use a document with a view and compare its whole text
 * afterwards. Runners and message sinks are global, so each test restores those it replaces.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"
#include "vexdesk/analysis/AnalysisCommands.h"
#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextViewCommands.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {
namespace {

// Has no analysis section and no closing *END; each test appends its own. It is defined before the
// constant below, which is built from it during start-up.
const std::string kCommandsSystem = "*: commands\r\n*SYSTEM;\r\nu = 1;\r\nE1 1 = u;\r\nR1 1, 2 = 1k;\r\nC1 2 = 1u;\r\n";

// Holds five runs, four TR and one AC, with TR in two separate sections. The comment after the
// first RUN becomes that run's description; the others have none and are numbered.
const std::string FourAnalyses = kCommandsSystem +
                                 "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n:: first run: from rest\r\n"
                                 "TR 0 2m;\r\nRUN;\r\n*AC;\r\nFREQ 1 1k;\r\nPRINT MOD.1;\r\nRUN;\r\n*TR;\r\n"
                                 "TR 0 3m;\r\nRUN;\r\nSAVE s;\r\nTR 0 4m;\r\nRUN;\r\n*END;\r\n";

std::vector<std::string> Rows(const std::vector<AnalysisListRow>& rows)
{
    std::vector<std::string> out;
    for (const AnalysisListRow& row : rows)
        out.push_back(row.type + "|" + row.description);
    return out;
}

TEST(AnalysisList, RowsByFilterNumberTheRunsWithoutComment)
{
    Problem problem(FourAnalyses);
    ASSERT_TRUE(Codes(problem.System()).empty());
    // Numbers count within the filtered list, and a run with a comment still uses one up. The
    // first run after the AC section is therefore #3 among the TR runs but #4 when -1 lists every
    // kind.
    EXPECT_EQ(Rows(ListAnalyses(*problem.problem, ckSectionTr)),
              (std::vector<std::string>{"TR|first run: from rest", "TR|Analysis #2", "TR|Analysis #3",
                                        "TR|Analysis #4"}));
    EXPECT_EQ(Rows(ListAnalyses(*problem.problem, -1)),
              (std::vector<std::string>{"TR|first run: from rest", "TR|Analysis #2", "AC|Analysis #3",
                                        "TR|Analysis #4", "TR|Analysis #5"}));
    EXPECT_TRUE(ListAnalyses(*problem.problem, 19).empty());
    EXPECT_EQ(ListAnalyses(*problem.problem, ckSectionAc).size(), 1u);
}

// Sheets of the kinds given, each answering Cancel, for one test.
class ScriptedSheets {
public:
    // Replaces the runner of every kind from -1 to 19, with null for those not wanted, so a sheet
    // registered elsewhere cannot open during the test. Registering returns the runner that was
    // there before, which is kept for the destructor.
    explicit ScriptedSheets(std::vector<int> kinds)
    {
        for (int kind = -1; kind <= 19; ++kind) {
            const bool wanted = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
            m_before.emplace_back(kind, RegisterAnalysisSheet(kind, wanted ? Runner() : nullptr));
        }
    }
    // Puts the earlier runners back. This must happen before the object goes away, because the
    // scripted runners hold a pointer to it.
    ~ScriptedSheets()
    {
        for (auto& [kind, runner] : m_before)
            RegisterAnalysisSheet(kind, runner);
    }
    // What the next sheet answers: the data it fills, or Cancel.
    std::function<bool(int kind, int position, AnalysisSheetData& data)> answer;
    std::vector<std::pair<int, int>> opened;  // kind, position

private:
    AnalysisSheetRunner Runner()
    {
        // The call is recorded before the answer is asked for, so a cancelled sheet counts as
        // opened too. With no answer set the runner returns false, which is Cancel.
        return [this](QWidget*, const CProblemInfo&, int kind, int position, AnalysisSheetData& data) {
            opened.emplace_back(kind, position);
            return answer && answer(kind, position, data);
        };
    }
    std::vector<std::pair<int, AnalysisSheetRunner>> m_before;
};

TEST(AnalysisList, OkTakesTheSelectedRowAndAddNewAlwaysMakesANewAnalysis)
{
    ScriptedSheets sheets({ckSectionTr, ckSectionFre});
    // The kinds offered for a new analysis are those with a runner registered, so this list
    // depends on the scripted sheets above.
    EXPECT_EQ(CAnalysisSelectDlg::NewKinds(), (std::vector<int>{ckSectionTr, ckSectionFre}));
    Problem problem(FourAnalyses);
    {
        CAnalysisSelectDlg dialog(nullptr, *problem.problem, ckSectionTr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle().toStdString(), "List of Analyses");
        EXPECT_FALSE(dialog.GetDlgItem(platform::IDOK)->isEnabled());
        dialog.OnOK();  // no row: nothing happens
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_TRUE(dialog.Tree()->HookSelectRow(2));
        EXPECT_TRUE(dialog.GetDlgItem(platform::IDOK)->isEnabled());
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), platform::IDOK);
        EXPECT_EQ(dialog.GetKind(), ckSectionTr);
        EXPECT_EQ(problem->commands[dialog.GetPosition()]->kind, ckRun);
        // The dialog returns a position among the problem's commands, not a row number: row 2
        // stands for the third TR run and leads to its RUN command.
        EXPECT_EQ(ListAnalyses(*problem.problem, ckSectionTr)[2].position, dialog.GetPosition());
    }
    {
        CAnalysisSelectDlg dialog(nullptr, *problem.problem, ckSectionTr);
        dialog.show();
        // The list is filtered to TR, yet a new analysis of another kind can be chosen. Its
        // position is the command count, one past the last command, which marks it as new.
        dialog.ChooseNew(ckSectionFre);
        EXPECT_EQ(dialog.result(), platform::IDOK);
        EXPECT_EQ(dialog.GetPosition(), problem->GetCommandCount());
        EXPECT_EQ(dialog.GetKind(), ckSectionFre);
    }
}

// The list opens with the keyboard on the analyses: Down takes the first and
// Enter opens it, as a user reaches for them, without a click first. Without
// analyses it is on "Add new".
TEST(AnalysisList, OpensWithTheKeyboardOnTheList)
{
    ScriptedSheets sheets({ckSectionTr});
    // Focus settles only once the events of showing and activating have been handled. The dialog's
    // own focus widget is asked for, since that is known even where the window does not become
    // active.
    auto shown = [](CAnalysisSelectDlg& dialog) {
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
        return dialog.focusWidget();
    };
    Problem bare(kCommandsSystem + "*END;\r\n");
    CAnalysisSelectDlg none(nullptr, *bare.problem, -1);
    QWidget* focus = shown(none);
    EXPECT_EQ(focus, none.GetDlgItem(1001));  // "&Add new"

    Problem problem(FourAnalyses);
    CAnalysisSelectDlg dialog(nullptr, *problem.problem, ckSectionTr);
    focus = shown(dialog);
    ASSERT_EQ(focus, dialog.Tree());
    auto key = [&](int code) {
        // The event is delivered at once to whichever child has the focus, so a key goes where a
        // user's key press would.
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(dialog.focusWidget(), &press);
    };
    key(Qt::Key_Down);
    EXPECT_TRUE(dialog.GetDlgItem(platform::IDOK)->isEnabled());
    // The first Down selected row 0 and enabled OK; this one moves to row 1, and Return accepts
    // it, hence index 1 below.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(dialog.result(), platform::IDOK);
    EXPECT_EQ(dialog.GetPosition(), ListAnalyses(*problem.problem, ckSectionTr)[1].position);
}

// A problem document with its view.
class ViewedProblem {
public:
    // Closing the undo group after the text is put in keeps the loading apart from later edits.
    // Without that, undoing a command could take the loaded text away with it. The view is
    // attached last, when the document already has its text.
    explicit ViewedProblem(const std::string& text)
    {
        document.OnNewDocument();
        document.ReplaceText(text, nullptr, 9);
        document.GetTextBuffer().FlushUndoGroup();
        view = new CProblemView;
        document.AddView(view);
        view->OnInitialUpdate();
    }
    // The view is detached before it is deleted, so the document never holds a pointer to a dead
    // view; the document itself goes afterwards, as a member.
    ~ViewedProblem()
    {
        document.RemoveView(view);
        delete view;
    }
    CProblemDoc document;
    CProblemView* view;
};

TEST(AnalysisCommand, OkWritesTheAnalysisAsOneUndoStepAndCancelLeavesTheText)
{
    ScriptedSheets sheets({ckSectionTr});
    const std::string text = kCommandsSystem + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n";
    ViewedProblem viewed(text);
    EXPECT_TRUE(IsAnalysisCommandEnabled(*viewed.view, 0));
    EXPECT_TRUE(IsAnalysisCommandEnabled(*viewed.view, -1));
    // Kind 1 has no runner here, so its command is disabled, while -1, which stands for all kinds,
    // needs just one that has.
    EXPECT_FALSE(IsAnalysisCommandEnabled(*viewed.view, 1));

    // No answer is set yet, so this first sheet is cancelled.
    OnAnalysisCommand(*viewed.view, 0);
    ASSERT_EQ(sheets.opened.size(), 1u);
    EXPECT_EQ(sheets.opened[0], (std::pair<int, int>{0, 3}));  // the one RUN opens directly
    EXPECT_EQ(viewed.document.GetText(), text);

    // The data maps to the text piece by piece: the times give TR 0 20m, the equidistant count
    // gives PRINT(101), node 0 gives V.1, and the control value at index 0 gives EPS=1E-4 on the
    // RUN line.
    sheets.answer = [](int, int, AnalysisSheetData& data) {
        data.nonlinear.analysis.timeFrom.text = "0";
        data.nonlinear.analysis.timeTo.text = "20m";
        data.nonlinear.analysis.equidistant = true;
        data.nonlinear.analysis.equidistantPoints = 101;
        data.nonlinear.output = {SymbolRef(skNode, 0)};
        data.nonlinear.control = {IndexedValue{0, SourceValue{"1E-4"}, {}}};
        return true;
    };
    OnAnalysisCommand(*viewed.view, 0);
    const std::string after = kCommandsSystem + "*TR;\r\nTR 0 20m;\r\nPRINT(101) V.1;\r\nRUN EPS=1E-4;\r\n*END;\r\n";
    EXPECT_EQ(viewed.document.GetText(), after);
    EXPECT_TRUE(viewed.document.IsModified());
    EXPECT_EQ(viewed.document.GetTextBuffer().GetUndoActionCode(), AnalysisActionCode);
    // A single undo brings back all three changed lines, so the command must make its edits within
    // one undo group.
    ASSERT_TRUE(viewed.document.GetTextBuffer().Undo());
    EXPECT_EQ(viewed.document.GetText(), text);
}

TEST(AnalysisCommand, ATextChangedUnderTheSheetIsNotWrittenOver)
{
    ScriptedSheets sheets({ckSectionTr});
    std::vector<std::string> shown;
    // The sink collects messages and answers OK in place of a message box. It refers to a local
    // variable, so the previous sink is put back before the test ends.
    const utils::MessageSink previous = utils::SetMessageSink([&](const std::string& text, unsigned, unsigned) {
        shown.push_back(text);
        return utils::MessageResult::Ok;
    });
    ViewedProblem viewed(kCommandsSystem + "*TR;\r\nTR 0 1m;\r\nPRINT V.1;\r\nRUN;\r\n*END;\r\n");
    // The file is reloaded while the sheet is open; and a second command
    // cannot start meanwhile.
    sheets.answer = [&](int, int, AnalysisSheetData& data) {
        EXPECT_FALSE(IsAnalysisCommandEnabled(*viewed.view, 0));
        // Text inserted at the very start makes the document differ from the one the sheet was
        // opened on, although the analysis itself is unchanged. The accepted data must then be
        // dropped with one message.
        viewed.document.GetTextBuffer().InsertText({0, 0}, QStringLiteral(": reloaded\r\n"), 0);
        data.nonlinear.analysis.timeFrom.text = "0";
        data.nonlinear.analysis.timeTo.text = "5m";
        return true;
    };
    OnAnalysisCommand(*viewed.view, 0);
    utils::SetMessageSink(previous);
    const std::string text = viewed.document.GetText();
    EXPECT_EQ(text.find("5m"), std::string::npos) << text;
    EXPECT_EQ(text.rfind(": reloaded\r\n", 0), 0u) << text;
    ASSERT_EQ(shown.size(), 1u);
    // Refusing to write still ends the command, so it can be started again.
    EXPECT_TRUE(IsAnalysisCommandEnabled(*viewed.view, 0));
}

TEST(AnalysisCommand, ANewAnalysisInAProblemWithoutSections)
{
    ScriptedSheets sheets({ckSectionTr});
    sheets.answer = [](int, int, AnalysisSheetData& data) {
        data.nonlinear.analysis.timeFrom.text = "0";
        data.nonlinear.analysis.timeTo.text = "1";
        return true;
    };
    ViewedProblem viewed(kCommandsSystem + "*END;\r\n");
    OnAnalysisCommand(*viewed.view, 0);
    // The new section goes in front of *END. The output and control lists were left empty, so no
    // PRINT line is written and RUN has no parameters.
    EXPECT_EQ(viewed.document.GetText(), kCommandsSystem + "*TR;\r\nTR 0 1;\r\nRUN;\r\n*END;\r\n");
}

TEST(AnalysisCommand, SyntaxErrorsStopTheCommandAndAReadOnlyTextDisablesIt)
{
    ScriptedSheets sheets({ckSectionTr});
    std::vector<std::string> shown;
    const utils::MessageSink previous = utils::SetMessageSink([&](const std::string& text, unsigned, unsigned) {
        shown.push_back(text);
        return utils::MessageResult::Ok;
    });
    // The faulty element lies outside the TR section, yet the command stops: any syntax error in
    // the problem keeps the sheet from opening, even for a well-formed analysis.
    ViewedProblem broken(kCommandsSystem + "R2 1, = ;\r\n*TR;\r\nTR 0 1m;\r\nRUN;\r\n*END;\r\n");
    OnAnalysisCommand(*broken.view, 0);
    utils::SetMessageSink(previous);
    EXPECT_TRUE(sheets.opened.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], AnalysisString(analysisstr::SyntaxErrors));

    ViewedProblem locked(kCommandsSystem + "*END;\r\n");
    locked.document.GetTextBuffer().SetReadOnly(true);
    EXPECT_FALSE(IsAnalysisCommandEnabled(*locked.view, 0));
}

}  // namespace
}  // namespace vexdesk
