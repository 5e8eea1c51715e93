/*
 * Carries requests from the text and LaTeX documents to the rest of the program: a document calls
 * its service interface, and the two classes here pass the call to the main frame, to the open
 * documents or to a free function of the shell. Both work on a borrowed frame and document manager
 * and look documents up anew at each call, keeping no document pointer in between. The longer
 * methods bring a text and its diagram into step and supply the import with callbacks for
 * progress, messages and open documents. Constructing the text services also registers the
 * statement dialogs and analysis sheets, so that has to come before their use.
 */
#include "vexdesk/shell/ShellTextServices.h"

#include "language/ParseResults.h"
#include "vexdesk/files/FileListView.h"
#include "vexdesk/files/core/FileListBase.h"

#include "platform/DocTemplate.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/Examples.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ProjectExportDlg.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/SolverRuns.h"
#include "vexdesk/shell/Hints.h"
#include "vexdesk/shell/StatusProgress.h"
#include "vexdesk/analysis/AnalysisCommands.h"
#include "vexdesk/edif/OrcadDatabaseDlg.h"
#include "vexdesk/edif/OrcadImport.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/TextViewCommands.h"
#include "vexdesk/analysis/AcPages.h"
#include "vexdesk/analysis/NonlinearPages.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/statements/StatementCommands.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/diagram/SynchronizeDlg.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/StatementText.h"
#include "vexdesk/ui/OwnerDrawnMenu.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/View.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <atomic>

namespace vexdesk {

// The format source installed here captures nothing, so it stays usable even after this object is
// gone. The registrations run in the constructor so that they are done before the first command
// can arrive through this object.
CShellTextServices::CShellTextServices(CMainFrame& frame, const platform::CDocManager& documents, CInfoCaches* caches)
    : m_frame(frame), m_documents(documents), m_caches(caches)
{
    // Generated statements follow the editor's format settings as they are
    // at each write.
    SetStatementFormatSource([] {
        // 3 and 4 are the indices of two settings, not the width and the indent themselves; the
        // values are read each time the source is called.
        constexpr int formatWidth = 3;
        constexpr int formatHangingIndent = 4;
        return StatementFormat{GetSettingInt(formatWidth), GetSettingInt(formatHangingIndent)};
    });
    RegisterStatementDialogs();
    RegisterNonlinearSheet();
    RegisterAcSheet();
    RegisterSemisymbolicSheets();
}

void CShellTextServices::RunStatementCommand(CInputView& view, int command)
{
    // The namespace qualifier is needed: the unqualified name would find this member, which takes
    // the same arguments, and call itself without end. The same holds for the other forwarders
    // below that share name and arguments with a free function.
    vexdesk::RunStatementCommand(view, command);
}

bool CShellTextServices::IsStatementCommandEnabled(CInputView& view, int command)
{
    return vexdesk::IsStatementCommandEnabled(view, command);
}

void CShellTextServices::RunAnalysisCommand(CProblemView& view, int kind)
{
    OnAnalysisCommand(view, kind);
}

// Runs the command on the document itself, with parent as the window for dialogs, where the view
// version needs an open view. The result is true whatever became of the command, so it does not
// tell whether the user went through with it.
bool CShellTextServices::RunAnalysisCommandWithoutWindow(CProblemDoc& document, QWidget& parent,
                                                         const CProblemInfo* sheetProblem, int kind)
{
    OnAnalysisCommand(document, parent, sheetProblem, kind);
    return true;
}

bool CShellTextServices::IsAnalysisCommandEnabled(CProblemView& view, int kind)
{
    return vexdesk::IsAnalysisCommandEnabled(view, kind);
}

void CShellTextServices::SetStatusText(const std::string& text)
{
    m_frame.SetStatusText(0, QString::fromStdString(text));
}

void CShellTextServices::ResetStatusText() { m_frame.SetStatusText(0, QString()); }

// Tells each open input document of every template, without comparing the name here; what the
// change means is left to the document. Documents of other classes fail the cast and are passed
// over.
void CShellTextServices::NotifySubmodelChanged(const std::string& name)
{
    for (const auto& docTemplate : m_documents.Templates())
        for (platform::CDocument* document : docTemplate->GetDocuments())
            if (auto* input = dynamic_cast<CInputDoc*>(document))
                input->OnSubmodelChanged(name);
}

void CShellTextServices::OnCaretContext(CSystemInfo* info, CInputView& view, int currentMessage, std::int64_t caret)
{
    m_frame.OnTextContext(info, view, currentMessage, caret);
}

}  // namespace vexdesk

