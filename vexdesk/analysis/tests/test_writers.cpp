/*
 * Checks the command text that the analysis writers produce from page data. Each test fills plain
 * page structs by hand, passes them to a writer and compares the whole result, so spaces, commas
 * and the order of the parts are all fixed here. Where a command needs symbol names, TestName is
 * handed in as the lookup callback. Tests share no state, but inside a test a page is often
 * changed step by step, so a later expectation also depends on the fields set before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexdesk/analysis/AnalysisWriters.h"

namespace vexdesk {
namespace {

// Fills only the text; the other fields of SourceValue keep their defaults.
SourceValue Value(const std::string& text)
{
    SourceValue value;
    value.text = text;
    return value;
}

// Names by index, as the system would give them.
std::string TestName(const SymbolRef& ref)
{
    // Only the index is looked at, not the kind, so a node and an element with the same index get
    // the same name. An index outside 0 to 3 gives "?", which the Lists test uses with index 9.
    static const char* const names[] = {"V.out", "I.R1", "C1", "RL"};
    return ref.index >= 0 && ref.index < 4 ? names[ref.index] : "?";
}

TEST(AnalysisWriters, RangeAndCount)
{
    struct Case {
        const char* from;
        const char* to;
        const char* text;
    };
    // A space separates the two bounds unless the second is empty or starts with a minus or a
    // parenthesis; then a comma is needed. With a plain space "0 -1" could be read as a
    // subtraction.
    for (const Case& c : std::vector<Case>{{"0", "2", "0 2"},
                                           {"0", "-1", "0, -1"},
                                           {"0", ".5", "0 .5"},
                                           {"0", "tmax", "0 tmax"},
                                           {"0", "(1+2)", "0, (1+2)"},
                                           {"1", "", "1, "}})
        EXPECT_EQ(RangeText(c.from, c.to), c.text) << c.from << " " << c.to;
    // Zero gives an empty suffix, so it adds nothing to the keyword: "PRINT" against "PRINT(200)"
    // in the Lists test.
    EXPECT_EQ(PrintCountText(0), "");
    EXPECT_EQ(PrintCountText(128), "(128)");
}

TEST(AnalysisWriters, TrByModeAndInitialValues)
{
    struct Case {
        // Printed when a row fails, since one expectation serves the whole table.
        const char* what;
        NonlinearAnalysisData page;
        int initialValues;
        const char* text;
    };
    // Leaves the mode at its default, so the "TR" rows also check that a fresh page is a transient
    // one.
    auto transient = [](const char* from, const char* to, bool infinite) {
        NonlinearAnalysisData page;
        page.timeFrom = Value(from);
        page.timeTo = Value(to);
        page.infinite = infinite;
        return page;
    };
    // The expected texts show 10 harmonics and 128 samples as the defaults that are left out of
    // the command.
    auto four = [](double harmonics, double samples, bool synth) {
        NonlinearAnalysisData page;
        page.mode = nmFourier;
        page.period = Value("1m");
        page.harmonics = harmonics;
        page.samples = samples;
        page.carried.synthesis = synth;
        return page;
    };
    NonlinearAnalysisData dc;
    dc.mode = nmStatic;
    // Each page starts as a copy of the one before: the sweep inherits the static mode, and the
    // stepped page inherits the swept range as well.
    NonlinearAnalysisData sweep = dc;
    sweep.sweeping = true;
    sweep.sweptName = "u";
    sweep.sweptFrom = Value("0");
    sweep.sweptTo = Value("10");
    NonlinearAnalysisData stepped = sweep;
    // The carried second variable follows the main range as name, count in parentheses, then
    // bounds: "RL (3) 1k 3k".
    stepped.carried = {"RL", "3", "1k", "3k", false};
    NonlinearAnalysisData steppedTr = transient("0", "1", false);
    steppedTr.carried = {"TIME", "5", "0", "-2", false};
    // The initial values change the keyword only for the quiescent point, where TR becomes DCTR.
    // FOUR arguments are positional: 256 samples stand third, so the default 10 harmonics must be
    // written before them, giving "FOUR 1m, 10, 256".
    const std::vector<Case> cases = {
        {"transient", transient("0", "1m", false), ivKeepLastSolution, "TR 0 1m"},
        {"negative end", transient("0", "-1", true), ivClearLastSolution, "TR 0, -1 INFINITE"},
        {"quiescent point", transient("0", "1", false), ivQuiescentPoint, "DCTR 0 1"},
        {"static", dc, ivKeepLastSolution, "DC"},
        {"sweep", sweep, ivKeepLastSolution, "DC u 0 10"},
        {"second variable kept", stepped, ivKeepLastSolution, "DC u 0 10 RL (3) 1k 3k"},
        {"second variable of TR", steppedTr, ivKeepLastSolution, "TR 0 1 TIME (5) 0, -2"},
        {"four defaults", four(10, 128, false), ivKeepLastSolution, "FOUR 1m"},
        {"four harmonics", four(20, 128, false), ivKeepLastSolution, "FOUR 1m, 20"},
        {"four samples", four(10, 256, false), ivKeepLastSolution, "FOUR 1m, 10, 256"},
        {"four synth kept", four(10, 128, true), ivKeepLastSolution, "FOUR 1m SYNTH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteTrCommand(c.page, c.initialValues), c.text) << c.what;
}

TEST(AnalysisWriters, FrequencyAndTimeScales)
{
    AcScaleData ac;
    ac.from = Value("1");
    ac.to = Value("1meg");
    EXPECT_EQ(WriteAcFreqCommand(ac), "FREQ 1 1meg");
    ac.linear = 1;
    EXPECT_EQ(WriteAcFreqCommand(ac), "FREQ /LIN 1 1meg");
    // The list now replaces the range, and the linear flag that is still set no longer adds /LIN.
    ac.mode = 1;
    ac.list = "1, 10, 100";
    EXPECT_EQ(WriteAcFreqCommand(ac), "FREQ = 1, 10, 100");

    TimeResponsesData time;
    EXPECT_EQ(WriteTimeCommand(time), "TIME");
    time.timeCode = 1;
    time.from = Value("0");
    time.to = Value("-1");
    EXPECT_EQ(WriteTimeCommand(time), "TIME 0, -1");
    // The bounds from the previous step are still filled in, but this code writes only the list.
    time.timeCode = 2;
    time.list = "1 2 3";
    EXPECT_EQ(WriteTimeCommand(time), "TIME = 1 2 3");

    FrequencyCharacteristicsData fre;
    fre.from = Value("10");
    fre.to = Value("1k");
    EXPECT_EQ(WriteCharacteristicsFreqCommand(fre), "FREQ");
    // Until this is set the bounds are ignored and a bare FREQ is written, although both are
    // already filled in.
    fre.userRange = 1;
    EXPECT_EQ(WriteCharacteristicsFreqCommand(fre), "FREQ 10 1k");
    // Here zero selects /LIN, the opposite sense to the linear flag of the AC page above.
    fre.scale = 0;
    EXPECT_EQ(WriteCharacteristicsFreqCommand(fre), "FREQ /LIN 10 1k");
    fre.mode = 1;
    fre.list = "5, 6";
    EXPECT_EQ(WriteCharacteristicsFreqCommand(fre), "FREQ = 5, 6");
}

TEST(AnalysisWriters, Lists)
{
    const std::vector<SymbolRef> selection = {{skNode, 0}, {skElementThrough, 1}};
    EXPECT_EQ(WritePrintCommand({}, 0, TestName), "PRINT");
    EXPECT_EQ(WritePrintCommand(selection, 0, TestName), "PRINT V.out, I.R1");
    EXPECT_EQ(WritePrintCommand(selection, 200, TestName), "PRINT(200) V.out, I.R1");
    EXPECT_EQ(WritePrintCommand({{skNode, 9}}, 0, TestName), "PRINT ?");

    const std::vector<InitialValueEntry> init = {{{skNode, 0}, Value("1")}, {{skNode, 2}, Value("-2.5")}};
    EXPECT_EQ(WriteInitCommand(init, TestName), "INIT V.out=1, C1=-2.5");
    EXPECT_EQ(WriteModifyCommand({{{skElement, 3}, Value("2k")}}, TestName), "MODIFY RL=2k");

    // The entries are written in vector order, not by index: index 4 comes out first as DAMP, then
    // index 2 as MAXIT.
    std::vector<IndexedValue> control(2);
    control[0].index = 4;
    control[0].value = Value("0.5");
    control[1].index = 2;
    control[1].value = Value("50");
    const std::vector<IndexedValue> none;
    // A null pointer and an empty list mean the same. HOLD comes before the control values and
    // takes a comma only when some follow.
    EXPECT_EQ(WriteRunCommand(nullptr, false), "RUN");
    EXPECT_EQ(WriteRunCommand(&none, false), "RUN");
    EXPECT_EQ(WriteRunCommand(&none, true), "RUN HOLD");
    EXPECT_EQ(WriteRunCommand(&control, false), "RUN DAMP=0.5, MAXIT=50");
    EXPECT_EQ(WriteRunCommand(&control, true), "RUN HOLD, DAMP=0.5, MAXIT=50");

    // K1 and K2 are written from their two texts, and the final true adds COEF to K2. K3 has empty
    // texts, so its name comes from the symbol through the callback.
    std::vector<TransformRecord> transforms = {{"K1", {skNone, 0}, "out", "in", false},
                                               {"K2", {skAmbiguous, 0}, "V.2", "E1", true},
                                               {"K3", {skNode, 0}, "", "", false}};
    EXPECT_EQ(WriteTranCommand({}, TestName), "TRAN");
    EXPECT_EQ(WriteTranCommand(transforms, TestName), "TRAN K1=out/in, K2=V.2/E1 COEF, K3=V.out");
}

TEST(AnalysisWriters, ResponseAndCharacteristicOutputs)
{
    TimeResponsesData time;
    time.rows = {"H1", "H2", "H3"};
    // The first flag of a pair selects PRINT and the second SYMB. With no flag set the result is
    // empty rather than a bare keyword.
    time.responses = {{false, false}, {false, false}, {false, false}};
    EXPECT_FALSE(HasResponseOutputs(time));
    EXPECT_EQ(WriteResponseOutputCommand(time, 0), "");
    EXPECT_EQ(WriteResponseOutputCommand(time, -1), "");
    time.responses = {{true, false}, {false, true}, {true, true}};
    EXPECT_TRUE(HasResponseOutputs(time));
    EXPECT_EQ(WriteResponseOutputCommand(time, 0), "PRINT H1, H3");
    EXPECT_EQ(WriteResponseOutputCommand(time, 50), "PRINT(50) H1, H3");
    // A count of -1 asks for the SYMB list, while zero or more asks for PRINT.
    EXPECT_EQ(WriteResponseOutputCommand(time, -1), "SYMB H2, H3");

    FrequencyCharacteristicsData fre;
    fre.rows = {"K1", "k2"};
    EXPECT_FALSE(HasCharacteristicOutputs(fre));
    EXPECT_EQ(WriteCharacteristicsPrintCommand(fre, 0), "");
    fre.forms.Insert("K1", 0x3);
    // The row is spelled "k2", so the lookup has to ignore case, while the output keeps the
    // spelling of the row: "SLO.k2".
    fre.forms.Insert("K2", 0x80);
    EXPECT_TRUE(HasCharacteristicOutputs(fre));
    EXPECT_EQ(WriteCharacteristicsPrintCommand(fre, 0), "PRINT MOD.K1, DB.K1, SLO.k2");
    EXPECT_EQ(PrintPointsOf(501), 0);
    // The fraction is dropped, not rounded up to 201.
    EXPECT_EQ(PrintPointsOf(200.7), 200);
}

}  // namespace
}  // namespace vexdesk
