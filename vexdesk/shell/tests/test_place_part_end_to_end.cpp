// The Place Part window of a real vexdesk: the Part command shows it, a
// symbol chosen there is placed by clicks in the diagram, and the window's
// tree comes back as it was after a restart.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace e2e = vexdesk_e2e;

constexpr std::chrono::milliseconds kPlacePause{50};

int PlaceStateInt(const std::string& state, const std::string& name)
{
    std::smatch m;
    return std::regex_search(state, m, std::regex("\"" + name + "\":(-?\\d+)")) ? std::stoi(m[1]) : -999;
}

// The "placePart" object of a state line (it holds no nested object).
std::string PlacePartField(const std::string& state)
{
    const std::size_t start = state.find("\"placePart\":{");
    if (start == std::string::npos)
        return {};
    const std::size_t end = state.find('}', start);
    return state.substr(start, end - start + 1);
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(PlacePartEndToEnd, PartsArePlacedFromTheWindowAndItsTreeSurvivesARestart)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = folders.Folder("parts");
    const std::string fixture = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/rc_lowpass/";
    std::filesystem::copy_file(fixture + "rc_lowpass.dia", work / "rc.dia");
    std::filesystem::copy_file(fixture + "rc.lbr", work / "rc.lbr");
    const std::string programSubmodels =
        std::filesystem::path(VEXDESK_PROGRAM).parent_path().string() + "/submodels";
    std::string selected;
    {
        e2e::CChild program;
        ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
        std::string state = e2e::AskUntil([&] { return program.Ask("state"); }, "\"diagram\":{", 600, kPlacePause);
        ASSERT_TRUE(e2e::Contains(state, "\"diagram\":{")) << state;
        EXPECT_TRUE(e2e::Contains(PlacePartField(state), "\"shown\":false")) << state;
        const int scrollX = PlaceStateInt(state, "scrollX");
        const int scrollY = PlaceStateInt(state, "scrollY");

        ASSERT_EQ(program.Ask("cmd 6138"), "ok");
        state = program.Ask("state");
        EXPECT_TRUE(e2e::Contains(PlacePartField(state), "\"shown\":true")) << state;
        EXPECT_EQ(PlaceStateInt(state, "mode"), 4) << state;
        EXPECT_EQ(program.Ask("place basic Transistor"), "error no symbol basic Transistor");
        ASSERT_EQ(program.Ask("place basic R"), "ok");
        state = program.Ask("state");
        EXPECT_TRUE(e2e::Contains(PlacePartField(state), "\"chosen\":\"Resistor\"")) << state;
        selected = programSubmodels + "\\\\basic";
        EXPECT_TRUE(e2e::Contains(PlacePartField(state), "\"branch\":\"" + selected + "\"")) << state;

        // Two clicks right of the filter, a pixel being 10 units at zoom 0.
        for (const int y : {-500, 500}) {
            const std::string at = std::to_string(3500 / 10 - scrollX) + " " + std::to_string(y / 10 - scrollY);
            ASSERT_EQ(program.Ask("mouse press " + at), "ok");
            ASSERT_EQ(program.Ask("mouse release " + at), "ok");
        }
        state = program.Ask("state");
        // The parts' entries end with their symbol.
        EXPECT_EQ(CountOf(state, "\"symbol\":\"Resistor\"}"), 3) << state;
        EXPECT_EQ(PlaceStateInt(state, "undoIndex"), 2) << state;

        ASSERT_EQ(program.Ask("cmd 57603"), "ok");  // Save
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"modified\":false", 600, kPlacePause);
        ASSERT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
    }
    EXPECT_EQ(CountOf(e2e::ReadText(work / "rc.dia"), "part \"basic\" Resistor"), 2);

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    e2e::AskUntil([&] { return program.Ask("state"); }, "\"diagram\":{", 600, kPlacePause);
    ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    const std::string state = program.Ask("state");
    const std::string window = PlacePartField(state);
    EXPECT_TRUE(e2e::Contains(window, "\"shown\":true")) << state;
    EXPECT_TRUE(e2e::Contains(window, "\"branch\":\"" + selected + "\"")) << state;
    EXPECT_TRUE(e2e::Contains(window, "\"symbols\":[\"Resistor\",\"Inductor\"")) << state;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// The numbers of an array field of the window's state ("rect", "viewRect").
