// Every example problem solved by the real solver: the reader returns each
// "# " table of the listing with its declared variables, the number of rows
// the listing states (NP, or the rows of a table without it) and the column
// ranges it states (MAX, MIN).

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "utils/Convert.h"
#include "vexdesk/plot/core/PlotTableReader.h"

// POSIX leaves the declaration of environ to the program. Passing it to posix_spawn gives the
// solver this process's environment.
extern char** environ;

namespace vexdesk {
namespace {

// Runs the solver on one problem file and waits for it to end. The result is its exit code, or -1
// when it could not be started or waited for, or when a signal ended it.
int RunSolver(const std::string& problem)
{
    // argv takes writable char pointers, so each argument is a named string that stays alive until
    // the call returns.
    std::string program = MORVEX_SOLVER_PROGRAM;
    std::string input = problem;
    std::string hidden = "--hidden";
    char* argv[] = {program.data(), input.data(), hidden.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Splits at runs of whitespace, so a blank line gives no words.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// What the listing itself states of a table, read apart from the reader.
struct StatedTable {
    std::string title;
    std::vector<std::string> names;
    std::size_t rows = 0;
    std::vector<double> max;  // columns 1..n; empty when not listed
    std::vector<double> min;
};

// The values of a range line ("MAX", "MIN") and its continuation lines.
std::vector<double> RangeValues(const std::vector<std::string>& lines, std::size_t at, std::size_t count)
{
    std::vector<double> values;
    for (std::size_t i = at; i < lines.size() && values.size() < count; ++i) {
        const std::vector<std::string> words = Words(lines[i]);
        // Only the first line starts with the keyword, so word 0 is skipped there and read on
        // continuation lines. "N/A" and "nan" become NAN rather than being dropped, which keeps
        // the later values in their columns.
        for (std::size_t w = i == at ? 1 : 0; w < words.size() && values.size() < count; ++w)
            values.push_back(words[w] == "N/A" || words[w] == "nan" ? NAN : utils::FromString<double>(words[w]));
    }
    // Shorter than count when the listing ends early; the comparisons in the test check the size
    // before they index.
    return values;
}

// Finds each "# " title line, then works downwards from it: variable lines, a counted number of
// rows, and last the NP, MAX and MIN lines, which may stand anywhere before the next title.
std::vector<StatedTable> StatedTables(const std::string& listing)
{
    std::vector<std::string> lines;
    std::istringstream stream(listing);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    std::vector<StatedTable> tables;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("# ", 0) != 0)
            continue;
        StatedTable table;
        table.title = lines[i].substr(lines[i].find_first_not_of(' ', 1));
        // The variable lines start two lines below the title, one variable for each line holding
        // "...". A line with nothing after the dots still adds an empty name, so the column count
        // stays right.
        std::size_t j = i + 2;
        for (; j < lines.size() && lines[j].find("...") != std::string::npos; ++j)
            table.names.push_back(Words(lines[j].substr(lines[j].find("...") + 3)).empty()
                                      ? std::string()
                                      : lines[j].substr(lines[j].find_first_not_of(' ', lines[j].find("...") + 3)));
        // A table without NP (the Fourier table) states its rows as the
        // lines from the column line to its closing "#".
        for (std::size_t row = j + 2; row < lines.size() && !lines[row].empty() && lines[row][0] != '#'; ++row)
            ++table.rows;
        // NP replaces the number of rows counted above. The search stops at the next title, so the
        // next table's NP is not taken for this one.
        for (; j < lines.size() && lines[j].rfind("# ", 0) != 0; ++j) {
            const std::vector<std::string> words = Words(lines[j]);
            if (words.size() == 2 && words[0] == "NP")
                table.rows = static_cast<std::size_t>(utils::StringToInt(words[1]));
            else if (!words.empty() && words[0] == "MAX")
                table.max = RangeValues(lines, j, table.names.size() - 1);
            else if (!words.empty() && words[0] == "MIN")
                table.min = RangeValues(lines, j, table.names.size() - 1);
        }
        tables.push_back(table);
    }
    return tables;
}

// Removes trailing spaces only; StatedTables has already skipped the leading ones.
std::string Trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

class ExamplePlots : public TempFolderTest {};

TEST_F(ExamplePlots, EveryTableOfEveryExampleIsRead)
{
    namespace fs = std::filesystem;
    // The solver works on copies, and each listing is then read from beside its problem file in
    // the temporary folder.
    fs::copy(fs::path(MORVEX_SOURCE_DIR) / "examples", dir, fs::copy_options::recursive);
    std::size_t examples = 0;
    std::size_t tablesRead = 0;
    // Looks at the top folder only, although the copy is recursive. Other files, listings
    // included, are passed over by their extension.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".prb")
            continue;
        ++examples;
        const std::string name = entry.path().filename().string();
        // Clearing bit 1 lets exit codes 0 and 2 pass. A failed run still fails: -1 & ~2 is -3.
        ASSERT_EQ(RunSolver(entry.path().string()) & ~2, 0) << name;
        fs::path listingPath = entry.path();
        listingPath.replace_extension(".o");
        std::ifstream file(listingPath, std::ios::binary);
        const std::string listing((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

        std::vector<StatedTable> stated = StatedTables(listing);
        // The reader is expected to give no plot for a table of fewer than two rows, so such
        // tables leave the stated list before the two are matched by position.
        std::erase_if(stated, [](const StatedTable& table) { return table.rows < 2; });
        const PlotsPtr plots = LoadPlotsFromFile(listingPath.string());
        // A null result counts as no plots. When this holds with zero tables the loop below does
        // not run, so plots is dereferenced only when it is set.
        ASSERT_EQ(plots ? plots->size() : 0u, stated.size()) << name;
        for (std::size_t t = 0; t < stated.size(); ++t) {
            const CPlot& plot = *(*plots)[t];
            const StatedTable& table = stated[t];
            EXPECT_EQ(plot.title, table.title) << name << " table " << t;
            ASSERT_EQ(plot.variables.size(), table.names.size()) << name << " table " << t;
            for (std::size_t v = 0; v < table.names.size(); ++v) {
                const PlotVariable& variable = *plot.variables[v];
                EXPECT_EQ(variable.name, Trimmed(table.names[v])) << name << " table " << t;
                EXPECT_EQ(variable.values.size(), table.rows) << name << " table " << t << " " << variable.name;
                // The x column has no stated range. For the others, column v is at v - 1 in max
                // and min.
                if (v == 0)
                    continue;
                // The listing's ranges are of the printed values, so they are equal.
                if (table.max.size() == table.names.size() - 1 && std::isfinite(table.max[v - 1])) {
                    // Reached only when the MAX line gave a value for every column and this one is
                    // a number; N/A entries were read as NAN and are not compared.
                    EXPECT_EQ(variable.range.max, table.max[v - 1]) << name << " table " << t << " " << variable.name;
                }
                if (table.min.size() == table.names.size() - 1 && std::isfinite(table.min[v - 1])) {
                    EXPECT_EQ(variable.range.min, table.min[v - 1]) << name << " table " << t << " " << variable.name;
                }
            }
        }
        tablesRead += stated.size();
    }
    // Lower limits, so that the test cannot pass because no problem files or tables were found.
    EXPECT_GE(examples, 21u);
    EXPECT_GE(tablesRead, 34u);
}

}  // namespace
}  // namespace vexdesk
