// The help folder as the build writes it: generated tables complete, every
// link and anchor in place, the tutorials' problems solving to what their
// pages say.

#include "help/gen/HelpGen.h"

#include "language/MessageTable.h"
#include "language/Scanner.h"
#include "language/Vocabulary.h"
#include "solver/core/SolverMessages.h"
#include "utils/Process.h"
#include "utils/tests/CapturedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace helpgen {
namespace {

namespace fs = std::filesystem;

// Checks help pages by plain text search, in two groups of tests. The HelpBooks tests read the
// folder named here, fixed at compile time, so the help must be built before they run, and two of
// them also run the solver on problems the pages show. The HelpBuild tests need no built help:
// they call BuildHelp on small books written into a TempFolder, or call the naming and escaping
// functions directly. Expected anchors, page names and escaped text come from the generator's own
// WordAnchor, ExamplePageName and EscapeHtml, so the last test pins two of those to literal
// results.
const fs::path kHelp = MORVEX_HELP_DIR;

// A file that cannot be opened gives an empty string, not an error. A search for wanted text then
// fails, but a search for unwanted text passes, so a test with only the second kind has to check
// separately that the page is there.
std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The closing quote is part of the search, so "m1" is not found in a page that only has id="m12".
// Attributes must be written with double quotes to count.
bool HasAnchor(const std::string& page, const std::string& anchor)
{
    return page.find("id=\"" + anchor + "\"") != std::string::npos ||
           page.find("name=\"" + anchor + "\"") != std::string::npos;
}

std::vector<fs::path> Pages()
{
    std::vector<fs::path> pages;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kHelp))
        if (entry.path().extension() == ".html")
            pages.push_back(entry.path());
    return pages;
}

