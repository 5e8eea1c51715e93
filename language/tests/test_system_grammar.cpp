/*
 * Checks the statement grammar of a system body and of submodels: the records each statement
 * leaves, the text ranges they carry, and the code and offset of each message. Texts are parsed
 * from memory, and most tests first compare the collected messages, then look into the lists of
 * the resulting system. References between records are kind and index pairs, so the order of
 * declaration in a text decides the expected numbers. Tests that need submodels, catalogues or
 * function files install an in-memory host for as long as they run. The later tests cover error
 * recovery, where a broken statement must leave no trace in the lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/Evaluate.h"
#include "language/InputDevice.h"
#include "language/MemoryParserHost.h"
#include "language/MorvexParser.h"
#include "language/ParseResultsExternal.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/tests/ParserTestSupport.h"

namespace {

using SystemPtr = std::unique_ptr<CSystemInfo, SafeDeleter>;

// A system body read as the "*SYSTEM" section of a problem reads it: offsets
// in messages are offsets in text.
SystemPtr ParseBody(const std::string& text)
{
    CMemoryInputDevice device(text, nullptr, 1);
    CMorvexParser parser(&device);
    // The parser fills a system it is given, so the helper first builds the root: a system named
    // "#main" with one tree entry at index 0. Instances in the body name that entry as their
    // parent, so it must be there before parsing starts.
    auto* system = new CSystemInfo("#main");
    auto* main = new InstanceTreeEntry;
    main->instanceName = "#main";
    system->instanceTree.push_back(main);
    parser.SetSystem(system);
    // Scanner errors are sent to the same system, so they land in one message list with those of
    // the parser. This has to be set before ParseStatements reads the text.
    parser.GetScanner().SetErrorProcessor(system);
    parser.ParseStatements();
    return SystemPtr(system);
}

// Parses a whole submodel text, header included. A null expected name accepts whatever the header
// says; otherwise the header is compared with it, and the result carries the expected name.
SystemPtr ParseSubmodel(const std::string& text, const char* expectedName = nullptr)
{
    CMemoryInputDevice device(text, nullptr, 1);
    CMorvexParser parser(&device);
    return SystemPtr(parser.ParseSystem(expectedName));
}

// Gives one line per message with code, text and start offset, in the order of reporting. An empty
// result means that nothing was reported, warnings included, so comparing with "" also prints the
// unexpected messages on failure.
std::string Messages(const CSystemInfo& system)
{
    std::string all;
    for (const MessageRecord& message : system.messages)
        all += std::to_string(message.code) + " " + message.text + " @" + std::to_string(message.position.from) + "\n";
    return all;
}

const std::string& Text(const SourceValue& value) { return value.text; }

}  // namespace

// ---- Valid statements and their records ---------------------------------------------------

TEST(SystemGrammar, ElementsTypedByPrefixWithNodesDeclaredByUse)
{
    // Nodes get their index at first use: a is 0, b is 1, and c, first seen in the second
    // statement, is 2. The type comes from the start of the name, so RX1 is a resistor, unless a
    // type is written after ">", as for X1.
    const auto system = ParseBody("R1 a b = 10k;\nRX1 a, c = 2 * R1;\nFE1 c - 0 = 1 @ 90;\nOA1 b;\n"
                                  "X1 > C a, b = 1n;\nSW b c = time > 1;\n");
    ASSERT_EQ(Messages(*system), "");
    ASSERT_EQ(system->elements.size(), 6u);
    const auto& e = system->elements;
    EXPECT_EQ(e[0]->name, "R1");
    EXPECT_EQ(e[0]->type, etR);
    EXPECT_EQ(Text(e[0]->value), "10k");
    EXPECT_DOUBLE_EQ(e[0]->value.value, 10e3);
    EXPECT_EQ(e[0]->firstTerminal.ref, SymbolRef(skNode, 0));
    EXPECT_EQ(e[0]->secondTerminal.ref, SymbolRef(skNode, 1));
    // The range covers the statement with its semicolon: "R1 a b = 10k;" is 13 characters long.
    // Lines count from 1 and columns from 0.
    EXPECT_EQ(e[0]->position, TextPosition(0, 13, 1, 0));
    EXPECT_EQ(e[1]->type, etR);
    EXPECT_EQ(e[1]->secondTerminal.ref, SymbolRef(skNode, 2));
    // Fails just when the value is neither constant nor compiled: "2 * R1" has to end up as one or
    // the other.
    EXPECT_FALSE(e[1]->value.isConstant == false && e[1]->value.expression < 0);
    EXPECT_EQ(e[2]->type, etFE);
    EXPECT_EQ(e[2]->secondTerminal.ref, SymbolRef(skReference, 0));
    EXPECT_EQ(Text(e[2]->SecondValue()), "90");
    EXPECT_GE(e[2]->SecondValue().expression, 0);
    // Without '@' the second value reads as an empty, unset one.
    EXPECT_EQ(e[0]->SecondValue().text, "");
    EXPECT_EQ(e[0]->SecondValue().expression, -1);
    EXPECT_FALSE(e[0]->SecondValue().position.IsValid());
    EXPECT_EQ(e[3]->type, etOA);
    // OA1 names a single node, so its second terminal becomes the reference node.
    EXPECT_EQ(e[3]->secondTerminal.ref, SymbolRef(skReference, 0));
    EXPECT_EQ(e[4]->name, "X1");
    EXPECT_EQ(e[4]->type, etC);
    EXPECT_EQ(e[5]->type, etS);
    EXPECT_EQ(Text(e[5]->value), "time > 1");

    ASSERT_EQ(system->nodes.size(), 3u);
    EXPECT_EQ(system->nodes[0]->name, "a");
    EXPECT_EQ(system->nodes[0]->usage, NodeConnected);
    EXPECT_EQ(system->nodes[2]->name, "c");
    ASSERT_EQ(system->declarationOrder.size(), 6u);
    EXPECT_EQ(system->declarationOrder[5], SymbolRef(skElement, 5));
}

TEST(SystemGrammar, SeriesElementsAndCouplings)
{
    const auto system = ParseBody("R1 a b = 1;\nR2 - R1 = 2;\nL1 a 0 = 1m;\nL2 b 0 = 2m;\n"
                                  "K1 L1 - L2 = 0.9;\nM1 L1, L2 = 1u;\nK2 L1 L2;\n");
    ASSERT_EQ(Messages(*system), "");
    const ElementRecord& r2 = *system->elements[1];
    EXPECT_TRUE(r2.inSeries);
    EXPECT_EQ(r2.seriesElement.ref, SymbolRef(skElement, 0));
    EXPECT_EQ(r2.seriesElement.position, TextPosition(17, 19, 2, 5));
    // An element in series names another element instead of two nodes, so its terminals stay empty
    // and seriesElement has to be read in their place.
    EXPECT_EQ(r2.firstTerminal.ref.kind, skNone);
    ASSERT_EQ(system->seriesRelation.size(), 1u);
    // The relation leads from the element written in series to the one it refers to, here from R2
    // to R1.
    EXPECT_EQ(system->seriesRelation.begin()->first, SymbolRef(skElement, 1));
    EXPECT_EQ(system->seriesRelation.begin()->second, SymbolRef(skElement, 0));

    ASSERT_EQ(system->couplings.size(), 3u);
    const CouplingRecord& k1 = *system->couplings[0];
    EXPECT_EQ(k1.type, ctK);
    EXPECT_EQ(k1.firstInductor.ref, SymbolRef(skElement, 2));
    EXPECT_EQ(k1.secondInductor.ref, SymbolRef(skElement, 3));
    EXPECT_EQ(Text(k1.value), "0.9");
    EXPECT_EQ(system->couplings[1]->type, ctM);
    // A coupling may leave out its value; expression -1 marks that nothing was compiled for it.
    EXPECT_EQ(system->couplings[2]->value.expression, -1);
    EXPECT_EQ(system->declarationOrder[4], SymbolRef(skCoupling, 0));
}

TEST(SystemGrammar, BlocksEquationsAndDefinitions)
{
    const auto system = ParseBody("P1 / POLY / 1, 2;\nP2 / ROOT / 1, -1;\nk = 2; :: gain\n"
                                  "R1 u1 0 = 1;\nR2 u2 0 = 1;\nx = 1;\nBS1 y = u1 + u2;\nBI1 z = y;\nBT1 w = 2 * P1 / P2 * u;\nBT2 v = 2 * P1 / P2 (u);\n"
                                  "BT3 t = (k) / P2 * u;\nBT4 s = P1 (u);\nBT5 r = 3 * u;\n"
                                  "BX1 d = u AFTER 1m DEFAULT 0;\nBH1 h = u PERIOD 1m SHIFT 0.5m;\nBH2 g = u SHIFT 1;\n"
                                  "0 = x - 1;\nBO1 u = u - 1;\n");
    ASSERT_EQ(Messages(*system), "");
    // Delay and sample-and-hold blocks go to lists of their own, so nine remain here: BS1, BI1,
    // five of type BT, the equation and BO1. That fixes the equation at index 7 and BO1 at 8.
    ASSERT_EQ(system->blocks.size(), 9u);
    const auto& b = system->blocks;
    EXPECT_EQ(b[0]->type, btBS);
    EXPECT_EQ(b[0]->output.ref, SymbolRef(skNode, 2));
    EXPECT_EQ(Text(b[0]->expression), "u1 + u2");
    // Being the output of a block marks a node as driven, which is what lets a second block on the
    // same node be refused.
    EXPECT_EQ(system->nodes[2]->usage, NodeDriven);
    EXPECT_EQ(b[1]->type, btBI);

    // The input may be written as a factor, "* u", or in parentheses, "(u)"; both spellings must
    // give the same record.
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b[i]->type, btBT);
        EXPECT_DOUBLE_EQ(b[i]->gain.value, 2);
        EXPECT_EQ(b[i]->numerator.ref, SymbolRef(skUserFunction, 0));
        EXPECT_EQ(b[i]->denominator.ref, SymbolRef(skUserFunction, 1));
        EXPECT_EQ(system->GetSymbolName(b[i]->input.ref, false, "?"), "u");
    }
    // The parts of a transfer block are optional. "(k) / P2 * u" has a gain and a denominator but
    // no numerator, "P1 (u)" has no gain, which stays an empty text, and "3 * u" has a gain alone.
    // An absent function is a reference of kind skNone.
    EXPECT_EQ(Text(b[4]->gain), "k");
    EXPECT_EQ(b[4]->numerator.ref.kind, skNone);
    EXPECT_EQ(b[4]->denominator.ref, SymbolRef(skUserFunction, 1));
    EXPECT_EQ(b[5]->numerator.ref, SymbolRef(skUserFunction, 0));
    EXPECT_EQ(Text(b[5]->gain), "");
    EXPECT_DOUBLE_EQ(b[6]->gain.value, 3);
    EXPECT_EQ(b[6]->numerator.ref.kind, skNone);
    EXPECT_EQ(system->GetSymbolName(b[6]->input.ref, false, "?"), "u");

    ASSERT_EQ(system->delayBlocks.size(), 1u);
    EXPECT_EQ(Text(system->delayBlocks[0]->firstValue), "1m");
    EXPECT_EQ(Text(system->delayBlocks[0]->secondValue), "0");
    ASSERT_EQ(system->sampleHoldBlocks.size(), 2u);
    EXPECT_EQ(Text(system->sampleHoldBlocks[0]->firstValue), "1m");
    EXPECT_EQ(Text(system->sampleHoldBlocks[0]->secondValue), "0.5m");
    // SHIFT without PERIOD must leave the first value empty and still fill the second, so the
    // values are told apart by keyword and not by order.
    EXPECT_EQ(Text(system->sampleHoldBlocks[1]->firstValue), "");
    EXPECT_EQ(Text(system->sampleHoldBlocks[1]->secondValue), "1");

    const BlockRecord& equation = *b[7];
    // A statement "0 = ..." has no name of its own. It is stored as a BO block called "#equ", with
    // isEquation to tell it from a written BO block such as the next one.
    EXPECT_EQ(equation.name, "#equ");
    EXPECT_TRUE(equation.isEquation);
    EXPECT_EQ(equation.type, btBO);
    EXPECT_EQ(Text(equation.expression), "x - 1");
    EXPECT_GE(equation.expression.expression, 0);
    // The BO block drives u, which the transfer blocks only read.
    EXPECT_EQ(b[8]->type, btBO);

    ASSERT_EQ(system->definitions.size(), 2u);
    EXPECT_EQ(system->definitions[1]->name, "x");
    EXPECT_EQ(system->definitions[0]->comment, "gain");
    EXPECT_DOUBLE_EQ(system->definitions[0]->value.value, 2);
    EXPECT_TRUE(system->definitions[0]->value.isConstant);

    std::vector<int> kinds;
    for (const SymbolRef& ref : system->declarationOrder)
        kinds.push_back(ref.kind);
    // The kinds follow the text, though the records are spread over several lists: two functions
    // (48), k (39), two elements (19), x (39), seven blocks (37), one delay block (71), two
    // sample-and-hold blocks (72), then the equation and BO1 (37).
    EXPECT_EQ(kinds, (std::vector<int>{48, 48, 39, 19, 19, 39, 37, 37, 37, 37, 37, 37, 37, 71, 72, 72, 37, 37}));
}

TEST(SystemGrammar, UserFunctionsOfEveryKind)
{
    const auto system = ParseBody("p / POLY / 1, 2, 3;\n"
                                  "r / ROOT / 2, -1, [-1, 2];\n"
                                  "rc / ROOT / [-1, 2], -3;\n"
                                  "re / ROOT / L = 1;\n"
                                  "t / TAB / 0, 0, 1, 1;\n"
                                  "t3 / TAB3D / [0, 1, 2], 0, [0, 1, 4], 1, [0, 2, 8];\n"
                                  "s / SIN / A = 2, P = 1m;\n"
                                  "q / PULSE / A = 1, TD = 1m, TR = 1u, L1 = 0;\n");
    ASSERT_EQ(Messages(*system), "");
    ASSERT_EQ(system->functions.size(), 8u);
    const auto& f = system->functions;
    auto texts = [](const FunctionRecord& function) {
        std::vector<std::string> all;
        for (const SourceValue* value : function.positionalValues)
            all.push_back(value->text);
        return all;
    };
    EXPECT_EQ(f[0]->type, FunctionPoly);
    EXPECT_EQ(texts(*f[0]), (std::vector<std::string>{"1", "2", "3"}));
    // ROOT: gain, then (re, im) pairs; a real root has an empty imaginary part.
    EXPECT_EQ(texts(*f[1]), (std::vector<std::string>{"2", "-1", "", "-1", "2"}));
    // A list that opens with a bracketed pair has no gain, so an empty text is put in front and
    // the pairs still start at index 1. The same holds for "re", which has no positional values at
    // all.
    EXPECT_EQ(texts(*f[2]), (std::vector<std::string>{"", "-1", "2", "-3", ""}));
    EXPECT_EQ(texts(*f[3]), (std::vector<std::string>{""}));
    // Named parameters are stored by a parameter number and not by their order in the text. In the
    // PULSE function TD is found at 13 and TR at 14, while L1, written last, is at 11.
    EXPECT_EQ(Text(*f[3]->namedValues[7]), "1");
    EXPECT_EQ(texts(*f[4]), (std::vector<std::string>{"0", "0", "1", "1"}));
    EXPECT_EQ(f[5]->type, FunctionTab3D);
    EXPECT_EQ(f[5]->rowLength, 3);
    EXPECT_EQ(f[5]->rows, 2);
    // The first bracket holds 3 column values; each of the 2 rows then adds one row value and 3
    // table values, so 3 + 2 * (1 + 3) = 11.
    EXPECT_EQ(texts(*f[5]).size(), 11u);
    EXPECT_EQ(f[6]->type, FunctionSin);
    EXPECT_EQ(Text(*f[6]->namedValues[1]), "2");
    EXPECT_EQ(Text(*f[6]->namedValues[6]), "1m");
    // givenNames keeps the order of writing: A first, then P with parameter number 6. It records
    // what the text contains, which the slots of namedValues do not show.
    ASSERT_EQ(f[6]->givenNames.size(), 2u);
    EXPECT_EQ(f[6]->givenNames[1].nameIndex, 6);
    EXPECT_EQ(f[7]->type, FunctionPulse);
    EXPECT_EQ(Text(*f[7]->namedValues[13]), "1m");
    EXPECT_EQ(Text(*f[7]->namedValues[14]), "1u");
    EXPECT_EQ(Text(*f[7]->namedValues[11]), "0");
    EXPECT_GE(f[7]->namedValues[14]->expression, 0);
}

TEST(SystemGrammar, TabulatedFunctionsFromFiles)
{
    CMemoryParserHost host;
    host.AddFunctionFile("curve", "0, 0, 1, 1, 2, 4");
    host.AddFunctionFile("plane", "[0, 1, 2], 0, [0, 1, 4], 1, [0, 2, 8]");
    host.AddFunctionFile("broken", "0, 0, 1");
    CParserHostScope scope(&host);
    const auto system = ParseBody("t / TAB / FILE = curve;\nt3 / TAB3D / FILE = plane;\n"
                                  "x1 / TAB / FILE = missing;\nx2 / TAB / FILE = broken;\n"
                                  "x3 / TAB / 0, 1, FILE = curve;\nx4 / TAB3D / FILE = curve;\nx5 / POLY / FILE = curve;\n"
                                  "x6 / TAB / FILE = curve, 1, 2;\n");
    // Offsets point at the part complained about. The first two statements take 24 and 27
    // characters with their line breaks, and "missing" starts 18 into the third, which gives 69.
    // The last statement yields two messages, one for each value after the file name.
    EXPECT_EQ(Messages(*system),
              "46 External function specification file 'missing' not found @69\n"
              "47 Syntax errors detected in the external function specification file @96\n"
              "50 If the function is already specified,  its specification cannot be given in an external file @128\n"
              "48 Type of the function differs from the type of the function specified in the external file @155\n"
              "49 Only TAB and TAB3D functions can read in data from an external file @181\n"
              "38 Parameter specification expected @213\n"
              "38 Parameter specification expected @216\n");
    // All eight functions are kept although six of the statements are at least partly about errors
    // in the file or its use; semantic errors do not drop the record as a syntax error would.
    ASSERT_EQ(system->functions.size(), 8u);
    EXPECT_EQ(system->functions[0]->fileName, "curve");
    EXPECT_EQ(system->functions[0]->data, (std::vector<double>{0, 0, 1, 1, 2, 4}));
    EXPECT_EQ(system->functions[1]->rows, 2);
    EXPECT_EQ(system->functions[1]->rowLength, 3);
    EXPECT_EQ(system->functions[1]->data.size(), 11u);
    // A file that is not found leaves the function without data but in its place in the list, so
    // the indexes of later functions do not shift.
    EXPECT_TRUE(system->functions[2]->data.empty());
    EXPECT_TRUE(system->functions[7]->positionalValues.empty());
    // One held specification per file, however often it is named.
    EXPECT_EQ(system->functionInfos.size(), 3u);
    // Five of the statements name "curve", yet the host is asked for it once.
    EXPECT_EQ(host.GetFunctionRequests("curve"), 1);
}

TEST(SystemGrammar, EventsIntervalsSysvarAndInit)
{
    const auto system = ParseBody("R1 a b = 1;\nC1 b 0 = 1u;\nBT1 y = 1 (a);\nSYSVAR s1, 7, a;\n"
                                  "EVENT e1 = time > 1m, e2(2) = a > 0.5;\nINTERVAL i1 = 1m, i2 = e1;\n"
                                  "INIT a = 1, I.R1 = 0.5, V.0 = 0, BT1.x2 = 1, s1 = 3;\n");
    // R1 has already declared a, so naming it in SYSVAR gives a message. The offset is 40 for the
    // start of the statement plus 14 for the third name.
    EXPECT_EQ(Messages(*system), "4 The solved variable 'a' has been declared already, the repeated declaration "
                                 "is ignored @54\n");
    ASSERT_EQ(system->sysvars.size(), 1u);
    const SysvarRecord& sysvar = *system->sysvars[0];
    ASSERT_EQ(sysvar.variables.size(), 3u);
    EXPECT_EQ(system->GetSymbolName(sysvar.variables[0], false, "?"), "s1");
    EXPECT_EQ(system->GetSymbolName(sysvar.variables[1], false, "?"), "7");
    // The repeated variable still stands in the list of the statement, as a reference to the
    // existing node a; no second node is made. The number 7 is accepted as a node name.
    EXPECT_EQ(sysvar.variables[2], SymbolRef(skNode, 0));
    EXPECT_EQ(sysvar.position, TextPosition(40, 56, 4, 0));
    // Node 3 is s1, after a, b and y. SYSVAR declares it without connecting anything, so its usage
    // is 0, and setting an initial value later does not change that.
    EXPECT_EQ(system->nodes[3]->usage, 0);

    ASSERT_EQ(system->events.size(), 2u);
    EXPECT_EQ(Text(system->events[0]->condition), "time > 1m");
    // An event without parentheses gets order 0; e2(2) sets the order to 2.
    EXPECT_DOUBLE_EQ(system->events[0]->order.value, 0);
    EXPECT_DOUBLE_EQ(system->events[1]->order.value, 2);
    ASSERT_EQ(system->intervals.size(), 2u);
    // An interval may be given by the name of an event as well as by a duration, and the name is
    // compiled like other expressions.
    EXPECT_EQ(Text(system->intervals[1]->value), "e1");
    EXPECT_GE(system->intervals[1]->value.expression, 0);

    ASSERT_EQ(system->initialValues.size(), 5u);
    const auto& init = system->initialValues;
    EXPECT_EQ(init[0]->variable, SymbolRef(skNode, 0));
    // The prefix decides what is initialised: "I.R1" means the through variable of R1, not the
    // element itself. In "BT1.x2" the number after x is kept as the last part of the reference.
    EXPECT_EQ(init[1]->variable, SymbolRef(skElementThrough, 0));
    EXPECT_EQ(init[2]->variable.kind, skReference);
    EXPECT_EQ(init[3]->variable, SymbolRef(skBtState, 0, 0, 2));
    EXPECT_EQ(init[4]->variable.kind, skNode);
    EXPECT_EQ(Text(init[1]->value), "0.5");
}

namespace {

// Holds a title, a description line, comments on pins and parameters, and text behind the end
// mark. R9 after "EO@;" shows whether reading stops there: it would add an element and two nodes.
const char* const RcSubmodel = ":: RC low-pass section\n"
                               "::: first line\n"
                               "RCF in, :: input pin\n"
                               "    out / :: output pin\n"
                               "    R = 1k, :: resistance\n"
                               "    C = 1u; :: capacitance\n"
                               "R1 in out = R;\n"
                               "C1 out 0 = C;\n"
                               "EO@;\n"
                               "::: after the end\n"
                               "R9 x y = 1;\n";

}  // namespace

TEST(SystemGrammar, SubmodelHeaderPinsParametersAndDocumentation)
{
    const auto system = ParseSubmodel(RcSubmodel, "rcf");
    ASSERT_EQ(Messages(*system), "");
    // The header says RCF and the expected name is "rcf". They match ignoring case, so no message
    // appears, and the system takes the expected spelling.
    EXPECT_EQ(system->systemName, "rcf");
    EXPECT_EQ(system->name, "RC low-pass section");
    EXPECT_EQ(system->description, "first line");
    // The documentation range covers the first comment line, 22 characters. The name follows at
    // 38, after that line with its break (23) and the description line with its break (15).
    EXPECT_EQ(system->documentation, TextPosition(0, 22, 1, 0));
    EXPECT_EQ(system->namePosition, TextPosition(38, 41, 3, 0));
    ASSERT_EQ(system->pins.size(), 2u);
    EXPECT_EQ(system->pins[0]->name, "in");
    EXPECT_EQ(system->pins[0]->comment, "input pin");
    EXPECT_EQ(system->pins[1]->comment, "output pin");
    EXPECT_EQ(system->pins[0]->usage, NodeConnected);
    ASSERT_EQ(system->formalParameters.size(), 2u);
    EXPECT_EQ(system->formalParameters[0]->name, "R");
    EXPECT_EQ(system->formalParameters[0]->comment, "resistance");
    EXPECT_DOUBLE_EQ(system->formalParameters[0]->value.value, 1e3);
    EXPECT_EQ(system->formalParameters[1]->comment, "capacitance");
    EXPECT_EQ(system->elements.size(), 2u);
    // Inside a submodel the pins are poles and not nodes, so R1 refers to pole 0. The node list
    // stays empty because the body uses no names besides the pins and 0.
    EXPECT_EQ(system->elements[0]->firstTerminal.ref, SymbolRef(skPole, 0));
    EXPECT_TRUE(system->nodes.empty());
    EXPECT_EQ(system->trailingDocumentation, "after the end");
    // The body runs from the first statement to "EO@".
    EXPECT_EQ(system->bodyPosition.from, 136);
    EXPECT_EQ(system->bodyPosition.to, 165);
    // A submodel carries a "#main" root of its own at index 0; the trees of its instances are
    // built on the same scheme.
    ASSERT_EQ(system->instanceTree.size(), 1u);
    EXPECT_EQ(system->instanceTree[0]->instanceName, "#main");
}

TEST(SystemGrammar, SubmodelHeaderVariants)
{
    const auto branches = ParseSubmodel("SRC I.b, p - q;\nR1 p q = 1;\nEO@;");
    EXPECT_EQ(Messages(*branches), "");
    EXPECT_EQ(branches->systemName, "SRC");
    // The hyphen between p and q separates pins just as a comma does, so the header has three. The
    // prefix "I." makes the first one a branch, and it is stored by its bare name.
    ASSERT_EQ(branches->pins.size(), 3u);
    EXPECT_TRUE(branches->pins[0]->isBranch);
    EXPECT_EQ(branches->pins[0]->name, "b");
    EXPECT_EQ(branches->documentation.from, -1);
    EXPECT_EQ(branches->name, "");

    const auto initialised = ParseSubmodel("SRC I.b, p;\nJ1 p 0 = 1;\nINIT b = 1, I.b = 2;\nEO@;");
    EXPECT_EQ(Messages(*initialised), "");
    ASSERT_EQ(initialised->initialValues.size(), 2u);
    // For a branch pin the bare name and the "I." form mean the same variable, so both initial
    // values refer to the through variable of pin 0.
    EXPECT_EQ(initialised->initialValues[0]->variable, SymbolRef(skBranchThrough, 0));
    EXPECT_EQ(initialised->initialValues[1]->variable, SymbolRef(skBranchThrough, 0));

    const auto renamed = ParseSubmodel("OTHER a;\nEO@;", "RCF");
    // A header that disagrees with the expected name is reported at the header's name, and the
    // expected name is the one kept.
    EXPECT_EQ(Messages(*renamed), "10 The submodel name differs from the file name @0\n");
    EXPECT_EQ(renamed->systemName, "RCF");

    const auto dotted = ParseSubmodel("S a.b;\nEO@;");
    EXPECT_EQ(Messages(*dotted), "15 Invalid prefix used @2\n");

    const auto unterminated = ParseSubmodel("S a;\nR1 a 0 = 1;\n");
    // The message stands at the end of the last token, 16, and not at the end of the text, 17.
    // What was read before it is kept.
    EXPECT_EQ(Messages(*unterminated), "78 'EO@' (end of model mark) expected @16\n");
    EXPECT_EQ(unterminated->elements.size(), 1u);
}

namespace {

// Submodels and a catalogue the instance tests use.
class InstanceTest : public testing::Test {
protected:
    InstanceTest()
    {
        // The remaining submodels each serve one purpose. SRC has a branch pin and an element in
        // series with it, TWO contains two instances of RCF, BAD lacks an equals sign, WARN
        // declares its pin again, and DRV drives its pin from a block.
        host.AddSubmodel("RCF", RcSubmodel);
        host.AddSubmodel("SRC", "SRC I.b, p;\nJ1 p 0 = 1;\nR1 - b = 2;\nEO@;");
        host.AddSubmodel("TWO", "TWO x, y / G = 1;\nA1 > @ RCF x, m / R = G;\nA2 > @ RCF m, y;\nEO@;");
        host.AddSubmodel("BAD", "BAD a;\nR1 a 0 1;\nEO@;");
        host.AddSubmodel("WARN", "WARN a;\nSYSVAR a;\nEO@;");
        host.AddSubmodel("DRV", "DRV o;\nBS1 o = 1;\nEO@;");
        host.AddCatalog("parts", "C100 R = 100, C = 10n;\n");
        host.AddCatalog("broken", "C1 R = ;\n");
    }

    // The host must be declared before the scope: members are built in this order and destroyed in
    // reverse, so the scope takes the address of a live host and ends before the host does.
    CMemoryParserHost host;
    CParserHostScope scope{&host};
};

}  // namespace

TEST_F(InstanceTest, PositionalNamedAndCatalogueParameters)
{
    const auto system = ParseBody("X1 > @ RCF a, b / 2k, 3u;\n"
                                  "X2 > @ rcf b - c / C = 1n;\n"
                                  "@ RCF c d;\n"
                                  "X4 > @ RCF d, e / &parts.C100, R = 5;\n"
                                  "X5 > @ RCF e, f / &parts.C100;\n");
    ASSERT_EQ(Messages(*system), "");
    ASSERT_EQ(system->instances.size(), 5u);
    const auto& x = system->instances;
    EXPECT_EQ(x[0]->name, "X1");
    EXPECT_EQ(x[0]->submodelName, "RCF");
    // Tells the two ways of giving parameters apart: 1 for values by position, as in "/ 2k, 3u",
    // and 0 for "C = 1n". In both cases index says which formal parameter a value belongs to.
    EXPECT_EQ(x[0]->positional, 1);
    ASSERT_EQ(x[0]->parameterValues.size(), 2u);
    EXPECT_EQ(x[0]->parameterValues[1]->index, 1);
    EXPECT_EQ(Text(x[0]->parameterValues[1]->value), "3u");
    EXPECT_EQ(x[0]->connections[0].ref, SymbolRef(skNode, 0));
    EXPECT_EQ(x[0]->submodelNamePosition, TextPosition(7, 10, 1, 7));
    EXPECT_EQ(x[0]->connectionsPosition, TextPosition(11, 15, 1, 11));
    EXPECT_EQ(x[0]->parametersPosition, TextPosition(18, 24, 1, 18));
    EXPECT_EQ(x[1]->positional, 0);
    ASSERT_EQ(x[1]->parameterValues.size(), 1u);
    // C is the second formal parameter, so the single named value has index 1 although it is first
    // in the list.
    EXPECT_EQ(x[1]->parameterValues[0]->index, 1);
    EXPECT_EQ(x[2]->name, "");
    // An instance without a name starts at its "@". The two lines before it take 26 and 27
    // characters, which gives 53.
    EXPECT_EQ(x[2]->position, TextPosition(53, 63, 3, 0));
    EXPECT_EQ(x[3]->component, "parts.C100");
    EXPECT_EQ(x[3]->componentPosition, TextPosition(82, 93, 4, 18));
    // Just the value written in the statement, R = 5, is listed. Values that come from the
    // catalogue component are not copied into parameterValues, as the empty list of X5 shows.
    ASSERT_EQ(x[3]->parameterValues.size(), 1u);
    EXPECT_EQ(x[4]->component, "parts.C100");
    EXPECT_TRUE(x[4]->parameterValues.empty());
    // Two instances use a component of "parts", but the system holds the catalogue once.
    EXPECT_EQ(system->catalogs.size(), 1u);
    // The pins of RCF are connected, so the nodes are too.
    EXPECT_EQ(system->nodes[0]->usage, NodeConnected);

    ASSERT_EQ(system->instanceTree.size(), 6u);
    EXPECT_EQ(system->instanceTree[2]->instanceName, "X2");
    EXPECT_EQ(system->instanceTree[3]->instanceName, "");
    EXPECT_EQ(system->instanceTree[3]->parent, 0);
    EXPECT_EQ(system->declarationOrder[4], SymbolRef(skInstance, 4));
    // The third part of a reference is an index into the instance tree: element 1 of entry 2 is C1
    // inside X2. Entry 0 is the system itself, so X2, the second instance, has index 2.
    EXPECT_EQ(system->GetSymbolName(SymbolRef(skElement, 1, 2), false, "?"), "X2.C1");
    // Five instances, one of them written "rcf", lead to a single request for the submodel text.
    EXPECT_EQ(host.GetSubmodelRequests("RCF"), 1);
}

TEST_F(InstanceTest, TwoLevelHierarchyFlattensTheTreeAndTheSeriesRelation)
{
    const auto system = ParseBody("R0 n 0 = 1;\nS1 > @ SRC I.R0, n;\nT1 > @ TWO n, out / G = 2;\n"
                                  "R1 out 0 = 1k;\nV = T1.A2.C1 + V.T1.m;\n");
    ASSERT_EQ(Messages(*system), "");
    // The tree is one flat list: "#main", S1, T1, then A1 and A2 from inside T1. Within TWO their
    // parent is entry 0; taken over here, it becomes 2, the index of T1.
    ASSERT_EQ(system->instanceTree.size(), 5u);
    const auto& tree = system->instanceTree;
    EXPECT_EQ(tree[1]->instanceName, "S1");
    EXPECT_EQ(tree[2]->instanceName, "T1");
    EXPECT_EQ(tree[2]->parent, 0);
    EXPECT_EQ(tree[3]->instanceName, "A1");
    EXPECT_EQ(tree[3]->submodelName, "RCF");
    EXPECT_EQ(tree[3]->parent, 2);
    EXPECT_EQ(tree[4]->instanceName, "A2");
    EXPECT_EQ(tree[4]->parent, 2);
    // R1 of SRC is written in series with the branch b of SRC itself.
    ASSERT_EQ(system->seriesRelation.size(), 1u);
    // J1 is element 0 of SRC and R1 is element 1; both ends of the pair carry tree index 1, for
    // S1. References inside a submodel must be given the index of the instance when they are taken
    // over.
    EXPECT_EQ(system->seriesRelation.begin()->first, SymbolRef(skElement, 1, 1));
    EXPECT_EQ(system->seriesRelation.begin()->second, SymbolRef(skBranch, 0, 1));
    EXPECT_EQ(system->instances[0]->connections[0].ref, SymbolRef(skElementThrough, 0));
    // A name through two instance levels resolves in the second pass.
    const SourceValue& value = system->definitions[0]->value;
    // The expression number is the index of its root in the code list, and the operands come
    // before the root. The check also makes sure that stepping back by 4 stays inside the list.
    ASSERT_GE(value.expression, 4);
    const auto root = static_cast<std::size_t>(value.expression);
    // "T1.A2.C1" becomes element 1 of tree entry 4, and "V.T1.m" node 0 of entry 2: x and y of TWO
    // are poles, so m is its first node.
    EXPECT_EQ(system->code[root - 4], SymbolRef(skElement, 1, 4));
    EXPECT_EQ(system->code[root - 3], SymbolRef(skNode, 0, 2));
}

TEST(SystemGrammar, LocalSubmodels)
{
    const auto system = ParseBody("DEFMAC HALF a, b / K = 0.5;\nR1 a b = K;\nEO@;\n"
                                  "DEFMAC TWICE a;\nx y z;\nEO@;\n"
                                  "H1 > @ HALF n1, 0 / K = 2;\nR2 n1 0 = 1;\n"
                                  "DEFMAC HALF q;\nEO@;\n");
    // Offsets stay those of the whole text, also inside a local submodel: "x y z;" starts at 28 +
    // 12 + 5 + 16 = 61. The late DEFMAC is reported at its keyword, 113, and again at its name,
    // 120, because HALF exists already.
    EXPECT_EQ(Messages(*system),
              "94 The identifier first characters must specify the type of an element, block, or inductive "
              "coupling @61\n"
              "90 DEFMAC statement(s) should be the first statement in the *SYSTEM section @113\n"
              "74 Submodel 'HALF' has been defined already @120\n");
    // The repeated HALF is not added, so the first definition stays the one that instances refer
    // to.
    ASSERT_EQ(system->localSubmodels.size(), 2u);
    EXPECT_EQ(system->localSubmodels[0]->systemName, "HALF");
    // A local submodel points back to the system that encloses it.
    EXPECT_EQ(system->localSubmodels[0]->parent, system.get());
    EXPECT_EQ(system->localSubmodels[0]->elements.size(), 1u);
    ASSERT_EQ(system->localSubmodelDeclarations.size(), 2u);
    EXPECT_EQ(system->localSubmodelDeclarations[0]->name, "HALF");
    // The range of a declaration begins at the name, after "DEFMAC ", and ends behind the
    // semicolon of "EO@;".
    EXPECT_EQ(system->localSubmodelDeclarations[0]->position, TextPosition(7, 44, 1, 7));
    // The three messages are counted by severity, two fatal and one error, so both counters are
    // needed to know that a text had problems.
    EXPECT_EQ(system->fatalCount, 2);
    EXPECT_EQ(system->errorCount, 1);
    ASSERT_EQ(system->instances.size(), 1u);
    EXPECT_TRUE(system->externalSubmodels.empty());
    EXPECT_EQ(system->instanceTree[1]->submodelName, "HALF");
    // The body starts anew after the leading local submodels.
    EXPECT_EQ(system->bodyPosition.from, 73);
}

// The indexed lookup answers as the walk over every item, at every offset of
// a text with nested and side-by-side local submodels.
TEST(SystemGrammar, ItemAtIndexAnswersAsTheWalk)
{
    const std::string text = "*SYSTEM;\n"
                             "DEFMAC OUTER a, b;\nDEFMAC INNER c;\nRI c 0 = 1;\nEO@;\nRO a b = 2;\nEO@;\n"
                             "DEFMAC SIDE d;\nRS d 0 = 3;\nEO@;\n"
                             "R1 n1 0 = 1;\n\nR2 n1 n2 = 2;\nX1 > @ OUTER n1, n2;\nX2 > @ SIDE n2;\n*END;\n";
    const Problem problem(text);
    const CSystemInfo& system = problem.System();
    ASSERT_EQ(system.localSubmodels.size(), 2u);
    // Finds the place by a snippet of the text, so the offsets follow when the text is edited. The
    // first match counts, so a snippet must not occur earlier in the text.
    const auto at = [&](const char* what, int shift) { return static_cast<int>(text.find(what)) + shift; };
    struct Case {
        const char* where;
        int offset;
        const char* system;  // null: no item there
    };
    // The cases fix the expected answers by hand. The loop further down compares two lookups with
    // each other and would not notice if both were wrong in the same way.
    const Case cases[] = {
        {"start of the innermost item", at("RI c", 0), "INNER"},
        {"inside the innermost item", at("RI c", 4), "INNER"},
        {"outer item after the inner submodel", at("RO a", 1), "OUTER"},
        {"side-by-side submodel", at("RS d", 2), "SIDE"},
        {"start of a top item", at("R1 n1", 0), "#main"},
        {"between top items", at("\n\nR2", 1), nullptr},
        {"instance", at("X1 >", 3), "#main"},
        {"past the end", static_cast<int>(text.size()) + 5, nullptr},
        {"before the start", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const ItemAt found = system.FindItemAt(c.offset);
        if (!c.system) {
            EXPECT_EQ(found.ref.kind, skNone);
            continue;
        }
        ASSERT_NE(found.system, nullptr);
        EXPECT_EQ(found.system->systemName, c.system);
    }
    // The range goes two characters beyond either end, so offsets outside the text are compared as
    // well. The assertions stop at the first difference, which names the offset.
    for (int offset = -2; offset <= static_cast<int>(text.size()) + 2; ++offset) {
        const ItemAt indexed = system.FindItemAt(offset);
        const ItemAt walked = system.WalkItemsAt(offset);
        ASSERT_EQ(indexed.ref, walked.ref) << "at " << offset;
        ASSERT_EQ(indexed.system, walked.system) << "at " << offset;
    }
}

// ---- Errors --------------------------------------------------------------------------------

TEST_F(InstanceTest, StatementErrorsWithCodesAndPositions)
{
    struct Case {
        const char* text;
        int code;
        // Counted from the start of the whole row, earlier statements included. In "BS1 y =
        // 1;\nBS2 y = 2;" the first line takes 11 characters and the second y is 4 further on,
        // hence 15.
        int from;
        const char* message;
    };
    // A missing semicolon is reported at the end of the last accepted token, but a wrong token at
    // its own start. "R1 a b 10;" gives 6, right behind b, while "R1 ;" gives 3, where the
    // semicolon stands. An unknown name and one defined later are told apart: "R1 a b = q;" gives
    // code 7, "x = y;\ny = 1;" gives code 45. Each row must produce exactly one message, so a new
    // row should contain a single mistake with no consequences.
    const Case cases[] = {
        {"R1 a b 10;", 78, 6, "';' (semicolon) expected"},
        {"R1 a b = 1 @ 2;", 78, 10, "';' (semicolon) expected"},
        {"R1 ;", 87, 3, "Identifier expected"},
        {"R1 a, ;", 87, 6, "Identifier expected"},
        {"R1 - 5 = 1;", 87, 5, "Identifier expected"},
        {"B1 a = 1;", 94, 0,
         "The identifier first characters must specify the type of an element, block, or inductive coupling"},
        {"X1 > Q a, b = 1;", 92, 5, "Expected type of an element, block, or inductive coupling type expected"},
        {"X1 > 5;", 93, 5, "Identifier or '@' character expected"},
        {"1 = x;", 91, 0, "Zero number expected"},
        {"$", 79, 0, "'$' unexpected"},
        {"*:Title\nR1 a b = 1;", 89, 0, "Title (*:) should preceede the '*SYSTEM' statement"},
        {"DEFMAC 5;", 87, 7, "Identifier expected"},
        {"R1 a b = 1;\nDEFMAC L a;\nEO@;", 90, 12,
         "DEFMAC statement(s) should be the first statement in the *SYSTEM section"},
        {"BS1 y = 1;\nBS2 y = 2;", 19, 15, "Connection of block outputs is not allowed"},
        {"R1 a b = 1;\nBS1 y = 1;\nR2 BS1 0 = 1;", 17, 26, "Node identifier expected"},
        {"R1 a b = 1;\n@ RCF R1, b;", 18, 18, "Interface (node or branch Names) expected"},
        {"R1 a b = 1;\n@ SRC R1, b;", 18, 18, "Interface (node or branch Names) expected"},
        {"R1 a b = 1;\nC1 - R1 = 1;", 22, 12, "class Z element expected"},
        {"C1 a b = 1;\nR1 - C1 = 1;", 22, 17, "class Z element expected"},
        {"x = 1;\nR1 - x = 1;", 51, 12, "Element or branch identifier expected"},
        {"R1 a b = 1;\nL1 a b = 1;\nK1 R1 - L1;", 24, 27, "Element of type L (inductor or spring) expected"},
        {"L1 a b = 1;\nK1 L1 - x;", 27, 20, "Identifier of an element expected"},
        {"K1 5 - L1;", 87, 3, "Identifier expected"},
        {"BT1 y = ;", 95, 8, "Transfer block (type BT) specification expected"},
        {"BT1 y = -P1 (u);", 95, 8, "Transfer block (type BT) specification expected"},
        {"f / SIN / A = 1;\nBT1 y = f (u);", 31, 25, "Polynomial function expected"},
        {"BT1 y = 2 * P9 (u);", 8, 12, "Function 'P9' has not been defined"},
        {"BT1 y = 2 / 5 (u);", 87, 12, "Identifier expected"},
        {"BT1 y = 1;", 17, 9, "Node identifier expected"},
        {"BX1 y = u 1m;", 88, 10, "'AFTER' keyword expected"},
        {"BX1 y = u WAIT 1m;", 88, 10, "'AFTER' keyword expected"},
        {"BX1 y = u AFTER 1m LATE 0;", 88, 19, "'DEFAULT' keyword expected"},
        {"BH1 y = u EVERY 1m;", 88, 10, "'PERIOD' keyword expected"},
        {"BH1 y = u PERIOD 1m LATER 1;", 88, 20, "'SHIFT' keyword expected"},
        {"x = 1;\nx = 2;", 73, 7, "Identifier 'x' has been used already, please choose another one"},
        {"R1 a b = 1;\nR1 / POLY / 1;", 73, 12, "Identifier 'R1' has been used already, please choose another one"},
        {"x = y;\ny = 1;", 45, 4, "Reference to the identifier 'y' precedes its specification"},
        {"R1 a b = q;", 7, 9, "Identifier 'q' has not been defined"},
        {"f / FOO / A = 1;", 36, 4, "Identifier of a standard function expected"},
        {"f / SIN / Z = 1;", 37, 10, "'Z' is an unknown function parameter"},
        {"f / SIN / L1 = 1;", 37, 10, "'L1' is an unknown function parameter"},
        {"f / SIN / 1;", 38, 10, "Parameter specification expected"},
        {"f / SIN / FILE = x;", 49, 17, "Only TAB and TAB3D functions can read in data from an external file"},
        {"f / TAB / 0, 0, 1, 2, 3;", 43, 22, "Even number of arguments required for a TAB function"},
        {"f / TAB3D / 1, [0, 1];", 38, 12, "Parameter specification expected"},
        {"f / TAB3D / [0, 1], [0, 1];", 39, 20, "Expression or parameter specification expected"},
        {"f / TAB3D / [0, 1], 0, [0, 1, 2];", 41, 23, "The 3D function row contains 1 extra item(s)"},
        {"f / TAB3D / [0, 1, 2], 0, [0, 1];", 42, 26, "The 3D function row fails to contain 1 item(s)"},
        {"f / TAB3D / [0, 1], 0;", 40, 20, "The last row of the 3D tabular function expected"},
        {"f / POLY / [1, 2];", 39, 11, "Expression or parameter specification expected"},
        {"EVENT e(1.5) = 1;", 84, 8, "Integer constant expected"},
        {"EVENT e(-1) = 1;", 35, 8, "Number greater than or equal to zero expected"},
        {"EVENT 5 = 1;", 87, 6, "Identifier expected"},
        {"EVENT e = 1, 5 = 2;", 87, 13, "Identifier expected"},
        {"INTERVAL 5 = 1;", 87, 9, "Identifier expected"},
        {"SYSVAR a.b;", 87, 7, "Identifier expected"},
        {"SYSVAR 1.5;", 87, 7, "Identifier expected"},
        {"R1 a b = 1;\nSYSVAR b;", 4, 19,
         "The solved variable 'b' has been declared already, the repeated declaration is ignored"},
        {"R1 a b = 1;\nINIT R1 = 1;", 62, 17, "Invalid identifier in INIT statement"},
        {"C1 a b = 1;\nINIT I.C1 = 1;", 22, 17, "class Z element expected"},
        {"INIT 5 = 1;", 87, 5, "Identifier expected"},
        {"INIT q = 1;", 7, 5, "Identifier 'q' has not been defined"},
        {"@ NOPE a;", 52, 2, "Cannot find the text file of submodel 'NOPE.mod'"},
        {"@ BAD a;", 53, 2, "There are syntax errors in the submodel 'BAD' text file"},
        {"@ WARN a;", 5, 2, "Submodel 'WARN' gives rise to warnings"},
        {"@ 5 a;", 87, 2, "Identifier expected"},
        {"@ RCF a;", 55, 6, "Number of nodes differs from the number of poles of the submodel 'RCF'"},
        {"@ RCF a, b / Q = 1;", 56, 13, "Parameter has not been defined in the submodel 'RCF'"},
        {"@ RCF a, b / 1, 2, 3;", 57, 19,
         "Number of parameter values is larger than the number of external parameters of submodel 'RCF'"},
        {"@ SRC a, b;", 54, 6, "A node cannot be connected to a branch"},
        {"@ DRV n;\n@ DRV n;", 19, 15, "Connection of block outputs is not allowed"},
        {"R1 a b = 1;\n@ SRC I.R1, I.R1;", 54, 24, "A node cannot be connected to a branch"},
        {"@ RCF a, b / &parts;", 11, 14, "Invalid specification of the 'component' (use <catalog>.<component>)"},
        {"@ RCF a, b / &nocat.C1;", 13, 14, "Catalog file 'nocat' not found"},
        {"@ RCF a, b / &broken.C1;", 14, 14, "Catalog file 'broken' contains syntax errors"},
        {"@ RCF a, b / &parts.C9;", 12, 14, "Catalog 'parts' does not contain any model of the component 'C9'"},
        {"@ RCF a, b / &5;", 87, 14, "Identifier expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto system = ParseBody(c.text);
        // Has to be an assertion, since the next line reads the first message. A failure ends the
        // whole test, so the rows after it are not tried.
        ASSERT_EQ(system->messages.size(), 1u) << Messages(*system);
        const MessageRecord& message = system->messages[0];
        EXPECT_EQ(message.code, c.code);
        EXPECT_EQ(message.position.from, c.from);
        EXPECT_EQ(message.text, c.message);
    }
}

TEST(SystemGrammar, DroppedStatementLeavesNothingBehind)
{
    const auto system = ParseBody("BS1 y = 1;\nR1 a b = 1;\nR2 y c = q 10;\nR3 a d = 2;\n"
                                  "f / POLY / 1, 2 3;\nEVENT e1 = 1, e2 = 2 3, e3 = 4;\nSYSVAR s, 1.5;\n");
    // The first offset is 11 + 12 for the two good lines plus 10 for "R2 y c = q". The undefined q
    // is not reported, because the statement that used it is dropped before its names matter.
    EXPECT_EQ(Messages(*system), "78 ';' (semicolon) expected @33\n"
                                 "78 ';' (semicolon) expected @65\n"
                                 "78 ';' (semicolon) expected @89\n"
                                 "87 Identifier expected @111\n");
    std::vector<std::string> nodes;
    for (const NodeRecord* node : system->nodes)
        nodes.push_back(node->name);
    // Node c was named in the dropped R2 alone and has to vanish, and so does s from the broken
    // SYSVAR. Node y stays because BS1 declared it, and d gets the index after b as though R2 had
    // not been there.
    EXPECT_EQ(nodes, (std::vector<std::string>{"y", "a", "b", "d"}));
    // R2 also named y; dropping it must restore the usage that BS1 had set.
    EXPECT_EQ(system->nodes[0]->usage, NodeDriven);
    ASSERT_EQ(system->elements.size(), 2u);
    EXPECT_EQ(system->elements[1]->name, "R3");
    EXPECT_TRUE(system->functions.empty());
    EXPECT_TRUE(system->sysvars.empty());
    // An event is kept when it ends cleanly, even when a later one does not.
    ASSERT_EQ(system->events.size(), 1u);
    EXPECT_EQ(system->events[0]->name, "e1");
    // BS1, R1, R3 and e1. A dropped statement must leave this list too, or it would refer to
    // records that no longer exist.
    EXPECT_EQ(system->declarationOrder.size(), 4u);
    // Only the values of kept statements were compiled: 1, 1, 2 and 1.
    EXPECT_EQ(system->code.size(), 4u);
}

TEST(SystemGrammar, RecoveryAfterATitleLineAndTheEndOfTheBody)
{
    const auto titled = ParseBody("*:Title\nR1 a b = 1;\n*TR;");
    // A title line inside the body does not end the parsing: R1 behind it is still read. The body
    // ends at 20, where the "*" of "*TR" stands, after 8 characters of title line and 12 of
    // statement.
    EXPECT_EQ(titled->elements.size(), 1u);
    EXPECT_EQ(titled->bodyPosition, TextPosition(0, 20, 1, 0));

    // A statement cut off by the end of the body is dropped; the body ends at '*'.
    const auto cut = ParseBody("R1 a b = 1;\nR2 a b\n*TR;");
    // The message is placed behind b, at 12 + 6 = 18, while the body ends one later, at the "*"
    // after the line break.
    EXPECT_EQ(Messages(*cut), "78 ';' (semicolon) expected @18\n");
    EXPECT_EQ(cut->elements.size(), 1u);
    EXPECT_EQ(cut->bodyPosition.to, 19);
}

TEST(SystemGrammar, ExplicitTypesAndTheDefaultSecondNode)
{
    const auto system = ParseBody("P1 / POLY / 1, 1;\nW2 > L a = 1m;\nW3 > l b - c = 2m;\n"
                                  "W4 > K W2 - W3 = 0.5;\nW5 > BT y = P1 (a);\nW6 > BX z = y AFTER 1;\n");
    ASSERT_EQ(Messages(*system), "");
    // The letter W at the start of these names does not matter once a type follows ">". The type
    // is read ignoring case, as "l" for W3 shows.
    EXPECT_EQ(system->elements.size(), 2u);
    EXPECT_EQ(system->elements[0]->name, "W2");
    // Here too a single node is enough, with the reference node as the second terminal; this holds
    // with a written type as well as with one taken from the name.
    EXPECT_EQ(system->elements[0]->secondTerminal.ref, SymbolRef(skReference, 0));
    EXPECT_EQ(system->elements[1]->type, etL);
    ASSERT_EQ(system->couplings.size(), 1u);
    // The coupling checks its partners by their type and not by their names, so W2 and W3 are
    // accepted as inductors.
    EXPECT_EQ(system->couplings[0]->firstInductor.ref, SymbolRef(skElement, 0));
    ASSERT_EQ(system->blocks.size(), 1u);
    EXPECT_EQ(system->blocks[0]->type, btBT);
    EXPECT_EQ(system->delayBlocks.size(), 1u);
}

// A problem text that ends without "*END;" keeps its model; one syntax error
// at the end of its last token says that the text stops too early.
TEST(SystemGrammar, ProblemWithoutEnd)
{
    // The result is held by a pointer that frees it through SafeDeleter, so a failed assertion
    // further down does not leak the problem.
    std::unique_ptr<CProblemInfo, SafeDeleter> problem(
        ParseProblemText("*:No end\n*SYSTEM;\nR1 a b = 1;\nC1 b = 1u;\n", "noend.prb"));
    ASSERT_TRUE(problem);
    const CSystemInfo& system = *problem->system;
    ASSERT_EQ(system.messages.size(), 1u) << Messages(system);
    EXPECT_EQ(system.GetFatalCount(), 1);
    // "Unexpected end of file" stands at the end of the text.
    EXPECT_EQ(system.messages[0].code, msg::UnexpectedEndOfFile);
    // The lines take 9, 9, 12 and 11 characters, so 41 is the length of the text, with its last
    // line break.
    EXPECT_EQ(system.messages[0].position.from, 41);
    EXPECT_EQ(system.elements.size(), 2u);
    // The body starts behind "*SYSTEM;" and its line break, at 9 + 9 = 18, and without an end
    // statement it reaches to the end of the text.
    EXPECT_EQ(system.bodyPosition, TextPosition(18, 41, 3, 0));
}
