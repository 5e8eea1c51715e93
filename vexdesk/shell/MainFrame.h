#pragma once

#include "platform/MDIFrame.h"
#include "utils/HandOver.h"
#include "utils/RecentFiles.h"
#include "vexdesk/diagram/DiagramPlacePartDlg.h"
#include "vexdesk/shell/SolverRuns.h"

#include <QMetaObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CSystemInfo;
class QLabel;
class QMenu;
class QToolBar;

namespace vexdesk {

class CDocumentConversions;
class CExpressionDlg;
class CInputView;
class CJavaTools;
class CListOfErrorsDlg;
class CUserToolRunner;

namespace edif {
class COrcadMessagesDlg;
}
namespace files {
class CFileListView;
}
namespace ui {
class CGridSnapper;
class CMenuSpawn;
}  // namespace ui

// The one top-level window of the environment: document windows, the seven
// tool bars of which one shows at a time, five status panes, autosave, and
// the receiving end of the workers' calls and of the hand-over requests.
// Its object name is the name other programs look for.
class CMainFrame : public platform::CMDIFrame, public IPlacePartHost {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Tool bars (by set, see ToolbarSets.h).
    void RestoreToolbarLayout(int set);
    // Called before each switch and when the frame closes; stores nothing.
    void SaveToolbarLayout(int set);
    int GetActiveToolbarSet() const;
    // Off while a layout is restored and from the start of closing.
    void SetToolbarSwitching(bool on) noexcept { m_toolbarSwitching = on; }
    bool ToolbarSwitching() const noexcept { return m_toolbarSwitching; }

    // A modeless tool window shown on document windows of its kind (9: every
    // kind) while wanted.
    void AddToolWindow(QWidget* window, int kind, bool* wanted);

    // The text tool windows, shown on text windows while wanted: their
    // commands and their close toggle the wish.
    CListOfErrorsDlg* ErrorList() const noexcept { return m_errorList; }
    // The Place Part window, shown on diagram windows while wanted; the
    // diagram view's Part command and the window's close toggle the wish.
    CDiagramPlacePartDlg* GetPlacePartDlg() override { return m_placePart; }
    bool TogglePlacePart() override;
    CExpressionDlg* Expressions() const noexcept { return m_expression; }
    // The last OrCAD import's messages, shown on text windows from the next
    // run until the user closes them.
    edif::COrcadMessagesDlg* ImportMessages() const noexcept { return m_importMessages; }
    void ShowImportMessages(const std::vector<std::string>& lines);
    // While an OrCAD import runs (its netlister keeps the window usable), no
    // other starts and the frame does not close at once: a close stops the
    // netlister through its progress item (key -1: none shown) and comes
    // again once the import has ended.
    void SetImportRunning(bool running);
    bool IsImportRunning() const noexcept { return m_importRunning; }
    void SetImportProgress(int key) noexcept { m_importProgress = key; }
    // The caret's context of a text view (see ITextServices::OnCaretContext).
    void OnTextContext(CSystemInfo* info, CInputView& view, int currentMessage, std::int64_t caret);

    // The session is the window layout kept in the store. Only the instance
    // that keeps it restores and saves that layout; another (a picture run, a
    // start beside a running session) leaves it alone. On by default.
    void SetKeepsSession(bool keeps);
    bool KeepsSession() const noexcept { return m_keepsSession; }
    // Whether the autosave timer may copy this instance's documents: every
    // window protects what it edits, but a picture run writes nothing. On by
    // default.
    void SetKeepsCopies(bool keeps);
    // A standing word at the foot of the window (what this start could not
    // do as usual); an empty text takes it away.
    void SetNotice(const QString& text);
    QString Notice() const;
    // While a layout restore runs (it asks questions, and its documents open
    // one by one) the global layout is not saved: the stored one is still the
    // whole one.
    class CLayoutRestoring {
    public:
        explicit CLayoutRestoring(CMainFrame& frame) : m_frame(frame) { ++m_frame.m_layoutRestores; }
        ~CLayoutRestoring() { --m_frame.m_layoutRestores; }
        CLayoutRestoring(const CLayoutRestoring&) = delete;
        CLayoutRestoring& operator=(const CLayoutRestoring&) = delete;

