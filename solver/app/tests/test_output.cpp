/*
 * Checks the listing text that COutput and the formatting functions produce, comparing whole
 * strings character by character in nearly every place. The tests of COutput write into a string
 * stream inside an inner block and make their final comparison after it, because destroying the
 * object writes out a message that is still pending. Names, values and counts come from
 * FakeDatabase, whose maps a test fills before it asks for a heading or a point. Table rows are
 * built from fields 15 characters wide, so the expected strings depend on exact blanks. The echo
 * tests run through a fixture that puts small problem files into a temporary folder.
 */
#include <algorithm>
#include "solver/app/Output.h"
#include "solver/app/SolverMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace qor_solver;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The database as the listing sees it, answering from small tables.
class FakeDatabase : public INonlinearInterface {
public:
    // The two counts differ on purpose of the check: the heading prints 3 nodes and 4 equations,
    // so exchanged numbers would change the expected text.
    int GetSolvedVariableCount() override { return 4; }
    int GetInstanceCount() override { return 3; }
    // operator[] inserts an empty string for a key that no test has set, so a forgotten entry
    // gives a blank name in the listing rather than an exception. The other lookups in maps behave
    // alike, with 0.0 as the value for numbers.
    std::string GetReferenceName(int kind, int index) override { return referenceNames[{kind, index}]; }
    DesiredVariable GetIndependentVariable() override { return independent; }
    int GetLineWidth() override { return lineWidth; }
    std::string GetMainSystemName() override { return "#main"; }
    std::string GetSymbolName(const SymbolRef& symbol) override { return symbolNames[symbol]; }
    std::string GetSymbolDescription(const SymbolRef& symbol) override { return descriptions[symbol]; }
    std::string GetBlockName(int block) override { return blockNames[block]; }
    OperatorFunctionNames GetOperatorFunctionNames(int entry) override { return functions[entry]; }
    double GetParameterValue(int) override { return 0.0; }
    double GetValueRef(int kind, int index) override { return values[{kind, index}]; }
    // Returns a reference to the member, so a test moves the independent variable between two
    // points by assigning to x.
    double& GetIndependentVariableValueRef() override { return x; }

    // Five fields of 15 characters fit into 80; the wrapping test relies on the same width.
    int lineWidth = 80;
    // The symbol in this default has to match the key that NameTwoVariables fills with TIME, or
    // the heading would find no name for the X line.
    DesiredVariable independent{39, -1, SymbolRef(40, -1), 0, UnsetValue};
    std::map<std::pair<int, int>, std::string> referenceNames;
    std::map<std::pair<int, int>, double> values;
    std::map<SymbolRef, std::string> symbolNames;
    std::map<SymbolRef, std::string> descriptions;
    std::map<int, std::string> blockNames;
    std::map<int, OperatorFunctionNames> functions;
    double x = 0.0;
};

// One empty column of the table. It stands for the gap under X when a long row continues on the
// next line.
const std::string kBlankColumn(15, ' ');
const std::string kCenteredX = "       X       ";
// The column numbers sit one place to the right of the centre: 8 blanks, the digit, 6 blanks,
// whereas X has 7 blanks on both sides. The field is 15 wide in both cases.
const std::string kCentered1 = "        1      ";
const std::string kCentered2 = "        2      ";

// The two entries cover both ways of listing a variable. The first has 0 and UnsetValue at the end
// and is listed by its bare name; the second has 2 and 12.5, which become the prefix and the
// parenthesis in "2.R1 (12.5)".
std::vector<DesiredVariable> TwoVariables()
{
    return {
        {19, 1, SymbolRef(3, 0), 0, UnsetValue},
        {27, 9, SymbolRef(19, 2), 2, 12.5},
    };
}

// Fills the fake with the keys used by TwoVariables: reference names go by the first two numbers
// of an entry, descriptions by its symbol. Changing a key in one function requires the same change
// in the other.
void NameTwoVariables(FakeDatabase& db)
{
    db.referenceNames[{19, 1}] = "A";
    db.referenceNames[{27, 9}] = "R1";
    db.symbolNames[SymbolRef(40, -1)] = "TIME";
    db.descriptions[SymbolRef(3, 0)] = "node voltage";
    db.descriptions[SymbolRef(19, 2)] = "resistor";
}

}  // namespace

