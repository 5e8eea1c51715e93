// The diagram window's commands in a real vexdesk: the right button's menu
// over a part opening its dialog, copy into a second diagram and paste there, Cut leaving no
// picture, and the EPS export that ghostscript renders.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"
#include "utils/Process.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;

TEST(DiagramCommandsEndToEnd, ContextMenuCopyPasteCutAndEps)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const std::filesystem::path work = e2e::CopyRcDiagram(folders, "diagrams");
    std::ofstream(work / "other.dia") << "title \"other\"\n";

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"partPlaces\":[[0,0,0,0],[1000,-1000,0,0]");
    const int scrollX = e2e::DiagramInt(diagram, "scrollX");
    const int scrollY = e2e::DiagramInt(diagram, "scrollY");
    const auto at = [&](int x, int y) {
        return std::to_string(x / 10 - scrollX) + " " + std::to_string(y / 10 - scrollY);
    };

    // The right button over R1: its menu, R1 alone selected.
    ASSERT_EQ(program.Ask("mouse press " + at(1000, -1000) + " right"), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(1000, -1000) + " right"), "ok");
    EXPECT_EQ(e2e::AskUntil([&] { return program.Ask("popup Edit properties of part 'R1'"); }, "ok", 200,
                            e2e::kDiagramPause),
              "ok");
    // The part's dialog on its name page: the focus in the name field (the
    // dialog may show a moment before the window system gives it the focus).
    std::string state =
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"edit\":\"R1\"", 150, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(state, "\"template\":307")) << state;
    EXPECT_TRUE(e2e::Contains(state, "\"edit\":\"R1\"")) << state;
    ASSERT_EQ(program.Ask("press 2"), "ok");
    e2e::AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 150, e2e::kDiagramPause);
    // The related text opened for the dialog is gone again.
    diagram = e2e::WaitForDiagram(program, "\"diagram\":{");
    EXPECT_EQ(e2e::DiagramInt(diagram, "selection"), 1) << diagram;

    // Copy: the diagram's lines and a picture.
    ASSERT_EQ(program.Ask("cmd 57634"), "ok");
    EXPECT_TRUE(e2e::Contains(
        e2e::AskUntil([&] { return program.Ask("clipboard VexdeskDiagram"); }, "Resistor", 100, e2e::kDiagramPause),
        "part \\\"rc\\\" Resistor 1000 -1000 0 \\\"R1\\\""));
    const std::string formats = program.Ask("clipboard formats");
    EXPECT_TRUE(e2e::Contains(formats, "application/x-vexdesk-VexdeskDiagram")) << formats;
    EXPECT_TRUE(e2e::Contains(formats, "image")) << formats;

    // Paste into the other diagram: one part, selected, modified.
    ASSERT_EQ(program.Ask("file " + (work / "other.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    e2e::WaitForDiagram(program, "\"title\":\"Problem other");
    ASSERT_EQ(program.Ask("cmd 57637"), "ok");
    diagram = e2e::WaitForDiagram(program, "\"modified\":true");
    EXPECT_TRUE(e2e::Contains(diagram, "\"partPlaces\":[[1000,-1000,0,0]]")) << diagram;
    EXPECT_EQ(e2e::DiagramInt(diagram, "selection"), 1) << diagram;

    // Cut there: the text stays alone.
    ASSERT_EQ(program.Ask("cmd 57635"), "ok");
    e2e::WaitForDiagram(program, "\"parts\":[]");
    const std::string afterCut = program.Ask("clipboard formats");
    EXPECT_TRUE(e2e::Contains(afterCut, "application/x-vexdesk-VexdeskDiagram")) << afterCut;
    EXPECT_FALSE(e2e::Contains(afterCut, "image")) << afterCut;

    // EPS of the RC diagram through the file dialog.
    ASSERT_EQ(program.Ask("window Problem rc (RC low-pass filter driven by a 2 ms pulse)"), "ok");
    e2e::WaitForDiagram(program, "\"title\":\"Problem rc");
    const std::filesystem::path eps = work / "rc.eps";
    ASSERT_EQ(program.Ask("file " + eps.string()), "ok");
    ASSERT_EQ(program.Ask("cmd 6070"), "ok");
    e2e::AskUntil([&] { return std::filesystem::exists(eps) ? std::string("yes") : std::string("no"); }, "yes", 200,
                  e2e::kDiagramPause);
    ASSERT_TRUE(std::filesystem::exists(eps));
    if (!utils::FindProgramOnPath("gs").empty()) {
        QProcess gs;
        gs.setProcessChannelMode(QProcess::MergedChannels);
        gs.start("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                        QString::fromStdString(eps.string())});
        ASSERT_TRUE(gs.waitForFinished(-1));
        EXPECT_EQ(gs.exitCode(), 0) << gs.readAll().toStdString();
    }

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

}  // namespace
