/*
 * Measures filling the identifier tree, counting identifiers and checking a statement before it is
 * inserted, all on a generated problem text. The first two parse the text once ahead of the timed
 * loop and keep the result alive through Parsed. The insert check is handed only text and an
 * offset, so whatever parsing it does is part of its time.
 */
#include "vexdesk/statements/IdentifierPicker.h"
#include "vexdesk/statements/StatementCheck.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <string>

#include "language/Parser.h"
#include "language/ParseResults.h"
#include "vexdesk/ui/TreeListModel.h"

namespace {

// n statements, half resistors in a chain and half described definitions;
// after the end every resistor gets a description line.
std::string LargeProblem(int n)
{
    // For n = 2 the system holds R0 between n0 and n1 and the definition g0, and the line
    // describing R0 follows *END.
    std::string text = "*SYSTEM;\r\n";
    for (int i = 0; i < n / 2; ++i) {
        const std::string k = std::to_string(i);
        text += "R" + k + " n" + k + ", n" + std::to_string(i + 1) + " = 1k;\r\n";
        text += "g" + k + " = " + k + "; :: gain of stage " + k + "\r\n";
    }
    // The ":#" occurs once in the text, and BM_InsertCheck searches for it to find its insertion
    // point.
    text += ":#\r\n*END;\r\n";
    for (int i = 0; i < n / 2; ++i)
        text += ":: R" + std::to_string(i) + " resistor of stage " + std::to_string(i) + "\r\n";
    return text;
}

struct Parsed {
    std::string text;
    CProblemInfo* problem;
    explicit Parsed(int n) : text(LargeProblem(n)), problem(ParseProblemText(text, "large.prb")) { problem->AddRef(); }
    ~Parsed()
    {
        problem->SafeDelete();
        problem->Release();
    }
};

// Mode 5 offers every definition and element: 10^4 rows with descriptions.
void BM_PickerFill(benchmark::State& state)
{
    Parsed parsed(static_cast<int>(state.range(0)));
    const CSystemInfo& system = *parsed.problem->system;
    // Reported with the timing, so a run shows whether the rows really had descriptions to carry.
    state.counters["descriptions"] = static_cast<double>(system.itemDescriptions.size());
    for (auto _ : state) {
        // A new tree each pass means every fill starts from an empty root.
        vexdesk::CTreeListModel tree;
        vexdesk::FillIdentifierTree("", system, system, tree.GetRootItem(), 0, INT_MAX,
                                    vexdesk::picker::EvaluatedVariables, tree);
        benchmark::DoNotOptimize(tree.GetItemCount());
    }
}
BENCHMARK(BM_PickerFill)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CountIdentifiers(benchmark::State& state)
{
    Parsed parsed(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            vexdesk::CountIdentifiers(parsed.problem->system, vexdesk::picker::BranchesAndElements, INT_MAX));
}
BENCHMARK(BM_CountIdentifiers)->Arg(10000)->Unit(benchmark::kMillisecond);

// One parse of the candidate with the statement at the end of the system.
void BM_InsertCheck(benchmark::State& state)
{
    vexdesk::StatementCheckInput input;
    input.base = LargeProblem(static_cast<int>(state.range(0)));
    input.offset = static_cast<int>(input.base.find(":#"));
    // For n = 10000 the generated resistors end at R4999, so this name is new, while
    // undefined_value is defined nowhere in the text.
    input.statement = "R99999 n0, 0 = undefined_value * 2;";
    for (auto _ : state)
        benchmark::DoNotOptimize(vexdesk::FindBlockingMessage(input).found);
}
BENCHMARK(BM_InsertCheck)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