TEST(OutputFormat, FormatNumberTable)
{
    // The cases lie around the limits of the plain form: 0.01 and 100 are still written as
    // decimals, while 0.009 and 100.5 switch to an exponent of at least three digits. Trailing
    // zeros are dropped, and digits are rounded to four significant ones, as 123456 gives
    // 1.235e+005.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},          {100.0, "100"},      {100.5, "1.005e+002"}, {0.01, "0.01"},
        {0.009, "9e-003"},   {-0.5, "-0.5"},      {1e300, "1e+300"},     {12.5, "12.5"},
        {-3.25, "-3.25"},    {123456.0, "1.235e+005"}, {1e-5, "1e-005"}, {-2.5e-7, "-2.5e-007"},
        {0.12345678, "0.1235"}, {kInf, "inf"},   {-kInf, "-inf"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatNumber(value), text) << value;
}

TEST(OutputFormat, ColumnNumbersAlwaysHaveThreeExponentDigits)
{
    // With blank set, a number takes 15 characters, otherwise 14; a positive number has a blank in
    // place of the sign. Infinity and NaN are padded on the right to the same widths, and the sign
    // of a NaN is dropped while that of -0.0 stays. N/A takes 15 characters with either flag.
    struct Case {
        double value;
        bool blank;
        const char* text;
    };
    const Case cases[] = {
        {1234.5678, true, "  1.234568e+003"}, {-1.0, true, " -1.000000e+000"},
        {1234.5678, false, " 1.234568e+003"}, {-0.0025, false, "-2.500000e-003"},
        {0.0, false, " 0.000000e+000"},       {1e300, false, " 1.000000e+300"},
        {-1e-300, false, "-1.000000e-300"},   {5e-324, false, " 4.940656e-324"},
        {-0.0, false, "-0.000000e+000"},
        {kInf, false, " inf          "},      {-kInf, true, " -inf          "},
        {std::numeric_limits<double>::quiet_NaN(), false, " nan          "},
        {-std::numeric_limits<double>::quiet_NaN(), true, "  nan          "},
        {UnsetValue, true, "      N/A      "}, {UnsetValue, false, "      N/A      "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatColumnNumber(c.value, c.blank), c.text) << c.value;
}

TEST(OutputFormat, FieldHelpers)
{
    EXPECT_EQ(CenterInField("X"), kCenteredX);
    EXPECT_EQ(CenterInField("MAX"), "      MAX      ");
    EXPECT_EQ(CenterInField(""), std::string(15, ' '));
    // The first place of the field stays blank, so at most 14 characters of the text fit. Both
    // long inputs therefore give the same result, the 15-letter one losing its O.
    EXPECT_EQ(CenterInField("ABCDEFGHIJKLMNO"), " ABCDEFGHIJKLMN");
    EXPECT_EQ(CenterInField("ABCDEFGHIJKLMN"), " ABCDEFGHIJKLMN");

    EXPECT_EQ(FormatCurrentTime("at"), "at");
    // The year depends on the clock, so just its length is checked.
    EXPECT_EQ(FormatCurrentTime("%Y").size(), 4u);

    // The width is a minimum: 7 is padded to three places, 12345 keeps its five digits although
    // three were asked for, and the minus sign of -5 counts as a place.
    EXPECT_EQ(FormatFixedWidth(7, 3, '0'), "007");
    EXPECT_EQ(FormatFixedWidth(12345, 3, ' '), "12345");
    EXPECT_EQ(FormatFixedWidth(-5, 4, ' '), "  -5");

    // Zeros are removed only behind a decimal point, and the point goes too when nothing is left
    // after it: "100.0000" becomes "100", but "000" has no point and stays as it is.
    const std::pair<const char*, const char*> trims[] = {
        {"12.5000", "12.5"}, {"100.0000", "100"}, {"000", "000"}, {"", ""}, {"1.0", "1"}, {"0.0100", "0.01"},
    };
    for (const auto& [text, expected] : trims)
        EXPECT_EQ(TrimTrailingZeros(text), expected) << text;
}

TEST(OutputFormat, NumbersIgnoreEveryLocale)
{
    // A hostile number format: comma as the point and a separator after each digit, so a number
    // that went through the locale would look clearly different from the expected text.
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\1"; }
    };
    // The locale takes over ownership of the facet and deletes it, so there is no delete here.
    const std::locale comma(std::locale::classic(), new CommaPoint);
    // Both the global locale and the stream get the format, since text may be formatted through
    // either one. The old global locale is kept to be put back.
    const std::locale previous = std::locale::global(comma);
    std::ostringstream stream;
    stream.imbue(comma);
    {
        COutput output(stream, false);
        output.WriteNumber(1234.5, true);
        output.WriteFormattedNumber(12.5);
        // No rows have been written yet, so this call adds nothing: in the expected text the first
        // row follows 12.5 directly.
        output.WriteTableEnd(80, false, nullptr);
        output.InitColumnRanges(1);
        output.WriteResponsePoint(80, false, 0.0, {1.0});
        output.WriteResponsePoint(80, false, 0.0, {2.0});
        output.WriteTableEnd(80, false, nullptr);
    }
    // Restored before the comparison, so that the rest of the test program runs under its usual
    // locale even if the check fails.
    std::locale::global(previous);
    EXPECT_EQ(stream.str(), "  1.234500e+00312.5"
                            "  1.000000e+000\n"
                            "  2.000000e+000\n"
                            "\n" + std::string("      NP        2\n") + "\n");
}

