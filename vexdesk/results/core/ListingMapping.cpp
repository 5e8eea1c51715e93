/*
 * Maps a regular file read-only and copies byte ranges out of it so that a bus error raised by the
 * copy comes back as false. Open takes a descriptor and a mapping, Read checks the range and hands
 * it to GuardedCopy, and Close gives both back. GuardedCopy and the signal handler meet through a
 * per-thread pointer to a jump buffer: while it is set, the handler jumps back into the copying
 * function instead of passing the signal on.
 */
#include "vexdesk/results/core/ListingMapping.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexdesk {

namespace {

// Points into the stack frame of the running GuardedCopy, so it must be null again before that
// function returns. It is per thread because the handler runs on the thread that faulted.
thread_local sigjmp_buf* t_guard = nullptr;
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* guard = t_guard) {
        t_guard = nullptr;
        siglongjmp(*guard, 1);
    }
    // Not a guarded read: whoever handled the signal before us does.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // Returning re-runs the faulting access under the default action.
    ::sigaction(SIGBUS, &g_previous, nullptr);
}

void InstallBusErrorHandler()
{
    // A second installation would store OnBusError itself in g_previous, and an unguarded fault
    // would then call it without end.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

std::int64_t ModifiedNs(const struct stat& status)
{
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

}  // namespace

bool GuardedCopy(void* destination, const void* source, std::size_t length)
{
    if (length == 0)
        return true;
    InstallBusErrorHandler();
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0)
        return false;
    t_guard = &jump;
    // The fences keep the compiler from moving the copy out of the span in which t_guard is set.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(destination, source, length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_guard = nullptr;
    return true;
}

CListingMapping::~CListingMapping() { Close(); }

bool CListingMapping::Open(const std::string& path, std::string& error)
{
    Close();
    // Non-blocking, so that a FIFO does not wait for a writer before the type
    // check turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return false;
    }
    if (status.st_size <= 0) {
        error = "the file is empty";
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_data = static_cast<const char*>(data);
    m_size = size;
    m_modifiedNs = ModifiedNs(status);
    m_stale = false;
    return true;
}

void CListingMapping::Close()
{
    if (m_data)
        ::munmap(const_cast<char*>(m_data), static_cast<std::size_t>(m_size));
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_data = nullptr;
    m_size = 0;
    m_modifiedNs = 0;
    m_stale = false;
}

bool CListingMapping::Read(std::uint64_t offset, void* destination, std::size_t length) const
{
    // Comparing with the remainder avoids a sum that could wrap: with 100 bytes mapped, offset 90
    // and length 20, 20 > 10 refuses the read. Such a refusal leaves m_stale as it was; only a
    // fault sets it.
    if (!m_data || offset > m_size || length > m_size - offset)
        return false;
    if (!GuardedCopy(destination, m_data + offset, length)) {
        m_stale = true;
        return false;
    }
    return true;
}

bool CListingMapping::ChangedOnDisk() const
{
    if (m_fd < 0)
        return false;
    struct stat status {};
    // fstat asks the file held open since Open, not the path, and a failing call counts as a
    // change.
    if (::fstat(m_fd, &status) != 0)
        return true;
    return static_cast<std::uint64_t>(status.st_size) != m_size || ModifiedNs(status) != m_modifiedNs;
}

}  // namespace vexdesk