namespace vexdesk {

// An asynchronous run is still going on when this returns; its results come in later through
// CSolverRuns::OnSolverFinished.
void CShellTextServices::RunSolver(const std::string& problem, unsigned flags)
{
    m_frame.SolverRuns().RunSolver(problem, flags);
}

bool CShellTextServices::IsSolverRunning() { return m_frame.SolverRuns().IsRunning(); }

// Writes time only when the diagram is open; on false the caller's value is left as it was. The
// cast turns both "not found" and a document of another class into null.
bool CShellTextServices::GetOpenDiagramTime(const std::string& diagramPath, std::int64_t& time)
{
    auto* diagram = dynamic_cast<CDiagramDoc*>(
        FindOpenDocument(GetDocTemplate(m_documents, doctemplate::Diagram), diagramPath));
    if (!diagram)
        return false;
    time = diagram->GetChangeTime();
    return true;
}

// Brings the text up to date from its diagram, using the open diagram document if there is one and
// opening it otherwise. False means that the text was not agreed on or that no usable diagram
// could be had; the caller cannot tell these apart.
bool CShellTextServices::UpdateTextFromDiagram(CInputDoc& text, bool closeOpened)
{
    platform::CDocTemplate* diagrams = GetDocTemplate(m_documents, doctemplate::Diagram);
    if (!diagrams)
        return false;
    const std::string path = text.GetDiagramPath();
    if (auto* open = dynamic_cast<CDiagramDoc*>(FindOpenDocument(diagrams, path))) {
        // The diagram is running one of its commands on this text, over the
        // text it regenerated for it: changing the text now would make the
        // command refuse its result.
        for (platform::CViewBase* each : open->GetViews())
            if (auto* view = dynamic_cast<CDiagramView*>(each); view && view->IsModal())
                return false;
        // A diagram that was open already stays open, whatever closeOpened says: only a window
        // opened by this call may be closed by it.
        return open->UpdateTextFromDiagram(&text, true);
    }
    // Opened for the text, and with closeOpened closed again afterwards.
    auto* diagram = dynamic_cast<CDiagramDoc*>(diagrams->OpenDocumentFile(path, true));
    // The view is looked up only for finding the window to close. Without closeOpened it stays
    // null, which also skips the closing below.
    auto* view = closeOpened ? dynamic_cast<platform::CView*>(GetDocumentView(diagram, 0)) : nullptr;
    // When the diagram is to be closed again but has no view, the update is not begun, since there
    // would be no window through which to close it.
    if (!diagram || (closeOpened && !view))
        return false;
    // The answer is stored before the window closes, so that the diagram document is not touched
    // afterwards.
    const bool agreed = diagram->UpdateTextFromDiagram(&text, true);
    if (platform::CMDIChildFrame* frame = view ? view->GetParentFrame() : nullptr)
        frame->CloseWithoutAsking();
    return agreed;
}

// The opposite direction: the diagram is opened if necessary and, unlike above, left open. If no
// diagram document results, nothing happens and the caller is not told.
void CShellTextServices::UpdateDiagramFromText(CInputDoc& text)
{
    platform::CDocTemplate* diagrams = GetDocTemplate(m_documents, doctemplate::Diagram);
    if (auto* diagram = dynamic_cast<CDiagramDoc*>(FindOrOpenDocument(diagrams, text.GetDiagramPath(), true)))
        diagram->UpdateFromText(text);
}

// Returns the choice made in the dialog, or -1 when it ends with anything but OK. The preset is
// therefore never returned for a cancelled dialog, and callers must test for -1 before using the
// result as a direction.
int CShellTextServices::AskSynchronizeDirection(int preset)
{
    CSynchronizeDlg dialog(QApplication::activeWindow());
    dialog.m_choice = preset;
    return dialog.DoModal() == platform::IDOK ? dialog.m_choice : -1;
}

// Null both when the path is not open under that template and when the document found is not an
// input document.
CInputDoc* CShellTextServices::FindOpenTextDocument(int templateIndex, const std::string& path)
{
    return dynamic_cast<CInputDoc*>(FindOpenDocument(GetDocTemplate(m_documents, templateIndex), path));
}

// Only the submodel index is told apart; any other index reads the file as not being a submodel.
// The caller owns the document returned.
std::unique_ptr<CInputDoc> CShellTextServices::ReadTextDocument(int templateIndex, const std::string& path)
{
    return ReadInputDocument(templateIndex == doctemplate::Submodel, path);
}

platform::CViewBase* CShellTextServices::ShowDocument(int templateIndex, const std::string& path)
{
    platform::CDocTemplate* docTemplate = GetDocTemplate(m_documents, templateIndex);
    return docTemplate ? ShowDocumentView(docTemplate, path, true, 0) : nullptr;
}

bool CShellTextServices::RestoreLayoutFile(const std::string& path)
{
    return RestoreScreenLayout(m_frame, true, path, true);
}

// Translates the summary into the form the file lists use and sends it to them. The three message
// flags are copied independently, so a file with errors and warnings reports both, and any ranking
// is up to the lists.
void CShellTextServices::OnDocumentInfoChanged(const CShortInfo& summary)
{
    files::Info info;
    info.path = summary.GetPath();
    info.name = summary.GetName();
    info.title = summary.GetTitle();
    info.fatal = summary.HasFatalErrors();
    info.error = summary.HasNonFatalErrors();
    info.warning = summary.HasWarnings();
    info.size = static_cast<std::uint64_t>(summary.size);
    info.time = summary.time;
    files::NotifyFileLists(info);
}

}  // namespace vexdesk

