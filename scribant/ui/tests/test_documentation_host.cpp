/*
 * Checks the documentation host and the main frame's prompts with real settings, frames and worker
 * threads. The first two tests point XDG_CONFIG_HOME at a folder named after the process id,
 * register a frame with the application before building it, and undo both at the end. Where a
 * worker calls the host, the test's thread keeps processing events and joins only afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QAction>

#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/tests/TestSupport.h"
#include "scribant/core/Settings.h"
#include "scribant/ui/DocumentationHostImpl.h"
#include "scribant/ui/LatexEditor.h"
#include "scribant/ui/MainFrame.h"

namespace fs = std::filesystem;

TEST(DocumentationHost, SettingsAreReadAtEachCallAndProgressReachesTheSecondPane)
{
    const fs::path folder = fs::temp_directory_path() / ("scribant_host_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    scribant::CDocumentationHost host;
    // Nothing has been written yet, so this is the default; the same host gives "docs" below, once
    // the address is set.
    EXPECT_EQ(host.GetSetting(5), "localhost:3000");
    scribant::WriteSetting("cmdline", "-split 1 -link 2");
    scribant::WriteSetting("address", "docs");
    EXPECT_EQ(host.GetSetting(6), "-split 1 -link 2");
    EXPECT_EQ(host.GetSetting(5), "docs");
    EXPECT_EQ(host.GetSetting(1), "0");

    scribant::CMainFrame frame;
    platform::CApplication::Instance()->SetMainFrame(&frame);
    frame.BuildFromTables(scribant::ScribantFrameTables());
    // A build's worker waits until its text is shown.
    std::string shown;
    std::thread worker([&] {
        host.SetStatus("Uploading sources...");
        shown = "returned";
    });
    // Events are processed before the join: joining first would block the thread that has to show
    // the text while the worker waits for it.
    platform::test::ProcessUntil([&] { return frame.StatusText(scribant::ProgressPane) == "Uploading sources..."; });
    worker.join();
    EXPECT_EQ(shown, "returned");
    EXPECT_EQ(frame.StatusText(scribant::ProgressPane).toStdString(), "Uploading sources...");
    EXPECT_EQ(frame.StatusText(0).toStdString(), "Ready");
    // The frame is a local, so the application lets go of it before it is destroyed.
    platform::CApplication::Instance()->SetMainFrame(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder);
}

// The prompt of an output command says where the build runs, and follows
// the setting when Options changes it.
TEST(DocumentationHost, OutputPromptsFollowTheLocalBuildSetting)
{
    const fs::path folder = fs::temp_directory_path() / ("scribant_prompts_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    scribant::CMainFrame frame;
    platform::CApplication::Instance()->SetMainFrame(&frame);
    frame.BuildFromTables(scribant::ScribantFrameTables());
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    const auto tip = [&commands](int id) {
        QAction* action = commands.FindAction(id);
        return action ? action->statusTip().toStdString() : std::string("(no action)");
    };
    // No localbuild has been written here, so these are the default prompts, in place once the
    // frame is built.
    EXPECT_EQ(tip(scribant::scribantcmd::CreatePdf), "Build PDF here with TeX Live");
    EXPECT_EQ(tip(scribant::scribantcmd::CreateHtml), "Build HTML here with TeX Live");

    scribant::WriteSetting("localbuild", "0");
    frame.ShowBuildPrompts();
    EXPECT_EQ(tip(scribant::scribantcmd::CreatePs), "Build PostScript on the documentation server");
    EXPECT_EQ(tip(scribant::scribantcmd::CreatePdf), "Build PDF on the documentation server");

    scribant::WriteSetting("localbuild", "1");
    frame.ShowBuildPrompts();
    EXPECT_EQ(tip(scribant::scribantcmd::CreatePs), "Build PostScript here with TeX Live");
    platform::CApplication::Instance()->SetMainFrame(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder);
}

TEST(DocumentationHost, EndNoticeToAClosedViewReturnsWithoutIt)
{
    auto* view = new scribant::CScribantLatexView;
    scribant::CDocumentationHost host(view);
    // The host outlives the view it was given, so its end notice finds no view to go to.
    delete view;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        host.DocFinished();
        returned = true;
    });
    // An expectation, not an assertion: a failure still reaches the join, and destroying a
    // joinable thread would end the program.
    EXPECT_TRUE(platform::test::ProcessUntil([&] { return returned.load(); }));
    worker.join();
}
