#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPrinter>
#include <QTimer>

#include <QTextBlock>
#include <QTextCursor>

#include <fstream>
#include <sstream>
#include <memory>

#include "ConfigFolderTest.h"
#include "platform/StandardCommands.h"
#include "language/ParseResults.h"
#include "platform/CommandTarget.h"
#include "platform/Seams.h"
#include "platform/editkit/TextFileIO.h"
#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextViewCommands.h"

namespace {

using editkit::TextPoint;
using vexdesk::MenuRow;
using vexdesk::MenuRows;
namespace textcmd = vexdesk::textcmd;

// Blank lines are marked like any other: "\r\n\r\nc" gets three marks, two of them alone on their
// lines. A bare "\n" counts as a line end too, and the line end found in the text is kept as it
// was.
TEST(TextViewCommands, CommentConversionMarksEveryLineButOneAfterAFinalLineEnd)
{
    struct Row {
        const char* text;
        const char* mark;
        const char* expected;
    } rows[] = {
        {"R1 a b = 1;", ":", ":R1 a b = 1;"},
        {"a\r\nb", ":::", ":::a\r\n:::b"},
        // A selection ending at a line start leaves that line unmarked.
        {"a\r\nb\r\n", ":", ":a\r\n:b\r\n"},
        {"\r\n\r\nc", ":", ":\r\n:\r\n:c"},
        {"\n", ":", ":\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vexdesk::ToComments(row.text, row.mark), row.expected) << row.text;
}

// Just the run of colons in the first columns goes, whatever its length. The blank after ":::"
// stays, so "::: R1" becomes " R1", and " :z" is unchanged because a blank comes before its colon.
TEST(TextViewCommands, StatementConversionRemovesOnlyLeadingColons)
{
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"::: R1 a b = 1;", " R1 a b = 1;"},
        {":a\r\n:::b\r\n", "a\r\nb\r\n"},
        {"x:y\r\n :z", "x:y\r\n :z"},
        {"::\r\n::\r\n", "\r\n\r\n"},
        {"no marks", "no marks"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vexdesk::ToStatements(row.text), row.expected) << row.text;
    // The round trip gives the same text back because no line here starts with a colon of its own.
    // A line that did would lose that colon together with the added marks.
    const std::string text = "R1 a b = 1;\r\nC1 b 0 = 1u;\r\n";
    EXPECT_EQ(vexdesk::ToStatements(vexdesk::ToComments(text, ":::")), text);
}

// The index -1 means that no message is current: a step forward gives the first one and a step
// back the last, so -1 with step -1 and count 3 is 2. An index beyond the end still gives a valid
// one: 7 with step +1 and count 3 gives 2, the remainder of 8 by 3. With no messages the result is
// -1.
TEST(TextViewCommands, MessageStepsWrapBothWays)
{
    struct Row {
        int current;
        int step;
        int count;
        int expected;
    } rows[] = {
        {-1, +1, 3, 0}, {0, +1, 3, 1},  {2, +1, 3, 0}, {0, -1, 3, 2},  {-1, -1, 3, 2},
        {0, +1, 1, 0},  {0, -1, 1, 0},  {-1, -1, 1, 0}, {7, +1, 3, 2}, {0, +1, 0, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vexdesk::StepMessageIndex(row.current, row.step, row.count), row.expected)
            << row.current << " " << row.step << " " << row.count;
}

// Reduces the rows to their ids so that a test can compare the order of a whole menu at once. A
// separator is a default row and shows up as 0.
std::vector<int> Ids(const MenuRows& rows)
{
    std::vector<int> ids;
    for (const MenuRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

TEST(TextViewCommands, ContextMenuRowsFillOrLoseTheSubmodelCommands)
{
    MenuRows problem = vexdesk::TextContextMenu(true);
    MenuRows model = vexdesk::TextContextMenu(false);
    // Both menus are built from the same ids, but the texts differ in the capital of "Diagram", so
    // they are compared exactly. The placeholder '{}' stays in the text until a submodel name is
    // filled in.
    EXPECT_EQ(Ids(problem), (std::vector<int>{6182, 0, 6125, 6126, 6124, 6089, 6090, 0, 6030, 6031, 6043}));
    EXPECT_EQ(problem[5].text, "Edit Diagram of submodel '{}'");
    EXPECT_EQ(model[5].text, "Edit diagram of submodel '{}'");

    // Filling changes the texts and keeps the positions, so the indexes still hold: row 2 is 6125,
    // row 6 is 6090, and row 8, which names no submodel, keeps its text.
    vexdesk::FillSubmodelRows(problem, "rc");
    EXPECT_EQ(problem[2].text, "View description of submodel 'rc' in PDF");
    EXPECT_EQ(problem[6].text, "Edit text of submodel 'rc'");
    EXPECT_EQ(problem[8].text, "&Convert selected statements to comment :");

    // Five submodel rows go and one of the two separators with them, which leaves 5 of the 11
    // rows. Keeping both separators would put two of them side by side.
    vexdesk::RemoveSubmodelRows(model);
    EXPECT_EQ(model, (MenuRows{{6182, "Edit Statement"},
                               {},
                               {6030, "&Convert selected statements to comment :"},
                               {6031, "&Convert selected statements to comment :::"},
                               {6043, "Convert selected comments to &statements"}}));
}

// The dot has to belong to the file name: "/m.prb/rc" has it in a folder and therefore has no
// extension.
TEST(TextViewCommands, ProblemExtensionIgnoresCaseAndFolders)
{
    EXPECT_TRUE(vexdesk::HasProblemExtension("/m/rc.PRB"));
    EXPECT_TRUE(vexdesk::HasProblemExtension("/m/rc.prb"));
    EXPECT_FALSE(vexdesk::HasProblemExtension("/m/rc.mod"));
    EXPECT_FALSE(vexdesk::HasProblemExtension("/m.prb/rc"));
}

// Records what the views ask of the application.
class RecordingServices : public vexdesk::CPlainTextServices {
public:
    void NotifySubmodelChanged(const std::string& name) override { notified.push_back(name); }
    void RunSolver(const std::string& problem, unsigned flags) override { runs.emplace_back(problem, flags); }
    bool IsSolverRunning() override { return running; }
    // Returns null unless a test sets viewToShow. A test whose command goes on to work with the
    // opened view, such as placing the caret in it, has to set it first.
    platform::CViewBase* ShowDocument(int templateIndex, const std::string& path) override
    {
        shown.emplace_back(templateIndex, path);
        return viewToShow;
    }
    bool RestoreLayoutFile(const std::string& path) override
    {
        layouts.push_back(path);
        return true;
    }
    void RunStatementCommand(vexdesk::CInputView&, int command) override { statementCommands.push_back(command); }
    bool IsStatementCommandEnabled(vexdesk::CInputView&, int command) override
    {
        // Exactly one command is refused, so a test can tell that the view asks the services
        // instead of enabling the whole group by itself.
        return command != textcmd::EditSystemParameters;
    }
    void RunAnalysisCommand(vexdesk::CProblemView&, int kind) override { analysisCommands.push_back(kind); }
    bool IsAnalysisCommandEnabled(vexdesk::CProblemView&, int kind) override
    {
        // A kind counts as enabled once a test lists it in analysisSheets. The list starts empty,
        // so at first every kind is refused.
        return std::find(analysisSheets.begin(), analysisSheets.end(), kind) != analysisSheets.end();
    }
    void SaveModifiedDocuments() override { ++saves; }
    void StartDocumentConversion(int mode, const std::string& path) override { conversions.emplace_back(mode, path); }
    void OpenWithViewer(const std::string& kind, const std::string& path) override { viewed.push_back(kind + " " + path); }
    void RunJavaTool(const std::string& archive, const std::vector<std::string>& arguments) override
    {
        // The listing the solver wrote is there by now.
        tools.push_back(archive + " " + arguments.at(0) + (runs.empty() ? "" : " after a run"));
    }

    bool HasDiagramEditor() override { return diagrams; }
    // Keeps the proposed direction and answers with the prepared one: -1 cancels, 0 updates the
    // diagram from the text, and 1 updates the text from the diagram.
    int AskSynchronizeDirection(int preset) override
    {
        presets.push_back(preset);
        return direction;
    }
    bool UpdateTextFromDiagram(vexdesk::CInputDoc&, bool closeOpened) override
    {
        // The two words keep apart an update started by the focus, which asks to close what it
        // opened, from one started by the Synchronize command.
        syncs.push_back(closeOpened ? "text on focus" : "text");
        return true;
    }
    void UpdateDiagramFromText(vexdesk::CInputDoc&) override { syncs.push_back("diagram"); }
    // Gives the same document for any template and path. Null, the default, stands for a text that
    // is open nowhere.
    vexdesk::CInputDoc* FindOpenTextDocument(int, const std::string&) override { return openText; }

    // Off by default, so tests that need diagram commands have to switch it on before they query
    // or execute one.
    bool diagrams = false;
    vexdesk::CInputDoc* openText = nullptr;
    int direction = -1;
    std::vector<int> presets;
    std::vector<std::string> syncs;
    std::vector<std::string> notified;
    std::vector<int> statementCommands;
    std::vector<int> analysisCommands;
    std::vector<int> analysisSheets;  // kinds whose sheet exists
    std::vector<std::pair<std::string, unsigned>> runs;
    bool running = false;
    std::vector<std::pair<int, std::string>> shown;
    platform::CViewBase* viewToShow = nullptr;
    std::vector<std::string> layouts;
    int saves = 0;
    std::vector<std::pair<int, std::string>> conversions;
    std::vector<std::string> viewed;
    std::vector<std::string> tools;
};

// An environment without model folders and without open documents, so that a cache built on it has
// nothing but the files themselves to answer from. The false results leave the output arguments
// untouched.
class NoModelFolders : public vexdesk::IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return {}; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
};

// A problem with a local submodel "half", its instance X1 and two messages.
const char* const Problem =
    "*: halves\r\n*SYSTEM;\r\nDEFMAC half a, b;\r\nRX a, b = 1k;\r\nEO@;\r\n\r\nX1 > @ half in, 0;\r\n"
    "R1 in = ;\r\nR2 in out = ;\r\n*END;\r\n";

// A view of a document with recording services; the view type is chosen by the test.
template <class Document>
class TextViewTest : public ConfigFolderTest {
protected:
    // Both setters hand back what was installed before, which is kept for TearDown. They run
    // before a view exists, so a view finds the recording services and the manual ticker from its
    // first call.
    void SetUp() override
    {
        ConfigFolderTest::SetUp();
        m_previousTicker = platform::SetTicker(&ticker);
        m_previousServices = vexdesk::SetTextServices(&services);
    }
    // Creates the file, loads it and shows a view of the requested type, which must derive from
    // CInputView. The fixture keeps one view and TearDown detaches that one, so call this once per
    // test.
    template <class View>
    View* Open(const std::string& name, const std::string& text)
    {
        // Binary mode keeps "\r\n" as written. Text mode on Windows would turn it into "\r\r\n"
        // and shift every offset the tests compute.
        std::ofstream(Path(name), std::ios::binary) << text;
        EXPECT_TRUE(document.OnOpenDocument(Path(name)));
        // The commands build the names of their other files from this path: for "s.prb" the tests
        // expect "s.o", "s.lay" and "s.dia" beside it.
        document.SetPathName(Path(name));
        auto* view = new View;
        m_view.reset(view);
        document.AddView(view);
        view->OnInitialUpdate();
        // PointAt measures the laid out text, so the editor needs a real size and has to be shown
        // before a test asks for a point.
        view->resize(600, 400);
        view->show();
        view->OnActivateView(true);
        return view;
    }
    // Undoes the setup in reverse. The view is deactivated and taken off the document before it is
    // destroyed, and the global ticker and services are restored only afterwards, because a
    // closing view may still call them. A test that never used Open has no view here and skips the
    // first part.
    void TearDown() override
    {
        if (m_view) {
            m_view->OnActivateView(false);
            document.RemoveView(m_view.get());
            m_view.reset();
        }
        platform::SetTicker(m_previousTicker);
        vexdesk::SetTextServices(m_previousServices);
        ConfigFolderTest::TearDown();
    }
    // Selects from start to end (editor positions).
    void Select(TextPoint start, TextPoint end) { m_view->SetSelection(start, end); }
    // Hands the update to a chain of the view followed by the document, so a command counts as
    // enabled whichever of the two answers it. The result describes this moment only; ask again
    // after each change of selection, file or state.
    bool Enabled(int id)
    {
        platform::CCommandTarget* chain[] = {m_view.get(), &document};
        platform::CmdUI ui(id);
        platform::RouteUpdate(chain, ui);
        return ui.IsEnabled();
    }
    // A point in the text area over the character at the offset.
    QPoint PointAt(std::int64_t offset)
    {
        // The offset counts both characters of "\r\n", while a Qt document counts one position per
        // line break. In the text of Problem, offset 11 starts the second line, but Qt has it at
        // position 10. The way through line and column avoids that difference.
        const TextPoint at = document.GetTextBuffer().OffsetToPosition(offset);
        QTextCursor cursor(m_view->GetEditor()->document()->findBlockByNumber(at.line));
        cursor.setPosition(cursor.position() + at.column);
        const QRect caret = m_view->GetEditor()->cursorRect(cursor);
        // Half a character to the right of the caret and halfway down the line is the middle of
        // the character. A point on the caret itself would lie on the border between two
        // characters.
        return {caret.left() + m_view->GetCharWidth() / 2, caret.center().y()};
    }

    platform::CManualTicker ticker;
    RecordingServices services;
    // Declared after the ticker and the services, so it is destroyed before them.
    Document document;

private:
    // The fixture is the owner; the document is given a plain pointer through AddView, which is
    // why RemoveView has to come before the reset.
    std::unique_ptr<vexdesk::CInputView> m_view;
    platform::ITicker* m_previousTicker = nullptr;
    vexdesk::ITextServices* m_previousServices = nullptr;
};

using ProblemText = TextViewTest<vexdesk::CProblemDoc>;
using SubmodelText = TextViewTest<vexdesk::CModelDoc>;

TEST_F(ProblemText, ConversionsReplaceTheSelectionAsOneUndoStep)
{
    // Points are written column first, then line, both from 0: {0, 2} is the start of the third
    // line.
    auto* view = Open<vexdesk::CProblemView>("c.prb", "R1 a = 1;\r\n::: R2 a = 2;\r\nR3 a = 3;\r\n");
    EXPECT_FALSE(Enabled(textcmd::ConvertToComments));
    // Lines 0 and 1 selected up to the start of line 2.
    Select({0, 0}, {0, 2});
    EXPECT_TRUE(Enabled(textcmd::ConvertToComments));
    EXPECT_TRUE(view->ExecuteCommand(textcmd::ConvertToComments3));
    EXPECT_EQ(document.GetText(), ":::R1 a = 1;\r\n:::::: R2 a = 2;\r\nR3 a = 3;\r\n");
    EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), vexdesk::CommentsActionCode);
    EXPECT_EQ(view->GetCursorPos(), (TextPoint{0, 0}));
    // The replaced text stays selected. Its size is 12 for ":::R1 a = 1;", 16 for ":::::: R2 a =
    // 2;" and one for each of the two line ends, since Qt gives a line end as a single separator:
    // 30.
    EXPECT_EQ(view->GetEditor()->textCursor().selectedText().size(), 30);

    // Works on the selection the first conversion left behind. The second line loses all six
    // colons, the three it had from the start included.
    EXPECT_TRUE(view->ExecuteCommand(textcmd::ConvertToStatements));
    EXPECT_EQ(document.GetText(), "R1 a = 1;\r\n R2 a = 2;\r\nR3 a = 3;\r\n");
    EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), vexdesk::StatementsActionCode);
    // A single undo has to bring back the marks of both lines, which shows that the replacement is
    // one step and not one per line.
    document.GetTextBuffer().Undo();
    EXPECT_EQ(document.GetText(), ":::R1 a = 1;\r\n:::::: R2 a = 2;\r\nR3 a = 3;\r\n");
}

