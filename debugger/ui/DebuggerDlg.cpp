#include "debugger/ui/DebuggerDlg.h"

#include "debugger/ui/AboutDlg.h"
#include "debugger/ui/VarGridCtrl.h"
#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/TestHook.h"
#include "utils/MessageSink.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include <chrono>
#include <cstdio>

namespace debugger {

namespace {

struct PageSpec {
    int id;
    const char* title;
    std::vector<std::pair<const char*, double>> columns;
};

// Fraction 0 is the remaining width.
const std::vector<PageSpec>& PageSpecs()
{
    static const std::vector<PageSpec> specs = {
        {IDC_VARIABLES, "Variables", {{"Variable", 0.5}, {"Value", 0}}},
        {IDC_PRIMARIES,
         "Primaries",
         {{"Name", 0.1667}, {"X", 0.1667}, {"dX", 0.1667}, {"prev", 0.1667}, {"err", 0.1667}, {"max", 0}}},
        {IDC_STATISTICS, "Statistics", {{"Parameter", 0.8}, {"Value", 0}}},
        {IDC_USERVARS, "User Vars", {{"Parameter", 0.8}, {"Value", 0}}},
    };
    return specs;
}

platform::DialogTemplate MainTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = IDD_DEBUGGER;
    dialog.caption = "Morvex Debugger";
    dialog.useCoordinates = true;
    dialog.width = 420;
    dialog.height = 280;
    dialog.items = {
        {IDC_TIME, platform::ControlKind::Label, "time = ", 5, 22, 200, 10},
    };
    return dialog;
}

std::string RowsJson(CVarGridModel& model)
{
    std::string json = "[";
    for (CVarGridRow* row = model.FirstRow(); row; row = row->next) {
        json += json.size() > 1 ? ",[" : "[";
        for (std::size_t column = 0; column < row->columns.size(); ++column)
            json += (column ? "," : "") + platform::JsonQuote(row->columns[column]);
        json += "]";
    }
    return json + "]";
}

}  // namespace

