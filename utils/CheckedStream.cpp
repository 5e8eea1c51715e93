#include "utils/CheckedStream.h"

#include "utils/FileUtils.h"

#include <cerrno>
#include <stdexcept>

namespace utils {

namespace {

// errno still holds the cause left by the failed open; opening the file again
// to find it would truncate an output file. The stream refuses an invalid
// mode without a system call, which leaves errno at 0.
int OpenFailureCode(int savedErrno)
{
    return savedErrno != 0 ? savedErrno : EINVAL;
}

}  // namespace

sofstream::sofstream(const std::string& path, std::ios_base::openmode mode)
    : std::ofstream((errno = 0, path), mode | std::ios_base::out)
{
    const int code = errno;
    if (!is_open() || fail())
        throw std::runtime_error("failed to create file\n" + path + "\n" + GetSystemErrorText(OpenFailureCode(code)));
}

sifstream::sifstream(const std::string& path, std::ios_base::openmode mode)
    : std::ifstream((errno = 0, path), mode | std::ios_base::in)
{
    int code = errno;
    // A folder opens for reading on this system; refuse it like a failed open.
    if (is_open() && !fail() && DirectoryExists(path)) {
        close();
        code = EISDIR;
        setstate(std::ios_base::failbit);
    }
    if (!is_open() || fail())
        throw std::runtime_error("failed to open file\n" + path + "\n" + GetSystemErrorText(OpenFailureCode(code)));
}

}  // namespace utils