TEST_F(ProblemText, StatementCommandsGoToTheServicesWhileTheTextIsWritable)
{
    auto* view = Open<vexdesk::CProblemView>("s.prb", "*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n");
    EXPECT_TRUE(Enabled(textcmd::InsertElement));
    EXPECT_TRUE(Enabled(textcmd::EditStatement));
    EXPECT_FALSE(Enabled(textcmd::EditSystemParameters));
    EXPECT_TRUE(view->ExecuteCommand(textcmd::InsertEvent));
    EXPECT_EQ(services.statementCommands, std::vector<int>{textcmd::InsertEvent});
    // Read-only text overrules the services: the commands they would still allow are disabled as
    // well.
    document.GetTextBuffer().SetReadOnly(true);
    for (const int id : textcmd::StatementCommands)
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(ProblemText, NextAndPreviousErrorWrapAndPutTheCaretOnTheMessage)
{
    auto* view = Open<vexdesk::CProblemView>("e.prb", Problem);
    document.Reparse();
    CSystemInfo* info = document.GetInfo(false);
    ASSERT_NE(info, nullptr);
    std::vector<TextPosition> messages;
    // The positions are copied because GetInfo hands out a counted reference, and the info must
    // not be used after the Release below.
    for (const MessageRecord& message : info->messages)
        messages.push_back(message.position);
    info->Release();
    // With fewer than two messages the first and the last would be the same, and wrapping could
    // not be told from standing still.
    ASSERT_GE(messages.size(), 2u);
    ASSERT_TRUE(Enabled(textcmd::NextError));
    view->SetCursorPos({0, 0});
    document.SetCurrentMessage(-1);

    const auto expectAt = [&](std::size_t index) {
        EXPECT_EQ(document.GetCurrentMessage(), static_cast<int>(index));
        EXPECT_EQ(view->GetCursorPos(), document.GetTextBuffer().OffsetToPosition(
                                            document.GetTextBuffer().PositionToOffset({0, messages[index].line - 1}) +
                                            messages[index].column));
    };
    for (std::size_t step = 0; step < messages.size(); ++step) {
        view->ExecuteCommand(textcmd::NextError);
        expectAt(step);
    }
    // The loop ended on the last message, so one more step forward must give the first, and the
    // step back from there the last again.
    view->ExecuteCommand(textcmd::NextError);
    expectAt(0);
    view->ExecuteCommand(textcmd::PreviousError);
    expectAt(messages.size() - 1);
}

TEST_F(ProblemText, UndoAndRedoRenewTheChangeTimeAndSaveFollowsTheModifiedState)
{
    auto* view = Open<vexdesk::CProblemView>("u.prb", "R1 a = 1;\r\n");
    EXPECT_FALSE(Enabled(textcmd::Undo));
    EXPECT_FALSE(Enabled(textcmd::Save));
    document.GetTextBuffer().InsertText({0, 0}, QStringLiteral("C1 a = 1;\r\n"), 0);
    EXPECT_TRUE(Enabled(textcmd::Save));
    // Undo has to come first, since it creates the step that Redo then repeats. The text at the
    // end is therefore the one with the insertion.
    for (const int command : {textcmd::Undo, textcmd::Redo}) {
        // Zero is older than any time the command can set, so the renewal shows even when the
        // whole test runs within one tick of the clock.
        document.SetChangeTime(0);
        ASSERT_TRUE(Enabled(command));
        view->ExecuteCommand(command);
        EXPECT_GT(document.GetChangeTime(), 0) << command;
    }
    EXPECT_EQ(document.GetText(), "C1 a = 1;\r\nR1 a = 1;\r\n");
}

TEST_F(ProblemText, UndoAndRedoKeysGoThroughTheCommands)
{
    auto* view = Open<vexdesk::CProblemView>("k.prb", "R1 a = 1;\r\n");
    document.GetTextBuffer().InsertText({0, 0}, QStringLiteral("C1 a = 1;\r\n"), 0);
    view->GetEditor()->setFocus();
    for (const QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Redo}) {
        document.SetChangeTime(0);
        // Takes the first key of the platform's own binding, so the test presses what a user of
        // that platform would press.
        const QKeyCombination combination = QKeySequence(key)[0];
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QCoreApplication::sendEvent(view->GetEditor(), &press);
        // The text alone would not show which way the key took, because the editor could undo by
        // itself. The renewed change time is the sign that the command ran.
        EXPECT_GT(document.GetChangeTime(), 0) << key;
    }
    EXPECT_EQ(document.GetText(), "C1 a = 1;\r\nR1 a = 1;\r\n");
    EXPECT_TRUE(document.GetTextBuffer().CanUndo());
    EXPECT_FALSE(document.GetTextBuffer().CanRedo());
}

