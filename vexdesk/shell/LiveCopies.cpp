/*
 * Each process keeps two files in the folder, a list of its automatic copies and a lock beside it,
 * both named after its process id. Publish takes the lock at its first successful call, keeps the
 * descriptor open until the object goes and rewrites the list whenever it changes.
 * AnyListedElsewhere reads the lists of the others and takes a lock it can get as the sign that
 * its process has ended. The free functions work on one registered CLiveCopies, which they do not
 * own.
 */
#include "vexdesk/shell/LiveCopies.h"

#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "platform/Document.h"
#include "platform/DocTemplate.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "vexdesk/text/base/AutosavedCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexdesk {

namespace {

constexpr const char* kPrefix = "live-";
constexpr const char* kLockSuffix = ".lock";
// A list longer than this is not one of ours: it is read as empty.
constexpr std::uint64_t kMostListBytes = std::uint64_t{4} << 20;
// The locks looked at in one check: one per running instance.
constexpr int kMostInstances = 256;

CLiveCopies* liveCopies = nullptr;

// Process 1234 gets the list "live-1234" and, with kLockSuffix added, the lock "live-1234.lock".
std::string ListName(long pid) { return kPrefix + std::to_string(pid); }

// Gives 0 or flock's errno. LOCK_NB makes a lock held elsewhere fail at once instead of waiting;
// only a call interrupted by a signal is repeated.
int TryLock(int fd)
{
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return result == 0 ? 0 : errno;
}

}  // namespace

CLiveCopies::CLiveCopies(std::string folder) : m_folder(std::move(folder)) {}

CLiveCopies::~CLiveCopies()
{
    // Without the lock nothing was published. With it, the names are removed while it is still
    // held, so that no other instance finds this lock file free in between.
    if (m_lockFd < 0)
        return;
    const std::string list = m_folder + "/" + ListName(::getpid());
    ::unlink(list.c_str());
    ::unlink((list + kLockSuffix).c_str());
    ::close(m_lockFd);
}

bool CLiveCopies::Publish(const std::vector<std::string>& copies)
{
    if (m_folder.empty())
        return false;
    // Paths hold any byte but NUL.
    std::string text;
    // Each path ends with a NUL, the last one too: "/a" and "/b" become "/a\0/b\0", which
    // AnyListedElsewhere splits again.
    for (const std::string& copy : copies)
        text += copy + '\0';
    // An unchanged list is not written again. The test of the lock lets a first, empty list
    // through, as m_published starts empty too.
    if (m_lockFd >= 0 && text == m_published)
        return true;
    const std::string list = m_folder + "/" + ListName(::getpid());
    // Another instance may take a lock file found unlocked, between its
    // making and its locking here, for one left by an ended instance and
    // remove it: the lock held must be the one of that name.
    for (int attempt = 0; m_lockFd < 0 && attempt < 3; ++attempt) {
        const std::string lock = list + kLockSuffix;
        // Not inherited: a solver started from here must not keep it alive.
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        // The descriptor stays with the file that was opened, while the name may lead to another
        // one by now. Equal inode and device numbers show that both are the same file; otherwise
        // the next attempt starts afresh.
        struct stat held {};
        struct stat named {};
        if (TryLock(fd) != 0) {
            ::close(fd);
            return false;
        }
        if (::fstat(fd, &held) == 0 && ::stat(lock.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            m_lockFd = fd;
        else
            ::close(fd);
    }
    if (m_lockFd < 0)
        return false;
    if (utils::WriteFileAtomically(list, text, list + ".XXXXXX.tmp", 4, 0600) != 0)
        return false;
    // Set after the write has succeeded, so that a failed list is tried again by the next call.
    m_published = std::move(text);
    return true;
}

bool CLiveCopies::AnyListedElsewhere(const std::vector<std::string>& copies) const
{
    if (m_folder.empty() || copies.empty())
        return false;
    const std::unordered_set<std::string> wanted(copies.begin(), copies.end());
    DIR* folder = ::opendir(m_folder.c_str());
    if (!folder)
        return false;
    // A second open of this process's own lock file would be refused like a foreign one, and its
    // own copies would then count as listed elsewhere.
    const std::string own = ListName(::getpid()) + kLockSuffix;
    const std::size_t prefix = std::char_traits<char>::length(kPrefix);
    const std::size_t suffix = std::char_traits<char>::length(kLockSuffix);
    std::vector<std::string> locks;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() > prefix + suffix && name.compare(0, prefix, kPrefix) == 0 &&
            name.compare(name.size() - suffix, suffix, kLockSuffix) == 0 && name != own &&
            locks.size() < static_cast<std::size_t>(kMostInstances))
            locks.push_back(name);
    }
    ::closedir(folder);
    bool listed = false;
    for (const std::string& name : locks) {
        const std::string lock = m_folder + "/" + name;
        const std::string list = lock.substr(0, lock.size() - suffix);
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (TryLock(fd) == 0) {
            // Its instance has ended: what it listed is nobody's now.
            ::unlink(list.c_str());
            ::unlink(lock.c_str());
            ::close(fd);
            continue;
        }
        ::close(fd);
        std::string text;
        // An instance whose list cannot be read counts as listing nothing.
        if (!utils::ReadRegularFileAt(AT_FDCWD, list, false, kMostListBytes, text))
            continue;
        for (std::size_t from = 0, end; !listed && (end = text.find('\0', from)) != std::string::npos; from = end + 1)
            listed = wanted.count(text.substr(from, end - from)) != 0;
        if (listed)
            break;
    }
    return listed;
}

void SetLiveCopies(CLiveCopies* copies) { liveCopies = copies; }

CLiveCopies* GetLiveCopies() { return liveCopies; }

void PublishOwnCopies(const platform::CDocManager& documents)
{
    if (!liveCopies)
        return;
    std::vector<std::string> copies;
    for (const auto& docTemplate : documents.Templates())
        for (platform::CDocument* document : docTemplate->GetDocuments())
            if (auto* autosaved = dynamic_cast<IAutosavedDocument*>(document))
                if (const std::string& own = autosaved->AutosavedCopy().Own(); !own.empty())
                    copies.push_back(own);
    liveCopies->Publish(copies);
}

bool CopiesLiveElsewhere(const std::string& path)
{
    return liveCopies && !path.empty() && liveCopies->AnyListedElsewhere(autosaverecord::Find(path));
}

}  // namespace vexdesk
