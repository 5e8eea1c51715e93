// Every key shown in a menu reaches that menu's command, and only it, in each
// kind of window; Ctrl+W and Ctrl+F4 close windows with real key presses.

#include "AnalysisEndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::kAnalysisPause;

struct ShownKey {
    std::string id;
    std::string text;
    std::string keys;
    bool enabled;
};

// The menu items of a state answer that show a key after a tab.
std::vector<ShownKey> ShownKeys(const std::string& state)
{
    std::vector<ShownKey> keys;
    static const std::regex item(
        R"re(\{"id":(\d+),"text":"((?:[^"\\]|\\.)*?)\\t((?:[^"\\]|\\.)+)","enabled":(true|false)\})re");
    for (auto it = std::sregex_iterator(state.begin(), state.end(), item); it != std::sregex_iterator(); ++it)
        keys.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4] == "true"});
    return keys;
}

std::string FrameTitleOf(const std::string& state)
{
    const std::string key = "{\"title\":\"";
    if (state.rfind(key, 0) != 0)
        return {};
    return state.substr(key.size(), state.find('"', key.size()) - key.size());
}

// The frame made the active window, as a click on its title bar does.
void ActivateTheFrame(CChild& program)
{
    // The frame's title follows its active window, which may still change
    // after a command: asked again until the title read is the one there.
    std::string answer;
    for (int i = 0; i < 1500 && answer != "ok"; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(kAnalysisPause);
        answer = program.Ask("window " + FrameTitleOf(program.Ask("state")));
    }
    EXPECT_EQ(answer, "ok");
    EXPECT_TRUE(Contains(AskUntil([&] { return program.Ask("state"); }, "\"frameActive\":true", 1500, kAnalysisPause),
                         "\"frameActive\":true"));
}

// Each key shown by an enabled item reaches that item's command alone (or
// the view's own editing keys); a key of a disabled item reaches no other
// command.
void ExpectShownKeysReachTheirCommands(CChild& program, const std::string& kind)
{
    SCOPED_TRACE(kind);
    ActivateTheFrame(program);
    const std::vector<ShownKey> keys = ShownKeys(program.Ask("state"));
    EXPECT_GE(keys.size(), 2u);
    for (const ShownKey& key : keys) {
        const std::string reached = program.Ask("shortcut " + key.keys);
        if (key.enabled && reached == "widget")
            // The views copy, cut, paste, select and undo by their own keys.
            EXPECT_TRUE(Contains(" Ctrl+A Ctrl+C Ctrl+X Ctrl+V Ctrl+Z Ctrl+Y ", " " + key.keys + " "))
                << key.text << " " << key.keys;
        else if (key.enabled)
            EXPECT_EQ(reached.substr(0, reached.find(' ', 7)), "action " + key.id) << key.text << " " << key.keys;
        else
            EXPECT_TRUE(reached == "widget" || reached == "none" || reached.rfind("action " + key.id + " ", 0) == 0)
                << key.text << " " << key.keys << ": " << reached;
    }
    // The document window's Close of its window menu.
    if (kind != "empty shell") {
        EXPECT_EQ(program.Ask("shortcut Ctrl+F4"), "action 0 &Close");
    }
}

// True once no document window of the title is left, within the bound.
bool WaitUntilGone(CChild& program, const std::string& title)
{
    for (int i = 0; i < 1500; ++i) {
        if (!Contains(program.Ask("state"), "{\"title\":\"" + title + "\",\"kind\""))
            return true;
        std::this_thread::sleep_for(kAnalysisPause);
    }
    return false;
}

TEST(ShortcutsEndToEnd, ShownKeysReachOneCommandInEachKindOfWindow)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    ExpectShownKeysReachTheirCommands(program, "empty shell");

    const std::string problem = std::string(folders.Folder("models")) + "/rc_lowpass.prb";
    std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", problem);
    EXPECT_EQ(program.Ask("file " + problem), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    ExpectShownKeysReachTheirCommands(program, "problem editor");

    EXPECT_EQ(program.Ask("cmd 6156"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&] { return program.Ask("state"); }, "\"title\":\"rc_lowpass.o\",\"kind\"", 1500,
                                  kAnalysisPause),
                         "\"title\":\"rc_lowpass.o\",\"kind\""));
    ExpectShownKeysReachTheirCommands(program, "listing");

    EXPECT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    EXPECT_EQ(program.Ask("cmd 6157"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&] { return program.Ask("state"); }, "\"title\":\"Plot: rc_lowpass.o\",\"kind\"",
                                  1500, kAnalysisPause),
                         "\"title\":\"Plot: rc_lowpass.o\",\"kind\""));
    ExpectShownKeysReachTheirCommands(program, "plot");

    // With a plot open, Ctrl+W closes the problem and Ctrl+F4 the plot.
    EXPECT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    ActivateTheFrame(program);
    EXPECT_EQ(program.Ask("key Ctrl+W"), "ok");
    EXPECT_TRUE(WaitUntilGone(program, "rc_lowpass.prb"));
    EXPECT_EQ(program.Ask("window Plot: rc_lowpass.o"), "ok");
    ActivateTheFrame(program);
    EXPECT_EQ(program.Ask("key Ctrl+F4"), "ok");
    EXPECT_TRUE(WaitUntilGone(program, "Plot: rc_lowpass.o"));

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
