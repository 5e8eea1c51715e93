/*
 * Checks an owning array of pointers: when elements are destroyed, who owns them after a move, and
 * how the array reports its own changes. Elements write their id into a log from their destructor,
 * so a test reads the order and number of deletions from that log. The later tests compare the
 * modification and rewrite counts around an operation, and check that data attached to the array
 * lives only as long as its elements are not rewritten.
 */
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "utils/PointerArray.h"

using qor_utils::CSafeObject;
using qor_utils::pointer_array;

namespace {

// Records the ids of the elements that were destroyed.
class Counted {
public:
    Counted(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
    virtual ~Counted() { m_log.push_back(m_id); }
    int Id() const { return m_id; }

private:
    int m_id;
    // Held by reference, so the log must be declared before the array and outlive every element.
    std::vector<int>& m_log;
};

// The reference-counted counterpart: its id is logged when the object is really destroyed, which
// may be later than the moment the array lets go of it.
class Shared : public CSafeObject {
public:
    Shared(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
    ~Shared() override { m_log.push_back(m_id); }

private:
    int m_id;
    std::vector<int>& m_log;
};

}  // namespace

// A copy would leave two arrays owning the same pointers and deleting them twice, so only moves
// are allowed; the move must not throw.
static_assert(!std::is_copy_constructible_v<pointer_array<Counted>>);
static_assert(!std::is_copy_assignable_v<pointer_array<Counted>>);
static_assert(std::is_nothrow_move_constructible_v<pointer_array<Counted>>);

TEST(PointerArray, EraseMiddleKeepsOrder)
{
    std::vector<int> log;
    pointer_array<Counted> array;
    for (int id = 1; id <= 3; ++id)
        array.push_back(new Counted(id, log));
    // Erasing destroys the element at once and returns the position after it, which now holds id 3
    // at index 1.
    const auto next = array.erase(array.begin() + 1);
    EXPECT_EQ(log, std::vector<int>{2});
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]->Id(), 1);
    EXPECT_EQ(array[1]->Id(), 3);
    EXPECT_EQ(next, array.begin() + 1);

    // An empty range destroys nothing and leaves the log at its single entry.
    array.erase(array.begin(), array.begin());
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(log.size(), 1u);
}

