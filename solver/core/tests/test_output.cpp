/*
 * Pins down the solver's listing character by character, so a change in spacing, digits or line
 * ends shows up as a failure. Most tests let a COutput write into a string stream inside an inner
 * block and compare the text after the block, because the last message is held back until the
 * writer is destroyed. Tables follow a fixed order: column ranges are set up, a print step is
 * optionally begun, points are written, and the table end lists ranges and counts and resets that
 * state. Headings and points taken from a database use a small parsed problem, and the echo tests
 * use temporary files.
 */
#include "solver/core/Output.h"

#include "solver/core/SolverMessages.h"
#include "solver/core/tests/BuiltDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A small built database: three nodes (A, B, C), four implicit equations,
// named and described items for the headings. The independent variable is
// named through its symbol, so definitions named TIME and FREQ (reported by
// the parser as reserved, yet kept) stand for it.
const char* const kHeadingProblem = "*:#main\n"
                                    "*SYSTEM;\n"
                                    "E1 A = 1;\n"
                                    "R1 A, B = 2k;\n"
                                    "R2 B, C = 1k;\n"
                                    "C1 C = 1u;\n"
                                    "TIME = 0;\n"
                                    "FREQ = 0;\n"
                                    "P = 3; :: parameter\n"
                                    "*END;\n"
                                    ":: A node voltage\n"
                                    ":: R1 resistor\n";

// Table columns are 15 characters wide; the literals below must keep that width.
const std::string kBlankColumn(15, ' ');
const std::string kCenteredX = "       X       ";
// Column numbers stand one place further right than the X above, with 8 blanks before and 6 after.
const std::string kCentered1 = "        1      ";
const std::string kCentered2 = "        2      ";

// Parses the heading problem once per test and hands out the variables that the tables list.
struct HeadingDatabase : qor_solver::testing::BuiltDatabase {
    HeadingDatabase() : BuiltDatabase(kHeadingProblem) {}

    INonlinearInterface& Interface() { return db; }
    // Definitions named like the globals are found by their name, not resolved.
    SymbolRef Definition(const std::string& name) const
    {
        // A linear search by name whose position becomes the symbol's index; an unknown name
        // yields a default symbol.
        const auto& definitions = System().definitions;
        for (std::size_t i = 0; i < definitions.size(); ++i)
            if (definitions[i]->name == name)
                return SymbolRef(skDefinition, static_cast<int32_t>(i));
        return {};
    }
    int Parameter(const std::string& name) const { return db.FindParameter(Definition(name), 0); }

    // The first variable has neither index nor value and lists as a bare name. The second carries
    // index 2 and value 12.5, which a heading shows as 2.R1 (12.5).
    std::vector<DesiredVariable> TwoVariables() const
    {
        const SymbolRef a = Resolve("A");
        const SymbolRef r1 = Resolve("R1");
        return {
            {19, Variable(a), a, 0, UnsetValue},
            {27, db.FindParameter(r1, 0), r1, 2, 12.5},
        };
    }
};

}  // namespace

TEST(OutputFormat, FormatNumberTable)
{
    // Four significant digits, and an exponent of three digits once the magnitude leaves the range
    // from 0.01 to 100: 100 stays plain while 100.5 becomes 1.005e+002.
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
    struct Case {
        double value;
        bool blank;
        const char* text;
    };
    // A number takes 14 characters, the first being its sign or a blank, and the flag puts one
    // more blank in front. Infinity and NaN are padded to the same width, NaN without its sign,
    // and N/A fills 15 characters with or without the flag.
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
    // Text that would fill the field is cut to 14 characters behind a blank, so neighbouring
    // columns cannot run together.
    EXPECT_EQ(CenterInField("ABCDEFGHIJKLMNO"), " ABCDEFGHIJKLMN");
    EXPECT_EQ(CenterInField("ABCDEFGHIJKLMN"), " ABCDEFGHIJKLMN");

    EXPECT_EQ(FormatCurrentTime("at"), "at");
    // The year itself changes, so its length is checked instead.
    EXPECT_EQ(FormatCurrentTime("%Y").size(), 4u);

    EXPECT_EQ(FormatFixedWidth(7, 3, '0'), "007");
    // The width is a minimum: a longer number is written whole rather than cut.
    EXPECT_EQ(FormatFixedWidth(12345, 3, ' '), "12345");
    // The sign counts towards the width, leaving two blanks before -5.
    EXPECT_EQ(FormatFixedWidth(-5, 4, ' '), "  -5");

    // Zeros are trimmed after a decimal point and the point goes with the last of them. Without a
    // point they are significant, so 000 stays as it is.
    const std::pair<const char*, const char*> trims[] = {
        {"12.5000", "12.5"}, {"100.0000", "100"}, {"000", "000"}, {"", ""}, {"1.0", "1"}, {"0.0100", "0.01"},
    };
    for (const auto& [text, expected] : trims)
        EXPECT_EQ(TrimTrailingZeros(text), expected) << text;
}

