/*
 * Checks integer and text helpers at their edges: signs and the smallest int for Gcd, values a
 * rounding error away from a whole number, and sorting without regard to case.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/NumericUtils.h"

using namespace utils;

TEST(Numeric, Gcd)
{
    // The last case is the smallest int, whose negation does not fit in an int; it is written as a
    // difference because 2147483648 is not an int literal.
    const std::tuple<int, int, int> cases[] = {
        {12, -18, 6}, {0, 5, 0}, {5, 0, 0}, {-7, -7, 7}, {18, 12, 6}, {7, 3, 1}, {-2147483647 - 1, 6, 2}};
    for (const auto& [a, b, expected] : cases)
        EXPECT_EQ(Gcd(a, b), expected) << a << ' ' << b;
}

TEST(Numeric, FloorAndCeil)
{
    EXPECT_EQ(FloorToInt(-0.5), -1);
    // The closest double below 3 counts as 3, as does the closest one above 3 in CeilToInt. The
    // tolerance is tiny: 2.0000001 still rounds up to 3.
    EXPECT_EQ(FloorToInt(2.9999999999999996), 3);
    EXPECT_EQ(FloorToInt(2.7), 2);
    EXPECT_EQ(FloorToInt(-3.0), -3);
    EXPECT_EQ(CeilToInt(2.0000001), 3);
    EXPECT_EQ(CeilToInt(-2.5), -2);
    EXPECT_EQ(CeilToInt(3.0000000000000004), 3);
    EXPECT_EQ(CeilToInt(-3.0), -3);
}

TEST(Numeric, SortNoCase)
{
    std::vector<std::string> names = {"beta", "Alpha", "alpha2", "BETA1"};
    SortNoCase(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta", "BETA1"}));

    std::vector<std::string> empty;
    SortNoCase(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<std::string> one = {"x"};
    SortNoCase(one);
    EXPECT_EQ(one, std::vector<std::string>{"x"});

    // Enough texts for the partitioning path, in reverse order.
    std::vector<std::string> many;
    for (int i = 99; i >= 0; --i)
        many.push_back((i % 2 ? "N" : "n") + std::to_string(1000 + i));
    SortNoCase(many);
    for (std::size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(many[i].substr(1), std::to_string(1000 + i));
}
