/*
 * Exercises the gathering of a LaTeX document into a map from server name to text, in which
 * include and figure names are rewritten to match the collected copies. The fixture tests write a
 * small tree, call CollectSourceFiles on its main file and compare the map, the figure list and
 * the refused list. Paths that lead out of the document folder, by "..", an absolute path or a
 * link, must end up refused and not read. The remaining tests cover output blocks, settings lines
 * and translation tables, where ReadDocumentSettings fills the table that ApplyTranslationTable
 * then uses on a text.
 */
#include "scribant/publish/Sources.h"

#include "Fixture.h"
#include "utils/tests/FifoBound.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

using namespace scribant;

namespace {

// Keeps the document and template folders side by side under root, so a file written directly in
// root lies outside the document. The map and lists are the outputs of CollectSourceFiles, and
// start empty because gtest makes a new fixture object for each test.
class SourcesTest : public FolderTest {
protected:
    void SetUp() override
    {
        // The base SetUp goes first, since the paths below are built from root.
        FolderTest::SetUp();
        doc = root + "/doc";
        templ = root + "/template";
        std::filesystem::create_directories(doc);
        std::filesystem::create_directories(templ);
    }
    std::string doc, templ;
    SourceFileMap map;
    std::vector<std::string> figures, refused;
};

TEST(UniqueServerName, CountsUpWhileTaken)
{
    SourceFileMap map;
    EXPECT_EQ(UniqueServerName("/a/chapter.tex", map), "chapter.tex");
    // Indexing inserts an empty entry, which is enough to mark the name as taken. The folder in
    // the path plays no part, and the number goes before the extension.
    map["chapter.tex"];
    EXPECT_EQ(UniqueServerName("/b/chapter.tex", map), "chapter1.tex");
    map["chapter1.tex"];
    EXPECT_EQ(UniqueServerName("/c/chapter.tex", map), "chapter2.tex");
}

TEST(IsInComment, Table)
{
    // The % itself counts as inside the comment, an escaped \% starts none, and a newline ends
    // one. In the fourth row position 1 is the newline before the %, so a % further on has no
    // effect.
    struct Case { const char* text; std::size_t pos; bool expected; } cases[] = {
        {"% \\input{old}", 2, true},
        {"50\\% \\input{x}", 5, false},
        {"%x", 0, true},
        {"a\n%b", 1, false},
        {"a%b\nc", 4, false},
        {"a%b", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInComment(c.text, c.pos), c.expected) << c.text << " @" << c.pos;
}

TEST_F(SourcesTest, IncludesGetUniqueServerNamesAndCommentsAreSkipped)
{
    Write("doc/chapter.tex", "chapter\n");
    Write("doc/a/chapter.tex", "a\n");
    Write("doc/b/chapter.tex", "b\n");
    Write("doc/chapter1.tex", "one\n");
    // Order decides the numbers: chapter.tex and chapter1.tex are taken by the time a/chapter is
    // reached, so it becomes chapter2 and b/chapter becomes chapter3. The include after 50\% is
    // live text and is followed.
    const std::string main = Write("doc/main.tex", "\\input{chapter}\n% \\input{old}\n50\\% \\input{chapter}\n"
                                                   "\\input{chapter1}\n\\input{a/chapter}\n\\input{b/chapter}\n");
    EXPECT_EQ(CollectSourceFiles(doc, main, &figures, map, templ, refused), "main.tex");
    // The size is checked before any lookup, because map[...] would insert a missing name and
    // change the count.
    ASSERT_EQ(map.size(), 5u);
    // The same file twice is one copy; files of one name are numbered past
    // the names already taken.
    EXPECT_EQ(map["main.tex"].text, "\\input{chapter}\n% \\input{old}\n50\\% \\input{chapter}\n"
                                    "\\input{chapter1}\n\\input{chapter2}\n\\input{chapter3}\n");
    EXPECT_EQ(map["chapter.tex"].text, "chapter\n");
    EXPECT_EQ(map["chapter1.tex"].text, "one\n");
    EXPECT_EQ(map["chapter2.tex"].text, "a\n");
    EXPECT_EQ(map["chapter3.tex"].text, "b\n");
    EXPECT_TRUE(refused.empty());
}

// Each file includes the next one twice: every file is collected once, and
// both includes name that copy (collecting per path took 2^depth reads).
TEST_F(SourcesTest, DiamondIncludesAreCollectedOnce)
{
    // Thirty doublings would mean over a billion reads if each path were followed, while the
    // nesting stays below the limit of 64.
    constexpr int depth = 30;
    for (int i = 0; i < depth; ++i) {
        const std::string next = "f" + std::to_string(i + 1);
        Write("doc/f" + std::to_string(i) + ".tex", "\\input{" + next + "}\n\\input{" + next + "}\n");
    }
    Write("doc/f" + std::to_string(depth) + ".tex", "leaf\n");
    // A second path to the same file through a link is the same file.
    std::filesystem::create_symlink(doc + "/f1.tex", doc + "/linked.tex");
    Write("doc/main.tex", "\\input{f0}\n\\input{linked}\n");
    CollectSourceFiles(doc, doc + "/main.tex", &figures, map, templ, refused);
    // The entries are main.tex and f0 to f30, 32 in all. The link adds none, and its include is
    // rewritten to f1, the name its target already has.
    ASSERT_EQ(map.size(), static_cast<std::size_t>(depth + 2));
    EXPECT_EQ(map["main.tex"].text, "\\input{f0}\n\\input{f1}\n");
    for (int i = 0; i < depth; ++i) {
        const std::string next = "f" + std::to_string(i + 1);
        EXPECT_EQ(map["f" + std::to_string(i) + ".tex"].text, "\\input{" + next + "}\n\\input{" + next + "}\n")
            << i;
    }
    EXPECT_EQ(map["f" + std::to_string(depth) + ".tex"].text, "leaf\n");
}

TEST_F(SourcesTest, AnIncludeOfTheSameNameKeepsItsParent)
{
    Write("doc/parts/intro.tex", "part\n");
    const std::string main = Write("doc/Intro.TEX", "\\input{parts/intro}\n");
    // The last argument fixes the main file's server name. That name must be taken before the
    // includes are named, or parts/intro.tex would claim intro.tex and collide with its parent.
    EXPECT_EQ(CollectSourceFiles(doc, main, &figures, map, templ, refused, "intro.tex"), "intro.tex");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map["intro.tex"].text, "\\input{intro1}\n");
    EXPECT_EQ(map["intro1.tex"].text, "part\n");
}

TEST_F(SourcesTest, CcmdsComesFromTheTemplateFolder)
{
    Write("doc/ccmds.tex", "document's own\n");
    Write("template/ccmds.tex", "template's\n");
    // The document's own ccmds.tex loses to the template's, although it lies beside the main file.
    // An include with no file behind it stays as written and does not stop the collection.
    const std::string main = Write("doc/main.tex", "\\input{ccmds}\n\\input{missing}\n");
    CollectSourceFiles(doc, main, &figures, map, templ, refused);
    EXPECT_EQ(map["ccmds.tex"].text, "template's\n");
    EXPECT_EQ(map["main.tex"].text, "\\input{ccmds}\n\\input{missing}\n");
}

TEST_F(SourcesTest, FiguresAreCollectedAndRenamedLowerCase)
{
    const std::string plot = Write("doc/figs/Plot.eps", "%!PS");
    Write("doc/figs/Other.EPS", "%!PS");
    // The same figure appears in \includegraphics and in bare braces: both are renamed to the
    // lower-case base name, but it is listed once, under its local path. The upper-case .EPS
    // extension is not matched, so that reference stays untouched.
    const std::string main = Write(
        "doc/main.tex",
        "\\includegraphics[width=5cm]{figs/Plot.eps}\n\\includegraphics{figs/Other.EPS}\n{figs/Plot.eps}\n");
    CollectSourceFiles(doc, main, &figures, map, templ, refused);
    EXPECT_EQ(map["main.tex"].text,
              "\\includegraphics[width=5cm]{plot.eps}\n\\includegraphics{figs/Other.EPS}\n{plot.eps}\n");
    EXPECT_EQ(figures, std::vector<std::string>{plot});
}

TEST_F(SourcesTest, NothingOutsideTheDocumentTreeIsTaken)
{
    Write("secret.tex", "secret\n");
    Write("secret.eps", "secret");
    const std::string outside = Write("outside/key.eps", "secret");
    // One link leads to a folder and the other to a file, so a check of the path's text alone
    // would let both through; the links have to be resolved.
    std::filesystem::create_symlink(root + "/outside", doc + "/link");
    std::filesystem::create_symlink(root + "/secret.tex", doc + "/linked.tex");
    const std::string main = Write("doc/main.tex",
                                   "\\input{../secret}\n\\input{" + root + "/secret}\n\\input{linked}\n"
                                   "{../secret.eps}\n{link/key.eps}\n{" + outside + "}\n");
    CollectSourceFiles(doc, main, &figures, map, templ, refused);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(figures.empty());
    // Three includes and three figures are refused, one entry for each reference, and the text of
    // a refused include is left as it was.
    EXPECT_EQ(refused.size(), 6u);
    EXPECT_NE(map["main.tex"].text.find("\\input{../secret}"), std::string::npos);
}

TEST_F(SourcesTest, IncludeCyclesEnd)
{
    Write("doc/a.tex", "\\input{b}\n");
    // Closes a cycle through a.tex and another through b.tex itself. Both files already have
    // server names by then, so the includes are rewritten to those names and not followed again.
    Write("doc/b.tex", "\\input{a}\n\\input{b}\n");
    const std::string main = Write("doc/main.tex", "\\input{a}\n");
    CollectSourceFiles(doc, main, &figures, map, templ, refused);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map["b.tex"].text, "\\input{a}\n\\input{b}\n");
}

