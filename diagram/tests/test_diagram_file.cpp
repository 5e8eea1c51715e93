/*
 * Checks reading and writing of diagram files by comparing whole texts: a diagram is read from a
 * file or a string, written with WriteText or WriteFile, and the bytes are compared with what went
 * in. Symbols come from CFileLibrarySymbols, shared through FixtureLibraries or made afresh where
 * a case plants its own libraries, with a SymbolLocator as the fallback for those not found. The
 * DiagramFolder cases work on real files, pipes, devices and links to pin down refusals, atomic
 * saves and the older format. Symbols handed out by a lookup carry a reference that the caller has
 * to release.
 */
#include "diagram/DiagramFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "DiagramTestSupport.h"
#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "utils/DocumentSave.h"
#include "utils/StringUtils.h"

namespace {

using namespace diagram;
using diagram_test::FixturePath;

// Binary mode keeps line ends and NUL bytes as they are on disk. A file that cannot be opened
// gives an empty string and no error, so a comparison with non-empty text is what exposes it.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An existing file is truncated first. The stream closes when the function returns, so the bytes
// can be read back right after the call.
void PutFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}


// Answers from the fixture folder's libraries.
CFileLibrarySymbols& FixtureLibraries()
{
    // One object, made at first use and shared by its callers. Cases that write their own .lbr
    // files use a separate CFileLibrarySymbols, since a library once loaded is kept even after its
    // file is gone.
    static CFileLibrarySymbols libraries;
    return libraries;
}

const std::string& FixtureDiagramPath()
{
    // Cases that read from a string pass this path too: its folder is where libraries are looked
    // for, not the source of the text.
    static const std::string path = FixturePath("every_kind.dia");
    return path;
}

// Counts its questions and answers with one symbol for every name.
class CountingLocator : public SymbolLocator {
public:
    // The symbol is not owned: whoever passes it in keeps a reference for as long as the locator
    // is used. With a null answer the locator reports nothing found.
    explicit CountingLocator(CDSymbol* answer) : m_answer(answer) {}
    CDSymbol* Locate(const std::string& library, const std::string& symbol, const std::string& folder) override
    {
        asked.push_back(library + "/" + symbol + "@" + folder);
        // The result goes out with a reference of its own, as the library lookup does, so a
        // caller's release does not use up the one held by the test.
        if (m_answer)
            m_answer->AddRef();
        return m_answer;
    }
    std::vector<std::string> asked;

private:
    CDSymbol* m_answer;
};

TEST(DiagramFile, FixtureWithEveryLineKindWritesBackByteForByte)
{
    const std::string bytes = FileBytes(FixtureDiagramPath());
    CDDiagram diagram;
    diagram.LoadFile(FixtureDiagramPath(), FixtureLibraries(), nullptr);
    // Equality of the whole text covers fields that the checks further down do not look at, and
    // the order of the lines.
    EXPECT_EQ(diagram.WriteText(), bytes);
    // Written into the room of an older text, longer or shorter, nothing of it stays.
    for (const std::size_t length : {std::size_t{1}, bytes.size() / 2, 3 * bytes.size()})
        EXPECT_EQ(diagram.WriteText(std::string(length, '#')), bytes) << length;
    EXPECT_EQ(diagram.GetTitle(), "Every kind of line");
    EXPECT_TRUE(diagram.IsSubmodel());
    ASSERT_EQ(diagram.GetParts().size(), 4u);
    // Front and back are the first and last part lines of the fixture, so reordering that file
    // breaks these checks.
    const CDPart& resistor = diagram.GetParts().front();
    EXPECT_EQ(resistor.GetOrientation(), 2);
    EXPECT_TRUE(resistor.IsMirrored());
    EXPECT_EQ(resistor.GetValueTag().GetText(), "1k");
    EXPECT_FALSE(resistor.GetValueTag().IsVisible());
    const CDPart& ground = diagram.GetParts().back();
    EXPECT_FALSE(ground.GetNameTag().IsVisible());
    EXPECT_FALSE(ground.GetValueTag().IsVisible());
    EXPECT_EQ(diagram.GetLabels().back().GetName(), "");
    EXPECT_TRUE(diagram.GetLabels().back().IsPort());

    // CR LF line ends read alike.
    CDDiagram crlf;
    // Only the input gets CR LF; the result is compared with the LF text, so a carriage return
    // kept in a last field would show up here.
    crlf.Read(utils::ReplaceAll(bytes, "\n", "\r\n"), FixtureDiagramPath(), FixtureLibraries(), nullptr);
    EXPECT_EQ(crlf.WriteText(), bytes);
}

