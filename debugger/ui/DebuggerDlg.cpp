/*
 * Runs the debugger's main dialog: it drives a solver over a line-based channel and shows its
 * values in grids and a plot. The constructor builds toolbars, panes and grids; Start then
 * connects, fills the pages, creates the plot window and restores the saved arrangement. Single
 * steps are exchanged on the window's thread by Advance, while a run hands the stepping to a
 * worker thread and a timer refreshes the pages meanwhile. Both threads use the channel and the
 * pages, so m_lock is held around each solver exchange and each RefreshPages. StopWorker ends a
 * run, and Shutdown stops the worker, saves the arrangement and closes the connection, in that
 * order.
 */
#include "debugger/ui/DebuggerDlg.h"

#include "debugger/core/DebugPlot.h"
#include "debugger/ui/AboutDlg.h"
#include "debugger/ui/DebugPlotDoc.h"
#include "debugger/ui/DebugPlotView.h"
#include "debugger/ui/VarGridCtrl.h"
#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/TestHook.h"
#include "utils/MessageSink.h"
#include "utils/WindowPlacement.h"
#include "vexdesk/plot/PlotTestVerbs.h"
#include "vexdesk/plot/core/PlotTracing.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace debugger {

namespace {

// One grid page: its control id, the title that also names the widget, and its columns as title
// and width fraction.
struct PageSpec {
    int id;
    const char* title;
    std::vector<std::pair<const char*, double>> columns;
};

// Fraction 0 is the remaining width.
const std::vector<PageSpec>& PageSpecs()
{
    // In Primaries five columns of 0.1667 take 0.8335 of the width, so the last one, with fraction
    // 0, gets about a sixth as well. MakeGrids creates the grids in this order.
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

// The placeholders only reserve positions: the constructor reads the pane area from one, and
// MakeToolbars puts a bar at each of the other two. The two labels are real controls and are
// fetched by id.
platform::DialogTemplate MainTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate dialog;
    dialog.id = IDD_DEBUGGER;
    dialog.caption = "Morvex Debugger";
    dialog.useCoordinates = true;
    dialog.width = 320;
    dialog.height = 200;
    dialog.items = {
        {IDC_PANE_FRAME, ControlKind::Placeholder, "", 5, 5, 305, 160},
        {IDC_RUN_TOOLBAR, ControlKind::Placeholder, "", 5, 175, 115, 13},
        {IDC_PLOT_TOOLBAR, ControlKind::Placeholder, "", 120, 175, 54, 13},
        {IDC_TIME, ControlKind::Label, "time = ", 205, 175, 100, 8},
        {IDC_STATUS, ControlKind::Label, "", 5, 189, 305, 8},
    };
    return dialog;
}

// The order is a contract: the index in this array is the tab index in each pane and also the page
// number passed to GetPageWindow, so a title moved here must move with its tab number.
const char* const TabTitles[TabCount] = {"Variables", "Primaries", "Statistics", "Plots", "User Vars"};

// Writes the rows as an array of arrays, following the model's linked list. The text starts as one
// bracket, so a size above 1 means a row came before and a comma is due: rows a,1 and b,2 give
// [["a","1"],["b","2"]], and an empty model gives [].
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

// The connection gets two callbacks: one keeps the window alive while a reply is awaited, the
// other clears up after the wait. The channel is built on the connection's socket, so the
// connection has to be initialised before it.
CDebuggerDlg::CDebuggerDlg(std::vector<std::string> arguments, QWidget* parent)
    : platform::CDialog(MainTemplate(), parent)
    , m_arguments(std::move(arguments))
    , m_connection([this] { PumpWhileWaiting(); }, [this] { EndWaiting(); })
    , m_channel(m_connection.Socket())
{
    setSizeGripEnabled(true);
    m_timeLabel = qobject_cast<QLabel*>(GetDlgItem(IDC_TIME));
    m_statusLabel = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));

    MakeToolbars();
    OnCommand(ID_ONE_ITERATION, [this] { OnOneIteration(); });
    OnCommand(ID_ONE_STEP, [this] { OnOneStep(); });
    OnCommand(ID_RUN, [this] { OnRun(); });
    OnCommand(ID_STOP, [this] { OnStop(); });
    OnCommand(ID_TILE_VERTICALLY, [this] { OnTileVertically(); });
    OnCommand(ID_TILE_HORIZONTALLY, [this] { OnTileHorizontally(); });
    OnCommand(ID_TILE_BOTH, [this] { OnTileBoth(); });
    OnCommand(ID_CHOOSE_VARIABLES, [this] { OnChooseVariables(); });
    OnCommand(ID_MULTIPLE_Y, [this] { OnMultipleY(); });
    OnCommand(ID_COMMON_Y, [this] { OnCommonY(); });
    // The commands numbered from one iteration to run share one condition: the start has succeeded
    // and no run is going on. The rule reads m_running, so SetRunningState must change the flag
    // before it asks for an update.
    OnUpdateRange(ID_ONE_ITERATION, ID_RUN, [this](platform::CmdUI& ui) { ui.Enable(m_started && !m_running); });
    OnUpdate(ID_STOP, [this](platform::CmdUI& ui) { ui.Enable(m_running); });
    OnUpdate(ID_TILE_VERTICALLY, [this](platform::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(m_visualMode == ModeSideBySide);
    });
    OnUpdate(ID_TILE_HORIZONTALLY, [this](platform::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(m_visualMode == ModeStacked);
    });
    OnUpdate(ID_TILE_BOTH, [this](platform::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(m_visualMode == ModeFourPanes);
    });
    OnUpdate(ID_CHOOSE_VARIABLES, [this](platform::CmdUI& ui) { ui.Enable(m_plotView != nullptr); });
    OnUpdate(ID_MULTIPLE_Y, [this](platform::CmdUI& ui) {
        ui.Enable(m_plotView != nullptr);
        ui.SetCheck(m_plotView && m_plotView->MultipleY());
    });
    // Common Y gives way to multiple Y: while multiple Y is on, this button is disabled and drawn
    // unticked, even if the view still has common Y set. UpdatePlotButtons applies the same rule
    // directly and has to be changed together with this one.
    OnUpdate(ID_COMMON_Y, [this](platform::CmdUI& ui) {
        ui.Enable(m_plotView && !m_plotView->MultipleY());
        ui.SetCheck(m_plotView && m_plotView->CommonY() && !m_plotView->MultipleY());
    });

    // Only the period is set here; OnRun starts the timer and StopWorker stops it, so outside a
    // run there are no periodic refreshes.
    m_timer.setInterval(RefreshPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    MakePanes();
    MakeGrids();
    // The placeholders were placed for the template's size.
    const QWidget* frame = GetDlgItem(IDC_PANE_FRAME);
    const QRect area = frame ? frame->geometry() : QRect(8, 8, 460, 250);
    // The stored right and bottom edges are exclusive, left plus width, unlike QRect::right(),
    // which is one less. The fallback of left 8 and width 460 gives 468 here, where QRect would
    // report 467.
    m_frame.area = {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    m_frame.timeLabel = {m_timeLabel->x(), m_timeLabel->y()};
    m_frame.runToolbar = {m_runBar->x(), m_runBar->y()};
    m_frame.plotToolbar = {m_plotBar->x(), m_plotBar->y()};
    m_frame.statusLabel = {m_statusLabel->x(), m_statusLabel->y()};
    // The positions recorded above belong to the minimum size, so that size is stored as their
    // reference before the dialog is resized and ResizeFrame is given new dimensions.
    m_frame.lastWidth = minimumWidth();
    m_frame.lastHeight = minimumHeight();
    resize(minimumSize());
    UpdatePaneVisibility();
}

// The worker uses the channel and the pages, so it is stopped and joined before any member goes;
// cancelling the blocking call frees it from a pending read. The plot view is deleted by hand
// because, as a child widget, it would otherwise live until the QWidget base is destroyed, after
// the document it draws from.
CDebuggerDlg::~CDebuggerDlg()
{
    m_stop = true;
    m_connection.Socket().CancelBlockingCall();
    if (m_worker.joinable())
        m_worker.join();
    delete m_plotView;
    m_plotView = nullptr;
}

void CDebuggerDlg::MakeGrids()
{
    for (const PageSpec& spec : PageSpecs()) {
        // Each grid shows a model that belongs to m_pages, so a refresh of the pages needs no
        // copying into the grids, just a repaint. The last branch takes whatever id is left: a new
        // entry in PageSpecs needs its own case here or it would show the User Vars.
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

// Gives null for an id without a grid; callers check for that, and the "activate" test verb turns
// it into an error reply.
CVarGridCtrl* CDebuggerDlg::Grid(int controlId) const
{
    for (CVarGridCtrl* grid : m_grids)
        if (grid->ControlId() == controlId)
            return grid;
    return nullptr;
}

// Can arrive while the constructor is still building the controls; LayoutPanes returns early in
// that case.
void CDebuggerDlg::resizeEvent(QResizeEvent* event)
{
    platform::CDialog::resizeEvent(event);
    LayoutPanes();
}

void CDebuggerDlg::MakeToolbars()
{
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    static const platform::CommandString strings[] = {
        {ID_ONE_ITERATION, "One iteration ahead\nOne iteration ahead"},
        {ID_ONE_STEP, "One step ahead\nOne step ahead"},
        {ID_RUN, "Run\nRun"},
        {ID_STOP, "Stop\nStop"},
        {ID_TILE_VERTICALLY, "Tile verticaly\nTile verticaly"},
        {ID_TILE_HORIZONTALLY, "Tile horizontaly\nTile horizontaly"},
        {ID_TILE_BOTH, "Tile horizontaly and verticaly\nTile horizontaly and verticaly"},
    };
    commands.AddStrings(strings);
    // Builds a bar, fills it from the shared command manager and puts it where its placeholder
    // stands, or at a fixed point if there is none. The size is adjusted before the bar is
    // returned because the plot bar's position is worked out from the run bar's right edge.
    const auto makeBar = [this, &commands](int placeholder, const platform::ToolBarSpec& spec) {
        auto* bar = new QToolBar(QString::fromStdString(spec.title), this);
        bar->setIconSize(QSize(16, 15));
        bar->setStyleSheet(QStringLiteral("QToolBar{border:0;padding:0;spacing:1px} QToolButton{padding:1px}"));
        commands.FillToolBar(bar, spec);
        const QWidget* slot = GetDlgItem(placeholder);
        bar->move(slot ? slot->pos() : QPoint(4, 2));
        bar->adjustSize();
        return bar;
    };
    // The separator stands before the tile buttons.
    const auto button = [](int id, const char* glyph, std::uint32_t colour = 0x3060A0) {
        platform::ToolButton made;
        made.id = id;
        made.glyph = glyph;
        made.colour = colour;
        return made;
    };
    m_runBar = makeBar(IDC_RUN_TOOLBAR, {1,
                                         "Run",
                                         {button(ID_ONE_ITERATION, "I"), button(ID_ONE_STEP, "S"), button(ID_RUN, "R"),
                                          button(ID_STOP, "X"), platform::ToolButton(),
                                          button(ID_TILE_VERTICALLY, "V", 0x407040),
                                          button(ID_TILE_HORIZONTALLY, "H", 0x407040),
                                          button(ID_TILE_BOTH, "T", 0x407040)}});
    m_plotBar = makeBar(IDC_PLOT_TOOLBAR, {2,
                                           "Plot",
                                           {button(ID_CHOOSE_VARIABLES, "C", 0x904020),
                                            button(ID_MULTIPLE_Y, "M", 0x904020), button(ID_COMMON_Y, "Y", 0x904020)}});
    // The plot bar starts where the run bar ends, whatever the style's button size.
    m_plotBar->move(std::max(m_plotBar->x(), m_runBar->geometry().right() + 4), m_plotBar->y());
    // Stays hidden until LayoutPanes finds the Plots page in one of the panes.
    m_plotBar->hide();
}

// Makes the frames and tab bars for the largest arrangement once, hidden. Changing the mode then
// only shows, hides and places them, so a pane that disappears keeps its chosen tab for when it
// returns.
void CDebuggerDlg::MakePanes()
{
    for (int pane = 0; pane < PaneCount; ++pane) {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
        auto* tabs = new QTabBar(frame);
        tabs->setObjectName(QStringLiteral("pane%1").arg(pane));
        tabs->setDrawBase(false);
        tabs->setExpanding(false);
        tabs->setUsesScrollButtons(true);
        for (const char* title : TabTitles)
            tabs->addTab(QString::fromUtf8(title));
        // Connected after the tabs are added: the first tab added to a QTabBar becomes current and
        // signals that, which would start a layout in the middle of construction.
        connect(tabs, &QTabBar::currentChanged, this, [this] { UpdatePaneVisibility(); });
        frame->hide();
        m_paneFrames[static_cast<std::size_t>(pane)] = frame;
        m_tabs[static_cast<std::size_t>(pane)] = tabs;
    }
}

// Translates a tab index to the window that shows its page. Plots falls to the default branch and
// gives null until CreatePlotWindow has made the view, so callers must test the result.
QWidget* CDebuggerDlg::GetPageWindow(int tab) const
{
    switch (PageOfTab(tab)) {
    case TabVariables:
        return Grid(IDC_VARIABLES);
    case TabPrimaries:
        return Grid(IDC_PRIMARIES);
    case TabStatistics:
        return Grid(IDC_STATISTICS);
    case TabUserVars:
        return Grid(IDC_USERVARS);
    default:
        return m_plotView;
    }
}

// Places everything from three inputs: the mode, the current tab of each pane and the frame area.
// It is the single place where pages are shown or hidden, so code that changes one of these inputs
// calls it rather than moving windows itself.
void CDebuggerDlg::LayoutPanes()
{
    // The flag keeps a resize or tab signal raised by the placing below from starting a second
    // layout inside the first. The null checks cover resize events that come before the tabs and
    // labels exist.
    if (m_layingOut || !m_tabs[0] || !m_timeLabel || !m_statusLabel)
        return;
    m_layingOut = true;
    // Comes first because it brings the pane area and the control positions in m_frame up to the
    // new size; the layout and the moves at the end read them.
    ResizeFrame(m_frame, width(), height());
    std::array<int, PaneCount> tabs{};
    for (int pane = 0; pane < PaneCount; ++pane)
        tabs[static_cast<std::size_t>(pane)] = m_tabs[static_cast<std::size_t>(pane)]->currentIndex();
    // The qualification is needed: inside the class the plain name would find this member
    // function, not the free function that computes the rectangles.
    const PaneLayout layout = debugger::LayoutPanes(m_visualMode, tabs, m_frame.area);
    // Right and bottom are exclusive, as stored by the constructor, so the plain difference is the
    // width: left 8 and right 468 give 460.
    const auto toQt = [](const PaneRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); };
    for (std::size_t pane = 0; pane < layout.panes.size(); ++pane) {
        QWidget* frame = m_paneFrames[pane];
        if (!layout.panes[pane]) {
            frame->hide();
            continue;
        }
        const QRect rect = toQt(*layout.panes[pane]);
        frame->setGeometry(rect);
        // The tab bar keeps 4 pixels free on both sides, hence the 8 taken off: a pane 300 wide
        // gets a bar of 292.
        m_tabs[pane]->setGeometry(4, 4, rect.width() - 8, 22);
        frame->show();
    }
    for (int page = 0; page < TabCount; ++page) {
        QWidget* window = GetPageWindow(page);
        if (!window)
            continue;
        // A page has one window and so one optional rectangle here, however many panes have its
        // tab selected. Without a rectangle the page is hidden below.
        const auto& rect = layout.pages[static_cast<std::size_t>(page)];
        if (rect) {
            window->setGeometry(toQt(*rect));
            // Pages and pane frames are siblings under the dialog, so the page must be raised or
            // the frame could cover it.
            window->raise();
        }
        window->setVisible(rect.has_value());
    }
    if (m_plotBar)
        m_plotBar->setVisible(layout.IsPageShown(TabPlots));
    m_timeLabel->move(m_frame.timeLabel.x, m_frame.timeLabel.y);
    m_runBar->move(m_frame.runToolbar.x, m_frame.runToolbar.y);
    m_plotBar->move(m_frame.plotToolbar.x, m_frame.plotToolbar.y);
    m_statusLabel->move(m_frame.statusLabel.x, m_frame.statusLabel.y);
    m_layingOut = false;
}

void CDebuggerDlg::UpdatePaneVisibility()
{
    // Which page is shown follows from the layout itself.
    LayoutPanes();
}

// Maps the mode to the pressed tile button. At most one button is pressed, and none is in the
// remaining mode.
void CDebuggerDlg::UpdateTileButtons()
{
    // Set here too: the update pass reaches only the active window.
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    const std::pair<int, int> tiles[] = {
        {ID_TILE_HORIZONTALLY, ModeStacked}, {ID_TILE_VERTICALLY, ModeSideBySide}, {ID_TILE_BOTH, ModeFourPanes}};
    for (const auto& [id, mode] : tiles) {
        QAction* action = commands.Action(id);
        // In Qt only a checkable action can be checked, so this has to precede setChecked.
        action->setCheckable(true);
        action->setChecked(m_visualMode == mode);
    }
}

// The tile commands end here, so that the pressed button and the visible panes change together.
// ApplyState sets the mode itself, because it lays out once after restoring everything else.
void CDebuggerDlg::SetVisualMode(int mode)
{
    m_visualMode = ClampIndex(mode, 4);
    UpdateTileButtons();
    LayoutPanes();
    UpdatePaneVisibility();
}

// Tiling vertically means panes beside one another, tiling horizontally means panes above one
// another; the mode names describe the result, the commands the cut.
void CDebuggerDlg::OnTileVertically()
{
    SetVisualMode(ToggleVisualMode(m_visualMode, ModeSideBySide));
}

void CDebuggerDlg::OnTileHorizontally()
{
    SetVisualMode(ToggleVisualMode(m_visualMode, ModeStacked));
}

void CDebuggerDlg::OnTileBoth()
{
    SetVisualMode(ToggleVisualMode(m_visualMode, ModeFourPanes));
}

// Must run after the pages are populated, since the plot's variables are taken from the Primaries
// rows. If the document cannot be set up, m_plotView stays null and the plot commands remain
// disabled. The geometry of the Variables grid is just a first place until LayoutPanes runs.
void CDebuggerDlg::CreatePlotWindow()
{
    auto document = std::make_unique<CDebugPlotDoc>();
    if (!document->OnNewDocument())
        return;
    m_plotDoc = std::move(document);
    m_plotView = new CDebugPlotView(this);
    m_plotView->setObjectName(QStringLiteral("Plots"));
    m_plotView->setAccessibleName(QStringLiteral("Plots"));
    const QWidget* variables = Grid(IDC_VARIABLES);
    if (variables)
        m_plotView->setGeometry(variables->geometry());
    m_plotDoc->AddView(m_plotView);
    m_plotView->OnInitialUpdate();
    m_plotView->show();

    // Time takes index 0, so the first primary is number 1. MakeChooser counts its rows the same
    // way, and the "plotvar" verb accepts numbers from 1; a change of this order has to reach
    // both.
    std::vector<std::string> names{"time"};
    for (CVarGridRow* row = m_pages.Primaries().FirstRow(); row; row = row->next)
        names.push_back(row->GetName());
    m_plotDoc->MakePlot(names);
    {
        // The samples taken so far; from here on each refresh brings them.
        std::lock_guard<std::mutex> lock(m_lock);
        UpdatePlotVariables(m_pages.Plot(), *m_plotDoc->Plot());
    }
    m_plotDoc->UpdatePlotViews();
    UpdatePlotButtons();
    LayoutPanes();
}

// Sets the three plot buttons from the view's own settings, with the conditions of the update
// handlers in the constructor. Called after each plot command, because switching multiple Y also
// changes whether common Y is available.
void CDebuggerDlg::UpdatePlotButtons()
{
    platform::CCommandManager& commands = platform::CApplication::Instance()->Commands();
    const bool multiple = m_plotView && m_plotView->MultipleY();
    const bool common = m_plotView && m_plotView->CommonY();
    QAction* multipleY = commands.Action(ID_MULTIPLE_Y);
    multipleY->setCheckable(true);
    multipleY->setChecked(multiple);
    multipleY->setEnabled(m_plotView != nullptr);
    QAction* commonY = commands.Action(ID_COMMON_Y);
    commonY->setCheckable(true);
    commonY->setChecked(common && !multiple);
    commonY->setEnabled(m_plotView && !multiple);
    commands.Action(ID_CHOOSE_VARIABLES)->setEnabled(m_plotView != nullptr);
}

// Builds the popup list of primaries with a tick for each one now drawn. Returns null without a
// plot; otherwise the caller shows the list and disposes of it.
CVarGridCtrl* CDebuggerDlg::MakeChooser()
{
    if (!m_plotView)
        return nullptr;
    // No shared model is passed: the rows go into the chooser's own model, so ticking there leaves
    // the Primaries page untouched.
    auto* chooser = new CVarGridCtrl(0, VGS_CHECKBOXES | VGS_POPUP, nullptr, this);
    chooser->setWindowFlags(Qt::Popup);
    chooser->AddColumn("", 0);
    const std::vector<int> shown = m_plotView->Shown();
    // Starts at 1 because 0 is time. With rows x, y, z and 1 and 3 shown, x and z get ticks.
    int number = 1;
    for (CVarGridRow* row = m_pages.Primaries().FirstRow(); row; row = row->next, ++number) {
        const bool ticked = std::find(shown.begin(), shown.end(), number) != shown.end();
        chooser->Model().AppendRow(MakeCheckRow(ticked, number, row->GetName()));
    }
    // The row carries its variable number in userValue1, so a tick acts on the plot at once and
    // there is nothing to confirm when the list closes.
    connect(chooser, &CVarGridCtrl::checkToggled, this,
            [this](CVarGridRow* row, int) { OnToggleShownVariable(row->userValue1); });
    // 100 pixels wide from the toolbar's left edge, its bottom on the toolbar's top.
    const QPoint corner = m_plotBar->mapToGlobal(QPoint(0, 0));
    const int height = ChooserHeight(static_cast<std::size_t>(chooser->Model().RowCount()), chooser->Model().RowHeight());
    chooser->setGeometry(corner.x(), corner.y() - height, 100, height);
    chooser->Refresh();
    return chooser;
}

// Runs a small event loop of its own until the list has a result or is hidden, for example by a
// click outside the popup. WaitForMoreEvents lets the thread sleep between events instead of
// spinning.
void CDebuggerDlg::OnChooseVariables()
{
    CVarGridCtrl* chooser = MakeChooser();
    if (!chooser)
        return;
    chooser->show();
    chooser->setFocus();
    while (chooser->Model().PopupResult() == 0 && chooser->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    chooser->deleteLater();
}

// Changes a copy of the shown numbers and hands it back to the view, then has the views updated.
// The chooser and the "plotvar" test verb share this path.
void CDebuggerDlg::OnToggleShownVariable(int number)
{
    if (!m_plotView)
        return;
    std::vector<int> shown = m_plotView->Shown();
    ToggleShownVariable(shown, number);
    m_plotView->SetShown(shown);
    m_plotDoc->UpdatePlotViews();
}

void CDebuggerDlg::OnMultipleY()
{
    if (!m_plotView)
        return;
    // The view knows its commands by its own ids, the ID_PLOT_ ones, not by the ids of the
    // dialog's toolbar buttons.
    m_plotView->ExecuteCommand(ID_PLOT_MULTIPLE_Y);
    UpdatePlotButtons();
}

void CDebuggerDlg::OnCommonY()
{
    if (!m_plotView)
        return;
    m_plotView->ExecuteCommand(ID_PLOT_COMMON_Y);
    UpdatePlotButtons();
}

// The count includes time: with "time" and three primaries it is 4, and the numbers that can be
// drawn are 1 to 3.
int CDebuggerDlg::PlotVariableCount() const
{
    const vexdesk::CPlot* plot = m_plotDoc ? m_plotDoc->Plot() : nullptr;
    return plot ? static_cast<int>(plot->variables.size()) : 0;
}

// Counts the pixels of the first curve's colour inside its area of the last picture, which lets a
// test tell that a curve was really drawn. Gives 0 when there is no view, the last drawing failed,
// or there is no curve or area. Whatever else has exactly that colour in the area counts too.
long long CDebuggerDlg::FirstCurvePixels() const
{
    if (!m_plotView || !m_plotView->LastDrawOk())
        return 0;
    const vexdesk::PlotViewState* state = m_plotView->ActiveState();
    if (!state || state->dependents.empty() || state->curveAreaRects.empty())
        return 0;
    const gdc::ColorRef colour = vexdesk::CurveColour(*state, static_cast<int>(state->dependents[0]));
    const QRgb wanted = qRgb(gdc::RedOf(colour), gdc::GreenOf(colour), gdc::BlueOf(colour));
    const QImage& picture = m_plotView->PlotBitmap();
    const gdc::Rect& area = state->curveAreaRects[0];
    long long count = 0;
    // The area is clipped to the picture, since pixel() needs coordinates inside the image. The
    // mask drops the alpha byte, so 0xFF0000FF and 0x000000FF count as the same colour.
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, picture.height()); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, picture.width()); ++x)
            count += (picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    return count;
}

// The first argument after the program name. It is the key under which the arrangement is saved
// and loaded, so both must take it from here.
std::string CDebuggerDlg::ProblemPath() const
{
    return m_arguments.size() > 1 ? m_arguments[1] : std::string();
}

// Gathers what SaveState stores, reading it from the live controls. For a maximised or minimised
// window the normal geometry is taken, so that the next session can restore the size behind it.
DebuggerState CDebuggerDlg::CurrentState()
{
    DebuggerState state;
    utils::WindowPlacement placement;
    placement.showCommand = isMaximized() ? 3 : 1;
    placement.minPosition = {-1, -1};
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    placement.normalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                normal.top() + normal.height()};
    state.placement = utils::FormatWindowPlacement(placement);
    for (int pane = 0; pane < PaneCount; ++pane)
        state.tabs[static_cast<std::size_t>(pane)] = m_tabs[static_cast<std::size_t>(pane)]->currentIndex();
    state.visualMode = m_visualMode;
    // Left unset without a plot, which differs from an empty list: ApplyState then leaves the
    // curves as they are instead of showing none.
    if (m_plotView)
        state.dependents = JoinDependents(m_plotView->Shown());
    for (CVarGridRow* row = m_pages.UserVars().FirstRow(); row; row = row->next)
        state.userVars.push_back(row->GetName());
    return state;
}

