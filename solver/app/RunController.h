#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "solver/core/ColumnOrder.h"
#include "solver/core/DatabaseRecords.h"
#include "solver/core/StopRequest.h"
#include "utils/BufferedSocket.h"

class CSectionCommand;
class CTrCommand;
class CPrintCommand;
class CTraPrintCommand;
class CInitCommand;
class CListCommand;
class CTranCommand;
class CRunCommand;
class IOptimCommand;
class IOptimValue;
struct SourceValue;

namespace qor_solver {

class COutput;
class CSolverDatabase;
class CProgressChannel;
class ICommDataInterface;
class CAcAnalysis;
struct SolverOptions;

// Analysis sections, as the run state names them.
enum AnalysisKind : int32_t { akNone = -1, akTr = 0, akAc = 1, akPz = 2, akTra = 3, akFre = 4 };

// The set-up that the commands between two RUNs build for the next analysis.
// A section start resets only some of it; the rest carries over.
struct RunState {
    int32_t analysis = akNone;
    int32_t trMode = 0;          // 1 DC, 2 TR, 3 DCTR, 4 DC sweep, 5 FOUR
    int32_t frequencyMode = 0;   // FreqMode of the last FREQ
    int32_t timeMode = 0;        // TimeMode of the last TIME
    const IOptimCommand* optimisation = nullptr;
    double start = 0.0;
    double end = 0.0;
    std::vector<double> valueList;
    int32_t pointCount = 0;
    int32_t fourierPointCount = 0;
    std::vector<DesiredVariable> desired;
    int32_t holdState = 0;       // 0 none, 1 HOLD series running, 2 its last run
    std::vector<double> heldValues;
    // What each run of a HOLD series started from (empty where its table
    // names no start), listed before the series' table.
    std::vector<std::string> heldStarts;
    int32_t harmonics = 0;
    double period = 0.0;
    bool synthesis = false;
    bool infinite = false;
    double secondStart = 0.0;
    double secondEnd = 0.0;
    int32_t secondCount = 0;
    std::vector<ResponseRequest> responseRequests;
    std::vector<ResponseRequest> semisymbolicRequests;
};

// One goal of an optimiser: where it wants an output (time or frequency),
// the value it wants there and the weight of the difference.
struct DesiredOutput {
    double argument = 0.0;
    double target = 0.0;
    double weight = 0.0;
    const IOptimValue* goal = nullptr;
    int32_t index = 0;
};

// Where an optimiser's run can stop for its goals: the span of the
// independent variable it covers, in its unit (" s", " Hz" or none), or why
// it covers none.
struct GoalReach {
    double first = 0.0;
    double last = 0.0;
    std::string unit;
    std::string none;
};

// The forms of DesiredVariable that the set-up commands list.
DesiredVariable TimeVariable();
DesiredVariable FrequencyVariable();
DesiredVariable FillerVariable();

// The most values one result table may hold: more is beyond what anyone
// reads in a listing, and a table gathered in memory (stepped runs, a HOLD
// series, a Fourier period) stays within 80 MB whatever the counts ask for.
inline constexpr int64_t MaxTableValues = 10'000'000;

// Refuses (math_error) a table of rows points by columns values above the
// limit, before any of it is computed.
void CheckTableSize(int64_t rows, int64_t columns, int64_t limit = MaxTableValues);

// Answers of the debugger's command loop besides a time span: stop again
// after one step, or after one iteration.
inline constexpr double StopAfterStep = 1e-100;
inline constexpr double StopAfterIteration = 1e-101;
// The optimiser's answer when it wants no further output.
inline constexpr double NoFurtherOutput = 1e60;

// Runs the section commands of a built problem in text order: set-up
// commands change the run state, each RUN starts the analysis of the current
// section. Also the solver's end of the link to a peer and of the progress
// reports.
class CCommunicator : public IStopRequest {
public:
    // The three pointers are not owned; a null progress channel reports nothing.
    CCommunicator(const SolverOptions* options, COutput* output, CSolverDatabase* database,
                  CProgressChannel* progress);
    virtual ~CCommunicator();
    CCommunicator(const CCommunicator&) = delete;
    CCommunicator& operator=(const CCommunicator&) = delete;