// One input line and what becomes of it. An empty second text means that the reader dropped the
// line without an error.
struct LineCase {
    const char* line;
    // The diagram's written lines after the title line; empty when skipped.
    const char* written;
};

class DiagramLine : public ::testing::TestWithParam<LineCase> {};

// The written text starts with a title line even for an untitled diagram, so everything up to the
// first line end is cut off. For "connector 49 51 -50 -149" the text is the empty title, then
// "connector 0 100 -100 -100", and only the latter is compared.
TEST_P(DiagramLine, ReadsAndWritesBack)
{
    CDDiagram diagram;
    diagram.Read(GetParam().line, FixtureDiagramPath(), FixtureLibraries(), nullptr);
    const std::string text = diagram.WriteText();
    EXPECT_EQ(text.substr(text.find('\n') + 1), GetParam().written) << GetParam().line;
}

// Positions of connectors, labels and parts snap to a grid of 100: 49 becomes 0, 51 becomes 100
// and -50 becomes -100, while tag offsets such as 50 -150 stay. A part's orientation number holds
// the turn in 0 to 3 and adds 4 when mirrored, so the separate fields "2 1" are written as 6 and
// "5 0" as 1. Fields that are no numbers read as 0. The "title a b" case only shows that no
// further line appears, as the title line itself is cut off before comparing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagramLine,
    ::testing::Values(
        // A trailing blank makes a sixth field.
        LineCase{"connector 0 0 100 0 ", ""}, LineCase{"connector 0 0 100 0", "connector 0 0 100 0\n"},
        LineCase{"connector 49 51 -50 -149", "connector 0 100 -100 -100\n"},
        LineCase{"label 149 -51 1 out 1 50 -150", "label 100 -100 1 \"out\" 1 50 -150\n"},
        LineCase{"label 0 0 7", "label 0 0 3 \"??\" 1 0 0\n"}, LineCase{"label 0 0", ""},
        LineCase{"port x 0 -1 \"a b\" 0 0 0", "port 0 0 3 \"a b\" 0 0 0\n"},
        LineCase{"part \"Electric\" Resistor 0 0 6", "part \"Electric\" Resistor 0 0 6 \"R??\" 1 0 0 \"\" 1 0 0\n"},
        LineCase{"part Electric.lbr resistor 0 0 4 \"R1\" 0 10 10 \"2k\" 1 30 30",
                 "part \"Electric\" Resistor 0 0 4 \"R1\" 0 10 10 \"2k\" 1 30 30\n"},
        // Tags keep offsets off the 20 grid: a drawing read and saved is the same file.
        LineCase{"part Electric Resistor 0 0 0 R1 1 125 -175 2k 1 -165 65",
                 "part \"Electric\" Resistor 0 0 0 \"R1\" 1 125 -175 \"2k\" 1 -165 65\n"},
        LineCase{"vectorentry 0 0 100 100 d1 1 -15 35", "vectorentry 0 0 100 100 \"d1\" 1 -15 35\n"},
        // Seven, eleven and fifteen fields: orientation, then a mirror field.
        LineCase{"part Electric Resistor 0 0 5 0", "part \"Electric\" Resistor 0 0 1 \"R??\" 1 0 0 \"\" 1 0 0\n"},
        LineCase{"part Electric Resistor 0 0 2 1", "part \"Electric\" Resistor 0 0 6 \"R??\" 1 0 0 \"\" 1 0 0\n"},
        LineCase{"part Electric Resistor 0 0 3 1 R7 0 20 40",
                 "part \"Electric\" Resistor 0 0 7 \"R7\" 0 20 40 \"\" 1 0 0\n"},
        LineCase{"part Electric Resistor 0 0 0 0 R7 1 20 40 5k 0 60 80",
                 "part \"Electric\" Resistor 0 0 0 \"R7\" 1 20 40 \"5k\" 0 60 80\n"},
        // A symbol found nowhere keeps the part, written back as it was.
        LineCase{"part Electric Missing 0 0 0", "part \"Electric\" Missing 0 0 0\n"},
        LineCase{"part Electric Missing 0 0 5 R1 1 0 20 2k 0 0 40", "part \"Electric\" Missing 0 0 5 \"R1\" 1 0 20 \"2k\" 0 0 40\n"},
        // Its tags keep offsets off the 20 grid.
        LineCase{"part Electric Missing 0 0 0 R1 1 125 -35 2k 1 125 65",
                 "part \"Electric\" Missing 0 0 0 \"R1\" 1 125 -35 \"2k\" 1 125 65\n"},
        LineCase{"part Electric Resistor 0 0", ""},
        LineCase{"vectorentry 0 0 100 100 d1 1 0 0", "vectorentry 0 0 100 100 \"d1\" 1 0 0\n"},
        LineCase{"vectorentry 0 0 100 100 d1 1 0", ""}, LineCase{"text 0 0 \"\"", "text 0 0 \"\"\n"},
        LineCase{"text 0 0 \"two words\" extra", "text 0 0 \"two words\"\n"},
        LineCase{"rectangle 1 2 3 4 dotted", "rectangle 1 2 3 4 solid\n"},
        LineCase{"rectangle 1 2 3 4", ""}, LineCase{"wire 0 0 100 0", ""}, LineCase{"title a b", ""},
        LineCase{"model anything", "model\n"}, LineCase{"", ""}));

