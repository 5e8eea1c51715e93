/*
 * Drives the checking cycle on a hand-advanced clock or by direct Tick calls, counting its parse
 * and refresh callbacks to show that edits and caret moves count down separately.
 */
#include "vexdesk/text/CheckingCycle.h"

#include <gtest/gtest.h>

#include "platform/Seams.h"

namespace {

TEST(CheckingCycle, TypingBurstParsesOnceOnTheThirdTickAfterTheLastKey)
{
    platform::CManualTicker ticker;
    int parses = 0;
    std::vector<std::int64_t> parseTimes;
    vexdesk::CCheckingCycle cycle([&] { parseTimes.push_back(ticker.NowMs()); ++parses; }, [] {});
    cycle.Start(ticker);
    // A key every 50 ms for two seconds.
    for (int key = 0; key < 40; ++key) {
        cycle.OnTextChanged();
        ticker.Advance(50);
    }
    EXPECT_EQ(parses, 0);
    // The loop advances 50 ms after each key, so the last key is 50 ms behind the clock.
    const std::int64_t lastKey = ticker.NowMs() - 50;
    ticker.Advance(1000);
    ASSERT_EQ(parses, 1);
    EXPECT_GT(parseTimes[0] - lastKey, 200);
    EXPECT_LE(parseTimes[0] - lastKey, 300);
    EXPECT_EQ(cycle.GetReparseCountdown(), -1);
}

TEST(CheckingCycle, CountdownsRunApartAndStopWithTheView)
{
    int parses = 0;
    int refreshes = 0;
    vexdesk::CCheckingCycle cycle([&] { ++parses; }, [&] { ++refreshes; });
    cycle.OnCaretMoved();
    // State expected after each tick: the context countdown goes 1, 2, then refreshes and returns
    // to -1, idle; the fourth row proves it does not fire again.
    struct Row {
        int reparse;
        int context;
        int refreshes;
    } rows[] = {{-1, 1, 0}, {-1, 2, 0}, {-1, -1, 1}, {-1, -1, 1}};
    for (const Row& row : rows) {
        cycle.Tick();
        EXPECT_EQ(cycle.GetReparseCountdown(), row.reparse);
        EXPECT_EQ(cycle.GetContextCountdown(), row.context);
        EXPECT_EQ(refreshes, row.refreshes);
    }
    EXPECT_EQ(parses, 0);

    platform::CManualTicker ticker;
    cycle.Start(ticker);
    EXPECT_EQ(ticker.ActiveTimers(), 1u);
    cycle.OnTextChanged();
    // Stopping with a parse pending must drop it, so the next 1000 ms bring none.
    cycle.Stop();
    ticker.Advance(1000);
    EXPECT_EQ(parses, 0);
    EXPECT_EQ(ticker.ActiveTimers(), 0u);
}

}  // namespace