// A message is held back because its arguments arrive through Arg after WriteMessage has returned;
// it can be put into its final form when the next output begins or the object is destroyed.
TEST(OutputListing, PendingMessageIsWrittenBeforeTheNextOutput)
{
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.WriteText("a");
        output.WriteMessage(6);
        // The warning has been requested but is not in the stream yet.
        EXPECT_EQ(stream.str(), "a");
        output.WriteText("b");
        EXPECT_EQ(stream.str(), "a?Warning: No convergence\nb");
        // The text of another message serves as the second argument. Nothing follows this message,
        // so the destructor writes it, and the expected text has no line end after it.
        output.WriteMessage(28).Arg("H").Arg(GetSolverMessage(17));
    }
    EXPECT_EQ(stream.str(), "a?Warning: No convergence\nb"
                            "!Run-time error: Evaluation of operator function 'H' failed - "
                            "The system of implicit equations is singular");
}

// The two listing forms: HTML is the plain text with the font tags.
TEST(OutputListing, TextAndHtmlConformance)
{
    // Runs one sequence of calls in either form, so that the two expected texts differ just by
    // what the HTML form adds. It contains a message with an argument, two messages in a row and
    // one left pending at the end.
    const auto write = [](bool html) {
        std::ostringstream stream;
        {
            COutput output(stream, html);
            output.WriteText("start\n");
            output.WriteMessage(2);
            output.WriteMessage(21).Arg("/");
            output.WriteSeparator();
            output.WriteComplex(1.0, -2.0);
            output.WriteMessage(6);
        }
        // Read after the inner block, when the destructor has already written the last warning.
        return stream.str();
    };
    const std::string separator = std::string(65, '-') + "\n";
    EXPECT_EQ(write(false), "start\n"
                            "?Warning: Warnings detected in input file:\n"
                            "!Run-time error: Domain error in operation '/'\n" +
                                separator + "( 1.000000e+000,-2.000000e+000)?Warning: No convergence");
    // The HTML form writes a line end of its own after the closing tag. A message followed by
    // other output therefore has two line ends here, and the last message has one where the plain
    // text has none.
    EXPECT_EQ(write(true), "start\n"
                           "<font color=green>?Warning: Warnings detected in input file:</font>\n\n"
                           "<font color=red>!Run-time error: Domain error in operation '/'</font>\n\n" +
                               separator +
                               "( 1.000000e+000,-2.000000e+000)<font color=green>?Warning: No convergence</font>\n");
}

