#include "vexdesk/shell/LiveCopies.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class LiveCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/morvex_live_copies_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Another running instance that lists the copies until it is killed.
    void StartInstance(const std::vector<std::string>& copies)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            ::close(ready[0]);
            vexdesk::CLiveCopies live(m_folder);
            const char answer = live.Publish(copies) ? '1' : '0';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(answer, '1');
    }

    std::size_t Files() const
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder))
            ++count;
        return count;
    }

    std::string m_folder;
    pid_t m_child = -1;
};

// What another running instance lists is its own, whatever the path holds;
// what this one lists is not another's; once the other has ended, in any
// way, nothing of it counts and its files go.
TEST_F(LiveCopiesTest, OnlyTheCopiesOfAnotherRunningInstanceAreListedElsewhere)
{
    vexdesk::CLiveCopies own(m_folder);
    EXPECT_FALSE(own.AnyListedElsewhere({"/a/u.backup.prb"}));
    StartInstance({"/a/u.backup.prb", "/b/line\nend.backup.prb"});
    ASSERT_TRUE(own.Publish({"/own/v.backup.prb"}));
    const struct {
        std::vector<std::string> copies;
        bool listed;
    } rows[] = {
        {{"/a/u.backup.prb"}, true},
        {{"/x", "/b/line\nend.backup.prb"}, true},
        {{"/b/line"}, false},
        {{"/a/u.backup.prb/"}, false},
        {{"/own/v.backup.prb"}, false},
        {{}, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(own.AnyListedElsewhere(row.copies), row.listed) << ::testing::PrintToString(row.copies);
    // A new list replaces the old one.
    ASSERT_TRUE(own.Publish({}));
    EXPECT_EQ(Files(), 4u);

    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
    m_child = -1;
    EXPECT_FALSE(own.AnyListedElsewhere({"/a/u.backup.prb"}));
    // Its list and lock were removed on the way; this one's stay.
    EXPECT_EQ(Files(), 2u);
}

TEST_F(LiveCopiesTest, WithoutAFolderNothingIsKeptOrListed)
{
    vexdesk::CLiveCopies none("");
    EXPECT_FALSE(none.Publish({"/a/u.backup.prb"}));
    EXPECT_FALSE(none.AnyListedElsewhere({"/a/u.backup.prb"}));
    vexdesk::CLiveCopies missing(m_folder + "/missing");
    EXPECT_FALSE(missing.Publish({"/a/u.backup.prb"}));
    EXPECT_FALSE(missing.AnyListedElsewhere({"/a/u.backup.prb"}));
}

}  // namespace
