// The debugger's plot window off screen: its checks in their order, ticks,
// zoom by a dragged rectangle and the full view on the right button, the
// cursor without the focus, the shown list and the toolbar on the real
// solver, and drawing while the worker appends samples.

#include "debugger/core/DebugPlot.h"
#include "debugger/core/DebuggerState.h"
#include "debugger/ui/DebugPlotDoc.h"
#include "debugger/ui/DebugPlotView.h"
#include "debugger/ui/DebuggerDlg.h"
#include "utils/SettingsStore.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace debugger;

// A document of time and three primaries with its window, as the dialog
// makes them; samples go in as a refresh brings them.
struct PlotWindow {
    explicit PlotWindow(QSize size = QSize(420, 300))
    {
        data.series.resize(4);
        document.MakePlot({"time", "a", "b", "c"});
        document.AddView(&view);
        view.OnInitialUpdate();
        view.resize(size);
        view.show();
    }
    // Times from first on in steps of 0.1.
    void AddSamples(int count, double first = 0.0)
    {
        for (int i = 0; i < count; ++i) {
            const double t = first + 0.1 * (data.series[0].values.size());
            data.series[0].Add(t);
            for (std::size_t k = 1; k < data.series.size(); ++k)
                data.series[k].Add(std::sin(t * static_cast<double>(k)) * static_cast<double>(k));
        }
        Refresh();
    }
    void Refresh()
    {
        UpdatePlotVariables(data, *document.Plot());
        document.UpdatePlotViews();
    }
    vexdesk::PlotViewState& Settings() { return *view.DisplaySettings(); }

