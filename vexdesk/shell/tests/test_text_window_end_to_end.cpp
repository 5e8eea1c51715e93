// A text window as a new user meets it: a new problem saved under a name
// keeps counting its edits, the window's menus hold the usual items and run,
// Find and Replace work on the text, and new windows cascade.

#include "EndToEnd.h"
#include "utils/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;

std::string State(CChild& program) { return program.Ask("state"); }

// File > New makes a problem of the name in the data folder from the
// standard template; its text is then selected, for typing to replace.
void NewProblem(CChild& program, const std::string& name)
{
    ASSERT_EQ(program.Ask("cmd 57600"), "ok");
    AskUntil([&] { return State(program); }, "\"title\":\"New File\"", 100, std::chrono::milliseconds(20));
    ASSERT_EQ(program.Ask("select 1061 0"), "ok");
    ASSERT_EQ(program.Ask("set 1117 " + name), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    AskUntil([&] { return State(program); }, "{\"title\":\"" + name + ".prb\"", 100, std::chrono::milliseconds(20));
    ASSERT_EQ(program.Ask("cmd 57642"), "ok");
}

// The problem as the user types it, "\n" for Enter.
const char* const kTyped =
    "*:RC low-pass\\n*SYSTEM;\\nE1 in = 1;\\nR1 in, out = 1k;\\nC1 out = 1u;\\n*TR;\\nTR 0 1m;\\nPRINT V.C1;\\nRUN;\\n"
    "*END;\\n";

TEST(TextWindowEndToEnd, ANewProblemSavedAsKeepsCountingEditsUpToItsRun)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    const fs::path problem = work / "first.prb";

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    NewProblem(program, "Problem1");
    std::string state = State(program);
    ASSERT_TRUE(Contains(state, "{\"title\":\"Problem1.prb\",\"kind\":1,\"active\":true}")) << state;
    ASSERT_EQ(program.Ask(std::string("type ") + kTyped), "ok");
    state = AskUntil([&] { return State(program); }, "\"title\":\"Problem1.prb*\"", 100, std::chrono::milliseconds(20));
    EXPECT_TRUE(Contains(state, "{\"title\":\"Problem1.prb*\",\"kind\":1,\"active\":true}")) << state;

    // Save As names the file; the new file has this system's line ends.
    ASSERT_EQ(program.Ask("file " + problem.string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57604"), "ok");
    state = AskUntil([&] { return State(program); }, "{\"title\":\"first.prb\",", 100, std::chrono::milliseconds(20));
    EXPECT_TRUE(Contains(state, "{\"title\":\"first.prb\",\"kind\":1,\"active\":true}")) << state;
    EXPECT_TRUE(Contains(state, "\"title\":\"first.prb \xE2\x80\x94 Morvex Shell\"")) << state;
    std::string expected = kTyped;
    expected = std::regex_replace(expected, std::regex(R"(\\n)"), "\n");
    EXPECT_EQ(ReadText(problem), expected);

    // Typing after the first Save As makes it modified again; Save writes it.
    ASSERT_EQ(program.Ask("caret 1 0"), "1 0");
    ASSERT_EQ(program.Ask("type :: second edit\\n"), "ok");
    state = AskUntil([&] { return State(program); }, "\"title\":\"first.prb*\"", 100, std::chrono::milliseconds(20));
    ASSERT_TRUE(Contains(state, "{\"title\":\"first.prb*\",\"kind\":1,\"active\":true}")) << state;
    EXPECT_TRUE(Contains(state, "{\"id\":57603,\"text\":\"&Save\\tCtrl+S\",\"enabled\":true}")) << state;
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    state = AskUntil([&] { return State(program); }, "{\"title\":\"first.prb\",", 100, std::chrono::milliseconds(20));
    EXPECT_TRUE(Contains(state, "{\"title\":\"first.prb\",\"kind\":1,\"active\":true}")) << state;
    EXPECT_TRUE(Contains(ReadText(problem), "*:RC low-pass\n:: second edit\n*SYSTEM;")) << ReadText(problem);
    // The caret's line and column in pane 1.
    EXPECT_TRUE(Contains(state, "\"status\":[\"Ready\",\"Ln 3, Col 1\"")) << state;

    // F5 saves the newest edit before it runs: the listing shows it.
    ASSERT_EQ(program.Ask("type :: third edit\\n"), "ok");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    state = AskUntil([&] { return State(program); }, "{\"title\":\"first.o\",\"kind\":3,\"active\":true}", 300,
                     std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(state, "{\"title\":\"first.o\",\"kind\":3,\"active\":true}")) << state;
    const std::string listing = ReadText(work / "first.o");
    EXPECT_TRUE(Contains(listing, ":: second edit")) << listing;
    EXPECT_TRUE(Contains(listing, ":: third edit")) << listing;
    EXPECT_EQ(fs::status(work / "first.o").permissions(), static_cast<fs::perms>(utils::NewFileMode()));
    // The listing opens beside its problem, which keeps the other half.
    std::smatch placed;
    ASSERT_TRUE(std::regex_search(
        state, placed,
        std::regex(R"("area":\[(\d+),(\d+)\],"windows":\[\[0,0,(\d+),(\d+)\],\[(\d+),0,(\d+),(\d+)\]\])")))
        << state;
    EXPECT_EQ(std::stoi(placed[3]), std::stoi(placed[1]) / 2);
    EXPECT_EQ(placed[5], placed[3]);
    EXPECT_EQ(std::stoi(placed[3]) + std::stoi(placed[6]), std::stoi(placed[1]));
    EXPECT_EQ(placed[4], placed[2]);
    EXPECT_EQ(placed[7], placed[2]);
    // The result window has its own menus.
    EXPECT_TRUE(Contains(state, "\"menus\":[\"&File\",\"&Edit\",\"&View\",\"&Tools\",\"&Window\",\"&Help\"]")) << state;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

struct MenuEntry {
    int id;
    std::string text;
    bool enabled;
};

std::vector<MenuEntry> MenuItems(const std::string& state)
{
    std::vector<MenuEntry> items;
    const std::regex item(R"re(\{"id":(\d+),"text":"((?:[^"\\]|\\.)*)","enabled":(true|false)\})re");
    const std::size_t from = state.find("\"menuItems\":");
    const std::size_t to = state.find("\"toolbars\":");
    if (from == std::string::npos || to == std::string::npos)
        return items;
    const std::string part = state.substr(from, to - from);
    for (auto it = std::sregex_iterator(part.begin(), part.end(), item); it != std::sregex_iterator(); ++it)
        items.push_back({std::stoi((*it)[1]), (*it)[2], (*it)[3] == "true"});
    return items;
}

TEST(TextWindowEndToEnd, MenusRunFindAndReplaceWorkAndWindowsCascade)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const fs::path work = vexdesk_e2e::StartOnExampleCopy(program, folders);
    ASSERT_FALSE(work.empty());
    // The recent-files entry appears once the window has been active.
    std::string state =
        AskUntil([&] { return State(program); }, "\"text\":\"&1 rc_lowpass.prb\"", 100, std::chrono::milliseconds(20));
    EXPECT_TRUE(Contains(state, "\"menus\":[\"&File\",\"&Edit\",\"&View\",\"&Run\",\"&Insert\",\"&Analysis\","
                                "\"&Publishing\",\"&Tools\",\"&Window\",\"&Help\"]"))
        << state;
    const std::vector<MenuEntry> items = MenuItems(state);
    std::set<int> ids;
    for (const MenuEntry& entry : items)
        ids.insert(entry.id);
    // New, Open, Close, Save, Save As, Print, Print Preview, Page Setup, the
    // first recent file, Exit; Undo, Redo, Cut, Copy, Paste, Select All, Find,
    // Find Next, Replace, Go to Line; Toolbar, Status Bar, List of Errors;
    // Run Analysis, Run & Plot, Debug; Options; Cascade, Tile; Help Topics,
    // About.
    for (const int id : {57600, 57601, 57602, 57603, 57604, 57607, 57609, 57605, 57616, 57665, 57643, 57644, 57635,
                         57634, 57637, 57642, 57636, 57640, 57641, 6250, 59392, 59393, 6052, 6156, 6157, 6158, 6155,
                         57650, 57651, 57667, 57664})
        EXPECT_TRUE(ids.count(id)) << id << " missing from " << state;

    // Every enabled item that neither opens a dialog of its own (printing,
    // page setup, options, help, the statement and analysis dialogs) or a window that
    // takes the focus (the file lists) nor ends windows or the program runs,
    // and the program goes on answering without an error box.
    const std::set<int> notHere = {57600, 57601, 57602, 57604, 57607, 57609, 57605, 57665, 6216, 57667, 57664,
                                   6097, 6155, 6156, 6157, 6158, 6211, 6212, 6182, 6184, 6185, 6186, 6187,
                                   6188, 6189, 6190, 6191, 6192, 6193, 6238, 6241, 6001, 6002, 6003, 6005};
    const std::set<int> conversions = {6023, 6022, 6020, 6021, 6024, 6219, 6220, 6221, 6222};
    for (const MenuEntry& entry : items) {
        if (!entry.enabled || notHere.count(entry.id))
            continue;
        const std::string answer = program.Ask("cmd " + std::to_string(entry.id));
        // The problem has a file: the first documentation command starts a
        // conversion, which disables the others until it ends.
        if (conversions.count(entry.id) && answer == "error disabled " + std::to_string(entry.id))
            continue;
        EXPECT_EQ(answer, "ok") << entry.text;
        const std::string after = State(program);
        ASSERT_FALSE(after.empty()) << "no answer after " << entry.text;
        EXPECT_FALSE(Contains(after, "\"text\":\"Error:")) << entry.text << ": " << after;
    }
    // Find and Replace open their dialogs.
    EXPECT_EQ(program.Ask("cmd 57636"), "ok");
    EXPECT_TRUE(Contains(State(program), "\"findDialog\":\"Find\"")) << State(program);
    EXPECT_EQ(program.Ask("cmd 57641"), "ok");
    EXPECT_TRUE(Contains(State(program), "\"findDialog\":\"Replace\"")) << State(program);

    // Find from the top, Replace All as one step, and Undo brings it back.
    ExpectAnswers(program, {{"gotoline 1", "ok"},
                            {"find I.R1", "12 12"},
                            {"replace R1\tR7", "ok 2"},
                            {"find R1", "error not found"},
                            {"find R7", "7 0"},
                            {"cmd 57643", "ok"},
                            {"find R7", "error not found"},
                            {"find R1", "12 14"}});

    // The first window fills the client area; a second cascades at a useful size.
    state = State(program);
    std::smatch area;
    ASSERT_TRUE(std::regex_search(state, area, std::regex(R"("area":\[(\d+),(\d+)\],"windows":\[\[0,0,(\d+),(\d+)\])")))
        << state;
    EXPECT_EQ(area[1], area[3]);
    EXPECT_EQ(area[2], area[4]);
    NewProblem(program, "second");
    state = State(program);
    std::smatch second;
    ASSERT_TRUE(std::regex_search(state, second, std::regex(R"("windows":\[\[0,0,\d+,\d+\],\[(\d+),(\d+),(\d+),(\d+)\]\])")))
        << state;
    EXPECT_GT(std::stoi(second[1]), 0);
    EXPECT_GT(std::stoi(second[2]), 0);
    EXPECT_GE(std::stoi(second[3]), std::stoi(area[1]) * 7 / 10);
    EXPECT_GE(std::stoi(second[4]), std::stoi(area[2]) * 7 / 10);

    // The changed text is not saved.
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
