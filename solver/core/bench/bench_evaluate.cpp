// Throughput of the parameter pass that every Newton iteration runs twice:
// generated ladders of resistors whose values depend on a node voltage and
// diode-like sources, so that the pass also evaluates the derivative
// parameters of the formulation.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace {

// elements / 2 ladder sections of one resistor and one current source each.
std::string LadderText(int elements)
{
    std::string text = "*SYSTEM;\nis = 1e-14;\nvt = 0.025;\nE0 n0 = 1;\n";
    for (int i = 1; i <= elements / 2; ++i) {
        const std::string k = std::to_string(i);
        const std::string node = "n" + k;
        text += "R" + k + " n" + std::to_string(i - 1) + ", " + node + " = 1k*(1 + 0.01*SIN(" + node + "));\n";
        text += "J" + k + " " + node + ", 0 = is*(EXP(" + node + "/vt) - 1);\n";
    }
    return text + "*END;\n";
}

void EvaluateParameters(benchmark::State& state)
{
    CProblemInfo* problem = ParseProblemText(LadderText(static_cast<int>(state.range(0))), nullptr);
    std::ostringstream listing;
    qor_solver::COutput output(listing, false);
    {
        qor_solver::CSolverDatabase database(&output, problem);
        if (!database.Build()) {
            state.SkipWithError("the model does not build");
        } else {
            // Node voltages where the exponentials stay finite.
            for (qor_solver::DbSolvedVariable& variable : database.SolvedVariables())
                variable.value = 0.3;
            for (auto _ : state)
                benchmark::DoNotOptimize(database.EvaluateParameters());
            const auto parameters = static_cast<int64_t>(database.Parameters().size());
            state.SetItemsProcessed(state.iterations() * parameters);
            state.counters["parameters"] = static_cast<double>(parameters);
            state.counters["instructions"] = static_cast<double>(database.Instructions().size());
        }
    }
    problem->SafeDelete();
}

}  // namespace

BENCHMARK(EvaluateParameters)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);
