// The solver program end to end: the real binary on problem files in a
// temporary folder, checked by its listing and its exit code.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "solver/app/tests/SolverRunSupport.h"
#include "utils/FileUtils.h"
#include "utils/SettingsStore.h"
#include "utils/tests/ScopedEnvironment.h"
#include "utils/tests/TempFolderTest.h"

namespace {

// Each test writes its input to a temporary folder, runs the solver as a separate process and
// judges it by the exit code and the files it leaves. The codes met here are 0 for a clean end, 1
// for a refused command line or a file that cannot be used, 2 for warnings and 4 for errors in the
// problem text.
class SolverProgram : public TempFolderTest {
protected:
    // Runs the solver with the arguments; its exit code, -1 when it did not end normally.
    int Run(const std::vector<std::string>& arguments)
    {
        // The program's own path comes first, as in argv, and the arguments follow it.
        std::vector<std::string> all{MORVEX_SOLVER_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return solver_run::RunProgram(all);
    }

    // Writes the problem and solves it hidden; the listing is read into lines.
    int Solve(const std::string& problem, std::vector<std::string> extra = {})
    {
        // The stream is a temporary that closes at the end of this statement, so the text is
        // completely on disk before the solver starts.
        std::ofstream(Path("p.prb")) << problem;
        // No output name is given, so the listing goes to p.o beside the problem, which is what
        // Lines reads by default.
        std::vector<std::string> arguments{Path("p.prb"), "--hidden"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return Run(arguments);
    }

    std::string Read(const std::string& name) { return solver_run::ReadFile(Path(name)); }

    std::vector<std::string> Lines(const std::string& name = "p.o")
    {
        std::vector<std::string> lines;
        std::istringstream stream(Read(name));
        // getline drops the line feed but keeps a carriage return, and a line feed at the very end
        // adds no empty line.
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& line)
    {
        // Whole lines are compared, so a blank or a tag too many makes the search fail.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Dates and times change with each run, so the pattern fixes only their form: the day has no
// leading zero (4, not 04), while hours, minutes and seconds have two digits.
const std::regex kStarted("Program MORVEX started on [A-Z][a-z]+ [1-9][0-9]?, [0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}");
// The figure may be written with an exponent, as in 1.5e-002.
const std::regex kSeconds("Total seconds used up by MORVEX: [0-9.e+-]+");
const std::regex kExited("Program MORVEX exited on [A-Z][a-z]+ [1-9][0-9]?, [0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}");

// The smallest sound problem: one source, one resistor and no analysis section, so that nothing
// but the echo and the closing lines is listed.
const char* const kClean =
    "*:A clean problem\n"
    "*SYSTEM;\n"
    "E1 a = 10;\n"
    "R1 a = 1k;\n"
    "*END;\n";

TEST_F(SolverProgram, CleanProblemEndsWithZero)
{
    ASSERT_EQ(Solve(kClean), 0);
    const std::vector<std::string> lines = Lines();
    // The echo puts one blank before every source line. The problem text ends with a line feed, so
    // the empty rest after it shows up as a line holding a single blank.
    const std::vector<std::string> expectedMiddle{
        "",  " *:A clean problem", " *SYSTEM;", " E1 a = 10;", " R1 a = 1k;", " *END;", " ", "",
        "Number of errors: 0, Number of warnings: 0",
    };
    // The three further lines are the start line and the two closing ones, which makes 9 + 3 = 12
    // in all.
    ASSERT_EQ(lines.size(), expectedMiddle.size() + 3);
    EXPECT_TRUE(std::regex_match(lines[0], kStarted)) << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 2), expectedMiddle);
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], kSeconds)) << lines[lines.size() - 2];
    EXPECT_TRUE(std::regex_match(lines.back(), kExited)) << lines.back();
    // Lines cannot tell whether the last line was ended, so the raw text is checked for it.
    EXPECT_EQ(Read("p.o").back(), '\n');
}

