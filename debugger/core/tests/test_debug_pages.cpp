// The pages against scripted replies: what each reply fills, what a reply of
// the wrong shape leaves alone, the samples and the watched variables.

#include "debugger/core/DebugPages.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace debugger;

// Replies queued by the test; every command sent is kept.
class CScript : public ILineChannel {
public:
    void Send(const std::string& text) override { sent.push_back(text); }
    std::string ReadLine() override
    {
        // A read past the script throws instead of waiting, so a page that asks for one line too
        // many fails its test.
        if (replies.empty())
            throw std::runtime_error("no reply left");
        std::string line = replies.front();
        replies.pop_front();
        return line;
    }
    void Add(std::initializer_list<const char*> lines) { replies.insert(replies.end(), lines.begin(), lines.end()); }

    std::vector<std::string> sent;
    std::deque<std::string> replies;
};

// Follows only the top level's next links, so child rows do not show. Whole column vectors are
// returned, so a missing or extra column fails a comparison too.
std::vector<std::vector<std::string>> Rows(CVarGridModel& model)
{
    std::vector<std::vector<std::string>> rows;
    for (CVarGridRow* row = model.FirstRow(); row; row = row->next)
        rows.push_back(row->columns);
    return rows;
}

using Table = std::vector<std::vector<std::string>>;

// The first filling of a two-variable, two-primary problem.
void Populate(CDebugPages& pages, CScript& script)
{
    // The variables and the primaries each start with a count; the statistics have none and end at
    // the empty line. All of it is consumed here, which tests that queue more replies afterwards
    // rely on.
    script.Add({"2", "x:s:1", "y:p:2", "2", "x:0:0:0:0:1e-9", "y:0:0:0:0:1e-9", "Steps:0", "Order:1", ""});
    pages.Populate(script);
}

// Queues one sample: the time, the count 2 and a line of six fields for each primary. The given
// value follows the name, so "7" for x becomes "x:7:0:0:0:1e-9".
void AddSample(CScript& script, const char* time, const char* x, const char* y)
{
    script.Add({time, "2"});
    script.replies.push_back(std::string("x:") + x + ":0:0:0:1e-9");
    script.replies.push_back(std::string("y:") + y + ":0:0:0:1e-9");
}

// Only an answer other than "0.0" ends the solution; a line never read does not.
TEST(DebugPages, WhichAnswerEndsTheSolution)
{
    // The comparison is by exact text: "0.0 " and "0" end the solution although they are the same
    // number. The empty string stands for the line never read.
    const std::pair<const char*, bool> cases[] = {
        {"0.0", false}, {"-1.0", true}, {"", false}, {"0.0 ", true}, {"0", true}, {"error", true}};
    for (const auto& [reply, ends] : cases)
        EXPECT_EQ(EndsSolution(reply), ends) << "\"" << reply << "\"";
}

TEST(DebugPages, FirstFillingKeepsOnlyWellFormedLines)
{
    CDebugPages pages;
    CScript script;
    // The counts include the malformed lines: 3 covers x, broken and y, though only two become
    // rows. Broken has two fields instead of three; b with five and c with eight miss the six of a
    // primary. "Orders:1:0" is cut at its first colon, and statistics get no value until a
    // refresh.
    script.Add({"3", "x:s:1", "broken:s", "y:p:2", "3", "a:1:2:3:4:5", "b:1:2:3:4", "c:1:2:3:4:5:6:7", "Steps:0",
                "Orders:1:0", ""});
    pages.Populate(script);
    EXPECT_EQ(script.sent, (std::vector<std::string>{"varlist\n", "primaries\n", "stat\n"}));
    EXPECT_EQ(Rows(pages.Variables()), (Table{{"x", "1"}, {"y", "2"}}));
    EXPECT_EQ(Rows(pages.Primaries()), (Table{{"a", "1", "2", "3", "4", "5"}}));
    EXPECT_EQ(Rows(pages.Statistics()), (Table{{"Steps", ""}, {"Orders", ""}}));
}

