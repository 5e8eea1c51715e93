#include "vexdesk/shell/DocumentRunResults.h"

#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/View.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/ShellTemplates.h"

#include <QPlainTextEdit>

#include <stdexcept>

namespace vexdesk {

namespace {

platform::CDocument* Find(int kind, const std::string& path)
{
    return FindOpenDocument(GetDocTemplate(kind), path);
}

void Reload(int kind, const std::string& path, const std::string& temporary)
{
    if (!ReloadTextDocument(Find(kind, path), temporary))
        throw std::runtime_error("Failed to open document:\n" + path);
}

void Show(int kind, const std::string& path)
{
    if (!ShowDocumentView(GetDocTemplate(kind), path, true, 0))
        throw std::runtime_error("Failed to open document:\n" + path);
}

}  // namespace

bool CDocumentRunResults::HasResultText(const std::string& result)
{
    return Find(doctemplate::ResultText, result) != nullptr;
}

bool CDocumentRunResults::HasPlot(const std::string& result)
{
    return Find(doctemplate::Plot, result) != nullptr;
}

void CDocumentRunResults::ReloadResultText(const std::string& result, const std::string& temporary)
{
    Reload(doctemplate::ResultText, result, temporary);
}

void CDocumentRunResults::ShowResultText(const std::string& result)
{
    Show(doctemplate::ResultText, result);
}

void CDocumentRunResults::OpenResultText(const std::string& result)
{
    Show(doctemplate::ResultText, result);
}

void CDocumentRunResults::ResetCurrentAnalysis(const std::string& result)
{
    const platform::CDocument* document = Find(doctemplate::ResultText, result);
    if (!document)
        return;
    // Until analyses are told apart, the first one is the top of the listing.
    for (platform::CViewBase* view : document->GetViews())
        if (auto* widget = dynamic_cast<QWidget*>(view))
            for (QPlainTextEdit* text : widget->findChildren<QPlainTextEdit*>())
                text->moveCursor(QTextCursor::Start);
}

void CDocumentRunResults::ReloadPlot(const std::string& result)
{
    Reload(doctemplate::Plot, result, {});
}

void CDocumentRunResults::ShowPlot(const std::string& result)
{
    Show(doctemplate::Plot, result);
}

void CDocumentRunResults::OpenPlot(const std::string& result)
{
    Show(doctemplate::Plot, result);
}

}  // namespace vexdesk