    PlotData data;
    CDebugPlotDoc document;
    CDebugPlotView view;
};

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(DebugPlotWindow, ChecksInTheirOrder)
{
    struct Case {
        const char* name;
        int samples;
        std::vector<int> shown;
        bool logX;
        QSize size;
        const char* message;
    };
    const QSize small(40, 30);
    const Case cases[] = {
        {"right after the start", 1, {1}, false, QSize(420, 300), "There is nothing to plot"},
        {"every variable unticked", 5, {}, false, QSize(420, 300), "Select variables to plot"},
        {"log x over time from 0", 5, {1}, true, QSize(420, 300), "Invalid log scale"},
        {"log x before everything", 1, {}, true, small, "Invalid log scale"},
        {"no variable before one sample", 1, {}, false, small, "Select variables to plot"},
        {"one sample before the size", 1, {1}, false, small, "There is nothing to plot"},
        {"too small a window", 5, {1, 2}, false, small, "Plot area too small"},
        {"drawn", 5, {1, 2}, false, QSize(420, 300), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotWindow window(c.size);
        window.AddSamples(c.samples);
        window.view.SetShown(c.shown);
        if (c.logX)
            window.view.ExecuteCommand(ID_PLOT_LOG_X);
        EXPECT_EQ(window.view.Message(), c.message);
    }
}

TEST(DebugPlotWindow, TicksZoomByRectangleAndFullViewOnTheRightButton)
{
    PlotWindow window;
    window.AddSamples(60);
    window.view.SetShown({1, 2});
    ASSERT_EQ(window.view.Message(), "");
    vexdesk::PlotViewState& s = window.Settings();
    // Ticks along the axes, not only the two ends.
    EXPECT_GE(s.xAxis.TickCount(), 3);
    ASSERT_FALSE(s.yAxes.empty());
    for (const vexdesk::AxisScale& axis : s.yAxes)
        EXPECT_GE(axis.TickCount(), 3);
    // One area that both curves share.
    ASSERT_EQ(s.curveAreaRects.size(), 2u);
    EXPECT_EQ(s.curveAreaRects[0], s.curveAreaRects[1]);
    const gdc::Rect area = s.curveAreaRects[0];
    const vexdesk::PlotRange full = s.XRange();

    // A rectangle over the middle half narrows the time.
    const QPoint from(area.left + area.Width() / 4, area.top + 4);
    const QPoint to(area.left + area.Width() * 3 / 4, area.bottom - 4);
    SendMouse(&window.view, QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
    SendMouse(&window.view, QEvent::MouseMove, Qt::NoButton, to, Qt::LeftButton);
    SendMouse(&window.view, QEvent::MouseButtonRelease, Qt::LeftButton, to, Qt::NoButton);
    EXPECT_EQ(s.zoomIndex, 1);
    EXPECT_GT(s.XRange().min, full.min);
    EXPECT_LT(s.XRange().max, full.max);

    // New samples leave the zoom as it is.
    window.AddSamples(10);
    ASSERT_EQ(window.view.Message(), "");
    EXPECT_LT(window.Settings().XRange().max, full.max);

    // The right button is the full view, which then follows the samples; no
    // menu comes with it.
    const QPoint middle(area.left + area.Width() / 2, area.top + area.Height() / 2);
    SendMouse(&window.view, QEvent::MouseButtonPress, Qt::RightButton, middle, Qt::RightButton);
    SendMouse(&window.view, QEvent::MouseButtonRelease, Qt::RightButton, middle, Qt::NoButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, middle, window.view.mapToGlobal(middle));
    menu.ignore();
    QApplication::sendEvent(&window.view, &menu);
    EXPECT_TRUE(menu.isAccepted());
    EXPECT_EQ(window.view.Message(), "");
    EXPECT_EQ(window.Settings().XRange().min, full.min);
    EXPECT_EQ(window.Settings().XRange().max, window.data.series[0].maximum);
    window.AddSamples(5);
    ASSERT_EQ(window.view.Message(), "");
    EXPECT_EQ(window.Settings().XRange().max, window.data.series[0].maximum);
}

// The grids beside it keep the focus; the cursor marks follow the mouse
// over the plot all the same.
TEST(DebugPlotWindow, TheCursorFollowsTheMouseWithoutTheFocus)
{
    PlotWindow window;
    window.AddSamples(30);
    ASSERT_EQ(window.view.Message(), "");
    ASSERT_FALSE(window.view.hasFocus());
    const gdc::Rect area = window.Settings().curveAreaRects.at(0);
    const QImage before = window.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(before, window.view.PlotBitmap().convertToFormat(QImage::Format_RGB32));
    SendMouse(&window.view, QEvent::MouseMove, Qt::NoButton, QPoint(area.left + 30, area.top + 20), Qt::NoButton);
    const QImage after = window.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(after, before);
}

// A sample at the time of the last one replaces it in the drawn copy too.
TEST(DebugPlotWindow, EqualTimesKeepOnePointPerVariable)
{
    PlotWindow window;
    window.AddSamples(3);
    const vexdesk::CPlot& plot = *window.document.Plot();
    EXPECT_EQ(plot.variables[1]->values, window.data.series[1].values);
    for (PlotSeries& series : window.data.series)
        series.RemoveLast();
    window.data.series[0].Add(0.2);
    window.data.series[1].Add(99);
    for (std::size_t k = 2; k < window.data.series.size(); ++k)
        window.data.series[k].Add(0);
    window.Refresh();
    EXPECT_EQ(plot.variables[0]->values, (std::vector<double>{0.0, 0.1, 0.2}));
    EXPECT_EQ(plot.variables[1]->values.back(), 99);
    EXPECT_EQ(plot.variables[1]->range.max, 99);
    for (const auto& variable : plot.variables)
        EXPECT_EQ(variable->values.size(), 3u);
    EXPECT_EQ(window.view.Message(), "");
}

// The dialog on a problem with three primaries, each test in a fresh folder
// and settings store.
class DebugPlotDialog : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        m_work = fs::temp_directory_path() /
                 ("debugger-plot-" + std::to_string(::getpid()) + "-" + test->name());
        fs::remove_all(m_work);
        fs::create_directories(m_work / "config");
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            m_config = config;
        setenv("XDG_CONFIG_HOME", (m_work / "config").c_str(), 1);
        utils::DeleteRegistryTree(DebuggerStateKey);
    }
    void TearDown() override
    {
        if (m_config)
            setenv("XDG_CONFIG_HOME", m_config->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        fs::remove_all(m_work, ignored);
    }
    // Two RC stages; end time as given.
    std::unique_ptr<CDebuggerDlg> Open(const std::string& end = "10m")
    {
        std::ofstream(m_work / "two.prb") << "*SYSTEM;\nE1 in = sin(1000*time);\nR1 in, a = 1k;\nC1 a = 1u;\n"
                                             "R2 a, b = 1k;\nC2 b = 1u;\n*TR;\nTR 0 "
                                          << end << ";\nPRINT V.C2;\nRUN;\n*END;\n";
        auto dialog = std::make_unique<CDebuggerDlg>(std::vector<std::string>{
            SOLVER_PROGRAM, (m_work / "two.prb").string(), "-o", (m_work / "two.o").string(), "--hidden", "--debug"});
        if (!dialog->Start())
            return nullptr;
        dialog->GetTabControl(0)->setCurrentIndex(TabPlots);
        dialog->resize(640, 420);
        dialog->show();
        return dialog;
    }
    static QAction* PlotButton(CDebuggerDlg& dialog, int index) { return dialog.PlotToolbar()->actions().at(index); }

    fs::path m_work;
    std::optional<std::string> m_config;
};

TEST_F(DebugPlotDialog, ShownListMessagesAndToolbarStates)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    CDebugPlotView& view = *dialog->PlotView();
    ASSERT_GE(dialog->PlotDoc()->Plot()->variables.size(), 4u);
    // One sample after the start; the first step keeps the time.
    EXPECT_EQ(view.Message(), "There is nothing to plot");
    dialog->OnOneStep();
    EXPECT_EQ(dialog->PlotDoc()->Plot()->variables[0]->values.size(), 1u);
    EXPECT_EQ(view.Message(), "There is nothing to plot");
    dialog->OnOneStep();
    EXPECT_EQ(view.Message(), "");
    EXPECT_EQ(view.Shown(), std::vector<int>{1});

    dialog->OnToggleShownVariable(1);
    EXPECT_EQ(view.Message(), "Select variables to plot");
    for (const int k : {3, 1, 2})
        dialog->OnToggleShownVariable(k);
    EXPECT_EQ(view.Shown(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view.Message(), "");

    // Multiple y: one axis per variable, common y disabled and released;
    // back to one axis, common y shows its flag again.
    dialog->OnCommonY();
    EXPECT_TRUE(view.CommonY());
    EXPECT_TRUE(PlotButton(*dialog, 2)->isChecked());
    dialog->OnMultipleY();
    EXPECT_TRUE(PlotButton(*dialog, 1)->isChecked());
    EXPECT_FALSE(PlotButton(*dialog, 2)->isChecked());
    EXPECT_FALSE(PlotButton(*dialog, 2)->isEnabled());
    EXPECT_EQ(view.Message(), "");
    const std::vector<gdc::Rect> bands = view.DisplaySettings()->curveAreaRects;
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_LT(bands[0].bottom, bands[1].top);
    EXPECT_LT(bands[1].bottom, bands[2].top);
    dialog->OnMultipleY();
    EXPECT_FALSE(PlotButton(*dialog, 1)->isChecked());
    EXPECT_TRUE(PlotButton(*dialog, 2)->isChecked());
    EXPECT_TRUE(PlotButton(*dialog, 2)->isEnabled());
    EXPECT_EQ(view.Message(), "");
    const std::vector<gdc::Rect> shared = view.DisplaySettings()->curveAreaRects;
    ASSERT_EQ(shared.size(), 3u);
    EXPECT_EQ(shared[0], shared[2]);
    dialog->OnCommonY();
    EXPECT_FALSE(PlotButton(*dialog, 2)->isChecked());
    dialog->close();
}

// The worker appends while the window draws again and again: the window
// only ever sees the copy the last refresh made, whole.
TEST_F(DebugPlotDialog, DrawingDuringARunReadsOnlyTheRefreshedCopy)
{
    // 100,000 steps, six to a period of the sine: a run the timer refreshes
    // many times.
    auto dialog = Open("100");
    ASSERT_TRUE(dialog);
    CDebugPlotView& view = *dialog->PlotView();
    dialog->OnToggleShownVariable(2);
    dialog->OnOneStep();
    dialog->OnOneStep();
    const vexdesk::CPlot& plot = *dialog->PlotDoc()->Plot();
    const std::size_t before = plot.variables[0]->values.size();
    dialog->OnRun();
    ASSERT_TRUE(dialog->IsRunning());
    int draws = 0;
    int refreshes = 0;
    std::size_t seen = before;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Until the timer has brought new samples three times, and at least 200
    // drawings.
    while ((draws < 200 || refreshes < 3) && dialog->IsRunning() && std::chrono::steady_clock::now() < limit) {
        view.RebuildPlotBitmap();
        ++draws;
        for (const auto& variable : plot.variables)
            ASSERT_EQ(variable->values.size(), plot.variables[0]->values.size());
        QApplication::processEvents();
        if (plot.variables[0]->values.size() != seen) {
            seen = plot.variables[0]->values.size();
            ++refreshes;
        }
    }
    EXPECT_GE(refreshes, 3);
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_GT(plot.variables[0]->values.size(), before);
    dialog->OnStop();
    ASSERT_FALSE(dialog->IsRunning());
    EXPECT_EQ(view.Message(), "");
    // After the stop the copy holds every sample the worker took.
    EXPECT_EQ(plot.variables[0]->values, dialog->Pages().Plot().series[0].values);
    dialog->close();
}

}  // namespace
