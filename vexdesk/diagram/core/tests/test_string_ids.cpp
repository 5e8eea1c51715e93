// Dense string ids: first-seen order, repeats and absent strings, across the
// table's growth from its smallest size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexdesk/diagram/core/StringIds.h"

namespace {

using vexdesk::modeltext::CStringIds;

TEST(StringIdsTest, IdsFollowFirstSightAcrossGrowth)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back("R" + std::to_string(i));
    texts.push_back("");
    CStringIds ids;
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(ids.Intern(texts[i]), static_cast<int>(i)) << texts[i];
    // Seen again, in another order: the same ids, nothing new.
    for (std::size_t i = texts.size(); i-- > 0;)
        EXPECT_EQ(ids.Intern(texts[i]), static_cast<int>(i)) << texts[i];
    EXPECT_EQ(ids.Size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(ids.Find(texts[i]), static_cast<int>(i)) << texts[i];
    for (const char* absent : {"R5000", "r1", "R1 ", "R"})
        EXPECT_EQ(ids.Find(absent), -1) << absent;
}

}  // namespace
