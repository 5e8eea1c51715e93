// The diagram window's picture and printed pages on the recording device:
// zoom levels and their dot grid, the read-only background, highlighted
// objects, the current junction's square, the page layout and the header.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "platform/gdc/RecordingGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "vexdesk/diagram/core/DiagramViewDrawing.h"

namespace {

namespace dv = vexdesk::diagramview;
using gdc::Point;
using gdc::Rect;

// A context with no offset, so device positions follow from the scale alone: at level 0 it is 0.1,
// and 1000 units are 100 pixels.
diagram::CDContext DisplayContext(int level)
{
    return diagram::CDContext(dv::ZoomScale(level), 0, 0, &diagram::GetDiagramMapper(gdc::OutputDisplay));
}

// Levels run from -5 to 5 and each is a factor of 1.2. The scale is asked with the unclamped
// level, so ZoomScale has to clamp by itself. The grid step doubles where dots would crowd: 100
// units are about 5.8 pixels at level -3 but 4.8 at -4.
TEST(DiagramViewZoom, LevelsClampScaleAndGridStep)
{
    struct Row {
        int asked;
        int level;
        int gridStep;
    };
    const Row rows[] = {{-6, -5, 200}, {-5, -5, 200}, {-4, -4, 200}, {-3, -3, 100}, {0, 0, 100},
                        {4, 4, 100},   {5, 5, 100},   {6, 5, 100},   {100, 5, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        EXPECT_EQ(dv::ClampZoomLevel(row.asked), row.level);
        EXPECT_DOUBLE_EQ(dv::ZoomScale(row.asked), 0.1 * std::pow(1.2, row.level));
        EXPECT_EQ(dv::GridStep(DisplayContext(row.asked)), row.gridStep);
    }
    // 1.2 to the fifth is about 2.488, so the scale goes from 0.1 / 2.488 = 0.0402 up to 0.1 *
    // 2.488 = 0.2488.
    EXPECT_NEAR(dv::ZoomScale(5), 0.249, 0.001);
    EXPECT_NEAR(dv::ZoomScale(-5), 0.0402, 0.0001);
    // The font has the style's size at zoom 0.
    EXPECT_EQ(dv::DiagramFontTenths(8, dv::ZoomScale(0)), 80);
}

TEST(DiagramViewZoom, DotsCoverTheVisibleAreaWithOneMoreColumnAndRow)
{
    // Zoom 0: 100 units are 10 pixels; the area 0..100 by 0..50 holds the
    // grid columns 0..10 and rows 0..5, and one more of each.
    const std::vector<Point> dots = dv::GridDots(DisplayContext(0), {0, 0, 100, 50});
    // Columns 0 to 11 and rows 0 to 6. The dots run along a row first, so dots[12] opens the
    // second row, and the last one, at 110 60, lies beyond the area.
    ASSERT_EQ(dots.size(), 12u * 7u);
    EXPECT_EQ(dots[0], (Point{0, 0}));
    EXPECT_EQ(dots[1], (Point{10, 0}));
    EXPECT_EQ(dots[12], (Point{0, 10}));
    EXPECT_EQ(dots.back(), (Point{110, 60}));

    // Zoom -5: 200 units apart, about 8 pixels.
    const diagram::CDContext far = DisplayContext(-5);
    const std::vector<Point> sparse = dv::GridDots(far, {0, 0, 80, 80});
    ASSERT_GE(sparse.size(), 2u);
    EXPECT_EQ(sparse[1].x - sparse[0].x, far.ToDeviceLength(200));
}

// An empty sheet with its selection and a recording device; tests add objects before they call
// Render.
struct CRenderedSheet {
    diagram::CDDiagram sheet;
    diagram::Selection selection;
    gdc::CRecordingGDC g;

    std::vector<gdc::RecordedOp> Render(bool readOnly, const diagram::CDNode* current)
    {
        dv::DiagramPicture picture;
        picture.visible = {0, 0, 300, 200};
        picture.readOnly = readOnly;
        // Drops what an earlier Render recorded, so the returned operations belong to this picture
        // alone.
        g.Clear();
        dv::RenderDiagramPicture(g, sheet, &selection, nullptr, current, DisplayContext(0), picture);
        return g.Ops();
    }
};

TEST(DiagramViewPicture, ReadOnlyBackgroundIsFifteenSixteenths)
{
    CRenderedSheet rendered;
    const gdc::ColorRef background =
        diagram::GetDiagramMapper(gdc::OutputDisplay).MapColor(gdc::DiagramBackground);
    for (const bool readOnly : {false, true}) {
        const std::vector<gdc::RecordedOp> ops = rendered.Render(readOnly, nullptr);
        ASSERT_FALSE(ops.empty());
        // The background has to be the first operation, as it fills the whole visible area and
        // would cover anything drawn before it.
        EXPECT_EQ(ops[0].name, "FillRect");
        EXPECT_EQ(ops[0].args, (std::vector<long long>{0, 0, 300, 200, static_cast<long long>(dv::ViewBackground(
                                                                               background, readOnly))}));
    }
    struct Row {
        gdc::ColorRef in;
        gdc::ColorRef out;
    };
    // Each channel is multiplied by 15/16 and rounded down: 255 gives 239.06 and so 239, 17 gives
    // 15.9 and so 15, and 1 gives 0.
    for (const Row& row : {Row{gdc::Rgb(255, 255, 255), gdc::Rgb(239, 239, 239)},
                           Row{gdc::Rgb(16, 32, 0), gdc::Rgb(15, 30, 0)}, Row{gdc::Rgb(1, 0, 17), gdc::Rgb(0, 0, 15)}})
        EXPECT_EQ(dv::ViewBackground(row.in, true), row.out);
}

TEST(DiagramViewPicture, SelectedLinkIsHighlightedAndTheCurrentNodeSquared)
{
    CRenderedSheet rendered;
    // At zoom 0 this link ends at pixel 100 0 and the next one at 100 50, so the y of a recorded
    // line tells which link it is.
    diagram::CDConnector* picked = rendered.sheet.AddConnector({0, 0}, {1000, 0});
    rendered.sheet.AddConnector({0, 500}, {1000, 500});
    // Far outside the visible area: left out (its end nodes too).
    rendered.sheet.AddConnector({100000, 0}, {101000, 0});
    rendered.selection.insert(picked);
    const diagram::CDNode* current = rendered.sheet.FindNodeExact({1000, 0});
    ASSERT_NE(current, nullptr);
    const std::vector<gdc::RecordedOp> ops = rendered.Render(false, current);

    const diagram::CDContext::CDVisualMapper& mapper = diagram::GetDiagramMapper(gdc::OutputDisplay);
    std::vector<std::pair<long long, gdc::ColorRef>> lines;
    // Keeps just the lines that end where one of the two visible links ends, with the pen colour
    // each was drawn in.
    for (const gdc::RecordedOp& op : ops)
        if (op.name == "LineTo" && op.args[0] == 100 && (op.args[1] == 0 || op.args[1] == 50))
            lines.emplace_back(op.args[1], op.pen.color);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::pair<long long, gdc::ColorRef>{0, mapper.MapColor(gdc::DiagramSelected)}));
    EXPECT_EQ(lines[1], (std::pair<long long, gdc::ColorRef>{50, mapper.MapColor(gdc::DiagramLink)}));