TEST(DebugPages, EmptyRepliesGiveEmptyPagesAndRefreshReadsNoRows)
{
    CDebugPages pages;
    CScript script;
    script.Add({"0", "0", ""});
    pages.Populate(script);
    EXPECT_EQ(pages.Variables().RowCount(), 0);
    EXPECT_EQ(pages.Statistics().RowCount(), 0);
    // time, primaries count, varlist count, and the one line after stat
    script.Add({"0.5", "0", "0", "discarded"});
    pages.Refresh(script);
    // The line after stat is read even with no statistics rows. Left in the queue, it would be
    // taken for the time of the next refresh.
    EXPECT_TRUE(script.replies.empty());
    EXPECT_EQ(script.sent.back(), "stat 0\n");
    EXPECT_EQ(pages.TimeText(), "0.5");
}

TEST(DebugPages, RefreshUpdatesValuesAndStatistics)
{
    CDebugPages pages;
    CScript script;
    Populate(pages, script);
    pages.WatchVariable(pages.Variables().FirstRow()->next);
    AddSample(script, "0.25", "7", "8");
    // A primaries line of 5 fields changes nothing.
    script.Add({"2", "x:s:3", "y:p", "Steps: 4", "Order-less line", "tail"});
    // Index 3 is the y line because Populate left the queue empty: 0 is the time, 1 the count, 2
    // the x line. Five fields instead of six make y keep its 0 while x goes to 7.
    script.replies[3] = "y:8:0:0:0";
    pages.Refresh(script);
    EXPECT_TRUE(script.replies.empty());
    EXPECT_EQ(script.sent, (std::vector<std::string>{"varlist\n", "primaries\n", "stat\n", "getw time\n",
                                                     "primaries\n", "varlist\n", "stat 2\n"}));
    EXPECT_EQ(Rows(pages.Variables()), (Table{{"x", "3"}, {"y", "2"}}));
    EXPECT_EQ(Rows(pages.UserVars()), (Table{{"y", "2"}}));
    EXPECT_EQ(Rows(pages.Primaries()), (Table{{"x", "7", "0", "0", "0", "1e-9"}, {"y", "0", "0", "0", "0", "1e-9"}}));
    // The blank after the colon stays; a line without one leaves its row.
    EXPECT_EQ(Rows(pages.Statistics()), (Table{{"Steps", " 4"}, {"Order", ""}}));
}

// More lines than rows: the extra lines are read and dropped, so the next
// exchange still starts at its own reply.
TEST(DebugPages, LinesBeyondTheRowsAreReadAndDropped)
{
    CDebugPages pages;
    CScript script;
    Populate(pages, script);
    script.Add({"1.5", "3", "x:1:0:0:0:0", "y:2:0:0:0:0", "z:3:0:0:0:0"});
    script.Add({"3", "x:s:5", "y:s:6", "z:s:7", "Steps:9", "Order:2", ""});
    pages.Refresh(script);
    EXPECT_TRUE(script.replies.empty());
    EXPECT_EQ(Rows(pages.Variables()), (Table{{"x", "5"}, {"y", "6"}}));
    EXPECT_EQ(script.sent.back(), "stat 2\n");
    // The plot has the time and the two primaries; z went nowhere.
    ASSERT_EQ(pages.Plot().series.size(), 3u);
    // Series 0 holds the times, so series 2 is y, with the field after its name as the value.
    EXPECT_EQ(pages.Plot().series[2].values, (std::vector<double>{2}));
}

