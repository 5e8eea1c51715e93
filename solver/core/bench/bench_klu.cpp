// The same matrices through KLU, for comparison: its numeric refactorization
// (pivot sequence and pattern reused), refactorization and solve, and full
// numeric factorization (pivot search, symbolic analysis done once). "Amd"
// is KLU's default ordering with its block triangular form; "Natural" keeps
// the given column order, as our solver does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <klu.h>

#include "solver/core/bench/BenchSystems.h"

namespace {

// Times one chosen KLU step on a generated matrix. KluStep builds the matrix and a Klu object
// whose constructor analyses and factors it, all before the timed loop, which then repeats Run
// with the same values. The analysis, the numeric factors and KLU's common block live in Klu and
// are shared by every iteration: a refactorization overwrites the factors in place, while Factor
// replaces them. The macro at the end registers each step for four matrix kinds.
enum class Step { Refactor, RefactorSolve, Factor };

class Klu {
public:
    Klu(const bench::CscMatrix& a, bool natural)
        : m_n(a.n), m_ap(a.columnStart), m_ai(a.rowIndex), m_ax(a.values), m_b(a.rhs)
    {
        // Must come first: the analysis and factorization read their settings from m_common.
        klu_defaults(&m_common);
        if (natural) {
            // Without this KLU could still permute the matrix into blocks, and the given order
            // would not hold. The two null permutations below stand for the identity.
            m_common.btf = 0;
            m_symbolic = klu_analyze_given(m_n, m_ap.data(), m_ai.data(), nullptr, nullptr, &m_common);
        } else {
            m_symbolic = klu_analyze(m_n, m_ap.data(), m_ai.data(), &m_common);
        }
        // A failed analysis or a singular matrix leaves m_numeric null, which Ok reports.
        if (m_symbolic)
            m_numeric = klu_factor(m_ap.data(), m_ai.data(), m_ax.data(), m_symbolic, &m_common);
    }
    ~Klu()
    {
        if (m_numeric)
            klu_free_numeric(&m_numeric, &m_common);
        if (m_symbolic)
            klu_free_symbolic(&m_symbolic, &m_common);
    }
    // The object owns the two KLU handles, so a copy would free them twice.
    Klu(const Klu&) = delete;
    Klu& operator=(const Klu&) = delete;

    bool Ok() const { return m_numeric != nullptr; }

    bool Run(Step step, const std::vector<double>& rhs)
    {
        switch (step) {
        case Step::Refactor:
            return klu_refactor(m_ap.data(), m_ai.data(), m_ax.data(), m_symbolic, m_numeric, &m_common);
        case Step::RefactorSolve:
            // klu_solve overwrites its right-hand side with the solution, so b is restored on each
            // run. The copy is timed, but it reuses the vector's storage.
            m_b = rhs;
            return klu_refactor(m_ap.data(), m_ai.data(), m_ax.data(), m_symbolic, m_numeric, &m_common) &&
                   klu_solve(m_symbolic, m_numeric, m_n, 1, m_b.data(), &m_common);
        case Step::Factor:
            // Frees the previous factors, or each iteration would leak one set.
            klu_free_numeric(&m_numeric, &m_common);
            m_numeric = klu_factor(m_ap.data(), m_ai.data(), m_ax.data(), m_symbolic, &m_common);
            return m_numeric != nullptr;
        }
        return false;
    }

    // Both counts include the diagonal: a ladder of 1000 has 1999 entries in each factor, so 3998.
    long FactorEntries() const { return m_numeric ? m_numeric->lnz + m_numeric->unz : 0; }

private:
    int m_n;
    std::vector<int> m_ap;
    std::vector<int> m_ai;
    std::vector<double> m_ax;
    std::vector<double> m_b;
    klu_common m_common{};
    klu_symbolic* m_symbolic = nullptr;
    klu_numeric* m_numeric = nullptr;
};

void KluStep(benchmark::State& state, const std::string& kind, bool natural, Step step)
{
    const bench::CscMatrix a = bench::MakeSystem(kind, static_cast<int>(state.range(0)));
    Klu klu(a, natural);
    if (!klu.Ok()) {
        state.SkipWithError("KLU cannot factor the system");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(klu.Run(step, a.rhs));
    // The actual size, which can differ from the argument: mna-interleaved at 1000 gives 833 nodes
    // and 166 currents, so 999.
    state.counters["n"] = a.n;
    state.counters["lu"] = static_cast<double>(klu.FactorEntries());
}

void KluRefactor(benchmark::State& state, const std::string& kind, bool natural)
{
    KluStep(state, kind, natural, Step::Refactor);
}
void KluRefactorSolve(benchmark::State& state, const std::string& kind, bool natural)
{
    KluStep(state, kind, natural, Step::RefactorSolve);
}
void KluFactor(benchmark::State& state, const std::string& kind, bool natural)
{
    KluStep(state, kind, natural, Step::Factor);
}

}  // namespace

// `order` only completes the benchmark's name, as in LadderAmd; `natural` selects the ordering, so
// the two must agree. Grid sizes are perfect squares, so rounding leaves them unchanged.
#define MORVEX_KLU_BENCH(function, order, natural)                                                        \
    BENCHMARK_CAPTURE(function, Ladder##order, std::string("ladder"), natural)                            \
        ->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);                                \
    BENCHMARK_CAPTURE(function, MnaInterleaved##order, std::string("mna-interleaved"), natural)          \
        ->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);                                \
    BENCHMARK_CAPTURE(function, MnaSourcesLast##order, std::string("mna-sources-last"), natural)         \
        ->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);                                \
    BENCHMARK_CAPTURE(function, Grid##order, std::string("grid"), natural)                                \
        ->Arg(1024)->Arg(4096)->Arg(10000)->Unit(benchmark::kMicrosecond)

MORVEX_KLU_BENCH(KluRefactor, Amd, false);
MORVEX_KLU_BENCH(KluRefactorSolve, Amd, false);
MORVEX_KLU_BENCH(KluFactor, Amd, false);
MORVEX_KLU_BENCH(KluRefactor, Natural, true);
MORVEX_KLU_BENCH(KluFactor, Natural, true);
