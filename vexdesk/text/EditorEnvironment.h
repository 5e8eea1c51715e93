#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vexdesk/text/InfoCaches.h"

namespace platform {
class CDocManager;
}

namespace vexdesk {

class CInputDoc;

// The caches' view of the running application: the model folders come from
// the caller, texts and parse results from the problem and submodel
// documents open in the application's templates (paths compared after
// resolving "." "..", and links).
class CEditorEnvironment : public IInfoCacheEnvironment {
public:
    CEditorEnvironment(const platform::CDocManager& documents, std::function<std::vector<std::string>()> modelFolders);

    std::vector<std::string> GetModelFolders() const override;
    bool GetOpenDocumentText(const std::string& path, std::string& text) const override;
    bool GetOpenDocumentInfo(const std::string& path, bool parse, CSystemInfo*& info) const override;
    std::unordered_map<std::string, std::string> GetOpenDocumentTexts() const override;
    std::unordered_map<std::string, std::string> GetOpenSubmodelTexts() const override;

    // The open problem or submodel document of the file; null when none.
    CInputDoc* FindInputDocument(const std::string& path) const;

private:
    const platform::CDocManager& m_documents;
    std::function<std::vector<std::string>()> m_modelFolders;
};

}  // namespace vexdesk
