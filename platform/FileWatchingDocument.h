#pragma once

#include <string>

namespace platform {

// Documents that watch their files implement this; the application asks
// every open one when it checks for outside changes.
class IFileWatchingDocument {
public:
    virtual ~IFileWatchingDocument() = default;
    // Reloads (or offers to) when the file changed outside.
    virtual void CheckFileOnDisk() = 0;
    // A file this document uses was saved or reloaded.
    virtual void OnFileChanged(const std::string& path) = 0;
};

}  // namespace platform
