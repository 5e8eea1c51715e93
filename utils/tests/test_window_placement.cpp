/*
 * Checks the text form of a window placement and the fitting of a stored rectangle to the screen.
 * Placements go from text to struct and back, failed parses must leave the struct zeroed, which
 * IsZero tests field by field, and FitToArea is run over a table of rectangles against one area.
 */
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
        // The text carries no maximum position, so parsing sets it to -1; the 44 put in length
        // above is overwritten as well.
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
        // Values set beforehand show that a failed parse clears the struct. "1,[2,3],[4,5,6]"
        // lacks just the last number, yet nothing of what stands before it may remain.
        placement.showCommand = 9;
        placement.maxPosition = {5, 5};
        EXPECT_FALSE(ParseWindowPlacement(text, placement)) << text;
        EXPECT_TRUE(IsZero(placement)) << text;
    }
}

TEST(WindowPlacementText, FitToAreaKeepsAStoredWindowOnTheScreen)
{
    const WindowRect area{0, 0, 1280, 1000};
    struct Case {
        const char* what;
        WindowRect rect;
        WindowRect expected;
    };
    // A window wholly outside keeps its size and is shifted in: 480 by 332 must end at 1280 and
    // 1000, so it starts at 800 and 668. The widest span is 4294967295, more than a 32-bit int
    // holds, so the width has to be worked out in a wider type.
    const Case cases[] = {
        {"on the screen: as stored", {100, 50, 580, 382}, {100, 50, 580, 382}},
        {"partly off: as stored", {1000, 900, 1480, 1232}, {1000, 900, 1480, 1232}},
        {"larger than the screen", {0, 0, 2000000000, 2000000000}, {0, 0, 1280, 1000}},
        {"wholly right and below", {3000, 3000, 3480, 3332}, {800, 668, 1280, 1000}},
        {"wholly left and above", {-2147483647 - 1, -900, -2147483647 - 1 + 480, -568}, {0, 0, 480, 332}},
        {"the widest span", {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, {0, 0, 1280, 1000}},
        {"empty: untouched", {500, 500, 100, 100}, {500, 500, 100, 100}},
    };
    for (const Case& c : cases) {
        const WindowRect fitted = FitToArea(c.rect, area);
        EXPECT_EQ(fitted.left, c.expected.left) << c.what;
        EXPECT_EQ(fitted.top, c.expected.top) << c.what;
        EXPECT_EQ(fitted.right, c.expected.right) << c.what;
        EXPECT_EQ(fitted.bottom, c.expected.bottom) << c.what;
    }
}
