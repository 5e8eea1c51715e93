// A submodel's text and diagram reached from the text's right-click menu and
// from Insert Submodel, the Diagram command of result windows, and an
// exported archive whose diagram opens elsewhere with all its symbols.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"
#include "utils/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace e2e = vexdesk_e2e;
using e2e::AskUntil;
using e2e::CChild;
using e2e::Contains;

constexpr std::chrono::milliseconds kPause(20);

const char* const kProblem =
    "*:Halves\n"
    "*SYSTEM;\n"
    "DEFMAC :: Local half\n"
    "half a, b;\n"
    "RX a, b = 1k;\n"
    "EO@;\n"
    "X1 > @half in, 0;\n"
    "E1 in = 1;\n"
    "*END;\n";

std::string State(CChild& program) { return program.Ask("state"); }

std::string WaitFor(CChild& program, const std::string& part)
{
    return AskUntil([&] { return State(program); }, part, 300, kPause);
}

// Chooses the item in the text's right-click menu over the caret, once the
// menu is open.
std::string ChooseInTextMenu(CChild& program, const std::string& item)
{
    if (program.Ask("textmenu") != "ok")
        return "no menu";
    return AskUntil([&] { return program.Ask("popup " + item); }, "ok", 300, kPause);
}

// The work folder: the problem with its local submodel, its diagram with
// the diagram's library, its listing, and a listing without a diagram.
fs::path MakeWork(const e2e::CIsolatedFolders& folders)
{
    const fs::path work = e2e::CopyRcDiagram(folders, "work");
    fs::rename(work / "rc.dia", work / "halves.dia");
    std::ofstream(work / "halves.prb") << kProblem;
    // Of one time, neither the text nor its diagram updates the other when
    // it gets the focus, whichever window gets it first.
    fs::last_write_time(work / "halves.dia", fs::last_write_time(work / "halves.prb"));
    std::ofstream(work / "halves.o") << "plain listing\n";
    std::ofstream(work / "lone.o") << "a listing without a diagram\n";
    return work;
}

// The program on the problem of a work folder of its own.
class SubmodelViewsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::HaveVirtualDisplay())
            GTEST_SKIP() << e2e::kNoVirtualDisplay;
        work = MakeWork(folders);
        ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "halves.prb").string()}));
        ASSERT_TRUE(Contains(WaitFor(program, "\"title\":\"halves.prb\""), "halves.prb"));
    }

    e2e::CIsolatedFolders folders;
    fs::path work;
    CChild program;
};