// Every drawing and library that ships, read (and linked up, as a document
// does) and written without an edit, is the same file byte for byte.
TEST(DiagramFile, ShippedDrawingsAndLibrariesWriteBackByteForByte)
{
    namespace fs = std::filesystem;
    const fs::path source(MORVEX_SOURCE_DIR);
    // The submodels folder is given as a place to search, so drawings in the examples folder can
    // use libraries that do not lie beside them.
    CFileLibrarySymbols libraries({(source / "vexdesk" / "submodels").string()});
    int drawings = 0;
    int symbolLibraries = 0;
    for (const fs::path& folder : {source / "examples", source / "vexdesk" / "submodels"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string path = entry.path().string();
            const std::string bytes = FileBytes(path);
            if (entry.path().extension() == ".dia") {
                ++drawings;
                CDDiagram diagram;
                diagram.LoadFile(path, libraries, nullptr);
                // Comparing after this step also demands that linking up leaves the written lines
                // and their order alone.
                diagram.BuildConnectivity();
                // Byte equality cannot reveal a symbol that was not found, because such a part is
                // written back unchanged too. This check closes that gap.
                for (const CDPart& part : diagram.GetParts())
                    EXPECT_FALSE(part.GetSymbol().IsPlaceholder()) << path << ": " << part.GetName();
                EXPECT_EQ(diagram.WriteText(), bytes) << path;
            } else if (entry.path().extension() == ".lbr") {
                ++symbolLibraries;
                auto* library = new CDLibrary(entry.path().stem().string(), path);
                std::ostringstream written;
                // The text is taken before the library is given up, and only that copy is compared
                // afterwards.
                library->WriteSymbols(written);
                library->SafeDelete();
                EXPECT_EQ(written.str(), bytes) << path;
            }
        }
    }
    // Without these lower bounds the loops would pass on empty folders or a changed extension.
    // Files may be added freely, but dropping below the bounds fails.
    EXPECT_GE(drawings, 3);
    EXPECT_GE(symbolLibraries, 5);
}

TEST(DiagramFile, TitlesSurviveAndQuotesBecomeApostrophes)
{
    // A double quote would end the quoted field early, so it is replaced before writing: say "hi"
    // comes back as say 'hi'. The title with two blanks shows that runs of blanks inside the
    // quotes are not collapsed.
    for (const std::string title : {"", "A title with  blanks", "say \"hi\""}) {
        CDDiagram diagram;
        diagram.SetTitle(title);
        CDDiagram again;
        again.Read(diagram.WriteText(), "", FixtureLibraries(), nullptr);
        EXPECT_EQ(again.GetTitle(), utils::ReplaceAll(title, "\"", "'"));
    }
    CDDiagram empty;
    EXPECT_EQ(empty.WriteText(), "title \"\"\n");

    // The constructor and SetText both replace quotes, so a tag cannot hold a text that breaks its
    // line. Write appends to the string it is given, which is why the keyword in front survives.
    CDTag tag("a\"b");
    EXPECT_EQ(tag.GetText(), "a'b");
    tag.SetText("\"x\"");
    std::string out = "label ";
    tag.Write(out);
    EXPECT_EQ(out, "label \"'x'\" 1 0 0");
}