TEST(PointerArray, DestroyEndsEveryElementAndSkipsNull)
{
    std::vector<int> log;
    {
        pointer_array<Counted> array;
        array.push_back(new Counted(1, log));
        array.push_back(nullptr);
        array.push_back(new Counted(2, log));
        // Removing a null entry must not log anything; the second null is left for the destructor
        // to pass over.
        array.erase(array.begin() + 1);  // the null one
        array.push_back(nullptr);
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    pointer_array<Counted> onlyNull;
    onlyNull.push_back(nullptr);
    onlyNull.clear();
    EXPECT_TRUE(onlyNull.empty());
}

TEST(PointerArray, ReferencedSharedElementOutlivesArray)
{
    std::vector<int> log;
    Shared* held = nullptr;
    {
        pointer_array<Shared> array;
        array.push_back(new Shared(1, log));
        held = new Shared(2, log);
        // This extra reference belongs to the test. Without it the array's end would destroy the
        // object and leave `held` dangling.
        held->AddRef();
        array.push_back(held);
        array.push_back(new Shared(3, log));
    }
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    // The array has asked for deletion, but the object stays alive until the Release below gives
    // up the last reference, which is why 2 is logged after 3.
    EXPECT_TRUE(held->IsDeleteRequested());
    held->Release();
    EXPECT_EQ(log, (std::vector<int>{1, 3, 2}));
}

TEST(PointerArray, MoveHandsOverOwnership)
{
    std::vector<int> log;
    pointer_array<Counted> source;
    source.push_back(new Counted(1, log));
    pointer_array<Counted> target(std::move(source));
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
    ASSERT_EQ(target.size(), 1u);

    pointer_array<Counted> other;
    other.push_back(new Counted(2, log));
    other = std::move(target);  // ends the element it held before
    EXPECT_EQ(log, std::vector<int>{2});
    // Clearing the arrays that were moved from must not reach element 1, which now belongs to
    // `other` alone.
    source.clear();
    target.clear();
    EXPECT_EQ(log, std::vector<int>{2});
    other.clear();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

TEST(PointerArray, OwnsStrings)
{
    pointer_array<std::string> names;
    names.push_back(new std::string("a"));
    names.push_back(new std::string("b"));
    names.erase(names.begin());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(*names[0], "b");
}

TEST(PointerArray, ChangeCountsTellAppendsFromRewrites)
{
    // Describes one change to an array of three strings. `rewrite` is false where the existing
    // elements keep their places and new ones only follow them; inserting in front, removing,
    // replacing or calling touch counts as a rewrite.
    struct Case {
        const char* change;
        void (*apply)(pointer_array<std::string>&);
        bool rewrite;
        std::size_t size;
    };
    const Case cases[] = {
        {"push_back", [](pointer_array<std::string>& a) { a.push_back(new std::string("x")); }, false, 4},
        {"emplace_back", [](pointer_array<std::string>& a) { a.emplace_back(new std::string("x")); }, false, 4},
        {"insert at end", [](pointer_array<std::string>& a) { a.insert(a.end(), new std::string("x")); }, false, 4},
        {"resize up", [](pointer_array<std::string>& a) { a.resize(5); }, false, 5},
        {"insert at front", [](pointer_array<std::string>& a) { a.insert(a.begin(), new std::string("x")); }, true, 4},
        {"emplace inside", [](pointer_array<std::string>& a) { a.emplace(a.begin() + 1, new std::string("x")); }, true,
         4},
        {"erase last", [](pointer_array<std::string>& a) { a.erase(a.end() - 1); }, true, 2},
        {"pop_back", [](pointer_array<std::string>& a) { a.pop_back(); }, true, 2},
        {"resize down", [](pointer_array<std::string>& a) { a.resize(1); }, true, 1},
        {"clear", [](pointer_array<std::string>& a) { a.clear(); }, true, 0},
        {"touch", [](pointer_array<std::string>& a) { a.touch(); }, true, 3},
        {"move in",
         [](pointer_array<std::string>& a) {
             pointer_array<std::string> other;
             other.push_back(new std::string("x"));
             a = std::move(other);
         },
         true, 1},
        {"swap",
         [](pointer_array<std::string>& a) {
             pointer_array<std::string> other;
             a.swap(other);
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        pointer_array<std::string> array;
        for (const char* text : {"a", "b", "c"})
            array.push_back(new std::string(text));
        // Taken after the three initial appends, so the comparison sees only the one change under
        // test.
        const auto modifications = array.modification_count();
        const auto rewrites = array.rewrite_count();
        c.apply(array);
        EXPECT_EQ(array.size(), c.size);
        // Every listed change raises the modification count, while the rewrite count must move
        // only for the rows marked so. A cache can thus extend itself after appends and start
        // again after rewrites.
        EXPECT_GT(array.modification_count(), modifications);
        EXPECT_EQ(array.rewrite_count() != rewrites, c.rewrite);
    }

    pointer_array<std::string> array;
    array.push_back(new std::string("a"));
    const auto before = array.modification_count();
    // Erasing an empty range changes nothing, so it must not count as a modification.
    array.erase(array.begin(), array.begin());
    EXPECT_EQ(array.modification_count(), before);

    // The array a move or swap takes from has changed as well.
    pointer_array<std::string> source;
    source.push_back(new std::string("a"));
    // Read before the move: the source loses its element, so anything derived from its old
    // contents has to be seen as stale.
    const auto sourceRewrites = source.rewrite_count();
    pointer_array<std::string> target(std::move(source));
    EXPECT_NE(source.rewrite_count(), sourceRewrites);  // NOLINT(bugprone-use-after-move)
    const auto targetRewrites = target.rewrite_count();
    // Gives the element back to `source`, so `target` is now the one that lost its contents and
    // must show a rewrite.
    swap(source, target);
    EXPECT_NE(target.rewrite_count(), targetRewrites);
    ASSERT_EQ(source.size(), 1u);
    EXPECT_EQ(*source[0], "a");
}

TEST(PointerArray, PopBackAndShrinkingResizeEndElements)
{
    std::vector<int> log;
    pointer_array<Counted> array;
    for (int id = 1; id <= 4; ++id)
        array.push_back(new Counted(id, log));
    array.pop_back();
    EXPECT_EQ(log, std::vector<int>{4});
    // Shrinking from three to one destroys the surplus in index order, so 2 is logged before 3.
    array.resize(1);
    EXPECT_EQ(log, (std::vector<int>{4, 2, 3}));
    // Growing fills the new places with null, and the clear that follows logs only element 1.
    array.resize(3);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[1], nullptr);
    array.clear();
    EXPECT_EQ(log, (std::vector<int>{4, 2, 3, 1}));
}

namespace {

// Data attached to an array. The default of 0 lets the test tell a newly made companion from one
// that kept its value.
struct Tally final : qor_utils::pointer_array_companion {
    int value = 0;
};

struct OtherTally final : qor_utils::pointer_array_companion {};

}  // namespace

TEST(PointerArray, CompanionSurvivesAppendsOnly)
{
    pointer_array<std::string> array;
    // Asking for a companion creates it when there is none, so the value can be set straight away.
    array.companion<Tally>().value = 7;
    array.push_back(new std::string("a"));
    EXPECT_EQ(array.companion<Tally>().value, 7);
    array.erase(array.begin());
    // The erase was a rewrite, so the old companion with 7 is gone and a new one starts at 0.
    EXPECT_EQ(array.companion<Tally>().value, 0);

    array.companion<Tally>().value = 5;
    // The array holds one companion at a time, so asking for this type discards the Tally with 5.
    array.companion<OtherTally>();  // replaces the one of another type
    EXPECT_EQ(array.companion<Tally>().value, 0);

    array.companion<Tally>().value = 3;
    // A move carries the elements but not the companion: both the new array and the emptied one
    // start over at 0.
    pointer_array<std::string> moved(std::move(array));
    EXPECT_EQ(moved.companion<Tally>().value, 0);
    EXPECT_EQ(array.companion<Tally>().value, 0);  // NOLINT(bugprone-use-after-move)
}