TEST_F(ProblemText, BothRedoKeysRedo)
{
    auto* view = Open<vexdesk::CProblemView>("y.prb", "R1 a = 1;\r\n");
    view->GetEditor()->setFocus();
    // Which of these keys is the standard one for Redo depends on the platform, so both are
    // pressed explicitly.
    for (const QKeyCombination redo : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                       QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
        document.GetTextBuffer().InsertText({0, 0}, QStringLiteral("x"), 0);
        ASSERT_TRUE(view->ExecuteCommand(textcmd::Undo));
        EXPECT_EQ(document.GetText(), "R1 a = 1;\r\n");
        QKeyEvent press(QEvent::KeyPress, redo.key(), redo.keyboardModifiers());
        QCoreApplication::sendEvent(view->GetEditor(), &press);
        EXPECT_EQ(document.GetText(), "xR1 a = 1;\r\n") << redo.toCombined();
        // Takes the "x" out again, so that the second key starts from the same text as the first.
        ASSERT_TRUE(view->ExecuteCommand(textcmd::Undo));
    }
}

// The toolbar's Cut, Copy and Paste act on the view's selection, and are
// only offered when they can.
TEST_F(ProblemText, CutCopyAndPasteTakeTheSelection)
{
    namespace fw = platform::cmd;
    auto* view = Open<vexdesk::CProblemView>("c.prb", "R1 a = 1;\r\n");
    view->SetCursorPos({0, 0});
    // With just a caret there is nothing to take, so Cut and Copy are both off.
    EXPECT_FALSE(Enabled(fw::EditCut));
    EXPECT_FALSE(Enabled(fw::EditCopy));
    view->SetSelection({0, 0}, {2, 0});
    ASSERT_TRUE(Enabled(fw::EditCopy));
    view->ExecuteCommand(fw::EditCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "R1");
    ASSERT_TRUE(Enabled(fw::EditCut));
    view->ExecuteCommand(fw::EditCut);
    EXPECT_EQ(document.GetText(), " a = 1;\r\n");
    // After the cut the line is " a = 1;", seven characters long, so column 7 is its end and the
    // paste lands just before the line end.
    view->SetCursorPos({7, 0});
    ASSERT_TRUE(Enabled(fw::EditPaste));
    view->ExecuteCommand(fw::EditPaste);
    EXPECT_EQ(document.GetText(), " a = 1;R1\r\n");
    view->ExecuteCommand(fw::EditSelectAll);
    EXPECT_TRUE(view->HasSelection());
}

