#include "solver/app/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "solver/app/ProgressSink.h"
#include "solver/app/SolverApp.h"
#include "solver/app/tests/SolverRunSupport.h"
#include "solver/core/tests/GeneratedProblems.h"
#include "utils/tests/TempFolderTest.h"

using namespace qor_solver;

namespace {

// What a window would be told, in order.
class EventSink : public IProgressSink {
public:
    void ShowStatus(int, const std::string&) override {}
    void ShowPercent(int) override {}
    void ReportOutputFailure(const std::string& path) override { events.push_back("output failure " + path); }
    void ReportWriteFailure(const std::string& text) override { events.push_back("write failure " + text); }
    void JobFinished() override { events.push_back("finished"); }

    std::vector<std::string> events;
};

class Worker : public TempFolderTest {};

// A window whose user presses Cancel as soon as a status line begins with
// the given text ("" never).
class CancellingSink : public IProgressSink {
public:
    CancellingSink(std::string at, CProgressChannel*& channel) : m_at(std::move(at)), m_channel(channel) {}
    void ShowStatus(int, const std::string& text) override
    {
        if (!m_at.empty() && text.rfind(m_at, 0) == 0)
            m_channel->interrupt = true;
    }
    void ShowPercent(int) override {}
    void ReportOutputFailure(const std::string&) override {}
    void ReportWriteFailure(const std::string&) override {}
    void JobFinished() override {}

private:
    std::string m_at;
    CProgressChannel*& m_channel;
};

// The window closes exactly once whichever way the job ends.
TEST_F(Worker, TellsTheWindowHowTheJobEnded)
{
    std::ofstream(Path("p.prb")) << "*SYSTEM;\nE1 a = 1;\nR1 a = 1k;\n*END;\n";
    SolverOptions options;
    options.input = Path("p.prb");
    options.output = Path("p.o");
    {
        EventSink sink;
        CProgressChannel channel(&sink);
        CSolverWorker worker;
        worker.Start(options, "", channel);
        EXPECT_EQ(worker.Join(), jrSuccess);
        EXPECT_EQ(sink.events, (std::vector<std::string>{"finished"}));
    }
    {
        options.output = Path("missing/p.o");
        EventSink sink;
        CProgressChannel channel(&sink);
        EXPECT_EQ(RunSolverJob(options, "", channel), jrFailure);
        EXPECT_EQ(sink.events, (std::vector<std::string>{"output failure " + options.output}));
    }
    if (std::filesystem::exists("/dev/full")) {
        // A full disk: the window tells the user why and where, and closes.
        options.output = "/dev/full";
        EventSink sink;
        CProgressChannel channel(&sink);
        EXPECT_EQ(RunSolverJob(options, "", channel), jrFailure);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_TRUE(sink.events[0].starts_with("write failure Cannot write the listing")) << sink.events[0];
        EXPECT_TRUE(sink.events[0].ends_with("\n/dev/full")) << sink.events[0];
    }
}

// The build walks expression trees recursively: a generated chain of terms
// as deep as this overflowed a thread's default stack.
TEST_F(Worker, SolvesAnExpressionOfTwoHundredThousandTerms)
{
    constexpr int terms = 200000;
    std::string sum = "b";
    for (int i = 1; i < terms; ++i)
        sum += "+b";
    std::ofstream(Path("p.prb")) << "*:chain\n*SYSTEM;\nE1 a = 10;\nR1 a, b = 1k;\nC1 b = 1u;\nBS1 y = " << sum
                                 << ";\n*TR;\nTR 0 1m;\nPRINT (3) y, b;\nRUN;\n*END;\n";
    SolverOptions options;
    options.input = Path("p.prb");
    options.output = Path("p.o");
    CProgressChannel channel;
    CSolverWorker worker;
    worker.Start(options, "", channel);
    ASSERT_EQ(worker.Join(), jrSuccess);
    const auto tables = solver_run::Tables(solver_run::ReadFile(Path("p.o")));
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].size(), 3u);
    for (const auto& row : tables[0])
        EXPECT_NEAR(row[1], terms * row[2], 1e-6 * terms * 10.0);
    EXPECT_GT(tables[0].back()[2], 6.0);
}

