#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editkit {

enum class LineEndStyle { CrLf, LfCr, Lf };

const char* LineEndText(LineEndStyle style);

// The style of the first line end of the whole text: CR LF when the first LF
// follows a CR or there is no LF at all, LF CR when a CR follows it, else LF.
LineEndStyle DetectLineEndStyle(const std::string& bytes);

// A file's modification time at full resolution (nanoseconds since 1970),
// -1 when its status cannot be read.
std::int64_t GetFileStamp(const std::string& path);

struct LoadedText {
    std::vector<std::string> lines;  // UTF-8, without line ends; at least one
    LineEndStyle style = LineEndStyle::CrLf;
    bool readOnly = false;        // the file has no write permission, or is not UTF-8
    int firstInvalidLine = -1;    // 0-based line of the first bytes that are not UTF-8
};

// Splits the bytes at the line-end string of their detected style.
LoadedText SplitText(const std::string& bytes);

// Reads the file in blocks and splits it; false (with the system's text of
// the error) when it cannot be read.
bool LoadTextFile(const std::string& path, LoadedText& result, std::string& error);

// The lines joined by the style's line end, none after the last.
std::string JoinLines(const std::vector<std::string>& lines, LineEndStyle style);

// Writes the bytes to a temporary file ".<name>.XXXXXX.saving" beside the
// real target (a link is followed, so the link stays a link), gives it the
// target's permission bits, syncs it and renames it over the target; the
// target's temporaries that an interrupted save left are removed. Throws
// std::runtime_error with the system's text of the failure; a target that
// has no write permission is refused, not replaced.
void SaveFileSafely(const std::string& path, const std::string& bytes);

}  // namespace editkit