namespace vexdesk {

// The answer of the save is dropped here, whereas the LaTeX version below returns it.
void CShellTextServices::SaveModifiedDocuments() { vexdesk::SaveModifiedDocuments(m_documents, false); }

void CShellTextServices::StartDocumentConversion(int mode, const std::string& path)
{
    m_frame.StartDocumentConversion(mode, path);
}

void CShellTextServices::OpenWithViewer(const std::string& kind, const std::string& path)
{
    vexdesk::OpenWithViewer(kind, path);
}

void CShellTextServices::ExportFile(const std::string& path) { vexdesk::ExportFile(&m_frame, path); }

void CShellTextServices::RunJavaTool(const std::string& archive, const std::vector<std::string>& arguments)
{
    m_frame.RunJavaTool(archive, false, arguments);
}

void CShellTextServices::EditOrcadConversionTable()
{
    edif::EditOrcadConversionTable(edif::MakeOrcadMappingPaths(GetDataDir(), GetProgramDir()), &m_frame);
}

// The same test that ImportOrcad makes at its start, offered separately so that the command can be
// disabled beforehand.
bool CShellTextServices::CanImportOrcad() { return !m_frame.IsImportRunning(); }

// Fills a host structure with callbacks into the frame and the open documents, then hands it to
// one of two importers. The importers thus need no knowledge of the main frame. Does nothing when
// the view has no document or another import is running.
void CShellTextServices::ImportOrcad(CInputView& view, int command)
{
    CInputDoc* document = view.GetInputDoc();
    if (!document || m_frame.IsImportRunning())
        return;
    // Collects the list afresh at each call, because documents may be opened or closed while the
    // import is going on. The callbacks below hold copies of this function.
    const auto openInputDocs = [this] {
        std::vector<CInputDoc*> open;
        for (const auto& docTemplate : m_documents.Templates())
            for (platform::CDocument* each : docTemplate->GetDocuments())
                if (auto* input = dynamic_cast<CInputDoc*>(each))
                    open.push_back(input);
        return open;
    };
    edif::OrcadImportHost host;
    host.paths = edif::MakeOrcadMappingPaths(GetDataDir(), GetProgramDir());
    // Finds only submodels, and compares paths as plain strings: two spellings of the same file do
    // not match.
    host.findOpen = [openInputDocs](const std::string& path) -> CInputDoc* {
        for (CInputDoc* input : openInputDocs())
            if (input->IsSubmodel() && input->GetPathName() == path)
                return input;
        return nullptr;
    };
    host.showMessages = [this](const std::vector<std::string>& lines) { m_frame.ShowImportMessages(lines); };
    host.netlister = GetSetting(setting::OrcadNetlist);
    // The frame learns the key of the progress item as well as the importer, which needs it for
    // endProgress. The cancel flag is passed on as a pointer and stays the importer's.
    host.beginProgress = [this](const std::string& text, std::atomic<bool>* cancel) {
        const int key = GetStatusProgress(m_frame).BeginCancellableProgress(QString::fromStdString(text), cancel);
        m_frame.SetImportProgress(key);
        return key;
    };
    // The frame's key goes back to -1, meaning no import progress, before the item ends, so the
    // frame never holds the key of an ended item.
    host.endProgress = [this](int key) {
        m_frame.SetImportProgress(-1);
        GetStatusProgress(m_frame).EndProgress(key);
    };
    // The step function given to work refers to the local progress object, so work must not keep
    // it beyond its own return.
    host.withProgress = [this](const std::string& text, const edif::OrcadImportHost::Work& work) {
        CForegroundProgress progress(m_frame, QString::fromStdString(text));
        work([&progress](int percent) { return progress.Step(percent); });
    };
    // Compares addresses only and reads nothing from input, so the answer does not depend on the
    // state of that document.
    host.isOpen = [openInputDocs](const CInputDoc& input) {
        const std::vector<CInputDoc*> open = openInputDocs();
        return std::find(open.begin(), open.end(), &input) != open.end();
    };
    host.parent = &m_frame;
    // Set before the importer starts, so that a second import asked for meanwhile is turned away
    // by the test above. The local object clears the mark on every way out, exceptions included;
    // otherwise imports would stay disabled.
    m_frame.SetImportRunning(true);
    struct RunningMark {
        CMainFrame& frame;
        ~RunningMark() { frame.SetImportRunning(false); }
    } running{m_frame};
    // Every command other than the DOS one is taken as the Windows import, so callers must pass no
    // others.
    if (command == textcmd::ImportDosOrcad)
        edif::ImportDosOrcad(*document, host);
    else
        edif::ImportWindowsOrcad(*document, host);
}

bool CShellTextServices::HasModelDocumentation(const std::string& path)
{
    return vexdesk::HasModelDocumentation(path);
}

void CShellTextServices::ShowModelDocumentation(const std::string& path)
{
    vexdesk::ShowModelDocumentation(path);
}

CShellLatexServices::CShellLatexServices(CMainFrame& frame, const platform::CDocManager& documents)
    : m_frame(frame), m_documents(documents)
{
}

// Defined here rather than in the header because destroying m_menuSpawn needs the complete
// CMenuSpawn, which the header only declares.
CShellLatexServices::~CShellLatexServices() = default;

// Returns the answer of the save, so a caller can hold back its own work when it is false.
bool CShellLatexServices::SaveModifiedDocuments() { return vexdesk::SaveModifiedDocuments(m_documents, false); }

// The base handles the text first, then the frame's pane shows it; ShowHint follows the same
// order.
void CShellLatexServices::SetStatusText(const std::string& text, int pane)
{
    CLatexServices::SetStatusText(text, pane);
    vexdesk::SetStatusText(m_frame, QString::fromStdString(text), pane);
}

void CShellLatexServices::ShowHint(unsigned stringId, const std::string& key)
{
    CLatexServices::ShowHint(stringId, key);
    vexdesk::ShowHint(stringId, key);
}

void CShellLatexServices::Beep() { QApplication::beep(); }

void CShellLatexServices::OpenWithViewer(const std::string& kind, const std::string& path)
{
    vexdesk::OpenWithViewer(kind, path);
}

// Replaces the decoration of the previous menu, so only one menu at a time can be decorated by
// this object.
void CShellLatexServices::DecorateMenu(QMenu& menu)
{
    // Kept until the next menu: it draws this one while it is open.
    m_menuSpawn = std::make_unique<ui::CMenuSpawn>(true);
    platform::CApplication* application = platform::CApplication::Instance();
    // Without an application the menu is still remapped, just without pictures from the commands.
    if (application)
        m_menuSpawn->SetPictureSource([application](int command) {
            // The action is looked up when a picture is asked for, and a command without an action
            // gets an empty icon.
            const QAction* action = application->Commands().FindAction(command);
            return action ? action->icon() : QIcon();
        });
    m_menuSpawn->RemapMenu(&menu);
}

}  // namespace vexdesk
