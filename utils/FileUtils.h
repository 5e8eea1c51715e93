#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Files and folders. Paths are UTF-8. Queries never throw; operations that
// change the file system throw std::runtime_error whose message names the
// files and ends with the system's description of the failure.

namespace utils {

// Seconds since 1 January 1970; -1 when no time is available.
using FileTime = std::int64_t;

// ---- Queries ----------------------------------------------------------------

bool SetCurrentFolder(const std::string& path);
// Empty when the current folder cannot be read.
std::string GetCurrentFolder();
// A relative path made absolute against the working folder; "." and ".."
// parts removed. An empty path, or one the working folder cannot complete,
// gives the empty path.
std::string MakeAbsolutePath(const std::string& path);
// Never changes the current folder, so it is safe beside other threads.
bool DirectoryExists(const std::string& path);
// True for anything whose status can be read, folders included.
bool FileExists(const std::string& path);
// Read-only means that no write permission bit is set.
bool IsFileReadOnly(const std::string& path);
// Clearing read-only gives the owner write permission; other bits are kept.
bool SetFileReadOnly(const std::string& path, bool readOnly);
FileTime GetFileModificationTime(const std::string& path);
// Keeps the access time.
bool SetFileModificationTime(const std::string& path, FileTime time);

// The system's text for an error number; -1 stands for the current errno.
// "unknown error" when the system has none.
std::string GetSystemErrorText(int code = -1);

// ---- Operations that throw ----------------------------------------------------

// Copies contents and permission bits; an existing target is replaced only
// when overwrite is set. Copying a file onto itself fails.
void CopyFileOrThrow(const std::string& source, const std::string& target, bool overwrite);
// Fails when the target exists. A file moves across file systems by copy and
// delete.
void MoveFileOrThrow(const std::string& source, const std::string& target);
void DeleteFileOrThrow(const std::string& path);
// The parent folder must exist.
void CreateFolderOrThrow(const std::string& path);
// The folder must be empty.
void RemoveFolderOrThrow(const std::string& path);
// The whole file; the CR of every CR LF is dropped.
std::string ReadWholeFile(const std::string& path);
// Moves source onto target, replacing it in one step: when the move fails the
// old target is still there. Across file systems the source is copied next to
// the target first.
void ReplaceFile(const std::string& source, const std::string& target);

// ---- Writing: these answer 0 or the errno of the step that failed ----------------

// Retries after interruptions until every byte is written.
int WriteAll(int fd, const char* data, std::size_t size);

// The permission bits a new output file takes: 0666 less the user's umask.
unsigned int NewFileMode();
// Writes data to a new file named after the mkstemps pattern temporary (its
// "XXXXXX" followed by suffixLength characters) with the permission bits mode,
// flushes it to disk and renames it onto target, so target holds either the old
// or the new contents. The temporary file is removed when a step fails.
int WriteFileAtomically(const std::string& target, std::string_view data, std::string temporary, int suffixLength,
                        unsigned int mode);

// Owns an open file descriptor and closes it at the end (-1: none).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const noexcept { return m_fd; }
    // Closes now, so that a failing close can be reported; answers 0 or errno.
    int Close() noexcept;

private:
    int m_fd;
};

// Holds an exclusive lock (flock) on a lock file while it lives; the file is
// made with mode 0600 when missing. Closing the file releases the lock.
class CFileLock {
public:
    // Without followLinks, a lock file that is a symbolic link is refused.
    // waitMs >= 0 bounds the wait for a lock another process holds: past it
    // the lock is not held and Error() is EWOULDBLOCK. Negative: no bound.
    explicit CFileLock(const std::string& path, bool followLinks = true, int waitMs = -1);
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    bool IsHeld() const noexcept { return m_fd >= 0; }
    // 0, or the errno of the open or lock that failed.
    int Error() const noexcept { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// ---- Error throwers -------------------------------------------------------------

[[noreturn]] void ThrowEmptyRuntimeError();
// The text of a registered string-table entry.
[[noreturn]] void ThrowRuntimeErrorById(unsigned int id);
[[noreturn]] void ThrowRuntimeError(const std::string& text);
// The message followed by the system's text of the code. The message is taken
// as it is, so a "{}" inside a path is never taken for a placeholder.
[[noreturn]] void ThrowWithSystemText(std::string message, int code);
// Fills the first "{}" of the message with the system's text of the code
// (-1: the current errno, read before anything else).
[[noreturn]] void ThrowSystemError(const std::string& message, int code = -1);
[[noreturn]] void ThrowSystemError(const char* message, int code = -1);

}  // namespace utils