TEST_F(ProblemText, ASingleMessageIsShownAgainByBothCommands)
{
    auto* view = Open<vexdesk::CProblemView>("one.prb", "*SYSTEM;\r\nR1 a = ;\r\n*END;\r\n");
    document.Reparse();
    CSystemInfo* info = document.GetInfo(false);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->messages.size(), 1u);
    // The text is copied before Release, since the message belongs to the info.
    const std::string text = info->messages[0].text;
    info->Release();
    view->GetEditor()->setFocus();
    for (const int command : {textcmd::NextError, textcmd::PreviousError, textcmd::NextError}) {
        // Index and caret do not move when there is a single message, so the status text is what
        // shows that the command did something. Clearing it each time keeps an earlier text from
        // passing for a new one.
        services.statusText.clear();
        const TextPoint before = view->GetCursorPos();
        view->ExecuteCommand(command);
        EXPECT_EQ(document.GetCurrentMessage(), 0) << command;
        EXPECT_EQ(services.statusText, text) << command << " from " << before.line << ":" << before.column;
    }
}

TEST_F(ProblemText, ContextMenuOverAnInstanceTargetsItsSubmodelAndElsewhereHasNoSubmodelRows)
{
    auto* view = Open<vexdesk::CProblemView>("h.prb", Problem);
    const std::string text = Problem;

    // One past the "X" is the "1", so the point lies inside the instance name. Building the menu
    // also stores the submodel under the point as the view's target, which the submodel commands
    // use later.
    MenuRows rows = view->BuildContextMenu(PointAt(static_cast<std::int64_t>(text.find("X1 >") + 1)));
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[6], (MenuRow{6090, "Edit text of submodel 'half'"}));
    const vexdesk::SubmodelTarget& target = view->GetSubmodelTarget();
    EXPECT_EQ(target.path, Path("h.prb"));
    // A local submodel lives in the problem's own file, so the path is that of the problem. Its
    // text starts at the name, after the keyword DEFMAC.
    EXPECT_EQ(target.textStart, static_cast<std::int64_t>(text.find("half a, b")));
    EXPECT_EQ(target.declaration.from, static_cast<int>(text.find("half a, b")));

    // The submodel's own text opens with the problem template, caret on its name.
    services.viewToShow = view;
    // Moves the caret away first, so that its place afterwards can only come from the command.
    view->SetCursorPos({0, 0});
    EXPECT_TRUE(view->ExecuteCommand(textcmd::EditSubmodelText));
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0], (std::pair<int, std::string>{vexdesk::doctemplate::Problem, Path("h.prb")}));
    EXPECT_EQ(view->GetCursorPos(), (TextPoint{7, 2}));

    // A blank line: no submodel rows and no doubled separator.
    rows = view->BuildContextMenu(PointAt(static_cast<std::int64_t>(text.find("\r\n\r\n") + 2)));
    EXPECT_EQ(Ids(rows), (std::vector<int>{6182, 0, 6030, 6031, 6043}));
}

