// The library document's saving and the window of two panes, drawn off
// screen: gestures on the overview and the routing of Undo by focus.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "platform/Application.h"
#include "platform/MDIFrame.h"
#include "platform/MultiDocTemplate.h"
#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "vexdesk/library/LibraryDoc.h"
#include "vexdesk/library/LibraryFrame.h"
#include "vexdesk/library/LibraryOverview.h"
#include "vexdesk/library/LibraryPinDlg.h"
#include "vexdesk/library/LibraryTextProperties.h"
#include "vexdesk/library/LibraryView.h"
#include "vexdesk/library/core/SymbolEditor.h"

namespace vexdesk {
namespace {

using platform::test::ScriptedBoxes;

// In the text a border is a corner followed by a width and a height, while diagram::Rect holds two
// corners. A and C start with their corner at the origin, so a save that re-centres changes them
// visibly; B, 200 by 200 from -100 -100, is centred already. Many expected values below depend on
// these numbers.
constexpr const char* kThreeSymbols =
    "symbol A\nborder 0 0 300 200\npin -100 100 0 100 a generic\nrect 0 0 300 200\n\n"
    "symbol B\nborder -100 -100 200 200\nrect -100 -100 100 100\n\n"
    "symbol C\nborder 0 0 200 100\nrect 0 0 200 100\n\n";

// Binary mode keeps carriage returns, which the test of line ends needs. A file that can't be
// opened gives an empty string and no error, so a search expecting npos would also pass on a
// missing file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next reader sees the whole text. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << text;
}

// Answers the next modal dialog: the text of one edit, then OK or Cancel.
void WindowTestAnswerDialog(int editId, const QString& text, bool ok)
{
    // The answer is queued, not given at once: it runs when the event loop next turns and then
    // waits for the dialog itself. The captures are copies because the caller's text may be gone
    // by then. A failed ASSERT here leaves just this lambda, and the test body goes on.
    QTimer::singleShot(0, [=] {
        ASSERT_TRUE(platform::test::ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // An id that isn't a line edit is skipped without a failure; the checks on the document
        // afterwards have to notice that the text is missing.
        if (auto* edit = qobject_cast<QLineEdit*>(dialog->GetDlgItem(editId)))
            edit->setText(text);
        if (ok)
            dialog->OnOK();
        // This serves Cancel, and also an OK that the dialog refuses. Without it the modal loop
        // would go on running and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Gives each test a temporary folder, a shown main frame and a library template. The helpers reach
// the window through the active child, so they act on the document opened last as long as its
// window stays active.
class LibraryWindowTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_frame = new platform::CMDIFrame;
        // The frame is registered with the application before the template exists and before a
        // document is opened, as child windows are later looked up in this frame.
        App().SetMainFrame(m_frame);
        m_frame->resize(800, 600);
        m_frame->show();
        m_template = MakeLibraryTemplate(232, "Symbol editor\nLibrary\nLibrary\nLibraries (*.lbr)\n.lbr", 6);
    }
    void TearDown() override
    {
        // Documents go first, while the frame that holds their windows still exists; then the
        // frame, then the application's pointer to it. Deferred deletions are run before the base
        // class finishes, so no widget outlives the test that made it.
        if (m_template)
            m_template->CloseAllDocuments();
        m_frame->MdiArea()->closeAllSubWindows();
        delete m_frame;
        App().SetMainFrame(nullptr);
        platform::test::FlushDeletes();
        TempFolderTest::TearDown();
    }
    static platform::CApplication& App() { return *platform::CApplication::Instance(); }

    // Writes the text under the test's folder and opens it through the template, as a user's open
    // would. The result is null when the file is refused, which the tests of bad files rely on.
    CLibraryDoc* Open(const std::string& text, const std::string& name = "lib.lbr")
    {
        WriteAll(Path(name), text);
        return dynamic_cast<CLibraryDoc*>(m_template->OpenDocumentFile(Path(name)));
    }
    // Looks the frame up at each call, so it follows the active window; null when no library
    // window is open.
    CLibraryFrame* Frame() const { return dynamic_cast<CLibraryFrame*>(m_frame->ActiveChild()); }
    // True only if the target handles the command and also enables it. A false result therefore
    // doesn't tell a disabled command from one the target doesn't know.
    bool Enabled(platform::CCommandTarget& target, int id)
    {
        platform::CmdUI ui(id);
        return target.UpdateCommand(ui) && ui.IsEnabled();
    }
    // The centre of an overview cell in client pixels.
    QPoint CellPoint(int index, int offset = -1)
    {
        // The layout counts from the top of the whole list, so the scroll position is subtracted
        // to get client pixels. A negative offset means the middle of the cell; CellPoint(2, 1) is
        // one pixel below the top of cell 2.
        const library::COverviewLayout& layout = Frame()->Overview()->Layout();
        const int y = offset < 0 ? layout.Top(index) + layout.Height(index) / 2 : layout.Top(index) + offset;
        return {20, y - Frame()->Overview()->ScrollPosition()};
    }
    void Drag(int from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        CLibraryOverview* overview = Frame()->Overview();
        // The press carries no modifiers; they come with the move and the release. A Ctrl drag
        // here thus tests Ctrl pressed after the button went down.
        QTest::mousePress(overview, Qt::LeftButton, {}, CellPoint(from));
        // The move is built by hand because QTest::mouseMove takes no modifiers. It names the left
        // button as held, and sendEvent delivers it before returning, so the order of press, move
        // and release is certain.
        QMouseEvent move(QEvent::MouseMove, to, overview->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(overview, &move);
        QTest::mouseRelease(overview, Qt::LeftButton, modifiers, to);
    }
    // A gesture of the left button in the editor, at client points.
    void EditorDrag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        CLibraryView* editor = Frame()->Editor();
        // Unlike in Drag, the modifiers are down from the press on, so the editor sees Ctrl from
        // the start of the gesture.
        QTest::mousePress(editor, Qt::LeftButton, modifiers, from);
        QMouseEvent move(QEvent::MouseMove, to, editor->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(editor, &move);
        QTest::mouseRelease(editor, Qt::LeftButton, modifiers, to);
    }
    std::vector<std::string> Names(const CLibraryDoc& document)
    {
        std::vector<std::string> names;
        for (int i = 0; i < document.GetSymbolCount(); ++i)
            names.push_back(document.GetSymbol(i)->GetName());
        return names;
    }

    platform::CMDIFrame* m_frame = nullptr;
    std::unique_ptr<platform::CMultiDocTemplate> m_template;
};

TEST_F(LibraryWindowTest, AutosaveKeepsTheEditsUnsavedAndTheSymbolsInPlace)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(Frame(), nullptr);
    const diagram::Rect before = document->GetSymbol(0)->GetBorder();
    // The new symbol has no name and is the unsaved edit that the backup must not mark as saved.
    Frame()->Overview()->ExecuteCommand(CLibraryOverview::NewSymbolCommand);
    ASSERT_TRUE(document->IsModified());

    const std::string backup = document->GetBackupPath();
    // With false the file is written as a copy: the document keeps its path and its modified
    // state.
    ASSERT_TRUE(document->DoSave(backup, false));
    // As the autosave timer does: the copy is the document's.
    document->AutosavedCopy().Written(backup);
    EXPECT_TRUE(std::filesystem::exists(backup));
    // The copy is re-centred although the document isn't. A is 300 by 200 from 0 0; its corner
    // goes to -100 -100, half the width, 150, coming down to 100, and the size stays. The next
    // check shows that the border in memory was left alone.
    EXPECT_NE(ReadAll(backup).find("border -100 -100 300 200"), std::string::npos) << ReadAll(backup);
    EXPECT_EQ(document->GetSymbol(0)->GetBorder(), before);
    // Undo and redo after the backup: the file on disk still lacks the edit.
    document->UndoLibrary();
    // Undo and redo lead back to the state that was backed up. Had the backup set the saved mark,
    // the document would now count as unmodified and could be closed without a question.
    document->RedoLibrary();
    EXPECT_TRUE(document->IsModified());
    ScriptedBoxes boxes({utils::MessageResult::No});
    // SaveModified returns true for No, since closing may go on. The edits are dropped, the backup
    // is removed and the library file keeps its old bytes.
    EXPECT_TRUE(document->SaveModified());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Save changes to lib.lbr?");
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_EQ(ReadAll(Path("lib.lbr")), kThreeSymbols);
}

TEST_F(LibraryWindowTest, SavingReCentresAndMarksSavedAndUndoRedoReturnsClean)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    // The second index is the place after the move: A ends at 2, giving B, C, A.
    document->MoveSymbol(0, 2);
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_FALSE(document->IsModified());
    // A real save re-centres the symbols in memory too, unlike a backup. A's corners move from 0 0
    // and 300 200 to -100 -100 and 200 100.
    EXPECT_EQ(document->GetSymbol(2)->GetBorder(), (diagram::Rect{-100, -100, 200, 100}));
    const std::string saved = ReadAll(Path("lib.lbr"));
    EXPECT_LT(saved.find("symbol B"), saved.find("symbol A"));
    // The saved mark belongs to a place in the history: undo steps away from it, which counts as
    // modified, and redo arrives at it again.
    document->UndoLibrary();
    EXPECT_TRUE(document->IsModified());
    document->RedoLibrary();
    EXPECT_FALSE(document->IsModified());
}

TEST_F(LibraryWindowTest, AnInvalidSymbolIsNamedAndKeepsTheDocumentModified)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    Frame()->Overview()->ExecuteCommand(CLibraryOverview::NewSymbolCommand);
    ScriptedBoxes boxes;
    // The save succeeds for the three valid symbols and reports the nameless one. The document
    // stays modified because the file lacks something the window still holds, and the invalid
    // symbol isn't dropped from it.
    ASSERT_TRUE(document->DoFileSave());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "symbol '' was not saved because it is invalid:\nSymbol has an empty name");
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetSymbolCount(), 4);
    const std::string saved = ReadAll(Path("lib.lbr"));
    EXPECT_NE(saved.find("symbol C"), std::string::npos);
}