TEST(DiagramFile, MissingSymbolsGoToTheLocatorAndPastesAreMovedAndSelected)
{
    // The lookup ignores case in both names and returns a counted reference, released at the end
    // of the test.
    CDSymbol* resistor = FixtureLibraries().FindLibrarySymbol("electric", "RESISTOR", utils::GetFolder(FixtureDiagramPath()));
    ASSERT_NE(resistor, nullptr);
    CountingLocator locator(resistor);
    CDDiagram diagram;
    Selection selection;
    const Point offset{1000, -500};
    // The text is read as if it came from /x/y.dia, a file that need not exist: only its folder
    // goes on to the locator. The offset is added to each position, so the part and the label at
    // 0,0 both land on 1000,-500.
    diagram.Read("part nowhere gone 0 0 0\nlabel 0 0 0\n", "/x/y.dia", FixtureLibraries(), &locator, &offset,
                 &selection);
    // Exactly one question is expected, with the library and symbol names as the line spells them.
    EXPECT_EQ(locator.asked, std::vector<std::string>{"nowhere/gone@/x"});
    ASSERT_EQ(diagram.GetParts().size(), 1u);
    EXPECT_EQ(diagram.GetParts().front().GetPosition(), (Point{1000, -500}));
    EXPECT_EQ(diagram.GetLabels().front().GetPosition(), (Point{1000, -500}));
    // The part and the label are both selected. The selection is keyed by the address of the
    // object inside the diagram's own lists, not of a temporary used while reading.
    EXPECT_EQ(selection.size(), 2u);
    EXPECT_TRUE(selection.count(&diagram.GetParts().front()));
    resistor->Release();
}

