/*
 * Works on the path string alone and never touches the file system.
 */
#include "vexdesk/text/base/DocumentBackup.h"

namespace vexdesk {

std::string DocumentBackupPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name is no extension: "/a.b/rc" becomes "/a.b/rc.backup.".
    if (dot == std::string::npos || dot < start)
        return path + ".backup.";
    return path.substr(0, dot) + ".backup" + path.substr(dot);
}

}  // namespace vexdesk
