/*
 * Whichever comes last deletes the object: the owner's SafeDelete or the Release that brings the
 * count to 0.
 */
#include "utils/SafeObject.h"

namespace qor_utils {

void CSafeObject::AddRef() noexcept
{
    ++m_refCount;
}

void CSafeObject::Release()
{
    --m_refCount;
    if (m_refCount <= 0 && m_deleteRequested)
        delete this;
}

void CSafeObject::SafeDelete()
{
    if (m_refCount <= 0)
        delete this;
    else
        m_deleteRequested = true;
}

}  // namespace qor_utils