TEST_F(SolverProgram, WarningsOnlyRunAndEndWithTwo)
{
    // Node a is already known from E1, so the SYSVAR line draws warnings but no error. The one
    // statement counts as two warnings.
    ASSERT_EQ(Solve("*SYSTEM;\nE1 a = 10;\nR1 a = 1k;\nSYSVAR a;\n*END;\n"), 2);
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(Contains(lines, "?Warning: Warnings detected in input file:"));
    EXPECT_TRUE(Contains(lines, "!SYSVAR a;"));
    // Eight blanks stand under the mark and "SYSVAR ", which puts the caret under the a.
    EXPECT_TRUE(Contains(lines, "        ^"));
    EXPECT_TRUE(Contains(lines, "Number of errors: 0, Number of warnings: 2"));
}

TEST_F(SolverProgram, SyntaxErrorIsListedWithSourceAndCarets)
{
    ASSERT_EQ(Solve("*SYSTEM;\nE1 a = 10;\n\tR1 a = 1k 2k;\n*END;\n"), 4);
    const std::vector<std::string> lines = Lines();
    const auto header = std::find(lines.begin(), lines.end(), "!Error: Errors detected in input file:");
    ASSERT_NE(header, lines.end());
    // The three lines after the header are read by index below, so they must exist.
    ASSERT_GE(lines.end() - header, 4);
    // The line number is fixed, but the wording of the message is left open.
    EXPECT_TRUE(std::regex_match(header[1], std::regex("Line 3: Error: .+"))) << header[1];
    EXPECT_EQ(header[2], "!\tR1 a = 1k 2k;");
    // The tab of the source line is repeated here, so the caret keeps its column whatever the
    // width of a tab.
    EXPECT_EQ(header[3], " \t         ^");
    EXPECT_TRUE(Contains(lines, "Number of errors: 2, Number of warnings: 0"));
}

TEST_F(SolverProgram, HtmlListingMarksEchoAndMessages)
{
    ASSERT_EQ(Solve("*SYSTEM;\nE1 a = 10;\n\tR1 a = 1k 2k;\n*END;\n", {"-h"}), 4);
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    // The start line and an empty line come first, so index 2 is where the echo begins.
    EXPECT_EQ(lines[2], "<FONT COLOR=GRAY>");
    EXPECT_TRUE(Contains(lines, "</FONT>"));
    EXPECT_TRUE(Contains(lines, "<font color=red>!Error: Errors detected in input file:</font>"));
    EXPECT_TRUE(Contains(lines, "!\tR1 a = 1k 2k;"));
}

// Read back as a browser reads it: what the problem holds is text, and the
// only markup is the listing's own font tags.
TEST_F(SolverProgram, HtmlListingEscapesWhatItEchoes)
{
    // The title, the E1 line and the SYSVAR line bring markup characters into the listing by three
    // ways: the echo, the heading of the run and the source line shown with a warning.
    ASSERT_EQ(Solve("*:<script>alert(1)</script> & more\n*SYSTEM;\ntau = 1m;\nE1 in = time<tau;\n"
                    "R1 in, out = 1k;\nC1 out = 1u;\nSYSVAR in; :: <b>\n*TR;\nTR 0 2m;\nPRINT (3) V.C1;\nRUN;\n*END;\n",
                    {"-h"}),
              2);
    const std::string html = Read("p.o");
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_NE(html.find(" *:&lt;script&gt;alert(1)&lt;/script&gt; &amp; more\n"), std::string::npos) << html;
    // The title appears a second time in the heading of the run and must be escaped there as well.
    EXPECT_NE(html.find("\n#  &lt;script&gt;alert(1)&lt;/script&gt; &amp; more\n"), std::string::npos) << html;
    EXPECT_NE(html.find(" E1 in = time&lt;tau;\n"), std::string::npos) << html;
    EXPECT_NE(html.find("!SYSVAR in; :: &lt;b&gt;\n"), std::string::npos) << html;
    // The end of the echo and of the listing are still there to be seen.
    EXPECT_NE(html.find(" *END;\n"), std::string::npos) << html;
    EXPECT_NE(html.find("Number of errors: 0, Number of warnings: 2"), std::string::npos) << html;
    // Once the listing's own tags are taken out, any angle bracket left over must have come from
    // the problem unescaped.
    const std::string text = std::regex_replace(html, std::regex("</?(font color=(red|green)|FONT COLOR=GRAY|font|FONT)>"), "");
    EXPECT_EQ(text.find('<'), std::string::npos) << text;
    EXPECT_EQ(text.find('>'), std::string::npos) << text;
}