TEST(OutputFormat, NumbersIgnoreEveryLocale)
{
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\1"; }
    };
    // The locale takes ownership of the facet and deletes it with its last copy.
    const std::locale comma(std::locale::classic(), new CommaPoint);
    // The global locale belongs to the whole process, so it is kept here and put back below for
    // the tests that follow.
    const std::locale previous = std::locale::global(comma);
    std::ostringstream stream;
    // The stream gets the locale as well, which covers both ways it could reach the output.
    stream.imbue(comma);
    {
        COutput output(stream, false);
        output.WriteNumber(1234.5, true);
        output.WriteFormattedNumber(12.5);
        // No columns have been set up yet, so this end writes nothing.
        output.WriteTableEnd(80, false, nullptr);
        output.InitColumnRanges(1);
        output.WriteResponsePoint(80, false, 0.0, {1.0});
        output.WriteResponsePoint(80, false, 0.0, {2.0});
        output.WriteTableEnd(80, false, nullptr);
    }
    std::locale::global(previous);
    // The table was written without X, and its end then has the count of points but no MAX and MIN
    // rows.
    EXPECT_EQ(stream.str(), "  1.234500e+00312.5"
                            "  1.000000e+000\n"
                            "  2.000000e+000\n"
                            "\n" + std::string("      NP        2\n") + "\n");
}

TEST(OutputListing, PendingMessageIsWrittenBeforeTheNextOutput)
{
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.WriteText("a");
        // A message stays pending so that Arg can still fill its places; the check on the next
        // line shows that nothing has reached the stream.
        output.WriteMessage(6);
        EXPECT_EQ(stream.str(), "a");
        output.WriteText("b");
        EXPECT_EQ(stream.str(), "a?Warning: No convergence\nb");
        // Arguments fill the places in the order given, and one may itself be another message's
        // text. No output follows, so the end of the block writes it, without a line end in plain
        // text.
        output.WriteMessage(28).Arg("H").Arg(GetSolverMessage(17));
    }
    EXPECT_EQ(stream.str(), "a?Warning: No convergence\nb"
                            "!Run-time error: Evaluation of operator function 'H' failed - "
                            "The system of implicit equations is singular");
}

// A failure is its own counted line, in both forms.
TEST(OutputListing, ErrorsAreCountedLines)
{
    for (const bool html : {false, true}) {
        std::ostringstream stream;
        COutput output(stream, html);
        output.WriteMessage(6);
        // The error first pushes out the pending warning, so the two keep their order and both are
        // counted.
        output.WriteError("overflow");
        output.WriteText("next");
        EXPECT_EQ(output.GetErrorCount(), 1);
        EXPECT_EQ(output.GetWarningCount(), 1);
        EXPECT_EQ(stream.str(), html ? "<font color=green>?Warning: No convergence</font>\n\n"
                                       "<font color=red>!Error: overflow</font>\nnext"
                                     : "?Warning: No convergence\n!Error: overflow\nnext");
    }
}

// What the HTML listing writes from the problem or from a message reads as
// text: only the writer's own font tags are markup. Plain text is unchanged.
TEST(OutputListing, HtmlEscapesEveryText)
{
    const auto write = [](bool html) {
        std::ostringstream stream;
        {
            COutput output(stream, html);
            output.WriteText("#  <script>run()</script> & co\n");
            // The argument is escaped along with the message, while the font tags around it stay
            // markup.
            output.WriteMessage(21).Arg("a<b");
            output.WriteError("x > y");
            // This text is written as it comes, escaped in HTML but without a font tag of its own.
            output.WriteWarningText("? Warning: <i>\n");
            output.WriteMessage(21).Arg("&");
        }
        return stream.str();
    };
    EXPECT_EQ(write(false), "#  <script>run()</script> & co\n"
                            "!Run-time error: Domain error in operation 'a<b'\n"
                            "!Error: x > y\n"
                            "? Warning: <i>\n"
                            "!Run-time error: Domain error in operation '&'");
    EXPECT_EQ(write(true), "#  &lt;script&gt;run()&lt;/script&gt; &amp; co\n"
                           "<font color=red>!Run-time error: Domain error in operation 'a&lt;b'</font>\n\n"
                           "<font color=red>!Error: x &gt; y</font>\n"
                           "? Warning: &lt;i&gt;\n"
                           "<font color=red>!Run-time error: Domain error in operation '&amp;'</font>\n");
}

