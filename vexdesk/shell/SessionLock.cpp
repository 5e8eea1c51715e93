#include "vexdesk/shell/SessionLock.h"

#include "utils/SettingsStore.h"
#include "vexdesk/shell/SettingsTable.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vexdesk {

CSessionLock::CSessionLock(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Not inherited: a solver or tool started by the keeper must not hold
    // the session after the keeper has gone.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    int result = 0;
    while ((result = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
    }
}

CSessionLock::~CSessionLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string SessionLockPath()
{
    const std::string store = utils::GetSettingsFilePath(ProgramKey);
    return store.empty() ? std::string() : store + ".session";
}

}  // namespace vexdesk
