#pragma once

#include <string>
#include <vector>

#include "vexdesk/files/FileListServices.h"
#include "vexdesk/text/InfoCaches.h"

// The model folders of a test, for the parse caches and the file lists
// alike; no document is open.
class CModelFoldersFake : public vexdesk::IInfoCacheEnvironment, public vexdesk::files::IFileListServices {
public:
    std::vector<std::string> GetModelFolders() const override { return folders; }
    std::vector<std::string> GetModelFolders() override { return folders; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
    std::vector<std::string> folders;
};
