#pragma once

// Runs the real solver program on problem texts in a temporary folder and
// reads the result tables back out of its listing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "utils/tests/TempFolderTest.h"

extern char** environ;

namespace solver_run {

// Exit code of the program, -1 when it did not end normally.
inline int RunProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What a run of the program left: its exit code (-1 when it did not end
// normally) and what it said on standard output and standard error.
struct TerminalRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program with the folder as its current folder and its standard
// output and error caught in files of that folder.
inline TerminalRun RunProgramIn(const std::string& folder, std::vector<std::string> arguments)
{
    TerminalRun run;
    const std::string outPath = folder + "/terminal.out";
    const std::string errPath = folder + "/terminal.err";
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return run;
    const bool ready =
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        ::posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0 &&
        ::posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0 &&
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
    pid_t pid = 0;
    const bool started = ready && ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return run;
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

inline bool ParseNumber(const std::string& text, double& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The rows of the numbers of every result table of a listing, in order: a
// table starts after its column line ("X 1 2 ..." or "1 2 ...") and ends at
// the first line that is not all numbers (event lines are passed over).
inline std::vector<std::string> Words(const std::string& line)
{
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;)
        words.push_back(word);
    return words;
}

inline std::vector<std::vector<std::vector<double>>> Tables(const std::string& listing)
{
    std::vector<std::vector<std::vector<double>>> tables;
    std::istringstream stream(listing);
    bool inside = false;
    for (std::string line; std::getline(stream, line);) {
        const std::vector<std::string> words = Words(line);
        const std::size_t first = !words.empty() && words[0] == "X" ? 1 : 0;
        bool columns = words.size() > first;
        for (std::size_t i = first; i < words.size(); ++i)
            columns = columns && words[i] == std::to_string(i - first + 1);
        if (columns) {
            tables.emplace_back();
            inside = true;
            continue;
        }
        // Event lines of the EVENT listing option and the notes of points
        // found by continuation stand between the rows.
        if (inside && (line.rfind("Event ", 0) == 0 || line.rfind("Note: ", 0) == 0))
            continue;
        std::vector<double> row;
        bool numbers = inside && !words.empty();
        for (const std::string& word : words) {
            double value = 0.0;
            numbers = numbers && ParseNumber(word, value);
            row.push_back(value);
        }
        if (numbers)
            tables.back().push_back(row);
        else
            inside = false;
    }
    return tables;
}

// The one listed point of a static solution, its rows wrapped or not: every
// number after the column heading, up to the blank line that ends the row.
inline std::vector<double> ListedPoint(const std::string& listing)
{
    std::istringstream stream(listing);
    std::vector<double> values;
    bool inside = false;
    for (std::string line; std::getline(stream, line);) {
        const std::vector<std::string> words = Words(line);
        if (!inside) {
            inside = !words.empty();
            for (std::size_t i = 0; i < words.size(); ++i)
                inside = inside && words[i] == std::to_string(i + 1);
            continue;
        }
        if (words.empty()) {
            if (!values.empty())
                break;
            continue;
        }
        if (line.rfind("Note: ", 0) == 0 || words[0].find('e') == std::string::npos)
            continue;  // the note of a continuation, a further heading line
        for (const std::string& word : words)
            values.push_back(std::stod(word));
    }
    return values;
}

// The node voltages of an operating-point fixture (.op: a line per node, its
// name and voltage; # starts a comment), in the order of its lines.
inline std::vector<double> FixturePoint(const std::string& path)
{
    std::ifstream fixture(path);
    std::vector<double> expected;
    for (std::string line; std::getline(fixture, line);) {
        std::istringstream fields(line);
        std::string node;
        double value = 0.0;
        if (line.rfind('#', 0) != 0 && fields >> node >> value)
            expected.push_back(value);
    }
    return expected;
}

class SolverRunTest : public TempFolderTest {
protected:
    // Solves the problem text hidden; the exit code. The listing is kept.
    int Solve(const std::string& problem, const std::string& name = "p")
    {
        std::ofstream(Path(name + ".prb")) << problem;
        const int code = RunProgram({MORVEX_SOLVER_PROGRAM, Path(name + ".prb"), "--hidden"});
        listing = ReadFile(Path(name + ".o"));
        return code;
    }
    bool Lists(const std::string& text) const { return listing.find(text) != std::string::npos; }
#ifdef MORVEX_SOURCE_DIR
    // A shipped submodel beside the problem.
    void CopySubmodel(const std::string& file)
    {
        std::filesystem::copy_file(std::filesystem::path(MORVEX_SOURCE_DIR) / "vexdesk" / "submodels" / file,
                                   Path(file), std::filesystem::copy_options::overwrite_existing);
    }
#endif
    // The first of the texts that the listing does not hold after the ones
    // before it; empty when it holds them all in this order.
    std::string FirstMissingInOrder(const std::vector<std::string>& texts) const
    {
        std::size_t at = 0;
        for (const std::string& text : texts) {
            const std::size_t found = listing.find(text, at);
            if (found == std::string::npos)
                return text;
            at = found + text.size();
        }
        return {};
    }
    std::size_t Count(const std::string& text) const
    {
        std::size_t count = 0;
        for (std::size_t at = listing.find(text); at != std::string::npos; at = listing.find(text, at + 1))
            ++count;
        return count;
    }
    // The rows of the one table, with the run's lines between them left out;
    // none where the listing holds another number of tables.
    std::vector<std::vector<double>> Rows() const
    {
        const auto tables = Tables(listing);
        return tables.size() == 1 ? tables[0] : std::vector<std::vector<double>>{};
    }
    // The counts of the statistics line; steps -1 without it, below 0 where
    // it names no step below the minimal step.
    struct Counts {
        long steps = -1, rejected = 0, iterations = 0, below = 0;
    };
    Counts Statistics() const
    {
        Counts counts;
        const std::size_t at = listing.find("Statistics: ");
        if (at == std::string::npos ||
            std::sscanf(listing.c_str() + at,
                        "Statistics: %ld steps, %ld rejected steps, %ld iterations, %ld steps below", &counts.steps,
                        &counts.rejected, &counts.iterations, &counts.below) < 3)
            return Counts{};
        return counts;
    }
    // The accepted steps of the statistics line; -1 without it.
    long StepCount() const { return Statistics().steps; }

    std::string listing;
};

}  // namespace solver_run
