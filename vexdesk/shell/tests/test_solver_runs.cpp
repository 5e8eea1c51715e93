// Solver runs against a fake solver script: argument vectors, completion
// decisions, where the listing ends up, and the wait thread.

#include "ShellTestSupport.h"
#include "utils/FileUtils.h"
#include "vexdesk/shell/SolverRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;
using test::RecordedBoxes;
using test::ReadAll;
using test::TempFolder;

// The stream is a temporary closed at the end of the statement, so the whole text is on disk on
// return and the fake solver can be started straight after it is written. Binary mode keeps "\n"
// as it stands, and existing contents are replaced.
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// "$" files left in the folder.
std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    // Looks at the folder itself, not below it. The order of the names is unspecified, so callers
    // compare the count or emptiness and not the sequence.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("$"))
            names.push_back(entry.path().filename().string());
    return names;
}

// The fixed part is solver, problem, "-o", temporary, "-m" and model folders. Hidden appends
// "--hidden"; Debugger puts the debugger in front and "--debug" at the very end, after "--hidden"
// when both are set. ShowPlot and Synchronous leave the vector as it is, since they concern what
// happens after the run.
TEST(SolverRuns, ArgumentVectors)
{
    // The folders contain spaces on purpose: each path must stay one element, without added
    // quotes. The model folders likewise travel as a single argument joined by ";".
    const std::string dir = "/opt/my tools";
    const std::string problem = "/home/u/my models/rc.prb";
    const std::string temporary = "/home/u/my models/$abc123.tmp";
    const std::string models = "/opt/my tools/submodels;/home/u/sub models";
    const std::string solver = dir + "/solver";
    const std::string debugger = dir + "/debugger";
    const struct {
        unsigned flags;
        std::vector<std::string> expected;
    } rows[] = {
        {0, {solver, problem, "-o", temporary, "-m", models}},
        {runflag::ShowPlot, {solver, problem, "-o", temporary, "-m", models}},
        {runflag::Synchronous, {solver, problem, "-o", temporary, "-m", models}},
        {runflag::Hidden, {solver, problem, "-o", temporary, "-m", models, "--hidden"}},
        {runflag::Synchronous | runflag::Hidden, {solver, problem, "-o", temporary, "-m", models, "--hidden"}},
        {runflag::Debugger, {debugger, solver, problem, "-o", temporary, "-m", models, "--debug"}},
        {runflag::Debugger | runflag::Hidden,
         {debugger, solver, problem, "-o", temporary, "-m", models, "--hidden", "--debug"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SolverArguments(dir, problem, temporary, models, row.flags), row.expected) << "flags " << row.flags;
}

// Just the last extension is replaced, whatever its case: "a.b.prb" gives "a.b.o" and keeps its
// inner dot.
TEST(SolverRuns, ResultPathTakesTheListingExtension)
{
    const struct {
        const char* problem;
        const char* result;
    } rows[] = {
        {"/models/rc.prb", "/models/rc.o"},
        {"/models/rc.PRB", "/models/rc.o"},
        {"/my models/a.b.prb", "/my models/a.b.o"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SolverResultPath(row.problem), row.result);
}

// An open text window takes the listing by reloading (reloadText), otherwise the file is replaced,
// so exactly one of the two is set. An open plot is reloaded in every row. Showing or opening a
// window is left to asynchronous runs: the plot if showPlot is set, else the text. Reset goes with
// a text window that is open or about to be opened, so the row {false, true, false, false} has
// replace and openPlot but no reset.
TEST(SolverRuns, CompletionTable)
{
    using P = CompletionPlan;
    // reloadText, replace, showText, openText, reset, reloadPlot, showPlot, openPlot
    const struct {
        // The four inputs stand in the order of PlanCompletion's parameters; the failure message
        // prints them as digits, so "0110" is an asynchronous run with plot, text open and plot
        // closed.
        bool synchronous, showPlot, textOpen, plotOpen;
        P expected;
    } rows[] = {
        {true, false, true, true, P{true, false, false, false, true, true, false, false}},
        {true, false, false, false, P{false, true, false, false, false, false, false, false}},
        {true, true, false, true, P{false, true, false, false, false, true, false, false}},
        {false, true, true, true, P{true, false, false, false, true, true, true, false}},
        {false, true, false, false, P{false, true, false, false, false, false, false, true}},
        {false, true, true, false, P{true, false, false, false, true, false, false, true}},
        {false, false, true, true, P{true, false, true, false, true, true, false, false}},
        {false, false, false, false, P{false, true, false, true, true, false, false, false}},
        {false, false, false, true, P{false, true, false, true, true, true, false, false}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PlanCompletion(row.synchronous, row.showPlot, row.textOpen, row.plotOpen), row.expected)
            << row.synchronous << row.showPlot << row.textOpen << row.plotOpen;
}

// Open documents as a set of paths; every call is logged.
class FakeResults : public IRunResults {
public:
    // Both queries answer from sets the test fills beforehand. OpenResultText and OpenPlot do not
    // add to them, so a window opened by one run still counts as closed for the next.
    bool HasResultText(const std::string& result) override { return textOpen.count(result) != 0; }
    bool HasPlot(const std::string& result) override { return plotOpen.count(result) != 0; }
    void ReloadResultText(const std::string& result, const std::string& temporary) override
    {
        // Reloading includes moving the temporary listing into place, because the completion plan
        // does no replace of its own when the text is open. Without this rename the result file
        // would not appear in tests with an open text window. The rename throws if the temporary
        // is missing.
        fs::rename(temporary, result);
        Log("reload-text " + result);
    }
    void ShowResultText(const std::string& result) override { Log("show-text " + result); }
    void OpenResultText(const std::string& result) override { Log("open-text " + result); }
    void ResetCurrentAnalysis(const std::string& result) override { Log("reset " + result); }
    void ReloadPlot(const std::string& result) override { Log("reload-plot " + result); }
    void ShowPlot(const std::string& result) override { Log("show-plot " + result); }
    void OpenPlot(const std::string& result) override { Log("open-plot " + result); }
    void HoldPlotFileCheck(const std::string& result) override { Log("hold-plot " + result); }
    // Leaves no entry, like the two queries, so the expected call lists hold window actions and
    // the plot hold alone.
    void ForgetFileExists(const std::string&) override {}

    void Log(const std::string& line) { calls.push_back(line); }
    std::set<std::string> textOpen;
    std::set<std::string> plotOpen;
    std::vector<std::string> calls;
};

// A program folder with a fake solver: it notes its arguments and working
// folder, sleeps for problems named "slow*", and writes a listing naming its
// problem.
class SolverFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_program.Path() / "bin");
        fs::create_directories(m_program.Path() / "models");
        // The script relies on the argument order: $1 is the problem and $3 the temporary after
        // "-o". It notes the working folder and then one argument per line before any sleep. A
        // "fail*" problem still gets its listing written before exit code 5, which lets a test
        // check that the listing of a failed run is kept.
        WriteAll(ProgramDir() + "/solver",
                 "#!/bin/sh\n"
                 "{ pwd; printf '%s\\n' \"$@\"; } > \"$(dirname \"$0\")/last-arguments\"\n"
                 "case \"$(basename \"$1\")\" in slow*) sleep 1;; esac\n"
                 "printf 'listing of %s\\n' \"$(basename \"$1\")\" > \"$3\"\n"
                 "case \"$(basename \"$1\")\" in fail*) exit 5;; esac\n");
        // A file made by an output stream has no execute permission, and without it the solver
        // could not be started.
        fs::permissions(ProgramDir() + "/solver", fs::perms::owner_all);
        CSolverRuns::Environment environment;
        environment.programDir = ProgramDir();
        environment.modelDirs = [this] { return ProgramDir() + "/submodels;" + Models() + "/extra"; };
        environment.saveModified = [this] { ++m_saves; };
        // The runs keep this address, so a test that wants a fresh recorder must assign to
        // m_results and not replace the object.
        environment.results = &m_results;
        // Stands in for the posting to the main loop: the run is queued under the lock, as the
        // call may come from the wait thread. The test then hands it to OnSolverFinished itself,
        // and so decides when completion happens.
        environment.postFinished = [this](SolverRun run) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted.push_back(std::move(run));
            m_postedSignal.notify_all();
        };
        m_runs = std::make_unique<CSolverRuns>(std::move(environment));
    }

    std::string ProgramDir() const { return (m_program.Path() / "bin").string(); }
    std::string Models() const { return (m_program.Path() / "models").string(); }
    std::string Problem(const std::string& name) const
    {
        const std::string path = Models() + "/" + name;
        // The contents do not matter, as the fake solver looks at the name alone: "slow" and
        // "fail" prefixes choose its behaviour.
        WriteAll(path, "problem\n");
        return path;
    }

    // The next posted completion; the bound only ends a hang.
    SolverRun NextPosted()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before waiting, so a completion posted earlier is not missed,
        // and a spurious wake-up goes back to waiting.
        const bool came = m_postedSignal.wait_for(lock, std::chrono::seconds(30), [this] { return !m_posted.empty(); });
        EXPECT_TRUE(came) << "no completion was posted";
        // After a timeout the test goes on with an empty run, so the checks that follow fail as
        // well; the message above names the cause.
        if (!came)
            return {};
        SolverRun run = m_posted.front();
        m_posted.pop_front();
        return run;
    }

    TempFolder m_program;
    FakeResults m_results;
    int m_saves = 0;
    std::mutex m_mutex;
    std::condition_variable m_postedSignal;
    std::deque<SolverRun> m_posted;
    // Declared last and therefore destroyed first, while the recorder, the mutex, the signal and
    // the queue used by its callbacks still exist. Keep new members that the callbacks touch above
    // it.
    std::unique_ptr<CSolverRuns> m_runs;
};

