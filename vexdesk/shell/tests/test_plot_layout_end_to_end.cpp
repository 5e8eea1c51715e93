// A zoomed plot window survives a screen layout saved to a file, Close All
// and the layout loaded again; Copy as Text and Export to PostScript of the
// restored plot.

#include "EndToEnd.h"
#include "PlotAnswer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "utils/Process.h"

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ParsePlot;
using vexdesk_e2e::PlotAnswer;

TEST(PlotLayoutEndToEnd, AZoomedPlotComesBackWithItsLayoutAndIsCopiedAndExported)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild program;
    const fs::path work = vexdesk_e2e::StartOnExampleCopy(program, folders);
    ASSERT_FALSE(work.empty());
    ASSERT_EQ(program.Ask("cmd 6157"), "ok");
    const std::string plotWindow = "{\"title\":\"Plot: rc_lowpass.o\",\"kind\":4,\"active\":true}";
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, plotWindow, 300,
                                  std::chrono::milliseconds(50)),
                         plotWindow));
    const std::string drawn =
        vexdesk_e2e::AskUntilDrawn(program, 200);
    PlotAnswer full;
    ASSERT_TRUE(ParsePlot(drawn, full)) << drawn;

    // The drag spans the middle half of the plot's width: with edges at 100 and 500 it goes from
    // 200 to 400. Its ends lie 5 pixels inside the top and bottom edges.
    const int x0 = full.left + (full.right - full.left) / 4;
    const int x1 = full.left + (full.right - full.left) * 3 / 4;
    EXPECT_EQ(program.Ask("mouse press " + std::to_string(x0) + " " + std::to_string(full.top + 5)), "ok");
    EXPECT_EQ(program.Ask("mouse move " + std::to_string(x1) + " " + std::to_string(full.bottom - 5)), "ok");
    EXPECT_EQ(program.Ask("mouse release " + std::to_string(x1) + " " + std::to_string(full.bottom - 5)), "ok");
    PlotAnswer zoomed;
    // The plot is asked for once, without polling, so the zoom has to be in place by the time the
    // release is answered.
    const std::string afterDrag = program.Ask("plot");
    ASSERT_TRUE(ParsePlot(afterDrag, zoomed)) << afterDrag;
    // Fatal, because with an unzoomed plot the range comparisons after loading would pass without
    // showing that a range was restored.
    ASSERT_GT(zoomed.xMin, full.xMin);

    const std::string layout = (work / "zoomed.lay").string();
    // The path has to be handed over before the command that uses it; the load further down keeps
    // the same order.
    EXPECT_EQ(program.Ask("file " + layout), "ok");
    EXPECT_EQ(program.Ask("cmd 6083"), "ok");
    program.Ask("state");  // the command has run
    const std::string saved = vexdesk_e2e::ReadText(layout);
    EXPECT_TRUE(Contains(saved, "Doc=Plot")) << saved;
    EXPECT_TRUE(Contains(saved, "CustomRanges0=")) << saved;

    EXPECT_EQ(program.Ask("cmd 6216"), "ok");
    program.Ask("state");
    const std::string closed = program.Ask("state");
    // No plot window may be left here. Otherwise the wait after loading could be met by the old
    // window instead of a restored one.
    EXPECT_FALSE(Contains(closed, "\"kind\":4")) << closed;
    EXPECT_EQ(program.Ask("file " + layout), "ok");
    EXPECT_EQ(program.Ask("cmd 6072"), "ok");
    // The plot window is the active one again, with its range and curve.
    ASSERT_TRUE(Contains(AskUntil([&program] { return program.Ask("state"); }, plotWindow, 300,
                                  std::chrono::milliseconds(50)),
                         plotWindow));
    const std::string restored =
        vexdesk_e2e::AskUntilDrawn(program, 200);
    PlotAnswer back;
    ASSERT_TRUE(ParsePlot(restored, back)) << restored;
    // Ranges are kept to 6 significant digits.
    EXPECT_NEAR(back.xMin, zoomed.xMin, std::fabs(zoomed.xMin) * 1e-5) << restored;
    // The tolerance is relative: for a limit of 0.002 it is 2e-8. Rounding to 6 significant digits
    // shifts a value by at most 5e-6 of itself, which is half of what is allowed.
    EXPECT_NEAR(back.xMax, zoomed.xMax, std::fabs(zoomed.xMax) * 1e-5) << restored;
    EXPECT_TRUE(Contains(restored, "\"curves\":[\"V.C1\"]")) << restored;
    EXPECT_TRUE(Contains(restored, "\"levels\":1")) << restored;

    // Copy as Text: the names, then a row of two tab-separated columns per point.
    EXPECT_EQ(program.Ask("cmd 390"), "ok");
    // The answer is a quoted string in which tab and newline are escaped as two characters each.
    // That is why the scan below starts at 1, past the quote, and steps on by 2 after a match.
    const std::string clipboard = program.Ask("clipboard");
    ASSERT_TRUE(clipboard.starts_with("\"time [s]\\tV.C1\\n")) << clipboard.substr(0, 200);
    // Starts at -1 because the line of names is counted too: names and three points make four
    // lines and leave 3. A line counts when its newline is found, so a last row without one would
    // be missing from the total.
    int rows = -1;
    bool twoColumns = true;
    std::size_t start = 1;
    while (true) {
        const std::size_t end = clipboard.find("\\n", start);
        if (end == std::string::npos)
            break;
        const std::string line = clipboard.substr(start, end - start);
        int tabs = 0;
        for (std::size_t at = line.find("\\t"); at != std::string::npos; at = line.find("\\t", at + 2))
            ++tabs;
        // One tab means two columns. The line of names goes through the same check, and a single
        // bad line keeps the flag false.
        twoColumns = twoColumns && tabs == 1;
        ++rows;
        start = end + 2;
    }
    // As many rows as the listing has points.
    std::smatch points;
    // The match results point into this string, so it needs a name and must outlive the use of
    // points[1] below.
    const std::string listing = vexdesk_e2e::ReadText(work / "rc_lowpass.o");
    ASSERT_TRUE(std::regex_search(listing, points, std::regex("\\n +NP +([0-9]+)\\n"))) << listing;
    EXPECT_EQ(rows, std::stoi(points[1].str()));
    EXPECT_TRUE(twoColumns);

    // Export to PostScript through its dialog.
    const fs::path eps = work / "exported.eps";
    EXPECT_EQ(program.Ask("cmd 6070"), "ok");
    const std::string dialog = AskUntil([&program] { return program.Ask("state"); }, "Plot - Export to PostScript", 100,
                                        std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(dialog, "Plot - Export to PostScript")) << dialog;
    EXPECT_TRUE(Contains(dialog, "rc_lowpass.eps")) << dialog;
    // Replaces the suggested name, so that the file lands in the work folder, where the checks
    // below look for it.
    EXPECT_EQ(program.Ask("set 1098 " + eps.string()), "ok");
    EXPECT_EQ(program.Ask("set 1151 80"), "ok");
    EXPECT_EQ(program.Ask("set 1104 60"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    // The export runs once the dialog has closed.
    for (int i = 0; i < 100 && Contains(program.Ask("state"), "Plot - Export to PostScript"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The wait above also gives up after 100 tries, about 5 seconds of sleeping, so the file's
    // existence is what shows that the export ran.
    ASSERT_TRUE(fs::exists(eps));
    EXPECT_TRUE(vexdesk_e2e::ReadText(eps).starts_with("%!PS-Adobe-3.0 EPSF-3.0"));
    // Ghostscript is optional: without it the header check above is all that is tested of the
    // file. With it the whole page has to render.
    if (!utils::FindProgramOnPath("gs").empty()) {
        int exitCode = -1;
        ASSERT_TRUE(utils::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pgmraw",
                                       "-r72", "-sOutputFile=" + (work / "exported.pgm").string(), eps.string()},
                                      0, utils::RunProcessWait, {}, &exitCode));
        EXPECT_EQ(exitCode, 0);
    }

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
