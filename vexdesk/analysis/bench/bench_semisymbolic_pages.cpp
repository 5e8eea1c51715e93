// The semisymbolic sheet with its three pages on a problem of 10^4
// statements and 10^2 response transforms: opening it, and the refresh of the
// time and frequency pages when they turn current. Linked into the sheet
// benchmark, whose main makes the application.

#include <benchmark/benchmark.h>

#include <string>

#include "language/Parser.h"
#include "vexdesk/analysis/SemisymbFreqPage.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/analysis/SemisymbTimePage.h"

namespace {

using namespace vexdesk;

// A resistor ladder with a capacitor every tenth rung; the transforms answer
// E1 at the capacitors, every fourth one the initial state instead, and the
// time and frequency sections print the first ten.
std::string ProblemText(int statements, int transforms)
{
    std::string text = "*: ladder\r\n*SYSTEM;\r\nE1 n0 = 1;\r\n";
    for (int i = 1; i < statements; ++i)
        text += (i % 10 == 0 ? "C" : "R") + std::to_string(i) + " n" + std::to_string(i - 1) + ", n" +
                std::to_string(i) + (i % 10 == 0 ? " = 1u;\r\n" : " = 1k;\r\n");
    text += "*PZ;\r\nTRAN ";
    for (int k = 1; k <= transforms; ++k)
        text += (k > 1 ? ", H" : "H") + std::to_string(k) + " = V.C" + std::to_string(10 * k) +
                (k % 4 == 0 ? " / INIT" : " / E1");
    text += ";\r\nRUN;\r\n*TRA;\r\nTIME 0 1m;\r\nPRINT ";
    for (int k = 1; k <= 10; ++k)
        text += (k > 1 ? ", STEP.H" : "STEP.H") + std::to_string(k % 4 == 0 ? k + 1 : k);
    text += ";\r\nRUN;\r\n*FRE;\r\nFREQ 1, 1MEG;\r\nPRINT ";
    for (int k = 1; k <= 10; ++k)
        text += (k > 1 ? ", MOD.H" : "MOD.H") + std::to_string(k % 4 == 0 ? k + 1 : k);
    return text + ";\r\nRUN;\r\n*END;\r\n";
}

struct Parsed {
    CProblemInfo* problem;
    Parsed() : problem(ParseProblemText(ProblemText(10000, 100), nullptr)) {}
    ~Parsed() { problem->SafeDelete(); }
};

void BM_OpenSemisymbolicGroupSheet(benchmark::State& state)
{
    const Parsed parsed;
    std::size_t rows = 0;
    for (auto _ : state) {
        CSemisymbSheet sheet(nullptr, parsed.problem, -2, -1);
        sheet.OnInitDialog();
        rows = sheet.freqPage->State().rows.size() + sheet.timePage->State().rows.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenSemisymbolicGroupSheet)->Unit(benchmark::kMillisecond);

// Argument 0 the time page, 1 the frequency page.
void BM_SemisymbolicPageTurnsCurrent(benchmark::State& state)
{
    const Parsed parsed;
    CSemisymbSheet sheet(nullptr, parsed.problem, -2, -1);
    sheet.OnInitDialog();
    const bool time = state.range(0) == 0;
    for (auto _ : state) {
        if (time)
            sheet.timePage->OnChildActivate();
        else
            sheet.freqPage->OnChildActivate();
    }
    state.counters["entries"] = static_cast<double>(time ? sheet.timePage->State().responseVariables.size()
                                                         : sheet.freqPage->State().rows.size());
}
BENCHMARK(BM_SemisymbolicPageTurnsCurrent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