    const std::vector<gdc::RecordedOp> fills = rendered.g.OpsNamed("FillRect");
    // The square is the last fill, so no later one covers it. The node at 1000 0 is pixel 100 0,
    // and the rectangle from 97 to 104 and from -3 to 4 is 7 pixels wide and high around it.
    const gdc::RecordedOp& square = fills.back();
    EXPECT_EQ(square.args, (std::vector<long long>{97, -3, 104, 4, mapper.MapColor(gdc::DiagramSelected)}));
}

TEST(DiagramViewPicture, GridGoesToThePixelSetterInOneCall)
{
    CRenderedSheet rendered;
    dv::DiagramPicture picture;
    picture.visible = {0, 0, 100, 50};
    // Counts the calls as well as the dots: a setter called for every dot or row would still add
    // up to the right picture.
    int calls = 0;
    std::size_t count = 0;
    dv::RenderDiagramPicture(rendered.g, rendered.sheet, nullptr, nullptr, nullptr, DisplayContext(0), picture,
                             [&](const std::vector<Point>& dots, gdc::ColorRef) {
                                 ++calls;
                                 count = dots.size();
                             });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count, 12u * 7u);
    // Only the background reaches the device as a fill.
    EXPECT_EQ(rendered.g.OpsNamed("FillRect").size(), 1u);
}

