// The panes, toolbars, plot and kept state of the main dialog on the real
// solver, off screen.

#include "debugger/core/DebugPlot.h"
#include "debugger/core/DebuggerState.h"
#include "debugger/ui/DebugPlotDoc.h"
#include "debugger/ui/DebugPlotView.h"
#include "debugger/ui/DebuggerDlg.h"
#include "debugger/ui/VarGridCtrl.h"
#include "utils/SettingsStore.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace debugger;

// Every dialog of this program writes its state into a folder of its own.
class ConfigFolder : public testing::Environment {
public:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("debugger-config-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // Set once before the first test and never put back, so the whole process keeps its
        // settings here. The pid in the folder's name separates processes that run at the same
        // time.
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // tear down.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

private:
    fs::path m_dir;
};
// The initializer registers the environment before main runs the tests. Google Test then owns the
// object and deletes it, so nothing here may.
const testing::Environment* const configFolder = testing::AddGlobalTestEnvironment(new ConfigFolder);

// Each test starts with a fresh copy of one problem and no kept state. The problem's path is the
// same for every test in the process, and the state is kept by that path.
class DebuggerPanes : public testing::Test {
protected:
    void SetUp() override
    {
        m_work = fs::temp_directory_path() / ("debugger-panes-" + std::to_string(::getpid()));
        fs::create_directories(m_work);
        fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", m_work / "rc_lowpass.prb",
                      fs::copy_options::overwrite_existing);
        // Without this, the tabs, tiling and shown variables that one test leaves on closing would
        // open in the next one.
        utils::DeleteRegistryTree(DebuggerStateKey);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_work, ignored);
    }
    // Gives null when the solver does not start, so each caller asserts the result first. A test
    // may call it again on the same problem to see what the last dialog kept.
    std::unique_ptr<CDebuggerDlg> Open()
    {
        auto dialog = std::make_unique<CDebuggerDlg>(std::vector<std::string>{
            SOLVER_PROGRAM, (m_work / "rc_lowpass.prb").string(), "-o", (m_work / "rc.o").string(), "-m",
            std::string(MORVEX_SOURCE_DIR) + "/examples", "--hidden", "--debug"});
        if (!dialog->Start())
            return nullptr;
        dialog->show();
        return dialog;
    }
    // Counts buttons only. In the run bar the separator is action 4, so index 4 here is action 5,
    // the first tile button. An index out of range throws from at() and fails the test.
    static QAction* Button(QToolBar* bar, int index)
    {
        std::vector<QAction*> buttons;
        for (QAction* action : bar->actions())
            if (!action->isSeparator())
                buttons.push_back(action);
        return buttons.at(static_cast<std::size_t>(index));
    }

    fs::path m_work;
};

