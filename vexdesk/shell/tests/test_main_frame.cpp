#include "EndToEnd.h"

#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/Icons.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/Examples.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/ShellTextServices.h"
#include "vexdesk/shell/StatusProgress.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ErrorList.h"
#include "vexdesk/text/TextServices.h"

#include <gtest/gtest.h>

#include "vexdesk/text/latex/LatexBuild.h"
#include "vexdesk/text/latex/LatexDoc.h"
#include "vexdesk/text/latex/LatexServices.h"
#include "vexdesk/text/latex/LatexView.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace vexdesk;

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The templates are the application's, shared with the other test
        // files of this program: registered once, by whichever runs first.
        if (!GetDocTemplate(doctemplate::Problem))
            RegisterTemplates(*platform::CApplication::Instance());
        m_oldTicker = platform::SetTicker(&m_ticker);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->CloseAllWindows(true);
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        m_frame.reset();
        platform::SetTicker(m_oldTicker);
    }
    CMainFrame& MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>();
        platform::CApplication::Instance()->SetMainFrame(m_frame.get());
        return *m_frame;
    }
    std::string VisibleBars() const
    {
        std::string flags;
        for (const QToolBar* toolBar : m_frame->ToolBars())
            flags += toolBar->isVisibleTo(m_frame.get()) ? '1' : '0';
        return flags;
    }
    std::string Example(const std::string& name) const { return std::string(MORVEX_SOURCE_DIR) + "/examples/" + name; }
    // Hands the file over as a second start does and lets the frame open it
    // on the turn of the loop it takes for that.
    static void OpenHandedOver(CMainFrame& frame, const std::string& path)
    {
        EXPECT_EQ(frame.HandleHandOver({utils::HandOverOpenDocument, path}), 0);
        QCoreApplication::processEvents();
    }

    vexdesk_e2e::CIsolatedFolders m_folders;
    platform::CManualTicker m_ticker;
    platform::ITicker* m_oldTicker = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameTest, NineTemplatesInRegistrationOrder)
{
    const platform::CDocManager& documents = platform::CApplication::Instance()->DocManager();
    std::vector<int> ids;
    for (const auto& docTemplate : documents.Templates())
        ids.push_back(docTemplate->ResourceId());
    EXPECT_EQ(ids, (std::vector<int>{225, 220, 209, 232, 228, 217, 215, 222, 212}));
    const struct {
        const char* path;
        int resourceId;
    } rows[] = {{"/a/b.prb", 225}, {"/a/b.MOD", 220}, {"/a/b.o", 228}, {"/a/b.lay", 217}, {"/a/b.tex", 215}};
    for (const auto& row : rows) {
        const platform::CDocTemplate* found = documents.FindTemplateFor(row.path);
        ASSERT_NE(found, nullptr) << row.path;
        EXPECT_EQ(found->ResourceId(), row.resourceId) << row.path;
    }
    EXPECT_EQ(ExtensionOf("/a.b/c"), "");
    EXPECT_EQ(ExtensionOf("/a/c.tar.gz"), "gz");
}

TEST_F(MainFrameTest, AutosavePeriodIsClampedAndTheTickReportsInPaneZero)
{
    WriteSettingInt(setting::AutosaveFreq, 0);  // would save without pause
    CMainFrame& frame = MakeFrame();
    EXPECT_TRUE(frame.IsAutosaveOn());
    EXPECT_EQ(frame.StatusPaneCount(), 5);
    int saves = 0;
    int written = 1;
    frame.GetServices().saveModifiedToBackup = [&saves, &written] {
        ++saves;
        return written;
    };
    m_ticker.Advance(19999);
    EXPECT_EQ(saves, 0);
    m_ticker.Advance(1);
    EXPECT_EQ(saves, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.StatusText(0).toStdString(), "All open files have been automatically saved");
    // A tick that wrote nothing leaves another message in place.
    written = 0;
    frame.SetStatusText(0, "Identifier 'C' has not been defined");
    m_ticker.Advance(20000);
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(frame.StatusText(0).toStdString(), "Identifier 'C' has not been defined");

    WriteSettingInt(setting::AutosaveEnabled, 0);
    frame.ReloadAutosaveSetting();
    EXPECT_FALSE(frame.IsAutosaveOn());
    EXPECT_EQ(m_ticker.ActiveTimers(), 0u);
}

