// The runs between RUN and the analysis objects: for TR and AC the optimiser
// loop, the TR modes with the stepping of a second variable, the framing of
// the result tables and the HOLD series that gather several runs into one;
// for PZ, TRA and FRE the launch of their analyses.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "language/SectionCommands.h"
#include "solver/app/AcAnalysis.h"
#include "solver/app/NonlinearAnalysis.h"
#include "solver/app/OperatorResponses.h"
#include "solver/app/PolesZeros.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

// The points of a HOLD series or an AC run whose PRINT gave no count.
constexpr int DefaultPointCount = 501;

// The print step of a linear table of count points. A single point is the
// start alone: its step reaches past the end, and nothing is divided by 0.
double LinearPrintStep(double start, double end, int count)
{
    if (count <= 0)
        return 0.0;
    if (count == 1)
        return 2.0 * (end - start);
    return (end - start) / (count - 1);
}

// The factor between the points of a logarithmic table.
double LogarithmicPrintStep(double start, double end, int count)
{
    if (count <= 1)
        return (end / start) * (end / start);
    return std::pow(end / start, 1.0 / (count - 1));
}

// The start of a HOLD series at its first RUN and the restart of its table at
// every RUN of it; the first RUN without HOLD becomes the series' last.
// printStep gives the table's step once the point count is final.
template <class Step>
void ContinueHoldSeries(COutput& output, RunState& run, bool hold, bool linear, Step printStep)
{
    if (hold && run.holdState == 0) {
        run.holdState = 1;
        run.heldStarts.clear();
        if (run.desired.size() > 1) {
            output.WriteMessage(4);
            run.desired.resize(1);
        }
        if (run.pointCount == 0)
            run.pointCount = DefaultPointCount;
        output.BeginResponseTable(&run.heldValues, run.start, printStep(), 1, linear);
    }
    if (run.holdState == 1) {
        output.RestartResponseTable(run.start);
        if (!hold)
            run.holdState = 2;
    }
}

// The line before a table of several runs that names what they started
// from: prefix and the start where all runs share it, otherwise the start of
// each group of consecutive runs that share one ("run 1: ...; runs 2 to 3:
// ..."). Empty where no run names its start.
std::string DescribeHeldStarts(const std::string& prefix, const std::vector<std::string>& starts)
{
    if (std::all_of(starts.begin(), starts.end(), [](const std::string& start) { return start.empty(); }))
        return {};
    if (std::all_of(starts.begin(), starts.end(), [&](const std::string& start) { return start == starts.front(); }))
        return prefix + starts.front() + "\n";
    std::string text = prefix;
    for (std::size_t first = 0; first < starts.size();) {
        std::size_t last = first;
        while (last + 1 < starts.size() && starts[last + 1] == starts[first])
            ++last;
        text += first == 0 ? "" : "; ";
        text += first == last ? "run " + std::to_string(first + 1)
                              : "runs " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
        text += ": " + (starts[first].empty() ? std::string("not named") : starts[first]);
        first = last + 1;
    }
    return text + "\n";
}

// The end of a HOLD series: one column per run of the one listed variable,
// after which the variable is listed alone again. Before its heading, as
// before that of a single run's table, the lines that say how the system was
// ordered and what the runs started from.
void ListHoldSeries(COutput& output, IHeaderInterface& header, RunState& run, int width, const std::string& title,
                    const std::string& before)
{
    output.WriteText(before);
    run.heldStarts.clear();
    if (!run.desired.empty()) {
        const DesiredVariable first = run.desired.front();
        const std::size_t points = static_cast<std::size_t>(std::max(run.pointCount, 1));
        const std::size_t runs = run.heldValues.size() / points;
        run.desired.assign(runs, first);
        for (std::size_t r = 0; r < runs; ++r) {
            run.desired[r].number = static_cast<int32_t>(r + 1);
            run.desired[r].value = UnsetValue;
        }
        output.WriteTableHeading(header, run.desired, true, true, title);
        output.WriteResponseTable(width, run.heldValues, run.start, run.end, run.pointCount, true, false);
        DesiredVariable alone = first;
        alone.number = 0;
        alone.value = UnsetValue;
        run.desired.assign(1, alone);
    } else {
        output.WriteTableHeading(header, run.desired, true, true, title);
    }
    run.holdState = 0;
}

