#include "vexdesk/text/base/DocumentBackup.h"

#include <unistd.h>

#include <filesystem>

namespace vexdesk {

std::string DocumentBackupPath(const std::string& path)
{
    const std::filesystem::path own(path);
    return (own.parent_path() / (own.stem().string() + ".backup" + own.extension().string())).string();
}

void DeleteDocumentBackup(const std::string& path)
{
    if (!path.empty())
        ::unlink(DocumentBackupPath(path).c_str());
}

}  // namespace vexdesk
