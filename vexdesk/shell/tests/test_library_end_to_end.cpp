// A symbol library in its own window: opened through File > Open, a symbol
// added and taken back by the overview's Undo, the current symbol moved,
// Save As re-centring the symbols, a read-only file, and the window's state
// brought back by a restart.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "utils/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

constexpr std::chrono::milliseconds kLibraryPause{50};

std::string LibraryField(const std::string& state)
{
    std::smatch m;
    return std::regex_search(state, m, std::regex(R"("library":(\{[^}]*\}|null))")) ? m[1].str() : std::string();
}

int LibraryInt(const std::string& library, const std::string& name)
{
    std::smatch m;
    return std::regex_search(library, m, std::regex("\"" + name + "\":(-?\\d+)")) ? std::stoi(m[1]) : -999;
}

// The frame made the active window, so that keys reach the focused pane.
void ActivateLibraryFrame(CChild& program)
{
    std::string answer;
    for (int i = 0; i < 1500 && answer != "ok"; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(kLibraryPause);
        const std::string state = program.Ask("state");
        const std::string key = "{\"title\":\"";
        const std::string title =
            state.rfind(key, 0) == 0 ? state.substr(key.size(), state.find('"', key.size()) - key.size()) : "";
        answer = program.Ask("window " + title);
    }
    ASSERT_EQ(answer, "ok");
    ASSERT_TRUE(Contains(AskUntil([&] { return program.Ask("state"); }, "\"frameActive\":true", 1500, kLibraryPause),
                         "\"frameActive\":true"));
}

// The three symbols of the test library, as the state lists them.
constexpr const char* kElectricSymbols = "\"symbols\":[\"Resistor\",\"Gain Block\",\"Motor\"]";

fs::path CopyOfElectric(const fs::path& folder)
{
    const fs::path library = folder / "Electric.lbr";
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/Electric.lbr", library);
    return library;
}

