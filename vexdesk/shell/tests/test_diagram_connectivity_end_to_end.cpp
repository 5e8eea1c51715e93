// The diagram window's connectivity in a real vexdesk, by keys and mouse:
// turns, mirrors and drags leave every pin on its net, a part dropped onto
// another's place says so, a drawing whose labels join nets named apart is
// not run, and a pin connected to nothing is told at the run.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"
#include "language/ParserHost.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/diagram/tests/DiagramTestWindow.h"
#include "vexdesk/diagram/tests/GeneratedNetlist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

struct At {
    int x = 0;
    int y = 0;
};

// The "nets" list of the diagram field: for each pin, the first pin of its
// net.
std::string Nets(const std::string& diagram)
{
    std::smatch m;
    return std::regex_search(diagram, m, std::regex("\"nets\":\\[([0-9,]*)\\]")) ? std::string(m[1]) : "none";
}

// The "boxes" list of a state line.
std::string Boxes(const std::string& state)
{
    const std::size_t start = state.find("\"boxes\":[");
    return start == std::string::npos ? std::string() : state.substr(start, state.find("],\"dialogs\"") - start);
}

// Closes vexdesk, its documents unsaved; answers its exit code.
int CloseUnsaved(e2e::CChild& program)
{
    program.Ask("answer 7");
    program.Ask("close");
    return program.Wait();
}

// A press, moves on the way and the release, at diagram points.
void Drag(e2e::CChild& program, At from, At to)
{
    const std::string now = e2e::DiagramField(program.Ask("state"));
    const auto at = [&](At p) {
        return std::to_string(p.x / 10 - e2e::DiagramInt(now, "scrollX")) + " " +
               std::to_string(p.y / 10 - e2e::DiagramInt(now, "scrollY"));
    };
    ASSERT_EQ(program.Ask("mouse press " + at(from)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at({(from.x + to.x) / 2, (from.y + to.y) / 2})), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(to)), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(to)), "ok");
}

// The common-emitter stage: the transistor mirrored with X and Y, the
// emitter resistor turned with R, the collector resistor's pins swapped by
// X, and drags; no net joins another, none is cut. Judged by the editor's
// list of nets and, apart from it, by the netlist of the drawing saved after
// each step.
TEST(DiagramConnectivityEndToEnd, TurnsMirrorsAndDragsKeepEveryPinOnItsNet)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = folders.Folder("stage");
    for (const auto& entry : fs::directory_iterator(fs::path(MORVEX_SOURCE_DIR) / "examples"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), work / entry.path().filename());
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "vexdesk/submodels/basic.lbr", work / "basic.lbr");
    // The saved drawing's parts bound to their submodels, as in the program.
    diagram_test::CModelFolderEnvironment environment(work.string());
    vexdesk::CInfoCaches caches(environment);
    const CParserHostScope host(&caches);
    const vexdesk::CDiagramSources sources(caches, environment);
    const std::string path = (work / "ce_amplifier.dia").string();
    const vexdesk_test::GeneratedNetlist netlist = vexdesk_test::NetlistOfText(e2e::ReadText(path), path);
    ASSERT_NE(vexdesk_test::Lines(netlist).find("Q1.3 net"), std::string::npos) << netlist.text;
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {path}));
    std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"Q1\"");
    const std::string nets = Nets(diagram);
    ASSERT_NE(nets, "none") << diagram;
    const e2e::DiagramClicks at(program);

    struct Step {
        const char* what;
        At part;
        const char* key;
        At dragTo;
    };
    const Step steps[] = {
        {"Q1 mirrored", {3200, -2500}, "X", {}},
        {"Re turned", {3300, -1700}, "R", {}},
        {"Q1 mirrored upside down", {3200, -2500}, "Y", {}},
        {"Rc mirrored", {3300, -3400}, "X", {}},
        {"Re turned again", {3300, -1700}, "R", {}},
        {"Re dragged down", {3300, -1700}, nullptr, {3300, -1600}},
        {"Q1 dragged right", {3200, -2500}, nullptr, {3300, -2500}},
    };
    for (const Step& step : steps) {
        at(step.part.x, step.part.y);
        diagram = e2e::DiagramField(program.Ask("state"));
        ASSERT_EQ(e2e::DiagramInt(diagram, "selection"), 1) << step.what << " " << diagram;
        if (step.key)
            ASSERT_EQ(program.Ask(std::string("key ") + step.key), "ok");
        else
            Drag(program, step.part, step.dragTo);
        diagram = e2e::DiagramField(program.Ask("state"));
        EXPECT_EQ(Nets(diagram), nets) << step.what << " " << diagram;
        EXPECT_TRUE(e2e::Contains(diagram, "\"markers\":[]")) << step.what << " " << diagram;
        ASSERT_EQ(program.Ask("cmd 57603"), "ok");  // Save
        e2e::WaitForDiagram(program, "\"modified\":false");
        const vexdesk_test::GeneratedNetlist saved = vexdesk_test::NetlistOfText(e2e::ReadText(path), path);
        EXPECT_EQ(saved, netlist) << step.what << "\n" << saved.text;
    }
    // Every edit was made: none was taken back.
    EXPECT_EQ(Boxes(program.Ask("state")), "\"boxes\":[");
    EXPECT_EQ(CloseUnsaved(program), 0);
}

