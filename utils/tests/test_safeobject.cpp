/*
 * Checks when a reference-counted object is deleted: SafeDelete deletes at once if nobody holds
 * it, and otherwise leaves that to the last Release. Tracked reports its destruction through a
 * flag outside the object, since the object itself can't be asked once it is gone.
 */
#include <gtest/gtest.h>

#include "utils/SafeObject.h"

using qor_utils::CSafeObject;

namespace {

class Tracked : public CSafeObject {
public:
    explicit Tracked(bool& destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { m_destroyed = true; }

private:
    // Refers to the test's local flag, which must outlive the object.
    bool& m_destroyed;
};

}  // namespace

TEST(SafeObject, UnreferencedSafeDeleteDeletesAtOnce)
{
    bool destroyed = false;
    auto* object = new Tracked(destroyed);
    EXPECT_EQ(object->GetRefCount(), 0);
    object->SafeDelete();
    EXPECT_TRUE(destroyed);
}

TEST(SafeObject, LastReleaseAfterSafeDeleteDeletes)
{
    bool destroyed = false;
    auto* object = new Tracked(destroyed);
    object->AddRef();
    object->AddRef();
    object->SafeDelete();
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(object->IsDeleteRequested());
    object->Release();
    EXPECT_FALSE(destroyed);
    object->Release();
    EXPECT_TRUE(destroyed);
}

TEST(SafeObject, ReleaseWithoutDeleteRequestKeepsObject)
{
    bool destroyed = false;
    auto* object = new Tracked(destroyed);
    object->AddRef();
    object->Release();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->GetRefCount(), 0);
    object->SafeDelete();
    EXPECT_TRUE(destroyed);
}

TEST(SafeObject, CopyStartsUnreferenced)
{
    struct Plain : CSafeObject {};
    Plain original;
    original.AddRef();
    original.AddRef();
    const Plain copy(original);
    EXPECT_EQ(copy.GetRefCount(), 0);
    Plain assigned;
    // References belong to one object and not to its value, so assignment moves no count in either
    // direction.
    assigned = original;
    EXPECT_EQ(assigned.GetRefCount(), 0);
    EXPECT_EQ(original.GetRefCount(), 2);
}