TEST_F(SolverFixture, SynchronousRunLeavesTheListingAndNoTemporary)
{
    const std::string problem = Problem("rc.prb");
    // The plot is open and the text is not, so the listing is moved by the runs themselves and the
    // one window call left is the plot's reload.
    m_results.plotOpen.insert(Models() + "/rc.o");
    m_runs->RunSolver(problem, runflag::Synchronous | runflag::Hidden);
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(ReadAll(Models() + "/rc.o"), "listing of rc.prb\n");
    // The listing is an output: the umask decides its mode, not the private
    // temporary file's.
    EXPECT_EQ(fs::status(Models() + "/rc.o").permissions(),
              static_cast<fs::perms>(utils::NewFileMode()));
    EXPECT_TRUE(Temporaries(Models()).empty());
    EXPECT_FALSE(m_runs->IsRunning());
    // No window changes besides reloading what is open.
    EXPECT_EQ(m_results.calls, std::vector<std::string>{"reload-plot " + Models() + "/rc.o"});
    const std::string arguments = ReadAll(ProgramDir() + "/last-arguments");
    // The first line is the working folder, which is the program's and not the problem's. The
    // temporary's name is random, so its folder and leading "$" are checked here and the rest of
    // the vector from the end.
    EXPECT_TRUE(arguments.starts_with(ProgramDir() + "\n" + problem + "\n-o\n" + Models() + "/$")) << arguments;
    EXPECT_TRUE(arguments.ends_with("\n-m\n" + ProgramDir() + "/submodels;" + Models() + "/extra\n--hidden\n"))
        << arguments;
}

