/*
 * Carries the end of a solver run over to the documents open for its result file. Apart from the
 * cache call, the overrides pass a template kind and the result's path to the local helpers, which
 * look the document up afresh, so no pointer is kept between calls. Reload and Show turn a failure
 * into std::runtime_error, while calls needing a particular document class do nothing when it is
 * not open.
 */
#include "vexdesk/shell/DocumentRunResults.h"

#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "vexdesk/plot/PlotDoc.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"

#include <stdexcept>

namespace vexdesk {

namespace {

platform::CDocument* Find(int kind, const std::string& path)
{
    // Null means either that nothing is open under the path or that there is no such template.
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
    platform::CApplication* application = platform::CApplication::Instance();
    auto* frame = application ? dynamic_cast<CMainFrame*>(application->MainFrame()) : nullptr;
    // Taken before Show, which can make the result's window the active one; afterwards the user's
    // earlier window could no longer be told.
    platform::CMDIChildFrame* text = frame ? frame->ActiveChild() : nullptr;
    Show(doctemplate::ResultText, result);
    // Both are the same window when the result was already in front, and then nothing is moved.
    if (frame && text && frame->ActiveChild() != text)
        frame->PlaceBeside(text, frame->ActiveChild());
}

void CDocumentRunResults::ResetCurrentAnalysis(const std::string& result)
{
    // Casting null gives null, so one test covers a document not open and one of another class.
    if (auto* document = dynamic_cast<CResultDoc*>(Find(doctemplate::ResultText, result)))
        document->ResetCurrentAnalysis();
}

void CDocumentRunResults::ForgetFileExists(const std::string& result)
{
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches())
        caches->ForgetFileExists(result);
}

void CDocumentRunResults::ReloadPlot(const std::string& result)
{
    if (auto* plot = dynamic_cast<CPlotDoc*>(Find(doctemplate::Plot, result)))
        plot->Reload();
}

void CDocumentRunResults::HoldPlotFileCheck(const std::string& result)
{
    if (auto* plot = dynamic_cast<CPlotDoc*>(Find(doctemplate::Plot, result)))
        plot->HoldFileCheck();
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