TEST_F(MainFrameTest, OneBarPerKindOfWindowAndNoSwitchingWhileClosing)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    EXPECT_EQ(VisibleBars(), "1000000");
    OpenHandedOver(frame, Example("rc_lowpass.prb"));
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(VisibleBars(), "0100000");
    // ".sch" opens as a diagram; ".o" as result text, never as a plot.
    const std::string folder = m_folders.StoreFile() + ".d";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/net.sch") << "x";
    std::ofstream(folder + "/run.o") << "x";
    OpenHandedOver(frame, folder + "/net.sch");
    EXPECT_EQ(VisibleBars(), "0000010");
    OpenHandedOver(frame, folder + "/run.o");
    EXPECT_EQ(VisibleBars(), "0010000");
    // A layout file is restored, not opened.
    std::ofstream(folder + "/screen.lay") << "x";
    std::string restored;
    frame.GetServices().restoreLayoutFile = [&restored](const std::string& path) { restored = path; };
    OpenHandedOver(frame, folder + "/screen.lay");
    EXPECT_EQ(restored, folder + "/screen.lay");
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 3);

    frame.close();
    EXPECT_FALSE(frame.ToolbarSwitching());
    frame.RestoreToolbarLayout(0);
    EXPECT_EQ(VisibleBars(), "0010000");
}

TEST_F(MainFrameTest, TheBasicBarComesBackWhenTheLastWindowCloses)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    for (const bool all : {true, false}) {
        OpenHandedOver(frame, Example("rc_lowpass.prb"));
        QApplication::processEvents();
        EXPECT_EQ(VisibleBars(), "0100000") << all;
        // Close All, then the window's own close.
        if (all)
            frame.CloseAllWindows(false);
        else
            frame.MdiArea()->subWindowList().front()->close();
        QApplication::processEvents();
        EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty()) << all;
        EXPECT_EQ(VisibleBars(), "1000000") << all;
    }
}

// View > Toolbar shows the check of the bar on screen and hides or shows
// that one bar, never a second.
TEST_F(MainFrameTest, ToolbarToggleActsOnTheCurrentBar)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    OpenHandedOver(frame, Example("rc_lowpass.prb"));
    const auto checked = [&frame] {
        platform::CmdUI ui(platform::cmd::ViewToolbar);
        platform::CApplication::Instance()->UpdateCommandUI(ui);
        return ui.Check().value_or(-1);
    };
    EXPECT_EQ(VisibleBars(), "0100000");
    EXPECT_EQ(checked(), 1);
    ASSERT_TRUE(frame.ExecuteCommand(platform::cmd::ViewToolbar));
    EXPECT_EQ(VisibleBars(), "0000000");
    EXPECT_EQ(checked(), 0);
    ASSERT_TRUE(frame.ExecuteCommand(platform::cmd::ViewToolbar));
    EXPECT_EQ(VisibleBars(), "0100000");
    EXPECT_EQ(checked(), 1);
    frame.CloseAllWindows(true);
}

// Bar pictures come from the installed icon theme by their freedesktop
// names, the drawn tiles standing in for names the theme lacks; a disabled
// button is drawn differently from an enabled one.
TEST_F(MainFrameTest, BarPicturesFromTheIconThemeWithDrawnFallbacks)
{
    MakeFrame();
    const QIcon drawn = platform::MakeGlyphIcon("X", 0x123456);
    EXPECT_EQ(platform::ThemeIcon("no-such-picture-anywhere", drawn).cacheKey(), drawn.cacheKey());
    EXPECT_EQ(platform::ThemeIcon("", drawn).cacheKey(), drawn.cacheKey());
    QAction* open = platform::CApplication::Instance()->Commands().FindAction(platform::cmd::FileOpen);
    ASSERT_NE(open, nullptr);
    if (!platform::UseIconTheme())
        GTEST_SKIP() << "no icon theme installed (scripts/setup.sh installs adwaita-icon-theme)";
    EXPECT_EQ(open->icon().name().toStdString(), "document-open");
    for (const QAction* action : {open, platform::CApplication::Instance()->Commands().FindAction(6208)}) {
        ASSERT_NE(action, nullptr);
        const QImage normal = action->icon().pixmap(16, QIcon::Normal).toImage();
        const QImage disabled = action->icon().pixmap(16, QIcon::Disabled).toImage();
        EXPECT_FALSE(normal.isNull());
        EXPECT_NE(normal, disabled) << action->toolTip().toStdString();
    }
}

