// Screen layouts saved to files and to the store and reopened in a frame
// drawn off screen, and the main frame's layout commands with the file
// dialog and the question box scripted.

#include "EndToEnd.h"
#include "ShellTestSupport.h"
#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/Document.h"
#include "platform/MultiDocTemplate.h"
#include "platform/View.h"
#include "utils/SettingsStore.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/Examples.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/MainFrameTables.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "utils/tests/FifoBound.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

class ScreenLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CApplication& application = *platform::CApplication::Instance();
        if (!GetDocTemplate(doctemplate::Problem))
            RegisterTemplates(application);
        m_frame = std::make_unique<CMainFrame>();
        application.SetMainFrame(m_frame.get());
        m_folder = m_files.Folder("models");
    }
    void TearDown() override
    {
        m_frame->CloseAllWindows(true);
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        m_frame.reset();
    }

    std::string File(const std::string& name, int lines)
    {
        std::ofstream file(m_folder + "/" + name);
        for (int i = 0; i < lines; ++i)
            file << (i ? "\n" : "") << "line " << i << " of " << name;
        return m_folder + "/" + name;
    }

    void Open(int kind, const std::string& path) { GetDocTemplate(kind)->OpenDocumentFile(path, true); }

    // Titles front to back, the active one first.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        QList<QMdiSubWindow*> windows = m_frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            titles.push_back((*it)->windowTitle().toStdString());
        return titles;
    }

    // An installed examples folder "examples/electric" of the examples named,
    // below a program folder whose solver writes "solved <problem>" as the
    // listing; the program folder becomes the frame's.
    fs::path InstallExamples(const std::string& names)
    {
        const fs::path program = fs::path(m_folder) / "bin";
        const fs::path examples = program / "examples" / "electric";
        fs::create_directories(examples);
        std::ofstream(program / "solver") << "#!/bin/sh\nprintf 'solved %s\\n' \"$(basename \"$1\")\" > \"$3\"\n";
        fs::permissions(program / "solver", fs::perms::owner_all);
        std::ofstream(program / "examples.index") << "examples/electric " << names << "\n";
        m_frame->SetProgramDir(program.string());
        return examples;
    }

    QPlainTextEdit* ActiveText() const
    {
        platform::CView* view = m_frame->ActiveView();
        return view ? view->findChild<QPlainTextEdit*>() : nullptr;
    }

    void SetCaret(int line, int column)
    {
        QPlainTextEdit* text = ActiveText();
        ASSERT_NE(text, nullptr);
        QTextCursor caret(text->document()->findBlockByNumber(line));
        caret.setPosition(caret.position() + column);
        text->setTextCursor(caret);
    }

    std::pair<int, int> Caret() const
    {
        const QTextCursor caret = ActiveText()->textCursor();
        return {caret.blockNumber(), caret.positionInBlock()};
    }

    static bool Execute(int command) { return platform::CApplication::Instance()->Commands().Execute(command); }

    vexdesk_e2e::CIsolatedFolders m_files;
    std::unique_ptr<CMainFrame> m_frame;
    std::string m_folder;
};

TEST_F(ScreenLayoutTest, FileLayoutMovesWithItsDocuments)
{
    const std::string a = File("a.prb", 10);
    File("a.o", 3);
    Open(doctemplate::Problem, a);
    Open(doctemplate::ResultText, m_folder + "/a.o");
    // The same problem in a second window.
    auto* problems = dynamic_cast<platform::CMultiDocTemplate*>(GetDocTemplate(doctemplate::Problem));
    problems->CreateFrame(*FindOpenDocument(problems, a));
    SetCaret(7, 4);
    const std::string layout = m_folder + "/work.lay";
    ASSERT_TRUE(SaveScreenLayout(*m_frame, true, layout));
    const std::string text = ReadAll(layout);
    EXPECT_NE(text.find("Views=3"), std::string::npos) << text;
    EXPECT_NE(text.find("[View0]\nPath=./a.prb\nDoc=Problem\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CursorY=7"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=./a.o\nDoc=Result\n"), std::string::npos) << text;

    m_frame->CloseAllWindows(true);
    const std::string moved = m_folder + "-moved";
    fs::rename(m_folder, moved);
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, moved + "/work.lay", true));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a.prb:2", "a.o", "a.prb:1"}));
    EXPECT_EQ(problems->GetDocuments().size(), 1u);
    EXPECT_EQ(Caret(), (std::pair<int, int>{7, 4}));
}