// The first write the stream refuses ends the job; nothing is tried after it.
TEST(OutputListing, AFailedWriteThrowsOnce)
{
    std::ostringstream stream;
    COutput output(stream, false);
    output.WriteText("a");
    // Setting badbit makes the stream refuse output, as a full disk would.
    stream.setstate(std::ios_base::badbit);
    EXPECT_THROW(output.WriteText("b"), listing_error);
    // After the one exception further writes are ignored quietly, so code that unwinds can still
    // write and the writer's destructor has nothing to throw.
    EXPECT_NO_THROW(output.WriteMessage(6));
    EXPECT_NO_THROW(output.WriteText("c"));
    // Even a stream that works again receives nothing more, which keeps a gap from appearing in
    // the middle of the listing.
    stream.clear();
    EXPECT_NO_THROW(output.WriteText("d"));
    EXPECT_EQ(stream.str(), "a");
}

// The two listing forms: HTML is the plain text with the font tags.
TEST(OutputListing, TextAndHtmlConformance)
{
    const auto write = [](bool html) {
        std::ostringstream stream;
        {
            COutput output(stream, html);
            output.WriteText("start\n");
            // Messages 2 and 6 are warnings and 21 is an error, which decides between green and
            // red in HTML.
            output.WriteMessage(2);
            output.WriteMessage(21).Arg("/");
            output.WriteSeparator();
            output.WriteComplex(1.0, -2.0);
            // Left pending on purpose: at the end of the block the plain form has no line end and
            // the HTML form has one, whereas a message followed by output gets one and two.
            output.WriteMessage(6);
        }
        return stream.str();
    };
    const std::string separator = std::string(65, '-') + "\n";
    EXPECT_EQ(write(false), "start\n"
                            "?Warning: Warnings detected in input file:\n"
                            "!Run-time error: Domain error in operation '/'\n" +
                                separator + "( 1.000000e+000,-2.000000e+000)?Warning: No convergence");
    EXPECT_EQ(write(true), "start\n"
                           "<font color=green>?Warning: Warnings detected in input file:</font>\n\n"
                           "<font color=red>!Run-time error: Domain error in operation '/'</font>\n\n" +
                               separator +
                               "( 1.000000e+000,-2.000000e+000)<font color=green>?Warning: No convergence</font>\n");
}

TEST(OutputTable, HeadingGolden)
{
    HeadingDatabase h;
    ASSERT_TRUE(h.built);
    h.db.SetIndependentVariable({39, -1, h.Definition("TIME"), 0, UnsetValue});
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // With the fourth argument set and no title, the heading counts nodes and equations and
        // shows the problem's own title line. The next test passes false and a title, and gets
        // that title alone.
        output.WriteTableHeading(h.Interface(), h.TwoVariables(), true, true, "");
    }
    // The descriptions come from the :: lines of the problem text. The empty line above the column
    // titles belongs to the heading, not to the first row.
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
    HeadingDatabase h;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // Without X neither the X line nor the X column title is written, so no independent
        // variable has to be set.
        output.WriteTableHeading(h.Interface(), {h.TwoVariables()[0]}, false, false, "Static");
    }
    EXPECT_EQ(stream.str(), "\n$  Static\n\n  1 ...    A node voltage\n\n" + kCentered1 + "\n");

    struct Case {
        DesiredVariable independent;
        const char* line;
    };
    // TIME and FREQ are followed by their units, the parameter P by its description. A symbol that
    // names nothing still gets its line, with a question mark for the name.
    const Case cases[] = {
        {{40, -1, h.Definition("FREQ"), 0, UnsetValue}, "  X ...    FREQ [Hz]\n"},
        {{39, -1, h.Definition("TIME"), 0, UnsetValue}, "  X ...    TIME [s]\n"},
        {{27, h.Parameter("P"), h.Definition("P"), 0, UnsetValue}, "  X ...    P parameter\n"},
        {{27, 13, SymbolRef(18, 2), 0, UnsetValue}, "  X ...    ? \n"},
    };
    for (const Case& c : cases) {
        h.db.SetIndependentVariable(c.independent);
        std::ostringstream out;
        {
            COutput output(out, false);
            output.WriteTableHeading(h.Interface(), {h.TwoVariables()[0]}, true, false, "T");
        }
        // The rest of the heading is covered by the golden tests, so finding the one line is
        // enough.
        EXPECT_NE(out.str().find(c.line), std::string::npos) << out.str();
    }
}