TEST(OutputTable, HeadingGolden)
{
    FakeDatabase db;
    NameTwoVariables(db);
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // The first flag asks for the X line and the X column, the second for the lines with the
        // two counts.
        output.WriteTableHeading(db, TwoVariables(), true, true, "");
    }
    // The second variable shows the full form: the prefix 2, the reference name, the value in
    // parentheses and the description. The last line numbers the columns in the order of the
    // variables.
    EXPECT_EQ(stream.str(), "\n"
                            "Number of nodes:      3\n"
                            "Number of implicit equations:  4\n"
                            "\n"
                            "#  #main\n"
                            "\n"
                            "  X ...    TIME [s]\n"
                            "  1 ...    A node voltage\n"
                            "  2 ...    2.R1 (12.5) resistor\n"
                            "\n" +
                                kCenteredX + kCentered1 + kCentered2 + "\n");
}

TEST(OutputTable, HeadingWithoutXAndUnitsOfTheIndependentVariable)
{
    FakeDatabase db;
    NameTwoVariables(db);
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // With both flags false, the counts, the X line and the X column all disappear, while the
        // variables are still numbered from 1.
        output.WriteTableHeading(db, {TwoVariables()[0]}, false, false, "Static");
    }
    EXPECT_EQ(stream.str(), "\n$  Static\n\n  1 ...    A node voltage\n\n" + kCentered1 + "\n");

    struct Case {
        DesiredVariable independent;
        const char* name;
        const char* line;
    };
    // The unit belongs to the kind of independent variable: the first two cases get Hz and s. A
    // parameter gets no unit and is followed by its description instead.
    const Case cases[] = {
        {{40, -1, SymbolRef(41, -1), 0, UnsetValue}, "FREQ", "  X ...    FREQ [Hz]\n"},
        {{39, -1, SymbolRef(40, -1), 0, UnsetValue}, "TIME", "  X ...    TIME [s]\n"},
        {{27, 12, SymbolRef(18, 1), 0, UnsetValue}, "P", "  X ...    P parameter\n"},
        {{27, 13, SymbolRef(18, 2), 0, UnsetValue}, "", "  X ...    ? \n"},
    };
    for (const Case& c : cases) {
        db.independent = c.independent;
        db.symbolNames[c.independent.symbol] = c.name;
        db.descriptions[SymbolRef(18, 1)] = "parameter";
        // A new stream for each case, so a line from an earlier case can't satisfy the search.
        std::ostringstream out;
        {
            COutput output(out, false);
            output.WriteTableHeading(db, {TwoVariables()[0]}, true, false, "T");
        }
        // Looks for the X line alone, as the rest of the heading is compared in full above; on
        // failure the whole heading is shown.
        EXPECT_NE(out.str().find(c.line), std::string::npos) << out.str();
    }
}

// A table without variables leaves no trace, neither a title at its start nor blank lines or
// statistics at its end.
TEST(OutputTable, EmptyDesiredListWritesNothing)
{
    FakeDatabase db;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.WriteTableHeading(db, {}, true, true, "T");
        output.WriteTableEnd(80, true, nullptr);
    }
    EXPECT_EQ(stream.str(), "");
}

// A row breaks after five fields. With X, the first line holds X and four values, and the three
// that remain start under the first value, not under X. Without X, the line holds five values and
// the next one starts at the left margin.
TEST(OutputTable, LongRowsWrapWithAGapUnderX)
{
    FakeDatabase db;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // Prepares the ranges for seven columns, the number of values passed in both rows below.
        output.InitColumnRanges(7);
        output.WriteResponsePoint(80, true, 0.0, {1, 2, 3, 4, 5, 6, 7});
        output.WriteResponsePoint(80, false, 0.0, {1, 2, 3, 4, 5, 6, 7});
    }
    EXPECT_EQ(stream.str(), "  0.000000e+000  1.000000e+000  2.000000e+000  3.000000e+000  4.000000e+000\n" +
                                kBlankColumn + "  5.000000e+000  6.000000e+000  7.000000e+000\n" +
                                "  1.000000e+000  2.000000e+000  3.000000e+000  4.000000e+000  5.000000e+000\n"
                                "  6.000000e+000  7.000000e+000\n");
}

