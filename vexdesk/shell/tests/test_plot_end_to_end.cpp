// Ctrl+F5 on a problem runs the solver and shows its plot; a dragged
// rectangle zooms, Undo Zoom and Full View work from the commands.

#include "EndToEnd.h"
#include "PlotAnswer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ParsePlot;
using vexdesk_e2e::PlotAnswer;

TEST(PlotEndToEnd, CtrlF5PlotsADragZoomsAndUndoRestores)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const fs::path work = vexdesk_e2e::StartOnExampleCopy(program, folders);
    ASSERT_FALSE(work.empty());
    ASSERT_TRUE(Contains(program.Ask("state"), "\"rc_lowpass.prb\""));
    EXPECT_EQ(program.Ask("cmd 6210"), "error disabled 6210");  // no listing yet

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    const std::string plotWindow = "{\"title\":\"Plot: rc_lowpass.o\",\"kind\":4,\"active\":true}";
    const std::string state =
        AskUntil([&program] { return program.Ask("state"); }, plotWindow, 300, std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(state, plotWindow)) << state;
    EXPECT_TRUE(Contains(state, "\"menus\":[\"&File\",\"&Edit\",\"&View\",\"&Axes\",\"&Tools\",\"&Window\",\"&Help\"]"))
        << state;
    const std::string drawn =
        vexdesk_e2e::AskUntilDrawn(program, 200);
    vexdesk_e2e::PrintTiming("Ctrl+F5 to the drawn plot", start);
    PlotAnswer full;
    ASSERT_TRUE(ParsePlot(drawn, full)) << drawn;
    EXPECT_TRUE(Contains(drawn, "\"active\":0")) << drawn;
    EXPECT_EQ(full.zoom, 0);
    EXPECT_LT(full.xMin, full.xMax);
    ASSERT_GT(full.right - full.left, 100) << drawn;
    ASSERT_GT(full.bottom - full.top, 50) << drawn;
    EXPECT_EQ(program.Ask("cmd 6014"), "error disabled 6014");

    // A rectangle over the middle half narrows X.
    const PlotAnswer zoomed = vexdesk_e2e::DragOverMiddleHalf(program, full);
    EXPECT_EQ(zoomed.zoom, 1);
    EXPECT_GT(zoomed.xMin, full.xMin);
    EXPECT_LT(zoomed.xMax, full.xMax);
    // The first zoom tells how to undo it.
    const std::string hint =
        AskUntil([&program] { return program.Ask("hint"); }, "You have zoomed in the plot", 100, std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(hint, "Undo Zoom")) << hint;

    // Undo Zoom brings the full range back; Full View pushes a level.
    EXPECT_EQ(program.Ask("cmd 6014"), "ok");
    PlotAnswer undone;
    ASSERT_TRUE(ParsePlot(program.Ask("plot"), undone));
    EXPECT_EQ(undone.zoom, 0);
    EXPECT_EQ(undone.xMin, full.xMin);
    EXPECT_EQ(undone.xMax, full.xMax);
    EXPECT_EQ(program.Ask("cmd 6010"), "ok");
    PlotAnswer fullView;
    ASSERT_TRUE(ParsePlot(program.Ask("plot"), fullView));
    EXPECT_EQ(fullView.zoom, 1);
    EXPECT_EQ(fullView.levels, 2);
    EXPECT_EQ(program.Ask("cmd 6013"), "error disabled 6013");

    // A second run reloads the open plot and brings it to the front; its
    // zoom history stays.
    ASSERT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, plotWindow, 300,
                                  std::chrono::milliseconds(50)),
                         plotWindow));
    PlotAnswer reloaded;
    const std::string afterRun =
        AskUntil([&program] { return program.Ask("plot"); }, "\"levels\":2", 200, std::chrono::milliseconds(50));
    ASSERT_TRUE(ParsePlot(afterRun, reloaded)) << afterRun;
    EXPECT_EQ(reloaded.zoom, 1);
    EXPECT_EQ(reloaded.xMax, full.xMax);

    // A listing without tables opens as text.
    std::ofstream(work / "plain.o") << "No tables here.\n";
    ASSERT_EQ(program.Ask("file " + (work / "plain.o").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string textWindow = "{\"title\":\"plain.o\",\"kind\":3,\"active\":true}";
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, textWindow, 100,
                                  std::chrono::milliseconds(50)),
                         textWindow));
    EXPECT_EQ(program.Ask("cmd 6210"), "ok");
    const std::string back =
        AskUntil([&program] { return program.Ask("state"); }, textWindow, 200, std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(back, textWindow)) << back;
    EXPECT_TRUE(Contains(back, "{\"title\":\"Plot: plain.o\",\"kind\":4,\"active\":false}")) << back;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A curve added in the window stays through a run that fails and the run
