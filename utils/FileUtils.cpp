/*
 * Wraps the system's file calls for copying, moving, replacing, reading and locking. The internal
 * helpers answer 0 or an errno value, and the public functions that throw turn that value into a
 * std::runtime_error with the system's text. Moves and replacements start with a rename and fall
 * back to slower ways when the file system refuses it. Where a later step fails, the helpers
 * remove the copy or link they made and report the first error, not that of the clean-up.
 */
#include "utils/FileUtils.h"

#include "utils/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace utils {

namespace {

// A read may bring fewer bytes than the buffer holds, so only 0 marks the end of the file. EINTR
// means that a signal came before any data, and the call is repeated.
int CopyData(int in, int out)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (int code = WriteAll(out, buffer, static_cast<std::size_t>(got)))
            return code;
    }
}

// Answers 0 or the errno of the call that failed. A target that this call
// created is removed again when the copy fails.
int CopyRegularFile(const std::string& source, const std::string& target, bool overwrite, bool keepTimes)
{
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return errno;
    struct stat sourceStatus;
    if (::fstat(in.Get(), &sourceStatus) != 0)
        return errno;
    // A folder can be opened for reading, so it has to be refused here, before a target is
    // created.
    if (S_ISDIR(sourceStatus.st_mode))
        return EISDIR;
    const mode_t mode = sourceStatus.st_mode & 07777;

    bool created = true;
    // O_EXCL makes open fail on an existing name, so success proves that this call created the
    // file. Only then may a failed copy remove it.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST && overwrite) {
        created = false;
        // Opened without O_TRUNC, because the target may be the source under another name. Its
        // content may go only after the device and inode numbers below have been compared.
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return errno;
    FileDescriptor out(fd);

    int code = 0;
    if (!created) {
        struct stat targetStatus;
        if (::fstat(out.Get(), &targetStatus) != 0)
            code = errno;
        else if (targetStatus.st_dev == sourceStatus.st_dev && targetStatus.st_ino == sourceStatus.st_ino)
            return EINVAL;  // truncating the target would destroy the source
        else if (::ftruncate(out.Get(), 0) != 0)
            code = errno;
    }
    if (code == 0)
        code = CopyData(in.Get(), out.Get());
    if (code == 0) {
        // The copy gets the source's permissions, as a copy of a read-only file
        // is read-only too; a refusal here does not fail the copy.
        (void)::fchmod(out.Get(), mode);
        // The times are set after the last write, which would otherwise move the modification time
        // again.
        if (keepTimes) {
            const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
            (void)::futimens(out.Get(), times);
        }
    }
    // Closed by hand rather than by the destructor, because a write error may show up only here.
    // An earlier error takes precedence.
    const int closeCode = out.Close();
    if (code == 0)
        code = closeCode;
    if (code != 0 && created)
        ::unlink(target.c_str());
    return code;
}