GoalReach ReachOfRun(const RunState& run, bool ac)
{
    if (ac)
        return {run.start, run.end, " Hz", {}};
    switch (run.trMode) {
    case trTr:
    case trDcTr:
        return {run.start, run.infinite ? HUGE_VAL : run.end, " s", {}};
    case trDcSweep:
        return {run.start, run.end, "", {}};
    case trFour:
        // The analysed period follows the end of the transient.
        return {run.end, run.end + run.period, " s", {}};
    case trDc:
        return {0.0, 0.0, " s", "DC; computes a static solution, at no time"};
    default:
        return {0.0, 0.0, " s", "no run of the section computes a response"};
    }
}

}  // namespace

std::string CCommunicator::ListUnreachedGoals(ICommDataInterface& data, const GoalReach& reach)
{
    const CProblemInfo* problem = data.GetProblem();
    const bool sweep = reach.unit == " Hz";
    // The optimiser's sweep stops a little beyond its end.
    const double last = sweep ? reach.last * SweepEndAllowance : reach.last;
    const double tolerance = 1e-9 * std::max({1.0, std::fabs(reach.first), std::fabs(last)});
    // Six significant digits, as the listing's error norm.
    const auto at = [&reach](double value) { return utils::ToString(value) + reach.unit; };
    std::string first;
    for (std::size_t i = 0; i < m_desiredOutputs.size(); ++i) {
        const DesiredOutput& goal = m_desiredOutputs[i];
        std::string why;
        if (!reach.none.empty())
            why = reach.none;
        else if (sweep && (goal.argument < reach.first - tolerance || goal.argument > last + tolerance))
            why = "it lies outside the sweep, " + at(reach.first) + " to " + at(reach.last);
        else if (goal.argument < reach.first - tolerance)
            why = "it lies before the start of the run, " + at(reach.first);
        else if (goal.argument > last + tolerance)
            why = "it lies after the end of the run, " + at(reach.last);
        else if (i >= m_recordedOutputs.size())
            why = "the run ended at " + at(data.GetIndependentVariableValueRef()) + ", before it";
        else
            continue;
        std::string name;
        if (goal.goal)
            goal.goal->GetName(name, problem ? problem->system : nullptr);
        const std::string text = "The OPTIMIZE goal " + name + " = " + utils::ToString(goal.target) + " at " +
                                 at(goal.argument) + " is not reached: " + why + "; the error norm is undefined";
        m_output->WriteWarningText("?Warning: " + text + "\n");
        if (first.empty())
            first = text;
    }
    return first;
}

void CCommunicator::RunNonlinear(const std::string& title, bool hold) { RunWithOptimiser(title, hold, false); }

void CCommunicator::RunAc(const std::string& title, bool hold) { RunWithOptimiser(title, hold, true); }

void CCommunicator::RunWithOptimiser(const std::string& title, bool hold, bool ac)
{
    const auto runOnce = [&] {
        if (ac)
            SweepFrequency(title, hold);
        else
            RunTrModes(title, hold);
    };
    const IOptimCommand* optimisation = m_run.optimisation;
    if (!optimisation) {
        runOnce();
        return;
    }
    if (!IsConnected()) {
        m_output->WriteWarningText("? Warning: not in communication mode, ignoring OPTIMIZE command.\r\n");
        runOnce();
        return;
    }
    m_desiredOutputs.clear();
    m_nextDesiredOutput = 0;
    m_recordedOutputs.clear();
    for (int i = 0, n = optimisation->GetGoalCount(); i < n; ++i) {
        const IOptimValue* goal = optimisation->GetGoal(i);
        m_desiredOutputs.push_back(
            {Evaluate(goal->argument), Evaluate(goal->target), Evaluate(goal->weight), goal, i});
    }
    std::stable_sort(m_desiredOutputs.begin(), m_desiredOutputs.end(),
                     [](const DesiredOutput& a, const DesiredOutput& b) { return a.argument < b.argument; });
    ResetSolvedVariables();
    // Every evaluation starts from the same reset state.
    const std::vector<DbSolvedVariable> saved = m_database->GetSolvedStates();
    ICommDataInterface& data = static_cast<INonlinearInterface&>(*m_database);
    m_evaluationFailure.clear();
    m_unreachedGoal.clear();
    const GoalReach reach = ReachOfRun(m_run, ac);
    while (OptimisationCommandLoop(data, *m_output, *optimisation)) {
        // An optimiser explores bad points: the failure of one is listed and
        // counted, the optimiser hears of it and goes on.
        m_evaluationFailure = ContainFailure(runOnce);
        // A goal the run did not stop at has no output: an error of 0 in
        // its place would end the optimiser's search at once.
        if (m_evaluationFailure.empty())
            m_unreachedGoal = ListUnreachedGoals(data, reach);
        m_database->SetSolvedStates(saved);
    }
}