TEST_F(ProblemText, RunCommandsHandTheProblemAndFlagToTheSolverWhileNoRunIsGoing)
{
    auto* view = Open<vexdesk::CProblemView>("r.prb", "R1 a = 1;\r\n");
    EXPECT_TRUE(Enabled(textcmd::RunAnalysis));
    EXPECT_TRUE(Enabled(textcmd::RunAndPlot));
    view->ExecuteCommand(textcmd::RunAnalysis);
    view->ExecuteCommand(textcmd::Debug);
    view->ExecuteCommand(textcmd::RunAndPlot);
    // The calls arrive in the order of the commands, each with its own flag: 0 for the plain run,
    // 2 for Debug and 1 for the run that plots.
    EXPECT_EQ(services.runs, (std::vector<std::pair<std::string, unsigned>>{
                                 {Path("r.prb"), 0u}, {Path("r.prb"), 2u}, {Path("r.prb"), 1u}}));
    services.running = true;
    EXPECT_FALSE(Enabled(textcmd::RunAnalysis));
    EXPECT_FALSE(Enabled(textcmd::Debug));
    EXPECT_FALSE(Enabled(textcmd::RunAndPlot));
    // No listing yet: no plot of it.
    EXPECT_FALSE(Enabled(textcmd::ResultPlot));
    // Commands whose subsystems are missing stay disabled.
    for (const int command : {6042, 6206, 6125, 6001})
        EXPECT_FALSE(Enabled(command)) << command;
}

TEST_F(ProblemText, AnimationSolvesAProblemNeverSolvedFirst)
{
    auto* view = Open<vexdesk::CProblemView>("anim.prb", "R1 a = 1;\r\n");
    EXPECT_TRUE(Enabled(textcmd::Animation));
    view->ExecuteCommand(textcmd::Animation);
    // Without a listing the solver runs first, with flag 4. The words "after a run" in the tool's
    // record show that the order was kept.
    EXPECT_EQ(services.runs, (std::vector<std::pair<std::string, unsigned>>{{Path("anim.prb"), 4u}}));
    EXPECT_EQ(services.tools, std::vector<std::string>{"kbtAnim.jar " + Path("anim.prb") + " after a run"});
    // With its listing there, the tool starts at once.
    services.runs.clear();
    // The earlier query may have stored that the file is missing, so the cache, when there is one,
    // has to forget that answer before the new file can be noticed.
    std::ofstream(Path("anim.o")) << "listing";
    if (vexdesk::CInfoCaches* caches = services.GetInfoCaches())
        caches->ForgetFileExists(Path("anim.o"));
    view->ExecuteCommand(textcmd::Animation);
    EXPECT_TRUE(services.runs.empty());
    EXPECT_EQ(services.tools.size(), 2u);
}