TEST_F(SolverProgram, EchoLeavesOutLocalSubmodels)
{
    Solve("*:local submodels\n*SYSTEM;\nDEFMAC HALF a, b / K = 0.5;\nR1 a b = K;\nEO@;\n"
          "DEFMAC TWICE a, b;\nR1 a b = 2;\nEO@;\n\nE1 n1 = 1;\nH1 > @ HALF n1, 0 / K = 2;\n*END;\n");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 6u);
    // The echo starts at index 2. Both definitions have to be gone, together with the empty line
    // after them, so E1 follows *SYSTEM directly.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
              (std::vector<std::string>{" *:local submodels", " *SYSTEM;", " E1 n1 = 1;", " H1 > @ HALF n1, 0 / K = 2;"}));
}

TEST_F(SolverProgram, MissingInputFileEndsWithOne)
{
    // The output is named here, so there is a listing even though the input cannot be opened.
    ASSERT_EQ(Run({Path("none.prb"), "-o", Path("p.o"), "--hidden"}), 1);
    const std::vector<std::string> lines = Lines();
    // Only the start line, an empty line, the error and the two closing lines: there is no echo
    // and no count of errors.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(lines[0], kStarted));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "!Error: Cannot open input file");
    EXPECT_TRUE(std::regex_match(lines[3], kSeconds));
    EXPECT_TRUE(std::regex_match(lines[4], kExited));
}

TEST_F(SolverProgram, RefusedLinesAndUnwritableOutputEndWithOne)
{
    std::ofstream(Path("p.prb")) << kClean;
    EXPECT_EQ(Run({Path("p.prb"), "-x", "--hidden"}), 1);
    EXPECT_EQ(Run({Path("p.prb"), Path("q.prb"), "--hidden"}), 1);
    EXPECT_EQ(Run({Path("p.prb"), "--maxvars", "-3", "--hidden"}), 1);
    EXPECT_EQ(Run({"--hidden"}), 1);
    // All four command lines are refused before a listing is created: an unknown option, a second
    // problem file, a negative number and no file at all.
    EXPECT_FALSE(std::filesystem::exists(Path("p.o")));

    EXPECT_EQ(Run({Path("p.prb"), "-o", Path("missing/p.o"), "--hidden"}), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
    // Opened, but every write fails as on a full disk.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(Run({Path("p.prb"), "-o", "/dev/full", "--hidden"}), 1);
    }

    // A listing path that names the problem itself, however spelt, would
    // truncate it before it is read; with --remove it would then be deleted.
    for (const std::string& output : {Path("p.prb"), Path("./p.prb"), Path("sub/../p.prb")}) {
        // The folder must exist for the system to resolve "sub/../p.prb". On the later passes this
        // call finds it in place and does nothing.
        std::filesystem::create_directories(Path("sub"));
        EXPECT_EQ(Run({Path("p.prb"), "-o", output, "-r", "--hidden"}), 1) << output;
        EXPECT_EQ(Read("p.prb"), kClean) << output;
    }
}

TEST_F(SolverProgram, VersionQueryWritesOnlyTheVersion)
{
    // The query needs no problem file.
    EXPECT_EQ(Run({"-v", "-o", Path("ver.txt")}), 0);
    // The file holds the bare text without a line feed, whereas on the terminal the version is
    // followed by one.
    EXPECT_EQ(Read("ver.txt"), "Version 4.0.1 February 22, 2015");
    EXPECT_EQ(Run({"--version", "-o", Path("missing/ver.txt")}), 1);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(Run({"--version", "-o", "/dev/full"}), 1);
    }
}

