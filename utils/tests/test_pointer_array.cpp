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
    std::vector<int>& m_log;
};

class Shared : public CSafeObject {
public:
    Shared(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
    ~Shared() override { m_log.push_back(m_id); }

private:
    int m_id;
    std::vector<int>& m_log;
};

}  // namespace

static_assert(!std::is_copy_constructible_v<pointer_array<Counted>>);
static_assert(!std::is_copy_assignable_v<pointer_array<Counted>>);
static_assert(std::is_nothrow_move_constructible_v<pointer_array<Counted>>);

TEST(PointerArray, EraseMiddleKeepsOrder)
{
    std::vector<int> log;
    pointer_array<Counted> array;
    for (int id = 1; id <= 3; ++id)
        array.push_back(new Counted(id, log));
    const auto next = array.erase(array.begin() + 1);
    EXPECT_EQ(log, std::vector<int>{2});
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]->Id(), 1);
    EXPECT_EQ(array[1]->Id(), 3);
    EXPECT_EQ(next, array.begin() + 1);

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
        held->AddRef();
        array.push_back(held);
        array.push_back(new Shared(3, log));
    }
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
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