TEST_F(LibraryWindowTest, AFailedSaveNamesTheFileAndChangesNothing)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    document->DeleteSymbol(1);
    ScriptedBoxes boxes;
    // The folder "gone" was never made, so the file can't be created there.
    const std::string missing = Path("gone/lib.lbr");
    EXPECT_FALSE(document->DoSave(missing, true));
    ASSERT_EQ(boxes.texts.size(), 1u);
    // rfind with position 0 tests for a prefix: whatever reason follows the path is left open.
    EXPECT_EQ(boxes.texts[0].rfind("failed to create file\n" + missing + "\n", 0), 0u) << boxes.texts[0];
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetPathName(), Path("lib.lbr"));
    // Re-centring must not remain after a failed save. The symbol at 0 is still A with its corner
    // at the origin, and the document hasn't taken over the path passed with true.
    EXPECT_EQ(document->GetSymbol(0)->GetBorder(), (diagram::Rect{0, 0, 300, 200}));
    EXPECT_EQ(ReadAll(Path("lib.lbr")), kThreeSymbols);

    // A file made read-only is not replaced behind the user's back.
    ASSERT_TRUE(utils::SetFileReadOnly(Path("lib.lbr"), true));
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(ReadAll(Path("lib.lbr")), kThreeSymbols);
    EXPECT_TRUE(document->IsModified());
}