// The list of errors comes back where the user put it, and an activation
// does not bring it up while it has nothing to list.
TEST_F(MainFrameTest, ListOfErrorsKeepsItsPlaceAndStaysAwayWhileEmpty)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    // The text windows tell the frame of their parse results.
    CShellTextServices services(frame, platform::CApplication::Instance()->DocManager(), nullptr);
    ITextServices* previous = SetTextServices(&services);
    const std::string folder = m_folders.StoreFile() + ".d";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/faulty.prb") << "*SYSTEM;\nR1 a b = ;\n*END;\n";
    std::ofstream(folder + "/run.o") << "x";
    ASSERT_TRUE(frame.ExecuteCommand(6052));  // wanted from now on
    OpenHandedOver(frame, Example("rc_lowpass.prb"));
    EXPECT_FALSE(frame.ErrorList()->isVisible()) << "nothing to list";

    OpenHandedOver(frame, folder + "/faulty.prb");
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame.ErrorList()->isVisible());
    const QRect place(frame.ErrorList()->x() + 37, frame.ErrorList()->y() + 23, 333, 222);
    frame.ErrorList()->setGeometry(place);
    OpenHandedOver(frame, folder + "/run.o");
    EXPECT_FALSE(frame.ErrorList()->isVisible());
    OpenHandedOver(frame, folder + "/faulty.prb");
    EXPECT_TRUE(frame.ErrorList()->isVisible());
    EXPECT_EQ(frame.ErrorList()->geometry(), place);
    frame.CloseAllWindows(true);
    SetTextServices(previous);
}

// A large file opens under the wait cursor, which stays until its window
// has been drawn, with a progress item that is gone afterwards; its text is
// drawn before it is checked. A small file changes neither.
TEST_F(MainFrameTest, ALargeFileOpensUnderTheWaitCursorAndIsCheckedAfterItsFirstPaint)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    const std::string folder = m_folders.StoreFile() + ".d";
    std::filesystem::create_directories(folder);
    {
        std::ofstream large(folder + "/large.prb");
        large << "*SYSTEM;\n";
        for (int i = 0; i < 60000; ++i)
            large << "R" << i << " n" << i << " n" << i + 1 << " = 1k; : a resistor of the long ladder\n";
        large << "*END;\n";
    }
    ASSERT_GT(std::filesystem::file_size(folder + "/large.prb"), CLargeFileOpening::LargeFileBytes);
    std::vector<int> seen;
    const auto previous = editkit::CCrystalTextBuffer::SetLoadProgress([&seen](int percent) { seen.push_back(percent); });
    platform::CDocument* document = OpenDocumentByExtension(folder + "/large.prb");
    ASSERT_NE(document, nullptr);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(GetStatusProgress(frame).Count(), 0);
    EXPECT_TRUE(seen.empty()) << "the opening's own progress item took the percentages";
    auto* input = dynamic_cast<CInputDoc*>(document);
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsStale()) << "checked only after the window is drawn";
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    m_ticker.Advance(1000);
    // The check runs beside the window thread and is taken when it is done.
    EXPECT_TRUE(platform::test::ProcessUntil([input] { return !input->IsStale(); }));
    EXPECT_EQ(input->GetParseCount(), 1);
    editkit::CCrystalTextBuffer::SetLoadProgress(previous);

    std::ofstream(folder + "/small.prb") << "*SYSTEM;\nR1 a b = 1k;\n*END;\n";
    OpenDocumentByExtension(folder + "/small.prb");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    frame.CloseAllWindows(true);
}