TEST_F(ScreenLayoutTest, RestoreEdgeCases)
{
    const std::string a = File("a.prb", 10);
    File("a.o", 3);
    Open(doctemplate::ResultText, m_folder + "/a.o");
    Open(doctemplate::Problem, a);
    SetCaret(9, 12);
    const std::string layout = m_folder + "/work.lay";
    SaveScreenLayout(*m_frame, true, layout);

    // No such layout: false, nothing closed.
    EXPECT_FALSE(RestoreScreenLayout(*m_frame, true, m_folder + "/absent.lay", true));
    EXPECT_EQ(Titles().size(), 2u);

    // A shorter file: the caret ends on the last line, at most at its end.
    // Listings are left out unless they may be solved.
    File("a.prb", 3);
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, false));
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});
    EXPECT_EQ(Caret(), (std::pair<int, int>{2, 12}));

    // Views 0 closes the windows and places only the frame.
    std::ofstream(layout) << "[Main]\nViews=0\n";
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
    EXPECT_TRUE(Titles().empty());
}

TEST_F(ScreenLayoutTest, ResultWindowKeepsItsMarkAndPosition)
{
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += (i % 50 == 49 ? "! message " : "line ") + std::to_string(i) + "\n";
    const std::string listing = m_folder + "/a.o";
    std::ofstream(listing) << lines;
    Open(doctemplate::ResultText, listing);
    auto* view = dynamic_cast<CResultView*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurrentError(), -1);
    const std::string layout = m_folder + "/work.lay";

    // The view's own index is written, "none" included.
    SaveScreenLayout(*m_frame, true, layout);
    EXPECT_NE(ReadAll(layout).find("CurrentError=-1\n"), std::string::npos) << ReadAll(layout);

    view->SetCurrentError(2);
    view->SetCursorPos({3, 12});
    view->ScrollToLine(10);
    ASSERT_EQ(view->GetTopLine(), 10);
    SaveScreenLayout(*m_frame, true, layout);
    EXPECT_NE(ReadAll(layout).find("CurrentError=2\n"), std::string::npos) << ReadAll(layout);

    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
    view = dynamic_cast<CResultView*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurrentError(), 2);
    // Showing the mark keeps the restored position.
    EXPECT_EQ(view->GetTopLine(), 10);
    EXPECT_EQ(view->GetCursorPos(), (editkit::TextPoint{3, 12}));

    // A mark the listing does not have is left alone.
    std::string text = ReadAll(layout);
    text.replace(text.find("CurrentError=2"), 14, "CurrentError=7");
    std::ofstream(layout) << text;
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
    view = dynamic_cast<CResultView*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurrentError(), -1);
}

TEST_F(ScreenLayoutTest, GlobalLayoutKeepsAbsolutePaths)
{
    const std::string a = File("a.prb", 4);
    Open(doctemplate::Problem, a);
    SaveGlobalScreenLayout(*m_frame);
    const std::string store = ReadAll(m_files.StoreFile());
    EXPECT_NE(store.find("\"Path\"=\"" + a + "\""), std::string::npos) << store;
    m_frame->CloseAllWindows(true);
    ASSERT_TRUE(RestoreGlobalLayout(*m_frame));
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});
}

// The stored layout's values, as text, for comparing two readings.
std::vector<std::string> StoredLayout()
{
    std::vector<std::string> values;
    for (const utils::RegistryValue& value : utils::ListRegistryTree("Software\\QOR\\vexdesk\\Layout\\Global"))
        values.push_back(value.section + "|" + value.name + "|" + value.text + "|" + std::to_string(value.number));
    return values;
}

