// The PostScript export of symbols: the options and where they are kept, the
// page layout of the whole library, the per-symbol file names, the grid's
// limit, and the three kinds of output as files that ghostscript renders.
#include "vexdesk/library/core/LibraryExport.h"

#include "CapturedRun.h"
#include "TempFolderTest.h"
#include "platform/gdc/MeasureDC.h"
#include "platform/gdc/RecordingGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "utils/Process.h"
#include "utils/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vexdesk::library;

// Reads in binary so that line ends reach the checks as they were written. A file that cannot be
// opened gives an empty string and no error, so it shows up as text that a search does not find.
std::string ExportFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Symbols of a library text, owned.
class ExportSymbols {
public:
    // Walks the text line by line and starts a symbol at each line beginning with "symbol "; other
    // lines met at this level, such as blank ones, are skipped. The name is everything after those
    // seven characters.
    explicit ExportSymbols(const std::string& text)
    {
        diagram::CLibraryLineReader reader(text);
        std::string line;
        while (reader.Next(line)) {
            if (line.rfind("symbol ", 0) != 0)
                continue;
            auto* symbol = new diagram::CDSymbol("bridge");
            symbol->SetName(line.substr(7));
            // Read gets the same reader, so it goes on from the line after the header and the loop
            // resumes wherever it stopped.
            symbol->Read(reader);
            m_owned.emplace_back(symbol);
        }
    }
    ~ExportSymbols()
    {
        for (diagram::CDSymbol* symbol : m_owned)
            delete symbol;
    }
    // The pointers stay owned by this object, so it has to outlive each export that uses them.
    // They come in the order of the text, which makes a symbol's place there its index in the
    // export calls.
    std::vector<const diagram::CDSymbol*> List() const { return {m_owned.begin(), m_owned.end()}; }

private:
    std::vector<diagram::CDSymbol*> m_owned;
};

TEST(LibraryExport, OptionsAreLimitedAndKeptInTheProfile)
{
    struct Case {
        SymbolExportOptions given;
        SymbolExportOptions limited;
    };
    // Each row holds mode, name, pinNames, boundingBox, grid and scale. The mode is held to 0..2
    // and the scale to 1..1000, while a flag that is not zero becomes 1, even a negative one: {7,
    // 5, -1, 2, 9, 0} comes back as {2, 1, 1, 1, 1, 1}.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 100}, {0, 0, 0, 0, 0, 100}},
        {{2, 1, 1, 1, 1, 1000}, {2, 1, 1, 1, 1, 1000}},
        {{7, 5, -1, 2, 9, 0}, {2, 1, 1, 1, 1, 1}},
        {{-3, 0, 0, 0, 0, -50}, {0, 0, 0, 0, 0, 1}},
        {{1, 1, 1, 0, 0, 100000}, {1, 1, 1, 0, 0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.scale);
        const SymbolExportOptions limited = LimitExportOptions(c.given);
        EXPECT_EQ(limited.mode, c.limited.mode);
        EXPECT_EQ(limited.name, c.limited.name);
        EXPECT_EQ(limited.pinNames, c.limited.pinNames);
        EXPECT_EQ(limited.boundingBox, c.limited.boundingBox);
        EXPECT_EQ(limited.grid, c.limited.grid);
        EXPECT_EQ(limited.scale, c.limited.scale);
        // Stored as given, read back limited.
        WriteExportOptions(c.given);
        const SymbolExportOptions read = ReadExportOptions();
        EXPECT_EQ(read.mode, c.limited.mode);
        EXPECT_EQ(read.scale, c.limited.scale);
        EXPECT_EQ(read.grid, c.limited.grid);
    }
    // Keys written by hand in another case count.
    utils::WriteRegistryDword(ExportOptionsKey, "SCALE", 250);
    // The loop's last case left a stored scale that reads back as 1000, so 250 can only come from
    // the key written just above.
    EXPECT_EQ(ReadExportOptions().scale, 250);
}