// The RC drawing: R1 turned four times and dragged down keeps its pins on
// the input and the output; a second resistor dropped onto R1 says so.
TEST(DiagramConnectivityEndToEnd, FourTurnsAndADragKeepAResistorWiredAndAPartDroppedOnItSaysSo)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "turns");
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"R1\"");
    const std::string nets = Nets(diagram);
    const e2e::DiagramClicks at(program);
    at(1000, -1000);
    for (int turn = 0; turn < 4; ++turn)
        ASSERT_EQ(program.Ask("key R"), "ok");
    Drag(program, {1000, -1000}, {1000, -900});
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[0,0,0,0],[1000,-900,0,0]")) << diagram;
    EXPECT_EQ(Nets(diagram), nets) << diagram;
    EXPECT_EQ(Boxes(program.Ask("state")), "\"boxes\":[");

    ASSERT_EQ(program.Ask("place rc Resistor"), "ok");
    at(1000, -900);
    const std::string state = e2e::AskUntil([&] { return program.Ask("state"); }, "dropped onto", 100,
                                            e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(state, "R2 was dropped onto the place of R1: the two overlap, and their pins that meet "
                                     "are joined. Move it off, or undo the placing."))
        << Boxes(state);
    ASSERT_EQ(program.Ask("cmd 6039"), "ok");
    EXPECT_EQ(CloseUnsaved(program), 0);
}

// F5 on a drawing whose second label lies on the first one's wire is
// refused, naming the label and both nets.
TEST(DiagramConnectivityEndToEnd, ARunRefusesLabelsThatJoinNetsNamedApart)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "runs");
    {
        std::ofstream(work / "rc.dia", std::ios::app) << "label 1800 -1000 0 \"mid\" 1 0 -160\n";
    }
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"R1\"");
    EXPECT_TRUE(e2e::Contains(diagram, "The node has been already named as 'out'")) << diagram;
    e2e::Click(program, 5, 5);
    ASSERT_EQ(program.Ask("key F5"), "ok");
    const std::string state =
        e2e::AskUntil([&] { return program.Ask("state"); }, "is not run", 200, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(state, "The diagram is not run: the drawing joins nets named apart, each label below "
                                     "lying on a net of another name:\\nlabel 'mid' on net 'out'"))
        << Boxes(state);
    EXPECT_FALSE(fs::exists(work / "rc.o"));
    CloseUnsaved(program);
}

// Run & Plot on the RC drawing whose capacitor lost its ground link runs, and
// says which pin is connected to nothing, in a box and in the run's text
// that the listing repeats.
TEST(DiagramConnectivityEndToEnd, ARunTellsOfAPinConnectedToNothing)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "open");
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"R1\"");
    const int links = e2e::SegmentCount(diagram, "links");
    const e2e::DiagramClicks at(program);
    at(2000, 550);
    diagram = e2e::DiagramField(program.Ask("state"));
    ASSERT_EQ(e2e::DiagramInt(diagram, "selection"), 1) << diagram;
    ASSERT_EQ(program.Ask("key Delete"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(e2e::SegmentCount(diagram, "links"), links - 1) << diagram;
    // The box stays up as a real one: behind it neither the run's copy of
    // the text nor the text opened for the run shows as a window.
    // Run Analysis & Plot, which Ctrl+F5 gives: a key would wait for the box.
    ASSERT_EQ(program.Ask("hold"), "ok");
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    const std::string state =
        e2e::AskUntil([&] { return program.Ask("state"); }, "connected to nothing", 300, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(state, "The diagram is run with these pins connected to nothing:\\npin b of C1"))
        << Boxes(state);
    const std::size_t listed = state.find("\"windows\":[");
    const std::string windows = state.substr(listed, state.find("],\"activeViewKind\"") - listed);
    EXPECT_FALSE(e2e::Contains(state.substr(0, listed), "diaprb")) << state.substr(0, listed);
    for (const char* text : {"rc.diaprb", "rc.prb"}) {
        const std::size_t at = windows.find(std::string("{\"title\":\"") + text);
        if (at != std::string::npos)
            EXPECT_TRUE(e2e::Contains(windows.substr(at, windows.find('}', at) - at), "\"hidden\":true"))
                << text << ": " << windows;
    }
    ASSERT_EQ(program.Ask("release"), "ok");
    const std::string run =
        e2e::AskUntil([&] { return e2e::ReadText(work / "rc.diaprb"); }, "connected to nothing", 100,
                      e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(run, ": pin b of C1 is connected to nothing")) << run;

    CloseUnsaved(program);
}

}  // namespace
