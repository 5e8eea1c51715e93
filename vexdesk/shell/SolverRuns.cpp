/*
 * Starts the solver on a problem file and brings its listing into the program when it ends. The
 * solver writes to a temporary file; completion then decides, from what is open and what was asked
 * for, how that file becomes the result and which windows are reloaded, shown or opened. A
 * synchronous run completes within RunSolver, while an asynchronous one is watched by a wait
 * thread that reports through postFinished, after which OnSolverFinished completes it. The wait
 * thread and Stop share m_stop, its mutex and its signal.
 */
#include "vexdesk/shell/SolverRuns.h"

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"
#include "utils/StringUtils.h"

#include <chrono>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

namespace vexdesk {

namespace {

// Called by each CSolverRuns constructor, but the flag lets the table be registered only once. The
// table is static so that it remains valid after the return.
void RegisterSolverRunsStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {FailedToRunSolverMessage, "Failed to run solver:\r\n{}\r\n"},
    };
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

}  // namespace

// The second button, No, is the default, and any answer but Yes counts as a refusal.
bool AskRunFilesOnDisk(const std::vector<std::string>& unsaved)
{
    std::string text = "Not saved, so the run reads these files as they are on disk, not as their windows show "
                       "them:\n";
    for (const std::string& path : unsaved)
        text += "\n" + path;
    text += "\n\nRun with the files on disk?";
    return utils::ShowMessage(text, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion |
                                        utils::MessageStyle::DefaultButton2) == utils::MessageResult::Yes;
}

std::string SolverResultPath(const std::string& problem)
{
    return utils::ChangeExtension(problem, "o");
}

// The order matters: with the debugger flag the debugger is the program started and the solver
// becomes its first argument. With both flags the list is debugger, solver, problem, "-o",
// temporary, "-m", model directories, "--hidden", "--debug".
std::vector<std::string> SolverArguments(const std::string& programDir, const std::string& problem,
                                         const std::string& temporary, const std::string& modelDirs, unsigned flags)
{
    std::vector<std::string> arguments;
    if (flags & runflag::Debugger)
        arguments.push_back(programDir + "/" + DebuggerProgramName);
    arguments.insert(arguments.end(),
                     {programDir + "/" + SolverProgramName, problem, "-o", temporary, "-m", modelDirs});
    if (flags & runflag::Hidden)
        arguments.emplace_back("--hidden");
    if (flags & runflag::Debugger)
        arguments.emplace_back("--debug");
    return arguments;
}

// Codes 1, 4 and above are failures; 0, 2 and 3 are not, so a run ending with 2 can still show its
// plot.
bool SolverRunFailed(int exitCode)
{
    return exitCode == 1 || exitCode >= 4;
}

// Decides without touching anything, so each case can be followed by its inputs alone.
// Asynchronous with a plot wanted, listing open and no plot open gives reloadResultText,
// resetAnalysis and openPlot. With no plot wanted and nothing open it gives replaceResult,
// openResultText and resetAnalysis. A synchronous run shows and opens nothing.
CompletionPlan PlanCompletion(bool synchronous, bool showPlot, bool resultTextOpen, bool plotOpen)
{
    CompletionPlan plan;
    plan.reloadResultText = resultTextOpen;
    plan.replaceResult = !resultTextOpen;
    plan.reloadPlot = plotOpen;
    if (synchronous || showPlot) {
        plan.resetAnalysis = resultTextOpen;
        if (!synchronous) {
            plan.showPlot = plotOpen;
            plan.openPlot = !plotOpen;
        }
        return plan;
    }
    plan.showResultText = resultTextOpen;
    plan.openResultText = !resultTextOpen;
    plan.resetAnalysis = true;
    return plan;
}

// The new listing has to be in place before any window shows or plots it, so the first two steps
// come first; the plan sets exactly one of them. An exception leaves out the remaining steps.
void CompleteRun(const CompletionPlan& plan, const SolverRun& run, IRunResults& results)
{
    if (plan.reloadResultText)
        results.ReloadResultText(run.result, run.temporary);
    if (plan.replaceResult)
        utils::ReplaceFile(run.temporary, run.result);
    results.ForgetFileExists(run.result);
    if (plan.showResultText)
        results.ShowResultText(run.result);
    if (plan.openResultText)
        results.OpenResultText(run.result);
    if (plan.resetAnalysis)
        results.ResetCurrentAnalysis(run.result);
    if (plan.reloadPlot)
        results.ReloadPlot(run.result);
    if (plan.showPlot)
        results.ShowPlot(run.result);
    if (plan.openPlot)
        results.OpenPlot(run.result);
}

