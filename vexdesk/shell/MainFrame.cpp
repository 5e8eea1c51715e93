/*
 * Builds the main window and joins the program's parts in it. The constructor makes menus and bars
 * from tables, binds the commands and registers the frame as host for the plot windows, hints,
 * part placing and document services. From then on the activation of a child window decides which
 * bar and which tool windows show. SetProgramDir makes the objects for solver runs, Java tools and
 * conversions; their results come back as calls queued to the interface thread, which look the
 * frame up again before using it. Requests from other processes enter at HandleHandOver.
 */
#include "vexdesk/shell/MainFrame.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/Document.h"
#include "platform/GuiServices.h"
#include "platform/Icons.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "platform/UiCall.h"
#include "platform/View.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "platform/TestHook.h"
#include "vexdesk/edif/OrcadMessagesDlg.h"
#include "vexdesk/library/LibraryView.h"
#include "vexdesk/shell/AboutDlg.h"
#include "vexdesk/shell/BatchProcessor.h"
#include "vexdesk/shell/BugReport.h"
#include "vexdesk/shell/DocumentRunResults.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/Examples.h"
#include "vexdesk/shell/FileNew.h"
#include "vexdesk/shell/Hints.h"
#include "vexdesk/shell/JavaTools.h"
#include "vexdesk/shell/LiveCopies.h"
#include "vexdesk/shell/MainFrameTables.h"
#include "vexdesk/shell/PrefsSheet.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/StatusProgress.h"
#include "vexdesk/shell/ToolbarSets.h"
#include "vexdesk/shell/UserTools.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListView.h"
#include "vexdesk/plot/PlotToolbar.h"
#include "vexdesk/plot/PlotWindows.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/ErrorList.h"
#include "vexdesk/text/ExpressionDialog.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/ui/FlatToolBar.h"
#include "vexdesk/ui/TreeListCtrl.h"
#include "platform/editkit/CrystalEditView.h"
#include "utils/FileUtils.h"
#include "utils/HandOver.h"
#include "vexdesk/ui/MdiFrames.h"
#include "vexdesk/ui/OwnerDrawnMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QUrl>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vexdesk {

namespace {

constexpr int kListOfErrors = 6052;
constexpr unsigned PublishingErrorText = 3029;

// Called before each showing of a conversion failure, which asks for the text by its number;
// call_once lets the repeated calls pass without registering the table again.
void RegisterConversionStrings()
{
    static const utils::StringTableEntry kConversionStrings[] = {
        {PublishingErrorText, "Publishing system error:\n{}"},
    };
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kConversionStrings); });
}
constexpr int kInsertExpression = 6183;
const std::string kExpressionSection = std::string(ProgramKey) + "\\Layout\\Dialogs\\Expression";

// Queues the call for the interface thread. It runs after the caller has returned, so it must own
// what it captures, as the Post functions below do by moving their strings into it. Without a
// frame at that time the call is dropped.
template <class Call>
void PostToFrame(Call call)
{
    platform::CApplication* application = platform::CApplication::Instance();
    // The frame is looked up again when the call runs: it may be gone.
    platform::PostToUi(application, [call = std::move(call)] {
        if (CMainFrame* frame = ApplicationMainFrame())
            call(*frame);
    });
}

// Gives the local files alone: a web address dragged in is passed over, and missing data gives an
// empty list, which both drag events below take as nothing to open.
std::vector<std::string> DroppedFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

// Files dropped onto the frame open one by one as File > Open opens them; those
// that cannot be read are told about and the others still open.
class CFileDropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Both drag events end here with true, so the frame's own handlers do not see them. The
    // proposed action is accepted only when at least one local file is in the data; everything
    // else goes on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter) {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            if (!DroppedFiles(enter->mimeData()).empty())
                enter->acceptProposedAction();
            return true;
        }
        if (event->type() != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> paths = DroppedFiles(drop->mimeData());
        if (!paths.empty())
            drop->acceptProposedAction();
        OpenDocumentFiles(paths);
        return true;
    }
};

// Parsed submodels, catalogues, file-existence answers and documentation
// availability are forgotten: files and folders may have changed meanwhile.
void ClearParsedFileCaches()
{
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches())
        caches->ClearInfoCaches();
    ClearModelDocumentationCache();
}

}  // namespace

// Null without an application, without a main frame or with one of another class, so callers have
// to test the result. Queued calls use it instead of a kept pointer.
CMainFrame* ApplicationMainFrame()
{
    platform::CApplication* application = platform::CApplication::Instance();
    return application ? dynamic_cast<CMainFrame*>(application->MainFrame()) : nullptr;
}