TEST_F(DebuggerPanes, TabsTilesAndThePlotToolbar)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    QToolBar* runBar = dialog->findChildren<QToolBar*>().at(0);
    // Seven buttons with their tips, a separator before the fifth.
    const char* const tips[] = {"One iteration ahead", "One step ahead", "Run", "Stop", "Tile verticaly",
                                "Tile horizontaly", "Tile horizontaly and verticaly"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Button(runBar, i)->toolTip().toStdString(), tips[i]);
    // This reads the raw action list, where separators count, unlike Button().
    EXPECT_TRUE(runBar->actions().at(4)->isSeparator());

    // One pane: a page chosen in pane 1 stays hidden.
    dialog->GetTabControl(1)->setCurrentIndex(TabStatistics);
    EXPECT_TRUE(dialog->Grid(IDC_VARIABLES)->isVisible());
    EXPECT_FALSE(dialog->Grid(IDC_STATISTICS)->isVisible());
    EXPECT_FALSE(dialog->PlotToolbar()->isVisible());
    dialog->GetTabControl(0)->setCurrentIndex(TabPlots);
    EXPECT_TRUE(dialog->PlotView()->isVisible());
    EXPECT_TRUE(dialog->PlotToolbar()->isVisible());
    EXPECT_FALSE(dialog->Grid(IDC_VARIABLES)->isVisible());

    // Side by side, then the same button back to one pane.
    dialog->OnTileVertically();
    EXPECT_EQ(dialog->VisualMode(), ModeSideBySide);
    EXPECT_TRUE(Button(runBar, 4)->isChecked());
    // The page was chosen in pane 1 while that pane was hidden; the choice was kept and shows as
    // soon as the pane does.
    EXPECT_TRUE(dialog->Grid(IDC_STATISTICS)->isVisible());
    EXPECT_LT(dialog->PlotView()->geometry().right(), dialog->Grid(IDC_STATISTICS)->geometry().left());
    dialog->OnTileHorizontally();
    // One tiling replaces the other directly, without a step back to one pane, and only the button
    // of the current mode stays checked.
    EXPECT_EQ(dialog->VisualMode(), ModeStacked);
    EXPECT_FALSE(Button(runBar, 4)->isChecked());
    EXPECT_TRUE(Button(runBar, 5)->isChecked());
    EXPECT_LT(dialog->PlotView()->geometry().bottom(), dialog->Grid(IDC_STATISTICS)->geometry().top());
    dialog->OnTileHorizontally();
    EXPECT_EQ(dialog->VisualMode(), ModeOnePane);
    EXPECT_FALSE(Button(runBar, 5)->isChecked());
    EXPECT_FALSE(dialog->Grid(IDC_STATISTICS)->isVisible());

    // The same page in two panes: the later one holds it.
    dialog->OnTileBoth();
    dialog->GetTabControl(2)->setCurrentIndex(TabPlots);
    // Pane 0 still has the plot page selected as well, so the view's place tells which pane won.
    // geometry() is relative to the parent, so the comparison needs the view and the pane to share
    // one.
    const QRect pane2 = dialog->GetTabControl(2)->parentWidget()->geometry();
    EXPECT_TRUE(pane2.contains(dialog->PlotView()->geometry()));

    // Growing the dialog moves the toolbars down and the time label with both.
    dialog->OnTileBoth();
    const QPoint bar = runBar->pos();
    QWidget* time = dialog->GetDlgItem(IDC_TIME);
    const QPoint label = time->pos();
    dialog->resize(dialog->width() + 40, dialog->height() + 30);
    QApplication::processEvents();
    // The bar keeps its distance to the bottom edge only, so 40 more in width does not move it;
    // the label keeps its distance to the right edge too.
    EXPECT_EQ(runBar->pos(), bar + QPoint(0, 30));
    EXPECT_EQ(time->pos(), label + QPoint(40, 30));
    dialog->close();
}