TEST_F(SourcesTest, InclusionStopsSixtyFourDeep)
{
    // Files exist up to f69, so it is the depth limit that ends the chain and not a missing file.
    // f0 to f63 make the 64 entries, and the include in f63 keeps its text.
    for (int i = 0; i < 70; ++i)
        Write("doc/f" + std::to_string(i) + ".tex", "\\input{f" + std::to_string(i + 1) + "}\n");
    CollectSourceFiles(doc, doc + "/f0.tex", &figures, map, templ, refused);
    EXPECT_EQ(map.size(), 64u);
    EXPECT_EQ(map["f63.tex"].text, "\\input{f64}\n");
}

TEST(FilterOutputBlocks, Table)
{
    // Kind 1 keeps ps blocks and kind 3 keeps html blocks. Dropping a block removes the lines
    // between its markers but leaves the markers. A block on the first line or without an %end
    // stays whole, and a list written with a space leaves the entire text unchanged, including the
    // ps block after it.
    struct Case { const char* text; int kind; const char* expected; } cases[] = {
        {"x\n%begin{html,pdf}\nkeep\n%end\n%begin{ps}\ndrop\n%end\n", 3,
         "x\n%begin{html,pdf}\nkeep\n%end\n%begin{ps}\n%end\n"},
        {"x\n%begin{html, pdf}\nA\n%end\n%begin{ps}\nB\n%end\n", 3,
         "x\n%begin{html, pdf}\nA\n%end\n%begin{ps}\nB\n%end\n"},
        {"%begin{ps}\nfirst line\n%end\n", 3, "%begin{ps}\nfirst line\n%end\n"},
        // An empty block ends at its own "%end".
        {"x\n%begin{ps}\n%end\nkept\n%end\n", 3, "x\n%begin{ps}\n%end\nkept\n%end\n"},
        {"x\n%begin{ps}\nA\nB\n", 3, "x\n%begin{ps}\nA\nB\n"},
        {"x\r\n%begin{pdf}\r\nA\r\n%end\r\n", 1, "x\r\n%begin{pdf}\r\n%end\r\n"},
        {"x\n%begin{ps}\nA\n%end\n%begin{html}\nB\n%end\n", 1, "x\n%begin{ps}\nA\n%end\n%begin{html}\n%end\n"},
    };
    for (const Case& c : cases) {
        // The filter edits its argument in place, so it gets a copy and c.text remains for the
        // failure message.
        std::string text = c.text;
        FilterOutputBlocks(text, c.kind);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST_F(SourcesTest, SettingsLines)
{
    Write("doc/pics/a.gif", "");
    Write("doc/pics/b.gif", "");
    std::filesystem::create_symlink(root + "/secret.tex", doc + "/pics/c.gif");
    Write("secret.tex", "");
    // Covers a repeated key, a line without a blank and a CRLF ending. The later "ab Z" replaces
    // "ab X" without its carriage return and "noblank" is skipped, which leaves two pairs.
    Write("doc/table.txt", "ab X\nabc Y\nnoblank\nab Z\r\n");
    DocumentSettings settings;
    settings.documentFolder = doc;
    settings.stylesheet = "kept.css";
    ReadDocumentSettings("%cmdline -split 3\n%cmdline\n%putfile pics/*.gif\n%putfile data.bib\n"
                         "%putfile ../secret.tex\n%headcmd <meta a>\n%headcmd <meta b>\n%translationTable table.txt\n",
                         settings);
    // The second %cmdline has no value and does not erase the first.
    EXPECT_EQ(settings.cmdline, "-split 3");
    EXPECT_EQ(settings.stylesheet, "kept.css");
    // The list comes out sorted and not in the order of the lines. data.bib is listed although no
    // such file was written.
    EXPECT_EQ(settings.extraFiles,
              (std::vector<std::string>{doc + "/data.bib", doc + "/pics/a.gif", doc + "/pics/b.gif"}));
    EXPECT_EQ(settings.refused, (std::vector<std::string>{doc + "/../secret.tex", doc + "/pics/c.gif"}));
    EXPECT_EQ(settings.headCommands, (std::vector<std::string>{"<meta a>", "<meta b>"}));
    EXPECT_EQ(settings.translationTable.size(), 2u);
    std::string text = "abcd ab";
    ApplyTranslationTable(text, settings.translationTable);
    // At the start "abc" wins over "ab" and gives Y, the d is copied, and the last "ab" gives Z.
    EXPECT_EQ(text, "Yd Z");
}

// The table's pairs go into the uploaded sources: one outside the document's
// folder is refused like a %putfile, and only a regular file of bounded size
// is read.
TEST_F(SourcesTest, TranslationTablesAreConfinedToTheDocument)
{
    Write("outside-table.txt", "ab SECRET\n");
    Write("doc/table.txt", "ab X\n");
    std::filesystem::create_symlink(root + "/outside-table.txt", doc + "/link.txt");
    // Opening a pipe that has no writer blocks, so the file's type has to be found out without
    // waiting on it.
    ASSERT_EQ(::mkfifo((doc + "/pipe.txt").c_str(), 0600), 0);
    Write("doc/huge.txt", "ab Y\n");
    // Extends the file to one byte over the limit. It still begins with a valid pair, so a count
    // of 0 shows that nothing was taken from it.
    ASSERT_EQ(::truncate((doc + "/huge.txt").c_str(), static_cast<off_t>(MaxTranslationTableBytes) + 1), 0);
    const struct {
        std::string table;
        std::string refused;  // the path named in refused
        std::string error;    // the reason thrown after the path
        std::size_t pairs;
    } rows[] = {
        {"table.txt", "", "", 1},
        {root + "/outside-table.txt", root + "/outside-table.txt", "", 0},
        {"../outside-table.txt", doc + "/../outside-table.txt", "", 0},
        {"link.txt", doc + "/link.txt", "", 0},
        {"pipe.txt", "", "not a regular file", 0},
        {"huge.txt", "", "larger than 1 MiB", 0},
    };
    // A table outside the folder is recorded in refused without an exception, while an unsuitable
    // file inside it throws and is not listed as refused. Fresh settings keep one row's results
    // out of the next.
    for (const auto& row : rows) {
        DocumentSettings settings;
        settings.documentFolder = doc;
        std::string error;
        EXPECT_TRUE(EndsBesidePipe(doc + "/pipe.txt", [&] {
            try {
                ReadDocumentSettings("%translationTable " + row.table + "\n", settings);
            } catch (const std::runtime_error& failure) {
                error = failure.what();
            }
        })) << row.table;
        EXPECT_EQ(settings.refused,
                  row.refused.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.refused})
            << row.table;
        EXPECT_EQ(error, row.error.empty() ? "" : "failed to open file\n" + doc + "/" + row.table + "\n" + row.error);
        EXPECT_EQ(settings.translationTable.size(), row.pairs) << row.table;
    }
}

TEST(TranslationTable, MissingFileThrows)
{
    std::map<std::string, std::string> table;
    EXPECT_THROW(LoadTranslationTable(table, "/nonexistent/table.txt"), std::runtime_error);
}

TEST(TranslationTable, LongestKeyAtTheFirstPositionAndNoRescan)
{
    // "abc" beats "ab" at the start, and "x" maps to nothing, so "abx" becomes "1". Replaced text
    // is not searched again: "b" gives "ab", which stays, and "bc" gives "abc" and not "2".
    const std::map<std::string, std::string> table{{"ab", "1"}, {"abc", "2"}, {"b", "ab"}, {"x", ""}};
    std::string text = "abcd abx b bc";
    ApplyTranslationTable(text, table);
    EXPECT_EQ(text, "2d 1 ab abc");
}

}  // namespace