    // ---- Link to a peer and progress ----
    virtual bool IsConnected();
    virtual bool IsDatagramOpen();
    virtual void SetProgressTotal(int count);
    // Counts finished runs and reports position 0 of the next.
    virtual void AdvanceProgress(int count);
    // position: hundredths of the current run. True asks the caller to stop.
    virtual bool ReportProgress(int position, bool noConvergence);
    // The long loops' question while a run executes: a progress report at
    // the position last reported; throws qor_utils::user_interrupt on stop.
    void CheckStop() override;
    // The next target of a stepped transient run: StopAfterStep,
    // StopAfterIteration, t > 0 after t more units, 0 run freely, -1 stop.
    // finished: the run has reached its end.
    virtual double DebugCommandLoop(ICommDataInterface& data, COutput& output, bool finished);
    // Records the outputs due now; the distance to the next one, NoFurtherOutput after the last.
    virtual double OutputsAtDesiredTimes(ICommDataInterface& data, COutput& output, bool finished);
    // True: run one more evaluation and call again.
    virtual bool OptimisationCommandLoop(ICommDataInterface& data, COutput& output, const IOptimCommand& command);
    virtual void ShowMessage(const std::string& text, int line);
    void Connect(bool communication, int port, COutput* output);
    // Answers one pending poll; true once a poller has asked to stop.
    bool PollProgressDatagram(int position, bool noConvergence);
    void SendErrorOnce();
    // None outside an optimiser's evaluation loop.
    const IOptimCommand* GetActiveOptimisation() const { return m_activeOptimisation; }
    // The sparse solvers' column order the options ask for.
    ColumnOrderSetting GetColumnOrderSetting() const;
    // The AC sweep registers itself while it runs (null when it ends).
    void SetCurrentAcAnalysis(CAcAnalysis* analysis) { m_currentAc = analysis; }

    // ---- Run controller ----
    // Executes the whole problem. A failure of a RUN is listed, counted and
    // ends that RUN alone; an interrupt or a listing that cannot be written
    // ends the whole problem.
    void Run();
    void ExecuteCommand(const CSectionCommand& command);

    void SetNonlinearMode(const CTrCommand& command);
    void SetOptimisation(const IOptimCommand* command);
    void PrintVariables(const CPrintCommand& command);
    void PrintFrequencyResponses(const CPrintCommand& command);
    void PrintResponses(const CTraPrintCommand& command, std::vector<ResponseRequest>& target);
    void InitialValues(const CInitCommand& command);
    void ModifyParameters(const CInitCommand& command);
    void ResetSolvedVariables();
    // Lists a value of INIT or MODIFY that is not a finite number as an error.
    bool IsFiniteValue(const std::string& command, const SymbolRef& variable, double value);
    void SetOperatorFunctions(const CTranCommand& command);
    void SetTimeRange(const CListCommand& command);
    void SetFrequencyRange(const CListCommand& command);
    void RunAnalysis(const CRunCommand& command);
    void PrintAllSolved();

    // ---- Analyses (each in its own source) ----
    void RunStatic(const std::string& title);
    void RunNonlinear(const std::string& title, bool hold);
    void RunAc(const std::string& title, bool hold);
    void RunPolesZeros(const std::string& title);
    void RunTimeResponses(const std::string& title);
    void RunFrequencyResponses(const std::string& title);
    // Poles, zeros and the responses made of them rest on every coefficient
    // of the system at its operating point: the substitutes among them are
    // warned of after the listing.
    void WarnSystemSubstitutes();
    // One TR run by mode, stepping the second variable when one is set.
    void RunTrModes(const std::string& title, bool hold);
    // Transient run, DC sweep or synthesis, with the table and HOLD series.
    void RunTransient(const std::string& title, bool hold);
    // The AC run's table and HOLD series around the sweep.
    void SweepFrequency(const std::string& title, bool hold);
    void RunFourier(const std::string& title);
    void SaveSolution(const std::string& path);
    void LoadSolution(const std::string& path);