// Cancel reaches loops that report no progress of their own. Each job would
// compute for seconds: the pencil reduction and eigenvalues of a long ladder
// (cancelled as its analysis starts) and the differentiation of a long
// product during the build (cancelled while the job runs; the problem has no
// analysis that could see the request instead). The listing ends with the
// interruption notice and without the results.
TEST_F(Worker, CancelReachesThePencilReductionAndTheDifferentiation)
{
    struct Case {
        const char* name;
        std::string problem;
        const char* cancelAt;  // status line; "" cancels after a moment
        const char* result;    // listed only by a finished computation; null: none
    };
    const std::vector<Case> cases = {
        {"poles and zeros", generated::RcLadderPolesZeros(1500), "Performing PZ analysis", "Poles of the operator function"},
        {"differentiation", generated::LongProduct(6000), "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Path("p.prb")) << c.problem;
        SolverOptions options;
        options.input = Path("p.prb");
        options.output = Path("p.o");
        CProgressChannel* target = nullptr;
        CancellingSink sink(c.cancelAt, target);
        CProgressChannel channel(&sink);
        target = &channel;
        CSolverWorker worker;
        worker.Start(options, "", channel);
        if (*c.cancelAt == '\0') {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            channel.interrupt = true;
        }
        worker.Join();
        const std::string listing = solver_run::ReadFile(Path("p.o"));
        EXPECT_NE(listing.find("*** Execution was interrupted on user's request ***"), std::string::npos) << c.name;
        if (c.result) {
            EXPECT_EQ(listing.find(c.result), std::string::npos);
        }
    }
}

// A window that tells the test when the TRA run has shown its first
// progress, so that Cancel comes from the test's own thread.
class ProgressSignalSink : public IProgressSink {
public:
    void ShowStatus(int, const std::string& text) override
    {
        if (text == "Performing TRA analysis")
            m_started = true;
    }
    void ShowPercent(int) override
    {
        if (!m_started)
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_progressed = true;
        m_changed.notify_all();
    }
    void ReportOutputFailure(const std::string&) override {}
    void ReportWriteFailure(const std::string&) override {}
    void JobFinished() override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    // Whether progress came before the bound; false also when the job ended first.
    bool WaitForProgress(std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, bound, [this] { return m_progressed || m_finished; });
        return m_progressed;
    }

private:
    bool m_started = false;  // worker thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_progressed = false;
    bool m_finished = false;
};

// A TRA table of ten million points takes most of a minute to list; Cancel
// ends it within the table, which is closed, and the listing notes it.
TEST_F(Worker, CancelEndsTheTimeResponseTable)
{
    std::ofstream(Path("p.prb")) << "*SYSTEM;\nE1 in = 1;\nR1 in, out = 1k;\nC1 out = 1u;\n"
                                    "*PZ;\nTRAN H = V.C1 / E1;\nRUN;\n*TRA;\nTIME 0, 1;\nPRINT (10000000) STEP.H;\nRUN;\n*END;\n";
    SolverOptions options;
    options.input = Path("p.prb");
    options.output = Path("p.o");
    ProgressSignalSink sink;
    CProgressChannel channel(&sink);
    CSolverWorker worker;
    worker.Start(options, "", channel);
    const bool progressed = sink.WaitForProgress(std::chrono::seconds(60));
    channel.interrupt = true;
    worker.Join();
    ASSERT_TRUE(progressed);
    const std::string listing = solver_run::ReadFile(Path("p.o"));
    EXPECT_NE(listing.find("*** Execution was interrupted on user's request ***"), std::string::npos);
    const auto tables = solver_run::Tables(listing);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_GT(tables[0].size(), 0u);
    EXPECT_LT(tables[0].size(), 10000000u);
}

}  // namespace
