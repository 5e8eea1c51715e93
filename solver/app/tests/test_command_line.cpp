/*
 * Unit tests for the solver's command line: text or argument arrays go in, and the checks look at
 * the filled SolverOptions, the refusal text or the file written. SplitCommandLine takes one
 * string with quotes, while ParseCommandLine takes ready-made arguments without a program name, so
 * index 0 is already the first real argument. Most checks are tables with a fresh options object
 * per row, so nothing read from one row reaches the next. Stored settings come after parsing,
 * because they fill only what the arguments left open. The tests that touch settings or files work
 * in a folder supplied by their fixture.
 */
#include "solver/app/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "utils/tests/ScopedEnvironment.h"
#include "utils/tests/TempFolderTest.h"

using namespace qor_solver;

namespace {

// The expected input counts for refused lines too: it is what had been read before the fault, so
// "in.prb -x" is refused yet leaves "in.prb". The expected output counts only for accepted lines.
struct LineCase {
    const char* text;
    bool accepted;
    std::string input;
    std::string output;
};

TEST(CommandLine, AcceptsOrRefusesLines)
{
    // An empty quoted argument in first place leaves the input empty, so the "in.prb" after it
    // still becomes the problem. In second place it counts as another problem file and is refused.
    // "-v" is accepted without a problem, and its default output ".o" is the extension added to an
    // empty input name.
    const LineCase cases[] = {
        {"in.prb", true, "in.prb", "in.o"},
        {"in", true, "in", "in.o"},
        {"\"my dir/in.prb\" -o out.txt", true, "my dir/in.prb", "out.txt"},
        {"/o out in.prb", true, "in.prb", "out"},
        {"-v", true, "", ".o"},
        {"--version -o ver.txt", true, "", "ver.txt"},
        {"-version", false, "", ""},
        {"a.prb b.prb", false, "a.prb", ""},
        {"in.prb -o", false, "in.prb", ""},
        {"in.prb -x", false, "in.prb", ""},
        {"in.prb -", false, "in.prb", ""},
        {"in.prb port 3000", false, "in.prb", ""},
        {"", false, "", ""},
        {"   ", false, "", ""},
        {"in.prb  -h", false, "in.prb", ""},
        {"\"\" in.prb", true, "in.prb", "in.o"},
        {"in.prb \"\"", false, "in.prb", ""},
        // A value is taken unchanged, even when it looks like an option.
        {"in.prb -o -h", true, "in.prb", "-h"},
        // Later values replace earlier ones.
        {"in.prb -o a -o b", true, "in.prb", "b"},
    };
    for (const LineCase& c : cases) {
        SolverOptions options;
        EXPECT_EQ(SplitCommandLine(c.text, options), c.accepted) << c.text;
        EXPECT_EQ(options.input, c.input) << c.text;
        if (c.accepted) {
            EXPECT_EQ(options.output, c.output) << c.text;
        }
    }
}

TEST(CommandLine, FillsEveryOption)
{
    SolverOptions defaults;
    EXPECT_EQ(defaults.models, ".");
    EXPECT_EQ(defaults.maxvars, -1);
    EXPECT_EQ(defaults.port, 0);
    // Joined with "or", so a single flag that starts out true fails the check.
    EXPECT_FALSE(defaults.html || defaults.remove || defaults.version || defaults.communication ||
                 defaults.hidden || defaults.infinite || defaults.debug);
    // Empty is not the same as Automatic: it records that the command line gave no order, which is
    // what lets ApplyStoredSettings use the stored one.
    EXPECT_FALSE(defaults.columnOrder);

    SolverOptions options;
    // The quotes keep "a;b c;d" together as one value despite its space, and the semicolons reach
    // the options unsplit.
    ASSERT_TRUE(SplitCommandLine("in.prb -o out.txt -m \"a;b c;d\" -h -r -p 3000 -c --hidden --infinite --debug "
                                 "--maxvars 10 -a host -u me -e me@x --column-order natural",
                                 options));
    EXPECT_EQ(options.models, "a;b c;d");
    EXPECT_TRUE(options.html);
    EXPECT_TRUE(options.remove);
    EXPECT_EQ(options.port, 3000);
    EXPECT_TRUE(options.communication);
    EXPECT_TRUE(options.hidden);
    EXPECT_TRUE(options.infinite);
    EXPECT_TRUE(options.debug);
    EXPECT_EQ(options.maxvars, 10);
    EXPECT_EQ(options.address, "host");
    EXPECT_EQ(options.username, "me");
    EXPECT_EQ(options.email, "me@x");
    EXPECT_EQ(options.columnOrder, ColumnOrderSetting::Natural);

    // The long and the single-dash forms of "models" and "port".
    SolverOptions alternatives;
    // "-port" works with a single dash although "-version" and "-help" are refused, so the
    // single-dash long form belongs to certain options only. The problem file may also stand
    // between options.
    ASSERT_TRUE(SplitCommandLine("--models x -port 7 in.prb --html --output o.txt", alternatives));
    EXPECT_EQ(alternatives.models, "x");
    EXPECT_EQ(alternatives.port, 7);
    EXPECT_TRUE(alternatives.html);
    EXPECT_EQ(alternatives.output, "o.txt");
}

// A refused line says which argument is at fault and why, in one line.
TEST(CommandLine, RefusalNamesTheArgumentAndTheReason)
{
    // The refusal repeats the option as it was typed, "/port" or "-p", not in one standard
    // spelling. Options alone, as in "--hidden -o x.o", do not make up for a missing problem file.
    const std::pair<std::vector<const char*>, std::string> lines[] = {
        {{}, "No problem file given"},
        {{"--hidden", "-o", "x.o"}, "No problem file given"},
        {{"in.prb", "-version"}, "Unknown option \"-version\""},
        {{"in.prb", "-"}, "Unknown option \"-\""},
        {{"a.prb", "b.prb"}, "Second problem file \"b.prb\": only \"a.prb\" is solved"},
        {{"in.prb", ""}, "Second problem file \"\": only \"in.prb\" is solved"},
        {{"in.prb", "--output"}, "Option \"--output\" needs a value"},
        {{"in.prb", "-p", "70000"}, "Value \"70000\" of \"-p\" refused: a port is a number from 1 to 65535 (0: no link)"},
        {{"in.prb", "/port", "-1"}, "Value \"-1\" of \"/port\" refused: a port is a number from 1 to 65535 (0: no link)"},
        {{"in.prb", "--maxvars", "-2"},
         "Value \"-2\" of \"--maxvars\" refused: the limit is a count of variables, or -1 for no limit"},
        {{"in.prb", "--column-order", "amd"},
         "Value \"amd\" of \"--column-order\" refused: the order is automatic, natural or fill-reducing"},
        {{"in.prb", "--column-order"}, "Option \"--column-order\" needs a value"},
    };
    for (const auto& [arguments, expected] : lines) {
        SolverOptions options;
        std::string refusal;
        EXPECT_FALSE(ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), options, &refusal))
            << expected;
        EXPECT_EQ(refusal, expected);
    }
    // An accepted line leaves the text alone.
    SolverOptions options;
    // Starting from a non-empty text also catches a parser that clears the string on success.
    std::string refusal = "unchanged";
    const char* argv[] = {"in.prb"};
    EXPECT_TRUE(ParseCommandLine(1, argv, options, &refusal));
    EXPECT_EQ(refusal, "unchanged");
}

