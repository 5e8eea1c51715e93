#pragma once

// The debugger's main window: one dialog that starts the solver, connects to
// its debug loop and steps it, once or continuously, while its pages show
// the variables, the primaries, the statistics and the watched variables.

#include "debugger/core/DebugPages.h"
#include "debugger/core/DebuggerState.h"
#include "debugger/core/PaneLayout.h"
#include "debugger/core/SolverConnection.h"
#include "platform/CommandTarget.h"
#include "platform/Dialog.h"

#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QTabBar;
class QToolBar;

namespace platform {
class CTestHook;
}

namespace debugger {

class CDebugPlotDoc;
class CDebugPlotView;
class CVarGridCtrl;

// Control ids of the dialog.
inline constexpr int IDD_DEBUGGER = 102;
inline constexpr int IDC_VARIABLES = 1002;
inline constexpr int IDC_TIME = 1003;
inline constexpr int IDC_STATISTICS = 1004;
inline constexpr int IDC_PRIMARIES = 1005;
inline constexpr int IDC_USERVARS = 1009;
inline constexpr int IDC_PANE_FRAME = 1011;
// The status line below the toolbars: says when the run has ended.
inline constexpr int IDC_STATUS = 1013;
inline constexpr int IDC_RUN_TOOLBAR = 1001;
inline constexpr int IDC_PLOT_TOOLBAR = 1007;
// The pane tab controls 0-3.
inline constexpr int IDC_TABS[PaneCount] = {1000, 1006, 1010, 1012};

// Commands of the run toolbar.
inline constexpr int ID_ONE_ITERATION = 300;
inline constexpr int ID_ONE_STEP = 301;
inline constexpr int ID_RUN = 302;
inline constexpr int ID_STOP = 303;
inline constexpr int ID_TILE_VERTICALLY = 304;
inline constexpr int ID_TILE_HORIZONTALLY = 305;
inline constexpr int ID_TILE_BOTH = 306;
// Commands of the plot toolbar.
inline constexpr int ID_CHOOSE_VARIABLES = 400;
inline constexpr int ID_MULTIPLE_Y = 401;
inline constexpr int ID_COMMON_Y = 402;

// The refresh timer's period during a run.
inline constexpr int RefreshPeriodMs = 200;
// A wait for the solver longer than this shows a box with Cancel.
inline constexpr std::chrono::milliseconds WaitBoxDelay{1000};

// Exit codes of the program.
inline constexpr int ExitNormal = 0;
inline constexpr int ExitStartFailed = 1;
inline constexpr int ExitFailed = 2;

class CDebuggerDlg : public platform::CDialog, public platform::CCommandTarget {
    Q_OBJECT
public:
    // The arguments as the program received them: the solver's path first.
    explicit CDebuggerDlg(std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~CDebuggerDlg() override;

    // Starts the solver and fills the pages; false when the start failed
    // (reported already; ExitCode tells how).
    bool Start();
    int ExitCode() const { return m_exitCode; }
    bool IsRunning() const { return m_worker.joinable(); }
    // The solver has answered that its solution has ended.
    bool SolutionEnded() const { return m_solutionEnded; }
    // The solver's process id; 0 when none runs for this dialog.
    pid_t SolverId() { return m_connection.Process() ? m_connection.Process()->GetId() : 0; }
    CDebugPages& Pages() { return m_pages; }
    CVarGridCtrl* Grid(int controlId) const;
    // The hook's state gains "pages" (each page's rows as arrays of column
    // texts), "time" (the time label), "runStatus" (the status line),
    // "running", "runToolbar" (each button's text and enabled state),
    // "panes" (mode, tabs, pressed tile buttons and shown pages) and "plot"
    // (shown numbers, message, y-axis flags, toolbar, and the pixels of the
    // first curve's colour in its area); the verb "activate <id> <row>"
    // activates a row of a page as a double click does, "pane <pane>
    // <index>" selects a pane's tab and "plotvar <number>" ticks or unticks
    // a variable as the chooser does. The plot window is the view of the
    // mouse verb and of the plot window's verb "plot".
    void AddTestFields(platform::CTestHook& hook);

    void OnOneIteration();
    void OnOneStep();
    void OnRun();
    void OnStop();
    void ShowAbout();

    void OnTileVertically();
    void OnTileHorizontally();
    void OnTileBoth();
    void OnChooseVariables();
    void OnToggleShownVariable(int number);
    void OnMultipleY();
    void OnCommonY();

    QTabBar* GetTabControl(int pane) const { return m_tabs[static_cast<std::size_t>(pane)]; }
    QWidget* GetPageWindow(int tab) const;
    int VisualMode() const { return m_visualMode; }
    CDebugPlotView* PlotView() const { return m_plotView; }
    CDebugPlotDoc* PlotDoc() const { return m_plotDoc.get(); }
    QToolBar* PlotToolbar() const { return m_plotBar; }
    // The chooser over the plot toolbar, not yet shown; the caller owns it.
    CVarGridCtrl* MakeChooser();
    // The state kept for the problem, as SaveState writes it.
    DebuggerState CurrentState();
    void ApplyState(const DebuggerState& state);

protected:
    void OnCancel() override;
    // Escape: the dialog's cancel.
    void reject() override { OnCancel(); }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MakeGrids();
    void MakePanes();
    void MakeToolbars();
    void CreatePlotWindow();
    void LayoutPanes();
    void UpdatePaneVisibility();
    void UpdateTileButtons();
    void UpdatePlotButtons();
    void SetVisualMode(int mode);
    void SaveState();
    void LoadState();
    std::string ProblemPath() const;
    // Time and primaries; 0 before the plot window exists.
    int PlotVariableCount() const;
    // Pixels of the first shown curve's colour in its area of the last
    // picture: the test hook's sign that the curve was drawn.
    long long FirstCurvePixels() const;
    void SetRunningState(bool running);
    // One synchronous command and its reply, then a refresh.
    void Advance(const char* command);
    void RefreshPages();
    // Called while the solver is waited for on this thread: the window stays
    // alive, and after a while a box with Cancel lets the user give up.
    void PumpWhileWaiting();
    void EndWaiting();
    void OnTimer();
    // Ends the worker and the timer; false when no run was active or one is
    // ending already.
    bool StopWorker();
    // After a run the pages show where the solver stopped, not the last
    // timed refresh.
    void ShowStoppedState();
    // Remembers that the solution has ended and says so.
    void SetSolutionEnded();
    void OnRowActivated(int controlId, CVarGridRow* row);
    void StepWorker();
    void ShowErrorAndClose(const std::string& text);
    void Shutdown();
    void End(int exitCode);
    void RepaintGrids();

    std::vector<std::string> m_arguments;
    CSolverConnection m_connection;
    CSocketChannel m_channel;
    CDebugPages m_pages;
    std::vector<CVarGridCtrl*> m_grids;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QToolBar* m_runBar = nullptr;
    QToolBar* m_plotBar = nullptr;
    std::array<QTabBar*, PaneCount> m_tabs{};
    std::array<QWidget*, PaneCount> m_paneFrames{};
    // The view is a child of the dialog; it goes before its document.
    std::unique_ptr<CDebugPlotDoc> m_plotDoc;
    CDebugPlotView* m_plotView = nullptr;
    DialogFrame m_frame;
    int m_visualMode = ModeOnePane;
    bool m_layingOut = false;
    QTimer m_timer;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_workerDone{true};
    // Set by the worker when the solver says the solution has ended.
    std::atomic<bool> m_workerSawEnd{false};
    // Held for one whole step or refresh, so that lines never interleave.
    std::mutex m_lock;
    bool m_running = false;
    bool m_stopping = false;
    bool m_waiting = false;
    std::chrono::steady_clock::time_point m_waitStart;
    QWidget* m_waitBox = nullptr;
    bool m_closeAfterStop = false;
    bool m_started = false;
    bool m_ended = false;
    bool m_solutionEnded = false;
    int m_exitCode = ExitNormal;
};

}  // namespace debugger
