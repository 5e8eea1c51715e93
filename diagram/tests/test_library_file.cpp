/*
 * Checks the text form of symbol libraries by reading them from files and strings, writing them
 * back and comparing the text byte for byte. Most tests go through Written or WrittenPin, so they
 * also pin down the normal form the writer gives to loosely written input. Others cover name
 * lookup, the lifetime of symbols that outlive their library, and what is reported for files that
 * are missing, cut short or of another kind. Tests that need files of their own make them in a
 * temporary folder, while the fixture libraries are read from the test data folder.
 */
#include "diagram/Library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempFolderTest.h"
#include "utils/StringUtils.h"

namespace {

using namespace diagram;

std::string DataFile(const std::string& name) { return std::string(MORVEX_TEST_DATA_DIR) + "/" + name; }

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps the line ends as stored, which the search for '\r' and the byte comparison
    // depend on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Written(const CDLibrary& library)
{
    std::ostringstream out;
    library.WriteSymbols(out);
    return out.str();
}

// The pin writes its line without a line end, so the result can be compared with a single line or
// split again as it is.
std::string WrittenPin(const CDSymbolPin& pin)
{
    std::ostringstream out;
    pin.Write(out);
    return out.str();
}

TEST(LibraryFile, FixtureWithEveryLineKindWritesBackByteForByte)
{
    const std::string path = DataFile("Electric.lbr");
    CDLibrary library("Electric", path);
    EXPECT_EQ(library.GetName(), "Electric");
    EXPECT_EQ(library.GetPath(), path);
    ASSERT_EQ(library.GetSymbols().size(), 3u);
    const std::string bytes = ReadBytes(path);
    // A CR already in the fixture would become "\r\r\n" in the replacement below, and the CR LF
    // check would then test a different text.
    ASSERT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(Written(library), bytes);

    // The same file with CR LF line ends reads the same.
    CDLibrary crlf;
    crlf.ReadSymbols(utils::ReplaceAll(bytes, "\n", "\r\n"));
    EXPECT_EQ(Written(crlf), bytes);

    const CDSymbol& gain = *library.FindSymbol("gain block");
    EXPECT_EQ(gain.GetShortcut(), "B 1");
    EXPECT_EQ(gain.GetLibraryName(), "Electric");
    ASSERT_EQ(gain.GetPins().size(), 3u);
    EXPECT_EQ(gain.GetPins()[0].attributes,
              (std::vector<PinAttribute>{{"x", "generic"}, {"y", "output"}}));
    EXPECT_EQ(gain.GetPins()[2].attributes, (std::vector<PinAttribute>{{"k", "output"}}));
    EXPECT_EQ(library.FindSymbol("Motor")->GetSubmodelName(), "DCMotor@v2");
}

TEST(LibraryFile, ReaderOnlyLinesAndDroppedBlocks)
{
    CDLibrary library("reader", DataFile("reader.lbr"));
    std::vector<std::string> names;
    for (const CDSymbol* symbol : library.GetSymbols())
        names.push_back(symbol->GetName());
    // Blank lines make empty symbols, a short border line an invalid one; the
    // last block needs no line end.
    EXPECT_EQ(names, (std::vector<std::string>{"ReaderPart", "electric", "ELECTRIC", "Default"}));
    // Lookup ignores case, so both "electric" and "ELECTRIC" match; the one earlier in the file
    // wins.
    EXPECT_EQ(library.FindSymbol("Electric"), library.GetSymbols()[1]);
    EXPECT_EQ(library.FindSymbol("nothing"), nullptr);
    EXPECT_EQ(library.FindSymbol("default")->GetBorder(), (Rect{0, 0, 200, 200}));

    std::ostringstream out;
    library.GetSymbols()[0]->Write(out);
    // The hot spot (100, 100) moved everything; "morvex" set shortcut and type.
    EXPECT_EQ(out.str(),
              "symbol ReaderPart\nshortcut E\ntype E\ndesc \"one\"\nborder 0 0 200 200\n"
              "pin -100 100 0 100 x generic\npolyline 0 0 200 200\narc 100 100 50 45 90\n"
              "arc 100 100 50 340 30\n\n");
}

// The hot spot is taken off the whole block, even from lines read before it: circle 10 10 less hot
// spot 10 20 gives 0 -10. The border's corner moves to 0 0, but its last two numbers are a size
// and stay 5 5. The first hot spot leaves no trace, and it may stand before the symbol line.
TEST(LibraryFile, SecondHotspotReplacesTheFirst)
{
    CDLibrary library;
    library.ReadSymbols(std::string_view("hotspot 5 5\nsymbol S\ncircle 10 10 1\nhotspot 10 20\nborder 10 20 5 5\n"));
    std::ostringstream out;
    library.WriteSymbols(out);
    EXPECT_EQ(out.str(), "symbol S\nshortcut \ntype \ndesc \"\"\nborder 0 0 5 5\ncircle 0 -10 1\n\n");
}

TEST(LibraryFile, PinLines)
{
    const struct {
        const char* line;
        bool read;
        std::vector<PinAttribute> attributes;
        const char* written;
    } cases[] = {
        {"pin 1 2 3 4 a", true, {{"", "generic"}}, "pin 1 2 3 4 a generic"},
        {"pin 1 2 3 4 a output", true, {{"", "output"}}, "pin 1 2 3 4 a output"},
        {"pin 1 2 3 4 a unspecified", true, {{"", "generic"}}, "pin 1 2 3 4 a generic"},
        {"pin 1 2 3 4 a p=output q=unspecified", true, {{"p", "output"}, {"q", "generic"}},
         "pin 1 2 3 4 a p=output q=generic"},
        {"pin 1 2 3 4 a x y=z=w", true, {{"", "generic"}}, "pin 1 2 3 4 a generic"},
        // One keyed link keeps its key through a write and a read.
        {"pin 1 2 3 4 a k=output \"\"", true, {{"k", "output"}}, "pin 1 2 3 4 a k=output \"\""},
        {"pin 1 2 3 4 a k=output junk", true, {{"k", "output"}}, "pin 1 2 3 4 a k=output \"\""},
        {"pin 1 2 3 4 \"a b\" \"\"", true, {{"", ""}}, "pin 1 2 3 4 \"a b\" \"\""},
        {"pin 1 2 3 4", false, {}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tokens;
        utils::SplitString(tokens, c.line, ' ');
        CDSymbolPin pin;
        ASSERT_EQ(pin.Read(tokens), c.read) << c.line;
        // A rejected line has no written form; its null must not reach the string comparison
        // below.
        if (!c.read)
            continue;
        EXPECT_EQ(pin.attributes, c.attributes) << c.line;
        EXPECT_EQ(WrittenPin(pin), c.written) << c.line;
        // The written form may differ from the line, as when "unspecified" comes out as "generic",
        // so the second read is compared with the first pin and not with the line.
        std::vector<std::string> again;
        utils::SplitString(again, WrittenPin(pin), ' ');
        CDSymbolPin reread;
        ASSERT_TRUE(reread.Read(again));
        EXPECT_EQ(reread.attributes, pin.attributes) << c.line;
        EXPECT_EQ(reread.name, pin.name) << c.line;
    }
}

TEST(LibraryFile, FieldsWithBlanksAndQuotesSurviveAWriteAndARead)
{
    CDLibrary library;
    auto* symbol = new CDSymbol("L");
    symbol->SetName("Op Amp");
    symbol->SetShortcut("O A");
    symbol->SetType("@My Model");
    symbol->SetDescription("the \"ideal\" one");
    symbol->SetDimension("\"V\"");
    // The library takes over the raw pointer, so the test must not delete the symbol itself.
    library.GetSymbols().push_back(symbol);
    const std::string text = Written(library);
    // Double quotes inside a field are written as single ones, because double quotes enclose the
    // field. The text read back therefore holds 'ideal', not "ideal".
    EXPECT_EQ(text, "symbol \"Op Amp\"\nshortcut \"O A\"\ntype \"@My Model\"\ndesc \"the 'ideal' one\"\n"
                    "dimension \"'V'\"\nborder 0 0 200 200\n\n");
    CDLibrary again;
    again.ReadSymbols(text);
    ASSERT_EQ(again.GetSymbols().size(), 1u);
    const CDSymbol& read = *again.GetSymbols()[0];
    EXPECT_EQ(read.GetName(), "Op Amp");
    EXPECT_EQ(read.GetShortcut(), "O A");
    // The leading "@" marks a submodel in the type and is not part of its name.
    EXPECT_EQ(read.GetSubmodelName(), "My Model");
    EXPECT_EQ(read.GetDescription(), "the 'ideal' one");
    EXPECT_EQ(read.GetDimension(), "'V'");
    EXPECT_EQ(again.FindSymbol("OP AMP"), &read);
}

TEST(LibraryFile, LinesThatAreSkipped)
{
    // A border with too few numbers or a negative size drops the symbol, and so does a missing or
    // unusable name. In the fifth block the lines after the first are skipped, keywords in another
    // case included, and the symbol keeps the border 0 0 200 200. In the last, a tab before a
    // keyword is passed over but the one before A stays in the name, "x" reads as 0 and "extra" is
    // ignored.
    const struct {
        const char* block;
        const char* written;  // null: the symbol is dropped
    } cases[] = {
        {"symbol A\nborder 0 0 10\n", nullptr},
        {"symbol A B\nborder 0 0 10 10\n", nullptr},
        {"symbol A\nborder 0 0 -10 10\n", nullptr},
        {"border 0 0 10 10\n", nullptr},
        {"symbol A\nSymbol B\nshortcut\ntype 1 2\ndesc a b\nrect 0  0 1 1\nBORDER 0 0 1 1\n",
         "symbol A\nshortcut \ntype \ndesc \"\"\nborder 0 0 200 200\n\n"},
        {"  symbol \tA \t\ndesc \"a \"b\n\tborder x 0 1 1 extra\n",
         "symbol \"\tA\"\nshortcut \ntype \ndesc \"a b\"\nborder 0 0 1 1\n\n"},
    };
    for (const auto& c : cases) {
        CDLibrary library;
        library.ReadSymbols(std::string_view(c.block));
        if (!c.written) {
            EXPECT_TRUE(library.GetSymbols().empty()) << c.block;
            continue;
        }
        ASSERT_EQ(library.GetSymbols().size(), 1u) << c.block;
        EXPECT_EQ(Written(library), c.written);
    }
}

class LibraryFiles : public TempFolderTest {};

TEST_F(LibraryFiles, MissingFileGivesAnEmptyLibrary)
{
    CDLibrary library("none", Path("none.lbr"));
    EXPECT_TRUE(library.GetSymbols().empty());
    EXPECT_EQ(library.GetPath(), Path("none.lbr"));
}

// The reference must be taken before the library goes. SafeDelete then only requests the symbol's
// deletion, and the symbol stays readable until Release, after which the pointer must not be used.
TEST_F(LibraryFiles, SymbolsHeldByPartsOutliveTheirLibrary)
{
    auto* library = new CDLibrary("Electric", DataFile("Electric.lbr"));
    CDSymbol* held = library->FindSymbol("resistor");
    held->AddRef();
    library->SafeDelete();
    EXPECT_EQ(held->GetName(), "Resistor");
    EXPECT_TRUE(held->IsDeleteRequested());
    held->Release();
}

TEST_F(LibraryFiles, FindSymbolFollowsAppendsAndAnnouncedRenames)
{
    CDLibrary library;
    library.ReadSymbols(std::string_view("symbol A\n\nsymbol B\n"));
    // This first lookup comes before the changes on purpose of order: the later ones must not
    // answer from what the list held here.
    EXPECT_NE(library.FindSymbol("a"), nullptr);
    auto* added = new CDSymbol;
    added->SetName("c");
    library.GetSymbols().push_back(added);
    EXPECT_EQ(library.FindSymbol("C"), added);
    library.GetSymbols()[0]->SetName("Z");
    // A rename goes through the symbol and leaves the list itself unchanged, so touch() has to
    // announce it before the next lookup.
    library.GetSymbols().touch();
    EXPECT_EQ(library.FindSymbol("a"), nullptr);
    EXPECT_EQ(library.FindSymbol("z"), library.GetSymbols()[0]);
    // Removing Z moves B to the front, and lookup follows without a call to touch().
    library.GetSymbols().erase(library.GetSymbols().begin());
    EXPECT_EQ(library.FindSymbol("z"), nullptr);
    EXPECT_EQ(library.FindSymbol("b"), library.GetSymbols()[0]);
}

}  // namespace

namespace {

TEST_F(LibraryFiles, FilesCutShortOrOfAnotherKindAreTold)
{
    const std::string whole = "symbol Box\ntype R\nborder 0 0 100 100\npin -100 0 0 0 a generic\n";
    struct Case {
        const char* name;
        // A std::string, since the binary case holds zero bytes that would end a C string.
        std::string bytes;
        // The problem after the path; empty when there is none.
        const char* problem;
        bool cut;
        std::size_t symbols;
    };
    const std::vector<Case> cases = {
        {"whole", whole + "\n", "", false, 1},
        {"whole, without a last line end", whole.substr(0, whole.size() - 1), "", false, 1},
        {"cut in a pin", whole.substr(0, whole.size() - 12), ": the file ends early at line 4", true, 1},
        {"cut in a quote", whole + "\nsymbol Two\ndesc \"half", ": the file ends early at line 7", true, 2},
        {"cut in the border", "symbol Box\ntype R\nborder 0 0 1", ": the file ends early at line 3", true, 0},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\x03", 12), ": not a symbol library file", false, 0},
        {"other text", "*: a problem text\nR1 a b = 1k;\n", ": not a symbol library file", false, 0},
        {"empty", "", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the stream, so the bytes are on disk before the library opens
            // the file.
            std::ofstream out(Path("l.lbr"), std::ios::binary);
            out << c.bytes;
        }
        diagram::CDLibrary library("l", Path("l.lbr"));
        // With no problem expected the whole message must be empty, not the bare path.
        EXPECT_EQ(library.GetReadProblem(), *c.problem ? Path("l.lbr") + c.problem : std::string());
        EXPECT_EQ(library.IsCutShort(), c.cut);
        EXPECT_EQ(library.GetSymbols().size(), c.symbols);
        // Cut and foreign files are told through GetReadProblem alone; the load error stays empty
        // in every case.
        EXPECT_TRUE(library.GetLoadError().empty());
    }
}

}  // namespace