// A large diagram is read with a progress item whose Cancel ends the
// opening without a window or a message; left alone it opens, and the item
// goes with the opening.
TEST_F(MainFrameTest, ALargeDiagramOpensWithAProgressItemWhoseCancelStopsIt)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    const std::string folder = m_folders.StoreFile() + ".d";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/large.dia";
    {
        std::ofstream large(path);
        large << "title \"\"\n";
        for (int i = 0; i < 150000; ++i)
            large << "label " << 100 * (i % 1000) << " " << 100 * (i / 1000) << " 0\n";
    }
    ASSERT_GT(std::filesystem::file_size(path), CLargeFileOpening::LargeFileBytes);
    for (const bool cancel : {true, false}) {
        platform::test::ScriptedBoxes boxes;
        int itemsSeen = 0;
        // Runs in the first pass of the loop that the reading allows.
        QTimer::singleShot(0, &frame, [&frame, &itemsSeen, cancel] {
            CStatusProgress& progress = GetStatusProgress(frame);
            itemsSeen = progress.Count();
            if (cancel && itemsSeen == 1 && progress.CancelButton(0))
                progress.CancelButton(0)->click();
        });
        platform::CDocument* document = OpenDocumentByExtension(path);
        EXPECT_EQ(itemsSeen, 1) << cancel;
        EXPECT_EQ(document == nullptr, cancel);
        EXPECT_EQ(GetStatusProgress(frame).Count(), 0) << cancel;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << cancel;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << cancel;
        QCoreApplication::processEvents();
    }
    frame.CloseAllWindows(true);
}

// The item goes on moving while the diagram is linked up after its
// reading, and a Cancel there ends the opening in the same way.
TEST_F(MainFrameTest, ALargeDiagramsOpeningCanBeCancelledWhileItIsLinkedUp)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    const std::string folder = m_folders.StoreFile() + ".d";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/wires.dia";
    {
        std::ofstream large(path);
        large << "title \"\"\n";
        for (int i = 0; i < 100000; ++i)
            large << "connector 0 " << 300 * i << " 100 " << 300 * i << "\n";
    }
    ASSERT_GT(std::filesystem::file_size(path), CLargeFileOpening::LargeFileBytes);
    for (const bool cancel : {true, false}) {
        platform::test::ScriptedBoxes boxes;
        std::vector<int> shown;
        // In the first pass of the loop that the reading allows: the bar is
        // watched from then on, and Cancel pressed once it is past the
        // reading's half.
        QTimer::singleShot(0, &frame, [&frame, &shown, cancel] {
            CStatusProgress& progress = GetStatusProgress(frame);
            if (progress.Count() != 1)
                return;
            QPushButton* button = progress.CancelButton(0);
            QObject::connect(progress.Bar(0), &QProgressBar::valueChanged, button,
                             [&shown, button, cancel](int value) {
                                 shown.push_back(value);
                                 if (cancel && value > 50)
                                     button->click();
                             });
        });
        platform::CDocument* document = OpenDocumentByExtension(path);
        ASSERT_FALSE(shown.empty()) << cancel;
        EXPECT_EQ(document == nullptr, cancel);
        EXPECT_GT(shown.back(), 50) << cancel;
        if (!cancel) {
            EXPECT_EQ(shown.back(), 100);
        }
        EXPECT_EQ(GetStatusProgress(frame).Count(), 0) << cancel;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << cancel;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << cancel;
        QCoreApplication::processEvents();
    }
    frame.CloseAllWindows(true);
}

TEST(MainFrameGeometry, AListingGoesBesideItsTextOrBelowIt)
{
    const struct {
        QRect area;
        QRect text;
        QRect listing;
    } rows[] = {
        {QRect(0, 0, 1001, 600), QRect(0, 0, 500, 600), QRect(500, 0, 501, 600)},
        {QRect(0, 0, 799, 600), QRect(0, 0, 799, 300), QRect(0, 300, 799, 300)},
    };
    for (const auto& row : rows) {
        const auto [text, listing] = CMainFrame::BesideGeometry(row.area);
        EXPECT_EQ(text, row.text) << row.area.width();
        EXPECT_EQ(listing, row.listing) << row.area.width();
    }
}

