/*
 * Joins the LaTeX view to the program around it. Ids from the menu and tool bar are routed to the
 * view's own commands, while the three Create commands pass through OnCreateOutput to
 * RequestBuild, and OnDocFinished later clears the build flag. In the other direction the services
 * object hands the view's save questions, status texts and viewer requests to the application,
 * which is looked up at each such call because it may be absent.
 */
#include "scribant/ui/LatexEditor.h"

#include <QApplication>

#include <utility>

#include "scribant/core/Settings.h"
#include "scribant/publish/BuildJob.h"
#include "scribant/publish/BuildRequest.h"
#include "scribant/ui/DocumentationHostImpl.h"
#include "scribant/ui/MainFrame.h"
#include "scribant/ui/ScribantApp.h"
#include "vexdesk/text/latex/LatexEditing.h"

namespace scribant {

namespace {

// The program's ids and the LaTeX view's commands they stand for.
constexpr std::pair<int, int> kMapped[] = {
    {scribantcmd::Bold, vexdesk::latexcmd::Bold},
    {scribantcmd::Italic, vexdesk::latexcmd::Italic},
    {scribantcmd::Enumeration, vexdesk::latexcmd::Enumeration},
    {scribantcmd::ItemList, vexdesk::latexcmd::ItemList},
    {scribantcmd::NextItem, vexdesk::latexcmd::NextItem},
    {scribantcmd::InlineMath, vexdesk::latexcmd::InlineMath},
    {scribantcmd::DisplayedMath, vexdesk::latexcmd::DisplayedMath},
    {scribantcmd::Equation, vexdesk::latexcmd::Equation},
    {scribantcmd::Table, vexdesk::latexcmd::Table},
    {scribantcmd::Code, vexdesk::latexcmd::Code},
    {scribantcmd::ViewPs, vexdesk::latexcmd::ViewPs},
    {scribantcmd::ViewPdf, vexdesk::latexcmd::ViewPdf},
    {scribantcmd::ViewHtml, vexdesk::latexcmd::ViewHtml},
};

// The second number is the kind handed to RequestBuild, and it has to agree with the kinds
// CreateOutputPrompt is given for the same ids: 2 is PDF in both.
constexpr std::pair<int, int> kCreate[] = {
    {scribantcmd::CreatePs, 1}, {scribantcmd::CreatePdf, 2}, {scribantcmd::CreateHtml, 3}};

}  // namespace

CScribantLatexView::CScribantLatexView(QWidget* parent) : vexdesk::CLatexView(2, parent)
{
    for (const auto& [own, command] : kMapped) {
        // The command is copied into the lambda by name, since a structured binding could not be
        // captured directly before C++20.
        OnCommand(own, [this, command = command] { ExecuteCommand(command); });
        CCommandTarget::OnUpdate(own, [this, command = command](platform::CmdUI& ui) {
            // The view judges only its own id, so it gets a scratch state for that id and the
            // enabled flag alone is carried back to the program's item.
            platform::CmdUI state(command);
            UpdateCommand(state);
            ui.Enable(state.IsEnabled());
        });
    }
    for (const auto& [id, kind] : kCreate) {
        OnCommand(id, [this, kind = kind] { OnCreateOutput(kind); });
        CCommandTarget::OnUpdate(id, [this, kind = kind](platform::CmdUI& ui) { ui.Enable(CanCreateOutput(kind)); });
    }
    // deleteChar removes the selection if there is one, else the character after the caret. The
    // rule below greys the command for a missing or read-only buffer.
    OnCommand(scribantcmd::Delete, [this] { GetEditor()->textCursor().deleteChar(); });
    CCommandTarget::OnUpdate(scribantcmd::Delete, [this](platform::CmdUI& ui) {
        ui.Enable(GetTextBuffer() && !GetTextBuffer()->GetReadOnly());
    });
    // The view's local builds (its own keys included) are not this
    // program's: its documents build on the documentation server.
    for (const int id : {vexdesk::latexcmd::PublishPs, vexdesk::latexcmd::ConvertPdf, vexdesk::latexcmd::ConvertHtml,
                         vexdesk::latexcmd::MasterPs, vexdesk::latexcmd::MasterHtml})
        CCommandTarget::OnUpdate(id, [](platform::CmdUI& ui) { ui.Enable(false); });
}

bool CScribantLatexView::CanCreateOutput(int /*kind*/) const
{
    return GetDocument() != nullptr;
}

// The path goes over as a function, so it is read when RequestBuild asks for it and not here:
// saving can still change it, as when a new document gets its first name.
void CScribantLatexView::OnCreateOutput(int kind)
{
    CScribantApp* application = CScribantApp::Instance();
    platform::CDocument* document = GetDocument();
    if (!application || !document)
        return;
    // The build starts at once on its own thread, so no wait cursor stands
    // over the save questions.
    RequestBuild(
        m_building, kind, [document] { return document->GetPathName(); }, LocalBuildSetting(),
        [application] { return application->SaveAllModifiedDocuments(); },
        [this] { return std::make_unique<CDocumentationHost>(this); });
}

// The flag is cleared before the application is looked up, so the end of a build counts even with
// no status bar to tell.
void CScribantLatexView::OnDocFinished()
{
    m_building = 0;
    if (CScribantApp* application = CScribantApp::Instance()) {
        application->SetStatusText("", ProgressPane);
        application->SetStatusText(TextFinished, 0);
    }
    QApplication::beep();
}

// Without an application the answer is false, so the caller does not take the documents as saved.
bool CScribantLatexServices::SaveModifiedDocuments()
{
    CScribantApp* application = CScribantApp::Instance();
    return application && application->SaveAllModifiedDocuments();
}

void CScribantLatexServices::SetStatusText(const std::string& text, int pane)
{
    vexdesk::CLatexServices::SetStatusText(text, pane);
    if (CScribantApp* application = CScribantApp::Instance())
        application->SetStatusText(text, pane);
}

void CScribantLatexServices::OpenWithViewer(const std::string& kind, const std::string& path)
{
    if (CScribantApp* application = CScribantApp::Instance())
        application->RunViewer(kind, path);
}

void CScribantLatexServices::StartBuild(const std::string& /*path*/, int /*mode*/) {}

}  // namespace scribant
