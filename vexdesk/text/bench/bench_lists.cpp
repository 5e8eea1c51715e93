/*
 * Times how fast two list contents, one of messages and one of expressions, are filled into their
 * models. Each benchmark builds its data before the timed loop, so that only the Update or
 * SetSystemInfo calls count. The two message benchmarks differ in whether the source alternates
 * between calls or stays the same.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "vexdesk/text/ErrorList.h"
#include "vexdesk/text/ExpressionDialog.h"

using namespace vexdesk;

namespace {

// A parse result filled with count messages directly, without running the parser; tag makes the
// texts of two systems of equal size differ.
class MessageSystem : public CSystemInfo {
public:
    MessageSystem(int count, const std::string& tag) : CSystemInfo("#main")
    {
        for (int i = 0; i < count; ++i)
            messages.Append({TextPosition(0, 0, i + 1, i % 50), 0, "Error: message " + std::to_string(i) + tag});
    }
};

// Every refill brings other messages: all rows are built again.
void ErrorListRefill(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    MessageSystem first(count, "a"), second(count, "b");
    const std::vector<std::string> lines(count, std::string(60, 'x'));
    const auto lineText = [&](int line) { return lines[line - 1]; };
    CTreeListModel list(TLS_HEADER);
    CErrorListContent content;
    bool flip = false;
    for (auto _ : state) {
        // The first call shows second, the next one first, and so on: no two calls in a row bring
        // the same messages.
        content.Update(list, flip ? &first : &second, count / 2, lineText);
        flip = !flip;
    }
}
BENCHMARK(ErrorListRefill)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same parse again: the rows stay, the selection moves.
void ErrorListUnchanged(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    MessageSystem system(count, "");
    const std::vector<std::string> lines(count, std::string(60, 'x'));
    const auto lineText = [&](int line) { return lines[line - 1]; };
    CTreeListModel list(TLS_HEADER);
    CErrorListContent content;
    int current = 0;
    // The selection runs from 0 to count - 1 and then starts over.
    for (auto _ : state)
        content.Update(list, &system, current++ % count, lineText);
}
BENCHMARK(ErrorListUnchanged)->Arg(10000)->Unit(benchmark::kMillisecond);

// A flat model of n elements refilled at a caret in its middle.
void ExpressionRefill(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string text = "*:generated\n*SYSTEM;\n";
    // The elements form a chain, each sharing a node with the next: "R0 n0, n1 = 1;", then "R1 n1,
    // n2 = 1;".
    for (int i = 0; i < count; ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i) + ", n" + std::to_string(i + 1) + " = 1;\n";
    text += "*END;\n";
    CMemoryParserHost host;
    // Declared after the host it points to, so that it is destroyed first.
    CParserHostScope scope(&host);
    CProblemInfo* problem = ParseProblemText(text, nullptr);
    CTreeListModel variables(TLS_HEADER), functions;
    {
        // The block ends the life of content before SafeDelete gives up the problem whose system
        // it was handed.
        CExpressionContent content;
        for (auto _ : state)
            content.SetSystemInfo(variables, functions, problem->system, static_cast<int>(text.size() / 2));
        state.counters["rows"] = variables.GetItemCount();
    }
    problem->SafeDelete();
}
BENCHMARK(ExpressionRefill)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