std::string OpenLibrary(CChild& program, const fs::path& path)
{
    EXPECT_EQ(program.Ask("file " + path.string()), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    // Until the new window is the active one.
    const std::string window = "{\"title\":\"" + path.filename().string() + "\",\"kind\":6,\"active\":true}";
    return LibraryField(AskUntil([&] { return program.Ask("state"); }, window, 600, kLibraryPause));
}

// vexdesk started with the library open in its window: the state's library
// field, empty when the start failed.
std::string StartWithLibrary(CChild& program, const fs::path& library)
{
    if (!vexdesk_e2e::StartVexdesk(program))
        return {};
    ActivateLibraryFrame(program);
    return OpenLibrary(program, library);
}

TEST(LibraryEndToEnd, TheLibraryWindowEditsSavesAndComesBackAfterARestart)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("symbols");
    const fs::path library = CopyOfElectric(work);
    {
        CChild program;
        std::string opened = StartWithLibrary(program, library);
        ASSERT_TRUE(Contains(opened, kElectricSymbols)) << opened;
        EXPECT_TRUE(Contains(opened, "\"modified\":false")) << opened;

        // Ins in the overview adds a symbol; Undo from there takes it back.
        ASSERT_EQ(program.Ask("focuspane overview"), "ok");
        ASSERT_EQ(program.Ask("key Ins"), "ok");
        std::string state = LibraryField(program.Ask("state"));
        EXPECT_TRUE(Contains(state, "\"symbols\":[\"Resistor\",\"Gain Block\",\"Motor\",\"\"]")) << state;
        EXPECT_EQ(LibraryInt(state, "current"), 3);
        EXPECT_TRUE(Contains(state, "\"modified\":true")) << state;
        ASSERT_EQ(program.Ask("cmd 57643"), "ok");
        program.Ask("state");  // the command has run
        state = LibraryField(program.Ask("state"));
        EXPECT_TRUE(Contains(state, "\"symbols\":[\"Resistor\",\"Gain Block\",\"Motor\"]")) << state;
        EXPECT_EQ(LibraryInt(state, "libraryAction"), 0);
        EXPECT_TRUE(Contains(state, "\"modified\":false")) << state;
        EXPECT_TRUE(Contains(state, "\"activePane\":\"overview\"")) << state;

        ASSERT_EQ(program.Ask("key Up"), "ok");
        ASSERT_EQ(program.Ask("key Up"), "ok");
        ASSERT_EQ(program.Ask("key Down"), "ok");
        EXPECT_EQ(LibraryInt(LibraryField(program.Ask("state")), "current"), 1);

        // Save As writes the symbols re-centred.
        const fs::path copy = work / "Recentred.lbr";
        ASSERT_EQ(program.Ask("file " + copy.string()), "ok");
        ASSERT_EQ(program.Ask("cmd 57604"), "ok");
        program.Ask("state");
        program.Ask("state");
        EXPECT_EQ(vexdesk_e2e::ReadText(copy),
                  vexdesk_e2e::ReadText(std::string(MORVEX_SOURCE_DIR) + "/vexdesk/shell/tests/data/Recentred.lbr"));

        ASSERT_EQ(program.Ask("focuspane editor"), "ok");
        ASSERT_EQ(program.Ask("key +"), "ok");
        state = LibraryField(program.Ask("state"));
        EXPECT_EQ(LibraryInt(state, "zoom"), 1) << state;
        EXPECT_TRUE(Contains(state, "\"activePane\":\"editor\"")) << state;

        // A file without write permission is shown read-only.
        const fs::path locked = work / "Locked.lbr";
        fs::copy_file(library, locked);
        ASSERT_TRUE(utils::SetFileReadOnly(locked.string(), true));
        const std::string readOnly = OpenLibrary(program, locked);
        EXPECT_TRUE(Contains(readOnly, "\"readOnly\":true")) << readOnly;
        ASSERT_EQ(program.Ask("focuspane overview"), "ok");
        EXPECT_EQ(program.Ask("cmd 37000"), "error disabled 37000");
        EXPECT_EQ(program.Ask("cmd 6037"), "error disabled 6037");
        EXPECT_EQ(program.Ask("cmd 57602"), "ok");  // Close
        program.Ask("state");
        program.Ask("state");
        ASSERT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);
    }

    // The global layout keeps the window: a wider overview stored there comes back too.
    std::string store = vexdesk_e2e::ReadText(folders.StoreFile());
    ASSERT_TRUE(Contains(store, "\"ZoomLevel\"=dword:00000001")) << store;
    store = std::regex_replace(store, std::regex("\"SplitterWidth\"=dword:[0-9a-f]+"), "\"SplitterWidth\"=dword:000000b4");
    {
        std::ofstream(folders.StoreFile(), std::ios::binary | std::ios::trunc) << store;
    }
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    const std::string restored =
        LibraryField(AskUntil([&] { return program.Ask("state"); }, "\"library\":{", 600, kLibraryPause));
    EXPECT_TRUE(Contains(restored, "\"symbols\":[\"Resistor\",\"Gain Block\",\"Motor\"]")) << restored;
    EXPECT_EQ(LibraryInt(restored, "current"), 1) << restored;
    EXPECT_EQ(LibraryInt(restored, "zoom"), 1) << restored;
    EXPECT_EQ(LibraryInt(restored, "splitter"), 180) << restored;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A symbol drawn from nothing: added in the overview, a polyline and a pin