// Recovery questions stay open while the autosave timer ticks: the restore
// reads the layout it started with, every window of it opens once, and no
// tick writes the layout until the restore is over.
TEST_F(ScreenLayoutTest, TheStoredLayoutRestoresWholeWhileTicksComeDuringItsQuestions)
{
    const std::string data = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/";
    fs::copy_file(data + "rc_lowpass/rc_lowpass.dia", m_folder + "/rc.dia");
    fs::copy_file(data + "Electric.lbr", m_folder + "/Electric.lbr");
    const std::string problem = File("a.prb", 2);
    const std::string submodel = File("b.mod", 2);
    const std::string latex = File("d.tex", 2);
    // Opened in this order, the first comes last in the layout and is the
    // first the restore opens.
    Open(doctemplate::Problem, problem);
    Open(doctemplate::Submodel, submodel);
    Open(doctemplate::Diagram, m_folder + "/rc.dia");
    Open(doctemplate::SymbolLibrary, m_folder + "/Electric.lbr");
    Open(doctemplate::LatexText, latex);
    const std::vector<std::string> titles = Titles();
    ASSERT_EQ(titles.size(), 5u);
    SaveGlobalScreenLayout(*m_frame);
    const std::vector<std::string> stored = StoredLayout();
    m_frame->CloseAllWindows(true);
    for (const std::string& file : {problem, submodel, latex}) {
        std::ofstream(MakeBackupPath(file, true)) << "recovered\n";
        ASSERT_TRUE(autosaverecord::Add(MakeBackupPath(file, true), file));
    }

    int questions = 0;
    const utils::MessageSink previous = utils::SetMessageSink([&](const std::string& text, unsigned int, unsigned int) {
        if (text.rfind("There is a version of the file", 0) != 0)
            return utils::MessageResult::Ok;
        ++questions;
        m_frame->AutosaveTick();
        m_frame->AutosaveTick();
        return utils::MessageResult::Yes;
    });
    ASSERT_TRUE(RestoreGlobalLayout(*m_frame));
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(StoredLayout(), stored);
    // Taken copies make the texts modified; the windows are the same.
    std::vector<std::string> restored = Titles();
    for (std::string& title : restored)
        std::erase(title, '*');
    EXPECT_EQ(restored, titles);
    // Once the restore is over a tick writes the layout again.
    m_frame->AutosaveTick();
    EXPECT_EQ(StoredLayout().size(), stored.size());
    utils::SetMessageSink([](const std::string&, unsigned int, unsigned int) { return utils::MessageResult::No; });
    m_frame->CloseAllWindows(true);
    utils::SetMessageSink(previous);
}

TEST_F(ScreenLayoutTest, GlobalLayoutKeepsNoSectionOfAClosedWindow)
{
    Open(doctemplate::Problem, File("a.prb", 2));
    Open(doctemplate::Problem, File("b.prb", 2));
    Open(doctemplate::Problem, File("c.prb", 2));
    SaveGlobalScreenLayout(*m_frame);
    ASSERT_NE(ReadAll(m_files.StoreFile()).find("[Layout\\Global\\View2]"), std::string::npos);
    m_frame->CloseAllWindows(true);
    Open(doctemplate::Problem, File("d.prb", 2));
    utils::WriteRegistryDword("Software\\QOR\\vexdesk\\Layout\\Dialogs\\Expression", "visible", 1);
    SaveGlobalScreenLayout(*m_frame);
    const std::string store = ReadAll(m_files.StoreFile());
    EXPECT_NE(store.find("[Layout\\Global\\View0]"), std::string::npos) << store;
    EXPECT_EQ(store.find("[Layout\\Global\\View1]"), std::string::npos) << store;
    EXPECT_EQ(store.find("[Layout\\Global\\View2]"), std::string::npos) << store;
    // The expression dialog's setting beside the layout stays.
    EXPECT_NE(store.find("[Layout\\Dialogs\\Expression]"), std::string::npos) << store;
}

// Layouts from a damaged or hostile file or store: each is restored as far as
// it goes, and toolbar switching works afterwards.
TEST_F(ScreenLayoutTest, BadLayoutsRestoreWhatTheyCan)
{
    const std::string a = File("a.prb", 3);
    const std::string layout = m_folder + "/bad.lay";
    const std::string window = "[View0]\nPath=" + a + "\nDoc=Problem\n";

    // A count far beyond the stored windows.
    std::ofstream(layout) << "[Main]\nViews=2147483647\n" << window;
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});
    EXPECT_TRUE(m_frame->ToolbarSwitching());

    // Placements at the ends of the integer range.
    std::ofstream(layout) << "[Main]\nViews=1\nWindowPlacement=1,[-1,-1],[-2147483648,0,2147483647,10]\n"
                          << "[View0]\nPath=" << a
                          << "\nDoc=Problem\nWindowPlacement=1,[-1,-1],[0,2147483647,10,-2147483648]\n";
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});

    // A listing that cannot be solved where it lies: the failure is told and
    // the other windows open.
    {
        test::RecordedBoxes boxes;
        std::ofstream(layout) << "[Main]\nViews=2\n" << window << "[View1]\nPath=/proc/x.o\nDoc=Result\n";
        ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
        EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_TRUE(boxes.texts[0].starts_with("Error:\n")) << boxes.texts[0];
        EXPECT_TRUE(m_frame->ToolbarSwitching());
    }

    // A modified document whose save question is cancelled stops the restore.
    {
        platform::CDocument* open = FindOpenDocument(GetDocTemplate(doctemplate::Problem), a);
        ASSERT_NE(open, nullptr);
        open->SetModifiedFlag(true);
        test::RecordedBoxes boxes(utils::MessageResult::Cancel);
        EXPECT_FALSE(RestoreScreenLayout(*m_frame, true, layout, true));
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});
        EXPECT_TRUE(m_frame->ToolbarSwitching());
        open->SetModifiedFlag(false);
    }
}

