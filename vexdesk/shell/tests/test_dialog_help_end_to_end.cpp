// F1 in the program's dialogs as the window system brings the key: help
// opens at the dialog's page and takes the keys, and once it is closed the
// dialog is in front again and takes them.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

constexpr std::chrono::milliseconds kPause(20);
constexpr int kTries = 2000;

struct DialogCase {
    const char* name;
    // Lines that open the dialog.
    std::vector<std::string> open;
    const char* title;
    // The help window's place after F1.
    const char* place;
    // A key typed into the dialog after help, and what the state then holds.
    const char* key;
    const char* typed;
};

std::string Field(const std::string& state, const std::string& name)
{
    const std::size_t at = state.find("\"" + name + "\":");
    if (at == std::string::npos)
        return "missing";
    const std::size_t from = at + name.size() + 3;
    if (state.compare(from, 4, "null") == 0)
        return "null";
    const std::size_t end = state[from] == '{' ? state.find('}', from) + 1 : state.find_first_of(",}", from);
    return state.substr(from, end - from);
}

std::string ActiveTitle(const std::string& state)
{
    const std::string active = Field(state, "activeWindow");
    return active == "null" ? active : Field(active, "title");
}

// Asks for the state until its active window has the title; the last state.
std::string WaitForActive(CChild& program, const std::string& title)
{
    std::string state;
    for (int i = 0; i < kTries; ++i) {
        state = program.Ask("state");
        if (ActiveTitle(state) == "\"" + title + "\"")
            break;
        std::this_thread::sleep_for(kPause);
    }
    return state;
}

TEST(DialogHelpEndToEnd, F1OpensHelpAndTheDialogTakesTheKeysAgainAfterIt)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::filesystem::path problem = std::filesystem::path(folders.Folder("models")) / "rc_lowpass.prb";
    std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", problem);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    const std::string started =
        AskUntil([&] { return program.Ask("state"); }, "\"title\":\"rc_lowpass.prb\"", kTries, kPause);
    ASSERT_TRUE(Contains(started, "\"title\":\"rc_lowpass.prb\"")) << started;

    const DialogCase cases[] = {
        {"Tools > Options", {"cmd 6155"}, "Morvex options", "\"guide/dialogs.html#d364\"", "Right", "\"template\":367"},
        {"File > Open", {"dialog open"}, "Open", "\"guide/files.html#open\"", "X", "\"edit\":\"x\""},
        {"Analysis > Nonlinear", {"cmd 6003"}, "Nonlinear Analysis", "\"guide/dialogs.html#d347\"", "Right",
         "\"template\":350"},
        {"Edit > Find", {"cmd 57636"}, "Find", "\"guide/commands.html#c57636\"", "X", "\"edit\":\"x\""},
        {"Insert > Element", {"cmd 6186"}, "Insert Element", "\"guide/dialogs.html#d320\"", "Down",
         "\"1061\":{\"text\":\"inductor or spring\""},
    };
    for (const DialogCase& dialog : cases) {
        SCOPED_TRACE(dialog.name);
        for (const std::string& line : dialog.open)
            ASSERT_EQ(program.Ask(line), "ok");
        std::string state = WaitForActive(program, dialog.title);
        ASSERT_EQ(ActiveTitle(state), "\"" + std::string(dialog.title) + "\"") << state;

        EXPECT_EQ(program.Ask("syskey F1"), "ok");
        state = WaitForActive(program, "Morvex Help");
        EXPECT_EQ(Field(state, "help"), dialog.place) << state;
        EXPECT_EQ(ActiveTitle(state), "\"Morvex Help\"") << state;

        // Help has the keys while it is up.
        EXPECT_EQ(program.Ask("syskey X"), "ok");
        EXPECT_EQ(ActiveTitle(program.Ask("state")), "\"Morvex Help\"");

        EXPECT_EQ(program.Ask("helpclose"), "ok");
        state = WaitForActive(program, dialog.title);
        EXPECT_EQ(ActiveTitle(state), "\"" + std::string(dialog.title) + "\"") << state;
        EXPECT_EQ(Field(state, "help"), "null") << state;

        EXPECT_EQ(program.Ask("syskey " + std::string(dialog.key)), "ok");
        state = AskUntil([&] { return program.Ask("state"); }, dialog.typed, kTries, kPause);
        EXPECT_TRUE(Contains(state, dialog.typed)) << state;

        // Escape closes the dialog (the window manager, absent here, would
        // give the keys to its owner).
        EXPECT_EQ(program.Ask("syskey Escape"), "ok");
        for (int i = 0; i < kTries && ActiveTitle(state) == "\"" + std::string(dialog.title) + "\""; ++i) {
            std::this_thread::sleep_for(kPause);
            state = program.Ask("state");
        }
        EXPECT_NE(ActiveTitle(state), "\"" + std::string(dialog.title) + "\"") << state;
        EXPECT_TRUE(Contains(state, "\"dialogs\":[]")) << state;
    }

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