TEST_F(MainFrameTest, SolveOnlyProblemsAndRefreshOnlyOpenTexts)
{
    CMainFrame& frame = MakeFrame();
    std::vector<std::string> solved;
    frame.GetServices().solveFile = [&solved](const std::string& path) { solved.push_back(path); };
    // The requester is answered with why a request was refused.
    using utils::HandOverRefusal;
    const struct {
        const char* message;
        std::string path;
        HandOverRefusal answer;
    } rows[] = {
        {utils::HandOverSolveFile, Example("rc_lowpass.prb"), HandOverRefusal::None},
        {utils::HandOverSolveFile, Example("ladder.mod"), HandOverRefusal::NotAProblem},
        {utils::HandOverSolveFile, "rc_lowpass.prb", HandOverRefusal::NotAbsolute},
        {utils::HandOverSolveFile, Example("missing.prb"), HandOverRefusal::NotFound},
        {utils::HandOverSolveFile, "/dev/null", HandOverRefusal::NotAFile},
        {utils::HandOverSolveFile, Example(""), HandOverRefusal::NotAFile},
        {utils::HandOverRefreshDocument, Example("missing.mod"), HandOverRefusal::NotFound},
        {utils::HandOverRefreshDocument, Example(""), HandOverRefusal::NotAFile},
    };
    for (const auto& row : rows)
        EXPECT_EQ(frame.HandleHandOver({row.message, row.path}), static_cast<int>(row.answer))
            << row.message << " " << row.path;
    EXPECT_EQ(solved, std::vector<std::string>{Example("rc_lowpass.prb")});

    const std::string folder = m_folders.StoreFile() + ".d";
    std::filesystem::create_directories(folder);
    const std::string model = folder + "/stage.mod";
    std::ofstream(model) << "first";
    OpenHandedOver(frame, model);
    EXPECT_FALSE(RefreshDocument(model));  // not newer
    std::ofstream(model) << "second";
    std::filesystem::last_write_time(model, std::filesystem::last_write_time(model) + std::chrono::seconds(5));
    EXPECT_TRUE(RefreshDocument(model));
    EXPECT_FALSE(RefreshDocument(folder + "/other.mod"));
}

TEST_F(MainFrameTest, WorkerCallsAreQueuedToTheFrame)
{
    CMainFrame& frame = MakeFrame();
    std::thread worker([] { PostSetStatusText("from a worker", 2); });
    worker.join();
    EXPECT_EQ(frame.StatusText(2).toStdString(), "");  // not before the interface thread runs it
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.StatusText(2).toStdString(), "from a worker");

    // A Java tool's own error file is shown once and removed; none, or an
    // empty one, is no error.
    const std::string folder = m_folders.StoreFile() + ".program";
    std::filesystem::create_directories(folder);
    const std::string errorFile = folder + "/tool-error";
    std::ofstream(errorFile) << "tool failed\nline 2";
    std::ofstream(folder + "/empty-error");
    std::vector<std::string> shown;
    utils::MessageSink old = utils::SetMessageSink([&shown](const std::string& text, unsigned int, unsigned int) {
        shown.push_back(text);
        return 1;
    });
    std::thread tool([&errorFile] { PostJavaToolFinished(errorFile); });
    tool.join();
    QCoreApplication::processEvents();
    frame.OnJavaToolFinished(errorFile);
    frame.OnJavaToolFinished(folder + "/empty-error");
    utils::SetMessageSink(old);
    EXPECT_EQ(shown, std::vector<std::string>{"tool failed\nline 2"});
    EXPECT_FALSE(std::filesystem::exists(errorFile));
    EXPECT_FALSE(std::filesystem::exists(folder + "/empty-error"));
}