CDebuggerDlg::CDebuggerDlg(std::vector<std::string> arguments, QWidget* parent)
    : platform::CDialog(MainTemplate(), parent)
    , m_arguments(std::move(arguments))
    , m_connection([] { QCoreApplication::processEvents(); })
    , m_channel(m_connection.Socket())
{
    setSizeGripEnabled(true);
    m_timeLabel = qobject_cast<QLabel*>(GetDlgItem(IDC_TIME));

    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    static const platform::CommandString strings[] = {
        {ID_ONE_ITERATION, "One iteration ahead\nOne iteration ahead"},
        {ID_ONE_STEP, "One step ahead\nOne step ahead"},
        {ID_RUN, "Run\nRun"},
        {ID_STOP, "Stop\nStop"},
    };
    commands.AddStrings(strings);
    m_runBar = new QToolBar(QStringLiteral("Run"), this);
    commands.FillToolBar(m_runBar, {1, "Run", {{ID_ONE_ITERATION, "I"}, {ID_ONE_STEP, "S"}, {ID_RUN, "R"}, {ID_STOP, "X"}}});
    m_runBar->move(4, 2);
    m_runBar->adjustSize();

    OnCommand(ID_ONE_ITERATION, [this] { OnOneIteration(); });
    OnCommand(ID_ONE_STEP, [this] { OnOneStep(); });
    OnCommand(ID_RUN, [this] { OnRun(); });
    OnCommand(ID_STOP, [this] { OnStop(); });
    OnUpdateRange(ID_ONE_ITERATION, ID_RUN, [this](platform::CmdUI& ui) { ui.Enable(m_started && !m_running); });
    OnUpdate(ID_STOP, [this](platform::CmdUI& ui) { ui.Enable(m_running); });

    m_timer.setInterval(RefreshPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    MakeGrids();
}

CDebuggerDlg::~CDebuggerDlg()
{
    m_stop = true;
    m_connection.Socket().CancelBlockingCall();
    if (m_worker.joinable())
        m_worker.join();
}

void CDebuggerDlg::MakeGrids()
{
    for (const PageSpec& spec : PageSpecs()) {
        CVarGridModel* model = spec.id == IDC_VARIABLES    ? &m_pages.Variables()
                               : spec.id == IDC_PRIMARIES  ? &m_pages.Primaries()
                               : spec.id == IDC_STATISTICS ? &m_pages.Statistics()
                                                           : &m_pages.UserVars();
        auto* grid = new CVarGridCtrl(spec.id, VGS_HEADER, model, this);
        grid->setObjectName(QString::fromUtf8(spec.title));
        grid->setAccessibleName(QString::fromUtf8(spec.title));
        for (const auto& [title, fraction] : spec.columns)
            grid->AddColumn(title, fraction);
        connect(grid, &CVarGridCtrl::rowActivated, this,
                [this](int id, CVarGridRow* row) { OnRowActivated(id, row); });
        m_grids.push_back(grid);
    }
}

CVarGridCtrl* CDebuggerDlg::Grid(int controlId) const
{
    for (CVarGridCtrl* grid : m_grids)
        if (grid->ControlId() == controlId)
            return grid;
    return nullptr;
}

void CDebuggerDlg::resizeEvent(QResizeEvent* event)
{
    platform::CDialog::resizeEvent(event);
    // Two by two below the bar and the time; the panes come later.
    const int top = m_timeLabel ? m_timeLabel->geometry().bottom() + 6 : 40;
    const int margin = 6;
    const int cellWidth = (width() - 3 * margin) / 2;
    const int cellHeight = (height() - top - 2 * margin) / 2;
    for (std::size_t i = 0; i < m_grids.size(); ++i) {
        const int column = static_cast<int>(i % 2);
        const int row = static_cast<int>(i / 2);
        m_grids[i]->setGeometry(margin + column * (cellWidth + margin), top + row * (cellHeight + margin), cellWidth,
                                cellHeight);
    }
}

bool CDebuggerDlg::Start()
{
    StartFailure failure;
    if (!m_connection.Start(m_arguments, failure)) {
        if (failure.missingArguments)
            ShowAbout();
        if (!failure.text.empty()) {
            utils::ShowMessage(FormatText(ConnectFailedFormat, failure.text), utils::MessageStyle::IconError);
        }
        m_ended = true;
        m_exitCode = ExitStartFailed;
        return false;
    }
    try {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pages.Populate(m_channel);
        RefreshPages();
    } catch (const std::exception& error) {
        // Nothing more is said to the solver; it is ended with the program.
        utils::ShowMessage(error.what(), utils::MessageStyle::IconError);
        m_ended = true;
        m_exitCode = ExitFailed;
        return false;
    }
    m_started = true;
    SetRunningState(false);
    return true;
}

void CDebuggerDlg::RefreshPages()
{
    m_pages.Refresh(m_channel);
    if (m_timeLabel)
        m_timeLabel->setText(QString::fromStdString("time = " + m_pages.TimeText()));
    RepaintGrids();
}

void CDebuggerDlg::RepaintGrids()
{
    for (CVarGridCtrl* grid : m_grids)
        grid->Refresh();
}

void CDebuggerDlg::Advance(const char* command)
{
    if (m_running || !m_started || m_ended)
        return;
    try {
        std::lock_guard<std::mutex> lock(m_lock);
        m_channel.Send(command);
        m_channel.ReadLine();
        RefreshPages();
    } catch (const std::exception& error) {
        ShowErrorAndClose(error.what());
    }
}

void CDebuggerDlg::OnOneIteration()
{
    Advance("iter\n");
}

void CDebuggerDlg::OnOneStep()
{
    Advance("step\n");
}

void CDebuggerDlg::OnRun()
{
    if (!m_started || m_ended)
        return;
    SetRunningState(true);
    if (m_worker.joinable())
        return;
    m_stop = false;
    m_workerDone = false;
    m_worker = std::thread([this] { StepWorker(); });
    m_timer.start();
}

void CDebuggerDlg::StepWorker()
{
    while (!m_stop) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string reply;
        try {
            m_channel.Send("step\n");
            reply = m_channel.ReadLine();
            m_pages.CollectSample(m_channel);
        } catch (const std::exception&) {
            // Before the reply the run ends; after it the sample is lost.
        }
        if (reply != "0.0") {
            m_stop = true;
            QMetaObject::invokeMethod(this, [this] { OnStop(); }, Qt::QueuedConnection);
        }
    }
    m_workerDone = true;
}

void CDebuggerDlg::OnStop()
{
    if (!m_worker.joinable() || m_stopping)
        return;
    m_stopping = true;
    m_stop = true;
    // The posted Stop and the timer are still served while the worker ends.
    while (!m_workerDone) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_worker.join();
    m_timer.stop();
    m_stopping = false;
    SetRunningState(false);
    // A close asked for while the worker ended comes now.
    if (m_closeAfterStop) {
        m_closeAfterStop = false;
        close();
    }
}

