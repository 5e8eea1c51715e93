// The end of a run over the open result documents and the text caches.

#include "EndToEnd.h"
#include "ShellTestSupport.h"
#include "platform/Application.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/shell/DocumentRunResults.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

class NoDocuments : public IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return {}; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
};

TEST(DocumentRunResults, ForgetFileExistsReachesTheTextCaches)
{
    test::TempFolder folder;
    const std::string listing = folder / "rlc.o";
    CDocumentRunResults results;
    // Without caches there is nothing to forget.
    results.ForgetFileExists(listing);

    NoDocuments environment;
    CInfoCaches caches(environment);
    CPlainTextServices services;
    services.caches = &caches;
    ITextServices* previous = SetTextServices(&services);
    EXPECT_FALSE(caches.FileExistsCached(listing));
    std::ofstream(listing) << "listing";
    EXPECT_FALSE(caches.FileExistsCached(listing));
    results.ForgetFileExists(listing);
    EXPECT_TRUE(caches.FileExistsCached(listing));
    SetTextServices(previous);
}

TEST(DocumentRunResults, ReloadAndResetGoThroughTheResultDocument)
{
    vexdesk_e2e::CIsolatedFolders folders;
    platform::CApplication& application = *platform::CApplication::Instance();
    if (!GetDocTemplate(doctemplate::Problem))
        RegisterTemplates(application);
    auto frame = std::make_unique<CMainFrame>();
    application.SetMainFrame(frame.get());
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
    std::ofstream(temporary) << lines << "! new end\n";
    results.ReloadResultText(listing, temporary);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(view->GetLine(200).toStdString(), "! new end");

    // The solver's one message becomes current and carries the caret.
    view->ScrollToLine(0);
    view->SetCurrentError(-1);
    results.ResetCurrentAnalysis(listing);
    EXPECT_EQ(view->GetCurrentError(), 0);
    EXPECT_EQ(view->GetCursorPos(), (editkit::TextPoint{0, 200}));
    EXPECT_GT(view->GetTopLine(), 100);

    frame->CloseAllWindows(true);
    application.SetMainFrame(nullptr);
}

}  // namespace
}  // namespace vexdesk