// Placements from a larger screen or edited by hand: every window comes back
// where it can be reached and no larger than its area; a placement that fits
// is kept as it is.
TEST_F(ScreenLayoutTest, PlacementsAreFittedToTheScreenAndTheWindowArea)
{
    const std::string a = File("a.prb", 3);
    const std::string layout = m_folder + "/placed.lay";
    m_frame->show();
    const QRect screen = m_frame->screen()->availableGeometry();
    const QRect inside(screen.left() + 10, screen.top() + 20, screen.width() / 2, screen.height() / 2);
    const struct {
        std::string place;
        bool kept;
    } rows[] = {
        {std::to_string(inside.left()) + "," + std::to_string(inside.top()) + "," +
             std::to_string(inside.right() + 1) + "," + std::to_string(inside.bottom() + 1),
         true},
        {"3000,2500,5000,4000", false},
        {"-5000,-4000,-4500,-3600", false},
        {"0,0,90000,80000", false},
        {"-2147483648,-2147483648,2147483647,2147483647", false},
    };
    for (const auto& row : rows) {
        std::ofstream(layout) << "[Main]\nViews=1\nWindowPlacement=1,[-1,-1],[" << row.place << "]\n"
                              << "[View0]\nPath=" << a << "\nDoc=Problem\nWindowPlacement=1,[-1,-1],[" << row.place
                              << "]\n";
        ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
        const QRect frame = m_frame->geometry();
        EXPECT_TRUE(screen.intersects(frame)) << row.place;
        EXPECT_LE(frame.width(), screen.width()) << row.place;
        EXPECT_LE(frame.height(), screen.height()) << row.place;
        const QMdiSubWindow* child = m_frame->MdiArea()->activeSubWindow();
        ASSERT_NE(child, nullptr) << row.place;
        const QRect area = m_frame->MdiArea()->viewport()->rect();
        EXPECT_TRUE(area.intersects(child->geometry())) << row.place;
        EXPECT_LE(child->width(), area.width()) << row.place;
        EXPECT_LE(child->height(), area.height()) << row.place;
        if (row.kept) {
            EXPECT_EQ(frame, inside);
        }
    }
}

// A layout file opened as a document (command line, second instance, recent
// files) that cannot be read is told, and the open windows stay.
TEST_F(ScreenLayoutTest, MissingFilesOfALayoutAreToldInOneBox)
{
    const std::string a = File("a.prb", 3);
    const std::string layout = m_folder + "/missing.lay";
    // The largest layout: 999 missing windows and one that opens.
    const struct {
        int missing;
        std::string tail;
    } rows[] = {{0, ""}, {2, ""}, {10, ""}, {999, "\nand 989 more."}};
    for (const auto& row : rows) {
        {
            std::ofstream file(layout);
            file << "[Main]\nViews=" << row.missing + 1 << "\n[View" << row.missing << "]\nPath=" << a
                 << "\nDoc=Problem\n";
            for (int i = 0; i < row.missing; ++i)
                file << "[View" << i << "]\nPath=./gone" << i << ".prb\nDoc=Problem\n";
        }
        test::RecordedBoxes boxes;
        ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
        EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"}) << row.missing;
        // Listed in the order the restore opens them, the last window first.
        std::string expected = "These files of the screen layout were not found:";
        for (int i = row.missing - 1; i >= std::max(0, row.missing - 10); --i)
            expected += "\n" + m_folder + "/gone" + std::to_string(i) + ".prb";
        if (row.missing == 0)
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
        else
            EXPECT_EQ(boxes.texts, std::vector<std::string>{expected + row.tail}) << row.missing;
    }
}

TEST_F(ScreenLayoutTest, AnUnreadableLayoutFileIsToldAndClosesNothing)
{
    Open(doctemplate::Problem, File("a.prb", 2));
    fs::create_directories(m_folder + "/folder.lay");
    const std::string pipe = m_folder + "/pipe.lay";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", m_folder + "/zero.lay");
    std::ofstream(m_folder + "/huge.lay") << "[Main]\nViews=0\n";
    ASSERT_EQ(::truncate((m_folder + "/huge.lay").c_str(), (off_t{16} << 20) + 1), 0);
    const struct {
        std::string path;
        std::string reason;
    } rows[] = {
        {m_folder + "/gone.lay", "No such file or directory"},
        {m_folder + "/folder.lay", "Is a directory"},
        {pipe, "not a regular file"},
        {m_folder + "/zero.lay", "not a regular file"},
        {m_folder + "/huge.lay", "larger than 16 MiB"},
    };
    for (const auto& row : rows) {
        test::RecordedBoxes boxes;
        EXPECT_TRUE(EndsBesidePipe(pipe, [&] { EXPECT_EQ(OpenDocumentByExtension(row.path), nullptr); }))
            << row.path;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{row.path + "\n" + row.reason});
        EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"}) << row.path;
        // Restored straight away, as Load Screen Layout does.
        EXPECT_TRUE(EndsBesidePipe(pipe, [&] { EXPECT_FALSE(RestoreScreenLayout(*m_frame, true, row.path, false)); }))
            << row.path;
        EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"}) << row.path;
    }
}

