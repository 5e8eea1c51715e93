#pragma once

#include "vexdesk/files/FileListServices.h"

namespace vexdesk {

// The file lists' folders, progress items, viewers and layout files from the
// application; the main frame is looked up at every call.
class CShellFileListServices : public files::IFileListServices {
public:
    std::string GetDataFolder() override;
    std::vector<std::string> GetModelFolders() override;
    std::string GetPrivateFolder() override;
    void OpenWithViewer(const std::string& kind, const std::string& path) override;
    void SaveLayoutFile(const std::string& path) override;
    int BeginProgress(const std::string& text, std::atomic<bool>* cancel) override;
    void SetProgressPos(int key, int percent) override;
    void EndProgress(int key) override;
};

}  // namespace vexdesk
