#pragma once

#include <functional>
#include <string>

#include "vexdesk/edif/core/ImportContext.h"
#include "vexdesk/edif/core/OrcadMapping.h"

class QWidget;

namespace vexdesk {
class CInputDoc;
}

namespace vexdesk::edif {

// The undo action of a text written by the import.
inline constexpr int OrcadImportActionCode = 18;

// An import into a problem or submodel text document of vexdesk: the
// question is the New OrCAD Symbol dialog, a new submodel goes into the
// document open on its path, else into a new file.
class CDocumentImportContext : public IEdifImportContext {
public:
    // The submodel document open on a path; null when none.
    using OpenDocumentFinder = std::function<CInputDoc*(const std::string& path)>;

    CDocumentImportContext(CInputDoc& document, IEdifErrorProcessor& processor, OrcadMappingPaths paths,
                           OpenDocumentFinder findOpen, QWidget* parent = nullptr);

    std::string GetDocumentText() const override;
    std::string GetDocumentPath() const override;
    bool IsSubmodelDocument() const override;
    CSystemInfo* GetParsedSystem() override;
    std::string GetUserMappingPath() const override { return m_paths.user; }
    std::string GetDefaultMappingPath() const override { return m_paths.shipped; }
    bool AskPartMapping(CSystemInfo* system, const std::string& partType, const std::string& currentMapping,
                        PartMapping& answer) override;
    // An existing file that no open document shows is never replaced.
    bool WriteSubmodelText(const std::string& path, const std::string& text, std::string& error) override;
    IEdifErrorProcessor& GetErrorProcessor() override { return m_processor; }
    // The Warning dialog (COverwriteBuggyFileDlg).
    bool AskOverwriteBuggyFile() override;

private:
    CInputDoc& m_document;
    IEdifErrorProcessor& m_processor;
    OrcadMappingPaths m_paths;
    OpenDocumentFinder m_findOpen;
    QWidget* m_parent;
};

}  // namespace vexdesk::edif
