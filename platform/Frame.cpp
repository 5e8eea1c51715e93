/*
 * Builds a main window's menus, tool bars, accelerators and status panes from tables, and handles
 * the commands that show or hide the bars. BuildFromTables needs the application object to exist,
 * since its command manager fills the menus and bars. Status tips arrive through event and go to
 * pane 0, which returns to the idle message when the tip is empty.
 */
#include "platform/Frame.h"

#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/StandardCommands.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

namespace platform {

namespace {

const char* const kIdleMessage = "Ready";

}  // namespace

CFrame::CFrame(QWidget* parent) : QMainWindow(parent)
{
    OnCommand(cmd::ViewToolbar, [this] {
        // The command switches the first bar only; without bars it does nothing, and the update
        // handler below disables it.
        if (!m_toolBars.empty())
            m_toolBars.front()->setVisible(!m_toolBars.front()->isVisible());
    });
    OnUpdate(cmd::ViewToolbar, [this](CmdUI& ui) {
        ui.Enable(!m_toolBars.empty());
        ui.SetCheck(!m_toolBars.empty() && m_toolBars.front()->isVisible() ? 1 : 0);
    });
    OnCommand(cmd::ViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    OnUpdate(cmd::ViewStatusBar, [this](CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(statusBar()->isVisible() ? 1 : 0);
    });
}

CFrame::~CFrame() = default;

void CFrame::BuildFromTables(const FrameTables& tables)
{
    if (m_built)
        return;
    m_built = true;
    CCommandManager& commands = CApplication::Instance()->Commands();
    commands.AddStrings(tables.strings);
    commands.FillMenuBar(menuBar(), tables.menu);
    OnMenuBarBuilt();
    for (const ToolBarSpec& spec : tables.toolBars) {
        QToolBar* bar = MakeToolBar(spec);
        addToolBar(bar);
        // QMainWindow's saveState and restoreState tell tool bars apart by object name, so it has
        // to be unique and stay the same between runs. Id 5 gives "ToolBar5".
        bar->setObjectName(QString("ToolBar%1").arg(spec.id));
        bar->setIconSize(QSize(16, 16));
        commands.FillToolBar(bar, spec);
        m_toolBars.push_back(bar);
        m_toolBarsById[spec.id] = bar;
    }
    commands.AddAccelerators(this, tables.accelerators);

    std::vector<StatusPane> panes = tables.statusPanes;
    // Pane 0 must exist, because status tips and the idle message are shown there.
    if (panes.empty())
        panes.push_back({});
    for (std::size_t index = 0; index < panes.size(); ++index) {
        auto* label = new QLabel(QString::fromStdString(panes[index].initialText));
        if (index == 0) {
            // Stretch 1 gives pane 0 the free width. The other panes are permanent widgets at the
            // right end, at least as wide as their sample text plus 8: a sample of 40 pixels gives
            // 48.
            statusBar()->addWidget(label, 1);
        } else {
            label->setAlignment(Qt::AlignCenter);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            const int width = label->fontMetrics().horizontalAdvance(QString::fromStdString(panes[index].sampleText));
            label->setMinimumWidth(width + 8);
            statusBar()->addPermanentWidget(label);
        }
        m_panes.push_back(label);
    }
    SetStatusText(0, {});
}

QToolBar* CFrame::MakeToolBar(const ToolBarSpec& spec)
{
    return new QToolBar(QString::fromStdString(spec.title), this);
}

QToolBar* CFrame::ToolBar(int id) const
{
    const auto it = m_toolBarsById.find(id);
    return it == m_toolBarsById.end() ? nullptr : it->second;
}

QString CFrame::StatusText(int pane) const
{
    if (pane < 0 || pane >= StatusPaneCount())
        return {};
    return m_panes[pane]->text();
}

void CFrame::SetStatusText(int pane, const QString& text)
{
    if (pane < 0 || pane >= StatusPaneCount())
        return;
    // An empty text clears the other panes but brings pane 0 back to the idle message.
    m_panes[pane]->setText(pane == 0 && text.isEmpty() ? QString(kIdleMessage) : text);
}

bool CFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip && !m_panes.empty()) {
        SetStatusText(0, static_cast<QStatusTipEvent*>(event)->tip());
        // Stops here because QMainWindow would show the tip as a temporary status bar message,
        // which hides the ordinary widgets such as pane 0.
        return true;
    }
    return QMainWindow::event(event);
}

}  // namespace platform