TEST(DebugPages, ASampleAtTheSameTimeReplacesTheLastOne)
{
    CDebugPages pages;
    CScript script;
    Populate(pages, script);
    // Four samples but three times: at 0.2 the x value 2 gives way to 5. Only the time and the
    // primaries are queued, so a further request by CollectSample would throw.
    for (const auto& [time, x] : {std::pair{"0.1", "1"}, {"0.2", "2"}, {"0.2", "5"}, {"0.3", "-1"}}) {
        AddSample(script, time, x, "0");
        pages.CollectSample(script);
    }
    const std::vector<PlotSeries>& series = pages.Plot().series;
    EXPECT_EQ(series[0].values, (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(series[1].values, (std::vector<double>{1, 5, -1}));
    EXPECT_EQ(series[1].minimum, -1);
    EXPECT_EQ(series[1].maximum, 5);
}

TEST(DebugPages, WatchingTwiceAddsOnceAndUnwatchingRemoves)
{
    CDebugPages pages;
    CScript script;
    Populate(pages, script);
    CVarGridRow* x = pages.Variables().FirstRow();
    pages.WatchVariable(x);
    pages.WatchVariable(x);
    EXPECT_EQ(Rows(pages.UserVars()), (Table{{"x", "1"}}));
    // Takes the row of the user variables, not x itself, which stays in the variables page and can
    // be watched again below.
    pages.UnwatchVariable(pages.UserVars().FirstRow());
    EXPECT_EQ(pages.UserVars().RowCount(), 0);
    EXPECT_FALSE(pages.IsWatched("x"));
    pages.WatchVariable(x);
    EXPECT_TRUE(pages.IsWatched("x"));
}

TEST(DebugPages, CountsAreReadAsIntegers)
{
    // Leading blanks and text after the digits are ignored, and text without a number gives 0
    // rather than an error. Only a negative or too large count throws; 99999999999 does not even
    // fit 32 bits.
    EXPECT_EQ(ParseCount("12"), 12u);
    EXPECT_EQ(ParseCount(" 3 lines"), 3u);
    EXPECT_EQ(ParseCount("none"), 0u);
    EXPECT_THROW(ParseCount("-1"), CBadReply);
    EXPECT_THROW(ParseCount("99999999999"), CBadReply);
    EXPECT_EQ(ParseTime("1e-07"), 1e-07);
    EXPECT_EQ(ParseTime("error"), 0.0);
}

}  // namespace

namespace {

// Answers the given lines and then one line for ever, counting what was read.
class CEndlessReply : public ILineChannel {
public:
    CEndlessReply(std::vector<std::string> first, std::string then) : m_first(std::move(first)), m_then(std::move(then)) {}
    void Send(const std::string&) override {}
    std::string ReadLine() override
    {
        ++reads;
        if (m_next < m_first.size())
            return m_first[m_next++];
        return m_then;
    }
    std::size_t reads = 0;

private:
    std::vector<std::string> m_first;
    std::size_t m_next = 0;
    std::string m_then;
};

}  // namespace

TEST(DebugPages, EndlessRepliesAreBad)
{
    // Makes the size limit come before the count: 64 MiB is 67108864 bytes, so about 66800 lines
    // of 1004 bytes reach it, far fewer than the 1000000 announced and below the bound on reads
    // checked at the end.
    const std::string longLine(1000, 'v');
    const struct {
        const char* name;
        std::vector<std::string> first;
        std::string then;
        std::string error;
    } rows[] = {
        {"statistics never ended", {"0", "0"}, "Steps:1", "The solver sent more than 100 statistics."},
        {"variables over the size", {"1000000"}, "x:s:" + longLine, "The solver sent a reply longer than 64 MiB."},
        {"primaries over the size", {"0", "1000000"}, "y:" + longLine, "The solver sent a reply longer than 64 MiB."},
        {"too many variables", {"1000001"}, "x:s:1", "The solver sent a bad count: 1000001"},
    };
    for (const auto& row : rows) {
        CDebugPages pages;
        CEndlessReply channel(row.first, row.then);
        // Remains when nothing is thrown, so a missing error shows up in the comparison.
        // Exceptions other than CBadReply are not caught and fail the test.
        std::string error = "(no error)";
        try {
            pages.Populate(channel);
        } catch (const CBadReply& bad) {
            error = bad.what();
        }
        EXPECT_EQ(error, row.error) << row.name;
        EXPECT_LT(channel.reads, std::size_t{100000}) << row.name;
    }
}
