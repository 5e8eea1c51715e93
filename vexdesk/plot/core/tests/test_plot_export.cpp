/*
 * Exports a small plot of two curves to PostScript and checks the result in three ways: against
 * stored files, by searching its text, and by rendering it with ghostscript and looking for the
 * curve colours. The export works on the view state of the window, so the tests also check that
 * the state's area and style set are put back, on failure too. The fixture builds the plot list
 * first and then derives the states from it.
 */
#include "vexdesk/plot/core/PlotExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PlotStateSupport.h"
#include "PnmImage.h"
#include "TempFolderTest.h"
#include "platform/gdc/MeasureDC.h"
#include "platform/gdc/styles/StyleEntry.h"
#include "utils/FileUtils.h"
#include "utils/Process.h"

namespace vexdesk {
namespace {

using test::MakePlot;

class PlotExport : public TempFolderTest {
protected:
    // The style sets are not part of the fixture, so they are reset here, before the states are
    // made. SynchronizeStates then creates the state that the next line changes; curves 1 and 2
    // are V.C1 and I.R1, variable 0 being the time.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        gdc::ResetStyleSets();
        plots.reset(new CPlots);
        // The list holds plain pointers. Without release() the temporary unique_ptr would delete
        // the plot at the end of the statement.
        plots->push_back(MakePlot("Step response", {{"time", {0, 1, 2, 3, 4}},
                                                    {"V.C1", {0, 0.6, 0.85, 0.95, 1}},
                                                    {"I.R1", {1, 0.4, 0.15, 0.05, 0}}})
                             .release());
        SynchronizeStates(states, *plots, active);
        states[0]->dependents = {1, 2};
    }
    // Declared before the states, so it is destroyed after them.
    PlotsPtr plots;
    std::vector<std::unique_ptr<PlotViewState>> states;
    int active = 0;
};

TEST_F(PlotExport, AreasOfMillimetresAndMargins)
{
    // Millimetres become tenths of a point, 720 to the inch: 100 / 25.4 * 720 = 2834.6, rounded to
    // 2835.
    EXPECT_EQ(PostScriptRect(100, 50), (gdc::Rect{0, 0, 2835, 1417}));
    // The four numbers are percentages of the page area, measured from its top left corner. In the
    // last case the area is 1000 wide and starts at 10, so 33 gives 10 + 330 = 340 and 67 gives
    // 680.
    const struct {
        int left, top, right, bottom;
        gdc::Rect expect;
    } cases[] = {
        {0, 0, 100, 100, {10, 20, 1010, 520}},
        {10, 0, 90, 100, {110, 20, 910, 520}},
        {25, 50, 75, 60, {260, 270, 760, 320}},
        {33, 33, 67, 67, {340, 185, 680, 355}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintRect({10, 20, 1010, 520}, c.left, c.top, c.right, c.bottom), c.expect) << c.left;
}

// Fixed metrics make the files the same on every machine; checked by eye
// and by ghostscript below.
TEST_F(PlotExport, GoldenFilesWithAndWithoutTitleAndLegend)
{
    for (const bool decorated : {true, false}) {
        PlotViewState& s = *states[0];
        s.showTitle = decorated;
        s.showLegend = decorated;
        s.clientRect = {0, 0, 320, 200};
        const std::string file = decorated ? "plot-titled.eps" : "plot-bare.eps";
        gdc::CFixedMeasureDC measure;
        ExportPlotPostScript(Path(file), 80, 50, s, "Arial", 9, measure);
        // The window's area and style set come back.
        EXPECT_EQ(s.clientRect, (gdc::Rect{0, 0, 320, 200}));
        EXPECT_EQ(s.properties, DisplayPlotProperties());
        const std::string golden = std::string(MORVEX_TEST_DATA_DIR) + "/" + file;
        const std::string written = utils::ReadWholeFile(Path(file));
        // With this variable set the stored file is replaced by the new output before the
        // comparison, which then passes. The stream is a temporary, closed at the end of the
        // statement, so the read below sees the whole file.
        if (std::getenv("MORVEX_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << written;
        EXPECT_EQ(written, utils::ReadWholeFile(golden)) << file;
    }
    const std::string titled = utils::ReadWholeFile(Path("plot-titled.eps"));
    const std::string bare = utils::ReadWholeFile(Path("plot-bare.eps"));
    EXPECT_NE(titled.find("Step response"), std::string::npos);
    // The title is written as plain text, so a search of the file shows whether it was drawn.
    EXPECT_EQ(bare.find("Step response"), std::string::npos);
}

// The folder "missing" does not exist, so the file cannot be opened. The message must name the
// path, no partial file may stay behind, and the state must have its display styles again although
// the export ended by an exception.
TEST_F(PlotExport, AFileThatCannotBeWrittenThrowsAndLeavesNothing)
{
    const std::string path = Path("missing/plot.eps");
    gdc::CFixedMeasureDC measure;
    try {
        ExportPlotPostScript(path, 80, 50, *states[0], "Arial", 9, measure);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(states[0]->properties, DisplayPlotProperties());
}

TEST_F(PlotExport, GhostscriptShowsEveryCurvesColourInsideThePlotArea)
{
    if (utils::FindProgramOnPath("gs").empty())
        GTEST_SKIP() << "ghostscript is not installed";
    PlotViewState& s = *states[0];
    const std::string eps = Path("plot.eps");
    gdc::CFixedMeasureDC measure;
    ExportPlotPostScript(eps, 120, 80, s, "Arial", 10, measure);
    const std::string ppm = Path("plot.ppm");
    int exitCode = -1;
    // 72 per inch: a pixel is a point, ten device units.
    ASSERT_TRUE(utils::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw",
                                   "-r72", "-sOutputFile=" + ppm, eps},
                                  0, utils::RunProcessWait, {}, &exitCode));
    ASSERT_EQ(exitCode, 0);
    ::test::PnmImage image;
    // Three channels are required here because the pixel loop below steps three bytes at a time.
    ASSERT_TRUE(::test::ReadPnm(ppm, image) && image.channels == 3);
    ASSERT_FALSE(s.curveAreaRects.empty());
    // The export leaves the rectangles of its layout in the state, in device units, so they can be
    // compared with the rendered page.
    const gdc::Rect area = s.curveAreaRects[0];
    // Device units: ten a pixel; a pen's width may reach 2 pixels past a rectangle.
    const auto within = [](const gdc::Rect& r, int x, int y) {
        return x * 10 >= r.left - 20 && x * 10 <= r.right + 20 && y * 10 >= r.top - 20 && y * 10 <= r.bottom + 20;
    };
    // The legend, the curve tags and the curves' own axes show the colour
    // too: each axis's column from its exponent down, its labels reaching
    // half a line past the column's ends.
    std::vector<gdc::Rect> axes;
    for (std::size_t k = 0; k < s.yLabelRects.size(); ++k) {
        const gdc::Rect& labels = s.yLabelRects[k];
        // The gap between the exponent's box and the label column is half a line, the distance by
        // which the lowest label reaches past the end of its column.
        const int half = labels.top - s.yExponentRects[k].bottom;
        axes.push_back({labels.left, s.yExponentRects[k].top, labels.right, labels.bottom + half});
    }
    for (const unsigned curve : s.dependents) {
        const gdc::ColorRef colour = gdc::StyleColour(s.properties[static_cast<std::size_t>(CurveStyle(static_cast<int>(curve)))]);
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const char* p = &image.pixels[static_cast<std::size_t>((y * image.width + x) * 3)];
                // char may be signed, so the byte is converted before the subtraction; otherwise
                // 200 could count as -56. A difference below 24 still counts as the same colour.
                const auto near = [](char value, int want) { return std::abs(static_cast<unsigned char>(value) - want) < 24; };
                if (!near(p[0], gdc::RedOf(colour)) || !near(p[1], gdc::GreenOf(colour)) || !near(p[2], gdc::BlueOf(colour)))
                    continue;
                if (within(area, x, y))
                    ++inside;
                else {
                    const auto in = [&](const std::vector<gdc::Rect>& rects) {
                        return std::any_of(rects.begin(), rects.end(),
                                           [&](const gdc::Rect& r) { return within(r, x, y); });
                    };
                    // Adds 1 only for a pixel that lies in none of the places where the curve's
                    // colour is allowed.
                    outside += !in(s.legendRects) && !in(s.tagRects) && !in(axes);
                }
            }
        // Without this lower limit a curve that was not drawn at all would pass, since it has no
        // pixels outside either.
        EXPECT_GT(inside, 20) << curve;
        EXPECT_EQ(outside, 0) << curve;
    }
}

}  // namespace
}  // namespace vexdesk
