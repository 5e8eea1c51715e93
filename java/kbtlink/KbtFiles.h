#pragma once

#include <cstddef>
#include <string>

class CSystemInfo;

// The file services of the Java client library: reading model files, parsing
// them, embedding the submodels they load from files, removing their
// documentation and rewriting their title line. Failures throw
// std::runtime_error with the text the Java caller sees.
namespace kbtlink {

// The front end's offsets are 32-bit and its positions reserve the range
// above this size; no text handed to it or built from files grows beyond it.
inline constexpr std::size_t MaxTextSize = std::size_t(64) << 20;

// The file's bytes as stored (line ends kept); false when it cannot be read
// or exceeds MaxTextSize.
bool TryReadFileText(const std::string& path, std::string& text);
// The same, throwing "failed to open <path>" with the system's reason, or
// "<path> is larger than 64 MiB"; a text that is not UTF-8 throws "<path> is
// not UTF-8 text (line n)".
std::string ReadFileText(const std::string& path);
// Throws as ReadFileText does when the text is not UTF-8.
void CheckUtf8(const std::string& text, const std::string& path);

// A parse result held with one reference, released at the end.
class SystemHandle {
public:
    explicit SystemHandle(CSystemInfo* system = nullptr) noexcept : m_system(system) {}
    ~SystemHandle();
    SystemHandle(const SystemHandle&) = delete;
    SystemHandle& operator=(const SystemHandle&) = delete;
    CSystemInfo* get() const noexcept { return m_system; }
    CSystemInfo* operator->() const noexcept { return m_system; }
    CSystemInfo& operator*() const noexcept { return *m_system; }

private:
    CSystemInfo* m_system;
};

// The text parsed as the file of that path: a problem when the path ends in
// ".prb" (any case), else a system named by the file's base name. One
// reference for the caller.
CSystemInfo* ParseFileText(const std::string& path, const std::string& text);

// Inserts a DEFMAC block of each submodel the parse loaded from a file (its
// own submodels embedded the same way) at the start of the system section.
// Throws when a file cannot be read, when the text would exceed MaxTextSize,
// and when the system section's start is unknown.
void EmbedSubmodels(std::string& text, CSystemInfo& system);

// Every ":::" comment removed up to its line end, a comment that fills its
// line together with that line's break; trailing white space removed, the
// first character kept.
std::string RemoveDocumentation(const std::string& text);

std::string GetDataWithoutDocumentation(const std::string& path);
std::string GetDataWithEmbeddedSubmodels(const std::string& path);

// Replaces the title line by "*: <title>" (a problem) or ":: <title>" and
// saves the file in one step, keeping its permissions. Throws "<path> has no
// title line" and leaves the file alone when it has none, "the title holds a
// line break" when the title is more than one line.
void ChangeTitle(const std::string& path, const std::string& title);

// Replaces the contents of an existing file in one step (a temporary file
// renamed onto it), keeping its permission bits. Throws
// "failed to open <path>\n<reason>".
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace kbtlink