TEST_F(DebuggerPanes, PlotMessagesChooserAndYButtons)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    dialog->GetTabControl(0)->setCurrentIndex(TabPlots);
    CDebugPlotView* plot = dialog->PlotView();
    EXPECT_EQ(plot->Message(), "There is nothing to plot");
    // Two steps are needed: the first keeps the time, and its sample replaces the one from the
    // start. Only the second step gives a second point to draw.
    dialog->OnOneStep();
    dialog->OnOneStep();
    EXPECT_EQ(plot->Message(), "");
    // Index 0 is the time, so 1 is the first primary, shown without anyone ticking it.
    EXPECT_EQ(plot->Shown(), std::vector<int>{1});
    // Only on request. The second OnTileBoth returns to one pane, and pane 0 keeps the plot page,
    // so the checks below hold with or without the picture.
    if (const char* shot = std::getenv("DEBUGGER_PANES_SCREENSHOT")) {
        for (int i = 0; i < 30; ++i)
            dialog->OnOneStep();
        dialog->OnTileBoth();
        dialog->GetTabControl(1)->setCurrentIndex(TabPrimaries);
        dialog->GetTabControl(2)->setCurrentIndex(TabStatistics);
        dialog->GetTabControl(3)->setCurrentIndex(TabUserVars);
        dialog->resize(900, 600);
        QApplication::processEvents();
        dialog->grab().save(shot);
        dialog->OnTileBoth();
    }

    // The chooser: one row per primary, its bottom on the toolbar's top.
    std::unique_ptr<CVarGridCtrl> chooser(dialog->MakeChooser());
    ASSERT_TRUE(chooser);
    const int rows = chooser->Model().RowCount();
    EXPECT_EQ(rows, dialog->Pages().Primaries().RowCount());
    // QRect::bottom() is top + height - 1. A chooser at y 200 and 60 high has its bottom at 259,
    // so the toolbar must begin at 260. Both values are in screen coordinates, as the chooser is a
    // window of its own.
    EXPECT_EQ(chooser->geometry().bottom() + 1, dialog->PlotToolbar()->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(chooser->height(), ChooserHeight(static_cast<std::size_t>(rows), chooser->Model().RowHeight()));
    EXPECT_TRUE(chooser->Model().FirstRow()->checked);
    chooser.reset();

    // The real chooser: a click on the second row ticks it, Escape ends it.
    QTimer::singleShot(0, [] {
        // The popup is made inside OnChooseVariables, so the test holds no pointer to it and looks
        // for it among the visible top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* popup = qobject_cast<CVarGridCtrl*>(top);
            if (!popup || !popup->isVisible())
                continue;
            const int rowHeight = popup->Model().RowHeight();
            // The y is the middle of the second row: with rows of 18 pixels, 18 + 9 = 27, between
            // 18 and 35.
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, QPoint(8, rowHeight + rowHeight / 2));
            QTest::keyClick(popup, Qt::Key_Escape);
        }
    });
    // The timer set above can fire only in an event loop, and the one that runs it is inside this
    // call. It must therefore be set before the call, which returns after Escape has closed the
    // popup.
    dialog->OnChooseVariables();
    EXPECT_EQ(plot->Shown(), (std::vector<int>{1, 2}));
    // Escape ended the chooser only.
    EXPECT_TRUE(dialog->isVisible());
    dialog->OnToggleShownVariable(2);

    dialog->OnToggleShownVariable(1);
    EXPECT_EQ(plot->Message(), "Select variables to plot");
    // The count includes the time, so more than 2 means at least two primaries. Ticking 2 before 1
    // shows that the list is in index order, not in the order of the clicks. Both branches leave
    // variable 1 shown; with none, the next check would get the message about selecting variables
    // instead of the one about size.
    if (dialog->PlotDoc()->Plot()->variables.size() > 2) {
        dialog->OnToggleShownVariable(2);
        dialog->OnToggleShownVariable(1);
        EXPECT_EQ(plot->Shown(), (std::vector<int>{1, 2}));
    } else {
        dialog->OnToggleShownVariable(1);
    }
    plot->resize(40, 30);
    EXPECT_EQ(plot->Message(), "Plot area too small");

    // Multiple y axes disable and release the common-y button.
    QToolBar* plotBar = dialog->PlotToolbar();
    dialog->OnCommonY();
    EXPECT_TRUE(Button(plotBar, 2)->isChecked());
    dialog->OnMultipleY();
    EXPECT_TRUE(Button(plotBar, 1)->isChecked());
    EXPECT_FALSE(Button(plotBar, 2)->isChecked());
    EXPECT_FALSE(Button(plotBar, 2)->isEnabled());
    // The common-y choice outlives the multiple axes: its button is checked again without another
    // OnCommonY.
    dialog->OnMultipleY();
    EXPECT_TRUE(Button(plotBar, 2)->isChecked());
    EXPECT_TRUE(Button(plotBar, 2)->isEnabled());
    dialog->close();
}

// Twenty primaries make a chooser of 100 pixels that scrolls.
TEST(DebuggerChooser, TwentyRowsScroll)
{
    CVarGridCtrl chooser(0, VGS_CHECKBOXES | VGS_POPUP);
    chooser.AddColumn("", 0);
    for (int i = 1; i <= 20; ++i)
        chooser.Model().AppendRow(MakeCheckRow(i == 3, i, "p" + std::to_string(i)));
    const int height = ChooserHeight(20, chooser.Model().RowHeight());
    // Twenty rows in 100 pixels would leave 5 for each, so this height is a limit and not the sum
    // of the rows.
    EXPECT_EQ(height, 100);
    chooser.resize(100, height);
    chooser.show();
    chooser.Refresh();
    EXPECT_GT(chooser.verticalScrollBar()->maximum(), 0);
}