// A folder that lives as long as the object, so it has to be declared before anything that uses
// its path. The process id keeps test programs running at the same time apart, and the counter
// keeps apart several folders within one process.
class TempFolder {
public:
    TempFolder() : m_path(fs::temp_directory_path() / ("helpgen-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++)))
    {
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The overload taking an error code is used because an exception leaving a destructor
        // would end the program; a folder that cannot be removed stays behind.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
    static inline int s_count = 0;
};

TEST(HelpBooks, GlossaryListsEveryWordOfTheVocabularyTables)
{
    const std::string glossary = Read(kHelp / "glossary" / "index.html");
    ASSERT_FALSE(glossary.empty());
    struct Table {
        const char* prefix;
        const char* const* words;
        int count;
    };
    // The prefixes must be the ones the generator gives its anchors: a word SIN in the "fn" table
    // is looked for as "fn-SIN". A new vocabulary table needs a row here as well as in
    // VocabularyWords.
    const Table tables[] = {
        {"kw", KeywordTable, KeywordCount},
        {"op", OperatorNames, OperatorCount},
        {"fn", FunctionNames, FunctionCount},
        {"fp", AllFunctionParameterNames, AllFunctionParameterCount},
        {"el", ElementTypeNames, ElementTypeCount},
        {"cp", CouplingTypeNames, CouplingTypeCount},
        {"bl", BlockTypeNames, BlockTypeCount},
        {"bo", OperationNames, OperationCount},
        {"rp", ControlParameterNames, ControlParameterNameCount},
        {"vk", VariableKindNames, VariableKindNameCount},
        {"of", OutputFormNames, OutputFormCount},
        {"iv", IndependentVariableNames, IndependentVariableCount},
        {"lo", ParserOptionNames, ParserOptionCount},
    };
    int listed = 0;
    for (const Table& table : tables)
        for (int i = 0; i < table.count; ++i, ++listed)
            EXPECT_TRUE(HasAnchor(glossary, WordAnchor(table.prefix, table.words[i])))
                << table.prefix << " " << table.words[i];
    // Every word has a text of its own.
    const std::vector<GlossaryWord> words = VocabularyWords();
    // Comparing the totals catches what the loop above cannot: a table or word the generator lists
    // but the rows here lack.
    EXPECT_EQ(static_cast<int>(words.size()), listed);
    for (const GlossaryWord& word : words)
        EXPECT_FALSE(word.description.empty()) << word.word;
    // The RUN parameters carry their defaults and limits.
    EXPECT_NE(glossary.find("permitted relative solution error (default 0.5E-3, from 1e-15, to 0.01)"), std::string::npos);
}

TEST(HelpBooks, MessageListHoldsEveryMessageWithItsNumber)
{
    const std::string page = Read(kHelp / "solver" / "messages.html");
    ASSERT_FALSE(page.empty());
    // Codes with an empty template have no message and need no entry. Language messages are
    // anchored as "m" and solver messages as "s", each with its number, so equal numbers of the
    // two kinds do not collide on the one page.
    for (int code = 1; code < 96; ++code)
        if (*GetMessageTemplate(code)) {
            EXPECT_TRUE(HasAnchor(page, "m" + std::to_string(code))) << code;
        }
    for (int number = 0; number < qor_solver::SolverMessageCount; ++number)
        if (!qor_solver::GetSolverMessage(number).empty()) {
            EXPECT_TRUE(HasAnchor(page, "s" + std::to_string(number))) << number;
        }
    EXPECT_NE(page.find("Number greater than or equal to zero expected"), std::string::npos);
    EXPECT_NE(page.find("The system of implicit equations is singular"), std::string::npos);
}

// The example files the repository holds (not the listings or saved states
// that running an example in place leaves beside it): git's list where the
// source is a checkout, else the folder's files.
std::vector<fs::path> RepositoryExamples()
{
    const fs::path folder = fs::path(MORVEX_SOURCE_DIR) / "examples";
    std::vector<fs::path> files;
    // The process id in the name keeps test processes running side by side from writing to the
    // same log.
    const std::string log = (fs::temp_directory_path() / ("examples-" + std::to_string(::getpid()) + ".txt")).string();
    // With -z git ends each name with a NUL and leaves unusual characters unquoted. Because of -C,
    // the names are relative to the examples folder and can be appended to it directly.
    const CapturedRun run = RunCaptured({"git", "-C", folder.string(), "ls-files", "-z", "--", "."}, log);
    std::error_code ignored;
    fs::remove(log, ignored);
    // Empty output counts as no answer too: git succeeds without listing anything when the folder
    // lies in a checkout that does not track it.
    if (run.exitCode == 0 && !run.output.empty()) {
        // Names with a slash lie in subfolders and are dropped, which matches the fallback below,
        // where the iterator does not descend and folders are no regular files.
        std::istringstream names(run.output);
        for (std::string name; std::getline(names, name, '\0');)
            if (name.find('/') == std::string::npos)
                files.push_back(folder / name);
        return files;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

TEST(HelpBooks, EveryExampleFileHasItsPageInTheIndex)
{
    const std::string index = Read(kHelp / "examples" / "index.html");
    int files = 0;
    // Folders (the documentation examples in doc/) are not model examples.
    for (const fs::path& file : RepositoryExamples()) {
        const std::string name = file.filename().string();
        if (file.extension() == ".lay")
            continue;
        // A page that does not exist reads as empty, so the searches below report it under the
        // example's name.
        const std::string page = Read(kHelp / "examples" / ExamplePageName(name));
        ++files;
        EXPECT_NE(index.find("href=\"" + ExamplePageName(name) + "\""), std::string::npos) << name;
        // The page shows the file itself and what to look at in it.
        EXPECT_NE(page.find(EscapeHtml(Read(file))), std::string::npos) << name;
        EXPECT_NE(page.find("What to look at"), std::string::npos) << name;
    }
    // Without a floor, an empty list of examples would let the loop pass without checking
    // anything.
    EXPECT_GT(files, 20);
    EXPECT_NE(index.find("RC low-pass filter driven by a 2 ms pulse"), std::string::npos);
    // Problems open in vexdesk from the index; other files do not.
    EXPECT_NE(index.find("<a href=\"tcard:1/rc_lowpass\">Open with Results</a>"), std::string::npos);
    EXPECT_EQ(index.find("tcard:0/npn"), std::string::npos);
}

TEST(HelpBooks, EveryLinkLeadsToAnExistingPageAndAnchorAndNoPageRunsScripts)
{
    // Only double-quoted attributes are seen. Group 2 is the target, and an empty one is matched
    // too.
    const std::regex link("(href|src)=\"([^\"]*)\"");
    int links = 0;
    const std::vector<fs::path> pages = Pages();
    EXPECT_GT(pages.size(), 60u);
    for (const fs::path& page : pages) {
        const std::string text = Read(page);
        const std::string name = fs::relative(page, kHelp).string();
        EXPECT_EQ(text.find("<script"), std::string::npos) << name;
        EXPECT_EQ(text.find("<!--books-->"), std::string::npos) << name;
        EXPECT_NE(text.find("<title>"), std::string::npos) << name;
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it, ++links) {
            const std::string target = (*it)[2];
            // Training cards open an example problem in vexdesk.
            if (std::smatch card; std::regex_match(target, card, std::regex("tcard:[01]/([a-z0-9_]+)"))) {
                EXPECT_TRUE(fs::is_regular_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / (card[1].str() + ".prb")))
                    << name << ": " << target;
                // The card's target holds a colon and would otherwise fail the next check.
                continue;
            }
            // A colon marks a scheme such as "mailto:". The test stops here because the steps
            // below treat the target as a relative path.
            ASSERT_EQ(target.find(':'), std::string::npos) << name << ": " << target << " leaves the help";
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            // "../solver/messages.html#s3" on a page in basics/ resolves to solver/messages.html,
            // while "#s3" alone has an empty file part and means the page itself.
            const fs::path resolved = file.empty() ? page : (page.parent_path() / file).lexically_normal();
            EXPECT_TRUE(fs::is_regular_file(resolved)) << name << ": " << target;
            // The target may exist on this machine and still lie outside the help; its path
            // relative to the help folder then begins with "..".
            EXPECT_EQ(fs::relative(resolved, kHelp).string().rfind("..", 0), std::string::npos) << name << ": " << target;
            if (hash != std::string::npos && fs::is_regular_file(resolved)) {
                EXPECT_TRUE(HasAnchor(Read(resolved), target.substr(hash + 1))) << name << ": " << target;
            }
        }
    }
    EXPECT_GT(links, 300);
}

// The problems shown on a tutorial page: the files whose whole text stands
// in one of its <pre> blocks.
TEST(HelpBooks, TutorialProblemsSolveToTheValuesTheirPagesState)
{
    TempFolder work;
    // Maps the escaped text of a problem, as a page would show it, to the listing of its run. Two
    // problems with identical text share one entry.
    std::map<std::string, std::string> listings;
    for (const fs::directory_entry& entry : fs::directory_iterator(kHelp / "tutorials")) {
        if (entry.path().extension() != ".prb")
            continue;
        const fs::path copy = work.Path() / entry.path().filename();
        // The solver works on a copy in the temporary folder, so its listing does not end up in
        // the help folder.
        fs::copy_file(entry.path(), copy);
        // replace_extension changes the path it is called on, hence the extra copy; the problem's
        // own path is still needed for the run.
        const fs::path listing = fs::path(copy).replace_extension(".o");
        int exitCode = -1;
        ASSERT_TRUE(utils::RunProcess({MORVEX_SOLVER_PROGRAM, copy.string(), "-o", listing.string(), "--hidden"}, 0,
                                      utils::RunProcessWait, work.Path().string(), &exitCode));
        EXPECT_EQ(exitCode, 0) << entry.path().filename();
        listings[EscapeHtml(Read(entry.path()))] = Read(listing);
    }
    ASSERT_GE(listings.size(), 3u);

    const std::regex value("<code class=\"value\">([^<]*)</code>");
    std::set<std::string> shown;
    int values = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kHelp / "tutorials")) {
        if (entry.path().extension() != ".html")
            continue;
        const std::string page = Read(entry.path());
        // Collects only the listings of problems shown on this page, so a value that occurs just
        // in another tutorial's listing does not count. A page that states values but shows no
        // problem fails.
        std::string solved;
        for (const auto& [text, listing] : listings)
            if (page.find("<pre>" + text + "</pre>") != std::string::npos) {
                solved += listing;
                shown.insert(text);
            }
        // The comparison is of text, not of numbers: a page must write a value digit for digit as
        // the listing prints it.
        for (std::sregex_iterator it(page.begin(), page.end(), value), end; it != end; ++it, ++values)
            EXPECT_NE(solved.find((*it)[1]), std::string::npos)
                << entry.path().filename() << " states " << (*it)[1] << ", which no listing of its problems holds";
    }
    EXPECT_EQ(shown.size(), listings.size()) << "a tutorial problem is shown on no page";
    EXPECT_GE(values, 10);
}

// A diode charged from a 10 V step fails at the jump with the error the
// messages page lists; the rise time the pages give as the way round solves
// it, to the hand figure: 10 V less the junction's Vt ln(I/Is) and I R,
// with I = V.out / 1k, is 9.2783958 V.
TEST(HelpBooks, TheWayRoundOfAFailedStepThatThePagesGiveSolves)
{
    // The same string is looked for in the pages and later given to the solver, so what readers
    // are told to write is what gets solved.
    const std::string pulse = "stp / PULSE / L1 = 0, L2 = 1, TD = 1m, TR = 10u, TT = 1;";
    const std::string sources = Read(kHelp / "basics" / "elements.html");
    const std::string messages = Read(kHelp / "solver" / "messages.html");
    EXPECT_NE(sources.find(pulse), std::string::npos);
    EXPECT_NE(messages.find(pulse), std::string::npos);
    for (const fs::path& page : {kHelp / "basics" / "functions.html", kHelp / "basics" / "events.html",
                                kHelp / "solver" / "nonlinear.html", kHelp / "solver" / "messages.html"})
        EXPECT_NE(Read(page).find("elements.html#step"), std::string::npos) << page.filename();

    TempFolder work;
    // Completes the given source lines to a whole problem, solves it and returns the listing. The
    // name becomes the file name, so each call needs its own. The unnamed stream closes at the end
    // of its statement, which puts the problem on disk before the solver starts.
    const auto run = [&work](const std::string& name, const std::string& source, int& exitCode) {
        const fs::path problem = work.Path() / (name + ".prb");
        std::ofstream(problem) << "*: A diode charging a capacitor from a 10 V step\n*SYSTEM;\n" << source
                               << "R1 in, a = 1;\nJ1 a, out = 1e-14 * (EXP((V.a - V.out) / 25.85m) - 1);\n"
                                  "C1 out = 1u;\nRL out = 1k;\n*TR;\nTR 0 5m;\nPRINT (11) out;\nRUN;\n*END;\n";
        const fs::path listing = work.Path() / (name + ".o");
        EXPECT_TRUE(utils::RunProcess({MORVEX_SOLVER_PROGRAM, problem.string(), "-o", listing.string(), "--hidden"},
                                      0, utils::RunProcessWait, work.Path().string(), &exitCode));
        return Read(listing);
    };
    int exitCode = -1;
    // A jump onto a junction is followed through a continuation method, and
    // the listing says which.
    const std::string jumped = run("jump", "E1 in = 10 * (time > 1m);\n", exitCode);
    EXPECT_EQ(exitCode, 0) << jumped;
    EXPECT_NE(jumped.find("Note: the solution at t = 1e-003 was found by "), std::string::npos) << jumped;
    // By hand: I = 9.2784 mA, so the junction takes 0.02585 * ln(9.2784e-3 / 1e-14) = 0.71233 V
    // and the 1 ohm resistor 0.00928 V, leaving 9.27840 V at 5 ms, when the capacitor's current
    // has died away.
    EXPECT_NE(jumped.find("5.000000e-003  9.278396e+000"), std::string::npos) << jumped;
    // A jump that no method follows: the error as the page gives it, up to
    // the equations it names.
    const std::string failed = run("beyond", "BO1 y = EXP(y) - 1 - 1E40 * (time > 1m);\n", exitCode);
    EXPECT_NE(exitCode, 0);
    std::smatch row;
    ASSERT_TRUE(std::regex_search(messages, row, std::regex("<td id=\"run-transient\">([^<]*)</td>")));
    // Cuts the text at " ..."; if there is none, find returns npos and the whole text is kept.
    const std::string text = std::string(row[1]).substr(0, std::string(row[1]).find(" ..."));
    // Turns the page's text into a pattern: each "{}" stands for one run of characters without a
    // space, so "t = {}" matches "t = 1e-003", and other special characters are taken literally.
    // The placeholder is tested first, since a brace is itself a character to escape.
    std::string pattern;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "{}") == 0) {
            pattern += "[^ ]+";
            ++i;
            continue;
        }
        if (std::string_view(".^$|()[]*+?\\{}").find(text[i]) != std::string_view::npos)
            pattern += '\\';
        pattern += text[i];
    }
    EXPECT_TRUE(std::regex_search(failed, std::regex("!Error: " + pattern))) << failed;
    EXPECT_NE(failed.find("!Error: No solution found at t = 1e-003"), std::string::npos) << failed;

    // The end value must equal that of the jump, because the settled state depends on the 10 V
    // reached and not on how the source rose.
    const std::string solved = run("risen", pulse + "\nE1 in = 10 * stp(time);\n", exitCode);
    EXPECT_EQ(exitCode, 0) << solved;
    EXPECT_NE(solved.find("5.000000e-003  9.278396e+000"), std::string::npos) << solved;
}

