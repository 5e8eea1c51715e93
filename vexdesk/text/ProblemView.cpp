/*
 * Connects the commands of a problem's editor view to the application's services, and reports a
 * submodel when its view loses the focus. The constructor registers the handlers, along with
 * update handlers that ask for an idle solver, an existing file or an editable buffer. Result and
 * layout files are found through CompanionPath, which derives them from the document's path, so a
 * problem without a path has none; the solver and animation commands therefore save such a problem
 * before they go on.
 */
#include "vexdesk/text/ProblemView.h"

#include "language/ParseResults.h"
#include "platform/Document.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextViewCommands.h"

namespace vexdesk {

CProblemView::CProblemView(int viewKind, QWidget* parent) : CInputView(viewKind, parent)
{
    // Shared by the three run commands, which stay disabled while a solver run is in progress.
    const auto whileIdle = [](platform::CmdUI& ui) { ui.Enable(!GetTextServices().IsSolverRunning()); };
    OnCommand(textcmd::RunAnalysis, [this] { RunSolverCommand(false, false); });
    CCommandTarget::OnUpdate(textcmd::RunAnalysis, whileIdle);
    OnCommand(textcmd::RunAndPlot, [this] { RunSolverCommand(true, false); });
    CCommandTarget::OnUpdate(textcmd::RunAndPlot, whileIdle);
    OnCommand(textcmd::Debug, [this] { RunSolverCommand(false, true); });
    CCommandTarget::OnUpdate(textcmd::Debug, whileIdle);
    OnOrcadImportCommand(textcmd::ImportDosOrcad);

    // Returns the view so that the semisymbolic command can pass itself on to it; the text command
    // ignores the result.
    const auto showListing = [this] {
        return GetTextServices().ShowDocument(doctemplate::ResultText, CompanionPath(utils::FileExtensions::Listing));
    };
    OnCommand(textcmd::ResultText, [showListing] { showListing(); });
    const auto whileListing = [this](platform::CmdUI& ui) {
        ui.Enable(FileExists(CompanionPath(utils::FileExtensions::Listing)));
    };
    CCommandTarget::OnUpdate(textcmd::ResultText, whileListing);
    OnCommand(textcmd::ResultPlot, [this] {
        GetTextServices().ShowDocument(doctemplate::Plot, CompanionPath(utils::FileExtensions::Listing));
    });
    CCommandTarget::OnUpdate(textcmd::ResultPlot, whileListing);
    // The result view opens the semisymbolic results on the same command.
    OnCommand(textcmd::SemisymbolicResults, [showListing] {
        if (platform::CViewBase* view = showListing())
            view->ExecuteCommand(textcmd::SemisymbolicResults);
    });

    // The animation tool reads the listing: a problem never solved is
    // solved first, to the end.
    OnCommand(textcmd::Animation, [this] {
        platform::CDocument* document = GetDocument();
        // A save that fails or is cancelled ends the command, since the tool is given a path and
        // not the text.
        if (!document || (document->GetPathName().empty() && !document->DoFileSave()))
            return;
        if (!FileExists(CompanionPath(utils::FileExtensions::Listing)))
            GetTextServices().RunSolver(CompanionPath("prb"), textrun::Synchronous);
        GetTextServices().RunJavaTool("kbtAnim.jar", {document->GetPathName()});
    });
    CCommandTarget::OnUpdate(textcmd::Animation, [this](platform::CmdUI& ui) { ui.Enable(GetDocument() != nullptr); });

    for (const auto& [id, kind] : textcmd::AnalysisCommands) {
        // The init capture copies kind into each handler, as the loop's binding is gone by the
        // time a command runs.
        OnCommand(id, [this, kind = kind] { GetTextServices().RunAnalysisCommand(*this, kind); });
        CCommandTarget::OnUpdate(id, [this, kind = kind](platform::CmdUI& ui) {
            // The buffer is tested first because the read-only test goes through it; the services
            // are asked last, for an editable text only.
            ui.Enable(GetTextBuffer() && !GetTextBuffer()->GetReadOnly() &&
                      GetTextServices().IsAnalysisCommandEnabled(*this, kind));
        });
    }

    OnCommand(textcmd::LoadLayout, [this] {
        GetTextServices().RestoreLayoutFile(CompanionPath(utils::FileExtensions::Layout));
    });
    CCommandTarget::OnUpdate(textcmd::LoadLayout, [this](platform::CmdUI& ui) {
        ui.Enable(FileExists(CompanionPath(utils::FileExtensions::Layout)));
    });
}

CProblemDoc* CProblemView::GetProblemDoc() const { return dynamic_cast<CProblemDoc*>(GetDocument()); }

std::string CProblemView::CompanionPath(const char* extension) const
{
    const std::string path = GetDocument() ? GetDocument()->GetPathName() : std::string();
    // An empty path stays empty, so that an unsaved problem does not yield a name made of the
    // extension alone.
    return path.empty() ? path : utils::ChangeExtension(path, extension);
}

bool CProblemView::FileExists(const std::string& path)
{
    // Commands that need a companion file are thus disabled for a problem without a path.
    if (path.empty())
        return false;
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches())
        return caches->FileExistsCached(path);
    return utils::FileExists(path);
}

void CProblemView::RunSolverCommand(bool plot, bool debug)
{
    platform::CDocument* document = GetDocument();
    // A new problem gets its file first; the solver reads only files.
    if (!document || (document->GetPathName().empty() && !document->DoFileSave()))
        return;
    // The path is read after the save, which may just have given the document its name.
    const std::string path = document->GetPathName();
    if (path.empty())
        return;
    // Plot wins if both flags are set; with neither, the solver runs without options.
    GetTextServices().RunSolver(path, plot ? textrun::ShowPlot : debug ? textrun::Debugger : 0u);
}

std::string CProblemView::DescribeAt(std::int64_t offset)
{
    CProblemDoc* document = GetProblemDoc();
    CProblemInfo* problem = document ? document->GetProblemInfo(true) : nullptr;
    if (!problem)
        return std::string();
    // The description is copied into a string of its own before the problem info is released; the
    // info must not be used after that.
    std::string text = problem->DescribeAt(static_cast<int>(offset));
    problem->Release();
    return text;
}

CModelView::CModelView(int viewKind, QWidget* parent) : CInputView(viewKind, parent) {}

void CModelView::OnKillFocus()
{
    CInputView::OnKillFocus();
    // The notice goes out at every loss of focus, edited or not, and names the submodel by its
    // file's base name.
    if (const CInputDoc* document = GetInputDoc())
        GetTextServices().NotifySubmodelChanged(utils::GetBaseName(document->GetPathName()));
}

}  // namespace vexdesk