// Three dialogs follow one another on the same problem. The first keeps its state on closing, the
// second must open with it, and the third opens on values damaged by hand. The inner blocks end
// each dialog before the next one starts.
TEST_F(DebuggerPanes, StateIsKeptPerProblem)
{
    {
        auto dialog = Open();
        ASSERT_TRUE(dialog);
        dialog->GetTabControl(1)->setCurrentIndex(TabUserVars);
        dialog->GetTabControl(0)->setCurrentIndex(TabPlots);
        dialog->OnTileHorizontally();
        dialog->Grid(IDC_VARIABLES)->Model().SetCurrentCell(dialog->Pages().Variables().FirstRow()->next);
        // The double click puts the second variable on the user variables page, which is the one
        // row expected after reopening.
        dialog->Grid(IDC_VARIABLES)->Model().DoubleClick();
        // Variable 1 is shown by default, so this toggle leaves the shown list empty.
        dialog->OnToggleShownVariable(1);
        dialog->resize(720, 470);
        QApplication::processEvents();
        dialog->close();
    }
    {
        // Stored by hand: tabs and mode out of range, a name twice and one unknown.
        const std::string section = std::string(DebuggerStateKey) + "\\" + ProblemSection((m_work / "rc_lowpass.prb").string());
        const std::optional<DebuggerState> kept = LoadDebuggerState((m_work / "rc_lowpass.prb").string());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->visualMode, ModeStacked);
        EXPECT_EQ(kept->dependents, "");
        auto dialog = Open();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->VisualMode(), ModeStacked);
        EXPECT_EQ(dialog->GetTabControl(0)->currentIndex(), TabPlots);
        EXPECT_EQ(dialog->GetTabControl(1)->currentIndex(), TabUserVars);
        EXPECT_EQ(dialog->Pages().UserVars().RowCount(), 1);
        // A kept list with nothing in it must stay distinct from no kept list, or the default of
        // variable 1 would come back.
        EXPECT_TRUE(dialog->PlotView()->Shown().empty());
        EXPECT_EQ(dialog->size(), QSize(720, 470));
        dialog->close();
        // The writes must follow close(), which saves the dialog's own state to the same section
        // and would overwrite them.
        utils::WriteRegistryString(section, "Placement", "1,[-1,-1],[10,20,x");
        utils::WriteRegistryDword(section, "Tab1", 9);
        utils::WriteRegistryDword(section, "VisualMode", static_cast<std::uint32_t>(-1));
        // The count says how many of the numbered names below are read.
        utils::WriteRegistryDword(section, "UserVars", 3);
        utils::WriteRegistryString(section, "UserVar1", "out");
        utils::WriteRegistryString(section, "UserVar2", "nowhere");
        utils::WriteRegistryString(section, "UserVar3", "out");
        utils::WriteRegistryString(section, "Dependents", "2,0,99");
    }
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // Tab1 belongs to pane 0, as the stored names count from 1. The 9 ends at the user variables,
    // not at the variables page that a fresh dialog shows.
    EXPECT_EQ(dialog->GetTabControl(0)->currentIndex(), TabUserVars);
    EXPECT_EQ(dialog->VisualMode(), ModeOnePane);
    // An unreadable placement leaves the window as it opens.
    EXPECT_EQ(dialog->size(), dialog->minimumSize());
    // Of the three names, the unknown one is dropped and the repeated one is taken once.
    ASSERT_EQ(dialog->Pages().UserVars().RowCount(), 1);
    EXPECT_EQ(dialog->Pages().UserVars().FirstRow()->GetName(), "out");
    // From "2,0,99" only 2 remains: 0 is the time and 99 is past the end. With a single primary,
    // index 2 does not exist either, so the check applies only with more.
    if (dialog->PlotDoc()->Plot()->variables.size() > 2) {
        EXPECT_EQ(dialog->PlotView()->Shown(), std::vector<int>{2});
    }
    dialog->close();
}

}  // namespace