// The copy of a diagram's text that a run makes is no file of the user's:
// it never enters the recent files, while the texts opened beside it do.
TEST_F(MainFrameTest, TheRunCopyOfADiagramsTextNeverEntersTheRecentFiles)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    const std::string folder = m_folders.StoreFile() + ".recent";
    std::filesystem::create_directories(folder);
    struct Row {
        const char* file;
        bool listed;
    };
    // A run's error opens the copy in a problem window.
    const Row rows[] = {{"rc.prb", true}, {"rc.diaprb", false}, {"RC2.DIAPRB", false}, {"rc3.prb", true}};
    for (const Row& row : rows) {
        std::ofstream(folder + "/" + row.file) << "*: rc\n*SYSTEM;\nR1 a = 1k;\n*END;\n";
        ASSERT_NE(GetDocTemplate(doctemplate::Problem)->OpenDocumentFile(folder + "/" + row.file), nullptr) << row.file;
        frame.OnIdleUpdate();
    }
    const std::vector<std::string>& files = frame.RecentFiles().Files();
    for (const Row& row : rows) {
        const bool listed = std::find(files.begin(), files.end(), folder + "/" + row.file) != files.end();
        EXPECT_EQ(listed, row.listed) << row.file;
    }
}

// The title as the window system shows it: the program's name is added to a
// title that does not end with it. The document's name and the program's
// each show once, whether the document window is maximized or not.
TEST_F(MainFrameTest, TheTitleNamesTheDocumentAndTheProgramOnceEach)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    // As the program's start sets it.
    const QString before = QGuiApplication::applicationDisplayName();
    const QString program = QStringLiteral("Morvex Shell");
    QGuiApplication::setApplicationDisplayName(program);
    const auto shown = [&frame, &program]() {
        const QString title = frame.windowTitle();
        return title.endsWith(program) ? title : title + QString::fromUtf8(" \u2014 ") + program;
    };
    OpenHandedOver(frame, Example("rc_lowpass.prb"));
    QMdiSubWindow* window = frame.MdiArea()->activeSubWindow();
    ASSERT_NE(window, nullptr);
    struct Row {
        const char* what;
        bool maximized;
    };
    for (const Row& row : {Row{"normal", false}, Row{"maximized", true}, Row{"normal again", false}}) {
        if (row.maximized)
            window->showMaximized();
        else
            window->showNormal();
        for (int idle = 0; idle < 3; ++idle) {
            frame.OnIdleUpdate();
            QCoreApplication::processEvents();
        }
        const QString title = shown();
        EXPECT_EQ(title.count("rc_lowpass.prb"), 1) << row.what << " " << title.toStdString();
        EXPECT_EQ(title.count(program), 1) << row.what << " " << title.toStdString();
    }
    QGuiApplication::setApplicationDisplayName(before);
}

TEST_F(MainFrameTest, CopyPathPutsTheActiveDocumentsPathOnTheClipboard)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    QGuiApplication::clipboard()->setText("before");
    platform::CApplication::Instance()->RouteCommand(6017);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");  // no active view: nothing
    OpenHandedOver(frame, Example("rc_lowpass.prb"));
    platform::CApplication::Instance()->RouteCommand(6017);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Example("rc_lowpass.prb"));
}

}  // namespace

namespace {

TEST_F(MainFrameTest, LatexMasterKeysBuildTheOpenTextThatBeginsTheDocument)
{
    CMainFrame& frame = MakeFrame();
    frame.show();
    const std::string folder = m_folders.Folder("tex");
    std::ofstream(folder + "/master.tex") << "\\documentclass{book}\n\\begin{document}\n\\input{part}\n\\end{document}\n";
    std::ofstream(folder + "/part.tex") << "\\chapter{Part}\n";
    struct CHeld : CLatexServices {
        void StartBuild(const std::string& path, int mode) override { starts.emplace_back(path, mode); }
        std::vector<std::pair<std::string, int>> starts;
    } held;
    CLatexServices* previous = SetLatexServices(&held);
    ASSERT_TRUE(OpenDocumentByExtension(folder + "/master.tex"));
    ASSERT_TRUE(OpenDocumentByExtension(folder + "/part.tex"));
    auto* part = dynamic_cast<CLatexView*>(frame.ActiveView());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetDocument()->GetPathName(), folder + "/part.tex");
    part->ExecuteCommand(6024);
    EXPECT_EQ(held.starts, (std::vector<std::pair<std::string, int>>{{folder + "/master.tex", 1}}));
    // The master is busy now: its HTML waits.
    part->ExecuteCommand(6021);
    EXPECT_EQ(held.starts.size(), 1u);
    LatexBuildResult done;
    done.path = folder + "/master.tex";
    done.ok = true;
    CLatexDoc::OnBuildFinished(done);
    part->ExecuteCommand(6021);
    EXPECT_EQ(held.starts.back(), std::make_pair(folder + "/master.tex", 3));
    SetLatexServices(previous);
}