TEST(OutputTable, EmptyDesiredListWritesNothing)
{
    HeadingDatabase h;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // An empty list writes no heading at all, not even the title, and the table end that
        // follows is silent too.
        output.WriteTableHeading(h.Interface(), {}, true, true, "T");
        output.WriteTableEnd(80, true, nullptr);
    }
    EXPECT_EQ(stream.str(), "");
}

TEST(OutputTable, LongRowsWrapWithAGapUnderX)
{
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(7);
        // Five columns of 15 characters fit into 80, a sixth would need 90. With X that leaves
        // four values on the first line, and the next line starts with a blank column so that
        // values stay clear of X.
        output.WriteResponsePoint(80, true, 0.0, {1, 2, 3, 4, 5, 6, 7});
        // Without X the first line holds five values and the second starts at the margin.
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
        // Rows are wanted at 0, 0.1, 0.2 and so on, whatever points the solver delivers.
        output.BeginResponseTable(nullptr, 0.0, 0.1, 1, true);
        output.WriteResponsePoint(80, true, 0.0, {0.0});
        // Two print points lie between 0 and 0.25. At 0.1 the value is 2.5 * 0.1 / 0.25 = 1.
        output.WriteResponsePoint(80, true, 0.25, {2.5});
        // Three steps of 0.1 add up in doubles to slightly more than 0.3, yet this row must still
        // be listed, with the value given for it.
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
        // With the last argument false the step is a factor, so the print points are 1, 10 and
        // 100.
        output.BeginResponseTable(nullptr, 1.0, 10.0, 1, false);
        output.WriteResponsePoint(80, true, 1.0, {1.0});
        // Interpolation stays linear in X even for a geometric table: 10 lies between 1 and 50 and
        // gets the value 10, where a logarithmic one would give about 29.8.
        output.WriteResponsePoint(80, true, 50.0, {50.0});
        output.WriteResponsePoint(80, true, 100.0, {100.0});

        // With a store the rows go into the vector instead of the stream, one row after the other
        // and without X.
        output.BeginResponseTable(&store, 0.0, 0.5, 2, true);
        output.WriteResponsePoint(80, true, 0.0, {1.0, 10.0});
        // The point at 0.5 lies halfway, so its row is (1 + 3) / 2 = 2 and (10 + 30) / 2 = 20.
        output.WriteResponsePoint(80, true, 1.0, {3.0, 30.0});
    }
    EXPECT_EQ(stream.str(), "  1.000000e+000  1.000000e+000\n"
                            "  1.000000e+001  1.000000e+001\n"
                            "  1.000000e+002  1.000000e+002\n");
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
    for (const Case& c : {Case{0.0, -0.1, true}, Case{1.0, 1.0, false}, Case{1.0, 0.5, false}}) {
        std::ostringstream stream;
        {
            COutput output(stream, false);
            output.InitColumnRanges(1);
            output.BeginResponseTable(nullptr, c.start, c.step, 1, c.linear);
            output.WriteResponsePoint(80, true, c.start, {1.0});
            // The table has already ended at its start, so this point must add no row.
            output.WriteResponsePoint(80, true, c.start + 1.0, {2.0});
        }
        const std::string text = stream.str();
        // One line end means one row, the one at the start.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.step;
    }
}