// Kinds shown as plain text read their file only when it is a regular file
// within the bound; the refusal is told as any file that cannot be opened.
// A diagram that is no regular file is refused with its reason, without
// waiting on a pipe or opening a window.
TEST_F(ScreenLayoutTest, DiagramsOpenOnlyRegularFiles)
{
    const std::string pipe = m_folder + "/pipe.dia";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string refused;
    EXPECT_TRUE(EndsBesidePipe(pipe, [&] {
        try {
            Open(doctemplate::Diagram, pipe);
        } catch (const std::runtime_error& error) {
            refused = error.what();
        }
    }));
    EXPECT_EQ(refused, pipe + ": not a regular file");
    EXPECT_TRUE(Titles().empty());
    std::ofstream(m_folder + "/net.dia") << "title \"net\"\n";
    Open(doctemplate::Diagram, m_folder + "/net.dia");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Problem net (net)"});
}

// A result window whose listing was deleted: the problem is solved first.
TEST_F(ScreenLayoutTest, MissingListingIsSolvedBeforeItsWindowOpens)
{
    const fs::path program = fs::path(m_folder) / "bin";
    fs::create_directories(program);
    std::ofstream(program / "solver") << "#!/bin/sh\nprintf 'solved %s\\n' \"$(basename \"$1\")\" > \"$3\"\n";
    fs::permissions(program / "solver", fs::perms::owner_all);
    m_frame->SetProgramDir(program.string());
    File("a.prb", 3);
    const std::string layout = m_folder + "/solve.lay";
    std::ofstream(layout) << "[Main]\nViews=1\n[View0]\nPath=./a.o\nDoc=Result\n";

    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, false));
    EXPECT_TRUE(Titles().empty());
    EXPECT_FALSE(fs::exists(m_folder + "/a.o"));

    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.o"});
    EXPECT_EQ(ReadAll(m_folder + "/a.o"), "solved a.prb\n");
}

// An automatic backup beside a laid-out file is offered with what it would
// change, through the same offer as every other open: Yes, the default,
// takes it into the window as an unsaved change and leaves the file as
// saved; No deletes it; one that holds the file's own lines goes without a
// question. Closing without saving then discards a taken copy.
TEST_F(ScreenLayoutTest, AutomaticBackupIsOfferedOnRestore)
{
    const std::string a = File("a.prb", 2);
    const std::string layout = m_folder + "/backup.lay";
    std::ofstream(layout) << "[Main]\nViews=1\n[View0]\nPath=./a.prb\nDoc=Problem\n";
    const std::string question = "There is a version of the file\n" + a +
                                 " saved automatically.\nDo you want to recover this version?\n\n"
                                 "Recovering it replaces line 2 of the file by 1 line:\n- saved text\n+ recovered text";
    // 0: the box's default button.
    const struct {
        int answer;
        std::string backup;
        std::string box;
        std::string shown;
        bool copyLeft;
    } rows[] = {
        {utils::MessageResult::No, "first\nrecovered text\n", question, "first\r\nsaved text\r\n", false},
        {0, "first\nrecovered text\n", question, "first\r\nrecovered text\r\n", true},
        {utils::MessageResult::Yes, "first\nrecovered text\n", question, "first\r\nrecovered text\r\n", true},
        {utils::MessageResult::Yes, "first\r\nsaved text\r\n", "", "first\r\nsaved text\r\n", false},
    };
    for (const auto& row : rows) {
        std::ofstream(a) << "first\nsaved text\n";
        const std::string backup = MakeBackupPath(a, true);
        std::ofstream(backup) << row.backup;
        // As the timer of a session that did not end wrote it.
        ASSERT_TRUE(autosaverecord::Add(backup, a));
        std::vector<std::string> boxes;
        std::vector<unsigned int> styles;
        utils::SetMessageSink([&](const std::string& text, unsigned int style, unsigned int help) {
            boxes.push_back(text);
            styles.push_back(style);
            return row.answer ? row.answer : utils::WriteMessageToStandardError(text, style, help);
        });
        const bool restored = RestoreScreenLayout(*m_frame, true, layout, true);
        ASSERT_TRUE(restored);
        ASSERT_EQ(boxes.size(), row.box.empty() ? 0u : 1u);
        if (!row.box.empty()) {
            EXPECT_EQ(boxes[0].substr(0, row.box.size()), row.box);
            EXPECT_EQ(styles[0] & utils::MessageStyle::DefaultButtonMask, 0u);
        }
        auto* document = dynamic_cast<CInputDoc*>(GetDocTemplate(doctemplate::Problem)->FindDocument(a));
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetText(), row.shown) << row.answer;
        EXPECT_EQ(document->IsModified(), row.copyLeft);
        EXPECT_EQ(ReadAll(a), "first\nsaved text\n") << row.answer;
        EXPECT_EQ(fs::exists(backup), row.copyLeft);
        utils::SetMessageSink([](const std::string&, unsigned int, unsigned int) { return utils::MessageResult::No; });
        m_frame->CloseAllWindows(true);
        utils::SetMessageSink({});
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(ReadAll(a), "first\nsaved text\n");
    }
}

