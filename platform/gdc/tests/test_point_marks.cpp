/*
 * Compares the pen moves DrawPointMark leaves in a recording device with the strokes expected for
 * a shape number. The mark's reach comes from the selected font, so the font is set before the
 * first mark.
 */
#include "platform/gdc/RecordingGDC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gdc {
namespace {

TEST(PointMarks, ShapesAroundTheCentreSizedByTheFont)
{
    CRecordingGDC dc;
    dc.SelectFont(Font{"Arial", -16});
    // A quarter of the text height, rounded to nearest: a height of 18 would give 4.5 + 0.5, so 5.
    const int s = static_cast<int>(dc.GetTextExtent("x").cy / 4.0 + 0.5);
    ASSERT_GT(s, 1);
    const auto trace = [&dc](int shape) {
        // Without clearing, a trace would also hold the strokes of the earlier shapes.
        dc.Clear();
        DrawPointMark(dc, {50, 40}, shape);
        return dc.DrawTrace();
    };
    const auto move = [](int x, int y) { return "MoveTo " + std::to_string(x) + " " + std::to_string(y); };
    const auto line = [](int x, int y) { return "LineTo " + std::to_string(x) + " " + std::to_string(y); };
    EXPECT_EQ(trace(MarkPlus), (std::vector<std::string>{move(50 - s, 40), line(50 + s, 40), move(50, 40 - s),
                                                          line(50, 40 + s)}));
    EXPECT_EQ(trace(MarkCross), (std::vector<std::string>{move(50 - s, 40 - s), line(50 + s, 40 + s),
                                                           move(50 - s, 40 + s), line(50 + s, 40 - s)}));
    EXPECT_EQ(trace(MarkTriangle), (std::vector<std::string>{move(50, 40 - s), line(50 + s, 40 + s),
                                                              line(50 - s, 40 + s), line(50, 40 - s)}));
    EXPECT_EQ(trace(MarkSquare).size(), 5u);
    EXPECT_EQ(trace(MarkStar).size(), 8u);
    // A number that stands for no shape draws nothing rather than a default mark.
    EXPECT_TRUE(trace(5).empty());
    EXPECT_TRUE(trace(-1).empty());
}

}  // namespace
}  // namespace gdc
