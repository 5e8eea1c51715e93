#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/WindowPlacement.h"

using namespace utils;

namespace {

bool IsZero(const WindowPlacement& p)
{
    return p.length == 0 && p.flags == 0 && p.showCommand == 0 && p.minPosition.x == 0 && p.minPosition.y == 0 &&
           p.maxPosition.x == 0 && p.maxPosition.y == 0 && p.normalPosition.left == 0 && p.normalPosition.top == 0 &&
           p.normalPosition.right == 0 && p.normalPosition.bottom == 0;
}

}  // namespace

TEST(WindowPlacementText, ParsesAndFormatsTheSameText)
{
    const std::vector<std::string> texts = {"1,[-1,-1],[10,20,800,600]", "3,[0,0],[-8,-8,1928,1048]",
                                            "2,[2147483647,-2147483648],[0,0,0,0]"};
    for (const std::string& text : texts) {
        WindowPlacement placement;
        placement.length = 44;
        ASSERT_TRUE(ParseWindowPlacement(text, placement)) << text;
        EXPECT_EQ(placement.length, 0u);
        EXPECT_EQ(placement.maxPosition.x, -1);
        EXPECT_EQ(placement.maxPosition.y, -1);
        EXPECT_EQ(FormatWindowPlacement(placement), text);
    }
    WindowPlacement placement;
    ASSERT_TRUE(ParseWindowPlacement("1,[-1,-1],[10,20,800,600]", placement));
    EXPECT_EQ(placement.showCommand, 1u);
    EXPECT_EQ(placement.minPosition.x, -1);
    EXPECT_EQ(placement.minPosition.y, -1);
    EXPECT_EQ(placement.normalPosition.left, 10);
    EXPECT_EQ(placement.normalPosition.top, 20);
    EXPECT_EQ(placement.normalPosition.right, 800);
    EXPECT_EQ(placement.normalPosition.bottom, 600);
}

TEST(WindowPlacementText, IncompleteTextLeavesThePlacementZeroed)
{
    for (const std::string text : {"1,[2,3]", "", "1,[2,3],[4,5,6]", "x,[1,2],[3,4,5,6]", "1;[2,3],[4,5,6,7]"}) {
        WindowPlacement placement;
        placement.showCommand = 9;
        placement.maxPosition = {5, 5};
        EXPECT_FALSE(ParseWindowPlacement(text, placement)) << text;
        EXPECT_TRUE(IsZero(placement)) << text;
    }
}