void CDebuggerDlg::OnTimer()
{
    // The run is ending; its last refresh would only hold up the end.
    if (m_stopping)
        return;
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        try {
            RefreshPages();
        } catch (const std::exception& error) {
            failure = error.what();
            if (failure.empty())
                failure = "The connection to the solver failed.";
        }
    }
    if (!failure.empty()) {
        OnStop();
        ShowErrorAndClose(failure);
    }
}

void CDebuggerDlg::SetRunningState(bool running)
{
    m_running = running;
    for (CVarGridCtrl* grid : m_grids)
        if (grid->ControlId() != IDC_USERVARS)
            grid->setEnabled(!running);
    platform::CApplication::Instance()->Commands().UpdateAll();
    update();
}

void CDebuggerDlg::OnRowActivated(int controlId, CVarGridRow* row)
{
    if (!row)
        return;
    if (controlId == IDC_VARIABLES)
        m_pages.WatchVariable(row);
    else if (controlId == IDC_USERVARS)
        m_pages.UnwatchVariable(row);
    if (CVarGridCtrl* grid = Grid(IDC_USERVARS))
        grid->Refresh();
}

void CDebuggerDlg::ShowErrorAndClose(const std::string& text)
{
    utils::ShowMessage(text, utils::MessageStyle::IconError);
    Shutdown();
    End(ExitFailed);
}

void CDebuggerDlg::Shutdown()
{
    if (m_ended)
        return;
    m_ended = true;
    OnStop();
    m_connection.Shutdown();
}

void CDebuggerDlg::End(int exitCode)
{
    m_exitCode = exitCode;
    hide();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); },
                              Qt::QueuedConnection);
}

void CDebuggerDlg::OnCancel()
{
    if (m_stopping) {
        m_closeAfterStop = true;
        return;
    }
    Shutdown();
    End(m_exitCode);
}

void CDebuggerDlg::closeEvent(QCloseEvent* event)
{
    // The worker still holds the connection: the close waits for its end.
    if (m_stopping) {
        m_closeAfterStop = true;
        event->ignore();
        return;
    }
    Shutdown();
    event->accept();
    End(m_exitCode);
}

void CDebuggerDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The default command: one step; the dialog stays open.
        OnOneStep();
        return;
    }
    platform::CDialog::keyPressEvent(event);
}

void CDebuggerDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About Debugger..."), this, [this] { ShowAbout(); });
    menu.exec(event->globalPos());
}

void CDebuggerDlg::ShowAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CDebuggerDlg::AddTestFields(platform::CTestHook& hook)
{
    hook.AddStateField("pages", [this] {
        return "{\"Variables\":" + RowsJson(m_pages.Variables()) + ",\"Primaries\":" + RowsJson(m_pages.Primaries()) +
               ",\"Statistics\":" + RowsJson(m_pages.Statistics()) + ",\"User Vars\":" + RowsJson(m_pages.UserVars()) +
               "}";
    });
    hook.AddStateField("time", [this] {
        return platform::JsonQuote(m_timeLabel ? m_timeLabel->text().toStdString() : std::string());
    });
    hook.AddStateField("running", [this] { return std::string(m_running ? "true" : "false"); });
    hook.AddStateField("runToolbar", [this] {
        std::string json = "{";
        for (const QAction* action : m_runBar->actions()) {
            if (action->isSeparator())
                continue;
            json += (json.size() > 1 ? "," : "") + platform::JsonQuote(action->text().toStdString()) + ":" +
                    (action->isEnabled() ? "true" : "false");
        }
        return json + "}";
    });
    // A Variables or User Vars row activated, as a double click does:
    // "activate <control id> <row>".
    hook.AddVerb("activate", [this](const std::string& arguments) {
        int id = 0;
        int index = -1;
        if (std::sscanf(arguments.c_str(), "%d %d", &id, &index) != 2)
            return std::string("error bad arguments");
        CVarGridCtrl* grid = Grid(id);
        if (!grid)
            return "error no control " + std::to_string(id);
        CVarGridRow* row = grid->Model().FirstRow();
        for (int i = 0; row && i < index; ++i)
            row = row->next;
        if (!row || index < 0)
            return "error no row " + std::to_string(index);
        grid->Model().SetCurrentCell(row);
        grid->Model().DoubleClick();
        return std::string("ok");
    });
}

}  // namespace debugger
