#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "language/ParserHost.h"
#include "vexdesk/text/EditorEnvironment.h"
#include "vexdesk/text/InfoCaches.h"

namespace platform {
class CDocManager;
class CDocument;
}  // namespace platform

namespace vexdesk {

// The text documents' share of the running program, made once on the
// user-interface thread after the templates: the parse-result caches over
// the application's open documents, installed as the parser's host for the
// life of this object.
class CTextSubsystem {
public:
    CTextSubsystem(const platform::CDocManager& documents, std::function<std::vector<std::string>()> modelFolders);
    ~CTextSubsystem();
    CTextSubsystem(const CTextSubsystem&) = delete;
    CTextSubsystem& operator=(const CTextSubsystem&) = delete;

    CInfoCaches& Caches() { return m_caches; }
    CEditorEnvironment& Environment() { return m_environment; }

private:
    CEditorEnvironment m_environment;
    CInfoCaches m_caches;
    CParserHostScope m_host;
};

// Document factories of the problem and submodel templates.
std::unique_ptr<platform::CDocument> CreateProblemDocument();
std::unique_ptr<platform::CDocument> CreateSubmodelDocument();

}  // namespace vexdesk
