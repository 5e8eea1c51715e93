#pragma once

#include <climits>
#include <cstdlib>
#include <string>

// Path helpers the sources and the builds share.
namespace scribant {

// The canonical absolute path of an existing file; empty when it does not
// resolve.
inline std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The last component of a path: the whole path when it has no slash.
inline std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace scribant
