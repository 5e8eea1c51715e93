#pragma once

#include "platform/CommandTarget.h"
#include "platform/DocTemplate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>
#include <vector>

class QPrinter;

namespace platform {

class CCommandManager;
class CFrame;
class CMDIFrame;

// The application: document templates, the command route and the idle
// update pass. An exception that escapes a handler is shown as
// "Error:\n{}" and the program goes on with a usable main window.
class CApplication : public QApplication, public CCommandTarget {
    Q_OBJECT
public:
    CApplication(int& argc, char** argv);
    ~CApplication() override;

    static CApplication* Instance();

    CDocManager& DocManager() noexcept { return m_docManager; }
    CCommandManager& Commands() noexcept { return *m_commands; }
    // The main frame when it holds several documents; null otherwise.
    CMDIFrame* MainFrame() const noexcept;
    // The main frame of either kind.
    CFrame* Frame() const noexcept;
    void SetMainFrame(CFrame* frame);
    // A program whose main window is a dialog: the window closes as the main
    // frame would, and the target takes the commands the frame would.
    void SetMainWindow(QWidget* window, CCommandTarget* target);
    // The main frame, else the window set above; null when neither.
    QWidget* MainWindow() const noexcept;

    // Active view, its document, the active document window, the main frame
    // and the application; absent links are left out.
    std::vector<CCommandTarget*> CommandChain() const;
    bool RouteCommand(int id);
    void UpdateCommandUI(CmdUI& ui);

    // Idle work with a rising count; true asks for another call. The base
    // runs the command update pass at count 0.
    virtual bool OnIdle(int count);
    // The least time between two idle passes.
    void SetIdleThrottle(int ms) noexcept { m_throttleMs = ms; }
    int IdlePassCount() const noexcept { return m_idlePasses; }

    void ReportError(const std::exception& error);
    bool notify(QObject* receiver, QEvent* event) override;

    // The printer that Print Setup configures, made on first use.
    QPrinter& Printer();

private:
    void OnAboutToBlock();
    void RunIdle();
    void OnFileOpen();

    CDocManager m_docManager;
    CCommandManager* m_commands;
    QPointer<CFrame> m_mainFrame;
    QPointer<QWidget> m_mainWindow;
    CCommandTarget* m_mainTarget = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QElapsedTimer m_clock;
    QTimer m_idleTimer;
    qint64 m_lastIdle = -1000000;
    int m_throttleMs = 100;
    int m_idlePasses = 0;
    bool m_idleDue = true;
    bool m_inIdle = false;
};

}  // namespace platform