// that mends it, as the user's choice, not the first printed variable.
TEST(PlotEndToEnd, ACurveChosenInTheWindowStaysOverAFailedRun)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_FALSE(vexdesk_e2e::StartOnExampleCopy(program, folders).empty());
    ASSERT_TRUE(Contains(program.Ask("state"), "\"rc_lowpass.prb\""));
    const std::string plotShown = "{\"title\":\"Plot: rc_lowpass.o\",\"kind\":4,\"active\":true}";
    const std::string listingShown = "{\"title\":\"rc_lowpass.o\",\"kind\":3,\"active\":true}";
    // From the text, Ctrl+F5; the run is over when the window it brings up
    // is active. The text window is the active one when it is called: an
    // edit marks its title, so it is not found by its title then.
    const auto runAndPlot = [&program](const std::string& shown) {
        EXPECT_EQ(program.Ask("cmd 6157"), "ok");
        const std::string state =
            AskUntil([&program] { return program.Ask("state"); }, shown, 300, std::chrono::milliseconds(50));
        EXPECT_TRUE(Contains(state, shown)) << state;
    };
    ASSERT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    runAndPlot(plotShown);
    std::string drawn = vexdesk_e2e::AskUntilDrawn(program, 200);
    ASSERT_TRUE(Contains(drawn, "\"curves\":[\"V.C1\"]")) << drawn;

    // Set variables: the third row (I.R1) checked with the keyboard, OK.
    ASSERT_EQ(program.Ask("cmd 6153"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, "Plot - Select Variables", 100,
                                  std::chrono::milliseconds(50)),
                         "\"texts\":[\"I.R1\"]"));
    vexdesk_e2e::ExpectAnswers(program, {{"select 1070 2", "ok"}, {"key Space", "ok"}, {"press 1", "ok"}});
    drawn = AskUntil([&program] { return program.Ask("plot"); }, "I.R1", 100, std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(drawn, "\"curves\":[\"V.C1\",\"I.R1\"]")) << drawn;

    // A slip in the text: the run lists no table and its listing shows.
    ASSERT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    ASSERT_EQ(program.Ask("replace = R;\t= Rmissing;"), "ok 1");
    runAndPlot(listingShown);

    // Mended and run again: both curves come back.
    ASSERT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
    ASSERT_EQ(program.Ask("replace = Rmissing;\t= R;"), "ok 1");
    runAndPlot(plotShown);
    drawn = AskUntil([&program] { return program.Ask("plot"); }, "\"message\":\"\"", 200,
                     std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(drawn, "\"curves\":[\"V.C1\",\"I.R1\"]")) << drawn;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A problem with a transient and an AC analysis lists both tables under its
// title: the dialog's list of result tables names each by its analysis.
TEST(PlotEndToEnd, TheResultTablesOfTwoAnalysesAreNamedByTheirAnalyses)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    ASSERT_FALSE(vexdesk_e2e::StartOnExampleCopy(program, folders, "rc_filter_ac.prb").empty());
    const std::string plotShown = "{\"title\":\"Plot: rc_filter_ac.o\",\"kind\":4,\"active\":true}";
    ASSERT_EQ(program.Ask("window rc_filter_ac.prb"), "ok");
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, plotShown, 300,
                                  std::chrono::milliseconds(50)),
                         plotShown));
    vexdesk_e2e::AskUntilDrawn(program, 200);

    ASSERT_EQ(program.Ask("cmd 6153"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, "Plot - Select Variables", 100,
                                  std::chrono::milliseconds(50)),
                         "Plot - Select Variables"));
    const std::string title = "RC low-pass filter: step response and frequency response";
    EXPECT_EQ(program.Ask("text 1218"), "\"1. " + title + " (transient analysis)\"");
    ASSERT_EQ(program.Ask("set 1218 2. " + title + " (AC analysis)"), "ok");
    EXPECT_EQ(program.Ask("text 1218"), "\"2. " + title + " (AC analysis)\"");
    EXPECT_EQ(program.Ask("press 2"), "ok");

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// An AC sweep shown on a log X axis; a transient added before it lists its
// table first, where the sweep's was: Ctrl+F5 draws it on a linear axis
// (a log axis cannot begin at time 0), and the sweep keeps its log axis.
TEST(PlotEndToEnd, ATransientAddedBeforeALogAcPlotStartsOnALinearAxis)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("sweep");
    std::ofstream(work / "sweep.prb", std::ios::binary) << "*: RC low-pass\n*SYSTEM;\nFE1 src = 1 @ 0;\n"
                                                           "R1 src-out = 1k;\nC1 out = 100n;\n\n*AC;\n"
                                                           "FREQ 10, 1MEG;\nPRINT MOD.out;\nRUN;\n*END;\n";
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "sweep.prb").string()}));
    const std::string plotShown = "{\"title\":\"Plot: sweep.o\",\"kind\":4,\"active\":true}";
    // Ctrl+F5 from the text window, which is active.
    const auto runAndPlot = [&] {
        ASSERT_EQ(program.Ask("cmd 6157"), "ok");
        const std::string state =
            AskUntil([&program] { return program.Ask("state"); }, plotShown, 600, std::chrono::milliseconds(50));
        ASSERT_TRUE(Contains(state, plotShown)) << state;
    };
    ASSERT_EQ(program.Ask("window sweep.prb"), "ok");
    runAndPlot();
    std::string drawn = vexdesk_e2e::AskUntilDrawn(program, 200);
    ASSERT_TRUE(Contains(drawn, "\"curves\":[\"MOD.out\"]")) << drawn;
    ASSERT_EQ(program.Ask("cmd 6011"), "ok");  // Log X
    drawn = vexdesk_e2e::AskUntilDrawn(program, 200);
    EXPECT_TRUE(Contains(drawn, "\"message\":\"\"")) << drawn;

    ASSERT_EQ(program.Ask("window sweep.prb"), "ok");
    ASSERT_NE(program.Ask("find *AC;").rfind("error", 0), 0u);
    ASSERT_EQ(program.Ask("type *TR;\\nTR 0 1m;\\nPRINT V.C1;\\nRUN;\\n\\n*AC;"), "ok");
    runAndPlot();
    drawn = vexdesk_e2e::AskUntilDrawn(program, 200);
    EXPECT_TRUE(Contains(drawn, "\"curves\":[\"V.C1\"]")) << drawn;
    EXPECT_TRUE(Contains(drawn, "\"message\":\"\"")) << drawn;
    EXPECT_FALSE(Contains(drawn, "log scale")) << drawn;

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