// A run that ends without a listing to read says why on the terminal; the
// version query and --help answer there. Paths are relative to the folder
// the program runs in.
TEST_F(SolverProgram, TerminalSaysWhatTheListingCannot)
{
    std::ofstream(Path("p.prb")) << kClean;
    const std::string version = "Version 4.0.1 February 22, 2015";
    // Taken from the system, so the expected messages match its own wording for a missing file.
    const std::string missing = utils::GetSystemErrorText(ENOENT);
    const std::string hint = "Run with --help for the options.\n";
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;  // "*" and a text: the output contains it
        std::string err;
    };
    // All rows run in the same folder and their files stay there: the checks after the loop read
    // .o from the --version row and none.o from the row with the missing input.
    const Case cases[] = {
        {{"p.prb", "--hidden"}, 0, "", ""},
        {{"--version"}, 0, version + "\n", ""},
        {{"--help"}, 0, "*Usage: solver problem [options]\n", ""},
        {{"p.prb", "-p", "70000", "--hidden"}, 1, "",
         "Value \"70000\" of \"-p\" refused: a port is a number from 1 to 65535 (0: no link)\n" + hint},
        {{"p.prb", "-x", "--hidden"}, 1, "", "Unknown option \"-x\"\n" + hint},
        {{"--hidden"}, 1, "", "No problem file given\n" + hint},
        {{"p.prb", "-o", "missing/p.o", "--hidden"}, 1, "",
         "Cannot open output file missing/p.o: " + missing + "\n"},
        {{"none.prb", "-o", "none.o", "--hidden"}, 1, "", "Cannot open input file none.prb: " + missing + "\n"},
        {{"-v", "-o", "missing/ver.txt"}, 1, version + "\n", "*missing/ver.txt\n" + missing},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all{MORVEX_SOLVER_PROGRAM};
        all.insert(all.end(), c.arguments.begin(), c.arguments.end());
        // The program is started inside the folder, so the messages show the relative paths just
        // as they were given.
        const solver_run::TerminalRun run = solver_run::RunProgramIn(dir, all);
        const std::string label = c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
        EXPECT_EQ(run.code, c.code) << label;
        for (const auto& [said, expected] : {std::pair{run.out, c.out}, std::pair{run.err, c.err}}) {
            // A text that starts with a star only has to occur in the output. Any other must match
            // completely, so an empty one demands that the stream stayed silent.
            if (!expected.empty() && expected[0] == '*')
                EXPECT_NE(said.find(expected.substr(1)), std::string::npos) << label << ": " << said;
            else
                EXPECT_EQ(said, expected) << label;
        }
    }
    // The version still goes into the output file, by default .o here:
    // the programs that ask for it read it there.
    EXPECT_EQ(Read(".o"), version);
    // The listing keeps its fixed text, without the path.
    EXPECT_TRUE(Contains(Lines("none.o"), "!Error: Cannot open input file"));
    // An output path in a folder that does not exist is reported; the folder is not created for
    // it.
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

// A warning the run writes in its own words counts like every other one.
TEST_F(SolverProgram, EveryWarningWrittenIsCounted)
{
    // The circuit serves both the TR and the AC rows. Its text causes no warnings of its own, so a
    // count of 1 comes from OPTIMIZE alone.
    const std::string circuit = "*SYSTEM;\nR = 1k;\nE1 in = 1;\nFE1 src = 1 @ 0;\nR1 in, out = R;\nC1 out = 1u;\n"
                                "R2 src, ac = R;\nC2 ac = 1u;\n";
    struct Case {
        std::string problem;
        int warnings;
    };
    const Case cases[] = {
        {circuit + "*TR;\nTR 0 1m;\nPRINT (5) V.C1;\nOPTIMIZE R / V.C1 (1m) = 0.5;\nRUN;\n*END;\n", 1},
        {circuit + "*AC;\nFREQ 10, 1k;\nPRINT MOD.ac;\nOPTIMIZE R / MOD.ac (100) = 0.5;\nRUN;\n*END;\n", 1},
        // Two runs, and the warnings of the problem text besides.
        {circuit + "SYSVAR out;\n*TR;\nTR 0 1m;\nPRINT (5) V.C1;\nOPTIMIZE R / V.C1 (1m) = 0.5;\nRUN;\nRUN;\n*END;\n", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Solve(c.problem), 2) << c.problem;
        const std::string listing = Read("p.o");
        // The line ends with a carriage return and a line feed, so it is searched for in the raw
        // listing.
        const std::string warning = "? Warning: not in communication mode, ignoring OPTIMIZE command.\r\n";
        std::size_t written = 0;
        // Each search resumes one character after the last find, so no occurrence is counted
        // twice.
        for (std::size_t at = listing.find(warning); at != std::string::npos; at = listing.find(warning, at + 1))
            ++written;
        EXPECT_EQ(written, c.problem.find("RUN;\nRUN;") != std::string::npos ? 2u : 1u) << listing;
        // In the last row each of the two runs warns once, and SYSVAR out adds two warnings from
        // the problem text: 2 + 2 = 4.
        EXPECT_TRUE(Contains(Lines(), "Number of errors: 0, Number of warnings: " + std::to_string(c.warnings)))
            << listing;
    }
}