TEST(ScreenLayouts, LayoutDialogDefaults)
{
    const std::string data = "/home/u/data";
    const struct {
        bool saving;
        int viewKind;
        std::string document;
        LayoutFileDefaults expected;
    } rows[] = {
        {false, 0, "", {data, ""}},
        {false, 1, "/w/rlc.prb", {"/w", "rlc.lay"}},
        {true, 1, "/w/models/filter.mod", {"/w/models", "filter.lay"}},
        {false, 3, "/w/rlc.o", {"/w", "rlc.lay"}},
        {false, 4, "/w/rlc.o", {"/w", "rlc.lay"}},
        {false, 1, "/w/a.b.prb", {"/w", "a.b.lay"}},
        // Diagrams give their own folder only when saving.
        {false, 5, "/w/d.dia", {data, ""}},
        {true, 5, "/w/d.dia", {"/w", "d.lay"}},
        // LaTeX, symbol libraries and file lists never do.
        {true, 2, "/w/doc.tex", {data, ""}},
        {true, 6, "/w/parts.lbr", {data, ""}},
        {true, 7, "/w/List of Problems", {data, ""}},
        // A document without a file yet proposes nothing of its own.
        {true, 1, "", {data, ""}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DefaultLayoutFile(row.saving, row.viewKind, row.document, data), row.expected)
            << row.saving << " " << row.viewKind << " " << row.document;
}

TEST_F(ScreenLayoutTest, SaveAsksBeforeReplacingAndLoadReopens)
{
    const std::string problem = m_folder + "/rlc.prb";
    std::ofstream(problem) << "line 0\nline 1\n";
    GetDocTemplate(doctemplate::Problem)->OpenDocumentFile(problem, true);
    const std::string layout = m_folder + "/mine.lay";
    const std::string filter = "Morvex Screen Layout Files (*.lay)|*.lay|All files (*.*)|*.*||";

    {
        test::ScriptedFileDialog dialog(layout);
        test::RecordedBoxes boxes(utils::MessageResult::Yes);
        ASSERT_TRUE(Execute(cmd::SaveScreenLayout));
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_FALSE(dialog.requests[0].open);
        EXPECT_EQ(dialog.requests[0].initialPath, m_folder + "/rlc.lay");
        EXPECT_EQ(dialog.requests[0].filter, filter);
        // A new file is written without a question.
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_NE(ReadAll(layout).find("Views=1"), std::string::npos) << ReadAll(layout);
    }

    const std::string question = layout + "\nThis file already exists.\nShould it replace the existing file?";
    std::ofstream(layout) << "kept";
    {
        test::ScriptedFileDialog dialog(layout);
        test::RecordedBoxes boxes(utils::MessageResult::No);
        Execute(cmd::SaveScreenLayout);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{question});
        EXPECT_EQ(ReadAll(layout), "kept");
    }
    {
        test::ScriptedFileDialog dialog(layout);
        test::RecordedBoxes boxes(utils::MessageResult::Yes);
        Execute(cmd::SaveScreenLayout);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{question});
        EXPECT_NE(ReadAll(layout).find("Path=./rlc.prb"), std::string::npos) << ReadAll(layout);
    }

    m_frame->CloseAllWindows(true);
    {
        // Cancelled: nothing is opened.
        test::ScriptedFileDialog dialog("");
        Execute(cmd::LoadScreenLayout);
        EXPECT_TRUE(Titles().empty());
    }
    {
        test::ScriptedFileDialog dialog(layout);
        ASSERT_TRUE(Execute(cmd::LoadScreenLayout));
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_TRUE(dialog.requests[0].open);
        // No window: the data folder and no name.
        EXPECT_EQ(dialog.requests[0].initialPath, GetDataDir());
        EXPECT_EQ(dialog.requests[0].filter, filter);
        EXPECT_EQ(Titles(), std::vector<std::string>{"rlc.prb"});
    }
}

