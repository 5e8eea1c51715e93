// The line reader and the examples index.

#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/Examples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

// Runs each text through ReadLines and compares the whole vector, so a missing, extra or untrimmed
// line fails the case named in the message. The last part covers the file reader on a path that
// cannot be opened.
TEST(ReadLines, EveryKindOfLineBreak)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // Two different break characters in a row count as one break, two equal ones as two. So
    // "a\n\rb" gives two lines, while "a\n\nb" gives three with an empty one between, and
    // "\r\n\r\n" is read as two pairs. Text after the last break is a line even when empty, which
    // is why "" still gives one line.
    const std::vector<Case> cases = {
        {"LF", "a\nb", {"a", "b"}},
        {"CR", "a\rb", {"a", "b"}},
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"LF CR", "a\n\rb", {"a", "b"}},
        {"two LF keep the empty line", "a\n\nb", {"a", "", "b"}},
        {"CR LF CR LF", "a\r\n\r\nb", {"a", "", "b"}},
        {"a final break leaves an empty line", "a\n", {"a", ""}},
        {"trimmed at both ends", " \ta b\t \nc", {"a b", "c"}},
        {"empty text", "", {""}},
    };
    for (const Case& c : cases) {
        // The vector starts with an entry because ReadLines must append: a version that cleared
        // its output first would lose "kept" and fail every case.
        std::vector<std::string> lines{"kept"};
        ReadLines(c.text, lines);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected) << c.name;
    }
    // A file that cannot be opened is reported by false, and no line, not even an empty one, is
    // added.
    std::vector<std::string> none;
    EXPECT_FALSE(ReadTextFileLines("/nonexistent/examples.index", none));
    EXPECT_TRUE(none.empty());
}

TEST(ExamplesIndex, FindsTheFolderOfAnExample)
{
    // The first token of a line is the folder and the later ones are example names. For rc_lowpass
    // the search passes "Examples/upper" because the prefix is case-sensitive, passes
    // "elsewhere/x", and stops at the quoted entry. The later "examples/electric/" line also names
    // it, so the order of these lines matters.
    const std::vector<std::string> index = {
        "",
        "examples/lonely",
        "Examples/upper rc_lowpass",
        "elsewhere/x rc_lowpass",
        "examples\\electric \"rc_lowpass\" Ladder",
        "examples/electric/ rc_lowpass",
        "examples/mechanics  pendulum   dc_motor",
    };
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"rc_lowpass", "examples/electric"},  // the first line with the right prefix, "\" read as "/"
        {"LADDER", "examples/electric"},      // names ignore case
        {"dc_motor", "examples/mechanics"},   // several blanks between tokens
        {"lonely", ""},                       // a folder alone names no example
        {"missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindExampleFolder(index, c.name), c.folder) << c.name;
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

TEST(ExampleTopic, InstalledExamplesAndCopiesInTheDataFolder)
{
    // The index gives folders relative to the program's folder, here /opt/m. LADDER.mod matches
    // "ladder" because the extension is dropped and case is ignored. In the data folder only files
    // directly inside count, so sub/pendulum.prb has no topic.
    const std::vector<std::string> index = {"examples\\electric rc_lowpass ladder", "examples/mechanics pendulum"};
    struct Case {
        const char* path;
        const char* topic;
    };
    const Case cases[] = {
        {"/opt/m/examples/electric/rc_lowpass.prb", "examples/electric"},
        {"/opt/m/examples/electric/LADDER.mod", "examples/electric"},
        // Indexed, but not in the folder the index gives for it.
        {"/opt/m/examples/mechanics/rc_lowpass.prb", ""},
        // A copy in the data folder, which lies anywhere.
        {"/home/u/.local/share/QOR/pendulum.prb", "examples/mechanics"},
        {"/home/u/.local/share/QOR/sub/pendulum.prb", ""},
        {"/home/u/elsewhere/pendulum.prb", ""},
        {"/opt/m/examples/electric/mine.prb", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindExampleTopic(c.path, "/opt/m", "/home/u/.local/share/QOR", index), c.topic) << c.path;
}

TEST(ExampleLayout, CopiesEachWindowsFileButListingsAndNothingOutsideTheFolder)
{
    const std::vector<std::string> lines = {
        "[Main]",       "Views=6",          "Path=./a.prb",       "Path=.\\b.mod", "Path=./a.o",
        "Path=./R.O",   "Path=./d.DIA",     "Path=./../up.prb",   "Path=./sub/x.prb",
        "Path=.\\..\\y.prb", "Path=./",   "Path=/abs/z.prb",    "Path=./..",       " Path=./t.prb",
    };
    // The copies keep the order of the lines. The entries ending in .o and .R.O-style capitals are
    // left out, as are paths with a subfolder, "..", an absolute path or no file name, and the
    // line with a leading blank. A diagram brings its problem text along, so d.DIA yields d.prb as
    // well.
    EXPECT_EQ(ExampleLayoutCopies(lines), (std::vector<std::string>{"a.prb", "b.mod", "d.DIA", "d.prb"}));
}

// The build fills the default submodel folder the program computes with the
// shipped submodels and catalogues, so Insert Submodel finds them.
TEST(ExampleSubmodels, TheDefaultSubmodelFolderHoldsTheShippedSubmodelsAndCatalogues)
{
    namespace fs = std::filesystem;
    const std::string programDir = fs::path(VEXDESK_PROGRAM).parent_path().string();
    // Asking GetModelDir for the folder, instead of spelling it out, ties the place the build
    // fills to the place the program looks in.
    const fs::path folder = GetModelDir(0, programDir);
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int shipped = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(MORVEX_SOURCE_DIR) / "examples")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".mod" && extension != ".cat"))
            continue;
        ++shipped;
        const fs::path copy = folder / entry.path().filename();
        EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(fs::file_size(copy), fs::file_size(entry.path())) << copy;
    }
    // Without this count the test would pass on an examples folder with no .mod or .cat file,
    // since the loop would then check nothing.
    EXPECT_GT(shipped, 0);
}

// Diagrams find the basic elements and blocks in model folder 0.
TEST(ExampleSubmodels, TheDefaultSubmodelFolderHoldsTheBasicSymbolLibrary)
{
    namespace fs = std::filesystem;
    const std::string programDir = fs::path(VEXDESK_PROGRAM).parent_path().string();
    const fs::path copy = fs::path(GetModelDir(0, programDir)) / "basic.lbr";
    const fs::path source = fs::path(MORVEX_SOURCE_DIR) / "vexdesk/submodels/basic.lbr";
    // This must stop the test on failure, because file_size throws for a missing file.
    ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
    EXPECT_EQ(fs::file_size(copy), fs::file_size(source));
}

}  // namespace
}  // namespace vexdesk