// The order counts. What asks for bars or menus follows BuildFromTables; SetProgramDir has to run
// before a command can use the solver or Java tool objects, though the handlers may be bound
// earlier; and the tool windows are made before the commands and signals that toggle them.
CMainFrame::CMainFrame() : m_menus(new ui::CMenuSpawn(false, this)), m_snapper(new ui::CGridSnapper(this))
{
    setObjectName("Morvex Shell");
    setWindowTitle("Morvex Shell");
    // Every window and box of the program shows its icon, not the toolkit's.
    const QIcon icon = platform::MakeGlyphIcon("M", 0x1A5276);
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    platform::UseIconTheme();
    BuildFromTables(MainFrameTables());
    setAcceptDrops(true);
    installEventFilter(new CFileDropFilter(this));
    resize(1024, 720);
    // The plot windows' shared tool windows belong to the frame.
    if (auto* plotBar = qobject_cast<CPlotToolbar*>(ToolBar(bar::Plotting))) {
        plotBar->CreateControls();
        SetPlotToolbar(plotBar);
    }
    // These callbacks hold this frame, so the destructor puts an empty host in their place.
    SetPlotWindowHost({[this] { return static_cast<QWidget*>(this); }, [](int record) { return GetSetting(record); },
                       [](int record, const std::string& text) { WriteSetting(record, text); }});

    // Menu pictures follow the bars in the order no document, editor,
    // results, LaTeX, plot, diagram, symbol library: the first bar wins.
    for (const int id : {bar::Basic, bar::TextEditor, bar::Results, bar::Latex, bar::Plotting, bar::Diagram,
                         bar::SymbolLibrary}) {
        for (const platform::ToolBarSpec& spec : ToolBarTable()) {
            if (spec.id != id)
                continue;
            // Just the command numbers are collected here; the pictures themselves are fetched
            // through the source set below, by the same numbers. A command without an action gets
            // an empty icon.
            std::vector<int> commands;
            for (const platform::ToolButton& button : spec.buttons)
                commands.push_back(button.id);
            m_menus->Images().AddToolBar(commands);
        }
    }
    m_menus->SetPictureSource([](int command) {
        QAction* action = platform::CApplication::Instance()->Commands().FindAction(command);
        return action ? action->icon() : QIcon();
    });
    for (QAction* entry : menuBar()->actions())
        m_menus->RemapMenu(entry->menu(), 0);

    // The Open button's arrow opens the file-open menu on every bar.
    auto* openMenu = new QMenu(this);
    platform::CApplication::Instance()->Commands().FillMenu(openMenu, FileOpenMenu());
    m_menus->RemapMenu(openMenu, 1);
    for (QToolBar* toolBar : ToolBars())
        if (auto* flat = qobject_cast<ui::CFlatToolBar*>(toolBar))
            flat->SetDropDownMenu(FileOpenCommand, openMenu);

    connect(this, &platform::CMDIFrame::childActivated, this, &CMainFrame::OnChildActivated);

    for (const int command : {cmd::ListOfProblems, cmd::ListOfSubmodels}) {
        OnCommand(command, [this, command] { ShowFileList(command == cmd::ListOfSubmodels); });
        OnUpdate(command, [](platform::CmdUI& ui) { ui.Enable(true); });
    }
    // One bar shows at a time, the current set's: the toggle hides or shows
    // that one and is kept across switches.
    OnCommand(platform::cmd::ViewToolbar, [this] {
        // RestoreToolbarLayout returns at once while m_toolbarSwitching is off, so the flag is
        // raised for this one call and then put back to what it was.
        m_toolbarShown = !m_toolbarShown;
        const bool switching = m_toolbarSwitching;
        m_toolbarSwitching = true;
        RestoreToolbarLayout(ActiveViewSet);
        m_toolbarSwitching = switching;
    });
    OnUpdate(platform::cmd::ViewToolbar, [this](platform::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_toolbarShown ? 1 : 0);
    });
    m_recentFiles = std::make_unique<utils::CRecentFiles>(std::string(ProgramKey) + "\\Recent File List");
    // The range includes its last number, hence the -1. Subtracting the first number gives the
    // index from 0 that OpenRecentFile expects: FileMruFirst + 2 opens the third file.
    OnCommandRange(platform::cmd::FileMruFirst, platform::cmd::FileMruFirst + utils::CRecentFiles::MaxFiles - 1,
                   [this](int id) { OpenRecentFile(id - platform::cmd::FileMruFirst); });
    OnUpdateRange(platform::cmd::FileMruFirst, platform::cmd::FileMruFirst + utils::CRecentFiles::MaxFiles - 1,
                  [this](platform::CmdUI& ui) {
                      // An index past the end of the list has no text: its item is disabled and
                      // shows "Recent File" instead.
                      const int index = ui.Id() - platform::cmd::FileMruFirst;
                      const std::string text = m_recentFiles->MenuText(index);
                      ui.Enable(!text.empty());
                      ui.SetText(text.empty() ? "Recent File" : text);
                  });
    OnCommand(platform::cmd::FilePageSetup, [] {
        // The dialog works on the application's own printer object, so the page settings chosen
        // stay there after it has closed.
        platform::CApplication* application = platform::CApplication::Instance();
        QPageSetupDialog dialog(&application->Printer(), application->MainFrame());
        dialog.exec();
    });
    OnUpdate(platform::cmd::FilePageSetup, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(cmd::CloseAll, [this] { CloseAllWindows(true); });
    OnUpdate(cmd::CloseAll, [this](platform::CmdUI& ui) { ui.Enable(!MdiArea()->subWindowList().isEmpty()); });
    OnCommand(cmd::CopyDocumentPath, [this] { CopyDocumentPath(); });
    OnUpdate(cmd::CopyDocumentPath, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(cmd::BatchProcessing, [this] { OnBatchProcessing(); });
    OnUpdate(cmd::BatchProcessing, [](platform::CmdUI& ui) { ui.Enable(true); });
    // Started without waiting, so the window stays usable. A failure to start is shown at once;
    // what the client writes to its error file is shown when it ends, by OnJavaToolFinished.
    OnCommand(cmd::JavaClient, [this] { RunJavaTool(JavaClientArchive, false, {}); });
    OnUpdate(cmd::JavaClient, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(cmd::LoadScreenLayout, [this] { OnLoadScreenLayout(*this); });
    OnUpdate(cmd::LoadScreenLayout, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(cmd::SaveScreenLayout, [this] { OnSaveScreenLayout(*this); });
    OnUpdate(cmd::SaveScreenLayout, [](platform::CmdUI& ui) { ui.Enable(true); });

    InstallDocumentServices(*this);
    // The list is published even when no copy was written, so that copies the documents no longer
    // answer for drop out of it. The count goes back to AutosaveTick, which reports only when it
    // is above 0.
    m_services.saveModifiedToBackup = [] {
        int written = 0;
        const platform::CDocManager& documents = platform::CApplication::Instance()->DocManager();
        SaveModifiedDocuments(documents, true, &written);
        // Other running instances leave the copies listed alone.
        PublishOwnCopies(documents);
        return written;
    };

    // Makes m_solverRuns, m_javaTools and m_conversions. RunJavaTool, StartDocumentConversion and
    // the solve request use these without a test for null, so this call must not be left out.
    SetProgramDir(GetProgramDir());
    m_services.restoreLayoutFile = [this](const std::string& path) { RestoreScreenLayout(*this, true, path, true); };
    // The Java client's request: synchronous and hidden, answered after the run.
    m_services.solveFile = [this](const std::string& path) {
        m_solverRuns->RunSolver(path, runflag::Synchronous | runflag::Hidden);
    };

    // Read before the window is entered below, as its entry points to this flag. SaveGlobalLayout
    // writes it back under the same name.
    m_expressionShown = utils::ReadRegistryDword(kExpressionSection, "visible", 0) != 0;
    // The text tool windows go with the text windows (kind 1).
    m_errorList = new CListOfErrorsDlg(this);
    m_expression = new CExpressionDlg(this);
    // Showing them leaves the focus in the text, whose caret they follow.
    m_errorList->setAttribute(Qt::WA_ShowWithoutActivating);
    m_expression->setAttribute(Qt::WA_ShowWithoutActivating);
    // The entry keeps the address of the flag, which is therefore a member of the frame. What else
    // belongs to the entry is set through m_toolWindows.back() right after, before the next
    // AddToolWindow adds another one behind it.
    AddToolWindow(m_errorList, 1, &m_errorListShown);
    m_toolWindows.back().hasContent = [this] { return m_errorList->List()->Model().GetItemCount() > 0; };
    AddToolWindow(m_expression, 1, &m_expressionShown);
    m_importMessages = new edif::COrcadMessagesDlg(this);
    m_importMessages->setAttribute(Qt::WA_ShowWithoutActivating);
    m_importMessages->SetCloseHandler([this] { ToggleToolWindow(m_importMessagesShown); });
    AddToolWindow(m_importMessages, 1, &m_importMessagesShown);
    m_toolWindows.back().hasContent = [this] { return m_importMessages->List()->count() > 0; };
    // The field exists only when a test hook was found under the application; it reads the lines
    // anew each time it is asked.
    if (auto* hook = qApp->findChild<platform::CTestHook*>())
        hook->AddStateField("importMessages", [this] {
            std::string json;
            for (const std::string& line : m_importMessages->Lines())
                json += (json.empty() ? "" : ",") + platform::JsonQuote(line);
            return "[" + json + "]";
        });
    // The handlers refer to the member itself, not to a copy, so the check mark also follows
    // changes made elsewhere, such as by the window's own close button.
    const auto toolCommand = [this](int id, bool& wanted) {
        OnCommand(id, [this, &wanted] { ToggleToolWindow(wanted); });
        OnUpdate(id, [&wanted](platform::CmdUI& ui) {
            ui.Enable(true);
            ui.SetCheck(wanted ? 1 : 0);
        });
    };
    toolCommand(kListOfErrors, m_errorListShown);
    toolCommand(kInsertExpression, m_expressionShown);
    // The window only asks to be closed; the flag is turned here and ShowToolWindows does the
    // hiding. As the flag is turned and not cleared, the request has to come while the window is
    // wanted: a second one would bring it back.
    connect(m_errorList, &CListOfErrorsDlg::closeRequested, this, [this] { ToggleToolWindow(m_errorListShown); });
    connect(m_expression, &CExpressionDlg::closeRequested, this, [this] { ToggleToolWindow(m_expressionShown); });
    // The Place Part window goes with the diagram windows (kind 5).
    m_placePart = new CDiagramPlacePartDlg(this);
    m_placePart->setAttribute(Qt::WA_ShowWithoutActivating);
    AddToolWindow(m_placePart, 5, &m_placePartShown);
    // At its first showing it is put next to the active view by PlaceBesideView; later its last
    // place is used.
    m_toolWindows.back().besideView = true;
    connect(m_placePart, &CDiagramPlacePartDlg::closeRequested, this, [this] { ToggleToolWindow(m_placePartShown); });
    SetPlacePartHost(this);
    InstallHintCommands(*this);
    InstallAboutCommand(*this);
    InstallFileNewCommand(*this);
    SetHintFrame(this);
    // No document is open yet, so the set is 0, as GetActiveToolbarSet gives without a view.
    RestoreToolbarLayout(0);
    ReloadAutosaveSetting();

    // The solver's answer is awaited in place, at most its time limit.
    OnCommand(cmd::ReportBug, [] { CreateBugReport(GetProgramDir()); });
    OnUpdate(cmd::ReportBug, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(cmd::Options, [this] { OnOptions(); });
    OnUpdate(cmd::Options, [](platform::CmdUI& ui) { ui.Enable(true); });
    // The first call blocks and frees the frame around a tool's run; the second brings the
    // runner's calls to the interface thread.
    m_toolRunner = std::make_unique<CUserToolRunner>(CUserToolRunner::Frame{
        [this](bool running) { SetUserToolRunning(running); },
        [](std::function<void()> call) { platform::PostToUi(platform::CApplication::Instance(), std::move(call)); }});
    // Read once here, so that the items have their titles before a menu is first opened;
    // RebuildUserToolsMenu reads them again each time its menu is about to show.
    for (const UserTool& tool : ReadUserTools())
        m_userToolTitles.push_back(tool.title);
    OnCommandRange(FirstUserToolCommand, LastUserToolCommand,
                   [this](int id) { RunUserTool(id - FirstUserToolCommand + 1); });
    OnUpdateRange(FirstUserToolCommand, LastUserToolCommand, [this](platform::CmdUI& ui) {
        const auto index = static_cast<std::size_t>(ui.Id() - FirstUserToolCommand);
        // Without any tools the first item shows the text UserToolMenuItems gives for an empty
        // list. Commands beyond the titles are left as they are.
        if (m_userToolTitles.empty() && index == 0) {
            const UserToolMenuItem none = UserToolMenuItems({}).front();
            ui.Enable(none.enabled);
            ui.SetText(none.text);
        } else if (index < m_userToolTitles.size()) {
            ui.Enable(true);
            ui.SetText(m_userToolTitles[index]);
        }
    });
    connect(&platform::CApplication::Instance()->Commands(), &platform::CCommandManager::menuAboutToShow, this,
            &CMainFrame::RebuildUserToolsMenu);
}

// The body runs while the members still exist; they go next, and the child windows last, deleted
// by the Qt base class. Whatever those children or a queued call could still use has to be cut off
// here.
CMainFrame::~CMainFrame()
{
    // The views that go with the frame's children find no window to tell.
    if (GetPlacePartHost() == this)
        SetPlacePartHost(nullptr);
    // Views deleted with the frame's children must not reach the lists,
    // which may have gone before them.
    disconnect(m_contextViewGone);
    SetPlotWindowHost({});
    ReleaseHintFrame(this);
    // The timer's callback holds this frame and would otherwise be called after it has gone.
    EnableAutosave(false);
    // The waits end without posting; the tools run on.
    m_conversions.reset();
    // Must come after m_conversions, which holds a plain pointer to the tools and stops their
    // waits while its job threads end.
    m_javaTools.reset();
    // The wait thread ends without posting; the solver keeps running.
    if (m_solverRuns)
        m_solverRuns->Stop();
}

// Makes the solver, Java tool and conversion objects anew for the folder. Their callbacks capture
// no frame but look it up when they run, so a late one finds either the present frame or none.
void CMainFrame::SetProgramDir(const std::string& folder)
{
    m_programDir = folder;
    // During a run the present objects stay, with the folder they were made for, because
    // OnSolverFinished still has to reach them. Only m_programDir is new then.
    if (m_solverRuns && m_solverRuns->IsRunning())
        return;
    // Made once and kept over later calls; the solver environment gets a plain pointer to it.
    if (!m_runResults)
        m_runResults = std::make_unique<CDocumentRunResults>();
    CSolverRuns::Environment environment;
    environment.programDir = folder;
    environment.modelDirs = [folder] { return GetModelDirs(";", folder); };
    environment.saveModified = [] { SaveModifiedDocuments(platform::CApplication::Instance()->DocManager(), false); };
    environment.unsavedInputs = [](const std::string& problem) {
        return UnsavedRunInputs(platform::CApplication::Instance()->DocManager(), problem);
    };
    environment.results = m_runResults.get();
    environment.postFinished = [](SolverRun run) { PostSolverFinished(std::move(run)); };
    m_solverRuns = std::make_unique<CSolverRuns>(std::move(environment));

    // The old conversions go before the tools they point to are replaced below, and the new ones
    // are made after the new tools for the same reason.
    m_conversions.reset();
    CJavaTools::Environment tools;
    tools.programDir = folder;
    tools.runtime = [] { return GetJavaRuntimeCommand(); };
    tools.errorFolder = [] { return utils::HandOverFolder(); };
    tools.postFinished = [](const std::string& errorFile) { PostJavaToolFinished(errorFile); };
    m_javaTools = std::make_unique<CJavaTools>(std::move(tools));
    CDocumentConversions::Environment conversions;
    conversions.tools = m_javaTools.get();
    conversions.post = [](std::function<void()> call) {
        platform::PostToUi(platform::CApplication::Instance(), std::move(call));
    };
    conversions.finished = [](const std::string& path, int mode) {
        if (CMainFrame* frame = ApplicationMainFrame())
            frame->OnDocumentConverted(path, mode);
    };
    // The text has to be registered before it is asked for by its number; the failure's own words
    // travel in the exception.
    conversions.showFailure = [](const std::string& text) {
        RegisterConversionStrings();
        utils::ShowExceptionMessageById(PublishingErrorText, std::runtime_error(text));
    };
    m_conversions = std::make_unique<CDocumentConversions>(std::move(conversions));
}

// True means that the tool was started or, with wait, that it also ended cleanly. The failure has
// then been shown already, so callers need not tell the user again. With wait the interface thread
// stands still until the tool ends.
bool CMainFrame::RunJavaTool(const std::string& archive, bool wait, const std::vector<std::string>& arguments)
{
    const std::string failure = m_javaTools->RunJavaTool(archive, wait, arguments);
    if (!failure.empty())
        utils::ShowMessage(JavaToolFailureText(failure));
    return failure.empty();
}

// Start only hands the work to a job thread, so the wait cursor covers no more than the starting.
// As no callback is passed, the end comes through OnDocumentConverted and a failure through the
// environment's showFailure.
void CMainFrame::StartDocumentConversion(int mode, const std::string& path)
{
    vexdesk::SetStatusText(*this, "Generating report source...", 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_conversions->Start(mode, path);
    QApplication::restoreOverrideCursor();
    ShowHint(3028, "DocStarted");
}

void CMainFrame::OnBatchProcessing()
{
    // A file list's selected folder is where the batch starts.
    std::string start;
    // With any other view active the start stays empty.
    if (auto* list = dynamic_cast<files::CFileListView*>(ActiveView()))
        start = list->Tree().SelectedFolder();
    CBatchProcessor::Environment environment;
    // The callbacks test this pointer first, as it turns null by itself when the frame is deleted.
    QPointer<CMainFrame> self(this);
    environment.convert = [self](int mode, const std::string& path, std::function<void(const std::string&)> done) {
        if (self && self->m_conversions)
            self->m_conversions->Start(mode, path, std::move(done));
    };
    // Holds the progress item's key, -1 while there is none. It is shared because the callback is
    // handed away while this method looks at the same key after the batch.
    auto progressKey = std::make_shared<int>(-1);
    environment.progress = [self, progressKey](std::size_t handled, std::size_t total) {
        if (!self)
            return;
        CStatusProgress& progress = GetStatusProgress(*self);
        // A total of 0 is the sign for the end: the item is closed and the second status pane
        // emptied. It also keeps the division below from dividing by zero.
        if (total == 0) {
            if (*progressKey >= 0)
                progress.EndProgress(*progressKey);
            *progressKey = -1;
            vexdesk::SetStatusText(*self, QString(), 1);
            return;
        }
        if (*progressKey < 0)
            *progressKey = progress.BeginProgress("Batch processing");
        // Whole percent, rounded down: 3 of 8 gives 300 / 8 = 37, while the status text shows "3
        // of 8".
        progress.SetProgressPos(*progressKey, static_cast<int>(handled * 100 / total));
        vexdesk::SetStatusText(*self, QString("%1 of %2").arg(handled).arg(total), 1);
    };
    // The converter takes files by their paths, so changes still in the windows have to be on disk
    // before the batch begins.
    SaveModifiedDocuments(platform::CApplication::Instance()->DocManager(), false);
    RunBatchProcessor(this, std::move(environment), start);
    // Closes the item if the batch returned without a last call with total 0.
    if (*progressKey >= 0)
        GetStatusProgress(*this).EndProgress(*progressKey);
}

// The caches forget the path first, so that the views updated afterwards ask again and see the new
// files. Nothing is reported when no open document was waiting for this path, as when its window
// was closed meanwhile.
void CMainFrame::OnDocumentConverted(const std::string& path, int /*mode*/)
{
    // Both answers may have changed: the PDF and the HTML archive are new.
    if (CInfoCaches* caches = GetTextServices().GetInfoCaches())
        caches->ForgetFileExists(utils::ChangeExtension(path, "pdf"));
    RemoveFromDocumentationCache(path);
    bool told = false;
    // Paths are compared in canonical form, since the document may have been opened by another
    // spelling of the same path than the one the job was started with. Every waiting document of
    // that path is released.
    ForEachOpenInputDoc([&told, &path](CInputDoc& input) {
        if (input.IsPublishing() && CanonicalPath(input.GetPathName()) == CanonicalPath(path)) {
            input.SetPublishing(false);
            input.UpdateAllViews(nullptr);
            told = true;
        }
    });
    if (!told)
        return;
    PostSetStatusText(std::string(), 1);
    vexdesk::SetStatusText(*this, "The publishing system has finished processing the report.", 0);
    QApplication::beep();
    ShowHint(3027, "DocFinished");
}

// The plotting bar has a class of its own, which the constructor looks for by a cast before it
// gives the bar to the plot windows.
QToolBar* CMainFrame::MakeToolBar(const platform::ToolBarSpec& spec)
{
    auto* toolBar = spec.id == bar::Plotting ? new CPlotToolbar(QString::fromStdString(spec.title), this)
                                             : new ui::CFlatToolBar(QString::fromStdString(spec.title), this);
    toolBar->SetFlatStyle();
    return toolBar;
}

// Shows the one bar of the set and hides the others; with m_toolbarShown off that one is hidden
// too. ActiveViewSet means the set of the view active now. While switching is off, as during
// closing, nothing changes.
void CMainFrame::RestoreToolbarLayout(int set)
{
    if (!m_toolbarSwitching)
        return;
    if (set == ActiveViewSet)
        set = GetActiveToolbarSet();
    const int shown = ShownBarOfSet(set);
    // Bars are docked from the start, so showing one docks it in its place.
    for (const platform::ToolBarSpec& spec : ToolBarTable())
        if (QToolBar* toolBar = ToolBar(spec.id)) {
            // A bar that lies in no dock area is added again before it is shown.
            if (spec.id == shown && toolBarArea(toolBar) == Qt::NoToolBarArea)
                addToolBar(Qt::TopToolBarArea, toolBar);
            toolBar->setVisible(spec.id == shown && m_toolbarShown);
        }
    for (QToolBar* toolBar : ToolBars())
        if (auto* flat = qobject_cast<ui::CFlatToolBar*>(toolBar); flat && flat->isVisible())
            flat->RecalcBarLayout();
}

// Keeps nothing: RestoreToolbarLayout works out the bar from the set and m_toolbarShown alone.
void CMainFrame::SaveToolbarLayout(int /*set*/) {}

// From a width of 800 the two places lie side by side, otherwise one above the other. The second
// takes the odd pixel, so no gap is left: a width of 1001 gives 500 and 501, and a height of 501
// in a narrow area gives 250 and 251.
std::pair<QRect, QRect> CMainFrame::BesideGeometry(const QRect& area)
{
    if (area.width() >= 2 * 400) {
        const int half = area.width() / 2;
        return {QRect(area.left(), area.top(), half, area.height()),
                QRect(area.left() + half, area.top(), area.width() - half, area.height())};
    }
    const int half = area.height() / 2;
    return {QRect(area.left(), area.top(), area.width(), half),
            QRect(area.left(), area.top() + half, area.width(), area.height() - half)};
}

// A maximized window keeps its size, and then neither is moved. Otherwise the text gets the left
// or upper place and the listing the other.
void CMainFrame::PlaceBeside(platform::CMDIChildFrame* text, platform::CMDIChildFrame* listing)
{
    if (!text || !listing || text->isMaximized() || listing->isMaximized())
        return;
    const auto [textPlace, listingPlace] = BesideGeometry(MdiArea()->viewport()->rect());
    text->setGeometry(textPlace);
    listing->setGeometry(listingPlace);
    // The new size may have left the caret outside the visible part.
    if (auto* editor = dynamic_cast<editkit::CCrystalEditView*>(text->GetActiveView()))
        editor->GetEditor()->ensureCursorVisible();
}

void CMainFrame::OpenRecentFile(int index)
{
    if (index < 0 || index >= static_cast<int>(m_recentFiles->Files().size()))
        return;
    // A copy, as Remove below takes the entry out of the list while the path is still in use.
    const std::string path = m_recentFiles->Files()[static_cast<std::size_t>(index)];
    if (!utils::FileExists(path)) {
        utils::ShowMessage("Failed to open document:\n" + path + "\n" + std::strerror(ENOENT));
        m_recentFiles->Remove(path);
        return;
    }
    OpenDocumentByExtension(path);
}

// Runs whenever the program is idle, so title and status text are compared with what is shown and
// set only when they differ.
void CMainFrame::OnIdleUpdate()
{
    platform::CMDIFrame::OnIdleUpdate();
    const platform::CDocument* document = ActiveView() ? ActiveDocument() : nullptr;
    const QString title = document && !document->GetTitle().empty()
                              ? QString::fromStdString(document->GetTitle()) + QString::fromUtf8(" \u2014 Morvex Shell")
                              : QStringLiteral("Morvex Shell");
    // A maximized document window puts its title into the frame's as
    // "<frame> - [<window>]", and the window system adds the program's name
    // to a title that does not end with it: the frame then keeps no title of
    // its own, so that neither name shows twice.
    const QMdiSubWindow* maximized = MdiArea()->activeSubWindow();
    if (maximized && maximized->isMaximized()) {
        // Equal titles mean that the frame already shows the window's title alone and nothing
        // needs to be done.
        if (windowTitle() != maximized->windowTitle())
            setWindowTitle(QString());
    } else if (windowTitle() != title) {
        setWindowTitle(title);
    }

    QString position;
    if (const auto* text = dynamic_cast<const editkit::CCrystalEditView*>(ActiveView())) {
        const editkit::TextPoint caret = text->GetCursorPos();
        position = QStringLiteral("Ln %1, Col %2").arg(caret.line + 1).arg(text->CalculateActualOffset(caret.line, caret.column) + 1);
    } else if (const auto* symbols = dynamic_cast<const CLibraryView*>(ActiveView())) {
        position = symbols->StatusText();
    }
    if (StatusPaneCount() > 1 && StatusText(1) != position)
        SetStatusText(1, position);

    // The copy of a diagram's text that a run makes is no file of the user's.
    if (document && !document->GetPathName().empty() &&
        !utils::EqualsNoCase(utils::GetExtension(document->GetPathName()), kDiagramRunExtension))
        m_recentFiles->Add(document->GetPathName());
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    // With three files the first three items show and the rest are hidden. Numbers without an
    // action are passed over.
    for (int index = 0; index < utils::CRecentFiles::MaxFiles; ++index)
        if (QAction* action = commands.FindAction(platform::cmd::FileMruFirst + index))
            action->setVisible(index < static_cast<int>(m_recentFiles->Files().size()));
}

int CMainFrame::GetActiveToolbarSet() const
{
    const platform::CView* view = ActiveView();
    return view ? ToolbarSetOfViewKind(view->ViewKind()) : 0;
}

// The invalid rectangle says that the window has no place yet, which ShowToolWindows tests before
// its first showing. The flag is kept by address and has to live as long as the entry.
void CMainFrame::AddToolWindow(QWidget* window, int kind, bool* wanted)
{
    m_toolWindows.push_back({window, kind, wanted, QRect(), {}});
}

// The steps for leaving the old window come before those for entering the new one, as both set the
// same bars and the last one decides. Either window may be null: before at the first activation,
// now when the last window closes. The tool windows follow at the end, for the new window's kind.
void CMainFrame::OnChildActivated(platform::CMDIChildFrame* now, platform::CMDIChildFrame* before)
{
    // A missing window, or one without a view, counts as kind 0.
    const auto kindOf = [](platform::CMDIChildFrame* child) {
        const platform::CView* view = child ? child->GetActiveView() : nullptr;
        return view ? view->ViewKind() : 0;
    };
    const auto apply = [this](const std::vector<ui::BarStep>& steps) {
        for (const ui::BarStep& step : steps) {
            if (step.kind == ui::BarStep::Save)
                SaveToolbarLayout(step.set);
            else
                RestoreToolbarLayout(step.set);
        }
    };
    if (before)
        apply(ui::ActivationSteps(kindOf(before), false, now != nullptr));
    // The closing last window has lost its view by now, so its kind cannot
    // say which set to leave: with no window left the basic set comes back.
    if (!now)
        RestoreToolbarLayout(0);
    if (now) {
        m_snapper->Watch(now);
        apply(ui::ActivationSteps(kindOf(now), true, before != nullptr));
    }
    ShowToolWindows(now);
}

// Brings every tool window in line with its wanted flag and the kind of the active view. The flags
// themselves are not changed, so a window hidden for one kind of view returns with the next
// fitting one. byUser tells a direct request from a mere change of window.
void CMainFrame::ShowToolWindows(platform::CMDIChildFrame* active, bool byUser)
{
    const platform::CView* view = active ? active->GetActiveView() : nullptr;
    const int kind = view ? view->ViewKind() : 0;
    for (ToolWindow& tool : m_toolWindows) {
        bool visible = ui::ToolWindowVisible({tool.wanted && *tool.wanted, tool.kind}, kind, active != nullptr);
        // An empty window is held back only when it is about to appear by itself. One already on
        // show stays when its list runs empty, and a user's request shows it even without content.
        if (visible && !byUser && tool.hasContent && !tool.window->isVisible())
            visible = tool.hasContent();
        if (visible == tool.window->isVisible())
            continue;
        if (!visible) {
            // Remembered before hiding and set again at the next showing, so a place the user
            // chose is kept.
            tool.place = tool.window->geometry();
            tool.window->hide();
            continue;
        }
        if (tool.place.isValid())
            tool.window->setGeometry(tool.place);
        else if (tool.besideView && view)
            PlaceBesideView(*tool.window, *view);
        tool.window->show();
    }
}

void CMainFrame::PlaceBesideView(QWidget& tool, const QWidget& view)
{
    const QRect area(view.mapToGlobal(QPoint(0, 0)), view.size());
    // Without a screen for the view the primary one counts, and without any the view's own
    // rectangle.
    const QScreen* screen = view.screen() ? view.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : area;
    // Before its first show the window's frame is not known: its size
    // without one.
    const ui::GridRect place = ui::ToolWindowBeside({area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                                                    tool.width(), tool.height(),
                                                    {room.left(), room.top(), room.right() + 1, room.bottom() + 1});
    tool.move(place.left, place.top);
}

void CMainFrame::ShowImportMessages(const std::vector<std::string>& lines)
{
    m_importMessages->SetLines(lines);
    // Qt sets this attribute when a window is moved, so the placing below happens once and later
    // calls leave the window where it is.
    if (!m_importMessages->testAttribute(Qt::WA_Moved)) {
        // First shown at the foot of the windows' area, not over the text's
        // top where the imported statements are.
        const QRect area(MdiArea()->mapToGlobal(QPoint(0, 0)), MdiArea()->size());
        // Before its first show the window's frame is not known: room for
        // a title bar is left below it.
        const QSize size = m_importMessages->size();
        const int titleBar = 2 * m_importMessages->fontMetrics().height();
        // In an area from 0 to 999 a window 400 wide goes to 999 - 400 - 8 = 591. The max keeps
        // the left and top edges inside when the window is larger than the area.
        m_importMessages->move(std::max(area.left(), area.right() - size.width() - 8),
                               std::max(area.top(), area.bottom() - size.height() - titleBar - 8));
    }
    m_importMessagesShown = true;
    // Passed as the user's request, so that the window appears even when there are no lines.
    ShowToolWindows(ActiveChild(), true);
}

// Tells whether the window is wanted now, not whether it can be seen: with another kind of view
// active it may be wanted and still hidden.
bool CMainFrame::TogglePlacePart()
{
    ToggleToolWindow(m_placePartShown);
    return m_placePartShown;
}

// The reference has to be one of the flags given to AddToolWindow, since ShowToolWindows reads the
// new value through the entry's pointer.
void CMainFrame::ToggleToolWindow(bool& wanted)
{
    wanted = !wanted;
    ShowToolWindows(ActiveChild(), true);
}

void CMainFrame::OnTextContext(CSystemInfo* info, CInputView& view, int currentMessage, std::int64_t caret)
{
    // The lists hold a reference to the parse and a row per item: a large
    // text's closed window would otherwise leave them in memory until
    // another text gives its context.
    if (m_contextView != &view) {
        // The link to the former view is cut first: otherwise that view's end would clear the
        // lists while they already show the new view's content.
        disconnect(m_contextViewGone);
        m_contextView = &view;
        m_contextViewGone = connect(&view, &QObject::destroyed, this, [this] {
            m_contextView = nullptr;
            m_errorList->UpdateList(nullptr, nullptr, -1);
            m_expression->SetTargetWindow(nullptr);
            m_expression->ClearSystemInfo();
        });
    }
    // Filled before the test below, which looks at the new number of rows.
    m_errorList->UpdateList(info, &view, currentMessage);
    // A wanted list that stayed hidden while empty comes up with its first row.
    if (m_errorListShown && !m_errorList->isVisible() && m_errorList->List()->Model().GetItemCount() > 0)
        ShowToolWindows(ActiveChild());
    m_expression->SetTargetWindow(&view);
    m_expression->SetSystemInfo(info, static_cast<int>(caret));
}

// A running timer is stopped in any case and a new one started with the period read anew, so
// calling this again is how a changed setting takes effect. It starts only when copies are kept
// and a ticker exists; m_autosaveTimer is 0 otherwise.
void CMainFrame::EnableAutosave(bool on)
{
    platform::ITicker* ticker = platform::GetTicker();
    if (m_autosaveTimer != 0 && ticker)
        ticker->Stop(m_autosaveTimer);
    m_autosaveTimer = 0;
    m_autosaveSeconds = ClampAutosavePeriod(GetSettingInt(setting::AutosaveFreq));
    // The ticker takes milliseconds: a period of 300 seconds gives 300000.
    if (on && m_keepsCopies && ticker)
        m_autosaveTimer = ticker->Start(m_autosaveSeconds * 1000, [this] { AutosaveTick(); });
}

void CMainFrame::ReloadAutosaveSetting()
{
    EnableAutosave(GetSettingInt(setting::AutosaveEnabled) != 0);
}

void CMainFrame::AutosaveTick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int written = m_services.saveModifiedToBackup ? m_services.saveModifiedToBackup() : 0;
    // The layout is saved at each tick, even when no document had changes to copy.
    SaveGlobalLayout();
    // Only news is reported: an idle tick leaves the status text alone.
    if (written > 0)
        PostSetStatusText("All open files have been automatically saved", 0);
    QApplication::restoreOverrideCursor();
}

// While this is off, SaveGlobalLayout writes nothing.
void CMainFrame::SetKeepsSession(bool keeps) { m_keepsSession = keeps; }

// Goes through the setting again, so that the timer stops when copies are no longer kept and
// starts when they are kept again and the setting allows it.
void CMainFrame::SetKeepsCopies(bool keeps)
{
    m_keepsCopies = keeps;
    ReloadAutosaveSetting();
}

// The label is made at the first call and used again afterwards; an empty text hides it.
void CMainFrame::SetNotice(const QString& text)
{
    if (!m_notice) {
        m_notice = new QLabel(this);
        m_notice->setWordWrap(true);
        // Text that looks like markup is shown as it stands.
        m_notice->setTextFormat(Qt::PlainText);
        // Beside the message pane, which status tips write into.
        statusBar()->addWidget(m_notice, 1);
    }
    m_notice->setText(text);
    m_notice->setToolTip(text);
    m_notice->setVisible(!text.isEmpty());
    // The user reads it where the status bar is: it comes back if hidden.
    if (!text.isEmpty())
        statusBar()->show();
}

QString CMainFrame::Notice() const { return m_notice ? m_notice->text() : QString(); }

void CMainFrame::SaveGlobalLayout()
{
    // While a layout is being restored only part of its windows may be open, and saving now would
    // replace the full layout by that part.
    if (!m_keepsSession || IsRestoringLayout())
        return;
    // A failure to write this one value must not keep the layout below from being saved.
    try {
        utils::WriteRegistryDword(kExpressionSection, "visible", m_expressionShown ? 1 : 0);
    } catch (const std::exception&) {
    }
    SaveGlobalScreenLayout(*this);
}

// With true all child windows close, file lists too. With false the file lists stay open, and the
// answer tells whether all the others have closed.
bool CMainFrame::CloseAllWindows(bool includeFileLists)
{
    if (includeFileLists)
        return CloseAllChildren();
    platform::CApplication* application = platform::CApplication::Instance();
    // The user is asked about changed documents before any window closes, so a cancelled question
    // leaves everything open.
    if (application && !application->DocManager().SaveAllModified())
        return false;
    const platform::CDocTemplate* fileLists = GetDocTemplate(doctemplate::FileList);
    if (application)
        for (const auto& docTemplate : application->DocManager().Templates())
            if (docTemplate.get() != fileLists)
                docTemplate->CloseAllDocuments();
    // This second pass takes the windows still left after their documents were closed.
    // subWindowList returns a list of its own, so closing windows does not disturb the loop.
    bool allClosed = true;
    for (QMdiSubWindow* window : MdiArea()->subWindowList()) {
        const auto* child = qobject_cast<platform::CMDIChildFrame*>(window);
        if (child && dynamic_cast<const files::CFileListDoc*>(child->GetDocument()))
            continue;
        // close() stands first on purpose: the other way round, one window that refuses would keep
        // the later ones from being asked.
        allClosed = window->close() && allClosed;
    }
    return allClosed;
}

void CMainFrame::changeEvent(QEvent* event)
{
    platform::CMDIFrame::changeEvent(event);
    // The event comes both when the frame gains and when it loses the activation; only the gain
    // matters here.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_activating)
        return;
    // A question box of the check activates the frame again when it closes.
    m_activating = true;
    // Back from another program: what it changed on disk is read again.
    ClearParsedFileCaches();
    CheckDocumentsOnDisk(platform::CApplication::Instance()->DocManager());
    m_activating = false;
}

// Refuses to close while a user tool or an import runs. Otherwise the layout is saved before the
// base class closes the child windows, because afterwards there would be none left to record.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_userToolRunning) {
        event->ignore();
        vexdesk::SetStatusText(*this, "Close the user-defined tool first: the environment waits for it", 0);
        return;
    }
    if (m_importRunning) {
        event->ignore();
        // Below 0 there is no progress item through which the import could be cancelled, so the
        // user is asked to wait.
        if (m_importProgress < 0) {
            vexdesk::SetStatusText(*this, "The OrCAD import is still running: close the window once it has ended", 0);
            return;
        }
        // As Cancel on its item: the netlister ends at once, and so does
        // the import, which then closes the window.
        m_closeAfterImport = true;
        GetStatusProgress(*this).CancelProgress(m_importProgress);
        return;
    }
    // Closing the child windows activates others one after another; with switching off the bars do
    // not change along with them. It is turned on again if the closing is refused.
    m_toolbarSwitching = false;
    SaveToolbarLayout(GetActiveToolbarSet());
    SaveGlobalLayout();
    platform::CMDIFrame::closeEvent(event);
    if (!event->isAccepted()) {
        m_toolbarSwitching = true;
    } else {
        EnableAutosave(false);
        ReleaseHintFrame(this);
    }
}

// The end of an import carries out a closing that was asked for meanwhile. The zero timer lets the
// import's own calls return first, so that the frame does not close beneath them.
void CMainFrame::SetImportRunning(bool running)
{
    m_importRunning = running;
    if (running || !m_closeAfterImport)
        return;
    m_closeAfterImport = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

// The steps are handed to the options dialog as callbacks, so that it can refresh the caches,
// timer, texts and views without knowing the frame.
void CMainFrame::OnOptions()
{
    OptionsSteps steps;
    steps.clearInfoCaches = ClearParsedFileCaches;
    steps.reloadAutosave = [this] { ReloadAutosaveSetting(); };
    steps.reparseDocuments = [] {
        ForEachOpenInputDoc([](CInputDoc& input) {
            // The text itself has not changed, so it is marked stale before it is parsed again
            // with the new options.
            input.SetStale();
            input.Reparse();
            input.UpdateAllViews(nullptr);
        });
    };
    // A template that does not exist is passed over. The lambda is copied into the steps, which
    // makes them independent of this local.
    const auto updateViews = [](int index) {
        if (platform::CDocTemplate* docTemplate = GetDocTemplate(index))
            for (platform::CDocument* document : docTemplate->GetDocuments())
                document->UpdateAllViews(nullptr);
    };
    steps.updateResultViews = [updateViews] { updateViews(doctemplate::ResultText); };
    // Plot and diagram windows draw again with the new styles.
    steps.invalidatePlots = [updateViews] { updateViews(doctemplate::Plot); };
    steps.invalidateDiagrams = [updateViews] {
        updateViews(doctemplate::Diagram);
        updateViews(doctemplate::SymbolLibrary);
    };
    ShowOptions(this, m_programDir, steps);
}

// Fits the tool items of a menu about to open to the stored tools. The item of the first tool
// command marks the place: it stays in the menu, and everything after it counts as tool items.
void CMainFrame::RebuildUserToolsMenu(QMenu* menu)
{
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    QAction* placeholder = commands.FindAction(FirstUserToolCommand);
    const QList<QAction*> actions = menu->actions();
    // The signal comes for other menus as well; one without the marking item is left alone.
    const qsizetype at = placeholder ? actions.indexOf(placeholder) : -1;
    if (at < 0)
        return;
    m_userToolTitles.clear();
    QStringList built;
    for (const UserTool& tool : ReadUserTools()) {
        m_userToolTitles.push_back(tool.title);
        built.append(QString::fromStdString(tool.title));
    }
    // Nothing changed since this menu was built: its items stand.
    const char* const builtProperty = "userToolTitles";
    // The property is missing until the menu is first built, which differs from a menu built with
    // no tools, whose list is there but empty.
    if (menu->property(builtProperty).isValid() && menu->property(builtProperty).toStringList() == built)
        return;
    menu->setProperty(builtProperty, built);
    const std::vector<UserToolMenuItem> items = UserToolMenuItems(m_userToolTitles);
    // Items that are already the right kind in the right place stay and get
    // their new texts; the rest go and the missing ones are added.
    qsizetype kept = 0;
    // With the marking item at 2 among 5 actions, 5 - 2 - 1 = 2 items follow it. items[0] is the
    // marking item itself, so actions[at + 1 + kept] is compared with items[kept + 1].
    const qsizetype shown = actions.size() - at - 1;
    while (kept < shown && static_cast<std::size_t>(kept) + 1 < items.size()) {
        QAction* action = actions[at + 1 + kept];
        const UserToolMenuItem& item = items[static_cast<std::size_t>(kept) + 1];
        // A command item fits only if it is that very action; an item without a command fits when
        // the menu owns it, whatever its text was.
        const bool fits = item.command != 0 ? action == commands.FindAction(item.command) : action->parent() == menu;
        if (!fits)
            break;
        action->setText(QString::fromStdString(item.text));
        action->setEnabled(item.enabled);
        ++kept;
    }
    for (qsizetype i = at + 1 + kept; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        // Items without a command belong to the menu; command items are shared.
        if (actions[i]->parent() == menu)
            actions[i]->deleteLater();
    }
    QList<QAction*> added;
    // Goes on where the kept ones end: with one item kept and four in all, items[2] and items[3]
    // are added.
    for (std::size_t i = static_cast<std::size_t>(kept) + 1; i < items.size(); ++i) {
        QAction* action = items[i].command != 0 ? commands.Action(items[i].command) : new QAction(menu);
        action->setText(QString::fromStdString(items[i].text));
        action->setEnabled(items[i].enabled);
        added.append(action);
    }
    menu->addActions(added);
    placeholder->setText(QString::fromStdString(items.front().text));
    placeholder->setEnabled(items.front().enabled);
}

// n counts from 1. The tools are read again instead of using the titles in the menu, so the tool
// run is the one stored at this moment.
void CMainFrame::RunUserTool(int n)
{
    const std::vector<UserTool> tools = ReadUserTools();
    // A tool without a stored command fails at its alias, as any missing
    // command does.
    const UserTool tool = n >= 1 && n <= static_cast<int>(tools.size()) ? tools[static_cast<std::size_t>(n - 1)]
                                                                        : UserTool{};
    const platform::CDocument* document = ActiveView() ? ActiveDocument() : nullptr;
    // With an error code the call does not throw: if the working folder has been deleted, the path
    // is simply empty.
    std::error_code ignored;
    const std::string current = std::filesystem::current_path(ignored).string();
    m_toolRunner->Run(tool, MakeMacroValues(document != nullptr, document ? document->GetPathName() : std::string(),
                                            current, m_programDir));
}

// The frame is disabled for the time of the run, and closeEvent reads the flag to refuse closing.
void CMainFrame::SetUserToolRunning(bool running)
{
    m_userToolRunning = running;
    setEnabled(!running);
}

// Without an active document the clipboard keeps what it holds.
void CMainFrame::CopyDocumentPath()
{
    if (const platform::CDocument* document = ActiveView() ? ActiveDocument() : nullptr)
        platform::SetClipboardText(document->GetPathName());
}

// The returned number goes to the requester, 0 for success and otherwise the refusal. Showing,
// opening and reloading are put off to the event loop, so that the requester has its answer before
// any question box opens.
int CMainFrame::HandleHandOver(const utils::HandOverRequest& request)
{
    if (request.message == utils::HandOverShowWindow) {
        // The start's activation token, when its desktop gave it one: a
        // Wayland compositor raises a window only with a token.
        if (utils::IsActivationToken(request.path) && QGuiApplication::platformName() == "wayland")
            qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(request.path));
        QTimer::singleShot(0, this, &CMainFrame::BringForward);
        return 0;
    }
    if (request.message == utils::HandOverOpenDocument) {
        // The requester is answered before the file opens: what opening it
        // shows waits for no one.
        m_handedOverFiles.push_back(request.path);
        OpenHandedOverFilesSoon();
        return request.path.find('\0') == std::string::npos ? 0 : static_cast<int>(utils::HandOverRefusal::NotAbsolute);
    }
    // The remaining requests need a path that passes the check. Solving is the one done before the
    // answer, since its requester waits for the end of the run.
    const utils::HandOverRefusal refusal = utils::CheckHandOverPath(request);
    if (refusal == utils::HandOverRefusal::None) {
        // A reload may ask the user first: the requester does not wait for that.
        if (request.message == utils::HandOverRefreshDocument)
            QTimer::singleShot(0, this, [path = request.path] { RefreshDocument(path); });
        else if (request.message == utils::HandOverSolveFile && m_services.solveFile)
            m_services.solveFile(request.path);
    }
    return static_cast<int>(refusal);
}

// Files that arrived during a batch are still waiting, because OpenHandedOverFiles returns without
// opening them while it lasts.
void CMainFrame::HandOverBatchEnded() { OpenHandedOverFilesSoon(); }

// At most one call is under way: the flag stays set from the posting until OpenHandedOverFiles has
// returned, and files added meanwhile only join the list.
void CMainFrame::OpenHandedOverFilesSoon()
{
    if (!m_handedOverPosted && !m_handedOverFiles.empty()) {
        m_handedOverPosted = true;
        QTimer::singleShot(0, this, &CMainFrame::OpenHandedOverFiles);
    }
}

void CMainFrame::OpenHandedOverFiles()
{
    // Files handed over while these open (their boxes run the event loop)
    // wait for the next round instead of opening in the middle; so do those
    // of a requester that is still sending (the end of its batch calls again).
    struct Done {
        // Reset by a destructor, so that the early return and an exception release it too; if it
        // stayed set, no later file would ever be opened.
        bool& posted;
        ~Done() { posted = false; }
    } done{m_handedOverPosted};
    const auto inBatch = [this] { return m_handOverInBatch && m_handOverInBatch(); };
    if (inBatch())
        return;
    // The list is emptied before its files open, so paths added meanwhile gather in a fresh one
    // and are taken by the next round of this loop.
    while (!m_handedOverFiles.empty() && !inBatch()) {
        const std::vector<std::string> paths = std::exchange(m_handedOverFiles, {});
        OpenDocumentFiles(paths, [](const std::string& path) -> platform::CDocument* {
            // The sender makes its paths absolute; this one has another
            // working folder.
            if (path.empty() || path[0] != '/')
                throw std::runtime_error(path + ": " + std::strerror(EINVAL));
            return OpenDocumentByExtension(path);
        });
    }
    BringForward();
}

void CMainFrame::BringForward()
{
    // Back as it was before it was minimised: a maximised window maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Shown first, as a hidden window can be neither raised nor activated.
    show();
    raise();
    activateWindow();
}

void CMainFrame::OnSolverFinished(const SolverRun& run)
{
    m_solverRuns->OnSolverFinished(run);
}

// Taking the text also deletes the file, whether or not something is shown. A tool that wrote
// nothing opens no box.
void CMainFrame::OnJavaToolFinished(const std::string& errorFile)
{
    const std::string text = TakeJavaErrorText(errorFile);
    if (!text.empty())
        utils::ShowMessage(text);
}

void CMainFrame::OnSetStatusText(const std::string& text, int pane)
{
    vexdesk::SetStatusText(*this, QString::fromStdString(text), pane);
}

void CMainFrame::OnProgressEnd(int key) { GetStatusProgress(*this).EndProgress(key); }

void CMainFrame::OnProgressCancel(int key, bool takeLock) { GetStatusProgress(*this).CancelProgress(key, takeLock); }

void CMainFrame::OnProgressPos(int key, int position) { GetStatusProgress(*this).SetProgressPos(key, position); }

// The run is moved into the queued call, as the thread that reports it may have ended before the
// frame looks at it.
void PostSolverFinished(SolverRun run)
{
    PostToFrame([run = std::move(run)](CMainFrame& frame) { frame.OnSolverFinished(run); });
}

// Does not go through PostToFrame, which would drop the call without a frame and leave the error
// file undeleted.
void PostJavaToolFinished(std::string errorFile)
{
    // Without a frame to show it, the file still goes.
    platform::PostToUi(platform::CApplication::Instance(), [errorFile = std::move(errorFile)] {
        if (CMainFrame* frame = ApplicationMainFrame())
            frame->OnJavaToolFinished(errorFile);
        else
            TakeJavaErrorText(errorFile);
    });
}

void PostSetStatusText(std::string text, int pane)
{
    PostToFrame([text = std::move(text), pane](CMainFrame& frame) { frame.OnSetStatusText(text, pane); });
}

void PostProgressEnd(int key)
{
    PostToFrame([key](CMainFrame& frame) { frame.OnProgressEnd(key); });
}

void PostProgressCancel(int key, bool takeLock)
{
    PostToFrame([key, takeLock](CMainFrame& frame) { frame.OnProgressCancel(key, takeLock); });
}

void PostProgressPos(int key, int position)
{
    PostToFrame([key, position](CMainFrame& frame) { frame.OnProgressPos(key, position); });
}

// Null when the template is missing or no file list view came up. The folder is found before the
// list is shown, since showing it makes the list itself the active view.
files::CFileListView* CMainFrame::ShowFileList(bool submodels)
{
    // The active document's folder is opened in the tree.
    std::string folder;
    if (platform::CView* view = ActiveView())
        if (const platform::CDocument* document = view->GetDocument())
            if (dynamic_cast<const files::CFileListDoc*>(document) == nullptr && !document->GetPathName().empty())
                folder = utils::GetFolder(document->GetPathName());
    platform::CDocTemplate* docTemplate = GetDocTemplate(doctemplate::FileList);
    auto* view = dynamic_cast<files::CFileListView*>(
        docTemplate ? ShowDocumentView(docTemplate, submodels ? files::ListOfSubmodels : files::ListOfProblems)
                    : nullptr);
    if (!view)
        return nullptr;
    // The tree is filled first, as OpenFolder needs its folders there.
    view->FillFolderTree();
    view->OpenFolder(folder);
    return view;
}

}  // namespace vexdesk