TEST(LibraryExport, DefaultsWithoutStoredOptions)
{
    // Other tests store options under this key. Without the deletion the result would depend on
    // which of them ran before.
    utils::DeleteRegistryTree(ExportOptionsKey);
    const SymbolExportOptions read = ReadExportOptions();
    EXPECT_EQ(read.mode, 1);
    EXPECT_EQ(read.name, 1);
    EXPECT_EQ(read.pinNames, 1);
    EXPECT_EQ(read.boundingBox, 0);
    EXPECT_EQ(read.grid, 0);
    EXPECT_EQ(read.scale, 100);
}

TEST(LibraryExport, ScaleOneHundredMakesAGridCell144Units)
{
    // The length grows in proportion to the scale: 144 * 50 / 100 = 72 and 144 * 1000 / 100 =
    // 1440. At scale 1 the exact value is 1.44, which has to come out as the whole number 1.
    const struct {
        int scale;
        int device;
    } cases[] = {{100, 144}, {50, 72}, {200, 288}, {1, 1}, {1000, 1440}};
    for (const auto& c : cases) {
        // Only a length is converted here, so the context does without an origin and a colour
        // mapper.
        const diagram::CDContext context(ExportZoom(c.scale), 0, 0, nullptr);
        EXPECT_EQ(context.ToDeviceLength(100), c.device) << c.scale;
    }
    // A scale out of range is brought into it before it divides.
    EXPECT_GT(ExportZoom(0), 0);
}