void CCommunicator::RunTrModes(const std::string& title, bool hold)
{
    m_database->ResetDelayBlocks();
    m_database->AdvanceRandomSources(m_run.start);
    if (m_database->GetSweepParameter().kind == -1) {
        switch (m_run.trMode) {
        case trDc:
            RunStatic(title);
            break;
        case trTr:
        case trDcTr:
        case trDcSweep:
            RunTransient(title, hold);
            break;
        case trFour:
            if (m_run.synthesis)
                RunTransient(title, hold);
            else
                RunFourier(title);
            break;
        default:
            break;
        }
        return;
    }
    const int count = m_run.secondCount;
    // Every run's table is held until the last: their size is checked first.
    CheckTable(m_run.pointCount > 0 ? m_run.pointCount : DefaultPointCount, count);
    // One value needs no step; it must not come from a division by zero.
    const double step = count > 1 ? (m_run.secondEnd - m_run.secondStart) / (count - 1) : 0.0;
    // A series of its own: a HOLD series still running ends here unlisted,
    // or its runs would stand in this table under the stepped values' names.
    EndHoldSeriesUnlisted();
    double& cell = m_database->GetSweepParameterValueRef();
    const bool remembered = !m_run.desired.empty();
    const DesiredVariable first = remembered ? m_run.desired.front() : DesiredVariable{};
    // Each run goes on from the one before it: its table names that start.
    const std::string startState = m_startState;
    const std::string initOver = m_initOver;
    for (int r = 0; r < count; ++r) {
        cell = m_run.secondStart + r * step;
        if (r > 0) {
            AdvanceProgress(1);
            m_startState = DescribeNonlinearEnd();
            m_initOver.clear();
        }
        RunTransient(title, true);
    }
    m_startState = startState;
    m_initOver = initOver;
    const std::string starts = DescribeHeldStarts("Transient start: ", m_run.heldStarts);
    m_run.heldStarts.clear();
    m_run.desired.clear();
    if (remembered) {
        for (int r = 0; r < count; ++r) {
            cell = m_run.secondStart + r * step;
            DesiredVariable copy = first;
            copy.number = r + 1;
            copy.value = cell;
            m_run.desired.push_back(copy);
        }
    }
    IHeaderInterface& header = static_cast<INonlinearInterface&>(*m_database);
    const int width = header.GetLineWidth();
    m_output->WriteText(starts);
    m_output->WriteTableHeading(header, m_run.desired, true, true, title);
    m_output->WriteResponseTable(width, m_run.heldValues, m_run.start, m_run.end, m_run.pointCount, true, false);
    m_output->WriteTableEnd(width, true, nullptr);
    m_run.holdState = 0;
    // The next RUN lists the variable itself again, not its numbered copies.
    m_run.desired.clear();
    if (remembered) {
        DesiredVariable alone = first;
        alone.number = 0;
        alone.value = UnsetValue;
        m_run.desired.push_back(alone);
    }
}

