#pragma once

#include <string>
#include <vector>

#include "platform/FileWatchingDocument.h"
#include "vexdesk/text/base/CrystalEditDoc.h"

namespace vexdesk {

struct LatexBuildResult;

// A LaTeX source: the text document with a flag that is set while a build
// of it runs; the build's end finds the document again by its path, so a
// window closed meanwhile loses nothing.
class CLatexDoc : public CCrystalEditDoc, public platform::IFileWatchingDocument {
public:
    CLatexDoc();
    ~CLatexDoc() override;

    bool IsPublishing() const noexcept { return m_publishing; }
    void SetPublishing(bool busy) noexcept { m_publishing = busy; }

    // Asks before reloading a file changed outside.
    void CheckFileOnDisk() override;
    void OnFileChanged(const std::string& /*path*/) override {}

    // The open LaTeX documents of the path (interface thread only).
    static std::vector<CLatexDoc*> FindByPath(const std::string& path);
    // A build ended: every open document of its path is free again, its
    // views say so, and a failure shows its errors once.
    static void OnBuildFinished(const LatexBuildResult& result);

private:
    bool m_publishing = false;
};

}  // namespace vexdesk