TEST(HelpBuild, CopiesTheBooksFillsTheLineOfBooksAndAddsTheGeneratedPages)
{
    TempFolder work;
    const fs::path source = work.Path() / "books";
    const fs::path examples = work.Path() / "examples";
    fs::create_directories(source / "guide");
    fs::create_directories(source / "examples");
    fs::create_directories(examples);
    std::ofstream(source / "guide" / "index.html") << "<html><body><!--books--><p>x</p><!--books--></body></html>";
    std::ofstream(source / "context.map") << "1000 guide/index.html\n";
    // a.prb gets a note and b.mod none, so the build must also succeed for an example without one.
    std::ofstream(source / "examples" / "notes.txt") << "# notes\na.prb: Look at <b>V.C1</b>.\n";
    std::ofstream(examples / "a.prb") << "*:First & best\n*SYSTEM;\nR1 a = 1;\n*END;\n";
    std::ofstream(examples / "b.mod") << ":: A submodel\nB x;\nEO@;\n";
    // What a run of a.prb left beside it is no example.
    std::ofstream(examples / "a.o") << "Program MORVEX started\n";
    std::ofstream(examples / "startup.init") << "V.C1 1\n";
    // The names are given out of order and leave out the two files written last, which must not
    // get pages.
    const std::vector<std::string> names{"b.mod", "a.prb"};

    std::string error;
    ASSERT_TRUE(BuildHelp(source, examples, names, work.Path() / "out", error)) << error;
    std::vector<std::string> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(work.Path() / "out" / "examples"))
        if (entry.path().extension() == ".html")
            pages.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before the comparison.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"a_prb.html", "b_mod.html", "index.html"}));
    EXPECT_EQ(Read(work.Path() / "out" / "examples" / "index.html").find("startup"), std::string::npos);
    const std::string guide = Read(work.Path() / "out" / "guide" / "index.html");
    EXPECT_EQ(guide.find("<!--books-->"), std::string::npos);
    // Both marks became the line of books.
    EXPECT_NE(guide.find("href=\"../tutorials/index.html\""), guide.rfind("href=\"../tutorials/index.html\""));
    // The source holds neither a course nor a tutorials folder, yet both are linked: the line of
    // books does not depend on which books were found.
    EXPECT_NE(guide.find("href=\"../course/index.html\""), std::string::npos);
    EXPECT_EQ(Read(work.Path() / "out" / "context.map"), "1000 guide/index.html\n");
    const std::string a = Read(work.Path() / "out" / "examples" / "a_prb.html");
    EXPECT_NE(a.find("First &amp; best"), std::string::npos);
    // The note keeps its markup, while the title above is escaped. Notes are therefore written as
    // HTML, and a plain "<" in one has to be escaped by its writer.
    EXPECT_NE(a.find("Look at <b>V.C1</b>."), std::string::npos);
    EXPECT_NE(Read(work.Path() / "out" / "examples" / "index.html").find("A submodel"), std::string::npos);
    EXPECT_FALSE(Read(work.Path() / "out" / "glossary" / "index.html").empty());

    // A target that cannot be made is reported, not ignored.
    std::ofstream(work.Path() / "file") << "x";
    // "file" is a regular file, so no folder can be created beneath it.
    EXPECT_FALSE(BuildHelp(source, examples, names, work.Path() / "file" / "out", error));
    EXPECT_NE(error.find("cannot make"), std::string::npos) << error;
    // So is a named example that is not there.
    EXPECT_FALSE(BuildHelp(source, examples, {"a.prb", "c.prb"}, work.Path() / "out2", error));
    EXPECT_NE(error.find("c.prb"), std::string::npos) << error;
}

TEST(HelpBuild, AnchorsKeepLettersAndDigitsAndEscapeTheRest)
{
    EXPECT_EQ(WordAnchor("fn", "SIN"), "fn-SIN");
    // Each escaped character becomes an underscore and its code in lower-case hex: "-" is 2d, and
    // "<=" gives two groups, 3c and 3d. Letters keep their case.
    EXPECT_EQ(WordAnchor("fn", "-"), "fn-_2d");
    EXPECT_EQ(WordAnchor("op", "<="), "op-_3c_3d");
    EXPECT_EQ(WordAnchor("of", "MOD.V"), "of-MOD_2eV");
    EXPECT_EQ(EscapeHtml("a<b & \"c\">"), "a&lt;b &amp; &quot;c&quot;&gt;");
}

}  // namespace
}  // namespace helpgen