TEST_F(MainFrameTest, ConversionEndFreesTheDocumentFoundByItsPath)
{
    CMainFrame& frame = MakeFrame();
    const std::string folder = m_folders.Folder("conv");
    std::filesystem::copy_file(Example("rc_lowpass.prb"), folder + "/rc.prb");
    auto* document = dynamic_cast<CInputDoc*>(OpenDocumentByExtension(folder + "/rc.prb"));
    ASSERT_TRUE(document);
    document->SetPublishing(true);
    // Another path frees nothing; the document's own frees it and says so.
    frame.OnDocumentConverted(folder + "/other.prb", 2);
    EXPECT_TRUE(document->IsPublishing());
    frame.OnDocumentConverted(folder + "/./rc.prb", 2);
    EXPECT_FALSE(document->IsPublishing());
    EXPECT_EQ(frame.StatusText(0).toStdString(), "The publishing system has finished processing the report.");
}

// Caches of file answers without documents or model folders.
class ConversionCacheEnvironment : public IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return {}; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
};

// The converter made a PDF and an HTML archive: both answers are asked again,
// so the view commands of the results are enabled at once.
TEST_F(MainFrameTest, ConversionEndForgetsThePdfAndTheDocumentationAnswers)
{
    CMainFrame& frame = MakeFrame();
    const std::string folder = m_folders.Folder("answers");
    const std::string model = folder + "/amp.stage.prb";
    std::ofstream(model) << "R1 a = 1;";
    ConversionCacheEnvironment environment;
    CInfoCaches cachesOfTest(environment);
    CPlainTextServices services;
    services.caches = &cachesOfTest;
    ITextServices* previous = SetTextServices(&services);
    CInfoCaches* caches = &cachesOfTest;
    EXPECT_FALSE(caches->FileExistsCached(folder + "/amp.stage.pdf"));
    EXPECT_FALSE(HasModelDocumentation(model));
    std::ofstream(folder + "/amp.stage.pdf") << "pdf";
    std::ofstream(model + ".html.zip") << "zip";
    EXPECT_FALSE(caches->FileExistsCached(folder + "/amp.stage.pdf"));
    EXPECT_FALSE(HasModelDocumentation(model));
    frame.OnDocumentConverted(model, 3);
    EXPECT_TRUE(caches->FileExistsCached(folder + "/amp.stage.pdf"));
    EXPECT_TRUE(HasModelDocumentation(model));
    SetTextServices(previous);
}

// A converter that cannot start: the publishing error with the launcher's
// reason, and the document is free again.
TEST_F(MainFrameTest, AConverterThatCannotStartShowsThePublishingError)
{
    std::vector<std::string> texts;
    const utils::MessageSink previous = utils::SetMessageSink([&texts](const std::string& text, unsigned, unsigned) {
        texts.push_back(text);
        return utils::MessageResult::Ok;
    });
    CMainFrame& frame = MakeFrame();
    const std::string folder = m_folders.Folder("noconverter");
    frame.SetProgramDir(folder);
    std::filesystem::copy_file(Example("rc_lowpass.prb"), folder + "/rc.prb");
    auto* document = dynamic_cast<CInputDoc*>(OpenDocumentByExtension(folder + "/rc.prb"));
    ASSERT_TRUE(document);
    document->SetPublishing(true);
    frame.StartDocumentConversion(2, folder + "/rc.prb");
    const auto shown = [&texts] {
        return std::find_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.starts_with("Publishing system error:\n"); });
    };
    // The bound only ends a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((shown() == texts.end() || document->IsPublishing()) && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    utils::SetMessageSink(previous);
    ASSERT_NE(shown(), texts.end());
    EXPECT_TRUE(shown()->starts_with("Publishing system error:\nFailed to run documentation system.\r\n\r\n")) << *shown();
    EXPECT_FALSE(document->IsPublishing());
}

}  // namespace