TEST_F(ProblemText, ConversionMarksTheDocumentBusyUntilItsEnd)
{
    auto* view = Open<vexdesk::CProblemView>("doc.prb", "R1 a = 1;\r\n");
    // Mode 1 publishes PostScript through the PDF converter; the shell picks
    // the converter's kind from the mode.
    for (const auto& [id, mode] : {std::pair{textcmd::PublishPs, 1}, {textcmd::ConvertMode0, 0},
                                  {textcmd::ConvertPdf, 2}, {textcmd::ConvertHtml, 3}}) {
        // Each round needs the document idle again; otherwise the second command would already be
        // disabled here.
        EXPECT_TRUE(Enabled(id)) << id;
        view->ExecuteCommand(id);
        EXPECT_EQ(services.conversions.back(), std::make_pair(mode, Path("doc.prb")));
        EXPECT_TRUE(document.IsPublishing());
        // Busy: every conversion is disabled and does nothing.
        for (const int other : {textcmd::PublishPs, textcmd::ConvertPdf, textcmd::ConvertHtml, textcmd::ConvertMode0})
            EXPECT_FALSE(Enabled(other)) << other;
        view->ExecuteCommand(textcmd::ConvertPdf);
        // Each conversion that was started goes with one saving of the modified documents, so the
        // two counts stay equal.
        EXPECT_EQ(services.conversions.size(), static_cast<std::size_t>(services.saves));
        // The services only record the conversion and never finish it, so the test itself marks
        // its end.
        document.SetPublishing(false);
    }
    // The outputs are viewed only when they are there.
    EXPECT_FALSE(Enabled(textcmd::ViewPdf));
    EXPECT_FALSE(Enabled(textcmd::ViewPs));
    std::ofstream(Path("doc.pdf")) << "%PDF";
    EXPECT_TRUE(Enabled(textcmd::ViewPdf));
    EXPECT_FALSE(Enabled(textcmd::ViewPs));
    view->ExecuteCommand(textcmd::ViewPdf);
    EXPECT_EQ(services.viewed, std::vector<std::string>{"pdf " + Path("doc.pdf")});
}

TEST_F(ProblemText, ANewProblemIsSavedBeforeItRuns)
{
    auto* view = Open<vexdesk::CProblemView>("n.prb", "R1 a = 1;\r\n");
    // An empty path stands for a document that was never saved.
    document.SetPathName(std::string());
    const platform::FileDialogSeam previous = platform::SetFileDialogSeam({});
    // The save dialog cancelled: nothing runs.
    view->ExecuteCommand(textcmd::RunAnalysis);
    EXPECT_TRUE(services.runs.empty());
    // The seam is global and this function refers to the fixture, so the previous one has to be
    // put back before the test ends.
    platform::SetFileDialogSeam([this](const platform::FileDialogRequest&) { return Path("named.prb"); });
    view->ExecuteCommand(textcmd::RunAnalysis);
    platform::SetFileDialogSeam(previous);
    EXPECT_EQ(services.runs, (std::vector<std::pair<std::string, unsigned>>{{Path("named.prb"), 0u}}));
    // The solver is handed a path, so the text has to be on disk under that name by then.
    EXPECT_TRUE(std::filesystem::exists(Path("named.prb")));
}

TEST_F(ProblemText, ResultTextAndLayoutFollowTheirFilesThroughTheCache)
{
    NoModelFolders environment;
    vexdesk::CInfoCaches caches(environment);
    auto* view = Open<vexdesk::CProblemView>("s.prb", "R1 a = 1;\r\n");
    // The cache is a local of this test while the services outlive it, so the pointer is cleared
    // again further down, before the test body ends and TearDown closes the view.
    services.caches = &caches;
    // This first query also stores in the cache that the listing is missing.
    EXPECT_FALSE(Enabled(textcmd::ResultText));
    EXPECT_FALSE(Enabled(textcmd::ResultPlot));
    std::ofstream(Path("s.o")) << "listing";
    EXPECT_FALSE(Enabled(textcmd::ResultText));  // the cached answer holds
    caches.ForgetFileExists(Path("s.o"));
    EXPECT_TRUE(Enabled(textcmd::ResultText));
    EXPECT_TRUE(Enabled(textcmd::ResultPlot));

    view->ExecuteCommand(textcmd::ResultText);
    // Opens the same listing with the same template as ResultText, which is why the listing is
    // expected twice.
    view->ExecuteCommand(textcmd::SemisymbolicResults);
    view->ExecuteCommand(textcmd::ResultPlot);
    const std::pair<int, std::string> listing{vexdesk::doctemplate::ResultText, Path("s.o")};
    const std::pair<int, std::string> plot{vexdesk::doctemplate::Plot, Path("s.o")};
    EXPECT_EQ(services.shown, (std::vector<std::pair<int, std::string>>{listing, listing, plot}));

    // Without caches the disk answers.
    services.caches = nullptr;
    EXPECT_FALSE(Enabled(textcmd::LoadLayout));
    std::ofstream(Path("s.lay")) << "[Layout]";
    EXPECT_TRUE(Enabled(textcmd::LoadLayout));
    view->ExecuteCommand(textcmd::LoadLayout);
    EXPECT_EQ(services.layouts, std::vector<std::string>{Path("s.lay")});
}

TEST_F(SubmodelText, LosingTheFocusTellsOnceThatTheSubmodelMayHaveChanged)
{
    auto* view = Open<vexdesk::CModelView>("Filter.mod", "*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n");
    // The submodel is reported by its file name without folder and extension, with its case kept.
    view->OnKillFocus();
    EXPECT_EQ(services.notified, std::vector<std::string>{"Filter"});
}

TEST_F(SubmodelText, AViewClosedWithTheFocusGoesQuietly)
{
    std::ofstream(Path("Gone.mod"), std::ios::binary) << "*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n";
    ASSERT_TRUE(document.OnOpenDocument(Path("Gone.mod")));
    document.SetPathName(Path("Gone.mod"));
    // The view gets a window of its own here, so Open is not used and TearDown finds no view to
    // close. Deleting the view by hand also takes it off its parent, so the window does not delete
    // it again.
    QWidget window;
    auto* view = new vexdesk::CModelView(0, &window);
    document.AddView(view);
    view->OnInitialUpdate();
    window.show();
    QApplication::setActiveWindow(&window);
    view->GetEditor()->setFocus();
    // Without the real focus nothing would be lost on closing, and the test would pass without
    // having tried anything.
    ASSERT_TRUE(view->GetEditor()->hasFocus());
    // The focus leaves the editor only as the view is torn down: nobody is
    // told by a view that is half gone.
    document.RemoveView(view);
    delete view;
    EXPECT_TRUE(services.notified.empty());
}