TEST(OutputTable, TableEndGolden)
{
    IntegrationStatistics statistics;
    // The three steps are spread over the orders as 2 + 1, and the six entries fill the six
    // columns of the Steps line.
    statistics.steps = 3;
    statistics.rejected = 1;
    statistics.iterations = 9;
    statistics.stepsPerOrder = {2, 1, 0, 0, 0, 0};
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // No print step is begun, so each of the three points becomes a row.
        output.InitColumnRanges(2);
        output.WriteResponsePoint(80, true, 0.0, {1.0, -1.0});
        output.WriteResponsePoint(80, true, 1.0, {3.0, -4.0});
        output.WriteResponsePoint(80, true, 2.0, {2.0, -2.0});
        // The first column ranges over 1, 3, 2 and the second over -1, -4, -2, which gives the MAX
        // and MIN rows. X has no range; its column carries the labels.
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

// A run that CYCLE lets go on past 2^31 steps counts them whole, in the
// statistics line and in the debugger's text alike, in the same forms.
TEST(OutputTable, CountsBeyondTwoToTheThirtyFirstAreListedWhole)
{
    // The counts are chosen so that 32 bits would spoil them: 4294967296 is 2^32 and would read as
    // 0, and 5000000001 would read as 705032705.
    IntegrationStatistics statistics;
    statistics.steps = 5000000001;
    statistics.rejected = 2147483648;
    statistics.iterations = 12000000000;
    statistics.stepsPerOrder = {3000000000, 2000000001, 0, 0, 0, 0};
    // A nonzero count here adds a part to the statistics line that the test above, which sets no
    // such count, does not have.
    statistics.belowMinimal = 4294967296;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(1);
        output.WriteResponsePoint(80, true, 0.0, {1.0});
        output.WriteTableEnd(80, true, &statistics);
    }
    const std::string text = stream.str();
    EXPECT_NE(text.find("Statistics: 5000000001 steps, 2147483648 rejected steps, 12000000000 iterations, "
                        "4294967296 steps below the minimal step\n"),
              std::string::npos)
        << text;
    // Counts are padded to eight characters, and longer ones keep a blank in front so that two of
    // them do not merge.
    EXPECT_NE(text.find("Steps: 3000000000 2000000001       0"), std::string::npos) << text;
    EXPECT_EQ(FormatIntegrationStatistics(statistics),
              "Steps:5000000001\nRejected:2147483648\nIterations:12000000000\nIterations:12000000000\n"
              "Steps below the minimal step:4294967296\nOrders:3000000000:2000000001:0:0:0:0\n"
              "Iterations in this step:0\nRelative error in this iteration:0\nStep:0\nOrder:0\n\n");
}

TEST(OutputTable, RangesAreTheValuesListedWhateverTheirSize)
{
    // Every value beyond the starting bounds of +-1e100: an event's time
    // before it fires is 1e300.
    const struct {
        // If values were merely compared with the starting bounds, the column 1e300, 2e300 would
        // keep 1e100 as its minimum, a value that was never listed.
        std::vector<double> column;
        const char* max;
        const char* min;
    } rows[] = {
        {{1e300, 2e300}, "  2.000000e+300", "  1.000000e+300"},
        {{-1e300, -2e300}, " -1.000000e+300", " -2.000000e+300"},
        {{1e100, 1e100}, "  1.000000e+100", "  1.000000e+100"},
        {{-3.0, 1e300}, "  1.000000e+300", " -3.000000e+000"},
    };
    for (const auto& row : rows) {
        std::ostringstream stream;
        {
            COutput output(stream, false);
            output.InitColumnRanges(1);
            for (std::size_t i = 0; i < row.column.size(); ++i)
                output.WriteResponsePoint(80, true, static_cast<double>(i), {row.column[i]});
            output.WriteTableEnd(80, true, nullptr);
        }
        const std::string text = stream.str();
        // The label, the number and the line end are searched for together, so a match in one of
        // the rows above cannot count.
        EXPECT_NE(text.find(std::string("      MAX      ") + row.max + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("      MIN      ") + row.min + "\n"), std::string::npos) << text;
    }
}

// A sweep that finds no point between two it lists passes over the print
// points in between: they are neither listed nor counted, a stored table
// keeps N/A in their place, and the next point is listed as it stands
// rather than interpolated across the gap.
TEST(OutputTable, PrintPointsPassedOverAreNeitherListedNorCounted)
{
    std::ostringstream stream;
    std::vector<double> store;
    {
        COutput output(stream, false);
        output.InitColumnRanges(1);
        output.BeginResponseTable(nullptr, 0.0, 0.1, 1, true);
        output.WriteResponsePoint(80, true, 0.0, {0.0});
        // The print point 0.1 is passed and interpolated to 1.0; the next one due is 0.2.
        output.WriteResponsePoint(80, true, 0.15, {1.5});
        // Passes over 0.2, 0.3 and 0.4 and returns them. The false leaves 0.5 itself due, so the
        // next point can still be listed there.
        const std::vector<double> passed = output.PassPrintPoints(0.5, false);
        ASSERT_EQ(passed.size(), 3u);
        EXPECT_NEAR(passed[0], 0.2, 1e-15);
        EXPECT_NEAR(passed[2], 0.4, 1e-15);
        // Interpolating from 1.5 at 0.15 would invent values inside the gap; the row takes 7.0 as
        // given, and interpolation may resume after it.
        output.WriteResponsePoint(80, true, 0.5, {7.0});
        output.WriteResponsePoint(80, true, 0.6, {8.0});
        // Four rows were written, at 0, 0.1, 0.5 and 0.6, so NP is 4 although seven print points
        // went by.
        output.WriteTableEnd(80, true, nullptr);

        output.InitColumnRanges(2);
        output.BeginResponseTable(&store, 0.0, 1.0, 2, true);
        output.WriteResponsePoint(80, true, 0.0, {1.0, 10.0});
        // Print points 1 and 2 are passed, and each leaves one N/A per column, four entries in the
        // store.
        EXPECT_EQ(output.PassPrintPoints(3.0, false).size(), 2u);
        output.WriteResponsePoint(80, true, 3.0, {4.0, 40.0});
        // Through the end: the last point is passed as well.
        EXPECT_EQ(output.PassPrintPoints(4.0, true).size(), 1u);
    }
    EXPECT_EQ(stream.str(), "  0.000000e+000  0.000000e+000\n"
                            "  1.000000e-001  1.000000e+000\n"
                            "  5.000000e-001  7.000000e+000\n"
                            "  6.000000e-001  8.000000e+000\n"
                            "\n"
                            "      MAX        8.000000e+000\n"
                            "      MIN        0.000000e+000\n"
                            "      NP        4\n"
                            "\n");
    // Two listed rows and three passed ones at two columns make ten entries.
    const std::vector<double> expected = {1.0, 10.0, UnsetValue, UnsetValue, UnsetValue, UnsetValue, 4.0, 40.0,
                                          UnsetValue, UnsetValue};
    // Compared for equality, which also relies on UnsetValue being equal to itself, so it cannot
    // be a NaN.
    EXPECT_EQ(store, expected);
}

