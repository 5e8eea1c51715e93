// The document window the user works in stays the active one when a dialog
// or the help window closes and the frame becomes active again.

#include "AnalysisEndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace {

using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::kAnalysisPause;

// The title of the active document window in a state answer; empty for none.
std::string ActiveDocumentWindow(const std::string& state)
{
    const std::string mark = ",\"active\":true}";
    const std::size_t end = state.find(mark);
    if (end == std::string::npos)
        return {};
    const std::string key = "{\"title\":\"";
    const std::size_t start = state.rfind(key, end);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + key.size();
    return state.substr(from, state.find('"', from) - from);
}

// The part of a state answer that lists the document windows.
std::string Windows(const std::string& state)
{
    const std::size_t start = state.find("\"windows\":");
    return start == std::string::npos ? state : state.substr(start, state.find(']', start) + 1 - start);
}

std::string FrameTitle(const std::string& state)
{
    const std::string key = "{\"title\":\"";
    if (state.rfind(key, 0) != 0)
        return {};
    return state.substr(key.size(), state.find('"', key.size()) - key.size());
}

// Brings the frame to the front as a click on its title bar does and waits
// until it is the active window with the window worked in active inside it
// (the frame and its document window become active one after the other).
std::string ComeBackToTheFrame(CChild& program, const std::string& workedIn)
{
    // The frame's title follows the active document when the window next
    // updates: it is read afresh until the click finds it.
    EXPECT_EQ(AskUntil([&] { return program.Ask("window " + FrameTitle(program.Ask("state"))); }, "ok", 1500,
                       kAnalysisPause),
              "ok");
    std::string state;
    for (int tries = 0; tries < 1500; ++tries) {
        state = program.Ask("state");
        if (Contains(state, "\"frameActive\":true") && ActiveDocumentWindow(state).rfind(workedIn, 0) == 0)
            break;
        std::this_thread::sleep_for(kAnalysisPause);
    }
    return state;
}

TEST(ActiveWindowEndToEnd, TheWindowWorkedInStaysActiveAfterAnAnalysisDialogOrTheHelpWindow)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_FALSE(vexdesk_e2e::OpenExample(program, folders, "rc_lowpass.prb").empty());
    const std::filesystem::path second = std::filesystem::path(folders.Folder("models")) / "rc_filter_ac.prb";
    std::filesystem::copy_file(std::filesystem::path(MORVEX_SOURCE_DIR) / "examples" / "rc_filter_ac.prb", second);
    EXPECT_EQ(program.Ask("file " + second.string()), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    ASSERT_EQ(ActiveDocumentWindow(program.Ask("state")), "rc_filter_ac.prb");

    struct Case {
        int command;
        const char* caption;
        const char* key;
    };
    const Case cases[] = {
        {6003, "Nonlinear Analysis", "Escape"},
        {6002, "Numerical Frequency Analysis", "Escape"},
        {6005, "Semisymbolic Analysis", "Escape"},
        {6003, "Nonlinear Analysis", "Return"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.caption + std::string(" ") + row.key);
        EXPECT_EQ(program.Ask("cmd " + std::to_string(row.command)), "ok");
        EXPECT_TRUE(Contains(vexdesk_e2e::WaitForDialog(program, row.caption), row.caption));
        EXPECT_EQ(program.Ask("key " + std::string(row.key)), "ok");
        vexdesk_e2e::WaitForNoDialog(program);
        const std::string state = ComeBackToTheFrame(program, "rc_filter_ac.prb");
        EXPECT_TRUE(Contains(state, "\"frameActive\":true"));
        EXPECT_EQ(ActiveDocumentWindow(state).substr(0, 16), "rc_filter_ac.prb") << Windows(state);
    }

    // The help window taken and left again.
    EXPECT_EQ(program.Ask("cmd 6091"), "ok");
    EXPECT_TRUE(Contains(AskUntil([&] { return program.Ask("state"); }, "\"frameActive\":false", 1500, kAnalysisPause),
                         "\"frameActive\":false"));
    const std::string back = ComeBackToTheFrame(program, "rc_filter_ac.prb");
    EXPECT_EQ(ActiveDocumentWindow(back).substr(0, 16), "rc_filter_ac.prb") << Windows(back);

    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