TEST(DiagramFile, MissingSymbolsAreToldByTheFirstFivePartsAndTheCountOfTheRest)
{
    const std::string plural = "The symbols of {} parts are missing. They are kept as crossed-out boxes and written "
                               "back unchanged when the diagram is saved, but cannot be simulated until a library holding their symbols is chosen:";
    // Builds the expected list for parts P1, P2 and so on, in the order their lines are read.
    const auto names = [](int from, int to) {
        std::string list;
        for (int i = from; i <= to; ++i)
            list += "\nP" + std::to_string(i) + ": symbol Gone" + std::to_string(i) + " of library lost";
        return list;
    };
    struct Case {
        int missing;
        std::string message;
    };
    // The counts sit on the edges of the message: none, the singular wording, five parts all
    // listed, and six, where the list stops at P5 and "and 1 more." stands for P6.
    const std::vector<Case> cases = {
        {0, ""},
        {1, "The symbol of 1 part is missing. The part is kept as a crossed-out box and written back unchanged "
            "when the diagram is saved, but cannot be simulated until a library holding its symbol is chosen:\nP1: symbol Gone1 of library lost"},
        {5, utils::ReplaceAll(plural, "{}", "5") + names(1, 5)},
        {6, utils::ReplaceAll(plural, "{}", "6") + names(1, 5) + "\nand 1 more."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Found parts between them are not told.
        std::string lines = "part Electric Resistor 0 0 0 \"R1\" 1 0 0\n";
        for (int i = 1; i <= c.missing; ++i)
            lines += "part \"lost.lbr\" Gone" + std::to_string(i) + " " + std::to_string(i * 1000) + " 0 0 \"P" +
                     std::to_string(i) + "\" 1 0 0\n";
        CDDiagram diagram;
        diagram.Read(lines, FixtureDiagramPath(), FixtureLibraries(), nullptr);
        // One more than the missing parts, because R1 is found. It also shows that parts without a
        // symbol are kept and not dropped.
        ASSERT_EQ(diagram.GetParts().size(), static_cast<std::size_t>(c.missing + 1));
        EXPECT_EQ(MissingSymbolsMessage(diagram), c.message);
    }
}

TEST(DiagramFile, ReadingTellsItsProgressAndStopsWhenTold)
{
    // The text has to be long enough for several progress calls; with only a few lines the check
    // for at least four of them could fail.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "label " + std::to_string(100 * i) + " 0 0\n";
    // Told with a growing share; a reading left to go on reads every line.
    std::vector<int> told;
    CDDiagram whole;
    whole.Read(text, "", FixtureLibraries(), nullptr, nullptr, nullptr, [&told](int percent) {
        told.push_back(percent);
        return true;
    });
    EXPECT_EQ(whole.GetLabels().size(), 20000u);
    ASSERT_GE(told.size(), 4u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.front(), 0);
    EXPECT_LE(told.back(), 100);

    // Stopped at the second word: the reading ends there.
    int calls = 0;
    CDDiagram stopped;
    // The callback returns true on its first call, as 1 < 2, and false on its second, as 2 < 2
    // does not hold. A count of exactly 2 afterwards shows that it is not called again once it has
    // refused.
    EXPECT_THROW(stopped.Read(text, "", FixtureLibraries(), nullptr, nullptr, nullptr,
                              [&calls](int) { return ++calls < 2; }),
                 read_cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_LT(stopped.GetLabels().size(), 20000u);
}

class DiagramFolder : public TempFolderTest {};

TEST_F(DiagramFolder, OldFormatReadsLabelsPartsAndLinesUpToTheFirstText)
{
    // The upper-case file name makes the lookup of "electric" depend on ignoring case.
    PutFile(Path("ELECTRIC.LBR"), "symbol R_ELE\nshortcut R\ntype R\nborder -100 -50 200 100\n"
                                  "pin -200 0 -100 0 a generic\npin 200 0 100 0 b output\n\n");
    // The first eight characters of a system name are a prefix that is dropped, so XXXXXXXXR_ELE
    // is looked up as R_ELE. Q_ELE is not in the library, SHORT is shorter than the prefix and the
    // private line lacks its orientation, so none of the three makes a part. The line "x" is
    // passed over, and "text" ends the reading before the last line.
    PutFile(Path("old.dia"), "system element_node 300 400 1 340 360 n1\n"
                             "system XXXXXXXXR_ELE 1000 2000 5 1020 1940 R1 10 k\n"
                             "system XXXXXXXXQ_ELE 0 0 0\n"
                             "system SHORT 0 0 0\n"
                             "public electric R_ELE 0 0 12\n"
                             "private electric R_ELE 0 0\n"
                             "line 0 0 0 1000\n"
                             "x\n"
                             "text anything\n"
                             "line 0 0 5000 0\n");
    gdc::CRecordingGDC measure;
    CFileLibrarySymbols libraries;
    CDDiagram diagram;
    diagram.LoadOldFormat(Path("old.dia"), libraries, measure);

    ASSERT_EQ(diagram.GetLabels().size(), 1u);
    const CDNodeLabel& label = diagram.GetLabels().front();
    EXPECT_FALSE(label.IsPort());
    EXPECT_EQ(label.GetOrientation(), 1);
    // The file says 300,400; with orientation 1 the label's x is moved by -200, while y stays.
    EXPECT_EQ(label.GetPosition(), (Point{100, 400}));
    const Size nameSize = measure.GetTextExtent("n1");
    // The old file gives 340,360 as the middle of the name, whereas the tag keeps an offset from
    // the label to the corner of the text. So the label's new position and half the text size are
    // subtracted, and the result snaps to 20.
    EXPECT_EQ(label.GetNameTag().GetOffset(),
              SnapToGrid({340 - 100 - nameSize.cx / 2, 360 - 400 - nameSize.cy / 2}, 20));

    ASSERT_EQ(diagram.GetParts().size(), 2u);
    const CDPart& r1 = diagram.GetParts().front();
    EXPECT_EQ(r1.GetSymbol().GetName(), "R_ELE");
    EXPECT_EQ(r1.GetSymbol().GetLibraryName(), "electric");
    EXPECT_EQ(r1.GetPosition(), (Point{1000, 2000}));
    EXPECT_EQ(r1.GetOrientation(), 1);
    EXPECT_TRUE(r1.IsMirrored());
    EXPECT_EQ(r1.GetName(), "R1");
    // The value is spread over the last two fields, "10" and "k", which are joined with a blank.
    EXPECT_EQ(r1.GetValueTag().GetText(), "10 k");
    // Name and value are placed by the wider of the two texts: v is half that width. The tag point
    // 1020,1940 less the part position 1000,2000 gives 20,-60; v and the height of the name are
    // taken off before snapping, and the value goes 100 below the name.
    const int v = std::max(measure.GetTextExtent("R1").cx, measure.GetTextExtent("10 k").cx) / 2;
    const Point nameOffset = SnapToGrid({20 - v, -60 - measure.GetTextExtent("R1").cy}, 20);
    EXPECT_EQ(r1.GetNameTag().GetOffset(), nameOffset);
    EXPECT_EQ(r1.GetValueTag().GetOffset(), (Point{nameOffset.x, nameOffset.y + 100}));
    const CDPart& pub = diagram.GetParts().back();
    // The public line carries code 12, which stands for orientation 2 without mirroring.
    EXPECT_EQ(pub.GetOrientation(), 2);
    EXPECT_FALSE(pub.IsMirrored());

    ASSERT_EQ(diagram.GetConnectors().size(), 1u);
    // The end point 0,1000 belongs to the line before "text"; the one after it would end at
    // 5000,0.
    EXPECT_EQ(diagram.GetConnectors().front().GetPoint(1), (Point{0, 1000}));
    EXPECT_TRUE(diagram.GetTitle().empty());
}

TEST_F(DiagramFolder, OldPartOrientationCodes)
{
    PutFile(Path("electric.lbr"), "symbol R_ELE\ntype R\nborder 0 0 100 100\n\n");
    CFileLibrarySymbols libraries;
    gdc::CRecordingGDC measure;
    // The expected orientation for each old code, with the code as the index. The codes are not a
    // plain remainder: 4 gives 2 and 9 gives 3.
    const int orientations[16] = {0, 1, 2, 3, 2, 1, 0, 3, 0, 3, 2, 1, 2, 3, 0, 1};
    for (int m = 0; m < 16; ++m) {
        const std::vector<std::string> fields{"system", "element_R_ELE", "0", "0", std::to_string(m)};
        const auto object = CreateOldDiagramObject(fields, Path("a.dia"), libraries, measure);
        ASSERT_NE(object, nullptr);
        // A cast to a reference throws std::bad_cast if another kind of object was made, so a
        // wrong kind fails the test instead of being read as a part.
        const auto& part = dynamic_cast<const CDPart&>(*object);
        EXPECT_EQ(part.GetOrientation(), orientations[m]) << m;
        // Codes 4 to 11 are the mirrored ones; 0 to 3 and 12 to 15 are not.
        EXPECT_EQ(part.IsMirrored(), m >= 4 && m < 12) << m;
    }
}

TEST(DiagramFile, OldLabelOrientationCodes)
{
    gdc::CRecordingGDC measure;
    // Codes 0 to 15 give the same orientations as for parts. Beyond them, 2147483647 acts like 15
    // and gives 1, but -1 gives 3, so negative codes are not simply wrapped into 0 to 15. A code
    // that is no number counts as 0.
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0},  {"1", 1},  {"2", 2},  {"3", 3},  {"4", 2},  {"5", 1},          {"6", 0},           {"7", 3},
        {"8", 0},  {"9", 3},  {"10", 2}, {"11", 1}, {"12", 2}, {"13", 3},         {"14", 0},          {"15", 1},
        {"-1", 3}, {"x", 0},  {"2147483647", 1},    {"-2147483648", 0},
    };
    for (const auto& [code, orientation] : cases) {
        const std::vector<std::string> fields{"system", "element_node", "0", "0", code, "0", "0", "n"};
        const auto object = CreateOldDiagramObject(fields, "a.dia", FixtureLibraries(), measure);
        ASSERT_NE(object, nullptr) << code;
        EXPECT_EQ(dynamic_cast<const CDNodeLabel&>(*object).GetOrientation(), orientation) << code;
    }
}