TEST(LibraryExport, PageLayoutTable)
{
    using Pages = std::vector<std::vector<std::vector<int>>>;  // page, row, symbol indices
    // The expected pages nest symbol indices by page and row, so a failure shows the whole layout
    // at once. The heights run through the rows of all pages without a break.
    struct Case {
        const char* what;
        std::vector<SymbolExtent> symbols;
        int labelHeight;
        Pages pages;
        std::vector<int> heights;  // of the rows in order
    };
    // Layout 1000 wide, 1000 high.
    const Case cases[] = {
        {"no symbols: one empty page", {}, 0, {{}}, {}},
        {"three in a row", {{300, 100}, {300, 200}, {200, 100}}, 0, {{{0, 1, 2}}}, {200}},
        {"a row ends below the width", {{300, 100}, {300, 100}, {300, 100}, {300, 150}}, 0, {{{0, 1}, {2, 3}}},
         {100, 150}},
        {"a wide symbol has a row of its own", {{2000, 100}, {100, 100}}, 0, {{{0}, {1}}}, {100, 100}},
        {"the label adds to the height", {{300, 100}}, 40, {{{0}}}, {140}},
        {"a tall symbol starts a page even on an empty one", {{100, 1200}, {950, 100}}, 0, {{}, {{0}}, {{1}}},
         {1200, 100}},
        {"rows fill a page until they reach its height",
         {{900, 400}, {900, 400}, {900, 100}},
         0,
         {{{0}, {1}}, {{2}}},
         {400, 400, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bare sizes do not decide what fits. Three widths of 300 make 900, below 1000, and yet
        // the third symbol starts a new row, while 300 + 300 + 200 stays in one. Likewise rows of
        // 400, 400 and 100 do not share a page 1000 high.
        const std::vector<ExportPage> pages = LayoutExportPages(c.symbols, 1000, 1000, c.labelHeight);
        Pages got;
        std::vector<int> heights;
        for (const ExportPage& page : pages) {
            // The page is added before its rows are looked at, so that a page without rows appears
            // as an empty entry. The cases with no symbols and with a tall first symbol rely on
            // that.
            got.emplace_back();
            for (const ExportRow& row : page) {
                got.back().emplace_back();
                heights.push_back(row.height);
                for (const ExportRowItem& item : row.items) {
                    got.back().back().push_back(item.symbol);
                    // An item keeps the plain width of its symbol; whatever spacing the layout
                    // allows for must not be added to it.
                    EXPECT_EQ(item.width, c.symbols[static_cast<std::size_t>(item.symbol)].width);
                }
            }
        }
        EXPECT_EQ(got, c.pages);
        EXPECT_EQ(heights, c.heights);
    }
}

// A name wider than its symbol widens the symbol's room on the page, so that
// names written under neighbouring symbols do not run into each other.
TEST(LibraryExport, LongNamesWidenTheirSymbolsRoom)
{
    // The second name has 21 characters, which at ten units each is 210 and wider than its border
    // of 100. "R" needs only 10 and "Wide" only 40, so those two keep the widths of their borders,
    // 100 and 600.
    const ExportSymbols symbols("symbol R\nborder -50 -20 100 40\n\n"
                                "symbol AVeryLongResistorName\nborder -50 -20 100 40\n\n"
                                "symbol Wide\nborder 0 0 600 40\n\n");
    // Ten units a character.
    const auto nameWidth = [](const std::string& name) { return static_cast<int>(name.size()) * 10; };
    const struct {
        bool names;
        std::vector<int> widths;
    } rows[] = {{true, {100, 210, 600}}, {false, {100, 100, 600}}};
    for (const auto& row : rows) {
        // An empty function means that names are not written, and the widths are then those of the
        // borders alone. Both branches are wrapped in std::function because the conditional needs
        // one common type.
        const std::vector<SymbolExtent> extents =
            ExportSymbolExtents(symbols.List(), row.names ? std::function<int(const std::string&)>(nameWidth)
                                                          : std::function<int(const std::string&)>());
        std::vector<int> widths;
        for (const SymbolExtent& extent : extents) {
            widths.push_back(extent.width);
            // The name changes the width only. Room for the label's height is added later, by the
            // layout's own argument.
            EXPECT_EQ(extent.height, 40);
        }
        EXPECT_EQ(widths, row.widths) << row.names;
    }
}

TEST(LibraryExport, SymbolFileNamesStayInTheFolderAndDoNotRepeat)
{
    // The set carries the names already given from one call to the next, so the order of the cases
    // matters. "a/b" takes bridge-a_b.eps, which pushes the later "a_b" to -2; the second
    // "Resistor" takes bridge-Resistor-2.eps, so the symbol really named "Resistor-2" becomes
    // bridge-Resistor-2-2.eps.
    std::set<std::string> used;
    const struct {
        std::string symbol;
        std::string file;
    } cases[] = {
        {"Resistor", "bridge-Resistor.eps"},
        {"a/b", "bridge-a_b.eps"},
        {"../../etc/x", "bridge-.._.._etc_x.eps"},
        {"..", "bridge-...eps"},
        {"back\\slash", "bridge-back_slash.eps"},
        {"tab\tline\n", "bridge-tab_line_.eps"},
        {"Resistor", "bridge-Resistor-2.eps"},
        {"Resistor", "bridge-Resistor-3.eps"},
        {"Resistor-2", "bridge-Resistor-2-2.eps"},
        {"a_b", "bridge-a_b-2.eps"},
        {"", "bridge-.eps"},
    };
    for (const auto& c : cases) {
        const std::string file = SymbolFileName("bridge", c.symbol, "eps", used);
        EXPECT_EQ(file, c.file) << c.symbol;
        EXPECT_EQ(file.find('/'), std::string::npos);
    }
    // With no library name and no extension the separators remain: "-", then the symbol's "..",
    // then the dot before the empty extension.
    EXPECT_EQ(SymbolFileName("", "..", "", used), "-...");
    // Mode 1 ends in .ps, modes 0 and 2 in .eps. A dot in a folder's name is not taken for an
    // extension, a wrong extension is replaced, and a right one stays even after another dot.
    EXPECT_EQ(ExportPath("/tmp/my.dir/bridge", 1), "/tmp/my.dir/bridge.ps");
    EXPECT_EQ(ExportPath("/tmp/out/bridge.ps", 0), "/tmp/out/bridge.eps");
    EXPECT_EQ(ExportPath("/tmp/out/bridge.x.eps", 2), "/tmp/out/bridge.x.eps");
}

TEST(LibraryExport, TheGridIsLeftOutOfAHugeBorder)
{
    struct Case {
        diagram::Rect border;
        bool drawn;
    };
    const Case cases[] = {
        {{0, 0, 300, 200}, true},
        {{-1000000000, -1000000000, 1000000000, 1000000000}, false},
    };
    // The context keeps a pointer to this mapper, which is therefore held by reference and not
    // copied.
    const diagram::CDContext::CDVisualMapper& mapper = diagram::GetDiagramMapper(gdc::OutputExport);
    const diagram::CDContext context(ExportZoom(100), 0, 0, &mapper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border.right);
        diagram::CDSymbol symbol("lib");
        symbol.SetName("S");
        symbol.SetBorder(c.border);
        // The huge border has 2000000000 / 10 + 1 = 200000001 points a side, about 4e16 in all.
        // The count must not wrap round in 32 bits, or the border could seem small enough to draw.
        EXPECT_EQ(GridTickCount(c.border) <= MaxGridTicks, c.drawn);
        gdc::CRecordingGDC g;
        SymbolExportOptions options;
        options.grid = 1;
        // The return value tells whether the grid asked for was drawn; the export collects the
        // names of symbols for which it was not.
        EXPECT_EQ(DrawSymbolForExport(g, context, symbol, options), c.drawn);
        // The border is drawn either way; the grid only when it fits.
        const std::size_t lines = g.OpsNamed("LineTo").size();
        if (c.drawn) {
            EXPECT_GT(lines, 4u);
        } else {
            EXPECT_EQ(lines, 4u);
        }
    }
    // 1000 x 1000 ticks are the most; one column more is too many.
    EXPECT_EQ(GridTickCount({0, 0, 9990, 9990}), MaxGridTicks);
    // A width of 9990 has 9990 / 10 + 1 = 1000 columns. A width of 10000 has 1001, and the extra
    // column brings 1000 more points, one for each row.
    EXPECT_EQ(GridTickCount({0, 0, 10000, 9990}), MaxGridTicks + 1000);
    EXPECT_EQ(GridTickCount({0, 0, -10, 0}), 0);
    ExportOutcome outcome;
    outcome.withoutGrid = {"A", "B", "C", "D", "E"};
    // The message names the first three symbols and counts the rest, here 5 - 3 = 2. With nothing
    // left out it is empty, so a caller can show it or not by that alone.
    EXPECT_EQ(GridLeftOutStatus(outcome),
              "Exported without the grid, whose ticks would be too many: 'A', 'B', 'C' and 2 more");
    EXPECT_EQ(GridLeftOutStatus({}), "");
}

TEST(LibraryExport, GridTicksAndLinesOfASmallBorder)
{
    // Zoom 1 keeps device units equal to the symbol's own, so the ticks can be counted from the
    // border's numbers.
    const diagram::CDContext context(1.0, 0, 0, &diagram::GetDiagramMapper(gdc::OutputExport));
    diagram::CDSymbol symbol("lib");
    symbol.SetBorder({0, 0, 200, 100});
    gdc::CRecordingGDC g;
    SymbolExportOptions options;
    options.grid = 1;
    options.name = 0;
    options.pinNames = 0;
    ASSERT_TRUE(DrawSymbolForExport(g, context, symbol, options));
    // 21 x 11 points: a horizontal tick where y is off the 100s (9 rows), a
    // vertical one where x is (18 columns); a line down at x = 100 (none
    // across: y = 100 is the border); the border's four.
    const std::size_t ticks = 9 * 21 + 18 * 11;
    // A point off the hundreds in both directions carries two ticks, which is why the products are
    // added: 189 + 198 = 387. With the line at x = 100 and the four sides the total is 392.
    EXPECT_EQ(g.OpsNamed("LineTo").size(), ticks + 1 + 4);
}

// The three exports on files: what each writes, and that ghostscript renders
// every one of them.
class LibraryExportFiles : public TempFolderTest {
protected:
    // Passes without checking anything when ghostscript is not installed. Otherwise the nullpage
    // device runs the whole file without making an image, and -dBATCH with -dNOPAUSE lets the
    // program end without waiting for a key.
    void ExpectRenders(const std::string& path)
    {
        if (utils::FindProgramOnPath("gs").empty())
            return;
        const CapturedRun run = RunCaptured(
            {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", path}, Path("gs.log"));
        EXPECT_EQ(run.exitCode, 0) << path << "\n" << run.output;
        // With -q a good file prints nothing, so a warning fails the test even where the exit code
        // is 0.
        EXPECT_EQ(run.output, "") << path;
    }
    bool HaveGhostscript() const { return !utils::FindProgramOnPath("gs").empty(); }
    gdc::CFixedMeasureDC m_measure;
};

// Two symbols share a name and a third has a slash in its own, which the file names have to
// resolve. The first Resistor's pins start at x = -300 and 300, outside its border of -200..200,
// so its bounds are wider than the border.
constexpr const char* kBridge =
    "symbol Resistor\nborder -200 -100 400 200\npin -300 0 -200 0 a electric\npin 300 0 200 0 b electric\n"
    "rect -200 -50 400 100\n\n"
    "symbol a/b\nborder -100 -100 200 200\ncircle 0 0 80\ntext 0 0 0 T\n\n"
    "symbol Resistor\nborder 0 0 600 400\nline 0 0 600 400\n\n";

TEST_F(LibraryExportFiles, TheWholeLibraryCarriesItsTitleOnEveryPage)
{
    const ExportSymbols symbols(kBridge);
    SymbolExportOptions options;
    options.grid = 1;
    // Large enough that the three symbols take more than one page.
    options.scale = 1000;
    const std::string path = Path("bridge.ps");
    // The index -1 means that no symbol is current, which the export of the whole library does not
    // need. The date comes in as text, so the pages can be checked for it exactly.
    const ExportOutcome outcome =
        ExportPostScript(path, "bridge", symbols.List(), -1, options, m_measure, "15/12/2026");
    EXPECT_EQ(outcome.files, std::vector<std::string>{path});
    EXPECT_TRUE(outcome.withoutGrid.empty());
    const std::string text = ExportFileText(path);
    std::vector<std::string> pages;
    // Cuts the text at each page comment. The colon in the search keeps "%%Pages:" from matching,
    // and starting the next search at at + 1 keeps it from finding the same comment again. The
    // last piece runs to the end of the file.
    for (std::size_t at = text.find("%%Page: "); at != std::string::npos;) {
        const std::size_t next = text.find("%%Page: ", at + 1);
        pages.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_GE(pages.size(), 2u) << text.substr(0, 400);
    EXPECT_NE(text.find("%%Pages: " + std::to_string(pages.size())), std::string::npos);
    for (std::size_t j = 0; j < pages.size(); ++j) {
        SCOPED_TRACE(j + 1);
        EXPECT_EQ(pages[j].rfind("%%Page: " + std::to_string(j + 1) + " " + std::to_string(j + 1) + "\n", 0), 0u);
        // Parentheses delimit strings in PostScript, so those of "symbol(s)" are written as the
        // octal escapes \050 and \051.
        EXPECT_NE(pages[j].find("(Symbol library bridge.lbr, 3 symbol\\050s\\051) show"), std::string::npos);
        EXPECT_NE(pages[j].find("(15/12/2026) show"), std::string::npos);
        // Every page names the total, so the layout has to be complete before the first page is
        // written.
        EXPECT_NE(pages[j].find("(Page " + std::to_string(j + 1) + " of " + std::to_string(pages.size()) + ")"),
                  std::string::npos);
        EXPECT_NE(pages[j].find("showpage"), std::string::npos);
    }
    ExpectRenders(path);
}

TEST_F(LibraryExportFiles, PerSymbolFilesHaveNoMarginAndNoShowpage)
{
    const ExportSymbols symbols(kBridge);
    // The folder has to exist beforehand: the export does not create it, as the last test of this
    // file shows.
    std::filesystem::create_directories(Path("out"));
    SymbolExportOptions options;
    options.mode = SymbolExportOptions::MultipleFiles;
    options.boundingBox = 1;
    options.name = 0;
    options.pinNames = 0;
    const ExportOutcome outcome =
        ExportPostScript(Path("out/bridge.eps"), "bridge", symbols.List(), 0, options, m_measure, "");
    // The files come in the order of the symbols. The slash has become an underscore, and the
    // second Resistor gets a number so that it does not overwrite the first.
    const std::vector<std::string> expected = {Path("out/bridge-Resistor.eps"), Path("out/bridge-a_b.eps"),
                                               Path("out/bridge-Resistor-2.eps")};
    EXPECT_EQ(outcome.files, expected);
    // Counts through all subfolders, so a file put elsewhere because of the slash in "a/b" would
    // be noticed as well as an extra one.
    std::size_t inFolder = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("")))
        if (entry.path().extension() == ".eps")
            ++inFolder;
    EXPECT_EQ(inFolder, 3u);

    // Index 0 is the first Resistor, the same symbol as in expected[0], so the two files can be
    // compared directly.
    options.mode = SymbolExportOptions::CurrentSymbol;
    ExportPostScript(Path("current.eps"), "bridge", symbols.List(), 0, options, m_measure, "");
    const std::string current = ExportFileText(Path("current.eps"));
    const std::string first = ExportFileText(expected[0]);
    EXPECT_NE(current.find("showpage"), std::string::npos);
    EXPECT_EQ(first.find("showpage"), std::string::npos);
    // The same symbol: its own box, and that box grown by a point each way.
    // Resistor: bounds -300..300 x -100..100 at 1.44: -432..432, -144..144.
    EXPECT_NE(first.find("%%BoundingBox: -44 -15 44 15"), std::string::npos) << first.substr(0, 300);
    // Ten device units make a point: 432 are 43.2 points, rounded outward to 44, and 144 are 14.4,
    // rounded to 15. The file of the current symbol adds one point on each side, which gives 45
    // and 16.
    EXPECT_NE(current.find("%%BoundingBox: -45 -16 45 16"), std::string::npos) << current.substr(0, 300);
    for (const std::string& file : expected)
        ExpectRenders(file);
    ExpectRenders(Path("current.eps"));

    // With the names written, the box holds them: the symbol's name under it
    // makes the box reach further down (a lower bottom in points).
    options.name = 1;
    options.pinNames = 1;
    ExportPostScript(Path("named.eps"), "bridge", symbols.List(), 0, options, m_measure, "");
    const std::string named = ExportFileText(Path("named.eps"));
    int left = 0, bottom = 0, right = 0, top = 0;
    // In the format "%%%%" stands for the two percent signs of the comment. All four numbers must
    // be read before they are compared, or the zeros set above would be tested instead.
    ASSERT_EQ(std::sscanf(named.c_str() + named.find("%%BoundingBox: "), "%%%%BoundingBox: %d %d %d %d", &left, &bottom,
                          &right, &top),
              4);
    // The limits are the edges of current.eps, the same symbol without names. Only the bottom has
    // to move; the sides may stay where they were but must not shrink.
    EXPECT_LT(bottom, -16);
    EXPECT_LE(left, -45);
    EXPECT_GE(right, 45);
    ExpectRenders(Path("named.eps"));
}

// A symbol of the largest border the reader keeps, among small ones: the
// pages are laid out and written at once, its grid left out and named.
TEST_F(LibraryExportFiles, AHugeSymbolOnThePagesLeavesOutOnlyItsGrid)
{
    // The border is given as left, top, width and height, so the right edge is -1000000000 +
    // 2000000000 = 1000000000, which still fits in 32 bits.
    const ExportSymbols symbols(std::string(kBridge) +
                                "symbol Huge\nborder -1000000000 -1000000000 2000000000 2000000000\n\n");
    SymbolExportOptions options;
    options.grid = 1;
    const ExportOutcome outcome =
        ExportPostScript(Path("huge.ps"), "bridge", symbols.List(), -1, options, m_measure, "15/12/2026");
    // The other three symbols are exported with the same options and must not be listed; the title
    // still counts all four.
    EXPECT_EQ(outcome.withoutGrid, std::vector<std::string>{"Huge"});
    EXPECT_NE(ExportFileText(Path("huge.ps")).find("(Symbol library bridge.lbr, 4 symbol\\050s\\051) show"),
              std::string::npos);
    ExpectRenders(Path("huge.ps"));
}

TEST_F(LibraryExportFiles, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    const ExportSymbols symbols(kBridge);
    SymbolExportOptions options;
    EXPECT_THROW(ExportPostScript(Path("missing/bridge.ps"), "bridge", symbols.List(), -1, options, m_measure, ""),
                 std::runtime_error);
    // The failed export must not have made the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

}  // namespace