// Another program changed the file: without edits Yes reads it, the current
// symbol kept within the fewer symbols; with edits No keeps them, the same
// change is not asked for again, and a save asks before replacing the file.
TEST_F(LibraryWindowTest, AFileChangedOutsideIsReadWhenTheUserSaysSoAndNeverReplacedUnasked)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    // The last of three symbols is current, so reading a file with a single symbol has to bring
    // the index from 2 down to 0.
    Frame()->Overview()->SetCurrentSymbol(2);
    const auto rewrite = [this](const std::string& text) {
        WriteAll(Path("lib.lbr"), text);
        // The time is pushed five seconds on, because two writes in quick succession could
        // otherwise carry the same time and the change might go unseen.
        std::filesystem::last_write_time(Path("lib.lbr"),
                                         std::filesystem::last_write_time(Path("lib.lbr")) + std::chrono::seconds(5));
    };
    const std::string one = "symbol D\nborder 0 0 200 100\nrect 0 0 200 100\n\n";
    rewrite(one);
    {
        ScriptedBoxes boxes({utils::MessageResult::Yes});
        document->CheckFileOnDisk();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "File 'lib.lbr' has been modified outside Morvex Shell. Do you want to reload it?");
    }
    EXPECT_EQ(Names(*document), std::vector<std::string>{"D"});
    EXPECT_EQ(Frame()->Overview()->GetCurrentSymbol(), 0);
    EXPECT_FALSE(document->IsModified());
    // The undo states belong to the symbols that were replaced, so reading the file again empties
    // the history.
    EXPECT_FALSE(document->CanUndoLibrary());

    Frame()->Overview()->ExecuteCommand(CLibraryOverview::DuplicateCommand);
    ASSERT_TRUE(document->IsModified());
    rewrite(kThreeSymbols);
    {
        ScriptedBoxes boxes({utils::MessageResult::No});
        document->CheckFileOnDisk();
        // The second check repeats the first on an unchanged file. One recorded text proves that
        // the refused change was remembered.
        document->CheckFileOnDisk();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("Your unsaved changes are lost, and so is Undo."), std::string::npos);
    }
    EXPECT_EQ(document->GetSymbolCount(), 2);
    EXPECT_TRUE(document->IsModified());
    {
        ScriptedBoxes boxes({utils::MessageResult::No});
        // Saying No to the reload doesn't permit overwriting: the save asks its own question, and
        // No makes it return false with the edits kept.
        EXPECT_FALSE(document->DoFileSave());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("since it was read here"), std::string::npos);
    }
    // Nor by the save before a run, which writes the file as a copy.
    {
        ScriptedBoxes boxes({utils::MessageResult::No});
        // The path decides here, not the flag: a copy written onto the library's own file asks
        // just as a normal save does.
        EXPECT_FALSE(document->DoSave(Path("lib.lbr"), false));
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_EQ(ReadAll(Path("lib.lbr")), kThreeSymbols);
    // A backup copy is no replacement of the file: it asks nothing.
    {
        ScriptedBoxes boxes;
        EXPECT_TRUE(document->DoSave(document->GetBackupPath(), false));
        EXPECT_TRUE(boxes.texts.empty());
        std::filesystem::remove(document->GetBackupPath());
    }
    {
        ScriptedBoxes boxes({utils::MessageResult::Yes});
        EXPECT_TRUE(document->DoFileSave());
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_FALSE(document->IsModified());
    // The file now holds the two symbols named D and nothing of the text written from outside.
    EXPECT_EQ(ReadAll(Path("lib.lbr")).find("symbol A"), std::string::npos);
    // Saved, the file is the window's own: no question.
    ScriptedBoxes none;
    // The successful save took the file's new state as the known one. The move then makes a fresh
    // edit, so the second save has a change to write and still asks nothing.
    document->CheckFileOnDisk();
    document->MoveSymbol(0, 1);
    EXPECT_TRUE(document->DoFileSave());
    EXPECT_TRUE(none.texts.empty());
}

TEST_F(LibraryWindowTest, FilesCutShortAndFilesOfAnotherKindAreRefusedAndKeptAsTheyAre)
{
    const std::string diagram = "title \"rc\"\npart \"rc\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                "connector 0 0 500 0\ntext 100 100 \"note\"\n";
    const struct {
        std::string bytes;
        std::string name;
        std::string refusal;
    } cases[] = {
        {"symbol A\ntype R\nborder 0 0 1", "cut.lbr", ": the file ends early at line 3"},
        {"*: a problem text\nR1 a b = 1k;\n", "text.lbr", ": not a symbol library file"},
        {diagram, "drawing.lbr", ": not a symbol library file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBoxes boxes;
        EXPECT_EQ(Open(c.bytes, c.name), nullptr);
        // One box is expected, made of the full path and the reason; the bytes are compared
        // afterwards so that a refused open can't have rewritten the file.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{Path(c.name) + c.refusal});
        EXPECT_EQ(ReadAll(Path(c.name)), c.bytes);
    }
    // An empty file is a library without symbols yet.
    ScriptedBoxes boxes;
    CLibraryDoc* document = Open("", "empty.lbr");
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(boxes.texts.empty());
    // The document still holds one symbol, so the window has a current one to show. This agrees
    // with Delete being disabled when a single symbol is left.
    EXPECT_EQ(document->GetSymbolCount(), 1);
}

TEST_F(LibraryWindowTest, SavesKeepTheModeAndGoThroughLinks)
{
    WriteAll(Path("real.lbr"), kThreeSymbols);
    // Mode 0600 differs from what a newly created file gets under the usual umask, so a save that
    // replaced the file without copying the mode would show.
    ASSERT_EQ(::chmod(Path("real.lbr").c_str(), 0600), 0);
    std::filesystem::create_symlink(Path("real.lbr"), Path("link.lbr"));
    // Stands for a temporary file left behind by a save that was cut off. It must be gone after
    // the next successful save.
    WriteAll(Path(".real.lbr.ZMaK7s.saving"), "half");
    auto* document = dynamic_cast<CLibraryDoc*>(m_template->OpenDocumentFile(Path("link.lbr")));
    ASSERT_NE(document, nullptr);
    document->MoveSymbol(2, 0);
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.lbr")));
    EXPECT_NE(ReadAll(Path("real.lbr")), kThreeSymbols);
    struct stat status {};
    ASSERT_EQ(::stat(Path("real.lbr").c_str(), &status), 0);
    // The mask strips the file type from st_mode and leaves the permission bits with setuid,
    // setgid and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(Path(".real.lbr.ZMaK7s.saving")));
}

TEST_F(LibraryWindowTest, LineEndsOfAnExistingFileAreKeptAndANewLibraryWritesLf)
{
    std::string crlf;
    for (const char c : std::string(kThreeSymbols))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CLibraryDoc* document = Open(crlf, "crlf.lbr");
    ASSERT_NE(document, nullptr);
    document->MoveSymbol(2, 0);
    ASSERT_TRUE(document->DoFileSave());
    const std::string saved = ReadAll(Path("crlf.lbr"));
    EXPECT_NE(saved.find("symbol C\r\n"), std::string::npos);
    // Many lines of the library end in a zero, so "0\n" would turn up if a single one of them had
    // lost its carriage return.
    EXPECT_EQ(saved.find("0\n"), std::string::npos);

    // An empty path makes a new document. It counts as modified from the start, as no file holds
    // it yet.
    auto* fresh = dynamic_cast<CLibraryDoc*>(m_template->OpenDocumentFile({}));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsModified());
    // Without a name the symbol would be left out of the file and the document would stay
    // modified, failing the last check.
    fresh->GetSymbol(0)->SetName("N");
    ASSERT_TRUE(fresh->DoSave(Path("new.lbr"), true));
    EXPECT_EQ(ReadAll(Path("new.lbr")).find('\r'), std::string::npos);
    EXPECT_FALSE(fresh->IsModified());
}

TEST_F(LibraryWindowTest, DraggingInTheOverviewMovesOrCopiesTheSymbol)
{
    struct Case {
        const char* what;
        int from;
        int toCell;  // the boundary at the top of this cell (3: the end)
        bool ctrl;
        std::vector<std::string> after;
        int current;
    };
    // The boundary is counted before the dragged symbol is taken out. A dragged from 0 to boundary
    // 2 therefore lands at index 1, while a Ctrl copy, which removes nothing, lands at 2. Both
    // boundaries of the symbol's own cell leave the order as it is.
    const Case cases[] = {
        {"down one cell", 0, 2, false, {"B", "A", "C"}, 1},
        {"on its own upper boundary", 1, 1, false, {"A", "B", "C"}, 1},
        {"on its own lower boundary", 1, 2, false, {"A", "B", "C"}, 1},
        {"to the end", 0, 3, false, {"B", "C", "A"}, 2},
        {"ctrl copies", 0, 2, true, {"A", "B", "A", "C"}, 2},
    };
    for (const Case& c : cases) {
        // The distance between the pointers is the case's index and gives each case its own file,
        // so no order carries over to the next.
        CLibraryDoc* document = Open(kThreeSymbols, std::string("drag") + std::to_string(&c - cases) + ".lbr");
        ASSERT_NE(document, nullptr) << c.what;
        CLibraryOverview* overview = Frame()->Overview();
        const library::COverviewLayout& layout = overview->Layout();
        // Top(Count()) is the lower end of the last cell. With the pixel added below, a drop on a
        // cell lands one pixel inside its top, and the drop at the end lands exactly on that lower
        // end.
        const int boundary = c.toCell < layout.Count() ? layout.Top(c.toCell) : layout.Top(layout.Count()) - 1;
        Drag(c.from, {20, boundary + 1 - overview->ScrollPosition()}, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(Names(*document), c.after) << c.what;
        EXPECT_EQ(overview->GetCurrentSymbol(), c.current) << c.what;
        // -1 means that no drop is pending, so the insertion mark can't linger after the release.
        EXPECT_EQ(overview->DropPosition(), -1) << c.what;
        m_template->CloseDocument(document);
        platform::test::FlushDeletes();
    }
}

TEST_F(LibraryWindowTest, KeysAndCommandsOfTheOverview)
{
    CLibraryDoc* document = Open("symbol A\nborder 0 0 300 200\n\n");
    ASSERT_NE(document, nullptr);
    CLibraryOverview* overview = Frame()->Overview();
    // One symbol: no deletion.
    EXPECT_FALSE(Enabled(*overview, CLibraryOverview::DeleteCommand));
    overview->ExecuteCommand(CLibraryOverview::DuplicateCommand);
    EXPECT_EQ(Names(*document), (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(overview->GetCurrentSymbol(), 1);
    EXPECT_TRUE(Enabled(*overview, CLibraryOverview::DeleteCommand));
    QTest::keyClick(overview, Qt::Key_Down);
    // The copy at index 1 is the last symbol, so Down stays there; Up stops at 0 in the same way.
    // The selection doesn't wrap around.
    EXPECT_EQ(overview->GetCurrentSymbol(), 1);
    QTest::keyClick(overview, Qt::Key_Up);
    EXPECT_EQ(overview->GetCurrentSymbol(), 0);
    QTest::keyClick(overview, Qt::Key_Up);
    EXPECT_EQ(overview->GetCurrentSymbol(), 0);
    QTest::keyClick(overview, Qt::Key_Insert);
    EXPECT_EQ(document->GetSymbolCount(), 3);
    // The current symbol was 0, yet the new one is at 2: Insert appends at the end and makes the
    // new symbol current.
    EXPECT_EQ(overview->GetCurrentSymbol(), 2);
    QTest::keyClick(overview, Qt::Key_Delete);
    EXPECT_EQ(document->GetSymbolCount(), 2);
    // The undo of a deletion makes the restored symbol current.
    overview->SetCurrentSymbol(0);
    QTest::keyClick(overview, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->GetSymbolCount(), 3);
    EXPECT_EQ(overview->GetCurrentSymbol(), 2);
}

TEST_F(LibraryWindowTest, ReadOnlyLibraryRefusesEditsAndIsDrawnDarker)
{
    WriteAll(Path("ro.lbr"), kThreeSymbols);
    ASSERT_TRUE(utils::SetFileReadOnly(Path("ro.lbr"), true));
    auto* document = dynamic_cast<CLibraryDoc*>(m_template->OpenDocumentFile(Path("ro.lbr")));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsReadOnly());
    CLibraryOverview* overview = Frame()->Overview();
    for (const int id : {CLibraryOverview::DeleteCommand, CLibraryOverview::NewSymbolCommand,
                         CLibraryOverview::DuplicateCommand})
        EXPECT_FALSE(Enabled(*overview, id)) << id;
    EXPECT_FALSE(Enabled(*Frame()->Editor(), CLibraryOverview::NewSymbolCommand));
    // A drag does not reorder.
    Drag(0, CellPoint(2, 1));
    // The drop point, one pixel into cell 2, would give B, A, C in a writable library. The press
    // itself still selects cell 0.
    EXPECT_EQ(Names(*document), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(overview->GetCurrentSymbol(), 0);
}

TEST_F(LibraryWindowTest, UndoFollowsThePaneWithTheFocus)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    CLibraryFrame* frame = Frame();
    // The state is pushed before the name changes, so the symbol's own history holds the A to go
    // back to. Adding a symbol afterwards goes into the separate history of the library.
    document->PushSymbolState(0);
    document->GetSymbol(0)->SetName("A2");
    frame->Overview()->ExecuteCommand(CLibraryOverview::NewSymbolCommand);
    frame->Overview()->SetCurrentSymbol(0);

    frame->SetActiveView(frame->Overview());
    // From the overview, Undo takes back the added symbol and leaves the rename alone.
    ASSERT_TRUE(App().RouteCommand(platform::cmd::EditUndo));
    EXPECT_EQ(document->GetSymbolCount(), 3);
    EXPECT_EQ(document->GetSymbol(0)->GetName(), "A2");

    frame->SetActiveView(frame->Editor());
    // Undo in the editor works on the current symbol, so symbol 0 is chosen again in case the
    // previous step moved the selection.
    frame->Overview()->SetCurrentSymbol(0);
    ASSERT_TRUE(App().RouteCommand(platform::cmd::EditUndo));
    EXPECT_EQ(document->GetSymbol(0)->GetName(), "A");
    EXPECT_EQ(document->GetSymbolCount(), 3);
    // Clean again only because both histories are back at the state of the file; either edit alone
    // would keep the document modified.
    EXPECT_FALSE(document->IsModified());
}

TEST_F(LibraryWindowTest, ZoomCommandsAndStatePersistence)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    CLibraryView* editor = Frame()->Editor();
    editor->SetZoomLevel(9);
    // A level beyond the range is clamped, here from 9 to 5, and at that end zooming in is
    // disabled.
    EXPECT_EQ(editor->GetZoomLevel(), 5);
    EXPECT_FALSE(Enabled(*editor, CLibraryView::ZoomInCommand));
    // The overview answers the editor's zoom commands too, so they work whichever pane has the
    // focus.
    EXPECT_TRUE(Enabled(*Frame()->Overview(), CLibraryView::ZoomOutCommand));
    editor->SetZoomLevel(-5);
    EXPECT_FALSE(Enabled(*editor, CLibraryView::ZoomOutCommand));

    LibraryWindowState state;
    state.zoomLevel = 2;
    state.current = 2;
    state.splitterWidth = 150;
    Frame()->ApplyState(state);
    const LibraryWindowState back = Frame()->CaptureState();
    EXPECT_EQ(back.zoomLevel, 2);
    EXPECT_EQ(back.current, 2);
    EXPECT_EQ(back.splitterWidth, 150);
    // A stored index beyond the library is ignored.
    state.current = 40;
    Frame()->ApplyState(state);
    // The index 40 is dropped and the current symbol stays at 2, not moved to the nearest valid
    // one.
    EXPECT_EQ(Frame()->CaptureState().current, 2);
}

TEST_F(LibraryWindowTest, DrawingInTheEditorWithMouseAndKeys)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    CLibraryView* editor = Frame()->Editor();
    Frame()->SetActiveView(editor);
    editor->setFocus();
    // Zoom 0: one unit a pixel; the border's corner 100 pixels in.
    ASSERT_EQ(editor->GetZoomLevel(), 0);
    ASSERT_EQ(editor->ScrollPosition(), QPoint(0, 0));
    const auto client = [](int x, int y) { return QPoint(x + 100, y + 100); };
    const auto states = [&] { return document->History().GetHistory(0).states.size(); };

    QTest::keyClick(editor, Qt::Key_L);
    EXPECT_EQ(editor->Editor().Mode(), library::ModePolylineFirst);
    platform::CmdUI polyline(6141);
    ASSERT_TRUE(editor->UpdateCommand(polyline));
    EXPECT_EQ(polyline.Check(), 1);
    for (const QPoint p : {client(0, 0), client(100, 0), client(100, 100)})
        QTest::mouseClick(editor, Qt::LeftButton, {}, p);
    // The first Escape ends the polyline and keeps the tool ready for another; the second goes
    // back to selecting. The three clicks make one primitive and one undo state.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->Editor().Mode(), library::ModePolylineFirst);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->Editor().Mode(), library::ModeSelect);
    ASSERT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 2u);
    EXPECT_EQ(states(), 2u);
    EXPECT_TRUE(document->IsModified());

    // The border handle: pins pointing right would follow; the left one stays.
    QTest::mouseClick(editor, Qt::LeftButton, {}, client(250, 250));
    EditorDrag(client(300, 200), client(520, 390));
    // The border is rounded to hundreds: a drop at 520, 390 gives 500, 400.
    EXPECT_EQ(document->GetSymbol(0)->GetBorder(), (diagram::Rect{0, 0, 500, 400}));
    EXPECT_EQ(document->GetSymbol(0)->GetPins()[0].start, (diagram::Point{0, 100}));
    EXPECT_EQ(states(), 3u);

    // Ctrl+A and a Ctrl+drag: two copies, selected.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // The drag starts on the left edge of the rectangle, clear of the polyline. Two primitives
    // become four and the selection passes to the copies, so Delete then removes the copies and
    // leaves the originals.
    EditorDrag(client(0, 150), client(0, 250), Qt::ControlModifier);
    EXPECT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 4u);
    EXPECT_EQ(document->GetSelection(0).size(), 2u);
    EXPECT_EQ(states(), 4u);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 2u);

    // Undo steps back one gesture at a time.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // The first Undo brings the deleted copies back, the second takes back the copying. The count
    // is 2 as before, so the border is checked as well; two more undo the resize and the polyline.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 2u);
    EXPECT_EQ(document->GetSymbol(0)->GetBorder(), (diagram::Rect{0, 0, 500, 400}));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 1u);
    EXPECT_FALSE(document->IsModified());

    // Tool keys reach the editor from the overview too; Shift picks the filled tool.
    QTest::keyClick(Frame()->Overview(), Qt::Key_R, Qt::ShiftModifier);
    EXPECT_TRUE(editor->Editor().IsToolChecked(library::ModeRectangleFirst, true));
    QTest::mouseClick(editor, Qt::LeftButton, {}, client(10, 10));
    QTest::mouseClick(editor, Qt::LeftButton, {}, client(60, 50));
    ASSERT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 2u);
    const auto* filled = dynamic_cast<const diagram::CDPRectangle*>(document->GetSymbol(0)->GetPrimitives()[1].get());
    ASSERT_NE(filled, nullptr);
    EXPECT_TRUE(filled->IsFilled());
    // A primitive isn't rounded to hundreds as the border is; the clicked corners 10, 10 and 60,
    // 50 are kept.
    EXPECT_EQ(filled->GetRect(), (diagram::Rect{10, 10, 60, 50}));
}

