/*
 * Checks the one-line description that DescribeAt gives for a character offset in a problem text.
 * The fixture parses a text with many kinds of items, its submodel and catalogue served from
 * memory, and a table pairs offsets with expected lines. Offsets are found by searching for pieces
 * of the text, so texts and markers have to be changed together. Later tests ask for symbols
 * directly and cover parse messages, which replace the description at their offset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "language/ItemDescription.h"
#include "language/MemoryParserHost.h"
#include "language/Parser.h"
#include "language/ParseResults.h"
#include "language/tests/ParserTestSupport.h"

namespace {

const char* const Submodel = R"(:: RC section
filt inp, :: input pin
  outp / :: output pin
  RV = 1k; :: series resistance
R1 inp, outp = RV;
C1 outp = 1u;
EO@;
)";

// The note after *END starts with R1 and is added to the description of that element. A line
// inserted early in this text may contain one of the markers used below and take over its match.
const std::string ProblemText = R"(*:item description fixture
*SYSTEM;
E1 in = SIN(time);
R1 in, a = 1k;
L1 a, b = 1m;
L2 b = 2m;
C1 b = 1u;
K1 L1 - L2 = 0.5;
k = 2;
v = V.b * k;
k2 = 2*k;
BS1 u = 1;
P1 / POLY / 1, 2;
f1 / PULSE / A = k, TD = 1m;
SYSVAR w;
X1 > @ filt in, out / RV = 2k;
X2 > @ filt a, out / & cat.Q1, RV = 3k;
*TR;
TR 0 k;
PRINT V.C1, w;
RUN EPS = 1m;
*END;
:: R1 the load resistor
)";

// The offset of the first marker after the previous ones, moved on by shift.
int At(const std::string& text, const char* marker, int shift = 0, const char* after = nullptr)
{
    // The search runs from the start of the text, or from the first place where after occurs; one
    // call knows nothing of another.
    const size_t start = after ? text.find(after) : 0;
    const size_t found = text.find(marker, start == std::string::npos ? 0 : start);
    // A missing marker fails the test without stopping it: the function still returns, with -1
    // plus shift as the offset.
    EXPECT_NE(found, std::string::npos) << marker;
    return int(found) + shift;
}

class ItemDescriptionAt : public ::testing::Test {
protected:
    // m_scope is already built when SetUp() runs, so the parse reaches m_host. The submodel and
    // the catalogue must be added first, because X1 and X2 need them.
    void SetUp() override
    {
        m_host.AddSubmodel("filt", Submodel);
        m_host.AddCatalog("cat", "Q1 RV = 5;");
        m_problem.reset(ParseProblemText(ProblemText, nullptr));
        ASSERT_TRUE(m_problem);
        // A message would win over the description at its offset, so the fixture text must give
        // none. Every message found is listed.
        for (const MessageRecord& message : m_problem->system->messages)
            ADD_FAILURE() << "fixture message: " << message.text;
    }

    // The order of these members matters: m_scope takes the address of m_host, and on destruction
    // the problem goes first, then the host is uninstalled, and only then destroyed.
    CMemoryParserHost m_host;
    CParserHostScope m_scope{&m_host};
    ProblemPtr m_problem;
};

}  // namespace

TEST_F(ItemDescriptionAt, LinesAtOffsets)
{
    const std::string& t = ProblemText;
    // The shift counts characters from the start of the marker. In "SIN(time)" 5 lands on the i of
    // time and gives the parameter, while 3 is the bracket just behind SIN and gives an empty
    // line. The same item reads differently by place: k is "parameter" at its definition but "k =
    // 2 ...  parameter" in 2*k. For "RV = 2k" the line shows the submodel's default 1k, not the
    // value given.
    const struct {
        int offset;
        const char* line;
    } rows[] = {
        // Elements: the record, its terminals, references in its value.
        {At(t, "R1 in, a"), "physical element of type R (resistor) ... the load resistor"},
        {At(t, "R1 in, a", 7), "a ...  node across variable"},
        {At(t, "C1 b"), "physical element of type C (capacitor or inertor)"},
        {At(t, "SIN(time)"), "SIN ... built-in function - sinus"},
        {At(t, "SIN(time)", 5), "time ... global parameter - time"},
        {At(t, "SIN(time)", 3), ""},
        // Couplings, definitions, blocks, user functions.
        {At(t, "K1 L1"), "inductive coupling of type K"},
        {At(t, "K1 L1", 3), "L1 ... element of type L"},
        {At(t, "k = 2"), "parameter"},
        {At(t, "v = V.b"), "evaluated variable"},
        {At(t, "v = V.b", 4), "b ...  node across variable"},
        {At(t, "k2 = 2*k", 7), "k = 2 ...  parameter"},
        {At(t, "k2 = 2*k", 5), ""},
        {At(t, "BS1 u"), "basic block of type BS (explicit block)"},
        {At(t, "BS1 u", 4), "u ...  node across variable"},
        {At(t, "P1 /"), "user defined function of type POLY (polynomial given by coefficients)"},
        {At(t, "f1 /"), "user defined function of type PULSE (impulse function)"},
        {At(t, "TD = 1m", 5), "standard parameter TD"},
        {At(t, "A = k", 4), "k = 2 ...  parameter"},
        // Submodel instances.
        {At(t, "X1"), "submodel 'X1' of type 'filt' from 'filt.mod'"},
        {At(t, "filt in"), "submodel filt: RC section"},
        {At(t, "filt in", 5), "inp ... input pin"},
        {At(t, "filt in", 9), "outp ... output pin"},
        {At(t, "filt in", 8), ""},
        {At(t, "RV = 2k"), "RV = 1k ... series resistance"},
        {At(t, "RV = 2k", 5), ""},
        {At(t, "cat.Q1", 2), "component model parameters from catalog file 'cat.cat'"},
        // Nothing declared there.
        {At(t, "SYSVAR w", 7), ""},
        // Commands.
        {At(t, "TR;"), "beginning of the input data section TR (specification of nonlinear analysis)"},
        {At(t, "TR 0 k"), "command TR (specification of a mode and range for nonlinear analysis)"},
        {At(t, "TR 0 k", 5), "k = 2 ...  parameter"},
        {At(t, "V.C1, w"), "V.C1 ... element across variable"},
        {At(t, "V.C1, w", 6), "w ... solved variable"},
        {At(t, "PRINT V.C1"), "command PRINT (specification of desired variables)"},
        {At(t, "EPS = 1m"), "computational control parameter EPS - permitted relative solution error"},
        {At(t, "RUN EPS"), "command RUN (start of computation)"},
        {At(t, "TR 0 k;", 7), ""},
        {At(t, "*END"), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(DescribeAt(*m_problem, row.offset), row.line) << "offset " << row.offset;
        EXPECT_EQ(m_problem->DescribeAt(row.offset), row.line) << "offset " << row.offset;
    }
}

TEST_F(ItemDescriptionAt, SymbolsWithoutItemGiveEmptyLines)
{
    const CSystemInfo& system = *m_problem->system;
    EXPECT_EQ(DescribeSymbol(system, SymbolRef()), "");
    EXPECT_EQ(DescribeSymbol(system, SymbolRef(skAmbiguous, 0)), "");
    EXPECT_EQ(DescribeSymbol(system, SymbolRef(skBuiltinFunction, 17)), "SQRT ... built-in function - square root");
    EXPECT_EQ(DescribeSymbol(system, SymbolRef(skReference, 0)), "V.0 ... reference node");
    SourceValue outside;
    EXPECT_EQ(DescribeValueAt(system, outside, 3), "");
}

TEST(ItemDescriptionMessages, MessageAtTheOffsetWins)
{
    const std::string text = "*SYSTEM;\nR1 in, a = nothere;\n*TR; PRINT gone;\n*END;\n";
    const ProblemPtr problem(ParseProblemText(text, nullptr));
    ASSERT_TRUE(problem);
    // R1 is declared all the same: its name still describes the element.
    EXPECT_EQ(DescribeAt(*problem, int(text.find("nothere"))), "Identifier 'nothere' has not been defined");
    EXPECT_EQ(DescribeAt(*problem, int(text.find("R1"))), "physical element of type R (resistor)");
    // Two characters into "gone" still gives the message, so it covers more than the first
    // character of the name.
    EXPECT_EQ(DescribeAt(*problem, int(text.find("gone") + 2)), "Identifier 'gone' has not been defined");
    // An unknown name is no syntax error: the PRINT is kept.
    EXPECT_EQ(DescribeAt(*problem, int(text.find("PRINT"))), "command PRINT (specification of desired variables)");
}

TEST(ItemDescriptionMessages, LocalSubmodelsDescribeTheirOwnItems)
{
    const std::string text = "*SYSTEM;\nDEFMAC half a, b;\nRX a, b = 1k;\nEO@;\nX1 > @ half in, 0;\nR1 in = 1;\n*END;\n";
    const ProblemPtr problem(ParseProblemText(text, nullptr));
    ASSERT_TRUE(problem);
    // messages[0] is evaluated only when the assertion fails, so it is not touched for an empty
    // list.
    ASSERT_TRUE(problem->system->messages.empty()) << problem->system->messages[0].text;
    EXPECT_EQ(DescribeAt(*problem, int(text.find("RX"))), "physical element of type R (resistor)");
    EXPECT_EQ(DescribeAt(*problem, int(text.find("RX") + 3)), "a ... pole");
    // A submodel defined in the problem text has no file, so the last quotes are empty; one from
    // the host shows 'filt.mod'.
    EXPECT_EQ(DescribeAt(*problem, int(text.find("X1"))), "submodel 'X1' of type 'half' from ''");
}
