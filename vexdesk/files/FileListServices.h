#pragma once

#include <atomic>
#include <string>
#include <vector>

// What the file-list windows need of the application beyond the text
// services: the root folders, the status-bar progress, the viewers and the
// layout files. The shell installs its own; the default has no folders.

namespace vexdesk::files {

class IFileListServices {
public:
    virtual ~IFileListServices() = default;
    virtual std::string GetDataFolder() { return {}; }
    // Model folder 0 (the program's) first.
    virtual std::vector<std::string> GetModelFolders() { return {}; }
    // A folder only this user can enter, for exported pages; empty when none.
    virtual std::string GetPrivateFolder() { return {}; }
    virtual void OpenWithViewer(const std::string& /*kind*/, const std::string& /*path*/) {}
    virtual void SaveLayoutFile(const std::string& /*path*/) {}
    // A progress item whose cancel sets the flag; -1 when none can be had.
    virtual int BeginProgress(const std::string& /*text*/, std::atomic<bool>* /*cancel*/) { return -1; }
    virtual void SetProgressPos(int /*key*/, int /*percent*/) {}
    virtual void EndProgress(int /*key*/) {}
};

// Returns the previous services; null restores the default.
IFileListServices* SetFileListServices(IFileListServices* services);
IFileListServices& GetFileListServices();

}  // namespace vexdesk::files
