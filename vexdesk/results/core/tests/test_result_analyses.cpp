// The line machine and pruning over listing fixtures.

#include "vexdesk/results/core/ResultListing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexdesk {
namespace {

// One text per analysis: "name: F(gain) p(re,im).. z(re,im).. | T{text}".
std::string Describe(const ResultAnalyses& analyses)
{
    std::string text;
    for (const ResultAnalysis& analysis : analyses) {
        text += analysis.name + ":";
        for (const auto& item : analysis.items) {
            if (const auto* function = dynamic_cast<const COperatorFunction*>(item.get())) {
                text += " " + function->name + "(" + std::to_string(function->gain) + ")";
                for (const auto& pole : function->poles)
                    text += " p(" + std::to_string(pole.re) + "," + std::to_string(pole.im) + ")";
                for (const auto& zero : function->zeros)
                    text += " z(" + std::to_string(zero.re) + "," + std::to_string(zero.im) + ")";
            } else if (const auto* form = dynamic_cast<const CTimeChar*>(item.get())) {
                text += " " + form->name + "{" + form->text + "}";
            }
        }
        text += ";";
    }
    return text;
}

const char* const kFunction =
    "Poles of the operator function 'H=V2/V1':\n"
    "\n"
    "   Real part      Imag part   \n"
    " -1.000000e+000  2.000000e+000\n"
    " -1.000000e+000 -2.000000e+000\n"
    "\n"
    "Zeros of the operator function 'H=V2/V1':\n"
    "\n"
    "   Real part      Imag part   \n"
    "      none\n"
    "\n"
    "Gain constant:  2.500000e+000\n";

TEST(ResultAnalyses, LineMachineAndPruning)
{
    const std::string function = kFunction;
    const std::string noGain = function.substr(0, function.find("Gain"));
    const struct {
        std::string listing;
        std::string analyses;
        std::string heading;
    } cases[] = {
        {"#  Title\n$  RLC \t\n" + function,
         "RLC: H=V2/V1(2.500000) p(-1.000000,2.000000) p(-1.000000,-2.000000);", "  Title"},
        // CR LF lines give the same; so does a listing cut after the gain.
        {"$ A\r\n" + std::string("Poles of the operator function 'F':\r\n\r\nh\r\n 1 2\r\n\r\nGain constant: 3"),
         "A: F(3.000000) p(1.000000,2.000000);", ""},
        // No gain: pruned, and the analysis with it.
        {"$ A\n" + noGain, "", ""},
        // A gain before any poles label is dropped.
        {"$ A\nGain constant: 5\n", "", ""},
        // Names: two alike stay two; empty names are numbered among those kept.
        {"$ X\n" + function + "$ X\n" + function + "$\n" + function + "$ \n" + noGain + "$\t\n" + function,
         "X: H=V2/V1(2.500000) p(-1.000000,2.000000) p(-1.000000,-2.000000);"
         "X: H=V2/V1(2.500000) p(-1.000000,2.000000) p(-1.000000,-2.000000);"
         "analysis #1: H=V2/V1(2.500000) p(-1.000000,2.000000) p(-1.000000,-2.000000);"
         "analysis #2: H=V2/V1(2.500000) p(-1.000000,2.000000) p(-1.000000,-2.000000);",
         ""},
        // A label before any analysis is ignored; the first '#' line is the heading.
        {"# one\n# two\n" + function, "", " one"},
        // A time form, its lines up to the empty line; a later poles label
        // after it is ignored, and its numbers are dropped.
        {"$ T\n\nSemisymbolic form of 'STEP.FV (FV=V/E)'\n\ny(t) = 1\n      +2\n\nafter\n" + function,
         "T: STEP.FV (FV=V/E){y(t) = 1\r\n      +2\r\n};", ""},
        // A form directly after an operator function is ignored with its lines.
        {"$ B\n" + function + "Semisymbolic form of 'S'\n\ny(t) = 1\n\n",
         "B: H=V2/V1(2.500000) p(-1.000000,2.000000) p(-1.000000,-2.000000);", ""},
        // A value line that does not scan ends the block: only one pole.
        {"$ C\nPoles of the operator function 'G'\n\nh\n 1 2\n 3 x\n 5 6\nGain constant: 1e300\n",
         "C: G(" + std::to_string(1e300) + ") p(1.000000,2.000000);", ""},
        // A name without apostrophes is empty; labels must match exactly.
        {"$ D\nPoles of the operator function G\n\nh\n\ngain constant: 1\nGain constant: 7\n", "D: (7.000000);", ""},
        // Numbers read with full precision (no single-precision rounding).
        {"$ E\nPoles of the operator function 'P'\n\nh\n 0.1234567891 -1e-30\n\nGain constant:1.5\n",
         "E: P(1.500000) p(0.123457,-0.000000);", ""},
    };
    for (const auto& row : cases) {
        CResultListing listing;
        listing.Scan(row.listing);
        EXPECT_EQ(Describe(listing.Analyses()), row.analyses) << row.listing;
        EXPECT_EQ(listing.Heading(), row.heading) << row.listing;
        // Any piece size gives the same.
        CResultListing pieces;
        pieces.Scan(row.listing, 3);
        EXPECT_EQ(Describe(pieces.Analyses()), row.analyses) << row.listing;
    }
}

TEST(ResultAnalyses, NumbersKeepDoublePrecision)
{
    CResultListing listing;
    listing.Scan("$ E\nPoles of the operator function 'P'\n\nh\n 0.1234567891 -1e-30\n\nGain constant:  4.000000001e+003\n");
    ASSERT_EQ(listing.Analyses().size(), 1u);
    const auto* function = dynamic_cast<const COperatorFunction*>(listing.Analyses()[0].items[0].get());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->poles[0].re, 0.1234567891);
    EXPECT_EQ(function->poles[0].im, -1e-30);
    EXPECT_EQ(function->gain, 4000.000001);
}

TEST(ResultAnalyses, ScanNumbersAsScanfWould)
{
    const struct {
        const char* text;
        int read;
        double first;
        double second;
    } cases[] = {
        {" 1 2", 2, 1, 2},       {"-1.5e+003\t+2", 2, -1500, 2}, {"1x 2", 1, 1, 0}, {"", 0, 0, 0},
        {"none", 0, 0, 0},       {".5 -.25", 2, 0.5, -0.25},     {"- 1", 0, 0, 0},  {"1,5 2", 1, 1, 0},
        {"nan 1", 0, 0, 0},      {"1e999 1", 2, 1.7976931348623157e308, 1},
    };
    for (const auto& row : cases) {
        double values[2] = {0, 0};
        EXPECT_EQ(ScanNumbers(row.text, values, 2), row.read) << row.text;
        if (row.read > 0) {
            EXPECT_EQ(values[0], row.first) << row.text;
        }
        if (row.read > 1) {
            EXPECT_EQ(values[1], row.second) << row.text;
        }
    }
}

}  // namespace
}  // namespace vexdesk