TEST(OutputTable, PrintPointsAreInterpolated)
{
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(1);
        // Sets up print points at 0, 0.1, 0.2 and so on. The points handed over afterwards are
        // computed points, and what gets printed are the values at the print points they reach or
        // pass.
        output.BeginResponseTable(nullptr, 0.0, 0.1, 1, true);
        output.WriteResponsePoint(80, true, 0.0, {0.0});
        // Passes two print points at once. Linear interpolation from (0, 0) to (0.25, 2.5) gives 1
        // at 0.1 and 2 at 0.2; the computed point itself is not printed.
        output.WriteResponsePoint(80, true, 0.25, {2.5});
        // In doubles, 3 * 0.1 is slightly above 0.3, so an exact comparison would miss the last
        // print point. The expected row at 0.3 requires a tolerance.
        output.WriteResponsePoint(80, true, 0.3, {3.5});
    }
    EXPECT_EQ(stream.str(), "  0.000000e+000  0.000000e+000\n"
                            "  1.000000e-001  1.000000e+000\n"
                            "  2.000000e-001  2.000000e+000\n"
                            "  3.000000e-001  3.500000e+000\n");
}

TEST(OutputTable, GeometricPrintPointsAndResultStore)
{
    std::ostringstream stream;
    std::vector<double> store;
    {
        COutput output(stream, false);
        output.InitColumnRanges(1);
        // With the last argument false, the step is a factor: the print points are 1, 10 and 100.
        output.BeginResponseTable(nullptr, 1.0, 10.0, 1, false);
        output.WriteResponsePoint(80, true, 1.0, {1.0});
        // The values equal x, so interpolating linearly in x between 1 and 50 gives exactly 10 at
        // the print point 10. Interpolating over the logarithm of x would give about 29.8 there.
        output.WriteResponsePoint(80, true, 50.0, {50.0});
        output.WriteResponsePoint(80, true, 100.0, {100.0});

        // With a vector given, the values at the print points go into it and not to the stream,
        // which is why the expected text ends with the first table.
        output.BeginResponseTable(&store, 0.0, 0.5, 2, true);
        output.WriteResponsePoint(80, true, 0.0, {1.0, 10.0});
        output.WriteResponsePoint(80, true, 1.0, {3.0, 30.0});
    }
    EXPECT_EQ(stream.str(), "  1.000000e+000  1.000000e+000\n"
                            "  1.000000e+001  1.000000e+001\n"
                            "  1.000000e+002  1.000000e+002\n");
    // Stored point by point without x. The pair in the middle belongs to the print point 0.5,
    // halfway between the two computed points: (1 + 3) / 2 = 2 and (10 + 30) / 2 = 20.
    const std::vector<double> expected = {1.0, 10.0, 2.0, 20.0, 3.0, 30.0};
    ASSERT_EQ(store.size(), expected.size());
    for (std::size_t i = 0; i < store.size(); ++i)
        EXPECT_NEAR(store[i], expected[i], 1e-12) << i;
}

TEST(OutputTable, PrintPointsThatDoNotAdvanceEndTheTable)
{
    // A negative step or a factor not above 1 must not print forever.
    struct Case {
        double start, step;
        bool linear;
    };
    // The next print point lies at or before the start in all three cases: -0.1, 1 * 1 = 1 and 1 *
    // 0.5 = 0.5. Later steps never reach beyond it, so without an end condition the second point
    // would keep passing print points.
    for (const Case& c : {Case{0.0, -0.1, true}, Case{1.0, 1.0, false}, Case{1.0, 0.5, false}}) {
        std::ostringstream stream;
        {
            COutput output(stream, false);
            output.InitColumnRanges(1);
            output.BeginResponseTable(nullptr, c.start, c.step, 1, c.linear);
            output.WriteResponsePoint(80, true, c.start, {1.0});
            output.WriteResponsePoint(80, true, c.start + 1.0, {2.0});
        }
        const std::string text = stream.str();
        // Just the row at the start is printed; the second point finds the table ended.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.step;
    }
}

