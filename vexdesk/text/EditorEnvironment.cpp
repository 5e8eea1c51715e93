/*
 * Answers each query by walking the documents currently open in the manager's templates, keeping
 * no copy between calls. Lookups by path go through one search that compares resolved paths, while
 * the bulk queries return texts keyed by path name. Documents of other types and those without a
 * path name are passed over.
 */
#include "vexdesk/text/EditorEnvironment.h"

#include <filesystem>
#include <system_error>

#include "platform/DocTemplate.h"
#include "vexdesk/text/InputDoc.h"

namespace vexdesk {

namespace {

// Accepts paths whose last parts do not exist. If resolving fails, the path is used as given, so
// the comparison falls back to the plain spelling.
std::string Canonical(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

// Only a reference to the manager is kept, so it must outlive this object.
CEditorEnvironment::CEditorEnvironment(const platform::CDocManager& documents,
                                       std::function<std::vector<std::string>()> modelFolders)
    : m_documents(documents), m_modelFolders(std::move(modelFolders))
{
}

std::vector<std::string> CEditorEnvironment::GetModelFolders() const
{
    return m_modelFolders ? m_modelFolders() : std::vector<std::string>();
}

CInputDoc* CEditorEnvironment::FindInputDocument(const std::string& path) const
{
    const std::string wanted = Canonical(path);
    for (const auto& docTemplate : m_documents.Templates())
        for (platform::CDocument* document : docTemplate->GetDocuments())
            if (auto* input = dynamic_cast<CInputDoc*>(document))
                if (!input->GetPathName().empty() && Canonical(input->GetPathName()) == wanted)
                    return input;
    return nullptr;
}

bool CEditorEnvironment::GetOpenDocumentText(const std::string& path, std::string& text) const
{
    const CInputDoc* document = FindInputDocument(path);
    if (!document)
        return false;
    text = document->GetText();
    return true;
}

// Keys are the documents' path names as stored, not resolved ones. For two documents with the same
// name, emplace keeps the first text found.
std::unordered_map<std::string, std::string> CEditorEnvironment::GetOpenDocumentTexts() const
{
    std::unordered_map<std::string, std::string> texts;
    for (const auto& docTemplate : m_documents.Templates())
        for (platform::CDocument* document : docTemplate->GetDocuments())
            if (auto* input = dynamic_cast<CInputDoc*>(document))
                if (!input->GetPathName().empty())
                    texts.emplace(input->GetPathName(), input->GetText());
    return texts;
}

std::unordered_map<std::string, std::string> CEditorEnvironment::GetOpenSubmodelTexts() const
{
    std::unordered_map<std::string, std::string> texts;
    for (const auto& docTemplate : m_documents.Templates())
        for (platform::CDocument* document : docTemplate->GetDocuments())
            if (auto* input = dynamic_cast<CInputDoc*>(document))
                if (input->IsSubmodel() && !input->GetPathName().empty())
                    texts.emplace(input->GetPathName(), input->GetText());
    return texts;
}

bool CEditorEnvironment::GetOpenDocumentInfo(const std::string& path, bool parse, CSystemInfo*& info) const
{
    // With no open document the result is false and info stays untouched, so callers must check
    // the result first.
    CInputDoc* document = FindInputDocument(path);
    if (!document)
        return false;
    info = document->GetInfo(parse);
    return true;
}

}  // namespace vexdesk
