/*
 * Pins down the additive string hash and the probing table that the map and both sets build on.
 * The map and the no-case set treat spellings that differ only in case as one key, while the plain
 * set keeps them apart. Lookups give a slot number or -1, and keys and values are then read
 * through that slot. Later tests drive the table through collisions, growth, clearing and heavy
 * reuse, where a mistake in probing would lose, double or endlessly seek a key.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/SafeObject.h"
#include "utils/StringHashMap.h"

using utils::StringHashMap;
using utils::StringHashSet;
using utils::StringHashSetNoCase;

namespace {

// Writes its number to a log when destroyed, so the log shows when the last reference went and in
// which order. The log is held by reference and must outlive the objects.
class Shared : public qor_utils::CSafeObject {
public:
    Shared(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
    ~Shared() override { m_log.push_back(m_id); }

private:
    int m_id;
    std::vector<int>& m_log;
};

std::string Key(int i) { return "key" + std::to_string(i); }

}  // namespace

TEST(StringHash, HashesCountBytesAsSigned)
{
    struct Row {
        std::string key;
        int exact;
        int noCase;
    };
    // The hash is the sum of the bytes as signed values: 0xC3 and 0xA9 count as -61 and -87. The
    // no-case hash adds upper-case letters instead, so "a" gives 65, while digits and high bytes
    // stay the same.
    const std::vector<Row> rows = {
        {"", 0, 0},
        {"a", 97, 65},
        {"Ab", 65 + 98, 65 + 66},
        {"\xC3\xA9", -61 + -87, -61 + -87},
        {"z1", 122 + 49, 90 + 49},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(utils::HashString(row.key), row.exact) << row.key;
        EXPECT_EQ(utils::HashStringNoCase(row.key), row.noCase) << row.key;
    }
}

TEST(StringHash, NewTableAnswersWithoutCreatingSlots)
{
    // A fresh map has no slots at all, so searching and removing must cope with a size of 0. The
    // first insertion creates them.
    StringHashMap<int> map;
    EXPECT_EQ(map.Find("x"), -1);
    EXPECT_FALSE(map.Remove("x"));
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_DOUBLE_EQ(map.LoadFactor(), 0.6);
    EXPECT_DOUBLE_EQ(map.GrowthFactor(), 0.5);
}

TEST(StringHash, ReplacementKeepsLatestKeyAndReleasesOldValue)
{
    std::vector<int> log;
    {
        StringHashMap<Shared*> map;
        map.Insert("Path", new Shared(1, log));
        auto* held = new Shared(2, log);
        // This reference belongs to the test, beside the one the map releases on removal.
        held->AddRef();
        map.Insert("other", held);
        // Equal to "Path" without case, so this replaces that entry: object 1 is released, the
        // count stays 2, and the stored key takes the new spelling.
        map.Insert("PATH", new Shared(3, log));
        EXPECT_EQ(log, std::vector<int>{1});
        ASSERT_EQ(map.Count(), 2);
        const int slot = map.Find("path");
        ASSERT_GE(slot, 0);
        EXPECT_EQ(map.GetKey(slot), "PATH");

        // A held object outlives its entry until its last release.
        EXPECT_TRUE(map.Remove("OTHER"));
        EXPECT_EQ(log, std::vector<int>{1});
        held->Release();
        EXPECT_EQ(log, (std::vector<int>{1, 2}));
    }
    // Object 3 was still in the map and goes when the map is destroyed at the end of the block.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(StringHash, SetsCompareAsTheirKind)
{
    StringHashSet exact;
    exact.Insert("a");
    exact.Insert("A");
    EXPECT_EQ(exact.Count(), 2);
    EXPECT_EQ(exact.Find("b"), -1);

    StringHashSetNoCase noCase;
    noCase.Insert("a");
    noCase.Insert("A");
    EXPECT_EQ(noCase.Count(), 1);
    EXPECT_EQ(noCase.GetKey(noCase.Find("a")), "A");
}

TEST(StringHash, ReinsertAfterRemovingACollidingKeyKeepsOneEntry)
{
    StringHashMap<std::string> map;
    map.Insert("ab", "first");
    map.Insert("ba", "second");  // same hash, next slot of the probe
    // The removed slot lies before "ba" in the probe. The next insertion must search past it for
    // an existing "ba" before reusing it, or the key would be stored twice.
    EXPECT_TRUE(map.Remove("ab"));
    map.Insert("ba", "third");
    EXPECT_EQ(map.Count(), 1);
    const int slot = map.Find("ba");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(map.GetValue(slot), "third");
    EXPECT_EQ(map.Find("ab"), -1);
}

TEST(StringHash, GrowsAtTheDocumentedInsertions)
{
    // Insertion number -> size after it.
    const std::vector<std::pair<int, unsigned>> growth = {{1, 16},  {9, 16},  {10, 32}, {19, 32}, {20, 48},
                                                          {29, 72}, {44, 108}, {65, 162}, {98, 243}, {146, 364}};
    StringHashMap<bool> map;
    std::size_t next = 0;
    for (int i = 1; i <= 146; ++i) {
        map.Insert(Key(i), true);
        if (next < growth.size() && growth[next].first == i) {
            EXPECT_EQ(map.Size(), growth[next].second) << "after insertion " << i;
            ++next;
        }
    }
    // A slot depends on the table size, so each growth has to place the keys anew; all must still
    // be found.
    for (int i = 1; i <= 146; ++i)
        EXPECT_GE(map.Find(Key(i)), 0) << Key(i);
    EXPECT_EQ(map.Count(), 146);
}

TEST(StringHash, ClearKeepsTheSlots)
{
    StringHashSet set;
    for (int i = 0; i < 10; ++i)
        set.Insert(Key(i));
    // The tenth key has caused a growth, so a Clear that fell back to the initial 16 slots would
    // show.
    ASSERT_EQ(set.Size(), 32u);
    set.Clear();
    EXPECT_EQ(set.Size(), 32u);
    EXPECT_EQ(set.Count(), 0);
    for (unsigned slot = 0; slot < set.Size(); ++slot)
        EXPECT_FALSE(set.IsLive(static_cast<int>(slot)));
    set.Insert("again");
    EXPECT_EQ(set.Size(), 32u);
}

TEST(StringHash, HighBytesAreFound)
{
    StringHashMap<int> map;
    map.Insert("caf\xC3\xA9", 7);
    // These bytes add up to -1 + -2 = -3, so a negative hash must still lead to a valid slot. In
    // the other key only the letters fold; its two high bytes must match exactly.
    map.Insert("\xFF\xFE", 8);
    EXPECT_EQ(map.GetValue(map.Find("CAF\xC3\xA9")), 7);
    EXPECT_EQ(map.GetValue(map.Find("\xFF\xFE")), 8);
}

TEST(StringHash, TableWithoutEmptySlotsStillAnswers)
{
    // Every slot passes through live and deleted without growth: the search
    // must end after one round instead of looping.
    StringHashSet set;
    set.Insert("seed");
    ASSERT_EQ(set.Size(), 16u);
    // 360 different keys come and go, and after each round "seed" alone is left. Removed slots
    // pile up meanwhile, and they do not end a search the way an empty slot does.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 9; ++i)
            set.Insert(Key(round * 9 + i) + "x");
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(set.Remove(Key(round * 9 + i) + "x"));
    }
    EXPECT_EQ(set.Find("absent"), -1);
    EXPECT_FALSE(set.Remove("absent"));
    set.Insert("late");
    EXPECT_GE(set.Find("late"), 0);
    EXPECT_GE(set.Find("seed"), 0);
    EXPECT_EQ(set.Count(), 2);
}
