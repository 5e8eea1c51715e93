// Golden texts of the generator: fresh problems and submodels, and in-place
// updates that keep what the user wrote.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"

namespace {

using namespace generator_test;

// R1 and C1 in a chain from node in to ground, named by labels.
const char* const kGoldenChain =
    "title \"Chain\"\n"
    "part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
    "part \"gen\" Capacitor 400 0 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\n"
    "part \"gen\" Note 3000 3000 0\n"
    "label -200 0 0 \"in\" 1 0 -160\n"
    "label 200 0 0 \"out\" 1 0 -160\n"
    "label 600 0 0 \"0\" 1 0 -160\n";

// The same chain with R1 renamed RLOAD.
const char* const kGoldenRenamed =
    "title \"Chain\"\n"
    "part \"gen\" Resistor 0 0 0 \"RLOAD\" 1 0 -120 \"2k\" 1 0 100\n"
    "part \"gen\" Capacitor 400 0 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\n"
    "label -200 0 0 \"in\" 1 0 -160\n"
    "label 200 0 0 \"out\" 1 0 -160\n"
    "label 600 0 0 \"0\" 1 0 -160\n";

// A submodel sheet: ports IN, OUT and GND, one resistor between IN and OUT.
const char* const kGoldenAmp =
    "title \"Amplifier stage\"\n"
    "model\n"
    "part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
    "part \"gen\" Capacitor 400 0 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\n"
    "port -200 0 0 \"IN\" 1 0 -160\n"
    "port 200 0 0 \"OUT\" 1 0 -160\n"
    "port 600 0 0 \"GND\" 1 0 -160\n";

TEST(ModelTextGolden, FreshProblemHasHeaderStatementsAndEndLine)
{
    // An empty text does not parse: it is written from nothing.
    EXPECT_EQ(GenerateFrom(kGoldenChain, "", false), Crlf("*: Chain\n*SYSTEM;\nR1 in-out = 1k;\nC1 out = 1u;\n*END;\n"));
    const std::string untitled = std::string(kGoldenChain).substr(std::string(kGoldenChain).find('\n') + 1);
    EXPECT_EQ(GenerateFrom(untitled, "", false), Crlf("*: \n*SYSTEM;\nR1 in-out = 1k;\nC1 out = 1u;\n*END;\n"));
}

TEST(ModelTextGolden, FreshSubmodelNamesItselfAndKeepsPoleComments)
{
    // No end line: the parse is fatal, but its pole comment is still used.
    const std::string broken = "AMP\nIN, OUT, GND; :: ground\nR1 IN-OUT = 1k;\n";
    ASSERT_TRUE(ParsedText(broken, true).System()->HasFatalErrors());
    EXPECT_EQ(GenerateFrom(kGoldenAmp, broken, true, "amp.dia"),
              Crlf(":: Amplifier stage\nAMP\nIN,\nOUT,\nGND; :: ground\nR1 IN-OUT = 1k;\nC1 OUT-GND = 1u;\nEO@;\n"));
}

TEST(ModelTextGolden, PoleListWithoutPortsAndWithFormalParameters)
{
    const char* const noPorts =
        "model\n"
        "part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"K\" 1 0 100\n"
        "label -200 0 0 \"a\" 1 0 -160\n"
        "label 200 0 0 \"b\" 1 0 -160\n";
    EXPECT_EQ(GenerateFrom(noPorts, "", true, "sub.dia"), Crlf("SUB\nX;\nR1 a-b = K;\nEO@;\n"));
    // Formal parameters make '/' the terminator; the rest of the header
    // stays as written.
    const std::string existing = Crlf(":: Old\nSUB\nX / K = 1;\nR1 a-b = K;\nEO@;\n");
    ASSERT_FALSE(ParsedText(existing, true).System()->HasFatalErrors());
    EXPECT_EQ(GenerateFrom(noPorts, existing, true, "sub.dia"), Crlf(":: \nSUB\nX/\nK = 1;\nR1 a-b = K;\nEO@;\n"));
}

TEST(ModelTextGolden, InPlaceSubmodelReplacesPolesAndKeepsTheirComments)
{
    const std::string existing = Crlf("AMP :: first line\nIN, :: input\nOLD, :: gone\nGND; :: ground\n"
                                      "R1 IN-OUT = 5;\nEO@;\n");
    // No title comment: it goes where the header begins.
    EXPECT_EQ(GenerateFrom(kGoldenAmp, existing, true, "amp.dia"),
              Crlf(":: Amplifier stage\nAMP :: first line\nIN, :: input\nOUT,\nGND; :: ground\n"
                   "R1 IN-OUT = 1k;\nC1 OUT-GND = 1u;\nEO@;\n"));
}

TEST(ModelTextGolden, InPlaceRenamedPartLeavesTheRestOfTheText)
{
    const std::string existing = Crlf("*: Old title\n*SYSTEM;\n: a comment line\n"
                                      "R1 in-out = 1k; : the load\n"
                                      "  C1 out =\n    2u;\n"
                                      "0 = V.C1 - V.in;\n"
                                      "*TR;\nTR 0 1;\nRUN;\n*END;\n");
    EXPECT_EQ(GenerateFrom(kGoldenRenamed, existing, false),
              Crlf("*: Chain\n*SYSTEM;\n: a comment line\n"
                   "  C1 out = 1u;\n"
                   "0 = V.C1 - V.in;\n"
                   "RLOAD in-out = 2k;\n"
                   "*TR;\nTR 0 1;\nRUN;\n*END;\n"));
}

TEST(ModelTextGolden, InPlaceKeepsEquationsAndOnlyTheLaterOfTwoNames)
{
    const std::string existing = Crlf("*SYSTEM;\n"
                                      "R1 in-out = 5;\n"
                                      "0 = V.out - 1;\n"
                                      "r1 in-out = 7; : later\n"
                                      "*END;\n");
    // No title line: it goes first.
    EXPECT_EQ(GenerateFrom(kGoldenChain, existing, false),
              Crlf("*: Chain\n*SYSTEM;\n"
                   "R1 in-out = 5;\n"
                   "0 = V.out - 1;\n"
                   "R1 in-out = 1k; : later\n"
                   "C1 out = 1u;\n"
                   "*END;\n"));
}

TEST(ModelTextGolden, FatalTextIsWrittenAfresh)
{
    const std::string existing = "*: Old\n*SYSTEM;\nR1 in-out = ;\n0 = V.out - 1;\n";
    ASSERT_TRUE(ParsedText(existing, false).System()->HasFatalErrors());
    EXPECT_EQ(GenerateFrom(kGoldenChain, existing, false),
              Crlf("*: Chain\n*SYSTEM;\nR1 in-out = 1k;\nC1 out = 1u;\n*END;\n"));
}

TEST(ModelTextGolden, StatementsFollowThePartsTheyReferTo)
{
    // E1 names R_LOAD through a prefix, R_LOAD names C1 before a dot; C2 and
    // C3 refer to each other and are written once each.
    const char* const dependent =
        "part \"gen\" Source 0 0 0 \"E1\" 1 0 -120 \"I.R_LOAD*2\" 1 0 100\n"
        "part \"gen\" Capacitor 0 400 0 \"C2\" 1 0 -120 \"V.C3\" 1 0 100\n"
        "part \"gen\" Resistor 0 800 0 \"R_LOAD\" 1 0 -120 \"C1.X+sin(1)\" 1 0 100\n"
        "part \"gen\" Capacitor 0 1200 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\n"
        "part \"gen\" Capacitor 0 1600 0 \"C3\" 1 0 -120 \"V.C2\" 1 0 100\n"
        "label -200 0 0 \"a\" 1 0 -160\nlabel 200 0 0 \"0\" 1 0 -160\n"
        "label -200 400 0 \"a\" 1 0 -160\nlabel 200 400 0 \"0\" 1 0 -160\n"
        "label -200 800 0 \"a\" 1 0 -160\nlabel 200 800 0 \"0\" 1 0 -160\n"
        "label -200 1200 0 \"a\" 1 0 -160\nlabel 200 1200 0 \"0\" 1 0 -160\n"
        "label -200 1600 0 \"a\" 1 0 -160\nlabel 200 1600 0 \"0\" 1 0 -160\n";
    EXPECT_EQ(GenerateFrom(dependent, "", false),
              Crlf("*: \n*SYSTEM;\nC1 a = 1u;\nR_LOAD a = C1.X+sin(1);\nE1 a = I.R_LOAD*2;\n"
                   "C3 a = V.C2;\nC2 a = V.C3;\n*END;\n"));
}

TEST(ModelTextGolden, PartsWrittenInSeriesStayInSeries)
{
    // R1 and R2 meet at a node of their own; the text wrote R2 in series
    // with R1. The shared node takes the name of R2's far end when R1 comes
    // first along the chain, and of R2's near end when R2 does.
    struct Case {
        const char* what;
        int r1;
        int r2;
        const char* text;
    };
    const Case cases[] = {
        {"R1 then R2", 0, 400, "*: \n*SYSTEM;\nR1 a-b = 1k;\nR2 - R1 = 2k;\n*END;\n"},
        {"R2 then R1", 400, 0, "*: \n*SYSTEM;\nR1 a-b = 1k;\nR2 - R1 = 2k;\n*END;\n"},
    };
    const std::string existing = Crlf("*: s\n*SYSTEM;\nR1 a-b = 1k;\nR2 -R1 = 2k;\n*END;\n");
    ASSERT_FALSE(ParsedText(existing, false).System()->HasFatalErrors());
    for (const Case& c : cases) {
        const std::string series =
            "part \"gen\" Resistor " + std::to_string(c.r1) + " 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n" +
            "part \"gen\" Resistor " + std::to_string(c.r2) + " 0 0 \"R2\" 1 0 -120 \"2k\" 1 0 100\n" +
            "label -200 0 0 \"a\" 1 0 -160\nlabel 600 0 0 \"b\" 1 0 -160\n";
        EXPECT_EQ(GenerateFrom(series, existing, false), Crlf(c.text)) << c.what;
        // Written without the series form, they keep their own nodes.
        const std::string plain = GenerateFrom(series, "", false);
        EXPECT_EQ(plain.find("- R1"), std::string::npos) << c.what << plain;
    }
}

// A delay block from in to mid and a sample-and-hold block from mid to out;
// the parse keeps both kinds in lists apart from the other blocks.
const char* const kGoldenTimed =
    "title \"Timed\"\n"
    "part \"gen\" Delay 0 0 0 \"D1\" 1 0 -120 \"\\1 AFTER 1m DEFAULT 0\" 1 0 100\n"
    "part \"gen\" Hold 400 0 0 \"H1\" 1 0 -120 \"mid PERIOD 2m\" 1 0 100\n"
    "label -200 0 0 \"in\" 1 0 -160\n"
    "label 200 0 0 \"mid\" 1 0 -160\n"
    "label 600 0 0 \"out\" 1 0 -160\n";

TEST(ModelTextGolden, DelayAndSampleHoldBlocksAreWrittenOnceAndReplacedInPlace)
{
    const std::string fresh =
        Crlf("*: Timed\n*SYSTEM;\nD1 > BX mid = in AFTER 1m DEFAULT 0;\nH1 > BH out = mid PERIOD 2m;\n*END;\n");
    EXPECT_EQ(GenerateFrom(kGoldenTimed, "", false), fresh);
    struct Row {
        const char* name;
        std::string existing;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"in step", fresh, fresh},
        {"old values and an analysis",
         Crlf("*: Timed\n*SYSTEM;\nH1 > BH out = mid SHIFT 1m;\n  D1 > BX mid = in AFTER 3m;\n"
              "*TR;\nTR 0 10m;\nPRINT V.out;\nRUN;\n*END;\n"),
         Crlf("*: Timed\n*SYSTEM;\nH1 > BH out = mid PERIOD 2m;\n  D1 > BX mid = in AFTER 1m DEFAULT 0;\n"
              "*TR;\nTR 0 10m;\nPRINT V.out;\nRUN;\n*END;\n")},
        {"a block the diagram lacks goes",
         Crlf("*: Timed\n*SYSTEM;\nD1 > BX mid = in AFTER 1m DEFAULT 0;\nH1 > BH out = mid PERIOD 2m;\n"
              "H2 > BH x = out;\n*END;\n"),
         fresh},
    };
    for (const Row& row : rows) {
        ASSERT_FALSE(ParsedText(row.existing, false).System()->HasFatalErrors()) << row.name;
        const std::string generated = GenerateFrom(kGoldenTimed, row.existing, false);
        EXPECT_EQ(generated, row.expected) << row.name;
        ParsedText again(generated, false);
        ASSERT_NE(again.System(), nullptr) << row.name;
        EXPECT_EQ(again.System()->errorCount + again.System()->fatalCount, 0) << row.name << generated;
    }
}

}  // namespace