TEST_F(ScreenLayoutTest, LayoutCommandStatusTexts)
{
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    ASSERT_NE(commands.FindAction(cmd::LoadScreenLayout), nullptr);
    EXPECT_EQ(commands.FindAction(cmd::LoadScreenLayout)->statusTip().toStdString(),
              "Restore the last saved window layout");
    EXPECT_EQ(commands.FindAction(cmd::SaveScreenLayout)->statusTip().toStdString(), "Save the current window layout");
}

// An installed example with a layout, opened by training cards: the layout
// and its files are copied into the data folder, listings are made by
// solving, and a layout line leading out of the folder copies nothing.
TEST_F(ScreenLayoutTest, TrainingCardsOpenExampleLayoutsInTheDataFolder)
{
    const fs::path examples = InstallExamples("ex plain");
    const fs::path program = examples.parent_path().parent_path();
    std::ofstream(examples / "ex.prb") << "R1 a, b = 1;\n";
    std::ofstream(examples / "ex.lay") << "[Main]\nViews=2\n[View0]\nPath=./ex.prb\nDoc=Problem\n[View1]\n"
                                          "Path=./ex.o\nDoc=Result\n[View2]\nPath=./../secret.prb\nDoc=Problem\n";
    std::ofstream(program / "examples" / "secret.prb") << "not for copying\n";
    m_frame->SetProgramDir(program.string());
    const std::string data = GetDataDir();
    fs::create_directories(data);
    fs::remove(data + "/ex.prb");
    fs::remove(data + "/ex.lay");
    fs::remove(data + "/ex.o");

    // Help read over a modal dialog runs no card behind the dialog.
    {
        test::RecordedBoxes boxes;
        QDialog dialog(m_frame.get());
        dialog.open();
        EXPECT_TRUE(OnTrainingCardLink("tcard:0/ex"));
        dialog.reject();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(Titles().empty());
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Close the open dialog first, then open the example again."});
    }
    // The help page's link runs the card once the click is handled.
    EXPECT_FALSE(OnTrainingCardLink("examples/ex_prb.html"));
    ASSERT_TRUE(OnTrainingCardLink("tcard:0/ex"));
    for (int i = 0; i < 100 && Titles().empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Titles(), std::vector<std::string>{"ex.prb"});
    EXPECT_EQ(ReadAll(data + "/ex.prb"), "R1 a, b = 1;\n");
    EXPECT_TRUE(fs::exists(data + "/ex.lay"));
    EXPECT_FALSE(fs::exists(data + "/ex.o"));
    EXPECT_FALSE(fs::exists(fs::path(data).parent_path() / "secret.prb"));

    // With results: the copy exists, Yes replaces it and the listing is made.
    {
        test::RecordedBoxes boxes(utils::MessageResult::Yes);
        OnTrainingCard(*m_frame, 1, "ex");
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("A copy of the problem text file already exists"), std::string::npos);
    }
    EXPECT_EQ(Titles(), (std::vector<std::string>{"ex.prb", "ex.o"}));
    EXPECT_EQ(ReadAll(data + "/ex.o"), "solved ex.prb\n");

    // A "-s" layout is the one a plain Open takes; No keeps everything.
    std::ofstream(examples / "ex-s.lay") << "[Main]\nViews=1\n[View0]\nPath=./ex.o\nDoc=Result\n";
    m_frame->CloseAllWindows(true);
    fs::remove(data + "/ex.o");
    OnTrainingCard(*m_frame, 0, "ex");
    EXPECT_EQ(Titles(), std::vector<std::string>{"ex.o"});
    {
        test::RecordedBoxes boxes(utils::MessageResult::No);
        OnTrainingCard(*m_frame, 0, "ex");
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_EQ(Titles(), std::vector<std::string>{"ex.o"});
}