std::vector<int> PlaceRect(const std::string& window, const std::string& name)
{
    std::smatch m;
    if (!std::regex_search(window, m, std::regex("\"" + name + "\":\\[(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)\\]")))
        return {};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// A new user's first Place Part: beside the sheet with a library's symbols
// listed; closed, it stays closed through a run until Part is chosen again.
TEST(PlacePartEndToEnd, TheWindowStandsBesideTheSheetListsSymbolsAndStaysClosed)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = folders.Folder("first");
    for (const char* name : {"rc_lowpass.dia", "rc_lowpass.prb"})
        std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name, work / name);
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc_lowpass.dia").string()}));
    std::string state = e2e::AskUntil([&] { return program.Ask("state"); }, "\"diagram\":{", 600, kPlacePause);
    ASSERT_TRUE(e2e::Contains(state, "\"diagram\":{")) << state;

    ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    state = program.Ask("state");
    std::string window = PlacePartField(state);
    EXPECT_TRUE(e2e::Contains(window, "\"shown\":true")) << window;
    EXPECT_TRUE(e2e::Contains(window, "\"symbols\":[\"Resistor\"")) << window;
    const std::vector<int> rect = PlaceRect(window, "rect");
    const std::vector<int> view = PlaceRect(window, "viewRect");
    ASSERT_EQ(rect.size(), 4u) << window;
    ASSERT_EQ(view.size(), 4u) << window;
    const int middleX = (view[0] + view[2]) / 2;
    const int middleY = (view[1] + view[3]) / 2;
    EXPECT_FALSE(rect[0] <= middleX && middleX < rect[2] && rect[1] <= middleY && middleY < rect[3]) << window;

    // Closed from its own window (Escape, as its close box): the part tool
    // ends with it.
    ASSERT_EQ(program.Ask("window Place Part"), "ok");
    // The key goes to the window with the input focus, which follows the
    // activation in the display's own time.
    const std::string placeActive = "\"activeWindow\":{\"title\":\"Place Part\"";
    ASSERT_TRUE(e2e::Contains(e2e::AskUntil([&] { return program.Ask("state"); }, placeActive, e2e::kPatientTries, kPlacePause),
                              placeActive));
    ASSERT_EQ(program.Ask("syskey Escape"), "ok");
    state = e2e::AskUntil([&] { return program.Ask("state"); }, "\"shown\":false", 100, kPlacePause);
    EXPECT_TRUE(e2e::Contains(PlacePartField(state), "\"shown\":false")) << state;
    EXPECT_EQ(PlaceStateInt(state, "mode"), 0) << state;

    // A run brings up the plot; back in the diagram the window stays closed.
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    const std::string plot = "{\"title\":\"Plot: rc_lowpass.o\",\"kind\":4,\"active\":true}";
    ASSERT_TRUE(e2e::Contains(e2e::AskUntil([&] { return program.Ask("state"); }, plot, 300, kPlacePause), plot));
    ASSERT_EQ(program.Ask("window Problem rc_lowpass (RC low-pass filter driven by a 2 ms pulse)"), "ok");
    state = e2e::AskUntil([&] { return program.Ask("state"); }, "\"activeViewKind\":5", 100, kPlacePause);
    EXPECT_TRUE(e2e::Contains(PlacePartField(state), "\"shown\":false")) << state;

    // Part asks for it again.
    ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    EXPECT_TRUE(e2e::Contains(PlacePartField(program.Ask("state")), "\"shown\":true"));
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

}  // namespace
