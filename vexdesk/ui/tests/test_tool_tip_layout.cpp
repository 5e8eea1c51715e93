#include "vexdesk/ui/MultiLineToolTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexdesk {
namespace {

// 10 pixels a character, 12 in bold; lines 8 pixels high.
class FixedMetrics : public IToolTipMetrics {
public:
    int TextWidth(const std::string& text, bool bold) const override
    {
        return static_cast<int>(text.size()) * (bold ? 12 : 10);
    }
    int LineHeight() const override { return 8; }
};

TEST(ToolTipLayout, Table)
{
    struct Row {
        std::string text;
        int width;
        int height;
        std::vector<ToolTipSegment> segments;
    };
    const std::string long60(60, 'w');
    const std::string word9 = "abcdefghi";
    const Row rows[] = {
        // One word between "$" signs is bold, the rest normal.
        {"a $bold$ c", 90, 8, {{3, 3, "a", false}, {13, 3, " bold", true}, {73, 3, " c", false}}},
        // The switch carries over into later words and lines.
        {"$a b\nc", 36, 16, {{3, 3, "a", true}, {15, 3, " b", true}, {3, 11, "c", true}}},
        // A word longer than the wrap width stays whole on its own line.
        {"x " + long60, 610, 16, {{3, 3, "x", false}, {3, 11, long60, false}}},
        {"a\nb\nc", 10, 24, {{3, 3, "a", false}, {3, 11, "b", false}, {3, 19, "c", false}}},
        {"", 0, 0, {}},
    };
    for (const Row& row : rows) {
        const ToolTipLayout layout = LayoutToolTipText(row.text, FixedMetrics());
        EXPECT_EQ(layout.width, row.width) << row.text;
        EXPECT_EQ(layout.height, row.height) << row.text;
        EXPECT_EQ(layout.segments, row.segments) << row.text;
    }
}

TEST(ToolTipLayout, WrapsAtFiveHundredPixels)
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += std::string(i ? " " : "") + "abcdefghi";
    const ToolTipLayout layout = LayoutToolTipText(text, FixedMetrics());
    // 90 + 4 x 100 = 490 fit; the sixth word starts the second line.
    EXPECT_EQ(layout.width, 490);
    EXPECT_EQ(layout.height, 16);
    ASSERT_EQ(layout.segments.size(), 6u);
    EXPECT_EQ(layout.segments[4], (ToolTipSegment{3 + 390, 3, " abcdefghi", false}));
    EXPECT_EQ(layout.segments[5], (ToolTipSegment{3, 11, "abcdefghi", false}));
}

}  // namespace
}  // namespace vexdesk