    const RunState& GetRunState() const { return m_run; }
    int GetProgressTotal() const { return m_progressTotal; }
    int GetProgressBase() const { return m_progressBase; }

protected:
    // The TR or AC run, once or as often as an optimiser asks.
    void RunWithOptimiser(const std::string& title, bool hold, bool ac);
    // The value of an AC goal variable at the current frequency.
    double AcGoalValue(const DesiredVariable& variable);
    double EvaluateOptimOutput(ICommDataInterface& data, const DesiredOutput& output);
    // Lists a counted warning for each goal that the last evaluation did not
    // reach, and why; the first of them, empty when every goal was reached.
    std::string ListUnreachedGoals(ICommDataInterface& data, const GoalReach& reach);
    // "ok" the first time a loop runs in a connection.
    void SendFirstReply();
    // The number of analysis runs the commands ask for.
    int CountAnalysisRuns() const;
    void StartSection(int kind);
    void EndHoldSeriesUnlisted();
    // Runs the work; a failure of it is listed once, counted, and ends that
    // work alone. An interrupt and a listing that cannot be written go on.
    // The failure's text; empty when the work succeeded.
    std::string ContainFailure(const std::function<void()>& work);
    // After a RUN that failed: its table and HOLD series end unlisted.
    void EndFailedRun();
    // CheckTableSize with this run's limit.
    void CheckTable(int64_t rows, int64_t columns) const { CheckTableSize(rows, columns, m_tableLimit); }
    // Refuses (math_error) an endless run that nothing could stop: no window,
    // no peer and no STOP event.
    void CheckEndlessRunCanStop(bool infinite);
    double Evaluate(const SourceValue& value);
    // The folder of the problem file, "/" and the name.
    std::string SolutionFilePath(const std::string& fileName);
    // Sets the RUN's control parameters and tells whether it asks for HOLD;
    // false, with an error for each and nothing set, when a value lies
    // outside its limits.
    bool ApplyRunParameters(const CRunCommand& command, bool& hold);
    // What a nonlinear run that ended in order left in the solved variables.
    std::string DescribeNonlinearEnd();
    // What a transient run of the current command starts from, for the line
    // before its table.
    std::string DescribeTransientStart() const;
    std::string ProblemTitle();
    DesiredVariable PrintedIdentifier(const SymbolRef& symbol);
    // The entity entry of an operator-function reference; -1 for none.
    int EntityEntryOf(const SymbolRef& function);
    // Whether the entity entry describes an operator function whose poles
    // and zeros are known.
    bool IsOperatorFunctionEntry(int entry);

    // ---- Link part ----
    std::vector<double> m_recordedOutputs;
    std::vector<DesiredOutput> m_desiredOutputs;  // by argument, then index
    int32_t m_evaluationCount = 0;
    int32_t m_nextDesiredOutput = 0;
    // Why the last evaluation failed; empty when it succeeded.
    std::string m_evaluationFailure;
    // A goal the last evaluation did not reach, and why; empty when none.
    std::string m_unreachedGoal;
    const IOptimCommand* m_activeOptimisation = nullptr;
    CAcAnalysis* m_currentAc = nullptr;
    qor_utils::CSocket m_datagram;
    bool m_datagramOpen = false;
    qor_utils::CBufferedSocket m_stream;
    bool m_connected = false;
    // No run nor LOAD has set the solved variables since they were reset.
    bool m_freshValues = true;
    // What the solved variables hold, as an AC listing names the state it
    // linearises at.
    std::string m_valuesState = "the values of the start (no static solution nor transient has run)";
    // Where INIT set values since a run, LOAD or RESET last set them all:
    // what the others hold (RestText while they are fresh); empty otherwise.
    static constexpr const char* RestText = "rest";
    std::string m_initOver;
    // What the solved variables held when the current nonlinear run began.
    std::string m_startState;
    // The last static solution was found.
    bool m_staticFound = false;
    bool m_firstReplySent = false;
    // A poller's stop request stays until the solve ends, so a request
    // answered inside AdvanceProgress still stops the next analysis.
    bool m_pollerStop = false;

    CSolverDatabase* m_database;
    COutput* m_output;
    const SolverOptions* m_options;
    CProgressChannel* m_progress;
    int32_t m_progressTotal = 0;
    int32_t m_progressBase = 0;
    int64_t m_tableLimit = MaxTableValues;
    int32_t m_lastPosition = 0;
    RunState m_run;
};

std::unique_ptr<CCommunicator> CreateCommunicator(const SolverOptions* options, COutput* output,
                                                  CSolverDatabase* database, CProgressChannel* progress);

}  // namespace qor_solver
