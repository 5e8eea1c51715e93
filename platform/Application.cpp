/*
 * Ties Qt's event loop to a command system. Events that may change a command's state mark idle
 * work as due in notify, and when the event dispatcher is about to block, the update pass runs,
 * held back by a timer if the last one was too recent. Commands and their state queries travel
 * along one chain, from the active view out to the application. Standard exceptions from event
 * handlers and from the idle pass end in ReportError, after which the loop goes on.
 */
#include "platform/Application.h"

#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "platform/View.h"

#include "utils/MessageSink.h"

#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QWhatsThis>

namespace platform {

namespace {

// False for painting and layout, which change no command's state, so that
// the repaints an update pass causes do not ask for another pass.
bool StartsIdle(const QEvent* event)
{
    // The list names the exceptions: an event type not given here counts as a possible change and
    // asks for a pass.
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
        return false;
    default:
        return true;
    }
}

}  // namespace

CApplication::CApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    m_clock.start();
    m_commands = new CCommandManager(
        this, [this](int id) { return RouteCommand(id); }, [this](CmdUI& ui) { UpdateCommandUI(ui); },
        [this](const std::exception& error) { ReportError(error); });
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { RunIdle(); });
    // aboutToBlock comes when the dispatcher has run out of events and would wait, which is the
    // moment taken as idle.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { OnAboutToBlock(); });

    // The first template with a name for new files wins; templates without one are passed over.
    OnCommand(cmd::FileNew, [this] {
        for (const auto& docTemplate : m_docManager.Templates()) {
            if (!docTemplate->GetDocString(DocString::FileNewName).empty()) {
                docTemplate->OpenDocumentFile({});
                return;
            }
        }
    });
    // Makes the same test as the command, so the item is enabled just when the command would find
    // a template.
    OnUpdate(cmd::FileNew, [this](CmdUI& ui) {
        bool any = false;
        for (const auto& docTemplate : m_docManager.Templates())
            any = any || !docTemplate->GetDocString(DocString::FileNewName).empty();
        ui.Enable(any);
    });
    OnCommand(cmd::FileOpen, [this] { OnFileOpen(); });
    OnUpdate(cmd::FileOpen, [this](CmdUI& ui) { ui.Enable(!m_docManager.Templates().empty()); });
    OnCommand(cmd::FilePrintSetup, [this] {
        QPageSetupDialog dialog(&Printer(), m_mainFrame);
        dialog.exec();
    });
    OnCommand(cmd::AppExit, [this] {
        if (m_mainFrame)
            m_mainFrame->close();
    });
    OnCommand(cmd::ContextHelp, [] { QWhatsThis::enterWhatsThisMode(); });
    OnCommandRange(cmd::HelpIndex, cmd::HelpFinder, [](int) { ShowHelp({HelpRequest::Kind::Topic, 0}); });
    OnCommand(cmd::Help, [] { ShowHelp({HelpRequest::Kind::Topic, 0}); });
}

CApplication::~CApplication() = default;

CApplication* CApplication::Instance()
{
    // Gives null when there is no application object, or when it is of another class.
    return dynamic_cast<CApplication*>(QCoreApplication::instance());
}

CMDIFrame* CApplication::MainFrame() const noexcept
{
    return qobject_cast<CMDIFrame*>(m_mainFrame.data());
}

CFrame* CApplication::Frame() const noexcept
{
    return m_mainFrame.data();
}

void CApplication::SetMainFrame(CFrame* frame)
{
    m_mainFrame = frame;
}

void CApplication::SetMainWindow(QWidget* window, CCommandTarget* target)
{
    m_mainWindow = window;
    // The target is a plain pointer and is not cleared when its object dies. It is therefore tied
    // to the window: no window, no target, and CommandChain uses it just while the guarded window
    // pointer is still set.
    m_mainTarget = window ? target : nullptr;
}

QWidget* CApplication::MainWindow() const noexcept
{
    if (m_mainFrame)
        return m_mainFrame.data();
    return m_mainWindow.data();
}