// drawn in the editor, named, saved, and found again in the reopened file.
TEST(LibraryEndToEnd, ASymbolIsDrawnWithItsPinAndSaved)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("drawing");
    const fs::path library = CopyOfElectric(work);
    CChild program;
    const std::string opened = StartWithLibrary(program, library);
    ASSERT_TRUE(Contains(opened, kElectricSymbols)) << opened;

    ASSERT_EQ(program.Ask("focuspane overview"), "ok");
    ASSERT_EQ(program.Ask("key Ins"), "ok");
    EXPECT_EQ(LibraryInt(LibraryField(program.Ask("state")), "current"), 3);

    // At zoom 0 a pixel is a unit and the border's corner (0, 0) is at (100, 100).
    ASSERT_EQ(program.Ask("focuspane editor"), "ok");
    ASSERT_EQ(program.Ask("key L"), "ok");
    for (const char* at : {"120 120", "220 120", "220 220"}) {
        ASSERT_EQ(program.Ask(std::string("mouse press ") + at), "ok");
        ASSERT_EQ(program.Ask(std::string("mouse release ") + at), "ok");
    }
    ASSERT_EQ(program.Ask("key Esc"), "ok");
    std::string state = LibraryField(program.Ask("state"));
    EXPECT_EQ(LibraryInt(state, "symbolStates"), 2) << state;
    EXPECT_TRUE(Contains(state, "\"modified\":true")) << state;

    // The pin tool: a click right of the border opens the pin dialog.
    ASSERT_EQ(program.Ask("key P"), "ok");
    ASSERT_EQ(program.Ask("mouse move 350 200"), "ok");
    ASSERT_EQ(program.Ask("mouse press 350 200"), "ok");
    ASSERT_EQ(program.Ask("mouse release 350 200"), "ok");
    ASSERT_EQ(AskUntil([&] { return program.Ask("set 1117 A"); }, "ok", 600, kLibraryPause), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    state = LibraryField(AskUntil([&] { return program.Ask("state"); }, "\"symbolStates\":3", 600, kLibraryPause));
    EXPECT_EQ(LibraryInt(state, "symbolStates"), 3) << state;

    // A symbol needs a name to be saved.
    ASSERT_EQ(program.Ask("cmd 6035"), "ok");
    ASSERT_EQ(AskUntil([&] { return program.Ask("set 1117 Drawn"); }, "ok", 600, kLibraryPause), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    AskUntil([&] { return program.Ask("state"); }, "\"Drawn\"", 600, kLibraryPause);
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    state = LibraryField(AskUntil([&] { return program.Ask("state"); }, "\"modified\":false", 600, kLibraryPause));
    EXPECT_TRUE(Contains(state, "\"modified\":false")) << state;

    const std::string saved = vexdesk_e2e::ReadText(library);
    const std::size_t block = saved.find("symbol Drawn");
    ASSERT_NE(block, std::string::npos) << saved;
    const std::string drawn = saved.substr(block, saved.find("\n\n", block) - block);
    // Saving centres the border of 200 by 200 on the origin.
    EXPECT_TRUE(Contains(drawn, "border -100 -100 200 200")) << drawn;
    EXPECT_TRUE(Contains(drawn, "pin 200 0 100 0 A")) << drawn;
    EXPECT_TRUE(Contains(drawn, "polyline -80 -80 20 -80 20 20")) << drawn;

    ASSERT_EQ(program.Ask("cmd 57602"), "ok");  // Close
    AskUntil([&] { return program.Ask("state"); }, "\"library\":null", 600, kLibraryPause);
    const std::string reopened = OpenLibrary(program, library);
    EXPECT_TRUE(Contains(reopened, "\"symbols\":[\"Resistor\",\"Gain Block\",\"Motor\",\"Drawn\"]")) << reopened;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A rectangle dragged out with the mouse ends on release and stays when the
// next tool is chosen: one undo state of its own.
TEST(LibraryEndToEnd, ARectangleDraggedOutStays)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path library = CopyOfElectric(folders.Folder("rectangle"));
    CChild program;
    ASSERT_TRUE(Contains(StartWithLibrary(program, library), kElectricSymbols));
    ASSERT_EQ(program.Ask("focuspane overview"), "ok");
    ASSERT_EQ(program.Ask("key Ins"), "ok");
    ASSERT_EQ(program.Ask("focuspane editor"), "ok");
    ASSERT_EQ(program.Ask("key R"), "ok");
    for (const char* step : {"move 120 120", "press 120 120", "move 170 150", "move 220 180", "release 220 180"})
        ASSERT_EQ(program.Ask(std::string("mouse ") + step), "ok") << step;
    ASSERT_EQ(program.Ask("key L"), "ok");
    const std::string state = LibraryField(program.Ask("state"));
    EXPECT_EQ(LibraryInt(state, "symbolStates"), 2) << state;
    EXPECT_TRUE(Contains(state, "\"modified\":true")) << state;
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace

namespace {

// Export to PostScript asks the file, then the options (dialog 335); the
// whole library goes into one .ps that ghostscript renders. Symbol
// Properties opens from the overview only where the library may change.
TEST(LibraryEndToEnd, ExportToPostScriptAndSymbolPropertiesFromTheOverview)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("export");
    const fs::path library = work / "Electric.lbr";
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/Electric.lbr", library);
    const fs::path locked = work / "Locked.lbr";
    fs::copy_file(library, locked);
    ASSERT_TRUE(utils::SetFileReadOnly(locked.string(), true));
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ActivateLibraryFrame(program);
    ASSERT_TRUE(Contains(OpenLibrary(program, library), "\"Resistor\""));

    const auto dialogOpen = [&program](const std::string& marker) {
        return Contains(AskUntil([&] { return program.Ask("state"); }, marker, 200, kLibraryPause), marker);
    };
    const auto dialogClosed = [&program](const std::string& marker) {
        for (int i = 0; i < 200; ++i) {
            if (!Contains(program.Ask("state"), marker))
                return true;
            std::this_thread::sleep_for(kLibraryPause);
        }
        return false;
    };
    ASSERT_EQ(program.Ask("file " + (work / "symbols.txt").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 6070"), "ok");
    ASSERT_TRUE(dialogOpen("\"template\":335"));
    EXPECT_EQ(program.Ask("check 1229 1"), "ok");
    EXPECT_EQ(program.Ask("check 1174 1"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    ASSERT_TRUE(dialogClosed("\"template\":335"));
    program.Ask("state");
    const fs::path ps = work / "symbols.ps";
    ASSERT_TRUE(fs::exists(ps));
    const std::string text = vexdesk_e2e::ReadText(ps);
    EXPECT_TRUE(text.starts_with("%!PS-Adobe-3.0\n")) << text.substr(0, 100);
    EXPECT_TRUE(Contains(text, "(Symbol library Electric.lbr, 3 symbol\\050s\\051) show"));
    if (!utils::FindProgramOnPath("gs").empty()) {
        int exitCode = -1;
        ASSERT_TRUE(utils::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", ps.string()},
                                      0, utils::RunProcessWait, {}, &exitCode));
        EXPECT_EQ(exitCode, 0);
    }
    // The options are kept for the next export.
    EXPECT_TRUE(Contains(vexdesk_e2e::ReadText(folders.StoreFile()), "[Layout\\Dialogs\\LibraryExportPs]"));

    // Symbol Properties from the overview; Cancel leaves the library clean.
    // (Keys reach the program synchronously: a key that opened the dialog
    // would answer only once it closed.) Closed dialogs leave no window
    // active on a display without a window manager.
    ActivateLibraryFrame(program);
    ASSERT_EQ(program.Ask("focuspane overview"), "ok");
    ASSERT_EQ(program.Ask("cmd 6035"), "ok");
    ASSERT_TRUE(dialogOpen("\"template\":337"));
    EXPECT_EQ(program.Ask("press 2"), "ok");
    ASSERT_TRUE(dialogClosed("\"template\":337"));
    EXPECT_TRUE(Contains(LibraryField(program.Ask("state")), "\"modified\":false"));

    // Read-only: neither the command nor Enter opens it.
    ASSERT_TRUE(Contains(OpenLibrary(program, locked), "\"readOnly\":true"));
    ActivateLibraryFrame(program);
    ASSERT_EQ(program.Ask("focuspane overview"), "ok");
    EXPECT_EQ(program.Ask("cmd 6035"), "error disabled 6035");
    EXPECT_EQ(program.Ask("key Return"), "ok");
    EXPECT_FALSE(Contains(program.Ask("state"), "\"template\":337"));
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