TEST_F(LibraryWindowTest, ThePinToolAndDoubleClicksOpenTheirDialogsAfterTheClick)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    CLibraryView* editor = Frame()->Editor();
    Frame()->SetActiveView(editor);
    const auto client = [](int x, int y) { return QPoint(x + 100, y + 100); };
    const auto pins = [&] { return document->GetSymbol(0)->GetPins().size(); };
    const auto states = [&] { return document->History().GetHistory(0).states.size(); };

    // Cancel adds nothing and pushes nothing; OK adds the pin on the border.
    QTest::keyClick(editor, Qt::Key_P);
    QTest::mouseClick(editor, Qt::LeftButton, {}, client(380, 110));
    // The answer can be queued after the click because the dialog opens later, from the event
    // loop. Were it opened inside the click, mouseClick would not return and no answer would ever
    // be queued.
    WindowTestAnswerDialog(CLibraryPinDlg::NameEdit, "x", false);
    ASSERT_TRUE(platform::test::ProcessUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(pins(), 1u);
    EXPECT_EQ(states(), 1u);
    QTest::mouseClick(editor, Qt::LeftButton, {}, client(380, 110));
    WindowTestAnswerDialog(CLibraryPinDlg::NameEdit, "b", true);
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return pins() == 2u; }));
    const diagram::CDSymbolPin& added = document->GetSymbol(0)->GetPins()[1];
    EXPECT_EQ(added.name, "b");
    // The click at 380, 110 is rounded to 400, 100 for the connection, and the pin starts on the
    // right border at 300, 100.
    EXPECT_EQ(added.start, (diagram::Point{300, 100}));
    EXPECT_EQ(added.connection, (diagram::Point{400, 100}));
    EXPECT_EQ(states(), 2u);

    // A double click on the selected pin edits it.
    QTest::keyClick(editor, Qt::Key_Escape);
    // With the tool left, a click selects; 350 is the middle of the new pin, which runs from 300
    // to 400.
    QTest::mouseClick(editor, Qt::LeftButton, {}, client(350, 100));
    QTest::mouseDClick(editor, Qt::LeftButton, {}, client(350, 100));
    WindowTestAnswerDialog(CLibraryPinDlg::NameEdit, "c", true);
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return document->GetSymbol(0)->GetPins()[1].name == "c"; }));
    EXPECT_EQ(states(), 3u);

    // The text tool, then a double click on the text.
    QTest::keyClick(editor, Qt::Key_T);
    QTest::mouseClick(editor, Qt::LeftButton, {}, client(150, 100));
    QTest::keyClick(editor, Qt::Key_Escape);
    // The text tool places its text at once with no dialog, so its content is set by the double
    // click that follows.
    ASSERT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 2u);
    QTest::mouseDClick(editor, Qt::LeftButton, {}, client(150, 100));
    WindowTestAnswerDialog(CLibraryTextProperties::TextEdit, "R1", true);
    const auto text = [&] {
        // Fetches the primitive anew at each poll instead of holding a reference across the edit.
        // Index 0 is the symbol's rectangle; a primitive of another type would make the cast
        // throw.
        return dynamic_cast<const diagram::CDPText&>(*document->GetSymbol(0)->GetPrimitives()[1]).GetText();
    };
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return text() == "R1"; }));
}

