// The reader of a listing's plot tables over small listings written to a
// temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "vexdesk/plot/core/PlotTableReader.h"
#include "vexdesk/plot/core/tests/PlotTestSupport.h"

namespace vexdesk {
namespace {

using test::Describe;

// Turns each listing into a file, loads it and flattens the result into one string, so that a
// single comparison covers titles, names, values and the number of tables. The string "null"
// stands for a load that gave no plots.
class PlotTableReaderTest : public TempFolderTest {
protected:
    std::string Write(const std::string& text, const std::string& name = "listing.o")
    {
        // Binary mode keeps carriage returns and line feeds exactly as the case spells them. The
        // stream is a temporary that closes at the end of this statement, so the file is complete
        // before it is read.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    // The loaded plots live until the end of the full expression, long enough for Describe to read
    // them through the raw pointer.
    std::string Read(const std::string& text) { return Describe(LoadPlotsFromFile(Write(text)).get()); }
};

// A table as the solver writes it: title, blank, X and the variables, blank,
// the column line, rows, then the blank line before the ranges.
std::string Table(const std::string& title, const std::string& rows)
{
    // The rows bring their own line ends and whatever closes the data, so a second table can be
    // appended directly to test a # line as the end.
    return "#  " + title + "\n\n  X ...    t [s]\n  1 ...    v\n\n       X               1\n" + rows;
}

TEST_F(PlotTableReaderTest, TablesAndTheirEnds)
{
    // In the lost-title case, B's # line is used up in ending A's declarations. A then has no rows
    // and B was never opened, so nothing is left. In the CR case, "0\r.5" reads as 0.5 because the
    // carriage return vanishes before the number is parsed.
    const struct {
        const char* name;
        std::string listing;
        std::string expected;
    } cases[] = {
        {"no table", "Program started\n  X ...    t\n 1.0 2.0\n...\n", "null"},
        {"two rows kept", Table("A", " 0.0 1.0\n 1.0 2.0\n...\n"), "A{t [s]=0,1;v=1,2}"},
        {"one row dropped", Table("A", " 0.0 1.0\n...\n"), "null"},
        {"the end of the file ends the data", Table("A", " 0.0 1.0\n 1.0 2.0\n"), "A{t [s]=0,1;v=1,2}"},
        {"an empty line ends the data: wrapped ranges stay out",
         Table("A", " 0.0 1.0\n 1.0 2.0\n\n MAX  1.0\n       2.0\n NP 2\n"), "A{t [s]=0,1;v=1,2}"},
        {"a line of blanks ends the data too", Table("A", " 0.0 1.0\n 1.0 2.0\n  \t\n 3.0 4.0\n"),
         "A{t [s]=0,1;v=1,2}"},
        {"a # line ending the data starts the next table",
         Table("A", " 0.0 1.0\n 1.0 2.0\n") + Table("B", " 5.0 6.0\n 7.0 8.0\n"),
         "A{t [s]=0,1;v=1,2} B{t [s]=5,7;v=6,8}"},
        {"a table without rows before the next one", Table("A", "") + Table("B", " 5.0 6.0\n 7.0 8.0\n"),
         "B{t [s]=5,7;v=6,8}"},
        {"a title line that ends the declarations is lost",
         "#  A\n\n  X ...    t\n" + Table("B", " 5.0 6.0\n 7.0 8.0\n"), "null"},
        {"a table without variables", "#  A\n\n\n 1.0 2.0\n" + Table("B", " 5.0 6.0\n 7.0 8.0\n"),
         "B{t [s]=5,7;v=6,8}"},
        {"a line with ... ends the data", Table("A", " 0.0 1.0\n 1.0 2.0\n x ... y\n 3.0 4.0\n"),
         "A{t [s]=0,1;v=1,2}"},
        {"a block end that is also a data line ends the data", Table("A", " 0.0 1.0\n 1.0 2.0\n 3.0 ...\n"),
         "A{t [s]=0,1;v=1,2}"},
        {"lines between rows that are no data are passed over",
         Table("A", " 0.0 1.0\nEvent e realised at t = 0.5\n 1.0 2.0\n"), "A{t [s]=0,1;v=1,2}"},
        {"the column line and a $ line are no block ends",
         Table("A", "$  Poles\n 0.0 1.0\n 1.0 2.0\n"), "A{t [s]=0,1;v=1,2}"},
        {"title and names trimmed, an empty name kept",
         "#   \t Title  \n\n  X ...\t t \r\n  1 ...\n\n 0.0 1.0\n 1.0 2.0\n", "Title  {t=0,1;=1,2}"},
        {"CR dropped wherever it stands", "#  A\r\n\r\n  X ..\r.  t\r\n\r\n 0\r.5\r\n 1.5\r\n",
         "A{t=0.5,1.5}"},
        {"an unterminated last line is lost", Table("A", " 0.0 1.0\n 1.0 2.0\n 2.0 3.0"), "A{t [s]=0,1;v=1,2}"},
        {"# needs a blank after it", "#A\n\n  X ... t\n\n 0.0\n 1.0\n", "null"},
        // The solver's error ends its run: what follows (the singular
        // matrix's rows) is no data of the table.
        {"an error line ends the data",
         Table("A", " 0.0 1.0\n 1.0 2.0\n!Run-time error: singular\n 1.0 -1.0 x\n -1.0 1.0 y\n"),
         "A{t [s]=0,1;v=1,2}"},
        {"a run that failed at its first row has nothing to plot",
         Table("A", " 0.0 0.0\n!Run-time error: singular\n     ------\n 1.0 -1.0 x\n -1.0 1.0 y\n"), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.listing), c.expected) << c.name;
}

TEST_F(PlotTableReaderTest, RecordsDealtToTheVariables)
{
    // Three variables make a record of three values, dealt in the order x, a, b and carried over
    // line ends until b is filled.
    const std::string head = "#  R\n\n  X ...    x\n  1 ...    a\n  2 ...    b\n\n";
    // Take " 1.0 2.0 x 3.0" followed by " 3.5": the word ends the first line, so 3.0 is lost and
    // 3.5 becomes b. In the integer case 1.0 fills x, 12 ends its line, 1e5 and .5 give nothing,
    // and the next line's 2.0 and 3.0 complete the record. N/A and nan do take a place, otherwise
    // later values would slip into the wrong column.
    const struct {
        const char* name;
        std::string rows;
        std::string expected;
    } cases[] = {
        {"one record on two lines, the next on two", " 0.0 1.0 2.0\n 0.1 1.1\n 2.1\n...\n",
         "R{x=0,0.1;a=1,1.1;b=2,2.1}"},
        {"surplus values of a line are dropped", " 0.0 1.0 2.0 9.0\n 0.1 1.1 2.1\n...\n", "R{x=0,0.1;a=1,1.1;b=2,2.1}"},
        {"the rest after a word is dropped, the record goes on", " 1.0 2.0 x 3.0\n 3.5\n 4.0 5.0 6.0\n",
         "R{x=1,4;a=2,5;b=3.5,6}"},
        {"integers, exponents without digits before and .5 end the line", " 1.0 12 3.0\n 1e5\n .5\n 2.0 3.0\n 4.0 5.0 6.0\n",
         "R{x=1,4;a=2,5;b=3,6}"},
        {"a number's trailing letters are passed over", " 1.0x 2.0e+000 -0.25e-3\n 4.0 5.0 6.0\n",
         "R{x=1,4;a=2,5;b=-0.00025,6}"},
        {"unset and non-finite values keep their columns", " 0.0    N/A    1.0\n 1.0 nan\n   inf\n 2.0 -inf 3.0\n",
         "R{x=0,1,2;a=nan,nan,-inf;b=1,inf,3}"},
        {"a line that starts with a word is a row", " 0.0 1.0\n     N/A\n 1.0 2.0 3.0\n",
         "R{x=0,1;a=1,2;b=nan,3}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(head + c.rows), c.expected) << c.name;
}

TEST_F(PlotTableReaderTest, AnIncompleteRecordLosesItsOwnTableOnly)
{
    const std::string three = "#  C\n\n  X ...    x\n  1 ...    a\n  2 ...    b\n\n";
    // C needs six values for two records, but its data ends after five. The whole table is
    // dropped, while A before it and B after it stay intact.
    const std::string listing = Table("A", " 0.0 1.0\n 1.0 2.0\n\n") + three + " 0.0 1.0 2.0\n 0.1 1.1\n...\n" +
                                Table("B", " 5.0 6.0\n 7.0 8.0\n");
    EXPECT_EQ(Read(listing), "A{t [s]=0,1;v=1,2} B{t [s]=5,7;v=6,8}");
}

TEST_F(PlotTableReaderTest, WrappedRowsOfTheSolver)
{
    // Width 80: five columns a line, the continuation starts with a gap.
    const std::string listing =
        "#  Wide\n\n  X ...    time [s]\n  1 ...    a\n  2 ...    b\n  3 ...    c\n  4 ...    d\n  5 ...    e\n\n"
        "       X               1              2              3              4      \n"
        "                      5      \n"
        "  0.000000e+000  1.000000e+000  2.000000e+000  3.000000e+000  4.000000e+000\n"
        "                 5.000000e+000\n"
        "  1.000000e-003 -1.000000e+000      N/A        3.500000e+000  4.500000e+000\n"
        "                 nan          \n"
        "\n"
        "      MAX        1.000000e+000  2.000000e+000  3.500000e+000  4.500000e+000\n"
        "                 5.000000e+000\n"
        "      MIN       -1.000000e+000  2.000000e+000  3.000000e+000  4.000000e+000\n"
        "                 5.000000e+000\n"
        "      NP        2\n\nStatistics: 2 steps, 0 rejected steps, 2 iterations\n";
    // Six variables make each record five values on one line and one on the next, so four lines
    // give two records. The empty line keeps the MAX and MIN rows out, although they hold numbers
    // in the same format.
    EXPECT_EQ(Read(listing), "Wide{time [s]=0,0.001;a=1,-1;b=2,nan;c=3,3.5;d=4,4.5;e=5,nan}");
    // Read left its listing under the default name, so the same file can be loaded again for the
    // ranges, which the flattened string does not show.
    const PlotsPtr plots = LoadPlotsFromFile(Path("listing.o"));
    ASSERT_TRUE(plots);
    const PlotVariable& b = *plots->front()->variables[2];
    // Column b holds 2 and an unset value; the unset one must not touch the range, so both ends
    // are 2.
    EXPECT_EQ(b.range.min, 2.0);
    EXPECT_EQ(b.range.max, 2.0);
}

// An infinity stays among the values (it breaks the curve) but never
// reaches an axis.
TEST_F(PlotTableReaderTest, RangesWidenWithEveryFiniteValue)
{
    const PlotsPtr plots = LoadPlotsFromFile(Write(Table("A", " 0.0 3.0\n 1.0 -2.0\n 2.0 inf\n 3.0 -inf\n")));
    ASSERT_TRUE(plots);
    const PlotVariable& v = *plots->front()->variables[1];
    EXPECT_EQ(v.range.min, -2.0);
    EXPECT_EQ(v.range.max, 3.0);
    // Both infinities are still counted, which keeps this variable as long as X and every value
    // beside its own X.
    EXPECT_EQ(v.values.size(), 4u);
}

TEST_F(PlotTableReaderTest, FilesThatAreNoListings)
{
    EXPECT_FALSE(LoadPlotsFromFile(Path("missing.o")));
    EXPECT_FALSE(LoadPlotsFromFile(dir));
    EXPECT_FALSE(LoadPlotsFromFile(Write("")));
    // A FIFO would block the reader until a writer came.
    ASSERT_EQ(::mkfifo(Path("fifo.o").c_str(), 0600), 0);
    // The FIFO's creation is asserted first, because without it this load would fail merely as a
    // missing file and prove nothing.
    EXPECT_FALSE(LoadPlotsFromFile(Path("fifo.o")));
}

TEST_F(PlotTableReaderTest, OverlongLinesAreCutAndReadingGoesOn)
{
    // Three MiB of blanks separate the 9.0 from the rest of the row, which must still yield just
    // 1.0 and 2.0.
    const std::string longRow = " 1.0 2.0" + std::string(3 << 20, ' ') + "9.0\n";
    // Five MiB without a single line end, placed between A's rows and B's title. B is found only
    // if reading resumes right after the line feed that finally ends this line.
    const std::string noise(5 << 20, 'x');
    EXPECT_EQ(Read(Table("A", " 0.0 1.0\n" + longRow) + noise + "\n" + Table("B", " 5.0 6.0\n 7.0 8.0\n")),
              "A{t [s]=0,1;v=1,2} B{t [s]=5,7;v=6,8}");
}

TEST_F(PlotTableReaderTest, ProgressRisesToAHundredOncePerPercent)
{
    // With 5,000 rows there are far more lines than percent steps, so a report per line would
    // repeat values and fail the check below.
    std::string rows;
    for (int i = 0; i < 5000; ++i)
        rows += " " + std::to_string(i) + ".0 1.0\n";
    std::vector<int> reported;
    const PlotsPtr plots = LoadPlotsFromFile(Write(Table("A", rows)), nullptr, [&](int p) { reported.push_back(p); });
    ASSERT_TRUE(plots);
    EXPECT_EQ(plots->front()->variables[0]->values.size(), 5000u);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 100);
    for (std::size_t i = 1; i < reported.size(); ++i)
        EXPECT_GT(reported[i], reported[i - 1]);
}

TEST_F(PlotTableReaderTest, ACancelledReadGivesNothingEvenAfterCompleteTables)
{
    std::string rows;
    for (int i = 0; i < 5000; ++i)
        rows += " " + std::to_string(i) + ".0 1.0\n";
    // A is complete well before the halfway point, as nearly all of the file is B, so the
    // cancelled read has a finished table that it must not hand out.
    const std::string path = Write(Table("A", " 0.0 1.0\n 1.0 2.0\n\n") + Table("B", rows));
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(LoadPlotsFromFile(path, &cancel, [&](int p) {
        // The flag is raised from within the progress callback, so the read is interrupted midway
        // without a second thread or any timing. Comparing with >= still works if a report skips
        // 50 itself.
        if (p >= 50)
            cancel = true;
    }));
    // A flag that is already set before the call must stop the read as well.
    cancel = true;
    EXPECT_FALSE(LoadPlotsFromFile(path, &cancel));
    cancel = false;
    // The same file loads once the flag is cleared, so the empty results above came from
    // cancelling and not from the listing.
    EXPECT_TRUE(LoadPlotsFromFile(path, &cancel));
}

}  // namespace
}  // namespace vexdesk