CSolverRuns::CSolverRuns(Environment environment) : m_env(std::move(environment))
{
    RegisterSolverRunsStrings();
}

CSolverRuns::~CSolverRuns()
{
    Stop();
}

// Ends the watching, not the solver's result handling: a stopped run is not reported. It may be
// called repeatedly, as joinable is false after the first join.
void CSolverRuns::Stop()
{
    {
        // The flag is set under the mutex so that the wait thread cannot miss the signal between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    m_stopSignal.notify_all();
    if (m_waitThread.joinable())
        m_waitThread.join();
}

void CSolverRuns::RunSolver(const std::string& problem, unsigned flags)
{
    // A declined save does not stop the run.
    if (m_env.saveModified)
        m_env.saveModified();
    if (m_env.unsavedInputs) {
        const std::vector<std::string> unsaved = m_env.unsavedInputs(problem);
        if (!unsaved.empty() && !AskRunFilesOnDisk(unsaved))
            return;
    }
    SolverRun run;
    run.id = ++m_lastId;
    run.problem = problem;
    run.result = SolverResultPath(problem);
    const std::string modelDirs = m_env.modelDirs ? m_env.modelDirs() : std::string();
    const std::string folder = utils::GetFolder(problem);
    std::error_code error;
    // The overload with an error code reports failure as false instead of throwing.
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return;
    run.temporary = utils::CreateTempFile(folder);
    // The temporary file becomes the listing: an output, so the user's umask
    // decides its mode, not the temporary file's private one.
    ::chmod(run.temporary.c_str(), utils::NewFileMode());

    const bool synchronous = (flags & runflag::Synchronous) != 0;
    unsigned processFlags = synchronous ? utils::RunProcessWait : 0;
    if (flags & runflag::Hidden)
        processFlags |= utils::RunProcessHidden;
    std::unique_ptr<utils::CProcess> process =
        utils::RunProcess(SolverArguments(m_env.programDir, problem, run.temporary, modelDirs, flags),
                          FailedToRunSolverMessage, processFlags, m_env.programDir);
    if (!process)
        return;

    // A synchronous run is completed on the calling thread and uses neither the wait thread nor
    // postFinished.
    if (synchronous) {
        Complete(run, true);
        return;
    }
    // Run commands are disabled while a run goes on; a caller that starts one
    // anyway waits for the earlier wait thread here.
    if (m_waitThread.joinable())
        m_waitThread.join();
    run.showPlot = (flags & runflag::ShowPlot) != 0;
    m_waitRunId = run.id;
    // The thread gets its own copy of the run and takes over the process, so neither depends on
    // this function's locals. It sleeps for at most SolverPollMs between looks at the process, and
    // postFinished is called on this thread.
    m_waitThread = std::thread([this, run, process = std::move(process)]() mutable {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        while (!m_stop && process->IsRunning())
            m_stopSignal.wait_for(lock, std::chrono::milliseconds(SolverPollMs), [this] { return m_stop.load(); });
        lock.unlock();
        const bool stopped = m_stop;
        // Reaped already: the exit code is at hand without waiting.
        if (!stopped)
            run.exitCode = process->Wait();
        // The child is reaped here when it has ended, else in the background.
        process.reset();
        if (!stopped && m_env.postFinished)
            m_env.postFinished(run);
    });
    if (m_env.results && m_env.results->HasPlot(run.result))
        m_env.results->HoldPlotFileCheck(run.result);
}

// Must not be called on the wait thread itself, which it joins. The id is compared because a later
// run may already have taken over m_waitThread; joining that one would block until the later
// solver ends.
void CSolverRuns::OnSolverFinished(const SolverRun& run)
{
    if (run.id == m_waitRunId && m_waitThread.joinable())
        m_waitThread.join();
    Complete(run, false);
}

// The plan is made from the windows open now, not from those open at the start. For example, exit
// code 4 with a plot requested turns showPlot off, so an asynchronous run brings up the listing
// instead. Exceptions from the steps end in a message box here.
void CSolverRuns::Complete(const SolverRun& run, bool synchronous)
{
    if (!m_env.results)
        return;
    IRunResults& results = *m_env.results;
    try {
        // A failed run has nothing to plot: its listing shows why instead.
        const bool showPlot = run.showPlot && !SolverRunFailed(run.exitCode);
        const CompletionPlan plan =
            PlanCompletion(synchronous, showPlot, results.HasResultText(run.result), results.HasPlot(run.result));
        CompleteRun(plan, run, results);
    } catch (const std::exception& error) {
        utils::ShowExceptionMessage(error);
    }
}

}  // namespace vexdesk
