#include "vexdesk/ui/InPlaceEdit.h"

#include <gtest/gtest.h>

namespace vexdesk {
namespace {

// The editor follows its text up to the available width; a fixed editor
// spans the width whatever its text.
TEST(InPlaceFit, Table)
{
    struct Row {
        int available;
        bool fixed;
        int textWidth;
        bool wasClipped;
        TlRect expected;
        bool clipped;
        bool rescroll;
    };
    const TlRect cell{50, 20, 110, 36};
    const Row rows[] = {
        {150, false, 40, false, {50, 20, 90, 34}, false, false},
        {150, false, 200, false, {50, 20, 200, 34}, true, false},  // grows to the edge
        {150, false, 40, true, {50, 20, 90, 34}, false, true},     // shrinks, scrolls back
        {150, false, 150, false, {50, 20, 200, 34}, false, false},
        {150, true, 10, false, {50, 20, 200, 36}, false, false},
        {150, true, 500, true, {50, 20, 200, 36}, true, false},
    };
    for (const Row& row : rows) {
        const InPlaceFit fit = FitInPlaceEditor(cell, row.available, row.fixed, row.textWidth, 12, row.wasClipped);
        EXPECT_EQ(fit.rect, row.expected) << row.textWidth;
        EXPECT_EQ(fit.clipped, row.clipped) << row.textWidth;
        EXPECT_EQ(fit.rescroll, row.rescroll) << row.textWidth;
    }
}

}  // namespace
}  // namespace vexdesk
