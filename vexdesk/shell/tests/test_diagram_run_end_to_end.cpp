// A problem drawn in a new diagram of a real vexdesk: its text written by
// Synchronize, edited and saved in the text window, taken back into the
// diagram when it gets the focus again, and run from the diagram with the
// real solver through the run file beside it.

#include "AnalysisEndToEnd.h"
#include "DiagramEndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kRunPause{100};

std::string AskState(e2e::CChild& program, const std::string& part, int tries = 300)
{
    return e2e::AskUntil([&] { return program.Ask("state"); }, part, tries, kRunPause);
}

// The title of the diagram's window ("kind":5) in a state line.
// The title of the first window of a kind (5 a diagram, 1 a problem text),
// with the modified mark it has at the moment.
std::string WindowTitle(const std::string& state, int kind)
{
    std::smatch m;
    const std::regex window("\\{\"title\":\"([^\"]*)\",\"kind\":" + std::to_string(kind) + ",");
    return std::regex_search(state, m, window) ? std::string(m[1]) : std::string();
}

std::string DiagramWindowTitle(const std::string& state)
{
    return WindowTitle(state, 5);
}

// The last row of the listing's table: time and the first printed value.
bool LastRow(const std::string& listing, double& time, double& value)
{
    std::istringstream lines(listing);
    std::string line;
    bool found = false;
    const std::regex row("^\\s*([-+0-9.e]+)\\s+([-+0-9.e]+)\\s*$");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (std::regex_match(line, m, row)) {
            time = std::stod(m[1]);
            value = std::stod(m[2]);
            found = true;
        }
    }
    return found;
}