    private:
        CMainFrame& m_frame;
    };
    bool IsRestoringLayout() const noexcept { return m_layoutRestores > 0; }

    // Where copies are not kept the timer stays off.
    void EnableAutosave(bool on);
    void ReloadAutosaveSetting();
    bool IsAutosaveOn() const noexcept { return m_autosaveTimer != 0; }
    // The period of the running autosave timer; 0 when it is off.
    int AutosavePeriodSeconds() const noexcept { return m_autosaveTimer != 0 ? m_autosaveSeconds : 0; }
    void AutosaveTick();

    // Tools > Options: the sheet, and on OK the open documents take up the
    // changes.
    void OnOptions();
    // The items after the user tools' placeholder of a menu, built again
    // from the store; other menus are left alone.
    void RebuildUserToolsMenu(QMenu* menu);
    // Tool n (from 1) on the active document.
    void RunUserTool(int n);
    // While a modal tool runs the frame is disabled and refuses to close.
    bool IsUserToolRunning() const noexcept { return m_userToolRunning; }
    void SetUserToolRunning(bool running);

    bool CloseAllWindows(bool includeFileLists);
    // Shows the list of problems or of submodels with the active document's
    // folder selected; null when it cannot be opened.
    files::CFileListView* ShowFileList(bool submodels);

    // A hand-over request from another instance; the path is checked here.
    // The answer code for the requester (a utils::HandOverRefusal). An open
    // request is always taken at once: its file opens on a later turn of the
    // event loop, after those handed over before it, and a file that cannot
    // be read is named with the reason here, as at start-up. A path with a
    // NUL byte is refused, and named too. A show request brings the frame
    // forward.
    int HandleHandOver(const utils::HandOverRequest& request);
    // While inBatch answers true, more files of the same requester may come:
    // they open together once HandOverBatchEnded is called, so that one box
    // names all that cannot be read.
    void SetHandOverBatch(std::function<bool()> inBatch) { m_handOverInBatch = std::move(inBatch); }
    void HandOverBatchEnded();

    // What the workers' posted calls do; each runs on the interface thread.
    void OnSolverFinished(const SolverRun& run);
    // A Java tool ended: what it wrote into its error file (at most 64 KiB)
    // is shown, and the file deleted.
    void OnJavaToolFinished(const std::string& errorFile);
    void OnSetStatusText(const std::string& text, int pane);
    void OnProgressEnd(int key);
    void OnProgressCancel(int key, bool takeLock);
    void OnProgressPos(int key, int position);

    // Seams for the services that arrive with later pieces; empty ones do
    // nothing.
    struct Services {
        std::function<void(const std::string& path)> solveFile;
        std::function<void(const std::string& path)> restoreLayoutFile;
        // Answers the number of files written.
        std::function<int()> saveModifiedToBackup;
    };
    Services& GetServices() noexcept { return m_services; }

    // The program folder, where the solver, the Java tools and the installed
    // examples are found.
    void SetProgramDir(const std::string& folder);
    const std::string& ProgramDir() const noexcept { return m_programDir; }

    // Starts a tool of the Java client; a failure is shown (false then).
    bool RunJavaTool(const std::string& archive, bool wait, const std::vector<std::string>& arguments);
    // Converts a problem or submodel text (mode 0-3) by the Java converter on
    // a thread of its own; the end clears the busy flag of the open
    // documents of the path and tells their views.
    void StartDocumentConversion(int mode, const std::string& path);
    // Batch Processing: documentation of every text below a folder.
    void OnBatchProcessing();
    void OnDocumentConverted(const std::string& path, int mode);
    CJavaTools& JavaTools() noexcept { return *m_javaTools; }
    CDocumentConversions& Conversions() noexcept { return *m_conversions; }

    CSolverRuns& SolverRuns() noexcept { return *m_solverRuns; }
    utils::CRecentFiles& RecentFiles() noexcept { return *m_recentFiles; }

    // A new listing beside the window it came from: side by side when the
    // client area is wide enough for two useful halves, else one above the
    // other; the text keeps its caret line in view.
    void PlaceBeside(platform::CMDIChildFrame* text, platform::CMDIChildFrame* listing);
    // The two places: the text's first, the listing's second.
    static std::pair<QRect, QRect> BesideGeometry(const QRect& area);

