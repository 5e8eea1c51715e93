#pragma once

#include <string>

// The user's session (the window layout kept in the settings store) has one
// keeper: the vexdesk that holds this lock. The system lets go of it when
// that process ends in any way, a crash too, so the next start keeps the
// session. Automatic copies are each window's own (see LiveCopies.h).

namespace vexdesk {

class CSessionLock {
public:
    // Tries once, without waiting. Nothing is tried with an empty path.
    explicit CSessionLock(const std::string& path);
    ~CSessionLock();
    CSessionLock(const CSessionLock&) = delete;
    CSessionLock& operator=(const CSessionLock&) = delete;

    // True only when another process holds the lock. A lock that cannot be
    // taken for another reason (no settings folder, a read-only one) leaves
    // this start the keeper, as before there was a lock.
    bool HeldElsewhere() const noexcept { return m_heldElsewhere; }

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

// Beside the settings store's file of the program key.
std::string SessionLockPath();

}  // namespace vexdesk