// "Open with Results" after the problem was deleted, or replaced by the
// card: the listing a last session left is older than the text, so the
// example is solved again rather than that listing shown; with and without
// a layout.
TEST_F(ScreenLayoutTest, TrainingCardSolvesAgainOverAStaleListing)
{
    const fs::path examples = InstallExamples("laid plain");
    std::ofstream(examples / "laid.prb") << "R1 a, b = 1;\n";
    std::ofstream(examples / "laid.lay") << "[Main]\nViews=2\n[View0]\nPath=./laid.prb\nDoc=Problem\n[View1]\n"
                                            "Path=./laid.o\nDoc=Result\n";
    std::ofstream(examples / "plain.prb") << "R1 a, b = 2;\n";
    const std::string data = GetDataDir();
    fs::create_directories(data);
    for (const char* name : {"laid", "plain"}) {
        SCOPED_TRACE(name);
        const std::string base = data + "/" + name;
        fs::remove(base + ".prb");
        fs::remove(base + ".lay");
        std::ofstream(base + ".o") << "an old listing\n";
        fs::last_write_time(base + ".o", fs::file_time_type::clock::now() - std::chrono::hours(1));
        m_frame->CloseAllWindows(true);
        test::RecordedBoxes boxes;
        OnTrainingCard(*m_frame, 1, name);
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(ReadAll(base + ".o"), "solved " + std::string(name) + ".prb\n");
        const std::vector<std::string> titles = Titles();
        // The listing opens as a result text or as a plot of it.
        EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
                                [&](const std::string& title) { return title.ends_with(std::string(name) + ".o"); }))
            << ::testing::PrintToString(titles);

        // A listing newer than its text is shown as it is.
        m_frame->CloseAllWindows(true);
        std::ofstream(base + ".o") << "a current listing\n";
        fs::last_write_time(base + ".o", fs::file_time_type::clock::now() + std::chrono::hours(1));
        test::RecordedBoxes again(utils::MessageResult::Yes);
        OnTrainingCard(*m_frame, 1, name);
        EXPECT_EQ(ReadAll(base + ".o"), "a current listing\n");
    }
}

// A plain example problem brings the files its folder holds for it
// (submodels, catalogues, function tables, initial states, the symbol
// libraries of its drawing) into the data folder, where the copy is solved;
// a user's file of such a name is kept.
TEST_F(ScreenLayoutTest, TrainingCardBringsTheExampleSubmodelsAlong)
{
    const fs::path program = fs::path(m_folder) / "bin";
    const fs::path examples = program / "examples" / "electric";
    fs::create_directories(examples);
    std::ofstream(program / "examples.index") << "examples/electric chain\n";
    std::ofstream(examples / "chain.prb") << "F1 > @ STAGE a, b / &parts.LP1k;\n";
    for (const char* name : {"stage.mod", "parts.cat", "diode.ftn", "tank.init", "stage.lbr", "other.prb", "notes.txt"})
        std::ofstream(examples / name) << "from the example\n";
    m_frame->SetProgramDir(program.string());
    const std::string data = GetDataDir();
    fs::create_directories(data);
    for (const char* name :
         {"chain.prb", "stage.mod", "parts.cat", "diode.ftn", "tank.init", "stage.lbr", "other.prb", "notes.txt"})
        fs::remove(data + "/" + name);
    std::ofstream(data + "/parts.cat") << "the user's own\n";

    OnTrainingCard(*m_frame, 0, "chain");
    EXPECT_EQ(Titles(), std::vector<std::string>{"chain.prb"});
    for (const char* name : {"stage.mod", "diode.ftn", "tank.init", "stage.lbr"})
        EXPECT_EQ(ReadAll(data + "/" + name), "from the example\n") << name;
    EXPECT_EQ(ReadAll(data + "/parts.cat"), "the user's own\n");
    EXPECT_FALSE(fs::exists(data + "/other.prb"));
    EXPECT_FALSE(fs::exists(data + "/notes.txt"));
}

class RecordingJavaServices : public CPlainTextServices {
public:
    void RunJavaTool(const std::string& archive, const std::vector<std::string>& arguments) override
    {
        runs.push_back(archive);
        runs.insert(runs.end(), arguments.begin(), arguments.end());
    }
    std::vector<std::string> runs;
};

// A model's HTML archive opens in the Java viewer; the answer whether it has
// documentation is cached until the caches are emptied.
TEST_F(ScreenLayoutTest, ModelDocumentationArchiveOpensInItsViewerAndIsCached)
{
    RecordingJavaServices services;
    ITextServices* previous = SetTextServices(&services);
    m_frame->SetProgramDir(m_folder + "/no-program");
    const std::string model = File("amp stage.mod", 1);
    EXPECT_FALSE(HasModelDocumentation(model));
    std::ofstream(model + ".html.zip") << "zip";
    EXPECT_FALSE(HasModelDocumentation(model));
    ClearModelDocumentationCache();
    EXPECT_TRUE(HasModelDocumentation(model));
    ShowModelDocumentation(model);
    EXPECT_EQ(services.runs, (std::vector<std::string>{"kbtShowHtml.jar", model + ".html.zip"}));
    fs::remove(model + ".html.zip");
    EXPECT_TRUE(HasModelDocumentation(model));
    ClearModelDocumentationCache();
    EXPECT_FALSE(HasModelDocumentation(model));
    SetTextServices(previous);
}

}  // namespace
}  // namespace vexdesk