// The program ends well even with the read-only window still open over it.
void CloseWithTheViewerOpen(CChild& program)
{
    const std::string state = WaitFor(program, "\"template\":346");
    EXPECT_TRUE(Contains(state, "{\"title\":\"Submodel Text\",\"template\":346,\"modal\":true")) << state;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(SubmodelViewsEndToEnd, TheTextMenuShowsTheSubmodelsText)
{
    // Over X1.
    program.Ask("caret 6 1");
    ASSERT_EQ(ChooseInTextMenu(program, "View text of submodel 'half'"), "ok");
    CloseWithTheViewerOpen(program);
}

TEST_F(SubmodelViewsEndToEnd, InsertSubmodelsButtonShowsThePickedSubmodelsText)
{
    ASSERT_EQ(program.Ask("cmd 6191"), "ok");
    WaitFor(program, "\"title\":\"Insert Submodel\"");
    EXPECT_EQ(program.Ask("set 1116 half"), "ok");
    EXPECT_EQ(program.Ask("press 6124"), "ok");
    CloseWithTheViewerOpen(program);
}

TEST_F(SubmodelViewsEndToEnd, SubmodelDiagramAndTheResultWindowsDiagram)
{
    // A local submodel's diagram is its text's.
    program.Ask("caret 6 1");
    ASSERT_EQ(ChooseInTextMenu(program, "Edit Diagram of submodel 'half'"), "ok");
    const std::string diagram = e2e::WaitForDiagram(program, "\"symbol\":\"Resistor\"");
    EXPECT_TRUE(Contains(diagram, "{\"name\":\"R1\",\"value\":\"1k\",\"symbol\":\"Resistor\"}")) << diagram;

    // The result window's Diagram brings the open diagram back to the front.
    ASSERT_EQ(program.Ask("window halves.prb"), "ok");
    WaitFor(program, "\"activeViewKind\":1");
    ASSERT_EQ(program.Ask("cmd 6208"), "ok");
    WaitFor(program, "\"activeViewKind\":3");
    ASSERT_EQ(program.Ask("cmd 6206"), "ok");
    std::string state = WaitFor(program, "\"activeViewKind\":5");
    EXPECT_TRUE(Contains(state, "\"activeViewKind\":5")) << state;

    // A listing without a diagram: told, and nothing opens.
    ASSERT_EQ(program.Ask("file " + (work / "lone.o").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    WaitFor(program, "\"activeViewKind\":3");
    ASSERT_EQ(program.Ask("cmd 6206"), "ok");
    state = WaitFor(program, "Failed to open document");
    EXPECT_TRUE(Contains(state, "Failed to open document:\\n" + (work / "lone.dia").string() +
                                    "\\nNo such file or directory"))
        << state;
    EXPECT_TRUE(Contains(state, "\"activeViewKind\":3")) << state;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST(SubmodelExportEndToEnd, AnExportedDiagramOpensElsewhereWithAllItsSymbols)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    if (utils::FindProgramOnPath("cabextract").empty())
        GTEST_SKIP() << "cabextract is not installed";
    const std::string data = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/";
    e2e::CIsolatedFolders folders;
    // One library in a sub-folder of the problem's folder, one in a model
    // folder: neither would be beside the diagram after a plain copy.
    const std::string models = folders.Folder("models");
    fs::copy_file(data + "Electric.lbr", models + "/Electric.lbr");
    fs::create_directories(fs::path(folders.StoreFile()).parent_path());
    std::ofstream(folders.StoreFile()) << "[Settings\\Dirs]\n\"ModelCount\"=dword:00000002\n\"Model1\"=\"" << models
                                       << "\"\n";
    const fs::path work = folders.Folder("work");
    fs::create_directories(work / "symbols");
    fs::copy_file(data + "rc_lowpass/rc.lbr", work / "symbols/rc.lbr");
    std::ofstream(work / "drive.prb") << "*:Drive\n*SYSTEM;\nR1 a, 0 = 1k;\n*END;\n";
    std::ofstream(work / "drive.dia", std::ios::binary) << "title \"drive\"\n"
                                                           "part \"rc\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                                           "part \"Electric\" Motor 2000 0 0 \"M1\" 1 150 0 \"\" 1 150 100\n"
                                                           "part \"rc\" Ground 0 1000 0\n";
    fs::last_write_time(work / "drive.dia", fs::last_write_time(work / "drive.prb"));
    const std::string out = folders.Folder("elsewhere");
    {
        CChild program;
        ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "drive.prb").string()}));
        WaitFor(program, "\"title\":\"drive.prb\"");
        ASSERT_EQ(program.Ask("cmd 6068"), "ok");
        WaitFor(program, "Export of Problem or Submodel");
        EXPECT_EQ(program.Ask("check 1229 1"), "ok");
        EXPECT_EQ(program.Ask("press 1"), "ok");
        const std::string exported = WaitFor(program, "sucessfully exported");
        EXPECT_TRUE(Contains(exported, "sucessfully exported")) << exported;
        ASSERT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);
    }
    ASSERT_EQ(std::system(("cabextract -q -d '" + out + "' '" + (work / "drive.cab").string() + "' >/dev/null").c_str()),
              0);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Electric.lbr", "drive.dia", "drive.prb", "rc.lbr"}));

    // Elsewhere: no model folders, and the originals gone.
    fs::remove(folders.StoreFile());
    fs::remove_all(models);
    fs::remove_all(work);
    CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {out + "/drive.dia"}));
    const std::string diagram = e2e::WaitForDiagram(program, "\"symbol\":\"Motor\"");
    EXPECT_TRUE(Contains(diagram, "{\"name\":\"M1\",\"value\":\"\",\"symbol\":\"Motor\"}")) << diagram;
    EXPECT_TRUE(Contains(diagram, "{\"name\":\"R1\",\"value\":\"1k\",\"symbol\":\"Resistor\"}")) << diagram;
    EXPECT_TRUE(Contains(diagram, "\"modified\":false")) << diagram;
    const std::string state = State(program);
    EXPECT_FALSE(Contains(state, "\"template\":394")) << state;
    EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