// --help needs no problem; -help and -h stay what they were.
TEST(CommandLine, HelpStandsAlone)
{
    // Columns are the line, whether it is accepted, then the expected help and html flags. "-help"
    // must not pass as "-h" with letters to spare, so html stays false there.
    const std::tuple<const char*, bool, bool, bool> lines[] = {
        {"--help", true, true, false},
        {"in.prb --help", true, true, false},
        {"/-help", true, true, false},
        {"-help", false, false, false},
        {"in.prb -h", true, false, true},
    };
    for (const auto& [text, accepted, help, html] : lines) {
        SolverOptions options;
        EXPECT_EQ(SplitCommandLine(text, options), accepted) << text;
        EXPECT_EQ(options.help, help) << text;
        EXPECT_EQ(options.html, html) << text;
    }
    EXPECT_NE(GetUsageText().find("  -v, --version"), std::string::npos);
}

// Read as atoi reads it; a number outside the ports 1 to 65535 (0 is no
// link) would wrap to another port and is refused.
TEST(CommandLine, ReadsPortsAsAtoiDoesAndRefusesThoseOutsideThePorts)
{
    // Can serve as a marker because an accepted port is never negative.
    constexpr int refused = -1;
    // Leading blanks and one sign are read, then digits up to the first other character: "  42x"
    // gives 42, while "+-5" and "- 5" give 0. An empty value is accepted as 0, unlike a missing
    // one. Cut to 16 bits, 70000 would become 4464, hence the refusal; numbers too large for an
    // int are refused as well.
    const std::pair<const char*, int> ports[] = {
        {"3000", 3000}, {"  42x", 42}, {"+5", 5}, {"abc", 0}, {"", 0}, {"99999999999", refused},
        {"-", 0}, {"+-5", 0}, {"5abc", 5}, {" \t\n-7", refused}, {"- 5", 0}, {"-99999999999", refused},
        {"2147483648", refused}, {"-2147483648", refused}, {"0000000000042", 42}, {"65535", 65535},
        {"65536", refused}, {"70000", refused}, {"1", 1}, {"-1", refused},
    };
    for (const auto& [text, port] : ports) {
        SolverOptions options;
        const char* argv[] = {"in.prb", "-p", text};
        // A mismatch here ends the whole test, so the rows after it do not run.
        ASSERT_EQ(ParseCommandLine(3, argv, options), port != refused) << text;
        if (port != refused) {
            EXPECT_EQ(options.port, port) << text;
        }
    }
}

