#include "platform/editkit/TextFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "utils/DocumentSave.h"
#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"

namespace editkit {

const char* LineEndText(LineEndStyle style)
{
    switch (style) {
    case LineEndStyle::Lf:
        return "\n";
    case LineEndStyle::LfCr:
        return "\n\r";
    case LineEndStyle::CrLf:
        break;
    }
    return "\r\n";
}

LineEndStyle DetectLineEndStyle(const std::string& bytes)
{
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string::npos)
        return LineEndStyle::CrLf;
    if (lf > 0 && bytes[lf - 1] == '\r')
        return LineEndStyle::CrLf;
    if (lf + 1 < bytes.size() && bytes[lf + 1] == '\r')
        return LineEndStyle::LfCr;
    return LineEndStyle::Lf;
}

std::int64_t GetFileStamp(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

LoadedText SplitText(const std::string& bytes)
{
    LoadedText result;
    result.style = DetectLineEndStyle(bytes);
    const std::string separator = LineEndText(result.style);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find(separator, start);
        if (end == std::string::npos) {
            result.lines.push_back(bytes.substr(start));
            break;
        }
        result.lines.push_back(bytes.substr(start, end - start));
        start = end + separator.size();
    }
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        if (!utils::IsValidUtf8(result.lines[i])) {
            result.firstInvalidLine = static_cast<int>(i);
            result.readOnly = true;
            break;
        }
    }
    return result;
}

bool LoadTextFile(const std::string& path, LoadedText& result, std::string& error)
{
    // A device or a pipe never ends or never starts (a layout naming
    // /dev/zero would fill the memory at every start): texts are files, of
    // any size.
    std::string bytes;
    const utils::FileCheck check = utils::ReadRegularFile(path, UINT64_MAX, bytes);
    if (!check) {
        // A folder is no text either, told as such.
        error = check.refusal == utils::FileRefusal::CannotOpen && check.code == EISDIR ? "not a regular file"
                                                                                         : check.reason;
        return false;
    }
    result = SplitText(bytes);
    if (utils::IsFileReadOnly(path))
        result.readOnly = true;
    return true;
}

std::string JoinLines(const std::vector<std::string>& lines, LineEndStyle style)
{
    const std::string separator = LineEndText(style);
    std::string text;
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + separator.size();
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

void SaveFileSafely(const std::string& path, const std::string& bytes)
{
    const std::string target = utils::FollowLinks(path);
    const std::string folder = FolderOf(target);
    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    // The rename would replace a file that nobody may write: it is refused as a write to it would be.
    if (exists && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw std::runtime_error(utils::GetSystemErrorText(EACCES));
    // The temporary is named after the document, so that one a killed save
    // left behind is removed by the next save.
    if (int code = utils::SaveDocumentFile(target, bytes))
        throw std::runtime_error(utils::GetSystemErrorText(code));
    // The rename itself reaches the disk only with its folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace editkit