    // Idle work: window titles with their modified mark, the frame's title
    // after the active document, the caret's line and column in pane 1, and
    // the recent-files list.
    void OnIdleUpdate() override;

protected:
    // Opens entry index of the recent-files list; a vanished file leaves it.
    void OpenRecentFile(int index);

    QToolBar* MakeToolBar(const platform::ToolBarSpec& spec) override;
    void closeEvent(QCloseEvent* event) override;
    // On activation the open documents check their files on disk.
    void changeEvent(QEvent* event) override;

private:
    void OnChildActivated(platform::CMDIChildFrame* now, platform::CMDIChildFrame* before);
    // byUser: the window's own command, which shows it even when empty.
    void ShowToolWindows(platform::CMDIChildFrame* active, bool byUser = false);
    // Moves a tool window beside the view (ui::ToolWindowBeside).
    static void PlaceBesideView(QWidget& tool, const QWidget& view);
    void ToggleToolWindow(bool& wanted);
    // Nothing without the session or while a layout restore runs.
    void SaveGlobalLayout();
    void CopyDocumentPath();
    // Restored when minimized, raised and activated.
    void BringForward();
    void OpenHandedOverFiles();
    void OpenHandedOverFilesSoon();

    struct ToolWindow {
        QWidget* window;
        int kind;
        bool* wanted;
        // Where the user left it, given back when it shows again.
        QRect place;
        // When set, an activation shows the window only while it has rows.
        std::function<bool()> hasContent;
        // Shown first beside the active document window, not over its middle.
        bool besideView = false;
    };
    std::vector<ToolWindow> m_toolWindows;
    bool m_toolbarSwitching = true;
    std::unique_ptr<utils::CRecentFiles> m_recentFiles;
    // View > Toolbar: whether the current set's bar shows at all.
    bool m_toolbarShown = true;
    bool m_expressionShown = false;
    bool m_errorListShown = false;
    bool m_importMessagesShown = false;
    bool m_importRunning = false;
    int m_importProgress = -1;
    bool m_closeAfterImport = false;
    bool m_placePartShown = false;
    CDiagramPlacePartDlg* m_placePart = nullptr;
    CListOfErrorsDlg* m_errorList = nullptr;
    edif::COrcadMessagesDlg* m_importMessages = nullptr;
    CExpressionDlg* m_expression = nullptr;
    // The end of the view the two lists above show: they let go of its
    // parse and rows with it.
    QMetaObject::Connection m_contextViewGone;
    const QObject* m_contextView = nullptr;
    bool m_activating = false;
    int m_autosaveTimer = 0;
    int m_autosaveSeconds = 0;
    bool m_keepsSession = true;
    bool m_keepsCopies = true;
    QLabel* m_notice = nullptr;
    int m_layoutRestores = 0;
    std::unique_ptr<CUserToolRunner> m_toolRunner;
    std::vector<std::string> m_userToolTitles;
    bool m_userToolRunning = false;
    // Files handed over and not yet opened; whether their opening is posted.
    std::vector<std::string> m_handedOverFiles;
    bool m_handedOverPosted = false;
    std::function<bool()> m_handOverInBatch;
    ui::CMenuSpawn* m_menus;
    ui::CGridSnapper* m_snapper;
    Services m_services;
    std::string m_programDir;
    std::unique_ptr<IRunResults> m_runResults;
    std::unique_ptr<CSolverRuns> m_solverRuns;
    std::unique_ptr<CJavaTools> m_javaTools;
    std::unique_ptr<CDocumentConversions> m_conversions;
};

// Worker threads reach the frame through these; each call is queued to the
// application's main frame and dropped when there is none.
void PostSolverFinished(SolverRun run);
void PostJavaToolFinished(std::string errorFile);
void PostSetStatusText(std::string text, int pane);
void PostProgressEnd(int key);
void PostProgressCancel(int key, bool takeLock);
void PostProgressPos(int key, int position);

// The application's main frame; null when there is none.
CMainFrame* ApplicationMainFrame();

}  // namespace vexdesk
