#pragma once

#include <cstdint>

namespace qor_utils {

// Reference-counted base of shared objects. Owners call SafeDelete instead of
// delete; holders pair AddRef with Release. Objects must live on the heap.
class CSafeObject {
public:
    CSafeObject() noexcept = default;
    // A copy is a new object: it starts unreferenced.
    CSafeObject(const CSafeObject&) noexcept {}
    CSafeObject& operator=(const CSafeObject&) noexcept { return *this; }
    virtual ~CSafeObject() = default;

    void AddRef() noexcept;
    // Deletes the object when the count drops to 0 or below after its owner
    // asked for deletion.
    void Release();
    // Deletes at once when unreferenced, otherwise leaves it to the last Release.
    void SafeDelete();

    std::int32_t GetRefCount() const noexcept { return m_refCount; }
    bool IsDeleteRequested() const noexcept { return m_deleteRequested; }

private:
    std::int32_t m_refCount = 0;
    bool m_deleteRequested = false;
};

}  // namespace qor_utils