TEST_F(SolverProgram, RemoveDeletesTheInputAlsoAfterAFailedParse)
{
    // The missing value stops the problem at parsing. The input is removed all the same, while the
    // listing that explains the failure stays.
    ASSERT_EQ(Solve("*SYSTEM;\nR1 a = ;\n*END;\n", {"-r"}), 4);
    EXPECT_FALSE(std::filesystem::exists(Path("p.prb")));
    EXPECT_TRUE(std::filesystem::exists(Path("p.o")));
}

TEST_F(SolverProgram, SubmodelsComeFromTheModelFolders)
{
    std::filesystem::create_directories(Path("lib/amps"));
    // The submodel lies in a subfolder of the model folder, and its file name differs in case from
    // the @Amp that calls it; both must still be found.
    std::ofstream(Path("lib/amps/AMP.MOD")) << "AMP in, out / K = 2;\nR1 in, out = K;\nEO@;\n";
    // The folders are separated by semicolons. The first one does not exist and has to be passed
    // over without a warning.
    ASSERT_EQ(Solve("*SYSTEM;\nE1 a = 10;\n@Amp a, b;\nR1 b = 1k;\n*END;\n", {"-m", Path("none") + ";" + Path("lib")}),
              0);
    EXPECT_TRUE(Contains(Lines(), "Number of errors: 0, Number of warnings: 0"));
}

TEST_F(SolverProgram, TransientRunListsItsTable)
{
    ASSERT_EQ(Solve("*SYSTEM;\nE1 a = 10;\nR1 a = 1k;\n*TR;\nTR 0 1;\nPRINT (2) a;\nRUN;\n*END;\n"), 0);
    const std::vector<std::string> lines = Lines();
    // The row for time 1 with a held at 10 by the source. Exponents are written with three digits
    // on every platform.
    EXPECT_TRUE(Contains(lines, "  1.000000e+000  1.000000e+001"));
    EXPECT_TRUE(Contains(lines, "Number of errors: 0, Number of warnings: 0"));
}

// Twenty RC branches from one source node, which is named first or, after
// every other node, last.
std::string SharedNodeProblem(bool sharedFirst)
{
    // Capacitors and resistors are collected apart, so that the capacitors name all of n1 to n20
    // before the first resistor mentions s.
    std::string capacitors;
    std::string resistors;
    // The resistors grow from 100 to 2000 ohm, so with 1u each the time constants spread from 100
    // us to 2 ms and every branch gives a different curve.
    for (int k = 1; k <= 20; ++k) {
        const std::string n = "n" + std::to_string(k);
        capacitors += "C" + std::to_string(k) + " " + n + " = 1u;\n";
        resistors += "R" + std::to_string(k) + " " + n + ", s = " + std::to_string(100 * k) + ";\n";
    }
    // The source starts at 0 and rises smoothly, so the run begins without a jump.
    const std::string source = "E1 s = 1 - EXP(-time / 100u);\n";
    return "*SYSTEM;\n" + (sharedFirst ? source + capacitors + resistors : capacitors + resistors + source) +
           "*TR;\nTR 0 1m;\nPRINT (11) n1, n20;\nRUN;\n*END;\n";
}

