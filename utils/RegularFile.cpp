/*
 * Checks, reads and writes files only after their status shows a regular file within a size bound.
 * Checking and reading go through OpenChecked, which hands out a descriptor only on success;
 * writing makes the same checks around its own open. Refusals are built by Refuse as a FileCheck
 * holding the kind, the error code and a ready message, and an untouched FileCheck means success.
 */
#include "utils/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "utils/FileUtils.h"

namespace utils {

namespace {

FileCheck Refuse(const std::string& path, FileRefusal refusal, int code, std::string reason)
{
    FileCheck check;
    check.refusal = refusal;
    check.code = code;
    check.reason = std::move(reason);
    // NotRegularFile and TooLarge get no lead-in, because their reason completes the message by
    // itself, as in "a.txt: larger than 4 KiB".
    const char* what = refusal == FileRefusal::CannotOpen    ? "cannot be opened: "
                       : refusal == FileRefusal::CannotRead  ? "cannot be read: "
                       : refusal == FileRefusal::CannotWrite ? "cannot be written: "
                                                             : "";
    check.message = path + ": " + what + check.reason;
    return check;
}

FileCheck SystemRefusal(const std::string& path, FileRefusal refusal, int code)
{
    return Refuse(path, refusal, code, GetSystemErrorText(code));
}

// Refuses what is no regular file of at most maxBytes.
FileCheck CheckStatus(const std::string& path, const struct stat& status, std::uint64_t maxBytes)
{
    if (S_ISDIR(status.st_mode))
        return SystemRefusal(path, FileRefusal::CannotOpen, EISDIR);
    // A link that was looked at without being followed has a mode of its own and is refused here.
    if (!S_ISREG(status.st_mode))
        return Refuse(path, FileRefusal::NotRegularFile, 0, "not a regular file");
    // The bound is inclusive: a file of exactly maxBytes passes.
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
        return Refuse(path, FileRefusal::TooLarge, 0, "larger than " + FormatByteCount(maxBytes));
    return {};
}

// Looks before opening, so that no device is opened at all, and again at what
// was opened, in case the name changed in between. Opening never waits: a
// pipe without a writer would hold the open itself.
FileCheck OpenChecked(int folderFd, const std::string& name, bool followLinks, std::uint64_t maxBytes,
                      int& fd, std::uint64_t& size)
{
    fd = -1;
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return SystemRefusal(name, FileRefusal::CannotOpen, errno);
    if (FileCheck check = CheckStatus(name, status, maxBytes); !check)
        return check;
    // Should a link take the name after the look above, O_NOFOLLOW makes the open itself fail, so
    // that case is refused as CannotOpen and not as NotRegularFile.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const int opened = ::openat(folderFd, name.c_str(), flags);
    if (opened < 0)
        return SystemRefusal(name, FileRefusal::CannotOpen, errno);
    FileCheck check;
    if (::fstat(opened, &status) != 0)
        check = SystemRefusal(name, FileRefusal::CannotOpen, errno);
    else
        check = CheckStatus(name, status, maxBytes);
    // The caller sees fd still at -1 and has nothing to close, so the descriptor must be closed
    // here.
    if (!check) {
        ::close(opened);
        return check;
    }
    fd = opened;
    size = static_cast<std::uint64_t>(status.st_size);
    return check;
}

}  // namespace

// Uses a larger unit only when it divides evenly, so no bound is rounded: 2048 gives "2 KiB",
// 1049600 gives "1025 KiB" and 1536 stays "1536 bytes".
std::string FormatByteCount(std::uint64_t bytes)
{
    constexpr std::uint64_t KiB = 1024;
    constexpr std::uint64_t MiB = KiB * KiB;
    if (bytes >= MiB && bytes % MiB == 0)
        return std::to_string(bytes / MiB) + " MiB";
    if (bytes >= KiB && bytes % KiB == 0)
        return std::to_string(bytes / KiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FileCheck CheckRegularFile(const std::string& path, std::uint64_t maxBytes)
{
    int fd = -1;
    std::uint64_t size = 0;
    FileCheck check = OpenChecked(AT_FDCWD, path, true, maxBytes, fd, size);
    if (fd >= 0)
        ::close(fd);
    return check;
}

FileCheck ReadRegularFile(const std::string& path, std::uint64_t maxBytes, std::string& text)
{
    return ReadRegularFileAt(AT_FDCWD, path, true, maxBytes, text);
}

FileCheck ReadRegularFileAt(int folderFd, const std::string& name, bool followLinks, std::uint64_t maxBytes,
                            std::string& text)
{
    text.clear();
    int opened = -1;
    std::uint64_t size = 0;
    FileCheck check = OpenChecked(folderFd, name, followLinks, maxBytes, opened, size);
    if (!check)
        return check;
    FileDescriptor file(opened);
    // The size has passed the check, so this reserves no more than maxBytes. It is only a hint:
    // the loop reads to the end of the file, whatever its size is by then.
    text.reserve(static_cast<std::size_t>(size));
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved at once, before later calls can change errno.
            const int code = errno;
            text.clear();
            return SystemRefusal(name, FileRefusal::CannotRead, code);
        }
        if (got == 0)
            return check;
        // text never exceeds maxBytes, so the subtraction cannot wrap. With a bound of 100 and 90
        // bytes read, a block of 20 is more than the 10 left and the file is refused.
        if (static_cast<std::uint64_t>(got) > maxBytes - text.size()) {
            text.clear();
            text.shrink_to_fit();
            return Refuse(name, FileRefusal::TooLarge, 0, "larger than " + FormatByteCount(maxBytes));
        }
        text.append(block, static_cast<std::size_t>(got));
    }
}

FileCheck WriteRegularFile(const std::string& path, std::string_view data)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        // The largest possible bound leaves only the kind of file to be checked; an existing file
        // of any size may be replaced.
        if (FileCheck check = CheckStatus(path, status, UINT64_MAX); !check)
            return check;
    } else if (errno != ENOENT) {
        return SystemRefusal(path, FileRefusal::CannotOpen, errno);
    }
    // Truncated only once it is known to be a regular file.
    const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (opened < 0)
        return SystemRefusal(path, FileRefusal::CannotOpen, errno);
    FileDescriptor file(opened);
    // The name may have changed hands since the first look, so the opened file is checked again
    // before anything in it is cut off.
    if (::fstat(file.Get(), &status) != 0)
        return SystemRefusal(path, FileRefusal::CannotOpen, errno);
    if (FileCheck check = CheckStatus(path, status, UINT64_MAX); !check)
        return check;
    if (::ftruncate(file.Get(), 0) != 0)
        return SystemRefusal(path, FileRefusal::CannotWrite, errno);
    if (const int code = WriteAll(file.Get(), data.data(), data.size()))
        return SystemRefusal(path, FileRefusal::CannotWrite, code);
    // Some file systems report a failed write only at close, so its result counts as part of the
    // write.
    if (const int code = file.Close())
        return SystemRefusal(path, FileRefusal::CannotWrite, code);
    return {};
}

}  // namespace utils