// Restores an arrangement; the pages must already be populated and the plot window made, because
// names are looked up in the Variables rows and curves are set on the view. Parts that are empty,
// unset or cannot be parsed leave the present setting alone.
void CDebuggerDlg::ApplyState(const DebuggerState& state)
{
    utils::WindowPlacement placement;
    if (!state.placement.empty() && utils::ParseWindowPlacement(state.placement, placement)) {
        // Onto the screen that holds the middle of the stored rectangle, and
        // no larger than it, as the system places a window.
        utils::WindowRect r = placement.normalPosition;
        // The sum is formed in 64 bits: edges of 2000000000 and 2100000000 add up to 4100000000,
        // beyond a 32-bit int, while their middle, 2050000000, fits again.
        const QPoint middle(static_cast<int>((std::int64_t{r.left} + r.right) / 2),
                            static_cast<int>((std::int64_t{r.top} + r.bottom) / 2));
        // Null when the middle lies on no present screen, for instance after a monitor was
        // removed; the primary screen then takes the window.
        const QScreen* screen = QGuiApplication::screenAt(middle);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            r = utils::FitToArea(r, {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
        }
        // An empty or inverted rectangle is skipped and the window keeps its size. The differences
        // are taken in 64 bits so that extreme stored edges cannot overflow the test.
        if (std::int64_t{r.right} - r.left > 0 && std::int64_t{r.bottom} - r.top > 0)
            setGeometry(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
        // Maximised after the geometry is set, so the stored rectangle is what the window returns
        // to.
        if (placement.showCommand == 3)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    for (int pane = 0; pane < PaneCount; ++pane) {
        QTabBar* tabs = m_tabs[static_cast<std::size_t>(pane)];
        tabs->setCurrentIndex(ClampIndex(state.tabs[static_cast<std::size_t>(pane)], tabs->count()));
    }
    m_visualMode = ClampIndex(state.visualMode, 4);
    UpdateTileButtons();
    if (m_plotView && state.dependents) {
        m_plotView->SetShown(ParseDependents(*state.dependents, PlotVariableCount()));
        m_plotDoc->UpdatePlotViews();
    }
    if (!state.userVars.empty()) {
        // Rows by name for the lookup below. With a repeated name emplace keeps the first row. A
        // saved name that this problem does not have is passed over.
        std::map<std::string, CVarGridRow*> rows;
        for (CVarGridRow* row = m_pages.Variables().FirstRow(); row; row = row->next)
            rows.emplace(row->GetName(), row);
        for (const std::string& name : state.userVars) {
            const auto found = rows.find(name);
            // WatchVariable adds a name once.
            if (found != rows.end())
                m_pages.WatchVariable(found->second);
        }
        if (CVarGridCtrl* grid = Grid(IDC_USERVARS))
            grid->Refresh();
    }
    LayoutPanes();
}

void CDebuggerDlg::SaveState()
{
    try {
        SaveDebuggerState(ProblemPath(), CurrentState());
    } catch (const std::exception& error) {
        // The arrangement is a convenience: the end goes on without it.
        std::fprintf(stderr, "%s\n", error.what());
    }
}

void CDebuggerDlg::LoadState()
{
    if (const std::optional<DebuggerState> state = LoadDebuggerState(ProblemPath()))
        ApplyState(*state);
}

// Connects and brings up the pages, the plot and the saved arrangement. On false, m_ended blocks
// further commands and m_exitCode tells a failed connection from a failure while the pages were
// being filled.
bool CDebuggerDlg::Start()
{
    StartFailure failure;
    if (!m_connection.Start(m_arguments, failure)) {
        if (failure.missingArguments)
            ShowAbout();
        // A window closed while the start waited has said all there is.
        if (!failure.text.empty() && !m_ended) {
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
    // Set before SetRunningState, whose update pass enables the step commands only for a started
    // debugger. The plot window precedes LoadState because the saved curves need a view to go to.
    m_started = true;
    CreatePlotWindow();
    LoadState();
    SetRunningState(false);
    LayoutPanes();
    return true;
}

// Asks the solver for current values and passes them to the time label, the grids and the plot's
// copy of the samples. The caller must hold m_lock and be on the window's thread, and must be
// ready for an exception when the exchange fails.
void CDebuggerDlg::RefreshPages()
{
    m_pages.Refresh(m_channel);
    if (m_timeLabel)
        m_timeLabel->setText(QString::fromStdString("time = " + m_pages.TimeText()));
    RepaintGrids();
    // Under the lock the caller holds: the window draws this copy only.
    if (m_plotDoc && m_plotDoc->Plot()) {
        UpdatePlotVariables(m_pages.Plot(), *m_plotDoc->Plot());
        m_plotDoc->UpdatePlotViews();
    }
}

// Called by the connection during a wait, so the caller may hold m_lock further up the stack. A
// handler that locks it again on this thread must not run from here, as std::mutex is not
// recursive; hence the limits on which events are let through.
void CDebuggerDlg::PumpWhileWaiting()
{
    // A run's refresh waits as it always did: its worker and the posted Stop
    // must not come in between.
    if (m_running || m_stopping)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first call of a wait notes the time, later ones measure against it. A short wait ends
    // before WaitBoxDelay and shows no box.
    if (!m_waiting) {
        m_waiting = true;
        m_waitStart = now;
    }
    if (!m_waitBox && now - m_waitStart >= WaitBoxDelay) {
        // Minimum and maximum of 0 make a busy indicator without a percentage. A dialog that is
        // not yet visible, as during the start, is not used as parent.
        auto* box = new QProgressDialog(QStringLiteral("Waiting for the solver..."), QStringLiteral("Cancel"), 0, 0,
                                        isVisible() ? this : nullptr);
        box->setWindowModality(Qt::ApplicationModal);
        // The delay has already been waited out above; Qt's own delay before showing would come on
        // top of it.
        box->setMinimumDuration(0);
        connect(box, &QProgressDialog::canceled, this, [this] { m_connection.CancelWaits(); });
        box->show();
        m_waitBox = box;
    }
    // Until the modal box is up, no input: a click would start another exchange.
    QCoreApplication::processEvents(m_waitBox ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

// Resets the wait, so the next one measures its own delay and gets a box of its own.
void CDebuggerDlg::EndWaiting()
{
    m_waiting = false;
    if (m_waitBox) {
        m_waitBox->hide();
        m_waitBox->deleteLater();
        m_waitBox = nullptr;
    }
}

void CDebuggerDlg::RepaintGrids()
{
    for (CVarGridCtrl* grid : m_grids)
        grid->Refresh();
}

// One exchange on the window's thread: send the command, read one reply line, refresh the pages.
// The command must carry its line end, as the callers' "iter\n" and "step\n" do. During a run it
// does nothing, since the worker has the solver.
void CDebuggerDlg::Advance(const char* command)
{
    if (m_running || !m_started || m_ended)
        return;
    // The solver would only answer that it has ended; the status says so.
    if (m_solutionEnded)
        return;
    // Kept until after the refresh, so the pages still show the final values when the reply says
    // that the solution has ended.
    bool ends = false;
    try {
        std::lock_guard<std::mutex> lock(m_lock);
        m_channel.Send(command);
        ends = EndsSolution(m_channel.ReadLine());
        RefreshPages();
    } catch (const std::exception& error) {
        // The lock was released when the exception left the try block. That matters, because the
        // shutdown started here can wait for a worker that needs the lock.
        ShowErrorAndClose(error.what());
        return;
    }
    if (ends)
        SetSolutionEnded();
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
    if (!m_started || m_ended || m_solutionEnded)
        return;
    SetRunningState(true);
    // A worker not yet joined is left in place: assigning a new thread over a joinable std::thread
    // terminates the program.
    if (m_worker.joinable())
        return;
    // The flags are reset before the thread exists, because the worker reads m_stop at once and
    // leftovers from the previous run would end it immediately.
    m_stop = false;
    m_workerDone = false;
    m_workerSawEnd = false;
    m_worker = std::thread([this] { StepWorker(); });
    m_timer.start();
}

// Body of the worker thread: steps the solver until m_stop is set or a reply is not the accepting
// one. It touches no widgets; the timer on the window's thread does the displaying.
void CDebuggerDlg::StepWorker()
{
    while (!m_stop) {
        // Held for a whole step, command, reply and sample together, and released at the end of
        // each pass. A timer refresh therefore falls between two steps and cannot take a reply
        // meant for the worker.
        std::lock_guard<std::mutex> lock(m_lock);
        std::string reply;
        try {
            m_channel.Send("step\n");
            reply = m_channel.ReadLine();
            m_pages.CollectSample(m_channel);
        } catch (const std::exception&) {
            // Before the reply the run ends; after it the sample is lost.
        }
        // If sending or reading fails, the reply is still empty and lands here as well.
        // EndsSolution then separates a regular end from a failure, and ShowStoppedState uses that
        // result after the join.
        if (reply != StepAccepted) {
            m_workerSawEnd = EndsSolution(reply);
            m_stop = true;
            // Posted rather than called: OnStop joins this very thread and changes widgets, so it
            // has to run on the window's thread.
            QMetaObject::invokeMethod(this, [this] { OnStop(); }, Qt::QueuedConnection);
        }
    }
    // The last act of the thread, after the lock is released; StopWorker waits for it, so the join
    // that follows is short.
    m_workerDone = true;
}

// Serves the Stop button and the worker's posted call alike. When both come for one run, the later
// finds no worker to join, or a stop under way, and returns.
void CDebuggerDlg::OnStop()
{
    if (!StopWorker())
        return;
    // A close asked for while the worker ended comes now.
    if (m_closeAfterStop) {
        m_closeAfterStop = false;
        close();
        return;
    }
    ShowStoppedState();
}

// Ends the run and returns true only to the call that joined the worker; false means there was
// none or an outer call is already waiting. Must not be called with m_lock held, since the worker
// needs it to finish its step.
bool CDebuggerDlg::StopWorker()
{
    if (!m_worker.joinable() || m_stopping)
        return false;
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
    return true;
}

// A last refresh, as the worker may have made steps since the timer last fired. Skipped once the
// debugger has ended, when nothing more is asked of the solver.
void CDebuggerDlg::ShowStoppedState()
{
    if (m_ended)
        return;
    try {
        std::lock_guard<std::mutex> lock(m_lock);
        RefreshPages();
    } catch (const std::exception& error) {
        ShowErrorAndClose(error.what());
        return;
    }
    if (m_workerSawEnd)
        SetSolutionEnded();
}

// From here Advance and OnRun return without asking the solver; nothing in this dialog clears the
// flag again.
void CDebuggerDlg::SetSolutionEnded()
{
    m_solutionEnded = true;
    if (m_statusLabel)
        m_statusLabel->setText(QString::fromUtf8(RunEndedText));
}

void CDebuggerDlg::OnTimer()
{
    // The run is ending; its last refresh would only hold up the end.
    if (m_stopping || m_waiting)
        return;
    // The failure is carried out of the locked block as text and dealt with afterwards: StopWorker
    // waits for a worker that may itself be waiting for the lock, so calling it inside would hang
    // both.
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        try {
            RefreshPages();
        } catch (const std::exception& error) {
            failure = error.what();
            // An empty text means success further down, so an exception without a message is given
            // one.
            if (failure.empty())
                failure = "The connection to the solver failed.";
        }
    }
    if (!failure.empty()) {
        StopWorker();
        ShowErrorAndClose(failure);
    }
}

// Switches the window between running and stopped. The flag comes first because UpdateAll
// evaluates handlers that read it. The User Vars grid stays enabled, so watched variables can
// still be removed during a run.
void CDebuggerDlg::SetRunningState(bool running)
{
    m_running = running;
    for (CVarGridCtrl* grid : m_grids)
        if (grid->ControlId() != IDC_USERVARS)
            grid->setEnabled(!running);
    platform::CApplication::Instance()->Commands().UpdateAll();
    update();
}

// Activating a row under Variables adds it to the User Vars, activating one there takes it out
// again; other grids change nothing.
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

// Ends the debugger after a failure. The caller must not hold m_lock, since Shutdown may have to
// wait for the worker.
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
    // Set before StopWorker, which processes events: a command or another close arriving meanwhile
    // must find the debugger ended. It also makes a second Shutdown return at once.
    m_ended = true;
    StopWorker();
    // After a failed start there is no arrangement worth keeping, and what an earlier session
    // saved is left as it was.
    if (m_started)
        SaveState();
    m_connection.Shutdown();
}

void CDebuggerDlg::End(int exitCode)
{
    m_exitCode = exitCode;
    hide();
    // Posted, because QCoreApplication::exit has no effect before the event loop runs; a queued
    // call is still there when it does.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); },
                              Qt::QueuedConnection);
}

// The dialog's cancel takes the same course as closing the window, with the same delay while a
// worker is ending.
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

// Both Enter keys are handled here and not passed on, so the base dialog cannot treat them as its
// default button.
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

// Registers what a test can read and do: the state fields return JSON text, and the verbs act
// through the same methods or signals as the user. The callbacks capture this dialog, so the hook
// must not call them once it is destroyed.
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
    hook.AddStateField("runStatus", [this] {
        return platform::JsonQuote(m_statusLabel ? m_statusLabel->text().toStdString() : std::string());
    });
    hook.AddStateField("running", [this] { return std::string(m_running ? "true" : "false"); });
    // Lists each button's text with its enabled state, for example {"Run":true,"Stop":false};
    // separators have no command and are left out.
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
    hook.AddStateField("panes", [this] {
        std::string json = "{\"mode\":" + std::to_string(m_visualMode) + ",\"tabs\":[";
        for (int pane = 0; pane < PaneCount; ++pane)
            json += (pane ? "," : "") + std::to_string(m_tabs[static_cast<std::size_t>(pane)]->currentIndex());
        json += "],\"pressed\":[";
        bool first = true;
        for (const QAction* action : m_runBar->actions())
            if (action->isChecked()) {
                json += (first ? "" : ",") + platform::JsonQuote(action->toolTip().toStdString());
                first = false;
            }
        // Judged by the windows' real visibility, not by the tabs, so a page counts as shown only
        // while the dialog itself is visible too.
        json += "],\"shown\":[";
        first = true;
        for (int page = 0; page < TabCount; ++page) {
            const QWidget* window = GetPageWindow(page);
            if (window && window->isVisible()) {
                json += (first ? "" : ",") + platform::JsonQuote(TabTitles[page]);
                first = false;
            }
        }
        return json + "]}";
    });
    hook.AddStateField("plot", [this] {
        if (!m_plotView)
            return std::string("null");
        std::string json = "{\"shown\":[";
        const std::vector<int> shown = m_plotView->Shown();
        for (std::size_t i = 0; i < shown.size(); ++i)
            json += (i ? "," : "") + std::to_string(shown[i]);
        const std::string message = m_plotView->Message();
        return json + "],\"message\":" + platform::JsonQuote(message) +
               ",\"commonY\":" + (m_plotView->CommonY() ? "true" : "false") +
               ",\"multipleY\":" + (m_plotView->MultipleY() ? "true" : "false") +
               ",\"toolbar\":" + (m_plotBar->isVisible() ? "true" : "false") +
               ",\"curvePixels\":" + std::to_string(FirstCurvePixels()) + "}";
    });
    // Looks the view up at each call instead of storing it, since the plot window is made only
    // after a successful start.
    hook.SetViewFinder([this]() -> platform::CView* { return m_plotView; });
    vexdesk::RegisterPlotTestVerbs(hook, [this]() -> vexdesk::CPlotViewBase* { return m_plotView; });
    // A pane's tab chosen as a click does: "pane <pane> <index>".
    hook.AddVerb("pane", [this](const std::string& arguments) {
        int pane = -1;
        int index = -1;
        if (std::sscanf(arguments.c_str(), "%d %d", &pane, &index) != 2 || pane < 0 || pane >= PaneCount ||
            index < 0 || index >= TabCount)
            return std::string("error bad arguments");
        // Raises the tab bar's change signal, which lays the panes out again, just as a click
        // would.
        m_tabs[static_cast<std::size_t>(pane)]->setCurrentIndex(index);
        return std::string("ok");
    });
    // A plot variable ticked or unticked as in the chooser: "plotvar <number>".
    hook.AddVerb("plotvar", [this](const std::string& arguments) {
        int number = 0;
        if (std::sscanf(arguments.c_str(), "%d", &number) != 1 || !m_plotView || number < 1 ||
            number >= PlotVariableCount())
            return std::string("error bad arguments");
        OnToggleShownVariable(number);
        return std::string("ok");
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
        // Walks the list from the first row: index 5 in a list of three runs off the end and
        // leaves null. A negative index skips the loop and would leave the first row, so it is
        // tested separately below.
        CVarGridRow* row = grid->Model().FirstRow();
        for (int i = 0; row && i < index; ++i)
            row = row->next;
        if (!row || index < 0)
            return "error no row " + std::to_string(index);
        // The row is made current first, since DoubleClick takes no row; the activation then goes
        // through the grid's model to OnRowActivated.
        grid->Model().SetCurrentCell(row);
        grid->Model().DoubleClick();
        return std::string("ok");
    });
}

}  // namespace debugger
