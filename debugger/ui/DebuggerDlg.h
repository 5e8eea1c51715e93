#pragma once

// The debugger's main window: one dialog that starts the solver, connects to
// its debug loop and steps it, once or continuously, while its pages show
// the variables, the primaries, the statistics and the watched variables.

#include "debugger/core/DebugPages.h"
#include "debugger/core/SolverConnection.h"
#include "platform/CommandTarget.h"
#include "platform/Dialog.h"

#include <QTimer>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QToolBar;

namespace platform {
class CTestHook;
}

namespace debugger {

class CVarGridCtrl;

// Control ids of the dialog.
inline constexpr int IDD_DEBUGGER = 102;
inline constexpr int IDC_VARIABLES = 1002;
inline constexpr int IDC_TIME = 1003;
inline constexpr int IDC_STATISTICS = 1004;
inline constexpr int IDC_PRIMARIES = 1005;
inline constexpr int IDC_USERVARS = 1009;

// Commands of the run toolbar.
inline constexpr int ID_ONE_ITERATION = 300;
inline constexpr int ID_ONE_STEP = 301;
inline constexpr int ID_RUN = 302;
inline constexpr int ID_STOP = 303;

// The refresh timer's period during a run.
inline constexpr int RefreshPeriodMs = 200;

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
    // The solver's process id; 0 when none runs for this dialog.
    pid_t SolverId() { return m_connection.Process() ? m_connection.Process()->GetId() : 0; }
    CDebugPages& Pages() { return m_pages; }
    CVarGridCtrl* Grid(int controlId) const;
    // The hook's state gains "pages" (each page's rows as arrays of column
    // texts), "time" (the time label), "running" and "runToolbar" (each
    // button's text and enabled state); the verb "activate <id> <row>"
    // activates a row of a page as a double click does.
    void AddTestFields(platform::CTestHook& hook);

    void OnOneIteration();
    void OnOneStep();
    void OnRun();
    void OnStop();
    void ShowAbout();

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
    void SetRunningState(bool running);
    // One synchronous command and its reply, then a refresh.
    void Advance(const char* command);
    void RefreshPages();
    void OnTimer();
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
    QToolBar* m_runBar = nullptr;
    QTimer m_timer;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_workerDone{true};
    // Held for one whole step or refresh, so that lines never interleave.
    std::mutex m_lock;
    bool m_running = false;
    bool m_stopping = false;
    bool m_closeAfterStop = false;
    bool m_started = false;
    bool m_ended = false;
    int m_exitCode = ExitNormal;
};

}  // namespace debugger