TEST(DiagramViewPicture, ExtentAndScrollTotal)
{
    diagram::CDDiagram empty;
    gdc::CRecordingGDC g;
    // An empty diagram still has an extent, from -6 to 16, so the sizes below never start from
    // nothing.
    const Rect extent = dv::DiagramExtent(g, empty, DisplayContext(0));
    EXPECT_EQ(extent, (Rect{-6, -6, 16, 16}));
    // 6 of the extent and 100 of the margin; never negative.
    EXPECT_EQ(dv::ScrollTotal(extent), (gdc::Size{116, 116}));
    // The right edge plus the margin is -500 + 100 = -400, which is cut to 0.
    EXPECT_EQ(dv::ScrollTotal({-900, -900, -500, -300}), (gdc::Size{0, 0}));
    // Objects left of or above the origin stay within reach.
    EXPECT_EQ(dv::ScrollArea(extent), (Rect{0, 0, 116, 116}));
    // Past -6 an edge counts as lying before the origin and gets the margin too: -7 - 100 = -107.
    // The top is still at -6 and so stays at 0.
    EXPECT_EQ(dv::ScrollArea({-7, -6, 16, 16}), (Rect{-107, 0, 116, 116}));
    EXPECT_EQ(dv::ScrollArea({50, 80, 400, 300}), (Rect{0, 0, 500, 400}));
    EXPECT_EQ(dv::ScrollArea({-900, -900, -500, -300}), (Rect{-1000, -1000, 0, 0}));
}

// At 100 dpi the margin is 10 and the band 33: a 850 by 1100 page has a
// window of 820 by 1037.
TEST(DiagramViewPrinting, PageCounts)
{
    struct Row {
        int width;
        int height;
        Rect bounds;
        int across;
        int down;
    };
    // The counts fit the right and bottom edges less 8, divided by the window and rounded up: 1992
    // / 820 gives 3 and 1492 / 1037 gives 2. An edge at 828 leaves exactly one window of 820, and
    // one unit more needs a second page. A width of 30 leaves 30 - 3 * 10 = 0 for the window, and
    // a height of 60 leaves 60 - 33 - 30 = -3.
    const Row rows[] = {
        {850, 1100, {0, 0, 2000, 1500}, 3, 2},
        {850, 1100, {0, 0, 828, 1045}, 1, 1},
        {850, 1100, {0, 0, 829, 1046}, 2, 2},
        // The diagram ends before the first margin.
        {850, 1100, {-500, -500, 8, 8}, 0, 0},
        {850, 1100, {-900, -900, -400, -400}, 0, 0},
        // No room for a window: nothing, never a division by zero.
        {30, 1100, {0, 0, 2000, 1500}, 0, 0},
        {850, 60, {0, 0, 2000, 1500}, 0, 0},
        {0, 0, {0, 0, 2000, 1500}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width * 10000 + row.bounds.right);
        const dv::PageCounts counts = dv::ComputePageCounts(row.width, row.height, 100, row.bounds);
        EXPECT_EQ(counts.across, row.across);
        EXPECT_EQ(counts.down, row.down);
    }
    // The margin is a tenth of an inch and the band a third of one, which is 24 points.
    EXPECT_EQ(dv::PrintMargin(600), 60);
    EXPECT_EQ(dv::PrintHeaderBand(600), 200);
}

