/*
 * Checks how a design is written into a text that already exists: statements are matched to parts
 * by name and replaced, erased or added, while notes, equations and commands keep their places.
 * UpdateText does the work for every test: it puts the parts into a design, connects their
 * floating pins, loads the original into the buffer and writes the design over it. The tests then
 * compare the whole result, and some also check the messages, the marks left in the buffer or that
 * the result parses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdifTestSupport.h"
#include "language/MemoryParserHost.h"
#include "language/ParserHost.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/edif/core/EdifDesign.h"

using namespace vexdesk::edif;
using diagram::PartInstance;
using diagram::PinNode;

namespace {

// Lets the tests spell their texts with plain line feeds; both the original and the expected text
// go through it, so offsets into the result count two characters for each line end.
std::string UpdateCrlf(const std::string& text) { return utils::ReplaceAll(text, "\n", "\r\n"); }

PartInstance UpdatePart(const std::string& name, const std::string& type, const std::string& model,
                        std::vector<PinNode> pins)
{
    PartInstance part(name, type, model);
    part.pins = std::move(pins);
    return part;
}

// Writes the parts into the text in place; out keeps the buffer and its marks.
std::string UpdateText(const std::string& text, std::vector<PartInstance> parts, edif_test::ImportRun& run,
                       utils::CTextFile& out, bool asSubmodel = false, EdifDesign* kept = nullptr)
{
    // A caller that needs poles passes its own design, with the poles set beforehand, because the
    // writing happens in this call. Otherwise a design without poles is enough.
    EdifDesign local("main");
    EdifDesign& design = kept ? *kept : local;
    for (PartInstance& part : parts)
        design.AddPart(std::move(part)).ConnectFloatingPins(run.analyser);
    // The buffer must hold the original before Write, which edits it in place instead of producing
    // a new text.
    out.Clear();
    out.Append(text);
    design.Write(out, asSubmodel ? "sub.mod" : "amp.prb", asSubmodel, false, true, run.analyser, "amp.prb", "Amp");
    return std::string(out.GetData(), static_cast<std::size_t>(out.GetLength()));
}

// Supplies the submodel SUB, with poles A and B and a parameter K, to tests whose parts refer to
// @SUB. The scope holds a pointer to the host and is declared after it, so it is destroyed first.
class EdifUpdate : public ::testing::Test {
protected:
    EdifUpdate() : m_scope(&m_host)
    {
        m_host.AddSubmodel("SUB", UpdateCrlf("SUB\nA, B / K = 1;\nR1 > R A-B = K;\nEO@;\n"));
    }

    CMemoryParserHost m_host;
    CParserHostScope m_scope;
};

const std::vector<PinNode> UpdateTwoPins = {{"1", "1"}, {"2", "2"}};

}  // namespace

TEST_F(EdifUpdate, StatementsAreReplacedErasedAndAppendedInTheirPlaces)
{
    // R1 has a part, so its value changes and the note behind it stays. C9 has none, so its
    // statement goes but its line end remains as an empty line. R2 is new and goes after the last
    // statement before *TR.
    const std::string original = UpdateCrlf(
        ": my notes\n*: Old\n*SYSTEM;\nR1 > R 1-2 = 5; : first\nC9 > C 2-0 = 1u;\nEQ1 = V.1 * 2;\n*TR;\nTR 0 1;\nRUN;\n*END;\n");
    edif_test::ImportRun run("");
    utils::CTextFile out;
    const std::string text =
        UpdateText(original,
                   {UpdatePart("R1", "R", "10k", UpdateTwoPins), UpdatePart("R2", "R", "", {{"1", "2"}, {"2", "0"}})},
                   run, out);
    EXPECT_EQ(text, UpdateCrlf(": my notes\n*: Old\n*SYSTEM;\nR1 > R 1-2 = 10k; : first\n\nEQ1 = V.1 * 2;\n"
                               "R2 > R 2-0;\n*TR;\nTR 0 1;\nRUN;\n*END;\n"));
    EXPECT_TRUE(run.context.processor.entries.empty());
    // The marks are offsets into the edited text, so they have to account for the longer R1 and
    // the erased C9.
    EXPECT_EQ(out.GetMark(0), static_cast<int>(text.find("R1 >")));
    EXPECT_EQ(out.GetMark(1), static_cast<int>(text.find("*TR;")));
    EXPECT_TRUE(edif_test::ProblemParsesCleanly(text));
}

TEST_F(EdifUpdate, LengthChangingEditsLandInTheirPlaces)
{
    // RA grows from 15 to 25 characters while the next statement disappears, so every later edit
    // has to allow for the shift so far. The parts are also given in another order than their
    // statements, and "re" meets RE although the case differs.
    const std::string original = UpdateCrlf("*: T\n*SYSTEM;\nRA > R 1-2 = 1;\nRBBBBBBBBBB > R 2-3 = 123456789;\n"
                                            "RC > R 3-0 = 3;\n: between\nRD > R 1-0 = 4;\nRE > R 2-0 = 5;\n*END;\n");
    edif_test::ImportRun run("");
    utils::CTextFile out;
    const std::string text = UpdateText(
        original,
        {UpdatePart("re", "R", "55555", {{"1", "2"}, {"2", "0"}}), UpdatePart("RC", "R", "3", {{"1", "30"}, {"2", "0"}}),
         UpdatePart("RA", "R", "1000000", {{"1", "100"}, {"2", "200"}}), UpdatePart("RF", "C", "1", {{"1", "1"}, {"2", "0"}})},
        run, out);
    EXPECT_EQ(text, UpdateCrlf("*: T\n*SYSTEM;\nRA > R 100-200 = 1000000;\n\nRC > R 30-0 = 3;\n: between\n\n"
                               "re > R 2-0 = 55555;\nRF > C 1-0 = 1;\n*END;\n"));
    EXPECT_TRUE(edif_test::ProblemParsesCleanly(text));
}

TEST_F(EdifUpdate, SubmodelInstanceKeepsItsParametersForAPartWithoutValue)
{
    struct Case {
        const char* value;
        const char* statement;
    };
    // The nodes change from 3,4 to 1,2 in each case. A value of "-" keeps the parameters found in
    // the text, another value replaces them, and an empty one removes them.
    const Case cases[] = {
        {"-", "X1 > @SUB 1,2/K=2;"},
        {"K=5", "X1 > @SUB 1,2/K=5;"},
        {"", "X1 > @SUB 1,2;"},
    };
    for (const Case& c : cases) {
        const std::string original = UpdateCrlf("*: T\n*SYSTEM;\nX1 > @SUB 3,4/K=2;\n*END;\n");
        edif_test::ImportRun run("");
        utils::CTextFile out;
        const std::string text = UpdateText(original, {UpdatePart("X1", "@SUB", c.value, UpdateTwoPins)}, run, out);
        EXPECT_EQ(text, UpdateCrlf(std::string("*: T\n*SYSTEM;\n") + c.statement + "\n*END;\n")) << c.value;
        EXPECT_TRUE(edif_test::ProblemParsesCleanly(text)) << c.value;
    }
}

TEST_F(EdifUpdate, PartsMeetTheirStatementsByName)
{
    struct Case {
        const char* title;
        const char* original;
        std::vector<PartInstance> parts;
        const char* expected;
        std::vector<unsigned int> ids;
    };
    const std::vector<PinNode> ground = {{"1", "1"}, {"2", "0"}};
    // The SU part yields no statement text, so only a semicolon is left of the old one and a
    // message is recorded. Erasing a statement because its part is gone is not worth a message.
    const Case cases[] = {
        // The first statement of a name takes the first part of that name,
        // the next part of the name is appended.
        {"two parts of one name", "*: T\n*SYSTEM;\nR1 > R 1-2 = 1;\nR2 > R 1-2 = 2;\n*END;\n",
         {UpdatePart("R2", "R", "20", UpdateTwoPins), UpdatePart("r2", "R", "21", UpdateTwoPins),
          UpdatePart("R1", "R", "10", UpdateTwoPins)},
         "*: T\n*SYSTEM;\nR1 > R 1-2 = 10;\nR2 > R 1-2 = 20;\nr2 > R 1-2 = 21;\n*END;\n",
         {}},
        // E1 and K2 name each other: reported, both written; K1, written in
        // place, is no dependency left to wait for.
        {"cycle beside a part in place", "*: T\n*SYSTEM;\nK1 > R 1-0 = 2;\n*END;\n",
         {UpdatePart("E1", "E", "K2*I.K1", UpdateTwoPins), UpdatePart("K2", "R", "E1", UpdateTwoPins),
          UpdatePart("K1", "R", "3", ground)},
         "*: T\n*SYSTEM;\nK1 > R 1-0 = 3;\nK2 > R 1-2 = E1;\nE1 > E 1-2 = K2*I.K1;\n*END;\n",
         {IDS_EDIF_CYCLIC_REFERENCES}},
        {"extended block in place", "*: T\n*SYSTEM;\nSU1 > R 1-0 = 2;\n*END;\n",
         {UpdatePart("SU1", "SU", "", ground)},
         "*: T\n*SYSTEM;\n;\n*END;\n",
         {IDS_EDIF_PART_WITHOUT_STATEMENT}},
        {"no parts", "*: T\n*SYSTEM;\nR1 > R 1-0 = 2;\n*END;\n", {}, "*: T\n*SYSTEM;\n\n*END;\n", {}},
    };
    for (const Case& c : cases) {
        // A fresh run for each case, so that Ids holds the messages of this case alone.
        edif_test::ImportRun run("");
        utils::CTextFile out;
        EXPECT_EQ(UpdateText(UpdateCrlf(c.original), c.parts, run, out), UpdateCrlf(c.expected)) << c.title;
        EXPECT_EQ(run.context.processor.Ids(), c.ids) << c.title;
    }
}

TEST_F(EdifUpdate, SubmodelHeadIsReplacedUpToItsLocalSubmodels)
{
    // The old title, name and poles give way to those of the design. The block from DEFMAC to its
    // EO@ stays as it is, even though its R1 has the same name as the part.
    const std::string original = UpdateCrlf(":: Old title\nOLD\nP, Q;\nDEFMAC LOC\nA;\nR1 > R A-0 = 1;\nEO@;\n"
                                            "R1 > R P-Q = 1;\nEO@;\n");
    edif_test::ImportRun run("");
    utils::CTextFile out;
    EdifDesign design("SUB");
    // The poles have to be set before UpdateText, which writes the design.
    design.poles = {"IN", "OUT"};
    const std::string text =
        UpdateText(original, {UpdatePart("R1", "R", "2", {{"1", "IN"}, {"2", "OUT"}})}, run, out, true, &design);
    EXPECT_EQ(text, UpdateCrlf("SUB :: Amp\nIN, OUT;\nDEFMAC LOC\nA;\nR1 > R A-0 = 1;\nEO@;\nR1 > R IN-OUT = 2;\nEO@;\n"));
    // The search text includes IN to pass over the R1 of the local submodel.
    EXPECT_EQ(out.GetMark(0), static_cast<int>(text.find("R1 > R IN")));
}
