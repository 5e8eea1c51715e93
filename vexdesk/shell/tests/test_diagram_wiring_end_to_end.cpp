// The RC drawing's wiring under the user's presses in a real vexdesk: a link
// dragged by its middle stays joined to the label and the pin at its ends,
// a press on a label's name takes the label (a drag moves it, Ctrl and a
// drag copy it as out1), and Ctrl and a drag on a part that is not selected
// copy it. Judged by the editor's list of nets and, apart from it, by the
// netlist of the drawing saved after each step.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"
#include "language/ParserHost.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/diagram/tests/DiagramTestWindow.h"
#include "vexdesk/diagram/tests/GeneratedNetlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

struct At {
    int x = 0;
    int y = 0;
};

std::string Nets(const std::string& diagram)
{
    std::smatch m;
    return std::regex_search(diagram, m, std::regex("\"nets\":\\[([0-9,]*)\\]")) ? std::string(m[1]) : "none";
}

// A press, moves on the way and the release, at diagram points, with the
// modifiers (" ctrl") held.
void Drag(e2e::CChild& program, At from, At to, const std::string& modifiers = {})
{
    const std::string now = e2e::DiagramField(program.Ask("state"));
    const auto at = [&](At p) {
        return std::to_string(p.x / 10 - e2e::DiagramInt(now, "scrollX")) + " " +
               std::to_string(p.y / 10 - e2e::DiagramInt(now, "scrollY")) + modifiers;
    };
    ASSERT_EQ(program.Ask("mouse press " + at(from)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at({(from.x + to.x) / 2, (from.y + to.y) / 2})), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(to)), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(to)), "ok");
}

// The saved drawing's netlist without the statements of the copies named.
std::vector<std::string> SavedTerminals(e2e::CChild& program, const std::string& path,
                                        const std::vector<std::string>& copies)
{
    EXPECT_EQ(program.Ask("cmd 57603"), "ok");  // Save
    e2e::WaitForDiagram(program, "\"modified\":false");
    std::vector<std::string> terminals;
    for (const std::string& line : vexdesk_test::NetlistOfText(e2e::ReadText(path), path).terminals) {
        bool copy = false;
        for (const std::string& name : copies)
            copy = copy || line.rfind(name + ".", 0) == 0;
        if (!copy)
            terminals.push_back(line);
    }
    return terminals;
}

TEST(DiagramWiringEndToEnd, LinkMiddlesLabelNamesAndCtrlDragsKeepTheNets)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "wiring");
    diagram_test::CModelFolderEnvironment environment(work.string());
    vexdesk::CInfoCaches caches(environment);
    const CParserHostScope host(&caches);
    const vexdesk::CDiagramSources sources(caches, environment);
    const std::string path = (work / "rc.dia").string();
    const std::vector<std::string> netlist = vexdesk_test::NetlistOfText(e2e::ReadText(path), path).terminals;
    ASSERT_FALSE(netlist.empty());
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {path}));
    std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"R1\"");
    const std::string nets = Nets(diagram);
    ASSERT_NE(nets, "none") << diagram;
    const e2e::DiagramClicks at(program);

    // The link from label "in" to R1's left pin, pressed in its middle and
    // dragged 500 down: R1's pin reaches it by a link of its own, the label
    // by the input's wire.
    Drag(program, {600, -1000}, {600, -500});
    std::string state = program.Ask("state");
    diagram = e2e::DiagramField(state);
    EXPECT_TRUE(e2e::Contains(diagram, "[800,-1000,800,-500]")) << diagram;
    EXPECT_FALSE(e2e::Contains(diagram, "[400,-1000,800,-1000]")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[0,0,0,0],[1000,-1000,0,0]")) << diagram;
    EXPECT_EQ(Nets(diagram), nets) << diagram;
    EXPECT_TRUE(e2e::Contains(state, "\"boxes\":[]")) << state;
    EXPECT_EQ(SavedTerminals(program, path, {}), netlist);

    // A click on the name of label "out" (at 1600, -1000, its name above
    // the stub) takes the label; a drag from there moves it 500 up.
    at(1610, -1140);
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(e2e::DiagramInt(diagram, "selection"), 1) << diagram;
    Drag(program, {1610, -1140}, {1610, -1640});
    state = program.Ask("state");
    diagram = e2e::DiagramField(state);
    EXPECT_TRUE(e2e::Contains(diagram, "\"labels\":[\"in\",\"out\"]")) << diagram;
    EXPECT_EQ(Nets(diagram), nets) << diagram;
    EXPECT_TRUE(e2e::Contains(state, "\"boxes\":[]")) << state;
    EXPECT_EQ(SavedTerminals(program, path, {}), netlist);

    // Ctrl and a drag from its name copy it, named out1.
    at(3000, -3000);
    Drag(program, {1610, -1640}, {1610, -2640}, " ctrl");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"labels\":[\"in\",\"out\",\"out1\"]")) << diagram;

    // Ctrl and a drag on R1, not selected, copy it.
    at(3000, -3000);
    Drag(program, {1000, -1000}, {1000, -2000}, " ctrl");
    state = program.Ask("state");
    diagram = e2e::DiagramField(state);
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[0,0,0,0],[1000,-1000,0,0],[2000,0,0,0],[0,1000,0,0],"
                                       "[2000,1000,0,0],[1000,-2000,0,0]]"))
        << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R2\"")) << diagram;
    EXPECT_TRUE(e2e::Contains(state, "\"boxes\":[]")) << state;
    EXPECT_EQ(SavedTerminals(program, path, {"R2"}), netlist);

    program.Ask("answer 7");
    program.Ask("close");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