TEST(OutputTable, TableEndGolden)
{
    IntegrationStatistics statistics;
    statistics.steps = 3;
    statistics.rejected = 1;
    statistics.iterations = 9;
    // One entry for each order from 1 to 6, here two steps of order 1 and one of order 2, which
    // makes up the three steps above.
    statistics.stepsPerOrder = {2, 1, 0, 0, 0, 0};
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(2);
        output.WriteResponsePoint(80, true, 0.0, {1.0, -1.0});
        // Holds the largest first value and the smallest second value, so the ranges must be kept
        // for each column separately and found in a middle row.
        output.WriteResponsePoint(80, true, 1.0, {3.0, -4.0});
        output.WriteResponsePoint(80, true, 2.0, {2.0, -2.0});
        // Writes the ranges, the number of rows and the statistics, in that order. The first
        // column gives 3 and 1 as its limits, the second, with negative values, -1 and -4.
        output.WriteTableEnd(80, true, &statistics);
    }
    EXPECT_EQ(stream.str(), "  0.000000e+000  1.000000e+000 -1.000000e+000\n"
                            "  1.000000e+000  3.000000e+000 -4.000000e+000\n"
                            "  2.000000e+000  2.000000e+000 -2.000000e+000\n"
                            "\n"
                            "      MAX        3.000000e+000 -1.000000e+000\n"
                            "      MIN        1.000000e+000 -4.000000e+000\n"
                            "      NP        3\n"
                            "\n"
                            "Statistics: 3 steps, 1 rejected steps, 9 iterations\n"
                            "Order:       1       2       3       4       5       6\n"
                            "Steps:       2       1       0       0       0       0\n");
}

TEST(OutputTable, SingleRowHasRangesButNoCountAndTheTableIsReset)
{
    // Left at its defaults, which makes the listing leave out the Order and Steps lines that the
    // test above expects.
    IntegrationStatistics statistics;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(1);
        output.BeginResponseTable(nullptr, 0.0, 0.5, 1, true);
        output.WriteResponsePoint(80, true, 0.0, {5.0});
        // With a single row, MAX and MIN are both 5 and the NP line is missing. The call also ends
        // the print points set up above.
        output.WriteTableEnd(80, true, &statistics);
        // Reset: print step 0 again, every point is printed.
        output.InitColumnRanges(1);
        // 0.1 is not a multiple of the step 0.5. The row appears because the earlier print points
        // no longer apply.
        output.WriteResponsePoint(80, true, 0.1, {6.0});
    }
    EXPECT_EQ(stream.str(), "  0.000000e+000  5.000000e+000\n"
                            "\n"
                            "      MAX        5.000000e+000\n"
                            "      MIN        5.000000e+000\n"
                            "\n"
                            "Statistics: 0 steps, 0 rejected steps, 0 iterations\n"
                            "  1.000000e-001  6.000000e+000\n");
}