TEST(DiagramViewPrinting, ThreeByTwoPagesOverlapByTheMargin)
{
    const Rect page{0, 0, 850, 1100};
    const dv::PageCounts counts = dv::ComputePageCounts(page.Width(), page.Height(), 100, {0, 0, 2000, 1500});
    ASSERT_EQ(counts.Total(), 6);
    const int m = dv::PrintMargin(100);
    struct Row {
        int n;
        Point origin;
    };
    // Columns 820 and rows 1037 apart; each window 830 by 1047 wide, so the
    // next page repeats m of the previous one.
    const Row rows[] = {{1, {10, 43}},    {2, {-810, 43}},   {3, {-1630, 43}},
                        {4, {10, -994}}, {5, {-810, -994}}, {6, {-1630, -994}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        // Pages count from 1 and run along a row first. With 3 across, page 5 has 4 before it,
        // which is one full row and one column: origin -810 -994.
        const dv::PagePlacement placement = dv::PlacePage(page, 100, counts.across, row.n);
        EXPECT_EQ(placement.clip, (Rect{10, 43, 840, 1090}));
        EXPECT_EQ(placement.origin, row.origin);
        EXPECT_EQ(placement.clip.Width() - m, 820);
        EXPECT_EQ(placement.clip.Height() - m, 1037);
    }
}

TEST(DiagramViewPrinting, HeaderPositionsByMeasuredWidths)
{
    const Rect page{0, 0, 850, 1100};
    gdc::CRecordingGDC g({true, 100, 1.0});
    const dv::HeaderTexts texts{"15/12/2026", dv::PrintTitle("/tmp/a/rc.dia", "RC filter"), dv::PageText(2, 6)};
    EXPECT_EQ(texts.title, "rc.dia: RC filter");
    EXPECT_EQ(texts.page, "Page 2/6");
    dv::DrawPrintHeader(g, page, 100, texts);

    const std::vector<gdc::RecordedOp> outs = g.OpsNamed("TextOut");
    ASSERT_EQ(outs.size(), 3u);
    const gdc::Font headerFont = g.CreatePointFont(12, "Arial");
    EXPECT_EQ(outs[0].font, headerFont);
    // Text widths depend on the selected font, so the header's font is selected before the texts
    // are measured here.
    g.SelectFont(headerFont);
    const int w = g.GetTextExtent("W").cx;
    const int dw = g.GetTextExtent(texts.date).cx;
    const int tw = g.GetTextExtent(texts.title).cx;
    const int pw = g.GetTextExtent(texts.page).cx;
    // What the three texts and one "W" at either side leave of the width, halved for the two
    // spaces between the texts. The division may drop one pixel, hence the tolerance of 1 at the
    // right edge below.
    const int gap = (850 - 2 * w - dw - tw - pw) / 2;
    EXPECT_EQ(outs[0].args, (std::vector<long long>{w, 8}));
    EXPECT_EQ(outs[1].args, (std::vector<long long>{w + dw + gap, 8}));
    EXPECT_EQ(outs[2].args, (std::vector<long long>{w + dw + tw + 2 * gap, 8}));
    // The page text ends one "W" from the right edge.
    EXPECT_NEAR(outs[2].args[0] + pw, 850 - w, 1);
    // The rule under the 24-point band, in a one-point pen.
    const std::vector<gdc::RecordedOp> lines = g.OpsNamed("LineTo");
    ASSERT_FALSE(lines.empty());
    // The rule runs to the page's right edge at the foot of the band: 24 points at 100 dpi are
    // 33.3 pixels, cut to 33.
    EXPECT_EQ(lines.back().args, (std::vector<long long>{850, 33}));
    EXPECT_EQ(lines.back().pen.width, 1);

    // A title longer than the page: a negative gap, nothing cut.
    const dv::HeaderPlacement tight = dv::PlaceHeader(page, 100, w, dw, 2000, pw);
    // The title starts before the date ends, and the page text before the title ends: the texts
    // overlap.
    EXPECT_LT(tight.titleX, w + dw);
    EXPECT_LT(tight.pageX, tight.titleX + 2000);
}

}  // namespace