std::vector<CCommandTarget*> CApplication::CommandChain() const
{
    std::vector<CCommandTarget*> chain;
    if (m_mainFrame) {
        if (CView* view = m_mainFrame->ActiveView())
            chain.push_back(view);
        if (CDocument* document = m_mainFrame->ActiveDocument())
            chain.push_back(document);
        if (CCommandTarget* window = m_mainFrame->ActiveWindowTarget())
            chain.push_back(window);
        chain.push_back(m_mainFrame.data());
    } else if (m_mainWindow && m_mainTarget) {
        chain.push_back(m_mainTarget);
    }
    // The cast is needed because this method is const while the chain holds mutable targets.
    chain.push_back(const_cast<CApplication*>(this));
    return chain;
}

bool CApplication::RouteCommand(int id)
{
    const auto chain = CommandChain();
    // The qualified name picks the free function; without it the member of the same name would
    // hide it.
    return platform::RouteCommand(chain, id);
}

void CApplication::UpdateCommandUI(CmdUI& ui)
{
    const auto chain = CommandChain();
    RouteUpdate(chain, ui);
}

// Count 0 does the work and returns true, count 1 returns false, so a plain pass makes two calls.
// An override can use the later counts for work of its own.
bool CApplication::OnIdle(int count)
{
    if (count == 0) {
        m_commands->UpdateAll();
        if (m_mainFrame)
            m_mainFrame->OnIdleUpdate();
        ++m_idlePasses;
    }
    return count < 1;
}

void CApplication::OnAboutToBlock()
{
    // A pass that runs a nested event loop would arrive here again, so m_inIdle stops it.
    if (!m_idleDue || m_inIdle)
        return;
    // With the last pass at 1000, a throttle of 100 and the clock at 1040, 60 ms remain and the
    // timer takes over. The starting value of m_lastIdle lies so far back that the first pass need
    // not wait.
    const qint64 wait = m_lastIdle + m_throttleMs - m_clock.elapsed();
    if (wait > 0) {
        if (!m_idleTimer.isActive())
            m_idleTimer.start(static_cast<int>(wait));
        return;
    }
    RunIdle();
}

void CApplication::RunIdle()
{
    if (m_inIdle)
        return;
    m_inIdle = true;
    m_idleDue = false;
    try {
        for (int count = 0; OnIdle(count); ++count) {
        }
    } catch (const std::exception& error) {
        // Cleared before the report, so that events handled while the error is shown can mark idle
        // work again. The time is set as well, so a pass that fails is throttled like one that
        // succeeds.
        m_inIdle = false;
        m_lastIdle = m_clock.elapsed();
        ReportError(error);
        return;
    }
    m_lastIdle = m_clock.elapsed();
    m_inIdle = false;
}

void CApplication::ReportError(const std::exception& error)
{
    // A handler may have disabled the window (a modal dialog, a long job) or
    // set the wait cursor before it failed.
    if (m_mainFrame)
        m_mainFrame->setEnabled(true);
    // Qt keeps override cursors on a stack and one restore takes off one, so the loop runs until
    // the stack is empty.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    utils::ShowExceptionMessageText("Error:\n{}", error);
}

bool CApplication::notify(QObject* receiver, QEvent* event)
{
    // Events sent during a pass, and the timer that starts a delayed one, do not themselves ask
    // for another.
    if (!m_inIdle && receiver != &m_idleTimer && StartsIdle(event))
        m_idleDue = true;
    try {
        // Before the shortcut is looked up: the update pass waits for the
        // program to be idle, and a key typed right behind the change that
        // enables its command (Save after a Redo) would reach the focused
        // widget instead. Only the focused widget's copy of the event, so
        // that a key updates once.
        if (event->type() == QEvent::ShortcutOverride && receiver->isWidgetType())
            m_commands->UpdateForKey(static_cast<Qt::Key>(static_cast<QKeyEvent*>(event)->key()));
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportError(error);
        // The event counts as not handled. The exception must end here, since Qt does not support
        // exceptions passing through its event loop.
        return false;
    }
}

QPrinter& CApplication::Printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

void CApplication::OnFileOpen()
{
    FileDialogRequest request;
    request.open = true;
    request.title = "Open";
    request.filter = m_docManager.FileFilter();
    const std::string path = AskFileName(request);
    // An empty name means that no file was chosen.
    if (!path.empty())
        m_docManager.OpenDocumentFile(path);
}

}  // namespace platform