TEST(CommandLine, RefusesNegativeMaxvarsOtherThanNoLimit)
{
    // 0 is a valid count, and -1 is the only negative value allowed; -2 is the first one refused.
    const std::pair<const char*, bool> values[] = {{"-1", true}, {"0", true}, {"3", true}, {"-2", false},
                                                   {"-100", false}};
    for (const auto& [text, accepted] : values) {
        SolverOptions options;
        const char* argv[] = {"in.prb", "--maxvars", text};
        EXPECT_EQ(ParseCommandLine(3, argv, options), accepted) << text;
    }
}

// Arguments as the system hands them over: an absolute path begins with "/".
TEST(CommandLine, SlashStartsAnOptionOnlyForAnOptionName)
{
    {
        SolverOptions options;
        // "/home/user/in.prb" begins with "/h", itself an option at the end of this line, so a
        // slash argument must match an option name as a whole and not by its beginning.
        // "/tmp/out.o" is simply the value of "/o".
        const char* argv[] = {"/home/user/in.prb", "/o", "/tmp/out.o", "/h"};
        ASSERT_TRUE(ParseCommandLine(4, argv, options));
        EXPECT_EQ(options.input, "/home/user/in.prb");
        EXPECT_EQ(options.output, "/tmp/out.o");
        EXPECT_TRUE(options.html);
    }
    {
        // "/v" and "/models" are options even where a folder of that name could exist.
        SolverOptions options;
        const char* argv[] = {"/v"};
        ASSERT_TRUE(ParseCommandLine(1, argv, options));
        EXPECT_TRUE(options.version);
        EXPECT_TRUE(options.input.empty());
    }
    {
        SolverOptions options;
        // Neither path is an option name, so both count as problem files and the second is
        // refused.
        const char* argv[] = {"/home/a.prb", "/home/b.prb"};
        EXPECT_FALSE(ParseCommandLine(2, argv, options));
    }
    {
        SolverOptions options;
        // With a count of zero the array may be null and must not be read.
        EXPECT_FALSE(ParseCommandLine(0, nullptr, options));
    }
}