TEST(OutputTable, ResponseTableLayouts)
{
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // Two runs of three points each, stored run after run.
        std::vector<double> byColumn = {1, 2, 3, 10, 20, 30};
        // Start, step and count of 0 set no print points, so the rows of the stored table are
        // written as they are.
        output.BeginResponseTable(nullptr, 0.0, 0.0, 0, true);
        // Three points spread evenly over 0 to 1 give x = 0, 0.5 and 1. The value of run r at
        // point p is element 3 * r + p, so the row at 0.5 takes elements 1 and 4, which are 2 and
        // 20.
        output.WriteResponseTable(80, byColumn, 0.0, 1.0, 3, true, false);
        // This layout uses up the vector, so a caller can't read the values again afterwards.
        EXPECT_TRUE(byColumn.empty());

        // Here the values of one point lie side by side: element 2 * p + r. The vector keeps its
        // contents after the call.
        std::vector<double> byRow = {1, 10, 2, 20};
        output.BeginResponseTable(nullptr, 0.0, 0.0, 0, false);
        output.WriteResponseTable(80, byRow, 1.0, 100.0, 2, false, true);
        EXPECT_EQ(byRow.size(), 4u);

        // A single point is written at the start value 2; the end value plays no part, and no step
        // between points has to be computed.
        std::vector<double> single = {7};
        output.WriteResponseTable(80, single, 2.0, 3.0, 1, false, true);
        // Zero points write no row, but the vector is emptied.
        std::vector<double> none = {7};
        output.WriteResponseTable(80, none, 2.0, 3.0, 0, true, true);
        EXPECT_TRUE(none.empty());
    }
    EXPECT_EQ(stream.str(), "  0.000000e+000  1.000000e+000  1.000000e+001\n"
                            "  5.000000e-001  2.000000e+000  2.000000e+001\n"
                            "  1.000000e+000  3.000000e+000  3.000000e+001\n"
                            "  1.000000e+000  1.000000e+000  1.000000e+001\n"
                            "  1.000000e+002  2.000000e+000  2.000000e+001\n"
                            "  2.000000e+000  7.000000e+000\n");
}

TEST(OutputTable, PointsFromTheDatabase)
{
    FakeDatabase db;
    // The keys are the first two numbers of the entries in TwoVariables, by which the values are
    // looked up.
    db.values[{19, 1}] = 1.5;
    db.values[{27, 9}] = -2.0;
    db.x = 0.5;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(2);
        // The flag decides whether x stands in front of the values; the next call leaves it out.
        output.WritePointFromInterface(true, db, TwoVariables());
        output.WritePointFromInterface(false, db, TwoVariables());
        output.BeginResponseTable(nullptr, 0.0, 1.0, 2, true);
        db.x = 0.0;
        // The row starts with x although the flag is false, because the point now belongs to the
        // response table begun above. x was set to 0 so that it falls on the first print point.
        output.WritePointFromInterface(false, db, TwoVariables());
    }
    EXPECT_EQ(stream.str(), "  5.000000e-001  1.500000e+000 -2.000000e+000\n"
                            "  1.500000e+000 -2.000000e+000\n"
                            "  0.000000e+000  1.500000e+000 -2.000000e+000\n");
}

TEST(OutputTable, ResponseHeaderGolden)
{
    FakeDatabase db;
    db.blockNames[2] = "BLK";
    // The three functions cover the forms of the explanation in parentheses: a function given by a
    // block (H1=B1), one given by output and input (H2=V.OUT/V.IN), and one with both flags false,
    // which shows INIT as its output.
    db.functions[0] = {"H1", true, "B1", false, "", ""};
    db.functions[1] = {"H2", false, "", true, "V.OUT", "V.IN"};
    db.functions[3] = {"H3", false, "", false, "", "V.IN"};
    // The first two numbers of a request are function entries, with -1 for none; two entries are
    // joined by a plus sign. The first request gets STEP as its prefix, the second the name of its
    // block, and the third no prefix.
    const std::vector<ResponseRequest> requests = {
        {0, -1, 59, -1},
        {0, 1, 37, 2},
        {-1, 1, 58, -1},
        {3, -1, 37, 5},
    };
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // Block 5 has no name in the fake, so the last line shows a question mark in its place.
        // The X line has no unit here, unlike in the table heading.
        output.WriteResponseHeader(requests, db, "Responses");
    }
    EXPECT_EQ(stream.str(), "\n#  Responses\n\n"
                            "  X ...    TIME\n"
                            "  1 ...    STEP.H1 (H1=B1)\n"
                            "  2 ...    BLK.H1 + H2 (H1=B1, H2=V.OUT/V.IN)\n"
                            "  3 ...    H2 (H2=V.OUT/V.IN)\n"
                            "  4 ...    ?.H3 (H3=INIT/V.IN)\n"
                            "\n" +
                                kCenteredX + kCentered1 + kCentered2 + "        3      " + "        4      " +
                                "\n");
}

