/*
 * Executes a problem's commands one after another. Set-up commands store their choices in m_run
 * and in the database, and a RUN command starts the analysis that the last section start selected,
 * using whatever those commands left there; the plain form of TR solves at once without a RUN.
 * Each command runs inside ContainFailure, so a failing command ends alone, while a user interrupt
 * or a listing error ends the whole sequence. Beside the numbers, a few strings record in words
 * where the present solved values came from, so that a transient's start can be described.
 * Progress is measured against a count of runs made before the first command.
 */
#include "solver/app/RunController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "language/ParseResults.h"
#include "language/SectionCommands.h"
#include "language/Vocabulary.h"
#include "solver/app/ProgressSink.h"
#include "solver/app/SolverOptions.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/MathError.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SolverMessages.h"

namespace qor_solver {

namespace {

// RUN parameter index of HOLD; the others name computation-control parameters.
constexpr int32_t HoldParameter = 18;
// A parameter table's maximum for a value without an upper limit.
constexpr double NoUpperLimit = 1e300;
// Entity-entry state of an operator function whose poles and zeros are known.
constexpr int EntityPolesZerosKnown = 2;

const char* const NoMemoryText = "Not enough memory for the run";
// An evaluation failure's own report is in the listing already.
const char* const EvaluationFailedText = "The evaluation failed; the listing tells why";

// The shortest text that reads back as the value, as a RUN command would
// write it ("200", "1e-15").
std::string ShortestText(double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 leave room and the result's
    // error code is not consulted. to_chars writes no terminating zero, which is why the string is
    // built up to result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A number written as a count: truncated toward zero; the fallback when the
// value was not written or does not fit.
int32_t TruncatedCount(double value, int32_t fallback)
{
    // The bounds are compared as doubles, which hold them exactly, one beyond each end of the
    // range: 2147483647.5 still passes and truncates to 2147483647, while 2147483648 gives the
    // fallback. The test must come first, because casting a value outside the range is undefined.
    if (value == UnsetValue || !std::isfinite(value) || value <= std::numeric_limits<int32_t>::min() - 1.0 ||
        value >= std::numeric_limits<int32_t>::max() + 1.0)
        return fallback;
    return static_cast<int32_t>(value);
}

// A missing and an ambiguous second variable count the same: CountAnalysisRuns and
// SetNonlinearMode then both treat the command as having a single swept variable.
bool HasSecondVariable(const CTrCommand& command)
{
    return command.secondVariable.ref.kind != skNone && command.secondVariable.ref.kind != skAmbiguous;
}

const char* AnalysisName(int analysis)
{
    // Indexed by the analysis value itself, so the order must follow the ak constants. akNone lies
    // outside the tested range and gives an empty name.
    static const char* const names[] = {"TR", "AC", "PZ", "TRA", "FRE"};
    return analysis >= akTr && analysis <= akFre ? names[analysis] : "";
}

}  // namespace

void CheckTableSize(int64_t rows, int64_t columns, int64_t limit)
{
    // Dividing the limit instead of multiplying the counts keeps the test free of overflow. With a
    // limit of 10 and 3 columns the quotient is 3: 3 rows (9 values) pass and 4 rows (12 values)
    // are refused. A count of zero or less passes.
    if (rows > 0 && columns > 0 && rows > limit / columns)
        throw math_error("A table of " + std::to_string(rows) + " points by " + std::to_string(columns) +
                         (columns == 1 ? " column" : " columns") + " is more than a listing can hold (at most " +
                         std::to_string(limit) + " values)");
}

DesiredVariable TimeVariable() { return {ikTime, -1, SymbolRef(skTime, -1, 0, 0), 0, UnsetValue}; }

DesiredVariable FrequencyVariable() { return {ikFrequency, -1, SymbolRef(skFrequency, -1, 0, 0), 0, UnsetValue}; }

// Kinds and indexes of -1 refer to nothing. SetNonlinearMode stores this as the sweep parameter
// when a TR command has no second variable.
DesiredVariable FillerVariable() { return {-1, -1, SymbolRef(-1, -1, 0, 0), -1, UnsetValue}; }

// Keeps the pointers without copying what they point to, so the objects must outlive the
// communicator. GetColumnOrderSetting and the progress methods accept a null options or progress
// pointer; Run reads the options and the database unconditionally.
CCommunicator::CCommunicator(const SolverOptions* options, COutput* output, CSolverDatabase* database,
                             CProgressChannel* progress)
    : m_database(database), m_output(output), m_options(options), m_progress(progress)
{
}

CCommunicator::~CCommunicator() = default;

ColumnOrderSetting CCommunicator::GetColumnOrderSetting() const
{
    return m_options ? m_options->columnOrder.value_or(ColumnOrderSetting::Automatic) : ColumnOrderSetting::Automatic;
}

std::unique_ptr<CCommunicator> CreateCommunicator(const SolverOptions* options, COutput* output,
                                                  CSolverDatabase* database, CProgressChannel* progress)
{
    return std::make_unique<CCommunicator>(options, output, database, progress);
}

// ---- Progress ----------------------------------------------------------------------

void CCommunicator::SetProgressTotal(int count) { m_progressTotal = count; }

void CCommunicator::AdvanceProgress(int count)
{
    // Finished runs move into the base and the position restarts at 0, so a run's hundred is not
    // counted twice. The stop answer of ReportProgress is not used here; CheckStop is the method
    // that turns one into an exception.
    m_progressBase += count;
    ReportProgress(0, false);
}

bool CCommunicator::ReportProgress(int position, bool noConvergence)
{
    // Stored before the hidden-mode return, so that CheckStop can report the same position again
    // without moving the percentage.
    m_lastPosition = position;
    if (!m_progress || m_progress->IsHidden())
        return false;
    // Polled on every report, also when the percentage has not changed, because its answer is part
    // of the stop decision below. As an example of the percentage, with 4 runs in total, 1
    // finished and position 50, (1 * 100 + 50) / 4 gives 37. The 64-bit product matters once the
    // base passes about 21 million runs.
    const bool pollerStop = PollProgressDatagram(position, noConvergence);
    // Without any counted run (the immediate static solution) the position
    // within that one solution is the whole progress.
    const int64_t percent = m_progressTotal > 0
                                ? (int64_t{m_progressBase} * 100 + position) / m_progressTotal
                                : int64_t{position};
    // Each further report of no convergence sets the countdown back to its full length, so the
    // text stays while the trouble lasts.
    if (noConvergence)
        m_progress->noConvergence = CProgressChannel::NoConvergenceTicks;
    // The sink is called only on a change, as reports may come far more often than the number
    // moves. lastPercent begins at -1, so a first value of 0 is shown too.
    if (percent != m_progress->lastPercent) {
        m_progress->Sink()->ShowPercent(static_cast<int>(percent));
        m_progress->lastPercent = static_cast<int32_t>(percent);
    }
    return m_progress->interrupt || pollerStop;
}

// Repeats the last position merely to ask for a stop, and turns the answer into user_interrupt,
// which ContainFailure lets through, so the remaining commands are not executed.
void CCommunicator::CheckStop()
{
    if (ReportProgress(m_lastPosition, false))
        throw qor_utils::user_interrupt();
}

void CCommunicator::ShowMessage(const std::string& text, int line)
{
    if (m_progress && m_progress->Sink())
        m_progress->Sink()->ShowStatus(line, text);
}

// ---- Run ------------------------------------------------------------------------------

int CCommunicator::CountAnalysisRuns() const
{
    // The weight of the RUN commands that follow, carried from command to command. After a TR with
    // a second variable of 3 points, two RUNs add 3 each, 6 in all; an AC, TRAN, TIME or FREQ
    // command sets the weight back to 1. A second point count that was not written counts as 1.
    int repeat = 1;
    // Counts of 2^31 runs must not wrap the total.
    int64_t total = 0;
    for (const CSectionCommand* command : m_database->GetProblem()->commands) {
        switch (command->kind) {
        case ckAc:
        case ckTran:
        case ckTime:
        case ckFreq:
            repeat = 1;
            break;
        case ckTr: {
            const auto& tr = static_cast<const CTrCommand&>(*command);
            repeat = HasSecondVariable(tr) ? TruncatedCount(tr.secondPointCount.value, 1) : 1;
            break;
        }
        case ckRun:
            total = std::min<int64_t>(total + repeat, std::numeric_limits<int32_t>::max());
            break;
        default:
            break;
        }
    }
    return static_cast<int>(total);
}

void CCommunicator::Run()
{
    if (m_options->port != 0)
        Connect(m_options->communication, m_options->port, m_output);
    // Until a section start selects an analysis, a RUN finds no case in RunAnalysis and only
    // advances the progress.
    m_run.analysis = akNone;
    // Stays alive until Run is left, also when an interrupt or a listing error leaves the loop by
    // exception.
    const CStopRequestScope stopScope(this);
    // Must precede the loop, since ReportProgress divides by this total; with 0 it takes the bare
    // position as the percentage.
    SetProgressTotal(CountAnalysisRuns());
    for (const CSectionCommand* command : m_database->GetProblem()->commands)
        ContainFailure([&] { ExecuteCommand(*command); });
    if (IsConnected())
        SendErrorOnce();
}

void CCommunicator::ExecuteCommand(const CSectionCommand& command)
{
    // The kind selects the case and the dynamic_cast confirms the class. A command whose class
    // does not fit its kind is passed over without a message, except that OPTIMIZE then stores a
    // null pointer, which means no optimisation.
    switch (command.kind) {
    case ckSectionTr:
    case ckSectionAc:
    case ckSectionPz:
    case ckSectionTra:
    case ckSectionFre:
        StartSection(command.kind);
        break;
    case ckTr:
        if (const auto* tr = dynamic_cast<const CTrCommand*>(&command))
            SetNonlinearMode(*tr);
        break;
    case ckOptimize:
        SetOptimisation(dynamic_cast<const IOptimCommand*>(&command));
        break;
    case ckPrint:
        if (m_run.analysis == akTra) {
            if (const auto* print = dynamic_cast<const CTraPrintCommand*>(&command))
                PrintResponses(*print, m_run.responseRequests);
        } else if (const auto* print = dynamic_cast<const CPrintCommand*>(&command)) {
            if (m_run.analysis == akFre)
                PrintFrequencyResponses(*print);
            else
                PrintVariables(*print);
        }
        break;
    case ckInit:
        if (const auto* init = dynamic_cast<const CInitCommand*>(&command)) {
            InitialValues(*init);
            // In a PZ section INIT stores initial conditions for single variables, so the
            // description of the transient's starting values is left alone.
            if (m_run.analysis != akPz) {
                // Only the first INIT notes which values lay underneath. After a static solution
                // followed by two INITs, m_initOver stays "the static solution"; if the second one
                // wrote it again, it would name INIT's own values as the source of the others.
                if (m_initOver.empty())
                    m_initOver = m_freshValues ? RestText : m_valuesState;
                m_valuesState = "the values INIT set";
            }
        }
        break;
    case ckModify:
        if (const auto* modify = dynamic_cast<const CInitCommand*>(&command))
            ModifyParameters(*modify);
        break;
    case ckSave:
    case ckLoad:
        if (const auto* transfer = dynamic_cast<const CFileTransferCommand*>(&command)) {
            const std::string path = SolutionFilePath(transfer->fileName);
            if (command.kind == ckSave) {
                SaveSolution(path);
            } else {
                LoadSolution(path);
                // Reached only when LoadSolution returned; if it throws, the description of the
                // earlier values stays in force.
                m_freshValues = false;
                m_initOver.clear();
                m_valuesState = "the values LOAD read";
            }
        }
        break;
    case ckReset:
        ResetSolvedVariables();
        break;
    case ckRun:
        if (const auto* run = dynamic_cast<const CRunCommand*>(&command))
            RunAnalysis(*run);
        m_freshValues = false;
        break;
    case ckTran:
        if (const auto* tran = dynamic_cast<const CTranCommand*>(&command))
            SetOperatorFunctions(*tran);
        break;
    case ckTime:
        if (const auto* time = dynamic_cast<const CListCommand*>(&command))
            SetTimeRange(*time);
        break;
    case ckSymb:
        if (const auto* symb = dynamic_cast<const CTraPrintCommand*>(&command))
            PrintResponses(*symb, m_run.semisymbolicRequests);
        break;
    case ckFreq:
        if (const auto* freq = dynamic_cast<const CListCommand*>(&command))
            SetFrequencyRange(*freq);
        break;
    default:
        break;
    }
}

// Ends a HOLD series that is left open (at a section start, or by a run that
// cannot belong to it) without listing it. Its values would otherwise block
// every PRINT and mix into the next series, and the listing would go on
// storing the next tables' points instead of writing them.
void CCommunicator::EndHoldSeriesUnlisted()
{
    m_run.holdState = 0;
    m_run.heldValues.clear();
    m_output->ResetResponseTable();
}

void CCommunicator::StartSection(int kind)
{
    if (IsSectionStart(kind))
        EndHoldSeriesUnlisted();
    // These defaults hold until the section's own commands replace them. TR and PZ drop the
    // initial conditions, while AC, TRA and FRE keep them. Only TR clears the optimisation, so one
    // set earlier survives into the other sections.
    switch (kind) {
    case ckSectionTr:
        m_run.desired.clear();
        m_run.analysis = akTr;
        m_database->ClearInitialConditions();
        m_run.start = 0.0;
        m_run.end = 1.0;
        m_run.pointCount = 0;
        m_run.trMode = trTr;
        m_database->SetIndependentVariable(TimeVariable());
        m_run.optimisation = nullptr;
        m_database->ResetTime();
        m_run.infinite = false;
        break;
    case ckSectionAc:
        m_run.start = 0.1;
        m_run.end = 10.0;
        m_run.pointCount = 501;
        m_run.analysis = akAc;
        m_database->SetIndependentVariable(FrequencyVariable());
        m_run.desired.clear();
        m_run.frequencyMode = fmRange;
        break;
    case ckSectionPz:
        m_run.desired.clear();
        m_run.analysis = akPz;
        m_database->ClearInitialConditions();
        break;
    case ckSectionTra:
        m_run.pointCount = 501;
        m_run.analysis = akTra;
        m_database->SetIndependentVariable(TimeVariable());
        m_run.responseRequests.clear();
        m_run.timeMode = tmNone;
        break;
    case ckSectionFre:
        m_run.pointCount = 501;
        m_run.analysis = akFre;
        m_database->SetIndependentVariable(FrequencyVariable());
        m_run.desired.clear();
        // Unlike AC, which is ready to run from 0.1 to 10, this section has neither a range nor a
        // list until a FREQ command chooses one.
        m_run.frequencyMode = fmNone;
        break;
    default:
        break;
    }
}

double CCommunicator::Evaluate(const SourceValue& value)
{
    // A value that was not written evaluates to the constant 0.
    return value.expression < 0 ? 0.0 : m_database->EvaluateExpression(value.expression, 0);
}

DesiredVariable CCommunicator::PrintedIdentifier(const SymbolRef& symbol)
{
    // Resolution supplies the kind and index, and the symbol is kept as written beside them. The
    // swept variables of TR go through here as well as the printed ones.
    const Instruction reference = m_database->ResolveIdentifier(symbol, 0);
    return {reference.kind, reference.value, symbol, 0, UnsetValue};
}

std::string CCommunicator::ProblemTitle() { return m_database->GetProblem()->system->GetName(); }

// ---- Set-up commands ------------------------------------------------------------------

void CCommunicator::SetNonlinearMode(const CTrCommand& command)
{
    // Solves at once, without a RUN, with all solved variables as the columns. It returns before
    // the range and the swept variables are touched, so those of an earlier TR stay. Having its
    // own ContainFailure, a failed solution is dealt with right here.
    if (command.mode == trPlain) {
        m_run.trMode = trDc;
        m_run.desired.clear();
        PrintAllSolved();
        ContainFailure([&] { RunStatic(ProblemTitle()); });
        return;
    }
    if (command.mode == trFour) {
        // The next RUN must sample a period, not repeat the transient.
        m_run.trMode = trFour;
        // Only the sampling values are set: start, end and the swept variables stay as the TR
        // command before left them. Where they were not written, 10 harmonics and 128 points are
        // taken.
        m_run.period = Evaluate(command.fourValue);
        m_run.harmonics = TruncatedCount(command.fourSecondValue.value, 10);
        m_run.fourierPointCount = TruncatedCount(command.fourThirdValue.value, 128);
        m_run.synthesis = command.synthesis;
        return;
    }
    m_run.trMode = command.mode;
    m_run.infinite = command.infinite;
    m_run.start = Evaluate(command.firstFrom);
    m_run.end = Evaluate(command.firstTo);
    m_database->SetIndependentVariable(PrintedIdentifier(command.sweptVariable.ref));
    if (HasSecondVariable(command)) {
        m_run.secondStart = Evaluate(command.secondFrom);
        m_run.secondEnd = Evaluate(command.secondTo);
        m_database->SetSweepParameter(PrintedIdentifier(command.secondVariable.ref));
        m_run.secondCount = TruncatedCount(command.secondPointCount.value, 0);
    } else {
        // Overwrites the second variable of an earlier TR, which would otherwise remain the sweep
        // parameter.
        m_database->SetSweepParameter(FillerVariable());
    }
}

void CCommunicator::SetOptimisation(const IOptimCommand* command) { m_run.optimisation = command; }

void CCommunicator::PrintAllSolved()
{
    // Appends without clearing, so that PrintVariables can mix the whole set with single names in
    // the order written; callers wanting only the set clear the list first. Variable references
    // count from 1 and the table from 0, hence k + 1.
    const int count = m_database->GetSolvedVariableCount();
    for (int k = 0; k < count; ++k)
        m_run.desired.push_back({ikVariable, k + 1, m_database->GetSolvedVariable(k).symbol, 0, UnsetValue});
}

void CCommunicator::PrintVariables(const CPrintCommand& command)
{
    // Refused as a whole while a HOLD series has values: neither the columns nor the point count
    // change, so the values already held keep matching their columns.
    if (!m_run.heldValues.empty()) {
        m_output->WriteMessage(5);
        return;
    }
    m_run.pointCount = TruncatedCount(command.pointCount.value, 0);
    m_run.desired.clear();
    for (const PositionedRef& variable : command.variables) {
        if (variable.ref.kind == skXAll)
            PrintAllSolved();
        else
            m_run.desired.push_back(PrintedIdentifier(variable.ref));
    }
    const int32_t limit = m_options->maxvars;
    // A limit of -1 means none and must be tested before the cast, which would turn it into a huge
    // unsigned number. With a limit of 3 and 5 columns, the message names 3 and the first three
    // columns stay.
    if (limit != -1 && m_run.desired.size() > static_cast<std::size_t>(limit)) {
        m_output->WriteMessage(7).Arg(limit);
        m_run.desired.resize(static_cast<std::size_t>(limit));
    }
}

int CCommunicator::EntityEntryOf(const SymbolRef& function)
{
    // The lookup ignores the kind: a reference to nothing must not find entry 0.
    return function.HasKind() ? m_database->FindEntityEntry(function, 0) : -1;
}

bool CCommunicator::IsOperatorFunctionEntry(int entry)
{
    return entry >= 0 && m_database->GetEntityKind(entry) == EntityPolesZerosKnown;
}

void CCommunicator::PrintFrequencyResponses(const CPrintCommand& command)
{
    // A count that was not written keeps the present one, such as the section's 501;
    // PrintVariables falls back to 0 instead.
    m_run.pointCount = TruncatedCount(command.pointCount.value, m_run.pointCount);
    m_run.desired.clear();
    CSystemInfo* system = m_database->GetProblem()->system;
    for (const PositionedRef& variable : command.variables) {
        if (!IsOperatorFunctionEntry(EntityEntryOf(variable.ref))) {
            // The symbol is rebuilt with the operator function kind, so the message can name both
            // the function and the variable as written. Only this item is dropped; the others are
            // still printed.
            const SymbolRef function(skOperatorFunction, variable.ref.index, variable.ref.instance, 0);
            m_output->WriteMessage(10)
                .Arg(system->GetSymbolName(function, false, "?"))
                .Arg(system->GetSymbolName(variable.ref, false, "?"));
            continue;
        }
        m_run.desired.push_back(PrintedIdentifier(variable.ref));
    }
}

// Serves PRINT in a TRA section and SYMB alike; the caller chooses which request list is replaced.
// The point count is shared, so the later of the two commands decides it if it writes one.
void CCommunicator::PrintResponses(const CTraPrintCommand& command, std::vector<ResponseRequest>& target)
{
    m_run.pointCount = TruncatedCount(command.pointCount.value, m_run.pointCount);
    target.clear();
    CSystemInfo* system = m_database->GetProblem()->system;
    for (const TraPrintItem& item : command.items) {
        const ResponseRequest request{EntityEntryOf(item.function), EntityEntryOf(item.cascade), item.input.kind,
                                      m_database->FindBlock(item.input, 0)};
        const SymbolRef* failed = nullptr;
        // An entry of -1 is no function and is not tested. An entry that exists must already have
        // its poles and zeros, so a PZ run has to come before; the first one lacking them is named
        // in the message.
        if (request.first != -1 && !IsOperatorFunctionEntry(request.first))
            failed = &item.function;
        else if (request.second != -1 && !IsOperatorFunctionEntry(request.second))
            failed = &item.cascade;
        if (failed) {
            const SymbolRef function(skOperatorFunction, failed->index, failed->instance, 0);
            m_output->WriteMessage(10)
                .Arg(system->GetSymbolName(function, false, "?"))
                .Arg(DescribeResponse(static_cast<ITranInterface&>(*m_database), request));
            continue;
        }
        target.push_back(request);
    }
}

void CCommunicator::InitialValues(const CInitCommand& command)
{
    for (const InitRecord* record : command.items) {
        const double value = Evaluate(record->value);
        if (!IsFiniteValue("INIT", record->variable, value))
            continue;
        // Records take effect in the order written, so a later one overrides an earlier one: all
        // variables set to 1 and then one to 5 leaves 5 in that one. The two collective kinds are
        // tested before the analysis, so they act on the solved variables in a PZ section too.
        const int kind = record->variable.kind;
        if (kind == skXAll) {
            for (int k = 0, n = m_database->GetSolvedVariableCount(); k < n; ++k)
                m_database->GetSolvedVariable(k).value = value;
        } else if (kind == skXMax) {
            for (int k = 0, n = m_database->GetSolvedVariableCount(); k < n; ++k)
                m_database->GetSolvedVariable(k).tolerance = value;
        } else if (m_run.analysis == akPz || kind == skElementAcross) {
            m_database->AddInitialCondition({kind, m_database->FindElement(record->variable, 0), value});
        } else {
            const int entry = m_database->ResolveReference(record->variable, 0);
            // A reference that resolves to no entry is skipped; writing through a negative index
            // would reach outside the records.
            if (entry >= 0)
                m_database->GetNodeRecord(entry).value = value;
        }
    }
}

void CCommunicator::ModifyParameters(const CInitCommand& command)
{
    for (const InitRecord* record : command.items) {
        // The evaluation here only tests the value; ModifyParameter gets the record itself.
        if (IsFiniteValue("MODIFY", record->variable, Evaluate(record->value)))
            m_database->ModifyParameter(*record);
    }
}

bool CCommunicator::IsFiniteValue(const std::string& command, const SymbolRef& variable, double value)
{
    if (std::isfinite(value))
        return true;
    const std::string name = m_database->GetProblem()->system->GetSymbolName(variable, false, "?");
    m_output->WriteError(command + " " + name + ": " + FormatNumber(value) +
                         " is not a finite number; the value is left as it was");
    return false;
}

void CCommunicator::ResetSolvedVariables()
{
    m_freshValues = true;
    m_initOver.clear();
    m_valuesState = "the values RESET set (zero)";
    for (int k = 0, n = m_database->GetSolvedVariableCount(); k < n; ++k) {
        DbSolvedVariable& variable = m_database->GetSolvedVariable(k);
        variable.value = 0.0;
        variable.derivative = 0.0;
        variable.correction = 0.0;
        // Also undoes a tolerance that INIT set. Initial conditions held by the database are not
        // touched by the reset.
        variable.tolerance = 1e-9;
    }
}

void CCommunicator::SetOperatorFunctions(const CTranCommand& command)
{
    m_run.desired.clear();
    for (const SymbolRef& function : command.functions)
        m_run.desired.push_back(
            {ikOperatorFunction, m_database->FindEntityEntry(function, 0), SymbolRef(-1, -1, 0, 0), 0, UnsetValue});
}

void CCommunicator::SetTimeRange(const CListCommand& command)
{
    // A mode that is neither range nor list leaves the earlier numbers standing. The value list is
    // shared with SetFrequencyRange, so whichever command wrote a list last owns its contents.
    m_run.timeMode = command.mode;
    if (command.mode == tmRange) {
        m_run.start = Evaluate(command.from);
        m_run.end = Evaluate(command.to);
    } else if (command.mode == tmList) {
        m_run.valueList.clear();
        for (const SourceValue* value : command.values.items)
            m_run.valueList.push_back(Evaluate(*value));
    }
}

void CCommunicator::SetFrequencyRange(const CListCommand& command)
{
    m_run.frequencyMode = command.mode;
    if (command.mode == fmRange || command.mode == fmLinRange) {
        m_run.start = Evaluate(command.from);
        m_run.end = Evaluate(command.to);
    } else if (command.mode == fmList) {
        m_run.valueList.clear();
        for (const SourceValue* value : command.values.items)
            m_run.valueList.push_back(Evaluate(*value));
    }
}

std::string CCommunicator::SolutionFilePath(const std::string& fileName)
{
    const std::string path = m_database->GetProblem()->system->GetPath();
    // Both kinds of slash are accepted. A system path of "jobs/a.txt" places "x.sav" at
    // "jobs/x.sav"; a path without a folder gives "./x.sav".
    const std::size_t separator = path.find_last_of("/\\");
    const std::string folder = separator == std::string::npos ? std::string(".") : path.substr(0, separator);
    return folder + "/" + fileName;
}

// ---- RUN --------------------------------------------------------------------------------

bool CCommunicator::ApplyRunParameters(const CRunCommand& command, bool& hold)
{
    // A value outside its limits is refused with the run, before anything is
    // set: taken, an EPS of 0 would be blamed on the circuit and a KMAX of 0
    // read as 1.
    bool valid = true;
    for (const RunParameter* parameter : command.parameters) {
        const int index = parameter->index;
        if (index < 0 || index >= ControlParameterCount)
            continue;
        const ParameterRecord& limits = ControlParameterTable[index];
        const double value = parameter->value.value;
        // A limit written in the text ("0.01") may read back a unit of the
        // last place off the table's.
        const double slack = 1e-12;
        // The slack is relative to the limit, so a limit of 0 has none. A NaN fails both
        // comparisons and is refused like any value out of range.
        if (value >= limits.minimum - slack * std::fabs(limits.minimum) &&
            value <= limits.maximum + slack * std::fabs(limits.maximum))
            continue;
        const std::string range = limits.maximum >= NoUpperLimit
                                      ? "at least " + ShortestText(limits.minimum)
                                      : "from " + ShortestText(limits.minimum) + " to " + ShortestText(limits.maximum);
        const std::string written = parameter->value.text.empty() ? ShortestText(value) : parameter->value.text;
        m_output->WriteError("RUN " + std::string(ControlParameterNames[index]) + " = " + written +
                             " is outside the range of " + ControlParameterNames[index] + ", " + range +
                             ": the run is not made");
        // The loop goes on, so one RUN lists every value that is out of range.
        valid = false;
    }
    hold = false;
    // A second pass, so that one bad value keeps all the good ones from being stored as well. HOLD
    // is tested first and never reaches the control parameters.
    for (const RunParameter* parameter : command.parameters) {
        if (parameter->index == HoldParameter)
            hold = true;
        else if (valid && parameter->index >= 0 && parameter->index < ControlParameterCount)
            m_database->GetControlParameterRef(parameter->index) = parameter->value.value;
    }
    return valid;
}

void CCommunicator::RunAnalysis(const CRunCommand& command)
{
    const std::string title = command.comment.empty() ? ProblemTitle() : command.comment;
    ContainFailure([&] {
        bool hold = false;
        if (!ApplyRunParameters(command, hold)) {
            // A refused run was counted in the total, so it must advance the progress as a
            // finished one does.
            AdvanceProgress(1);
            return;
        }
        ShowMessage(std::string("Performing ") + AnalysisName(m_run.analysis) + " analysis", 0);
        switch (m_run.analysis) {
        case akTr:
            // The failure text is stored before the run: if RunNonlinear throws, the lines after
            // it are skipped and that text stands. The former description moves to m_startState,
            // from which DescribeTransientStart reads it during the run.
            m_startState = std::exchange(m_valuesState, "the values a failed nonlinear run left");
            RunNonlinear(title, hold);
            m_valuesState = DescribeNonlinearEnd();
            m_initOver.clear();
            break;
        case akAc: RunAc(title, hold); break;
        case akPz: RunPolesZeros(title); break;
        case akTra: RunTimeResponses(title); break;
        case akFre: RunFrequencyResponses(title); break;
        default: break;
        }
        AdvanceProgress(1);
    });
}

std::string CCommunicator::DescribeNonlinearEnd()
{
    // After a sweep the database's time holds the last value of the swept variable, which is why
    // the same number serves both descriptions.
    const double t = m_database->GetTime();
    switch (m_run.trMode) {
    case trDc:
        return m_staticFound ? "the static solution" : "the values a static solution not found left";
    case trDcSweep: {
        const DesiredVariable swept = m_database->GetIndependentVariable();
        return "the static solution at " + m_database->GetReferenceName({swept.kind, swept.index}) + " = " +
               FormatNumber(t);
    }
    default:
        return "the transient's end at t = " + FormatNumber(t);
    }
}

std::string CCommunicator::DescribeTransientStart() const
{
    // The order matters. A start from the static solution makes all earlier values irrelevant;
    // INIT comes next because it lies on top of a reset or an earlier run. After RESET and one
    // INIT, m_initOver equals RestText and every other variable is described as 0.
    if (m_run.trMode == trDcTr)
        return "the static solution at t = " + FormatNumber(m_run.start);
    if (m_initOver == RestText)
        return "the values INIT set, every other solved variable 0";
    if (!m_initOver.empty())
        return "the values INIT set, the others from " + m_initOver;
    if (m_freshValues)
        return std::string(RestText) + ", every solved variable 0 (DCTR starts from the static solution)";
    return m_startState;
}

// Runs the work and returns the text of its failure, or an empty string on success. The interrupt
// and the listing error are caught first and thrown on, so that the general handler at the end
// cannot swallow them.
std::string CCommunicator::ContainFailure(const std::function<void()>& work)
{
    try {
        work();
    } catch (const qor_utils::user_interrupt&) {
        throw;
    } catch (const listing_error&) {
        throw;
    } catch (CEvalFailureException* failure) {
        // Its report is already listed and counted.
        delete failure;
        // The evaluation failure arrives as a pointer and was deleted above, so nothing may read
        // it from here on.
        EndFailedRun();
        return EvaluationFailedText;
    } catch (const std::bad_alloc&) {
        // Ends the run before the message is written, so that the listing no longer holds the
        // failed run's table when the error is listed.
        EndFailedRun();
        m_output->WriteError(NoMemoryText);
        return NoMemoryText;
    } catch (const std::exception& error) {
        // A failure of any kind (a numerical overflow of the linear solver,
        // a table too long for a container) ends that command alone.
        EndFailedRun();
        // An exception may carry an empty text; the substitute keeps the listing informative and
        // the returned string distinct from success.
        const std::string text = *error.what() != '\0' ? error.what() : "The run failed";
        m_output->WriteError(text);
        return text;
    }
    return {};
}

void CCommunicator::CheckEndlessRunCanStop(bool infinite)
{
    if (!infinite || IsConnected() || (m_progress && !m_progress->IsHidden()))
        return;
    CSystemInfo* system = m_database->GetProblem()->system;
    // An event named STOP in any mixture of capitals is enough. Only its presence is checked, not
    // whether its condition will ever be met.
    for (int i = 0, n = m_database->GetEventCount(); i < n; ++i) {
        const SymbolRef& symbol = m_database->GetEvent(i).symbol;
        if (symbol.HasKind() && symbol.kind != skAmbiguous &&
            utils::EqualsNoCase(system->GetSymbolName(symbol, false, ""), "STOP"))
            return;
    }
    // Hidden and without a peer, it would fill the disk with its listing.
    throw math_error("An INFINITE run without a window, a peer or a STOP event could never end");
}

void CCommunicator::EndFailedRun()
{
    // Nothing of the failed run may hold the listing's table: a store it
    // set may be gone, and a HOLD series cannot go on with a run missing.
    EndHoldSeriesUnlisted();
    // Only the optimisation in progress is dropped. m_run.optimisation keeps the command, so a
    // later RUN still finds it.
    m_activeOptimisation = nullptr;
}

}  // namespace qor_solver
