// One keeper of the session at a time; the lock goes with its holder.

#include "utils/tests/ScopedEnvironment.h"
#include "vexdesk/shell/SessionLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

namespace {

TEST(SessionLock, OneHolderAtATimeAndOnlyAHolderKeepsOthersOut)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "session-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.c_str());
    const std::string path = vexdesk::SessionLockPath();
    EXPECT_EQ(path, folder + "/QOR/vexdesk.ini.session");

    auto first = std::make_unique<vexdesk::CSessionLock>(path);
    EXPECT_FALSE(first->HeldElsewhere());
    EXPECT_TRUE(vexdesk::CSessionLock(path).HeldElsewhere());
    first.reset();
    EXPECT_FALSE(vexdesk::CSessionLock(path).HeldElsewhere());
    // A lock that cannot be made at all keeps no one out.
    EXPECT_FALSE(vexdesk::CSessionLock(folder + "/QOR/vexdesk.ini.session/below").HeldElsewhere());
    EXPECT_FALSE(vexdesk::CSessionLock("").HeldElsewhere());
    std::filesystem::remove_all(folder);
}

}  // namespace