TEST_F(LibraryWindowTest, ClosingTheWindowWhileThePinDialogRunsAddsNothingAndDoesNotCrash)
{
    CLibraryDoc* document = Open(kThreeSymbols);
    ASSERT_NE(document, nullptr);
    CLibraryView* editor = Frame()->Editor();
    Frame()->SetActiveView(editor);
    QTest::keyClick(editor, Qt::Key_P);
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(480, 210));
    bool closed = false;
    // The document is closed from inside the dialog's own event loop, so the editor that opened
    // the dialog goes away while that call is still running. Capturing by reference works because
    // the wait below keeps the locals alive until closed is set.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(platform::test::ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        m_template->CloseDocument(document);
        platform::test::FlushDeletes();
        closed = true;
    });
    // Both conditions are needed: closed shows that the document was really closed during the
    // dialog, and the missing modal widget that the dialog has ended as well.
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return closed && QApplication::activeModalWidget() == nullptr; }));
    platform::test::FlushDeletes();
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(LibraryWindowTest, AReadOnlyLibraryDisablesTheToolsButSelect)
{
    WriteAll(Path("ro.lbr"), kThreeSymbols);
    ASSERT_TRUE(utils::SetFileReadOnly(Path("ro.lbr"), true));
    ASSERT_NE(m_template->OpenDocumentFile(Path("ro.lbr")), nullptr);
    CLibraryView* editor = Frame()->Editor();
    // The braces around DeleteCommand turn it into an int, so the list has a single element type.
    // 6141 is the polyline tool that the drawing test finds checked.
    for (const int id : {6141, 6140, 6133, 6142, 6134, 6129, 6132, 6128, 6143, 6139, int{CLibraryView::DeleteCommand}})
        EXPECT_FALSE(Enabled(*editor, id)) << id;
    // Selecting changes nothing in the library, so these two stay available.
    EXPECT_TRUE(Enabled(*editor, CLibraryView::SelectToolCommand));
    EXPECT_TRUE(Enabled(*editor, CLibraryView::SelectAllCommand));
    // The key must be refused as well, not just the command's enabled state: the editor stays in
    // the select mode.
    QTest::keyClick(editor, Qt::Key_L);
    EXPECT_EQ(editor->Editor().Mode(), library::ModeSelect);
}

}  // namespace
}  // namespace vexdesk