TEST(DiagramRunEndToEnd, ADrawnProblemIsSynchronisedEditedAndRunFromTheDiagram)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path data = folders.DataFolder();
    fs::create_directories(data);
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk/submodels/basic.lbr", data / "basic.lbr");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";

    // File > New > Diagram named rc.
    std::string diagram = e2e::NewDiagram(program, "rc");
    ASSERT_FALSE(diagram.empty());
    ASSERT_TRUE(fs::exists(data / "rc.dia"));
    const e2e::DiagramClicks at(program);

    // E between the input and ground, R from the input to the output, C
    // from the output to ground.
    ASSERT_EQ(program.Ask("cmd 6138"), "ok");
    const struct {
        const char* symbol;
        int x;
        int y;
    } parts[] = {{"Voltage Source", 1000, 1000}, {"Resistor", 1600, 600}, {"Capacitor", 2400, 600}, {"Ground", 1000, 1600}};
    for (const auto& part : parts) {
        ASSERT_EQ(program.Ask(std::string("place basic ") + part.symbol), "ok") << part.symbol;
        at(part.x, part.y);
    }
    ASSERT_EQ(program.Ask("cmd 6039"), "ok");
    at.Links({{{1000, 800}, {1000, 600}, {1400, 600}},
              {{1800, 600}, {2200, 600}},
              {{2600, 600}, {2600, 1500}, {1000, 1500}},
              {{1000, 1200}, {1000, 1500}}});
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(e2e::SegmentCount(diagram, "links"), 6) << diagram;

    // Synchronize, preset to the text from the diagram: the text is written.
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    const std::string asked = AskState(program, "\"title\":\"Diagram vs. Text Synchronization\"", 50);
    EXPECT_TRUE(e2e::Contains(asked, "\"1229\":{\"text\":\"Update Text according to Diagram\",\"enabled\":true,"
                                     "\"checked\":true}"))
        << asked;
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    AskState(program, "{\"title\":\"rc.prb*\",\"kind\":1,\"active\":true}", 50);
    EXPECT_EQ(program.Ask("doctext"), "\"*: \\r\\n*SYSTEM;\\r\\nE1 1;\\r\\nR1 1-2;\\r\\nC1 2;\\r\\n*END;\\r\\n\"");

    // The values and a transient analysis typed into the text, which is saved.
    e2e::TypeAt(program, {{"2 4", " = (time > 0)"},
                          {"3 6", " = 1k"},
                          {"4 4", " = 1u"},
                          {"5 0", "*TR;\\nTR 0 1m;\\nPRINT V.C1;\\nRUN;\\n"}});
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    const std::string saved =
        e2e::AskUntil([&] { return e2e::ReadText(data / "rc.prb"); }, "TR 0 1m", 50, kRunPause);
    ASSERT_TRUE(e2e::Contains(saved, "R1 1-2 = 1k;")) << saved;

    // Back in the diagram, which takes the values from the newer text.
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    const std::string title = DiagramWindowTitle(program.Ask("state"));
    ASSERT_FALSE(title.empty());
    ASSERT_EQ(program.Ask("window " + title), "ok");
    diagram = e2e::WaitForDiagram(program, "\"value\":\"1u\"");
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R1\",\"value\":\"1k\",\"symbol\":\"Resistor\"}")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"C1\",\"value\":\"1u\",\"symbol\":\"Capacitor\"}")) << diagram;

    // F5 from the diagram runs the run file; the related text stays as it was.
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    AskState(program, "{\"title\":\"rc.o\",\"kind\":3,\"active\":true}");
    EXPECT_TRUE(fs::exists(data / "rc.diaprb"));
    EXPECT_EQ(e2e::ReadText(data / "rc.prb"), saved);
    double time = 0;
    double value = 0;
    ASSERT_TRUE(LastRow(e2e::ReadText(data / "rc.o"), time, value)) << e2e::ReadText(data / "rc.o");
    EXPECT_NEAR(time, 1e-3, 1e-9);
    EXPECT_NEAR(value, 1 - std::exp(-1.0), 1e-3);

    // Ctrl+F5's command opens the plot as well.
    ASSERT_EQ(program.Ask("window " + DiagramWindowTitle(program.Ask("state"))), "ok");
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    const std::string plotted = AskState(program, "{\"title\":\"Plot: rc.o\",\"kind\":4");
    EXPECT_TRUE(e2e::Contains(plotted, "{\"title\":\"Plot: rc.o\",\"kind\":4")) << plotted;
    EXPECT_EQ(e2e::ReadText(data / "rc.prb"), saved);

    // Closing the diagram's window takes the run file with it.
    ASSERT_EQ(program.Ask("window " + DiagramWindowTitle(program.Ask("state"))), "ok");
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("cmd 57602"), "ok");
    e2e::AskUntil([&] { return fs::exists(data / "rc.diaprb") ? std::string("there") : std::string("gone"); }, "gone",
                  50, kRunPause);
    EXPECT_FALSE(fs::exists(data / "rc.diaprb"));
    EXPECT_EQ(e2e::ReadText(data / "rc.prb"), saved);

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// An analysis chosen in the diagram window goes into the related text, which
// is created for the command and read without a window: no text window can
// take the focus and regenerate the text under the open analysis sheet.
TEST(DiagramRunEndToEnd, AnAnalysisChosenInTheDiagramReachesItsNewText)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "diagrams");
    ASSERT_FALSE(fs::exists(work / "rc.prb"));

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    e2e::WaitForDiagram(program, "\"diagram\":{");

    // A user asked whether to regenerate the text would say Yes.
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 6003"), "ok");
    e2e::WaitForDialog(program, "Nonlinear Analysis");
    // No text window opened for the command that could take the focus.
    const std::string shown = program.Ask("state");
    EXPECT_EQ(WindowTitle(shown, 1), "") << shown;
    e2e::WaitForDialog(program, "Nonlinear Analysis");
    ASSERT_EQ(program.Ask("set 1131 5m"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    e2e::WaitForNoDialog(program);
    const std::string text =
        e2e::AskUntil([&] { return e2e::ReadText(work / "rc.prb"); }, "TR 0 5m", 100, kRunPause);
    EXPECT_TRUE(e2e::Contains(text, "*TR;")) << text;
    EXPECT_TRUE(e2e::Contains(text, "TR 0 5m;")) << text;
    const std::string state = program.Ask("state");
    EXPECT_FALSE(e2e::Contains(state, "differs from the related diagram")) << state;
    EXPECT_FALSE(e2e::Contains(state, "The analysis was not written")) << state;
    EXPECT_FALSE(e2e::Contains(state, "{\"title\":\"rc.prb\",\"kind\"")) << state;

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

}  // namespace