void CCommunicator::RunStatic(const std::string& title)
{
    INonlinearInterface& nonlinear = *m_database;
    IntegrationStatistics& statistics = m_database->GetIntegrationStatistics();
    CNonlinearAnalysis analysis(m_output, &nonlinear, this, &statistics, m_options->debug);
    IHeaderInterface& header = nonlinear;
    // A static solution is no run of a HOLD series: as a Fourier analysis
    // does, it ends one left open, whose store would otherwise take its point.
    if (m_run.holdState != 0)
        EndHoldSeriesUnlisted();
    m_output->WriteText(DescribeColumnOrder(analysis.GetColumnOrderChoice()));
    m_output->WriteTableHeading(header, m_run.desired, false, true, title);
    m_staticFound = analysis.SolveStatic(true, m_run.desired);
    if (m_staticFound)
        m_output->WriteTableEnd(header.GetLineWidth(), false, &statistics);
}

void CCommunicator::RunTransient(const std::string& title, bool hold)
{
    INonlinearInterface& nonlinear = *m_database;
    IHeaderInterface& header = nonlinear;
    IntegrationStatistics& statistics = m_database->GetIntegrationStatistics();
    CNonlinearAnalysis analysis(m_output, &nonlinear, this, &statistics, m_options->debug);
    RunState& run = m_run;
    if (!(run.start < run.end)) {
        m_output->WriteMessage(29);
        return;
    }
    // Refused before its table: a run whose steps cannot be bounded lists no
    // point.
    if (!analysis.StepLimitsFit())
        return;
    const bool infinite = run.infinite || m_options->infinite;
    if (run.trMode != trFour) {
        CheckEndlessRunCanStop(infinite);
        CheckTable(run.pointCount, static_cast<int64_t>(run.desired.size()));
    }
    const int width = header.GetLineWidth();
    ContinueHoldSeries(*m_output, run, hold, true,
                       [&run] { return LinearPrintStep(run.start, run.end, run.pointCount); });
    // A run from rest lists 0 where a source holds a node: say so.
    const bool namesStart = run.trMode == trTr || run.trMode == trDcTr;
    if (run.holdState != 0 && run.trMode != trFour)
        run.heldStarts.push_back(namesStart ? DescribeTransientStart() : std::string());
    if (run.holdState == 0 || run.trMode == trFour) {
        if (run.trMode == trFour) {
            run.holdState = 0;
            run.heldValues.clear();
        }
        if (!GetActiveOptimisation()) {
            m_output->WriteText(DescribeColumnOrder(analysis.GetColumnOrderChoice()));
            if (namesStart)
                m_output->WriteText("Transient start: " + DescribeTransientStart() + "\n");
            m_output->WriteTableHeading(header, run.desired, true, true, title);
            m_output->BeginResponseTable(nullptr, run.start, LinearPrintStep(run.start, run.end, run.pointCount),
                                         static_cast<int>(run.desired.size()), true);
        }
    }
    const auto closeTable = [&] {
        if (run.holdState == 0 && !GetActiveOptimisation())
            m_output->WriteTableEnd(width, true, &statistics);
    };
    try {
        switch (run.trMode) {
        case trTr:
            analysis.SetFreshStart(m_freshValues);
            m_freshValues = false;
            analysis.Integrate(run.start, run.end, run.pointCount, true, infinite, run.desired);
            break;
        case trDcTr:
            // A start that was not found is no point to integrate from, nor
            // to list.
            if (analysis.SolveStatic(false, run.desired))
                analysis.Integrate(run.start, run.end, run.pointCount, true, infinite, run.desired);
            break;
        case trDcSweep:
            analysis.Integrate(run.start, run.end, run.pointCount, false, infinite, run.desired);
            break;
        case trFour:
            RunFourier(title);
            break;
        default:
            break;
        }
        if (run.holdState == 2 && !GetActiveOptimisation())
            ListHoldSeries(*m_output, header, run, width, title,
                           DescribeColumnOrder(analysis.GetColumnOrderChoice()) +
                               DescribeHeldStarts("Transient start: ", run.heldStarts));
    } catch (...) {
        closeTable();
        throw;
    }
    closeTable();
}