// The same event in a submodel view reports the name; a problem view has to stay silent.
TEST_F(ProblemText, AProblemViewLosingTheFocusTellsNobody)
{
    auto* view = Open<vexdesk::CProblemView>("q.prb", "R1 a = 1;\r\n");
    view->OnKillFocus();
    EXPECT_TRUE(services.notified.empty());
}

}  // namespace

TEST_F(ProblemText, AnalysisCommandsRunByKindOnceTheirSheetExistsAndNeverReadOnly)
{
    auto* view = Open<vexdesk::CProblemView>("a.prb", "*SYSTEM;\r\n*END;\r\n");
    for (const auto& [id, kind] : textcmd::AnalysisCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    // These are the kinds of NonlinearAnalysis and SemisymbolicAnalysis, so exactly those two of
    // the commands tried below become enabled.
    services.analysisSheets = {0, 19};
    EXPECT_TRUE(Enabled(textcmd::NonlinearAnalysis));
    EXPECT_TRUE(Enabled(textcmd::SemisymbolicAnalysis));
    EXPECT_FALSE(Enabled(textcmd::NumericalFrequencyAnalysis));
    for (const int id : {textcmd::NonlinearAnalysis, textcmd::SemisymbolicAnalysis, textcmd::ListOfAnalyses,
                         textcmd::NumericalFrequencyAnalysis})
        view->ExecuteCommand(id);
    // Executing passes the kind on without asking whether it is enabled: kind 1 is recorded
    // although its sheet is missing. The list of analyses has no kind of its own and passes -1.
    EXPECT_EQ(services.analysisCommands, (std::vector<int>{0, 19, -1, 1}));
    document.GetTextBuffer().SetReadOnly(true);
    EXPECT_FALSE(Enabled(textcmd::NonlinearAnalysis));
}

// A long text prints on as many pages as its lines need at the printer's own
// resolution, so that no line is left off the end.
TEST_F(ProblemText, PrintingGivesEveryLineAPage)
{
    std::string text;
    const int lines = 300;
    for (int line = 0; line < lines; ++line)
        text += "R" + std::to_string(line) + " a = 1;\r\n";
    auto* view = Open<vexdesk::CProblemView>("long.prb", text);
    const std::string pdf = Path("long.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // The font has to be the one the view prints with; another line height would make the expected
    // number of pages wrong.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(12.0);
    const int spacing = QFontMetrics(font, &printer).lineSpacing();
    // Both heights are in device pixels of the printer, so the quotient is a number of lines. The
    // page holds two lines fewer than would fit.
    const int perPage = static_cast<int>(printer.pageRect(QPrinter::DevicePixel).height()) / spacing - 2;
    ASSERT_GT(perPage, 10);
    // Rounds up: 301 lines at 60 a page would need (301 + 59) / 60 = 6 pages, the last one with a
    // single line.
    const int expected = (lines + 1 + perPage - 1) / perPage;  // the empty line after the last line end too
    view->Print(printer);
    std::ifstream in(pdf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string written = bytes.str();
    int pages = 0;
    // The search text is also the beginning of "/Type /Pages", the node that groups the pages in a
    // PDF, so those 12 characters are compared and such a hit is left out of the count.
    for (std::size_t at = written.find("/Type /Page"); at != std::string::npos;
         at = written.find("/Type /Page", at + 1))
        if (written.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    EXPECT_EQ(pages, expected);
}

namespace {

// A missing file gives an empty string just as an empty file does, so a caller that needs the
// difference has to check for the file itself.
std::string ViewTestBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ProblemText, SynchronizeProposesTheNewerSideAndCreatesAMissingDiagram)
{
    services.diagrams = true;
    auto* view = Open<vexdesk::CProblemView>("s.prb", "R1 a = 1;\r\n");
    EXPECT_TRUE(Enabled(textcmd::Synchronize));
    EXPECT_TRUE(Enabled(textcmd::Diagram));
    // Cancelled: nothing happens, not even the diagram file.
    view->ExecuteCommand(textcmd::Synchronize);
    // With no diagram there the text counts as the newer side, so direction 0 is proposed even
    // though the answer is to cancel.
    EXPECT_EQ(services.presets, std::vector<int>{0});
    EXPECT_TRUE(services.syncs.empty());
    EXPECT_FALSE(std::ifstream(Path("s.dia")).good());
    // Never saved: towards the diagram, which is created empty.
    services.direction = 0;
    view->ExecuteCommand(textcmd::Synchronize);
    EXPECT_EQ(services.syncs, std::vector<std::string>{"diagram"});
    EXPECT_TRUE(std::ifstream(Path("s.dia")).good());
    EXPECT_EQ(ViewTestBytes(Path("s.dia")), "");
    // A diagram changed later is proposed as the source.
    document.SetChangeTime(editkit::GetFileStamp(Path("s.dia")) - 1);
    services.direction = 1;
    view->ExecuteCommand(textcmd::Synchronize);
    // One entry for each time the command was executed, the cancelled one included.
    EXPECT_EQ(services.presets, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(services.syncs, (std::vector<std::string>{"diagram", "text"}));
}

TEST_F(ProblemText, DiagramAsksBeforeCreatingAMissingFile)
{
    services.diagrams = true;
    auto* view = Open<vexdesk::CProblemView>("d.prb", "R1 a = 1;\r\n");
    // After No there is still no file, so the second round asks the same question again. Only Yes
    // creates the file and opens it, which leaves one shown document after both rounds.
    for (const int answer : {utils::MessageResult::No, utils::MessageResult::Yes}) {
        platform::test::ScriptedBoxes boxes({answer});
        view->ExecuteCommand(textcmd::Diagram);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], Path("d.dia") + "\nThis file does not exist.\n\nDo you want to create it?");
    }
    EXPECT_EQ(services.shown, (std::vector<std::pair<int, std::string>>{{vexdesk::doctemplate::Diagram, Path("d.dia")}}));
    // No answers are prepared, since the file exists by now and no box may appear.
    platform::test::ScriptedBoxes none;
    view->ExecuteCommand(textcmd::Diagram);
    EXPECT_TRUE(none.texts.empty());
    EXPECT_EQ(services.shown.size(), 2u);
}

TEST_F(ProblemText, FocusRegeneratesFromANewerDiagramOnce)
{
    services.diagrams = true;
    auto* view = Open<vexdesk::CProblemView>("f.prb", "R1 a = 1;\r\n");
    std::ofstream(Path("f.dia"), std::ios::binary) << "";
    document.SetChangeTime(editkit::GetFileStamp(Path("f.dia")) - 1);
    // The first call takes over the diagram's stamp as the change time, so the second one no
    // longer finds the diagram newer and asks for nothing.
    view->OnSetFocus();
    view->OnSetFocus();
    EXPECT_EQ(document.GetChangeTime(), editkit::GetFileStamp(Path("f.dia")));
    // The update is not made within the focus call but later from the event loop, so the test has
    // to let events run.
    ASSERT_TRUE(platform::test::ProcessUntil([this] { return !services.syncs.empty(); }));
    // Gives a second update, had one been queued, the chance to show up before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(services.syncs, std::vector<std::string>{"text on focus"});
}

// The text the read-only submodel window shows when the command runs; the
// window is closed at once. "(none)" when no window opened.
std::string ViewedSubmodelText(vexdesk::CInputView& view)
{
    std::string shown = "(none)";
    // Has to be queued before the command, because a modal window keeps ExecuteCommand from
    // returning until it is closed. The timer then fires in the window's own event loop.
    QTimer::singleShot(0, &view, [&shown] {
        auto* dialog = qobject_cast<vexdesk::CModelViewerDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // A window without a document is told apart from no window at all.
        shown = dialog->GetDocument() ? dialog->GetDocument()->GetText() : std::string("(empty)");
        dialog->EndDialog(platform::IDCANCEL);
    });
    view.ExecuteCommand(textcmd::ViewSubmodelText);
    return shown;
}

TEST_F(ProblemText, SubmodelTextShowsALocalDeclarationWithoutItsKeyword)
{
    auto* view = Open<vexdesk::CProblemView>("h.prb", Problem);
    // No submodel under the mouse yet: nothing to show.
    EXPECT_FALSE(Enabled(textcmd::ViewSubmodelText));
    EXPECT_EQ(ViewedSubmodelText(*view), "(none)");

    // Building the menu over the instance is what sets the target, so the command becomes
    // available without the menu being shown.
    const MenuRows rows = view->BuildContextMenu(PointAt(std::string(Problem).find("X1")));
    EXPECT_NE(std::find(rows.begin(), rows.end(), MenuRow{textcmd::ViewSubmodelText, "View text of submodel 'half'"}),
              rows.end());
    EXPECT_TRUE(Enabled(textcmd::ViewSubmodelText));
    // The shown text begins right behind the keyword DEFMAC, which leaves the blank before the
    // name, and it ends with the closing "EO@;".
    EXPECT_EQ(ViewedSubmodelText(*view), " half a, b;\r\nRX a, b = 1k;\r\nEO@;");
    // The editor's text is the source, unsaved changes above the declaration included.
    document.GetTextBuffer().InsertText({0, 2}, QStringLiteral("\r\n"), 0);
    // The information from the last parse is older than the text now, and the declaration has
    // moved by the two characters of the new line end.
    EXPECT_TRUE(document.IsStale());
    // The point is looked up again in the changed text, since the instance has moved down one
    // line. The file on disk still has the old text, so the new offsets fit only the open document
    // that the services return next.
    view->BuildContextMenu(PointAt(document.GetText().find("X1")));
    services.openText = &document;
    EXPECT_EQ(ViewedSubmodelText(*view), " half a, b;\r\nRX a, b = 1k;\r\nEO@;");
}

TEST_F(ProblemText, SubmodelDiagramIsEnabledExactlyWhileItsFileExists)
{
    auto* view = Open<vexdesk::CProblemView>("g.prb", Problem);
    EXPECT_FALSE(Enabled(textcmd::EditSubmodelDiagram));
    view->BuildContextMenu(PointAt(std::string(Problem).find("X1")));
    // A local submodel's path is its text's.
    ASSERT_EQ(view->GetSubmodelTarget().path, Path("g.prb"));
    // Having a target is not enough: the diagram "g.dia" beside the text is missing. Executing the
    // command all the same opens nothing.
    EXPECT_FALSE(Enabled(textcmd::EditSubmodelDiagram));
    view->ExecuteCommand(textcmd::EditSubmodelDiagram);
    EXPECT_TRUE(services.shown.empty());

    std::ofstream(Path("g.dia"), std::ios::binary) << "title \"g\"\n";
    EXPECT_TRUE(Enabled(textcmd::EditSubmodelDiagram));
    view->ExecuteCommand(textcmd::EditSubmodelDiagram);
    EXPECT_EQ(services.shown, (std::vector<std::pair<int, std::string>>{{vexdesk::doctemplate::Diagram, Path("g.dia")}}));

    // The file is looked for again at each query, so removing it disables the command at once,
    // although the target is unchanged.
    std::filesystem::remove(Path("g.dia"));
    EXPECT_FALSE(Enabled(textcmd::EditSubmodelDiagram));
}

}  // namespace
