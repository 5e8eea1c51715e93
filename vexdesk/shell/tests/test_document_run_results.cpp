// The end of a run over the open result documents and the text caches.

#include "EndToEnd.h"
#include "ShellTestSupport.h"
#include "platform/Application.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "vexdesk/plot/PlotDoc.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/shell/DocumentRunResults.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ShellPlotServices.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/StatusProgress.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ctime>
#include <memory>
#include <string>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

// With no model folders and no open documents to ask, what the caches say in the test below can
// come only from the disk or from an answer they remembered.
class NoDocuments : public IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return {}; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
};

// The file appears between two lookups. The caches keep their remembered "no" until the run's end
// makes them forget it, so the third lookup goes to the disk again.
TEST(DocumentRunResults, ForgetFileExistsReachesTheTextCaches)
{
    test::TempFolder folder;
    const std::string listing = folder / "rlc.o";
    // Made before any caches are installed and still reaching them later, so it must look the text
    // services up at each call and accept that there are none.
    CDocumentRunResults results;
    // Without caches there is nothing to forget.
    results.ForgetFileExists(listing);

    NoDocuments environment;
    CInfoCaches caches(environment);
    CPlainTextServices services;
    services.caches = &caches;
    // The services, the caches and the environment are locals of this test, so the previous
    // pointer has to be put back before they go.
    ITextServices* previous = SetTextServices(&services);
    EXPECT_FALSE(caches.FileExistsCached(listing));
    std::ofstream(listing) << "listing";
    EXPECT_FALSE(caches.FileExistsCached(listing));
    results.ForgetFileExists(listing);
    EXPECT_TRUE(caches.FileExistsCached(listing));
    SetTextServices(previous);
}

// The application's templates and a main frame while it lives.
struct ShellFrame {
    ShellFrame()
    {
        // The application outlives each ShellFrame and keeps its templates, so a second frame must
        // not register them again.
        if (!GetDocTemplate(doctemplate::Problem))
            RegisterTemplates(application);
        application.SetMainFrame(frame.get());
    }
    ~ShellFrame()
    {
        // The destructor's body runs before the members are destroyed, so the windows close while
        // the frame still exists and is still the main frame.
        frame->CloseAllWindows(true);
        application.SetMainFrame(nullptr);
    }
    platform::CApplication& application = *platform::CApplication::Instance();
    std::unique_ptr<CMainFrame> frame = std::make_unique<CMainFrame>();
};

TEST(DocumentRunResults, ReloadAndResetGoThroughTheResultDocument)
{
    vexdesk_e2e::CIsolatedFolders folders;
    // Declared before the shell and therefore destroyed after it: the folders are still there
    // while the windows close.
    ShellFrame shell;
    const std::string work = folders.Folder("work");
    const std::string listing = work + "/rlc.o";
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "old " + std::to_string(i) + "\n";
    std::ofstream(listing) << lines;
    auto* document = dynamic_cast<CResultDoc*>(GetDocTemplate(doctemplate::ResultText)->OpenDocumentFile(listing, true));
    ASSERT_NE(document, nullptr);
    auto* view = dynamic_cast<CResultView*>(GetDocumentView(document, 0));
    ASSERT_NE(view, nullptr);

    CDocumentRunResults results;
    EXPECT_TRUE(results.HasResultText(listing));
    const std::string temporary = work + "/run.tmp";
    // The temporary file holds the whole new text, not just its end. The reload uses it up, so it
    // must be gone afterwards.
    std::ofstream(temporary) << lines << "! new end\n";
    results.ReloadResultText(listing, temporary);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(view->GetLine(200).toStdString(), "! new end");

    // The solver's one message becomes current and carries the caret.
    view->ScrollToLine(0);
    // Clears the current message and, with the scroll to the top, makes sure that message 0, the
    // caret and the scrolled view can come only from the reset.
    view->SetCurrentError(-1);
    results.ResetCurrentAnalysis(listing);
    EXPECT_EQ(view->GetCurrentError(), 0);
    // The column comes first, then the line.
    EXPECT_EQ(view->GetCursorPos(), (editkit::TextPoint{0, 200}));
    EXPECT_GT(view->GetTopLine(), 100);

}

TEST(DocumentRunResults, PlotDocumentsReloadHoldTheirQuestionAndJoinTheDiskCheck)
{
    vexdesk_e2e::CIsolatedFolders folders;
    ShellFrame shell;
    CShellPlotServices plotServices;
    IPlotServices* previous = SetPlotServices(&plotServices);
    const std::string listing = folders.Folder("work") + "/rlc.o";
    // Each call replaces the whole listing, and only the title differs, so the title tells which
    // write a loaded plot came from. The stream closes with the statement, so the text is on disk
    // before the next step.
    const auto write = [&](const std::string& title) {
        std::ofstream(listing) << "#  " << title << "\n\n  X ...    t [s]\n  1 ...    v\n\n 0.0 1.0\n 1.0 2.0\n";
    };
    const auto title = [](CPlotDoc* plot) {
        return plot && plot->GetPlots() ? plot->GetPlots()->front()->title : std::string("none");
    };
    write("First");
    auto* plot = dynamic_cast<CPlotDoc*>(GetDocTemplate(doctemplate::Plot)->OpenDocumentFile(listing, true));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetTitle(), "Plot: rlc.o");
    // Loading goes on after the document has been opened, so events must be processed until it
    // ends before the plots can be read.
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return !plot->IsLoading(); }));
    EXPECT_EQ(title(plot), "First");
    EXPECT_EQ(GetStatusProgress(*shell.frame).Count(), 0);

    CDocumentRunResults results;
    EXPECT_TRUE(results.HasPlot(listing));
    results.HoldPlotFileCheck(listing);
    // The hold puts the remembered file time into the future. Five seconds are allowed for the
    // time that passes between the two clock readings.
    EXPECT_GE(plot->GetFileTime(), std::time(nullptr) + PlotFileCheckHold - 5);
    {
        // The run writes the listing: no question while it goes on.
        platform::test::ScriptedBoxes boxes;
        write("Second");
        // An explicit time makes the change visible even when both writes fall within one second.
        ASSERT_TRUE(utils::SetFileModificationTime(listing, std::time(nullptr) + 60));
        CheckDocumentsOnDisk(shell.application.DocManager());
        EXPECT_TRUE(boxes.texts.empty());
    }
    // The reload only starts here, so the old title may be replaced no earlier than the end of the
    // loading.
    results.ReloadPlot(listing);
    EXPECT_TRUE(plot->IsLoading());
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return !plot->IsLoading(); }));
    EXPECT_EQ(title(plot), "Second");
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
        write("Third");
        // Later than the 60 seconds set before, so the file counts as changed again after the
        // reload. The question now appears, which shows that the hold ended with the reload.
        ASSERT_TRUE(utils::SetFileModificationTime(listing, std::time(nullptr) + 120));
        CheckDocumentsOnDisk(shell.application.DocManager());
        EXPECT_EQ(boxes.texts, std::vector<std::string>{
                                   "File 'rlc.o' has been modified outside Morvex Shell. Do you want to reload it?"});
        ASSERT_TRUE(platform::test::ProcessUntil([&] { return !plot->IsLoading(); }));
        EXPECT_EQ(title(plot), "Third");
    }

    // The plot services are destroyed before the shell, whose destructor still closes the plot's
    // window, so the pointer must not be left on them.
    SetPlotServices(previous);
}

}  // namespace
}  // namespace vexdesk