void CCommunicator::SweepFrequency(const std::string& title, bool hold)
{
    IAcInterface& acInterface = *m_database;
    IHeaderInterface& header = acInterface;
    CAcAnalysis analysis(*m_output, acInterface, *this);
    RunState& run = m_run;
    if (run.pointCount == 0)
        run.pointCount = DefaultPointCount;
    SweepRange range{run.start, run.end, static_cast<std::uint32_t>(std::max(run.pointCount, 0)), run.valueList};
    if (!(run.start < run.end)) {
        m_output->WriteMessage(29);
        return;
    }
    const bool logarithmic = run.frequencyMode == fmRange;
    if (logarithmic)
        CheckLogarithmicRange(run.start, run.end);
    CheckTable(run.frequencyMode == fmList ? static_cast<int64_t>(run.valueList.size()) : run.pointCount,
               static_cast<int64_t>(run.desired.size()));
    const int width = header.GetLineWidth();
    ContinueHoldSeries(*m_output, run, hold, !logarithmic, [&run, logarithmic] {
        return logarithmic ? LogarithmicPrintStep(run.start, run.end, run.pointCount)
                           : LinearPrintStep(run.start, run.end, run.pointCount);
    });
    const bool listing = !IsConnected() || !GetActiveOptimisation();
    if (run.holdState != 0)
        run.heldStarts.push_back(m_valuesState);
    if (run.holdState == 0 && listing) {
        // The sweep is linear about what the solved variables hold.
        m_output->WriteText("Linearised at " + m_valuesState + "\n");
        m_output->WriteText(DescribeColumnOrder(analysis.GetColumnOrderChoice()));
        m_output->WriteTableHeading(header, run.desired, true, true, title);
    }
    const auto closeTable = [&] {
        // An AC sweep has no integration statistics to list.
        if (run.holdState == 0 && listing)
            m_output->WriteTableEnd(width, true, nullptr);
    };
    try {
        analysis.Sweep(range, run.frequencyMode, run.desired, title);
        if (run.holdState == 2 && !GetActiveOptimisation())
            ListHoldSeries(*m_output, header, run, width, title,
                           DescribeHeldStarts("Linearised at ", run.heldStarts) +
                               DescribeColumnOrder(analysis.GetColumnOrderChoice()));
    } catch (...) {
        closeTable();
        throw;
    }
    closeTable();
}

void CCommunicator::RunPolesZeros(const std::string& title)
{
    CPzAnalysis analysis(*m_output, static_cast<ITranInterface&>(*m_database));
    m_database->EvaluateParameters();
    m_output->WriteText("\n$  " + title + "\n\n");
    for (const DesiredVariable& variable : m_run.desired)
        analysis.PolesZerosOfFunction(variable.index);
    WarnSystemSubstitutes();
}

void CCommunicator::WarnSystemSubstitutes()
{
    // Sites that read alike are one warning, as in a table.
    std::set<std::string> written;
    for (const SubstitutedValue& substituted : m_database->FindAcSubstitutedValues({}))
        if (written.insert(substituted.text).second)
            m_output->WriteWarning(substituted.text);
}

void CCommunicator::RunTimeResponses(const std::string& title)
{
    CheckTable(m_run.timeMode == tmList ? static_cast<int64_t>(m_run.valueList.size()) : m_run.pointCount,
               static_cast<int64_t>(m_run.responseRequests.size()));
    CResponseAnalysis analysis(*m_output, static_cast<ITimeFreqCharInterface&>(*m_database), *this);
    const SweepRange range{m_run.start, m_run.end, static_cast<std::uint32_t>(std::max(m_run.pointCount, 0)),
                           m_run.valueList};
    analysis.TimeResponses(range, m_run.timeMode, m_run.responseRequests, m_run.semisymbolicRequests, title);
    WarnSystemSubstitutes();
}

void CCommunicator::RunFrequencyResponses(const std::string& title)
{
    CheckTable(m_run.frequencyMode == fmList ? static_cast<int64_t>(m_run.valueList.size()) : m_run.pointCount,
               static_cast<int64_t>(m_run.desired.size()));
    CResponseAnalysis analysis(*m_output, static_cast<ITimeFreqCharInterface&>(*m_database), *this);
    const SweepRange range{m_run.start, m_run.end, static_cast<std::uint32_t>(std::max(m_run.pointCount, 0)),
                           m_run.valueList};
    analysis.FrequencyResponseOfFunction(range, m_run.frequencyMode, m_run.desired, title);
    WarnSystemSubstitutes();
}

}  // namespace qor_solver