// Ranges are of values listed: a table without a row has no MAX and MIN
// rows, and a column of N/A alone lists N/A.
TEST(OutputTable, ColumnsWithoutValuesHaveNoRange)
{
    std::ostringstream empty;
    {
        COutput output(empty, false);
        output.InitColumnRanges(2);
        // Columns were set up but no point was written: the end leaves its empty lines and no
        // rows.
        output.WriteTableEnd(80, true, nullptr);
    }
    EXPECT_EQ(empty.str(), "\n\n");
    std::ostringstream partial;
    {
        COutput output(partial, false);
        output.InitColumnRanges(2);
        // An N/A entry must not enter the range of its column, or it would show up as an extreme
        // value.
        output.WriteResponsePoint(80, true, 0.0, {1.0, UnsetValue});
        output.WriteResponsePoint(80, true, 1.0, {2.0, UnsetValue});
        output.WriteTableEnd(80, true, nullptr);
    }
    const std::string text = partial.str();
    EXPECT_NE(text.find("      MAX        2.000000e+000      N/A      \n"), std::string::npos) << text;
    EXPECT_NE(text.find("      MIN        1.000000e+000      N/A      \n"), std::string::npos) << text;
}

TEST(OutputTable, SingleRowHasRangesButNoCountAndTheTableIsReset)
{
    // A fresh record has no steps, so the statistics line is written without the Order and Steps
    // lines.
    IntegrationStatistics statistics;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(1);
        output.BeginResponseTable(nullptr, 0.0, 0.5, 1, true);
        output.WriteResponsePoint(80, true, 0.0, {5.0});
        // One row still has a MAX and a MIN, but the count of points is left out below two rows.
        output.WriteTableEnd(80, true, &statistics);
        // Reset: print step 0 again, every point is printed.
        output.InitColumnRanges(1);
        // With the print step of 0.5 still in force, 0.1 would not be a print point. Its row shows
        // that the table end dropped the step.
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
        // No print step: the tables below list each stored point.
        output.BeginResponseTable(nullptr, 0.0, 0.0, 0, true);
        // Six values for three points make two columns, and X runs from 0 to 1 in steps of 1 / (3
        // - 1) = 0.5. Values stored run after run are consumed, so the vector comes back empty.
        output.WriteResponseTable(80, byColumn, 0.0, 1.0, 3, true, false);
        EXPECT_TRUE(byColumn.empty());

        std::vector<double> byRow = {1, 10, 2, 20};
        output.BeginResponseTable(nullptr, 0.0, 0.0, 0, false);
        // Stored row by row, the vector is left as it was. The spacing is geometric, so two points
        // are the ends 1 and 100.
        output.WriteResponseTable(80, byRow, 1.0, 100.0, 2, false, true);
        EXPECT_EQ(byRow.size(), 4u);

        std::vector<double> single = {7};
        // A single point is listed at the start value; the spacing, which would divide by 3 - 1 in
        // the first table and by zero here, is not needed.
        output.WriteResponseTable(80, single, 2.0, 3.0, 1, false, true);
        std::vector<double> none = {7};
        // A count of zero lists nothing, yet the vector is emptied even in the row by row form.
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
    HeadingDatabase h;
    const std::vector<DesiredVariable> variables = h.TwoVariables();
    // Values are written straight into the database at the variables' indices, as a solution would
    // leave them.
    h.db.SolvedVariables()[static_cast<std::size_t>(variables[0].index)].value = 1.5;
    // The row must show -2 from the database, not the 12.5 that the listed variable carries for
    // its heading.
    h.db.Parameters()[static_cast<std::size_t>(variables[1].index)].value = -2.0;
    h.db.SetIndependentVariable({39, -1, SymbolRef(skTime, 0), 0, UnsetValue});
    h.db.TimeRef() = 0.5;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.InitColumnRanges(2);
        output.WritePointFromInterface(true, h.Interface(), variables);
        // The same point without X.
        output.WritePointFromInterface(false, h.Interface(), variables);
        output.BeginResponseTable(nullptr, 0.0, 1.0, 2, true);
        h.db.TimeRef() = 0.0;
        // Once a print step is set, X is listed even though the first argument is false, because
        // the row belongs to a print point rather than to the moment.
        output.WritePointFromInterface(false, h.Interface(), variables);
    }
    EXPECT_EQ(stream.str(), "  5.000000e-001  1.500000e+000 -2.000000e+000\n"
                            "  1.500000e+000 -2.000000e+000\n"
                            "  0.000000e+000  1.500000e+000 -2.000000e+000\n");
}

