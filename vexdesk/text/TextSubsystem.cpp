/*
 * Builds the parse-result caches and the parser's host as one object, and creates the two kinds of
 * text document.
 */
#include "vexdesk/text/TextSubsystem.h"

#include "vexdesk/text/InputDoc.h"

namespace vexdesk {

// Members are built in declaration order, as the caches need the environment and the host needs
// the caches; destruction runs in reverse.
CTextSubsystem::CTextSubsystem(const platform::CDocManager& documents,
                               std::function<std::vector<std::string>()> modelFolders)
    : m_environment(documents, std::move(modelFolders)), m_caches(m_environment), m_host(&m_caches)
{
}

CTextSubsystem::~CTextSubsystem() = default;

std::unique_ptr<platform::CDocument> CreateProblemDocument() { return std::make_unique<CProblemDoc>(); }

std::unique_ptr<platform::CDocument> CreateSubmodelDocument() { return std::make_unique<CModelDoc>(); }

}  // namespace vexdesk