namespace {

// Reads the lines into the drawing and generates its fresh problem text,
// which brings its connectivity and bindings up to date.
std::string ReadAndGenerate(diagram::CDDiagram& drawing, const std::string& lines)
{
    diagram::CFileLibrarySymbols libraries;
    const std::string path = DiagramPath("gen.dia");
    drawing.Read(lines, path, libraries, nullptr);
    ParsedText parsed("", false);
    utils::CTextFile text(std::string{});
    vexdesk::modeltext::GenerateModelText(drawing, nullptr, path, text, parsed.System());
    return std::string(text.GetData(), static_cast<std::size_t>(text.GetLength()));
}

// The run's check: the parts a text generated now would leave out, named
// with why; the others are written.
TEST(ModelTextGolden, PartsThatWriteNoStatementAreNamedWithWhy)
{
    const std::string lines = "title \"Left out\"\n"
                              "part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                              // Its symbol is in no library: kept crossed out.
                              "part \"gen\" LoadR 1000 0 0 \"LOAD\" 1 0 -120 \"2k\" 1 125 65\n"
                              // Two parts of one name.
                              "part \"gen\" Capacitor 400 0 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\n"
                              "part \"gen\" Capacitor 400 1000 0 \"c1\" 1 0 -120 \"2u\" 1 0 100\n"
                              "label -200 0 0 \"in\" 1 0 -160\n";
    diagram::CDDiagram drawing;
    const std::string written = ReadAndGenerate(drawing, lines);
    ASSERT_EQ(drawing.GetParts().size(), 4u);
    EXPECT_NE(written.find("R1 in"), std::string::npos) << written;
    EXPECT_EQ(written.find("LOAD"), std::string::npos) << written;
    const std::vector<std::string> expected = {
        "LOAD: Symbol LoadR is missing from library gen: the part is kept as it is and cannot be simulated until a "
        "library holding the symbol is chosen.",
        "C1: its name is used more than once",
        "c1: its name is used more than once",
    };
    EXPECT_EQ(vexdesk::modeltext::LeftOutParts(drawing), expected);

    // A drawing whose parts all write their statements leaves nothing out.
    diagram::CDDiagram whole;
    ReadAndGenerate(whole, kGoldenChain);
    EXPECT_TRUE(vexdesk::modeltext::LeftOutParts(whole).empty());
}

// R1 from the labelled node in, then C1 and R2 on nodes the connectivity
// numbers.
const char* const kNumberedNodes = "part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                   "part \"gen\" Capacitor 400 0 0 \"C1\" 1 0 -120 \"1u\" 1 0 100\n"
                                   "part \"gen\" Resistor 3000 0 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n"
                                   "label -200 0 0 \"in\" 1 0 -160\n";

// The run's warnings and refusals: pins no other pin shares a net with (a
// net a label names is reachable from the text and does not count), and
// labels on a net the drawing named otherwise, which join nets named apart.
TEST(ModelTextGolden, UnconnectedPinsAndLabelsOnNetsNamedOtherwise)
{
    const struct {
        const char* name;
        std::string lines;
        std::vector<std::string> unconnected;
        std::vector<std::string> conflicts;
    } cases[] = {
        {"numbered", kNumberedNodes, {"pin b of C1", "pin a of R2", "pin b of R2"}, {}},
        {"labelled", kGoldenChain, {}, {}},
        {"two labels at one place",
         std::string(kGoldenChain) + "label -200 0 0 \"e\" 1 0 -160\n",
         {},
         {"label 'e' on net 'in'"}},
        {"a label on another label's wire",
         "part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
         "part \"gen\" Resistor 1000 0 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n"
         "connector 200 0 800 0\n"
         "label 400 0 0 \"b\" 1 0 -160\n"
         "label 600 0 0 \"E\" 1 0 -160\n"
         "label 600 0 0 \"b\" 1 0 -160\n",
         {"pin a of R1", "pin b of R2"},
         {"label 'E' on net 'b'"}},
    };
    for (const auto& c : cases) {
        diagram::CDDiagram drawing;
        ReadAndGenerate(drawing, c.lines);
        EXPECT_EQ(vexdesk::modeltext::UnconnectedPins(drawing), c.unconnected) << c.name;
        EXPECT_EQ(vexdesk::modeltext::NamingConflicts(drawing), c.conflicts) << c.name;
    }
}

// The nodes the connectivity numbered, told by the pins on them in numeric
// order; a node a label named is the drawing's own and left out.
TEST(ModelTextGolden, NumberedNodesAreToldByThePinsOnThem)
{
    diagram::CDDiagram drawing;
    const std::string written = ReadAndGenerate(drawing, kNumberedNodes);
    ASSERT_NE(written.find("R1 in-1 = 1k;"), std::string::npos) << written;
    EXPECT_EQ(vexdesk::modeltext::NumberedNodeLegend(drawing),
              Crlf(": node 1 - pin b of R1, pin a of C1\n: node 2 - pin b of C1\n: node 3 - pin a of R2\n"
                   ": node 4 - pin b of R2\n"));
}

// The same pins describe the numbered nodes in the parse of the text, which
// the lists the user picks variables from show; a node a label named keeps
// what it had, and a description the text gives itself wins.
TEST(ModelTextGolden, NumberedNodesAreDescribedByThePinsOnThem)
{
    diagram::CDDiagram drawing;
    const std::string written = ReadAndGenerate(drawing, kNumberedNodes);
    ParsedText parsed(written + Crlf(":: V.3 the load\n"), false);
    CSystemInfo& system = *parsed.System();
    ASSERT_FALSE(system.HasFatalErrors()) << written;
    vexdesk::modeltext::DescribeNumberedNodes(drawing, system);
    const struct {
        const char* name;
        const char* description;
    } cases[] = {
        {"V.1", "pin b of R1, pin a of C1"},
        {"V.2", "pin b of C1"},
        {"V.3", "the load"},
        {"V.4", "pin b of R2"},
        {"in", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SymbolRef ref = system.ResolveVariable(c.name, INT_MAX, TextPosition(), nullptr);
        ASSERT_EQ(ref.kind, skNode);
        EXPECT_EQ(system.GetSymbolDescription(ref), c.description);
    }
}

}  // namespace