namespace {

// Files dropped onto the frame open as File > Open opens them; one that
// cannot be read is told with its reason and the others still open. A pipe
// handed over by another vexdesk is named with the same reason. Many that
// cannot be read are told in one box.
TEST_F(MainFrameTest, DroppedFilesOpenAsFileOpenOpensThemAndPipesAreToldWhy)
{
    std::vector<std::string> texts;
    const utils::MessageSink previous = utils::SetMessageSink([&texts](const std::string& text, unsigned, unsigned) {
        texts.push_back(text);
        return utils::MessageResult::Ok;
    });
    CMainFrame& frame = MakeFrame();
    frame.show();
    const std::string folder = m_folders.Folder("dropped");
    std::filesystem::copy_file(Example("rc_lowpass.prb"), folder + "/rc.prb");
    std::ofstream(folder + "/net.dia") << "title \"net\"\n";
    const std::string pipe = folder + "/pipe.dia";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder + "/rc.prb")),
                  QUrl::fromLocalFile(QString::fromStdString(pipe)),
                  QUrl::fromLocalFile(QString::fromStdString(folder + "/net.dia")), QUrl("https://example.org/x.prb")});
    const QPoint at = frame.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    EXPECT_TRUE(drop.isAccepted());
    std::vector<std::string> titles;
    for (const QMdiSubWindow* window : frame.MdiArea()->subWindowList(QMdiArea::CreationOrder))
        titles.push_back(window->windowTitle().toStdString());
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](const std::string& t) { return vexdesk_e2e::Contains(t, "rc.prb"); }));
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](const std::string& t) { return vexdesk_e2e::Contains(t, "net"); }));
    EXPECT_EQ(texts, std::vector<std::string>{"Error:\n" + pipe + ": not a regular file"});

    // Nothing to open: the drag is not taken.
    QMimeData words;
    words.setText("rc.prb");
    QDragEnterEvent text(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    text.ignore();
    QApplication::sendEvent(&frame, &text);
    EXPECT_FALSE(text.isAccepted());

    // A hand-over is answered before its file opens: the box that names the
    // pipe comes on a later turn of the loop, as at start-up.
    texts.clear();
    EXPECT_EQ(frame.HandleHandOver({utils::HandOverOpenDocument, pipe}), 0);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(frame.HandleHandOver({utils::HandOverOpenDocument, "relative.prb"}), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts, (std::vector<std::string>{"2 files could not be opened:\n" + pipe + ": not a regular file\n" +
                                               "relative.prb: Invalid argument"}));

    // Hundreds that cannot be read, dropped at once, are told in one box that
    // names the first ten with their reasons and counts the rest.
    texts.clear();
    std::ofstream(folder + "/cut.dia") << "title \"net\"\npart \"basic\" Resistor";
    QList<QUrl> urls = {QUrl::fromLocalFile(QString::fromStdString(pipe)),
                        QUrl::fromLocalFile(QString::fromStdString(folder + "/cut.dia"))};
    for (int i = 0; i < 298; ++i)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(folder + "/gone" + std::to_string(i) + ".prb")));
    QMimeData many;
    many.setUrls(urls);
    QDragEnterEvent manyEnter(at, Qt::CopyAction, &many, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &manyEnter);
    QDropEvent manyDrop(at, Qt::CopyAction, &many, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &manyDrop);
    std::string expected = "300 files could not be opened:\n" + pipe + ": not a regular file\n" + folder +
                           "/cut.dia: the file ends early at line 2";
    for (int i = 0; i < 8; ++i)
        expected += "\n" + folder + "/gone" + std::to_string(i) + ".prb: No such file or directory";
    EXPECT_EQ(texts, std::vector<std::string>{expected + "\nand 290 more."});
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 2);
    utils::SetMessageSink(previous);
}

}  // namespace