TEST_F(SolverFixture, AsynchronousRunPostsItsCompletion)
{
    const std::string problem = Problem("rc.prb");
    m_runs->RunSolver(problem, 0);
    EXPECT_TRUE(m_runs->IsRunning());
    const SolverRun run = NextPosted();
    EXPECT_EQ(run.result, Models() + "/rc.o");
    EXPECT_TRUE(run.temporary.starts_with(Models() + "/$")) << run.temporary;
    // The posted run still names its temporary; this call moves the listing into place and clears
    // the running state.
    m_runs->OnSolverFinished(run);
    EXPECT_FALSE(m_runs->IsRunning());
    EXPECT_EQ(ReadAll(run.result), "listing of rc.prb\n");
    EXPECT_TRUE(Temporaries(Models()).empty());
    EXPECT_EQ(m_results.calls, (std::vector<std::string>{"open-text " + run.result, "reset " + run.result}));
}

TEST_F(SolverFixture, AsynchronousRunWithPlotHoldsAndShowsTheOpenPlot)
{
    const std::string problem = Problem("rc.prb");
    const std::string result = Models() + "/rc.o";
    m_results.plotOpen.insert(result);
    m_results.textOpen.insert(result);
    m_runs->RunSolver(problem, runflag::ShowPlot);
    m_runs->OnSolverFinished(NextPosted());
    EXPECT_EQ(ReadAll(result), "listing of rc.prb\n");
    // The hold comes first because it is made when the run starts, before the listing changes on
    // disk. The plot is reloaded before it is raised, so it does not come to the front with old
    // data.
    EXPECT_EQ(m_results.calls, (std::vector<std::string>{"hold-plot " + result, "reload-text " + result,
                                                         "reset " + result, "reload-plot " + result,
                                                         "show-plot " + result}));
}

