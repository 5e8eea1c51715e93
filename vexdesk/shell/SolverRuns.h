#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vexdesk/text/TextServices.h"

// Running the solver on a problem and bringing its listing into the result
// and plot windows: at once for a synchronous run, through a wait thread and
// a posted completion for an asynchronous one.

namespace vexdesk {

// The run flags are the text views' own: their run commands pass them on.
namespace runflag = textrun;

inline constexpr const char* SolverProgramName = "solver";
inline constexpr const char* DebuggerProgramName = "debugger";
inline constexpr unsigned FailedToRunSolverMessage = 3292;
// The wait thread looks at the solver this often.
inline constexpr int SolverPollMs = 500;

// The listing of a problem: its extension replaced by "o".
std::string SolverResultPath(const std::string& problem);

// The program's argument vector, never a shell line: {solver, P, "-o", T,
// "-m", M[, "--hidden"]}; under the debugger its own path comes first and
// "--debug" last.
std::vector<std::string> SolverArguments(const std::string& programDir, const std::string& problem,
                                         const std::string& temporary, const std::string& modelDirs, unsigned flags);

// What the end of a run does with the listing and the windows.
struct CompletionPlan {
    bool reloadResultText = false;  // the open result text takes T and re-reads it
    bool replaceResult = false;     // T moved onto R on disk
    bool showResultText = false;    // the open result text's first view to the front
    bool openResultText = false;    // R opened as result text
    bool resetAnalysis = false;     // the result text's first analysis made current
    bool reloadPlot = false;
    bool showPlot = false;  // the open plot's first view to the front
    bool openPlot = false;  // R opened as a plot
    bool operator==(const CompletionPlan&) const = default;
};
CompletionPlan PlanCompletion(bool synchronous, bool showPlot, bool resultTextOpen, bool plotOpen);

// One run's own paths; every run carries its own, so overlapping runs never
// move each other's listings.
struct SolverRun {
    std::uint64_t id = 0;
    std::string problem;
    std::string temporary;
    std::string result;
    bool showPlot = false;
    // The solver's exit code once it has ended; -1 while unknown.
    int exitCode = -1;
};

// Whether the solver's exit code tells of a failed run (an unusable problem
// or listing, errors in the text, equations not built or a run that failed):
// its listing says why and holds no results to plot.
bool SolverRunFailed(int exitCode);

// The documents a completion acts on.
class IRunResults {
public:
    virtual ~IRunResults() = default;
    virtual bool HasResultText(const std::string& result) = 0;
    virtual bool HasPlot(const std::string& result) = 0;
    // Moves the temporary listing onto the document's file and re-reads it.
    virtual void ReloadResultText(const std::string& result, const std::string& temporary) = 0;
    virtual void ShowResultText(const std::string& result) = 0;
    virtual void OpenResultText(const std::string& result) = 0;
    virtual void ResetCurrentAnalysis(const std::string& result) = 0;
    virtual void ReloadPlot(const std::string& result) = 0;
    virtual void ShowPlot(const std::string& result) = 0;
    virtual void OpenPlot(const std::string& result) = 0;
    // Keeps an open plot from asking about outside changes while the run goes on.
    virtual void HoldPlotFileCheck(const std::string& result) = 0;
    virtual void ForgetFileExists(const std::string& result) = 0;
};

// Carries out the plan for the run, in the order of the plan's fields.
// Errors propagate; what was done before one stays done.
void CompleteRun(const CompletionPlan& plan, const SolverRun& run, IRunResults& results);

class CSolverRuns {
public:
    struct Environment {
        std::string programDir;
        std::function<std::string()> modelDirs;
        // Saves the user's open work before the solver reads it.
        std::function<void()> saveModified;
        // The texts the run may read that are still unsaved after that (a
        // save declined or failed): the solver would read their files on
        // disk, not what their windows show.
        std::function<std::vector<std::string>(const std::string& problem)> unsavedInputs;
        IRunResults* results = nullptr;
        // Runs the completion of a finished asynchronous run on the
        // interface thread; called from the wait thread.
        std::function<void(SolverRun run)> postFinished;
    };

    explicit CSolverRuns(Environment environment);
    // Shutdown: the wait thread ends without posting; the solver is left
    // running and its temporary listing stays.
    ~CSolverRuns();
    CSolverRuns(const CSolverRuns&) = delete;
    CSolverRuns& operator=(const CSolverRuns&) = delete;

    // Shows every outcome itself; a temporary file that cannot be created
    // throws.
    void RunSolver(const std::string& problem, unsigned flags);
    // The posted completion of the asynchronous run.
    void OnSolverFinished(const SolverRun& run);
    // An asynchronous run is in progress.
    bool IsRunning() const noexcept { return m_waitThread.joinable(); }
    void Stop();

private:
    void Complete(const SolverRun& run, bool synchronous);

    Environment m_env;
    std::uint64_t m_lastId = 0;
    std::thread m_waitThread;
    std::uint64_t m_waitRunId = 0;
    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;
    std::atomic<bool> m_stop{false};
};

}  // namespace vexdesk