// For file systems that refuse a no-replace rename: a hard link never replaces
// an existing name either.
int MoveByLink(const std::string& source, const std::string& target)
{
    struct stat status;
    if (::lstat(source.c_str(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode)) {
        if (::link(source.c_str(), target.c_str()) == 0) {
            // For a moment the file has both names. If the old one cannot be removed, the new one
            // is taken back, so a failed move leaves things as they were.
            if (::unlink(source.c_str()) == 0)
                return 0;
            const int code = errno;
            ::unlink(target.c_str());
            return code;
        }
        const int code = errno;
        // These codes mean that hard links do not work here. Others are final for this function:
        // EEXIST says the target is taken, and EXDEV sends MoveNoReplace on to copying.
        if (code != EPERM && code != EOPNOTSUPP && code != ENOSYS)
            return code;
    }
    // No hard links here (or a folder): test and rename is the best left.
    if (::lstat(target.c_str(), &status) == 0)
        return EEXIST;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Moves one regular file between file systems. Folders, links and special files keep the EXDEV
// error. Copying with overwrite off still refuses an existing target, and the source goes only
// after the copy is complete.
int MoveByCopy(const std::string& source, const std::string& target)
{
    struct stat status;
    if (::lstat(source.c_str(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return EXDEV;
    if (int code = CopyRegularFile(source, target, false, true))
        return code;
    if (::unlink(source.c_str()) != 0) {
        const int code = errno;
        ::unlink(target.c_str());
        return code;
    }
    return 0;
}

int MoveNoReplace(const std::string& source, const std::string& target)
{
    int code = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    // These codes can mean that the kernel or file system does not know the no-replace flag.
    // EINVAL also stands for moving a folder into itself, which the plain rename in MoveByLink
    // then reports again.
    if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP)
        code = MoveByLink(source, target);
    // Tested separately from the case above, because EXDEV can come from the first rename or from
    // MoveByLink.
    if (code == EXDEV)
        code = MoveByCopy(source, target);
    return code;
}

// Copies the source next to the target and renames the copy onto it, so the
// target is replaced in one step or not at all.
int ReplaceAcrossFileSystems(const std::string& source, const std::string& target)
{
    // The temporary shares the target's folder, so the final rename stays within one file system.
    std::string temporary = target + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    ::close(fd);
    // mkstemp has already created the file, so overwrite must be on. CopyRegularFile then does not
    // count the file as its own and leaves it after a failure, which is why it is unlinked below.
    int code = CopyRegularFile(source, temporary, true, true);
    if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return code;
    }
    // The target already has the new content here; if the source cannot be removed, both files
    // remain and the error is reported.
    return ::unlink(source.c_str()) == 0 ? 0 : errno;
}

}  // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileDescriptor::Close() noexcept
{
    const int fd = m_fd;
    // Cleared before closing, so that the destructor or a second Close does not close a number the
    // system may have given to another file. Without an open descriptor the answer is 0.
    m_fd = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take only part of the data: if 60 of 100 bytes go out, the next round starts
        // 60 bytes further with 40 left.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Until the rename the target is untouched, so a failure leaves its old content in place. The
// temporary must be on the target's file system, and its name must hold six X's before the suffix.
// It is passed by value because mkstemps writes the chosen characters into it.
int WriteFileAtomically(const std::string& target, std::string_view data, std::string temporary, int suffixLength,
                        unsigned int mode)
{
    FileDescriptor out(::mkstemps(temporary.data(), suffixLength));
    if (out.Get() < 0)
        return errno;
    // mkstemps creates the file for its owner alone, so the wanted permissions have to be set
    // explicitly; umask does not apply to fchmod.
    int code = ::fchmod(out.Get(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
    if (code == 0)
        code = WriteAll(out.Get(), data.data(), data.size());
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    if (code == 0 && ::fsync(out.Get()) != 0)
        code = errno;
    const int closeCode = out.Close();
    if (code == 0)
        code = closeCode;
    if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        code = errno;
    if (code != 0)
        ::unlink(temporary.c_str());
    return code;
}

bool SetCurrentFolder(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

std::string GetCurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Works on the text alone, so the path need not exist: "/a/b/../c" becomes "/a/c" even when b
    // is a link to somewhere else.
    return error ? std::string() : absolute.lexically_normal().string();
}

bool DirectoryExists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat status;
    // True for any kind of entry, folders included. stat follows links, so a link without a target
    // does not exist in this sense.
    return ::stat(path.c_str(), &status) == 0;
}

bool IsFileReadOnly(const std::string& path)
{
    struct stat status;
    // Read-only means that nobody has a write bit: 0444 qualifies and 0644 does not. A missing
    // file answers false.
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SetFileReadOnly(const std::string& path, bool readOnly)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    mode_t mode = status.st_mode & 07777;
    if (readOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return ::chmod(path.c_str(), mode) == 0;
}

FileTime GetFileModificationTime(const std::string& path)
{
    struct stat status;
    // The answer is in whole seconds, with -1 for a file that cannot be examined.
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<FileTime>(status.st_mtim.tv_sec);
}

bool SetFileModificationTime(const std::string& path, FileTime time)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    struct timespec times[2];
    // utimensat sets both times, so the present access time is passed back in to keep it.
    times[0] = status.st_atim;
    times[1].tv_sec = static_cast<time_t>(time);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string GetSystemErrorText(int code)
{
    // -1 stands for the current errno, so the caller must make no other call in between that could
    // change it.
    if (code == -1)
        code = errno;
    // Only numbers with a name have a text of their own; the rest would read
    // "Unknown error n".
    if (::strerrorname_np(code) == nullptr)
        return "unknown error";
    char buffer[256];
    // This form of strerror_r may return a text of its own and leave buffer unused, so only the
    // returned pointer counts.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("unknown error");
}

void CopyFileOrThrow(const std::string& source, const std::string& target, bool overwrite)
{
    if (int code = CopyRegularFile(source, target, overwrite, false))
        ThrowWithSystemText("Failed to copy file\n" + source + "\n to \n" + target + "\n", code);
}

void MoveFileOrThrow(const std::string& source, const std::string& target)
{
    if (int code = MoveNoReplace(source, target))
        ThrowWithSystemText("Failed to move file\n" + source + "\n to \n" + target + "\n", code);
}

void DeleteFileOrThrow(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        // Saved before the message is put together, since allocating strings may change errno.
        const int code = errno;
        ThrowWithSystemText("Failed to delete file\n" + path + "\n", code);
    }
}

void CreateFolderOrThrow(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) != 0) {
        const int code = errno;
        ThrowWithSystemText("Failed to create directory\n" + path + "\n", code);
    }
}

void RemoveFolderOrThrow(const std::string& path)
{
    if (::rmdir(path.c_str()) != 0) {
        const int code = errno;
        ThrowWithSystemText("Failed to delete directory\n" + path + "\n", code);
    }
}

std::string ReadWholeFile(const std::string& path)
{
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (in.Get() >= 0) {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(in.Get(), buffer, sizeof buffer)) != 0) {
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                // A folder opens but cannot be read.
                throw std::runtime_error("failed to open " + path);
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    } else {
        throw std::runtime_error("failed to open " + path);
    }
    // Files written on Windows end their lines with CR LF.
    std::size_t kept = 0;
    // Drops the CR of each CR LF pair in place; kept never passes i, so no unread character is
    // overwritten. A lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
    return text;
}

unsigned int NewFileMode()
{
    // umask can only be read by setting it; the old mask goes straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A usual mask of 022 gives 0644.
    return 0666u & ~static_cast<unsigned int>(mask);
}

void ReplaceFile(const std::string& source, const std::string& target)
{
    // A plain rename replaces an existing target, unlike the one in MoveFileOrThrow. Copying is
    // needed only when the two names are on different file systems.
    int code = ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (code == EXDEV)
        code = ReplaceAcrossFileSystems(source, target);
    if (code != 0)
        ThrowWithSystemText("Failed to move file\n" + source + "\n to \n" + target + "\n", code);
}

CFileLock::CFileLock(const std::string& path, bool followLinks, int waitMs)
{
    // The lock file is created when missing, open to its owner only. Without followLinks, a link
    // as the last part of the path makes open fail.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW), 0600);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    // A bounded wait tries again every so often: flock has no timeout.
    constexpr auto retry = std::chrono::milliseconds(25);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    // A negative waitMs blocks until the lock is free, 0 gives up as soon as it is found taken,
    // and a positive value retries until the deadline. An interrupted call is repeated at once.
    while (::flock(m_fd, waitMs < 0 ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            m_error = errno;
            ::close(m_fd);
            // Marks the lock as not held and keeps the destructor from closing the descriptor
            // again; m_error holds the reason.
            m_fd = -1;
            return;
        }
        std::this_thread::sleep_for(retry);
    }
}

CFileLock::~CFileLock()
{
    // The flock lock hangs on the open descriptor, so closing gives it up. The file stays on disk
    // for the next user.
    if (m_fd >= 0)
        ::close(m_fd);
}

void ThrowEmptyRuntimeError()
{
    throw std::runtime_error(std::string());
}

void ThrowRuntimeErrorById(unsigned int id)
{
    throw std::runtime_error(LoadStringResource(id));
}

void ThrowRuntimeError(const std::string& text)
{
    throw std::runtime_error(text);
}

void ThrowWithSystemText(std::string message, int code)
{
    message += GetSystemErrorText(code);
    throw std::runtime_error(message);
}

void ThrowSystemError(const std::string& message, int code)
{
    // Resolved before the message is copied, because that allocation may change errno.
    if (code == -1)
        code = errno;
    std::string text = message;
    FormatPlaceholder(text, GetSystemErrorText(code));
    throw std::runtime_error(text);
}

void ThrowSystemError(const char* message, int code)
{
    // Resolved here already, since building the std::string for the other overload may change
    // errno. A null message counts as an empty one.
    if (code == -1)
        code = errno;
    ThrowSystemError(std::string(message ? message : ""), code);
}

}  // namespace utils