// Run and Plot whose run failed (exit code 5) shows the listing, which says
// why, and opens or raises no plot.
TEST_F(SolverFixture, AFailedRunShowsItsListingInsteadOfAPlot)
{
    struct Case {
        const char* name;
        bool open;  // the listing's text and plot windows are open
        std::vector<std::string> calls;  // with R for the listing's path
    };
    const Case cases[] = {
        {"closed", false, {"open-text R", "reset R"}},
        {"open", true, {"hold-plot R", "reload-text R", "show-text R", "reset R", "reload-plot R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = Problem("fail.prb");
        const std::string result = Models() + "/fail.o";
        // Starts each case with an empty log and no open windows; the assignment keeps the address
        // the runs hold.
        m_results = FakeResults();
        if (c.open) {
            m_results.plotOpen.insert(result);
            m_results.textOpen.insert(result);
        }
        m_runs->RunSolver(problem, runflag::ShowPlot);
        const SolverRun run = NextPosted();
        EXPECT_EQ(run.exitCode, 5);
        m_runs->OnSolverFinished(run);
        std::vector<std::string> expected;
        // Swaps the trailing R for the real path: "open-text R" loses its last character and
        // becomes "open-text " plus the result.
        for (const std::string& call : c.calls)
            expected.push_back(call.substr(0, call.size() - 1) + result);
        EXPECT_EQ(m_results.calls, expected);
        EXPECT_EQ(ReadAll(result), "listing of fail.prb\n");
    }
}

// Failure is a matter of particular codes, not of being non-zero: -1 and 2 do not count as failed,
// while 1, 4 and 5 do.
TEST(SolverRuns, FailedRunsByExitCode)
{
    const struct {
        int code;
        bool failed;
    } rows[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {4, true}, {5, true}};
    for (const auto& row : rows)
        EXPECT_EQ(SolverRunFailed(row.code), row.failed) << row.code;
}

// A synchronous solve while an asynchronous run goes on keeps to its own
// files: each run moves its own listing.
TEST_F(SolverFixture, OverlappingRunsKeepTheirOwnListings)
{
    const std::string slow = Problem("slow.prb");
    const std::string quick = Problem("quick.prb");
    m_runs->RunSolver(slow, 0);
    // The slow solver sleeps for a second, so this run normally starts and ends while the other is
    // still going.
    m_runs->RunSolver(quick, runflag::Synchronous | runflag::Hidden);
    EXPECT_EQ(ReadAll(Models() + "/quick.o"), "listing of quick.prb\n");
    // The synchronous run must not post: its completion would be taken here in place of the slow
    // one, and slow.o would be missing below.
    m_runs->OnSolverFinished(NextPosted());
    EXPECT_EQ(ReadAll(Models() + "/slow.o"), "listing of slow.prb\n");
    EXPECT_TRUE(Temporaries(Models()).empty());
}

TEST_F(SolverFixture, FailuresAreReportedOrQuiet)
{
    RecordedBoxes boxes;
    // Folder missing: nothing happens.
    m_runs->RunSolver(Models() + "/absent/rc.prb", 0);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(m_runs->IsRunning());

    // No debugger installed: message 3292, the temporary listing stays.
    const std::string problem = Problem("rc.prb");
    // The program folder holds a solver but no debugger, so the start itself fails. The box is
    // there as soon as the call returns, even though the run is asynchronous.
    m_runs->RunSolver(problem, runflag::Debugger);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].starts_with("Failed to run solver:\r\n")) << boxes.texts[0];
    EXPECT_TRUE(boxes.texts[0].ends_with("\r\n")) << boxes.texts[0];
    EXPECT_FALSE(m_runs->IsRunning());
    // The temporary is created before the start is tried, which is why one exists although no
    // solver ran.
    EXPECT_EQ(Temporaries(Models()).size(), 1u);
    EXPECT_FALSE(fs::exists(Models() + "/rc.o"));
}

TEST_F(SolverFixture, StopEndsTheWaitWithoutCompletion)
{
    const std::string problem = Problem("slow.prb");
    // An earlier listing makes a wrongly completed run visible, as the move would overwrite this
    // text.
    WriteAll(Models() + "/slow.o", "old listing\n");
    m_runs->RunSolver(problem, 0);
    m_runs->Stop();
    EXPECT_FALSE(m_runs->IsRunning());
    // Longer than the script's one-second sleep, so a completion that survived Stop would have had
    // time to arrive. A shorter pause would let the test pass without proving anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_TRUE(m_posted.empty());
    EXPECT_EQ(ReadAll(Models() + "/slow.o"), "old listing\n");
}

}  // namespace
}  // namespace vexdesk