// The shared node written first would fill the factors in: the listing says
// that the minimum degree order was taken instead, and what the setting or
// the command line forced; the results are those of the natural order.
TEST_F(SolverProgram, ColumnOrderFollowsTheFillAndTheSetting)
{
    // Settings written by the test and read by the program both live under this folder, which the
    // child process learns from the environment, so the user's own settings stay out of it.
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.c_str());
    const std::string chosen = "Column order: minimum degree; in the natural order the factors would hold about";
    const std::string natural = "Column order: natural, as set;";
    const std::string reduced = "Column order: minimum degree, as set;";
    struct Case {
        bool sharedFirst;
        const char* stored;  // the setting; null: none
        std::vector<std::string> arguments;
        std::string line;  // the start of the listing's line; empty: none
    };
    // The same circuit is solved in both orders of its elements. With the shared node last the
    // natural order is kept and nothing is listed; the final row shows that the command line
    // overrules the stored setting.
    const Case cases[] = {
        {true, nullptr, {}, chosen},
        {false, nullptr, {}, ""},
        {true, nullptr, {"--column-order", "natural"}, natural},
        {false, nullptr, {"--column-order", "fill-reducing"}, reduced},
        {true, "natural", {}, natural},
        {true, "natural", {"--column-order", "automatic"}, chosen},
    };
    std::vector<std::vector<std::vector<double>>> first;
    for (const Case& c : cases) {
        // A row without a setting deletes what an earlier row may have stored, so each row stands
        // for itself.
        if (c.stored)
            utils::WriteRegistryString("Software\\QOR\\solver\\Settings", "ColumnOrder", c.stored);
        else
            utils::DeleteRegistryValue("Software\\QOR\\solver\\Settings", "ColumnOrder");
        const std::string name = std::string(c.sharedFirst ? "first" : "last") + " " + (c.stored ? c.stored : "-") +
                                 " " + (c.arguments.empty() ? "" : c.arguments[1]);
        ASSERT_EQ(Solve(SharedNodeProblem(c.sharedFirst), c.arguments), 0) << name;
        const std::string listing = Read("p.o");
        const std::size_t at = listing.find("Column order:");
        if (c.line.empty()) {
            EXPECT_EQ(at, std::string::npos) << name;
        } else {
            // Only the start of the line is compared, because the figures that follow it are not
            // fixed here.
            EXPECT_EQ(listing.compare(at, c.line.size(), c.line), 0) << name << "\n" << listing.substr(at, 200);
        }
        const auto tables = solver_run::Tables(listing);
        ASSERT_EQ(tables.size(), 1u) << name;
        // One row for each of the 11 points asked for by PRINT.
        ASSERT_EQ(tables[0].size(), 11u) << name;
        // The table of the first row becomes the reference for all the others.
        if (first.empty())
            first = tables;
        // The column order changes the rounding, so values may differ by a millionth of their
        // size; the small fixed allowance covers entries that are zero.
        for (std::size_t r = 0; r < tables[0].size(); ++r)
            for (std::size_t v = 0; v < tables[0][r].size(); ++v)
                EXPECT_NEAR(tables[0][r][v], first[0][r][v], 1e-6 * std::fabs(first[0][r][v]) + 1e-12) << name;
    }
}

// A copy of the program without its window plugin beside it still solves:
// the window is missing, the listing is not.
TEST_F(SolverProgram, MissingWindowPluginCostsOnlyTheWindow)
{
    // The program is copied alone into a new folder, so whatever it looks for beside itself is
    // missing there.
    std::filesystem::create_directories(Path("bin"));
    std::filesystem::copy_file(MORVEX_SOLVER_PROGRAM, Path("bin/solver"));
    std::ofstream(Path("p.prb")) << kClean;
    // This Qt platform needs no display, so the test also runs on a machine without a screen.
    const ScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
    // Started without --hidden, unlike Solve, because the program must try to open its window for
    // the missing plugin to matter.
    ASSERT_EQ(solver_run::RunProgram({Path("bin/solver"), Path("p.prb")}), 0);
    EXPECT_TRUE(Contains(Lines(), "Number of errors: 0, Number of warnings: 0"));
}

}  // namespace