TEST(OutputTable, ResponseHeaderGolden)
{
    // H1 by a transfer block; H2 an output over an input; H3 without a
    // response (an unknown name), which reads as the response to the initial
    // state. V.IN as a stimulus is reported by the parser but kept.
    qor_solver::testing::BuiltDatabase h("*SYSTEM;\n"
                                         "num / POLY / 1;\n"
                                         "den / POLY / 1, 1;\n"
                                         "E1 a = 1;\n"
                                         "OUT > R a, b = 1k;\n"
                                         "IN > C b = 1u;\n"
                                         "BS1 y = a;\n"
                                         "B1 > BT z = 1 * num / den (y);\n"
                                         "BLK > BS w = z;\n"
                                         "*PZ;\n"
                                         "TRAN H1 = B1, H2 = V.OUT / V.IN, H9 = V.OUT / E1, H3 = nothing / V.IN;\n"
                                         "RUN;\n"
                                         "*END;\n");
    ASSERT_TRUE(h.built);
    // The four entries are H1, H2, H9 and H3 in that order, and the requests below refer to them
    // by position, so H3 is entry 3.
    ASSERT_EQ(h.db.EntityEntries().size(), 4u);
    // Block 5 stands for a block that has no name.
    h.db.Blocks().resize(6);
    // The first two fields pick the entries whose responses are added, with -1 for none; the last
    // is the block the response passes through. Entries 0 and 1 with block 2 read as BLK.H1 + H2.
    const std::vector<ResponseRequest> requests = {
        {0, -1, 59, -1},
        {0, 1, 37, 2},
        {-1, 1, 58, -1},
        {3, -1, 37, 5},
    };
    std::ostringstream stream;
    {
        COutput output(stream, false);
        output.WriteResponseHeader(requests, static_cast<ITranInterface&>(h.db), "Responses");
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
    HeadingDatabase h;
    std::ostringstream stream;
    {
        COutput output(stream, false);
        // The name alone, without value or description. An index of 0 is left out, so A has no
        // prefix.
        output.WriteIndexedName(h.Interface(), h.TwoVariables()[1]);
        output.WriteText(",");
        output.WriteIndexedName(h.Interface(), h.TwoVariables()[0]);
        output.WriteText(",");
        output.WriteColumnGap();
        // The trailing blank counts as text, which moves NP half a field step left of where two
        // letters alone would stand.
        output.WriteCentered("NP ");
    }
    EXPECT_EQ(stream.str(), "2.R1,A," + kBlankColumn + "      NP       ");
}

// Gives an echo test its own folder, named after the test, in which a problem file is written and
// read back.
class OutputEcho : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("morvex_echo_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    // Runs after a failed expectation too, so no folders pile up.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string WriteFile(const std::string& text)
    {
        const std::string path = (m_folder / "problem.prb").string();
        // Binary mode keeps the line ends under test as written, where text mode on Windows would
        // turn \n into \r\n. The temporary stream is closed at the end of the statement, before
        // the path is used.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The defaults of -1 mean that no part of the file is left out. The text is read after the
    // writer is gone, so nothing is still pending.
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
    // CR LF, LF, CR and LF CR each count as one line end. Text that closes with a line end yields
    // one more line holding just the indent, and so does an empty file.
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

TEST_F(OutputEcho, HtmlIsGrayAndEscaped)
{
    const std::string path = WriteFile("IF a<b & c>d\n*:<script>x</script>\n");
    // The surrounding tags are the writer's own and remain markup; the text between them is
    // escaped.
    EXPECT_EQ(Echo(path, true),
              "<FONT COLOR=GRAY>\n IF a&lt;b &amp; c&gt;d\n *:&lt;script&gt;x&lt;/script&gt;\n \n</FONT>\n");
    EXPECT_EQ(Echo(path, false), " IF a<b & c>d\n *:<script>x</script>\n \n");
}

TEST_F(OutputEcho, LocalDeclarationsAreLeftOut)
{
    const std::string text = "TITLE\nDEFMAC S(a,b)\nR a b 1\nEND\nR1 1 0 5\n";
    // The range is given in character offsets, the first included and the second not. Here it runs
    // from 6 to 32, from DEFMAC up to the line that starts with R1.
    const int from = static_cast<int>(text.find("DEFMAC"));
    const int to = static_cast<int>(text.find("R1"));
    EXPECT_EQ(Echo(WriteFile(text), false, from, to), " TITLE\n R1 1 0 5\n \n");
    // An end beyond the file, 1000 against 41 characters, leaves out everything from the start of
    // the range on.
    EXPECT_EQ(Echo(WriteFile(text), false, from, 1000), " TITLE\n \n");
}

TEST_F(OutputEcho, UnreadableFileWritesNothing)
{
    // Not even the opening tag appears, although HTML was asked for.
    EXPECT_EQ(Echo((m_folder / "missing.prb").string(), true), "");
}

// An attempt's messages held aside (as a static solution's plain iteration
// is) take in what the trials within it keep, with its counts, and nothing
// of what they drop; released, they are listed and counted in their place.
// What a hold still in force at the end holds is never listed.
TEST(HeldMessages, TrialsNestInAHeldAttempt)
{
    std::ostringstream text;
    {
        COutput output(text, false);
        output.WriteText("before\n");
        COutput::HeldMessages attempt;
        // Hold returns the hold that was in force before, here none, so a caller can restore it.
        EXPECT_EQ(output.Hold(&attempt), nullptr);
        output.WriteMessage(22).Arg(std::string("LN"));
        {
            // A trial holds its messages on top of the attempt; unless Keep is called they vanish
            // with it.
            CHeldMessages kept(&output);
            output.WriteWarning("kept");
            {
                const CHeldMessages dropped(&output);
                output.WriteError("dropped");
                // This message is still pending when the trial ends, and it must be dropped with
                // the rest instead of turning up later.
                output.WriteMessage(6);
            }
            // Hands the trial's messages to the attempt, not to the listing, because that hold is
            // still in force.
            kept.Keep();
        }
        {
            const CHeldMessages dropped(&output);
            output.WriteWarning("dropped too");
        }
        EXPECT_EQ(output.Hold(nullptr), &attempt);
        EXPECT_EQ(text.str(), "before\n");
        // The error is the one about LN and the warning is the kept one; nothing from the two
        // dropped trials is counted.
        EXPECT_EQ(attempt.errors, 1);
        EXPECT_EQ(attempt.warnings, 1);
        // The writer's own counts stay at zero as long as the messages are held.
        EXPECT_EQ(output.GetErrorCount() + output.GetWarningCount(), 0);
        output.WriteText("between\n");
        // The messages appear at this place, after the text written in between, in the order they
        // were raised, and their counts move to the writer.
        output.Release(attempt);
        EXPECT_EQ(output.GetErrorCount(), 1);
        EXPECT_EQ(output.GetWarningCount(), 1);
        COutput::HeldMessages open;
        // This hold is never released, so its warning is lost when the writer goes.
        output.Hold(&open);
        output.WriteWarning("never listed");
    }
    EXPECT_EQ(text.str(), "before\nbetween\n!Run-time error: Domain error in function 'LN'\n?Warning: kept\n");
}

// A trial that keeps nothing writes nothing: a listing that can no longer be
// written still ends the job at the next text, not inside the trial's end.
TEST(HeldMessages, KeptNothingLeavesTheFailureToTheNextText)
{
    std::ostringstream stream;
    COutput output(stream, false);
    stream.setstate(std::ios_base::badbit);
    {
        CHeldMessages kept(&output);
        // Keeping an empty trial must not touch the stream: the failure would then be thrown from
        // a destructor, which by default ends the program.
        kept.Keep();
    }
    EXPECT_THROW(output.WriteText("b"), listing_error);
}