// The default listing lies beside the input: a "." in a folder name is no
// extension of the file.
TEST(CommandLine, DefaultOutputKeepsTheFolder)
{
    // Only a dot after the last separator starts an extension, and a backslash separates as well.
    // Cutting at the last dot of the whole path would turn "/home/u.v2/in" into "/home/u.o". Of
    // several extensions only the last goes: "a.b.prb" becomes "a.b.o".
    const std::pair<const char*, const char*> paths[] = {
        {"/home/u/in.prb", "/home/u/in.o"},
        {"/home/u.v2/in", "/home/u.v2/in.o"},
        {"old.dir\\in", "old.dir\\in.o"},
        {"a.b.prb", "a.b.o"},
    };
    for (const auto& [input, output] : paths) {
        SolverOptions options;
        const char* argv[] = {input};
        ASSERT_TRUE(ParseCommandLine(1, argv, options)) << input;
        EXPECT_EQ(options.output, output) << input;
    }
}

class StoredSettings : public TempFolderTest {};

// The command line's order wins; without one the stored setting decides,
// and a stored text that names no order leaves it automatic with a warning.
TEST_F(StoredSettings, GiveTheColumnOrderTheCommandLineLeavesOpen)
{
    // Points the user's configuration folder at the test's own folder. It has to come before the
    // first store call and last through the loop, since each row writes or deletes there.
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.c_str());
    struct Case {
        const char* stored;  // null: nothing stored
        std::optional<ColumnOrderSetting> given;
        ColumnOrderSetting expected;
        bool warns;
    };
    // Stored names match regardless of case, as "Fill-Reducing" shows. An empty stored text counts
    // as no setting and gives no warning, whereas "minimum" falls back to Automatic with one.
    const Case cases[] = {
        {nullptr, std::nullopt, ColumnOrderSetting::Automatic, false},
        {"natural", std::nullopt, ColumnOrderSetting::Natural, false},
        {"Fill-Reducing", std::nullopt, ColumnOrderSetting::FillReducing, false},
        {"natural", ColumnOrderSetting::FillReducing, ColumnOrderSetting::FillReducing, false},
        {"automatic", ColumnOrderSetting::Natural, ColumnOrderSetting::Natural, false},
        {"minimum", std::nullopt, ColumnOrderSetting::Automatic, true},
        {"", std::nullopt, ColumnOrderSetting::Automatic, false},
    };
    for (const Case& c : cases) {
        // The store outlives a row, so a row with nothing stored must delete the value or it would
        // see the one written before it.
        if (c.stored)
            utils::WriteRegistryString(SolverSettingsKey, ColumnOrderValue, c.stored);
        else
            utils::DeleteRegistryValue(SolverSettingsKey, ColumnOrderValue);
        SolverOptions options;
        options.columnOrder = c.given;
        const std::string warning = ApplyStoredSettings(options);
        // Building a string from a null pointer is undefined, so the null case gets a name of its
        // own.
        const std::string name = c.stored ? c.stored : "(none)";
        // An empty optional equals no order, so this also checks that an order is filled in every
        // time.
        EXPECT_EQ(options.columnOrder, c.expected) << name;
        EXPECT_EQ(!warning.empty(), c.warns) << name << ": " << warning;
    }
}

class VersionBanner : public TempFolderTest {};

TEST_F(VersionBanner, WritesExactlyTheVersionText)
{
    // The text is spelled out here and again below for the file, so a new version has to be
    // entered in both places.
    EXPECT_EQ(GetVersionText(), "Version 4.0.1 February 22, 2015");
    SolverOptions options;
    options.output = Path("ver.txt");
    WriteVersionBanner(options);
    // Binary mode keeps line ends as they are, so even an added newline would fail the exact
    // comparison.
    std::ifstream file(options.output, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Version 4.0.1 February 22, 2015");

    // The folder "missing" is not created beforehand, and the writer is expected to throw instead
    // of making it or failing silently.
    options.output = Path("missing/ver.txt");
    EXPECT_THROW(WriteVersionBanner(options), std::runtime_error);
}

}  // namespace
