/*
 * Checks small numeric and text helpers: finiteness, interval search, random draws, and line ends
 * and borders. The random tests seed std::rand, compute the expected value from its draws, then
 * seed it again before the call, so they depend on how many draws the helper makes and in which
 * order. Text positions count from 0, and a line's end is the position of its terminator or the
 * end of the text.
 */
#include "solver/core/SolverUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace qor_solver;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(SolverUtils, FinitenessRejectsOnlyInfinities)
{
    // volatile keeps the product from being folded at compile time; 1e309 then overflows to
    // infinity at run time.
    volatile double big = 1e308;
    EXPECT_FALSE(IsFinite(big * 10.0));
    EXPECT_FALSE(IsFinite(-kInfinity));
    // NaN passes as finite, unlike with std::isfinite, so a caller that must reject it needs a
    // test of its own.
    EXPECT_TRUE(IsFinite(kQuietNaN));
    EXPECT_TRUE(IsFinite(1e308));
    EXPECT_FALSE(IsFiniteComplex(1.0, -kInfinity));
    EXPECT_FALSE(IsFiniteComplex(kInfinity, 0.0));
    EXPECT_TRUE(IsFiniteComplex(kQuietNaN, 2.0));
}

TEST(SolverUtils, FindIntervalTable)
{
    const std::vector<double> three = {0.0, 1.0, 2.0};
    const std::vector<double> one = {5.0};
    const std::vector<double> five = {1.0, 2.0, 4.0, 8.0, 16.0};
    struct Case {
        const std::vector<double>* v;
        double x;
        int expected;
    };
    // Inside the list the result is the i with v[i] <= x < v[i + 1], and below it -1. From the
    // last value on it is the size, not the last index: for five values 15.9 gives 3 and 16.0
    // gives 5.
    const Case cases[] = {
        {&three, -0.5, -1}, {&three, 0.0, 0}, {&three, 0.5, 0}, {&three, 1.0, 1},
        {&three, 2.0, 3},   {&three, 3.0, 3}, {&one, 4.9, -1},  {&one, 5.0, 1},
        {&one, 7.0, 1},     {&five, 1.5, 0},  {&five, 3.9, 1},  {&five, 4.0, 2},
        {&five, 15.9, 3},   {&five, 8.0, 3},  {&five, 16.0, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindInterval(*c.v, c.x), c.expected) << "x = " << c.x << " n = " << c.v->size();
    EXPECT_EQ(FindInterval({}, 0.0), -1);
}

TEST(SolverUtils, RandomDrawsFollowTheGeneratorCutToFifteenBits)
{
    std::srand(7);
    const int k = std::rand() % 32768;
    std::srand(7);
    // Dividing by 32767 makes both bounds reachable: k = 0 gives -1 and k = 32767 gives 3.
    EXPECT_DOUBLE_EQ(UniformRandom(-1.0, 3.0), -1.0 + (k * (1.0 / 32767.0)) * 4.0);
    EXPECT_EQ(UniformRandom(2.0, 2.0), 2.0);

    for (int i = 0; i < 1000; ++i) {
        const double u = UniformRandom(10.0, 20.0);
        EXPECT_GE(u, 10.0);
        EXPECT_LE(u, 20.0);
    }
}

TEST(SolverUtils, NormalRandomUsesThePolarMethodOnTheFirstDraws)
{
    std::srand(11);
    double u1 = 0.0;
    double s = 0.0;
    // Pairs with s = 0 or s > 1 are drawn again, since the logarithm and the root below need 0 < s
    // <= 1.
    do {
        const int k1 = std::rand() % 32768;
        const int k2 = std::rand() % 32768;
        u1 = 2.0 * (k1 / 32767.0) - 1.0;
        const double u2 = 2.0 * (k2 / 32767.0) - 1.0;
        s = u2 * u2 + u1 * u1;
    } while (s == 0.0 || s > 1.0);
    const double expected = 3.0 + 0.5 * u1 * std::sqrt(-2.0 * std::log(s) / s);
    std::srand(11);
    EXPECT_DOUBLE_EQ(NormalRandom(3.0, 0.5), expected);
    EXPECT_EQ(NormalRandom(4.0, 0.0), 4.0);
}

TEST(SolverUtils, DetectLineEndTable)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // The first terminator decides, and a mixed pair counts as one: "ab\rcd\r\n" gives "\r"
    // because c follows it.
    const Case cases[] = {
        {"ab\r\ncd\n", "\r\n"}, {"ab\n\rcd", "\n\r"}, {"ab\rcd\r\n", "\r"}, {"ab\ncd\r\n", "\n"},
        {"abc\n", "\n"},         {"abc\r", "\r"},      {"abc", ""},            {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectLineEnd(c.text), c.expected) << c.text;
}

TEST(SolverUtils, LineAroundAPosition)
{
    // Here c is at 4 and the end of the text at 6; the first line ends at 2, before the "\r\n"
    // pair.
    const char text[] = "ab\r\ncd";
    EXPECT_EQ(FindLineStart(text, 5), 4);
    EXPECT_EQ(FindLineEnd(text, 5), 6);
    EXPECT_EQ(FindLineStart(text, 0), 0);
    EXPECT_EQ(FindLineStart(text, 1), 0);
    EXPECT_EQ(FindLineEnd(text, 0), 2);
    EXPECT_EQ(FindLineStart(text, 4), 4);

    const char mac[] = "one\rtwo\rthree";
    EXPECT_EQ(FindLineStart(mac, 10), 8);
    EXPECT_EQ(FindLineEnd(mac, 10), 13);
    EXPECT_EQ(FindLineStart(mac, 6), 4);
    EXPECT_EQ(FindLineEnd(mac, 6), 7);
}

TEST(SolverUtils, TextBufferOperations)
{
    utils::CTextFile file(std::string_view("x = 1\ny = 2"));
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(FindLineStart(file, 8), 6);
    EXPECT_EQ(FindLineEnd(file, 8), 11);
    EXPECT_EQ(FindLineEnd(file, 2), 5);
    FreeTextBuffer(file);
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(file.GetLength(), 0);
}