TEST(OutputTable, NamesOfListedVariables)
{
    FakeDatabase db;
    NameTwoVariables(db);
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // The instance number 2 of this variable is written as a prefix; the other variable has 0
        // there and appears as plain A.
        output.WriteIndexedName(db, TwoVariables()[1]);
        output.WriteText(",");
        output.WriteIndexedName(db, TwoVariables()[0]);
        output.WriteText(",");
        output.WriteColumnGap();
        // The blank after NP makes the label three characters long, so that it starts in the same
        // place as MAX and MIN.
        output.WriteCentered("NP ");
    }
    EXPECT_EQ(stream.str(), "2.R1,A," + kBlankColumn + "      NP       ");
}

// Gives each echo test a folder of its own, which exists from SetUp to TearDown. Tests write the
// input through WriteFile and get the listing back from Echo.
class OutputEcho : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name in the folder name keeps the tests of this fixture apart when they run at
        // the same time.
        m_folder = std::filesystem::temp_directory_path() /
                   ("morvex_echo_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string WriteFile(const std::string& text)
    {
        const std::string path = (m_folder / "problem.prb").string();
        // Binary mode keeps the line ends exactly as given; text mode would turn "\n" into "\r\n"
        // on Windows and spoil the cases about line ends. The temporary stream is closed at the
        // end of the statement, before the path is used.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // from and to bound the part of the file that is left out, as character offsets; the default
    // of -1 leaves nothing out.
    static std::string Echo(const std::string& path, bool html, int from = -1, int to = -1)
    {
        std::ostringstream stream;
        {
            COutput output(stream, html);
            output.EchoInput(path, from, to);
        }
        return stream.str();
    }

    std::filesystem::path m_folder;
};

TEST_F(OutputEcho, LinesAreIndentedInTheirOwnConvention)
{
    // The same rule holds for \r\n, \n, \r and \n\r: a line gets one blank in front and ends in
    // \n. A line end at the end of the file opens one more, empty line, so "one\rtwo\r" gives
    // three lines and "one\ntwo" two.
    const std::pair<std::string, std::string> cases[] = {
        {"a<b\r\nc&d\r\n", " a<b\n c&d\n \n"},
        {"one\ntwo", " one\n two\n"},
        {"one\rtwo\r", " one\n two\n \n"},
        {"x\n\ry\n\r", " x\n y\n \n"},
        {"single line", " single line\n"},
        {"", " \n"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Echo(WriteFile(text), false), expected) << text;
}

TEST_F(OutputEcho, HtmlIsGrayAndUnescaped)
{
    const std::string path = WriteFile("IF a<b\nEND\n");
    // The tags enclose the whole echo, and the < of the input is passed on unchanged, not as an
    // entity.
    EXPECT_EQ(Echo(path, true), "<FONT COLOR=GRAY>\n IF a<b\n END\n \n</FONT>\n");
}

TEST_F(OutputEcho, LocalDeclarationsAreLeftOut)
{
    const std::string text = "TITLE\nDEFMAC S(a,b)\nR a b 1\nEND\nR1 1 0 5\n";
    // The offsets are 6, where DEFMAC begins, and 32, where R1 begins. The character at to is the
    // first one echoed again, so the line with R1 appears in full.
    const int from = static_cast<int>(text.find("DEFMAC"));
    const int to = static_cast<int>(text.find("R1"));
    EXPECT_EQ(Echo(WriteFile(text), false, from, to), " TITLE\n R1 1 0 5\n \n");
    // An end beyond the 41 characters of the text leaves out the rest of the file; just the empty
    // last line follows the title.
    EXPECT_EQ(Echo(WriteFile(text), false, from, 1000), " TITLE\n \n");
}

TEST_F(OutputEcho, UnreadableFileWritesNothing)
{
    // Called in the HTML form, since this also shows that no font tags are written around an echo
    // that could not take place.
    EXPECT_EQ(Echo((m_folder / "missing.prb").string(), true), "");
}
