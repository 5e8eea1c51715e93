#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Files named from outside (layouts, documents, lists, tables) are opened only
// when they are regular files no larger than the caller's bound: a pipe would
// hold the reader (or writer) for ever, and a device such as /dev/zero never
// ends. Links are followed unless the caller says otherwise. Nothing here
// throws; the answer says why a file was refused.

namespace utils {

enum class FileRefusal { None, CannotOpen, NotRegularFile, TooLarge, CannotRead, CannotWrite };

struct FileCheck {
    FileRefusal refusal = FileRefusal::None;
    // The errno of CannotOpen, CannotRead and CannotWrite; a folder is refused as
    // CannotOpen with EISDIR.
    int code = 0;
    // Why, without the path: the system's text, "not a regular file" or
    // "larger than 16 MiB"; empty when nothing was refused.
    std::string reason;
    // "<path>: cannot be opened: <text>", "<path>: not a regular file",
    // "<path>: larger than 16 MiB", "<path>: cannot be read: <text>" or
    // "<path>: cannot be written: <text>".
    std::string message;

    explicit operator bool() const noexcept { return refusal == FileRefusal::None; }
};

// "16 MiB", "4 KiB" or "1000 bytes".
std::string FormatByteCount(std::uint64_t bytes);

// Whether the file would be read: it is opened without waiting and closed.
FileCheck CheckRegularFile(const std::string& path, std::uint64_t maxBytes);

// The file's bytes as stored; text is empty when the file is refused. A file
// that grows past the bound while it is read is refused as TooLarge.
FileCheck ReadRegularFile(const std::string& path, std::uint64_t maxBytes, std::string& text);

// The same for a name relative to an open folder (AT_FDCWD: the working
// folder); without followLinks a link is refused as not a regular file.
FileCheck ReadRegularFileAt(int folderFd, const std::string& name, bool followLinks, std::uint64_t maxBytes,
                            std::string& text);

// Replaces the contents of the file, creating it (0666 less the umask) when
// missing; an existing file that is not a regular file is refused untouched.
FileCheck WriteRegularFile(const std::string& path, std::string_view data);

}  // namespace utils
