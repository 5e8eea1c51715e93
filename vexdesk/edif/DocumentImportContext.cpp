/*
 * Lets an OrCAD import work on an open text document: text, path and parse are read from that
 * document, and questions go to modal dialogs over the given parent. A new submodel's text ends up
 * in an open document or in a new file. The document and the error processor are held by reference
 * and must outlive the context.
 */
#include "vexdesk/edif/DocumentImportContext.h"

#include "utils/FileUtils.h"
#include "vexdesk/edif/NewPartDlg.h"
#include "vexdesk/edif/OverwriteBuggyFileDlg.h"
#include "vexdesk/text/InputDoc.h"

namespace vexdesk::edif {

CDocumentImportContext::CDocumentImportContext(CInputDoc& document, IEdifErrorProcessor& processor,
                                               OrcadMappingPaths paths, OpenDocumentFinder findOpen, QWidget* parent)
    : m_document(document),
      m_processor(processor),
      m_paths(std::move(paths)),
      m_findOpen(std::move(findOpen)),
      m_parent(parent)
{
}

std::string CDocumentImportContext::GetDocumentText() const { return m_document.GetText(); }

std::string CDocumentImportContext::GetDocumentPath() const { return m_document.GetPathName(); }

bool CDocumentImportContext::IsSubmodelDocument() const { return m_document.IsSubmodel(); }

CSystemInfo* CDocumentImportContext::GetParsedSystem() { return m_document.GetInfo(true); }

bool CDocumentImportContext::AskPartMapping(CSystemInfo* system, const std::string& partType,
                                            const std::string& currentMapping, PartMapping& answer)
{
    return edif::AskPartMapping(system, partType, currentMapping, answer, m_parent);
}

bool CDocumentImportContext::AskOverwriteBuggyFile() { return edif::AskOverwriteBuggyFile(m_parent); }

bool CDocumentImportContext::WriteSubmodelText(const std::string& path, const std::string& text, std::string& error)
{
    // Asked before the disk check, since a submodel that is open may well exist as a file and
    // would be refused below. An empty finder counts as no open document.
    if (CInputDoc* open = m_findOpen ? m_findOpen(path) : nullptr) {
        open->ReplaceText(text, nullptr, OrcadImportActionCode);
        return true;
    }
    if (utils::FileExists(path)) {
        error = path + ": exists already";
        return false;
    }
    // A non-zero result is a system error code, handed back as text.
    if (const int code = utils::WriteFileAtomically(path, text, path + ".XXXXXX", 0, utils::NewFileMode())) {
        error = path + ": cannot be written: " + utils::GetSystemErrorText(code);
        return false;
    }
    return true;
}

}  // namespace vexdesk::edif
