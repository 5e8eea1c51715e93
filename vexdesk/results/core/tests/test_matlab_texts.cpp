// Rows of the results dialog and the MATLAB assignments of the clipboard.

#include "vexdesk/results/core/MatlabTexts.h"
#include "vexdesk/results/core/ResultListing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexdesk {
namespace {

// Checks how operator functions become text: roots are multiplied out to polynomial coefficients,
// which are then shown as dialog rows or written as MATLAB vectors for the clipboard. Most cases
// build their functions in memory with a helper from a name, a gain, poles and zeros; the last one
// scans a listing to see which items are collected. Coefficients run from the constant term
// upwards in the polynomial and the rows, but from the highest power down in the MATLAB vectors.
COperatorFunction Function(const std::string& name, double gain, std::vector<ResultComplex> poles,
                           std::vector<ResultComplex> zeros)
{
    COperatorFunction function(name, gain);
    function.poles = std::move(poles);
    function.zeros = std::move(zeros);
    return function;
}

TEST(MatlabTexts, VectorsNamesAndClipboardText)
{
    const COperatorFunction h = Function("H=V2/V1", 2.5, {{-1, 0}, {-2, 0}}, {});
    // Without zeros the product is the constant 1, so only the gain is left.
    EXPECT_EQ(MatlabVector(h.zeros, h.gain), "[2.5]");
    // (s+1)(s+2) = s^2 + 3s + 2, highest power first.
    EXPECT_EQ(MatlabVector(h.poles, 1.0), "[1 3 2]");
    EXPECT_EQ(PolynomialFromComplexRoots({}), std::vector<double>{1});
    // The pair -1 +- 2j gives s^2 + 2s + 5, here with the constant term first.
    EXPECT_EQ(PolynomialFromComplexRoots({{-1, 2}, {-1, -2}}), (std::vector<double>{5, 2, 1}));

    const struct {
        const char* name;
        const char* matlab;
    } names[] = {
        {"H=V2/V1", "H"}, {"FV", "FV"}, {"a b;system('x')=1", "a_b_system__x__"}, {"=x", ""}, {"ä", "__"},
    };
    // The name ends before the first '='. Each byte that cannot stand in a variable name becomes
    // one underscore, so the two UTF-8 bytes of "ä" give two, and a name that starts with '='
    // comes out empty.
    for (const auto& row : names)
        EXPECT_EQ(MatlabName(row.name), row.matlab) << row.name;

    const COperatorFunction g = Function("G", 1, {{0, 0}}, {{-3, 0}});
    const MatlabAssignments both = ClipboardAssignments({&h, &g});
    // The zero at -3 gives G_num=[1 3]; the pole at 0 gives the polynomial s, written [1 0].
    EXPECT_EQ(both.text, "H_num=[2.5]\r\nH_den=[1 3 2]\r\nG_num=[1 3]\r\nG_den=[1 0]\r\n");
    // A plain comma joins the two names of one function, and a comma with a space separates
    // functions.
    EXPECT_EQ(both.names, "H_num,H_den, G_num,G_den");
    EXPECT_EQ(ClipboardMessage(both.names),
              "The following variables have been put to clipboard:\r\nH_num,H_den, G_num,G_den");
    EXPECT_EQ(ClipboardAssignments({}).names, "");
}

TEST(MatlabTexts, RootAndCoefficientRows)
{
    const COperatorFunction f = Function("F", 1, {{-1, 2}, {-1, -2}}, {});
    const std::vector<ResultRow> roots = RootRows(f);
    ASSERT_EQ(roots.size(), 5u);
    EXPECT_EQ(roots[0], (ResultRow{"Poles:", "", "", ""}));
    EXPECT_EQ(roots[1], (ResultRow{"-1", "2", "", ""}));
    // Only the second root of a conjugate pair carries the two extra values: the magnitude sqrt(1
    // + 4) = 2.23607 and the ratio 1 / 2.23607 = 0.447214 of the negated real part to it.
    EXPECT_EQ(roots[2], (ResultRow{"-1", "-2", "2.23607", "0.447214"}));
    EXPECT_EQ(roots[3], (ResultRow{"Zeros:", "", "", ""}));
    EXPECT_EQ(roots[4], (ResultRow{"none", "", "", ""}));
    const std::vector<ResultRow> coefficients = CoefficientRows(f);
    const std::vector<ResultRow> expected = {
        {"Denominator:", "", "", ""}, {"a0", "5", "", ""}, {"a1", "2", "", ""}, {"a2", "1", "", ""},
        {"Numerator:", "", "", ""},   {"a0", "1", "", ""},
    };
    EXPECT_EQ(coefficients, expected);
}

TEST(MatlabTexts, CollectingSkipsTimeForms)
{
    CResultListing listing;
    listing.Scan("$ A\nPoles of the operator function 'F'\n\nh\n-1 0\n\nGain constant: 2\n"
                 "Semisymbolic form of 'S'\n\ny(t) = 1\n\n$ B\nSemisymbolic form of 'S'\n\ny(t) = 1\n\n");
    ASSERT_EQ(listing.Analyses().size(), 2u);
    const auto functions = CollectFunctions(listing.Analyses()[0]);
    ASSERT_EQ(functions.size(), 1u);
    EXPECT_EQ(functions[0]->name, "F");
    // Analysis B survives the scan because it holds a time form, but it has no operator function
    // to collect.
    EXPECT_TRUE(CollectFunctions(listing.Analyses()[1]).empty());
}

}  // namespace
}  // namespace vexdesk
