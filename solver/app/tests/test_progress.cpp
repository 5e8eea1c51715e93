/*
 * Checks how the run controller turns progress reports into sink calls and channel values. Each
 * test builds a controller without an output or a database, gives it a number of runs, reports
 * percentages of the run at hand and then reads what the sink recorded and what the channel holds.
 * A channel made without a sink stands for hidden mode.
 */
#include "solver/app/ProgressSink.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace qor_solver;

namespace {

class RecordingSink : public IProgressSink {
public:
    void ShowStatus(int line, const std::string& text) override { statuses.emplace_back(line, text); }
    void ShowPercent(int percent) override { percents.push_back(percent); }
    void ReportOutputFailure(const std::string&) override {}
    void ReportWriteFailure(const std::string&) override {}
    void JobFinished() override {}

    std::vector<std::pair<int, std::string>> statuses;
    std::vector<int> percents;
};

struct ProgressFixture {
    // The order of the members matters: the channel takes the address of the sink, and the
    // controller those of the options and the channel. In hidden mode the sink still exists but is
    // not connected.
    explicit ProgressFixture(bool hidden) : channel(hidden ? nullptr : &sink), controller(&options, nullptr, nullptr, &channel) {}

    SolverOptions options;
    RecordingSink sink;
    CProgressChannel channel;
    CCommunicator controller;
};

TEST(Progress, PostsThePercentOnlyWhenItChanges)
{
    ProgressFixture f(false);
    f.controller.SetProgressTotal(4);
    f.controller.AdvanceProgress(1);
    EXPECT_FALSE(f.controller.ReportProgress(10, false));
    EXPECT_FALSE(f.controller.ReportProgress(10, false));
    EXPECT_FALSE(f.controller.ReportProgress(20, false));
    // One run of four done is 25; 10 percent of the next adds 2.5, cut to 27, and its repetition
    // posts nothing; 20 percent gives 30.
    EXPECT_EQ(f.sink.percents, (std::vector<int>{25, 27, 30}));
    EXPECT_EQ(f.channel.lastPercent, 30);
}

TEST(Progress, StopAndNoConvergenceReachTheSharedValues)
{
    ProgressFixture f(false);
    f.controller.SetProgressTotal(1);
    EXPECT_FALSE(f.controller.ReportProgress(50, true));
    EXPECT_EQ(f.channel.noConvergence, CProgressChannel::NoConvergenceTicks);
    f.channel.interrupt = true;
    EXPECT_TRUE(f.controller.ReportProgress(60, false));
}

TEST(Progress, WithoutRunsTheTotalOfZeroDoesNotDivide)
{
    ProgressFixture f(false);
    f.controller.SetProgressTotal(0);
    EXPECT_FALSE(f.controller.ReportProgress(40, false));
    // With no total to share among runs the percentage passes through unscaled.
    EXPECT_EQ(f.sink.percents, (std::vector<int>{40}));
}

TEST(Progress, HiddenModeReportsNothing)
{
    ProgressFixture f(true);
    // Set beforehand to show that without a sink even a pending stop is not passed on.
    f.channel.interrupt = true;
    f.controller.SetProgressTotal(2);
    EXPECT_FALSE(f.controller.ReportProgress(50, true));
    f.controller.ShowMessage("Performing TR analysis", 0);
    EXPECT_TRUE(f.sink.percents.empty());
    EXPECT_TRUE(f.sink.statuses.empty());
    EXPECT_EQ(f.channel.noConvergence, 0);

    ProgressFixture shown(false);
    shown.controller.ShowMessage("Performing TR analysis", 0);
    EXPECT_EQ(shown.sink.statuses, (std::vector<std::pair<int, std::string>>{{0, "Performing TR analysis"}}));
}

}  // namespace