TEST_F(DiagramFolder, WriteFailureNamesTheFileAndKeepsTheOldOne)
{
    // The temporary name beside it is longer than a name may be.
    const std::string path = Path(std::string(250, 'd') + ".dia");
    // The name itself has 254 bytes, just under the usual limit of 255. The temporary name adds a
    // leading dot, six characters with their dot and ".saving", 15 bytes in all, so creating it
    // fails before the old file is touched.
    PutFile(path, "old");
    CDDiagram diagram;
    try {
        // FAIL records the failure and returns from the test without throwing, so the catch below
        // sees only errors from the write.
        diagram.WriteFile(path);
        FAIL() << "written";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
    }
    EXPECT_EQ(FileBytes(path), "old");

    diagram.WriteFile(Path("new.dia"));
    EXPECT_EQ(FileBytes(Path("new.dia")), "title \"\"\n");
}

TEST_F(DiagramFolder, OnlyRegularFilesAreRead)
{
    // Opening a pipe that has no writer blocks, and reading /dev/zero does not end. The kind of
    // file therefore has to be settled before any plain open and read, or this test hangs instead
    // of failing.
    ASSERT_EQ(::mkfifo(Path("pipe.dia").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", Path("zero.dia").c_str()), 0);
    for (const char* name : {"pipe.dia", "zero.dia", "absent.dia"}) {
        CDDiagram diagram;
        try {
            diagram.LoadFile(Path(name), FixtureLibraries(), nullptr);
            FAIL() << name;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(Path(name)), std::string::npos);
        }
        // The older reader has to refuse the same three names, so the check of the file kind must
        // hold on both ways in.
        gdc::CRecordingGDC measure;
        EXPECT_THROW(diagram.LoadOldFormat(Path(name), FixtureLibraries(), measure), std::runtime_error);
    }

    // A library that is a pipe or a device loads no symbols and says why.
    ASSERT_EQ(::mkfifo(Path("piped.lbr").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", Path("zeroed.lbr").c_str()), 0);
    for (const char* name : {"piped", "zeroed"}) {
        // Unlike a diagram, a library does not throw from its constructor: it stays empty and
        // keeps the reason in GetLoadError. A lookup through CFileLibrarySymbols then gives null.
        CDLibrary library(name, Path(std::string(name) + ".lbr"));
        EXPECT_TRUE(library.GetSymbols().empty());
        EXPECT_NE(library.GetLoadError().find("not a regular file"), std::string::npos) << name;
        CFileLibrarySymbols libraries;
        EXPECT_EQ(libraries.FindLibrarySymbol(name, "x", dir), nullptr);
    }
}

TEST_F(DiagramFolder, FilesOfOtherKindsAndFilesCutShortAreRefusedAndChangeNothing)
{
    const std::string part = "part \"electric\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100";
    struct Case {
        const char* name;
        std::string bytes;
        // The refusal after the path; empty when the file is read.
        const char* refusal;
    };
    // The binary case states its length because a plain literal would end at the NUL; 12 bytes
    // reach one past it. "cut in a tag" drops the last six characters, " 0 100", so the value tag
    // is left without its offsets. In the last number case -1000 has shrunk to -100, still a
    // well-formed line, which is why only the absent line end can give it away.
    const std::vector<Case> cases = {
        {"binary", std::string("title \"x\"\n\0\x01\x02", 12), ": not a diagram file"},
        {"other text", "*: a problem text\nR1 a b = 1k;\n", ": not a diagram file"},
        // A symbol library: its "text" lines would read as notes.
        {"a symbol library", "symbol Res\nshortcut R\ntype R\nborder -200 -100 400 200\ntext 0 0 0 0 \"R\"\n\n",
         ": not a diagram file"},
        {"cut in a tag", "title \"x\"\n" + part.substr(0, part.size() - 6), ": the file ends early at line 2"},
        {"cut in a quote", "title \"x\"\nconnector 0 0 100 0\ntext 0 0 \"half", ": the file ends early at line 3"},
        {"cut in a keyword", "title \"x\"\nconn", ": the file ends early at line 2"},
        // The writer always ends the last line: a number cut short looks whole.
        {"without a last line end", "title \"x\"\n" + part,
         ": the file may be cut short: its last line, 2, has no line end, which every saved diagram has"},
        {"cut inside the last number", "title \"x\"\nconnector 0 -1000 800 -100",
         ": the file may be cut short: its last line, 2, has no line end, which every saved diagram has"},
        {"empty", "", ""},
        {"blank lines", "\n\n", ""},
        {"only the title", "title \"x\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutFile(Path("d.dia"), c.bytes);
        CDDiagram diagram;
        // The diagram starts with a title and a link of its own, so a load that cleared or filled
        // it before refusing would be noticed.
        diagram.Read("title \"before\"\nconnector 0 0 500 0\n", Path("d.dia"), FixtureLibraries(), nullptr);
        try {
            diagram.LoadFile(Path("d.dia"), FixtureLibraries(), nullptr);
            // Reached only when the load succeeded, so it fails for a case that names a refusal.
            EXPECT_STREQ(c.refusal, "");
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), Path("d.dia") + c.refusal);
            // Refused before anything changed.
            EXPECT_EQ(diagram.GetTitle(), "before");
            EXPECT_EQ(diagram.GetConnectors().size(), 1u);
        }
    }
}

TEST_F(DiagramFolder, SavesKeepTheModeFollowLinksAndClearTheirStaleTemporaries)
{
    CDDiagram diagram;
    diagram.SetTitle("saved");
    const std::string expected = diagram.WriteText();
    // A private file stays private.
    PutFile(Path("private.dia"), "old");
    // The mode is set explicitly because the one a new file gets depends on the umask. A save that
    // replaces the file has to carry 0600 over to the new one.
    ASSERT_EQ(::chmod(Path("private.dia").c_str(), 0600), 0);
    diagram.WriteFile(Path("private.dia"));
    struct stat status {};
    ASSERT_EQ(::stat(Path("private.dia").c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions along with the set-id and sticky
    // bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(FileBytes(Path("private.dia")), expected);

    // Through a chain of links the file they end at is replaced; the links stay.
    ASSERT_EQ(::mkdir(Path("real").c_str(), 0700), 0);
    PutFile(Path("real/target.dia"), "old");
    // The first link is relative and resolves against its own folder; the second holds a full
    // path. Following the chain has to cope with both.
    ASSERT_EQ(::symlink("real/target.dia", Path("first.dia").c_str()), 0);
    ASSERT_EQ(::symlink(Path("first.dia").c_str(), Path("second.dia").c_str()), 0);
    diagram.WriteFile(Path("second.dia"));
    for (const char* link : {"first.dia", "second.dia"}) {
        // lstat looks at the link itself; stat would follow it and report the target, hiding a
        // link that had been replaced by a file.
        ASSERT_EQ(::lstat(Path(link).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
    }
    EXPECT_EQ(FileBytes(Path("real/target.dia")), expected);

    // What an interrupted save left of this file goes; anything else stays.
    const std::vector<std::string> stale = {".doc.dia.ZMaK7s.saving", ".doc.dia.000000.saving"};
    // Each name misses the pattern by one thing: no leading dot and ending, five characters
    // instead of six, another file's name, and a character after ".saving".
    const std::vector<std::string> others = {"doc.dia.backup", ".doc.dia.ZMaK7.saving", ".other.dia.ZMaK7s.saving",
                                             ".doc.dia.ZMaK7s.saving~"};
    for (const std::string& name : stale)
        PutFile(Path(name), "half");
    for (const std::string& name : others)
        PutFile(Path(name), "keep");
    // Here the name does fit, "linked" being six characters, but it is a link and not a regular
    // file, so it must be neither counted nor removed.
    ASSERT_EQ(::symlink(Path("real/target.dia").c_str(), Path(".doc.dia.linked.saving").c_str()), 0);
    EXPECT_EQ(utils::FindSaveTemporaries(Path("doc.dia")).size(), 2u);
    diagram.WriteFile(Path("doc.dia"));
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    for (const std::string& name : others)
        EXPECT_EQ(FileBytes(Path(name)), "keep") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(Path(".doc.dia.linked.saving")));
    EXPECT_EQ(FileBytes(Path("doc.dia")), expected);
}

TEST_F(DiagramFolder, ADiagramLargerThanTheReadersTakeIsNotWritten)
{
    // One note of text just past the bound: the file would not open again.
    CDDiagram diagram;
    // The run of x alone reaches the bound, so the keyword, position and quotes push the line past
    // it. Reading from a string has no such limit, which is how the diagram can be built at all.
    const std::string line = "text 0 0 \"" + std::string(MaxFileBytes, 'x') + "\"\n";
    diagram.Read(line, Path("big.dia"), FixtureLibraries(), nullptr);
    ASSERT_EQ(diagram.GetTextNotes().size(), 1u);
    PutFile(Path("big.dia"), "old");
    try {
        diagram.WriteFile(Path("big.dia"));
        FAIL() << "written";
    } catch (const std::runtime_error& error) {
        // The size in the message is that of the complete text, title line included, and not just
        // the note read above.
        const std::string size = std::to_string(diagram.WriteText().size());
        EXPECT_EQ(std::string(error.what()), Path("big.dia") + ": cannot be written: the diagram would take " + size +
                                                 " bytes, more than the 64 MiB that can be read");
    }
    EXPECT_EQ(FileBytes(Path("big.dia")), "old");
}

TEST_F(DiagramFolder, LibrariesAreFoundIgnoringCaseInModelFoldersAndLoadedOnce)
{
    ASSERT_EQ(::mkdir(Path("models").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("sheet").c_str(), 0700), 0);
    PutFile(Path("models/Parts.LBR"), "symbol Cap\ntype C\nborder 0 0 100 100\n\n");
    CFileLibrarySymbols libraries({Path("models")});
    // The sheet folder is empty, so the library can only come from the model folder. Its file is
    // deleted right after this lookup.
    CDSymbol* first = libraries.FindLibrarySymbol("parts", "cap", Path("sheet"));
    ASSERT_NE(first, nullptr);
    ::unlink(Path("models/Parts.LBR").c_str());
    // With the file gone, only the library already in memory can answer, and the different case
    // must still lead to that same entry.
    CDSymbol* second = libraries.FindLibrarySymbol("PARTS", "CAP", Path("sheet"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(libraries.FindLibrarySymbol("parts", "none", Path("sheet")), nullptr);
    // Both lookups returned the same pointer but each added a reference, so two releases are due.
    // The failed lookup gave null and leaves nothing to release.
    first->Release();
    second->Release();
}

}  // namespace
