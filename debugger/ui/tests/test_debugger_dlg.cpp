// The main dialog in this process on the real solver: the pages it fills,
// Enter during a run, and the run's end.

#include "debugger/ui/AboutDlg.h"
#include "debugger/ui/DebuggerDlg.h"
#include "debugger/ui/DebugPlotDoc.h"
#include "debugger/ui/VarGridCtrl.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "utils/MessageSink.h"

namespace {

namespace fs = std::filesystem;
using namespace debugger;

TEST(DebuggerDlg, EnterStepsWhenIdleAndDoesNothingDuringARun)
{
    const fs::path work = fs::temp_directory_path() / ("debugger-dlg-" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", work / "rc_lowpass.prb",
                  fs::copy_options::overwrite_existing);
    {
        CDebuggerDlg dialog({SOLVER_PROGRAM, (work / "rc_lowpass.prb").string(), "-o", (work / "rc.o").string(),
                             "-m", std::string(MORVEX_SOURCE_DIR) + "/examples", "--hidden", "--debug"});
        ASSERT_TRUE(dialog.Start());
        dialog.resize(700, 500);
        dialog.show();
        auto* time = dialog.findChild<QLabel*>();
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->text().toStdString(), "time = 1e-07");
        EXPECT_EQ(dialog.Grid(IDC_VARIABLES)->Model().RowCount(), 9);

        // Two steps: the first only starts the solution.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(time->text().toStdString(), "time = 3.23607e-07");
        EXPECT_TRUE(dialog.isVisible());

        dialog.OnRun();
        EXPECT_TRUE(dialog.IsRunning());
        EXPECT_FALSE(dialog.Grid(IDC_VARIABLES)->isEnabled());
        EXPECT_TRUE(dialog.Grid(IDC_USERVARS)->isEnabled());
        const std::string before = time->text().toStdString();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(time->text().toStdString(), before);
        // The bound only ends a hang: the solver may run slowly on a busy machine.
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.IsRunning(); }, 60000));
        EXPECT_TRUE(dialog.Grid(IDC_VARIABLES)->isEnabled());
        // The pages show the end of the solution, not the last timed refresh.
        EXPECT_EQ(time->text().toStdString(), "time = 0.01");
        EXPECT_EQ(dialog.Pages().Statistics().FirstRow()->GetValue(), "93");
        EXPECT_TRUE(dialog.SolutionEnded());
        const auto* status = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_STATUS));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text().toStdString(), RunEndedText);
        EXPECT_TRUE(status->isVisible());
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->width());

        // After the end a step changes nothing and the status stays.
        dialog.OnOneStep();
        EXPECT_EQ(time->text().toStdString(), "time = 0.01");
        EXPECT_EQ(status->text().toStdString(), RunEndedText);
        dialog.OnRun();
        EXPECT_FALSE(dialog.IsRunning());
        if (const char* shot = std::getenv("DEBUGGER_SCREENSHOT"))
            dialog.grab().save(shot);
        const pid_t solver = dialog.SolverId();
        ASSERT_GT(solver, 0);
        // Escape is the dialog's cancel: the solver is told to exit and waited for.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.ExitCode(), ExitNormal);
        EXPECT_NE(::kill(solver, 0), 0);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

// Stopped in the middle, the pages show where the solver stopped, not the last
// timed refresh; the solution goes on at the next step.
TEST(DebuggerDlg, StopShowsWhereTheSolverStopped)
{
    const fs::path work = fs::temp_directory_path() / ("debugger-stop-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // A source that never settles: 10^5 steps, a run that outlasts a refresh.
    std::ofstream(work / "ring.prb") << "*SYSTEM;\nE1 in = sin(10000*time);\nR1 in, out = 1k;\nC1 out = 1u;\n"
                                        "*TR;\nTR 0 10;\nPRINT V.C1;\nRUN;\n*END;\n";
    {
        CDebuggerDlg dialog({SOLVER_PROGRAM, (work / "ring.prb").string(), "-o", (work / "ring.o").string(),
                             "--hidden", "--debug"});
        ASSERT_TRUE(dialog.Start());
        dialog.show();
        auto* time = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_TIME));
        ASSERT_NE(time, nullptr);
        dialog.OnOneStep();
        dialog.OnOneStep();
        const QString before = time->text();
        dialog.OnRun();
        // Until a timed refresh has shown the run moving.
        for (int i = 0; i < 1000 && time->text() == before && dialog.IsRunning(); ++i)
            QTest::qWait(20);
        ASSERT_TRUE(dialog.IsRunning());
        dialog.OnStop();
        ASSERT_FALSE(dialog.IsRunning());
        const CDebugPages& pages = dialog.Pages();
        EXPECT_EQ(time->text().toStdString(), "time = " + pages.TimeText());
        // The plot window's copy reached the stop too.
        ASSERT_TRUE(dialog.PlotDoc() && dialog.PlotDoc()->Plot());
        const vexdesk::CPlot& plot = *dialog.PlotDoc()->Plot();
        ASSERT_FALSE(plot.variables[0]->values.empty());
        EXPECT_EQ(plot.variables[0]->values.back(), ParseTime(pages.TimeText()));
        EXPECT_FALSE(dialog.SolutionEnded());
        EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_STATUS))->text().toStdString(), "");
        const QString stopped = time->text();
        dialog.OnOneStep();
        EXPECT_NE(time->text(), stopped);
        dialog.close();
        EXPECT_EQ(dialog.ExitCode(), ExitNormal);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

// A solver that has gone ends the program at the next step, with its reason.
TEST(DebuggerDlg, ALostSolverEndsTheProgramAtTheNextStep)
{
    const fs::path work = fs::temp_directory_path() / ("debugger-lost-" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", work / "rc_lowpass.prb",
                  fs::copy_options::overwrite_existing);
    std::vector<std::string> boxes;
    const utils::MessageSink old = utils::SetMessageSink([&boxes](const std::string& text, unsigned, unsigned) {
        boxes.push_back(text);
        return 1;
    });
    {
        CDebuggerDlg dialog({SOLVER_PROGRAM, (work / "rc_lowpass.prb").string(), "-o", (work / "rc.o").string(),
                             "-m", std::string(MORVEX_SOURCE_DIR) + "/examples", "--hidden", "--debug"});
        ASSERT_TRUE(dialog.Start());
        dialog.show();
        ::kill(dialog.SolverId(), SIGKILL);
        dialog.OnOneStep();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.ExitCode(), ExitFailed);
        EXPECT_EQ(dialog.SolverId(), 0);
    }
    utils::SetMessageSink(old);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Failed to receive data: Connection reset by peer");
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

// A close while the run ends waits for the worker, then tells the solver to exit.
TEST(DebuggerDlg, ClosingDuringARunEndsTheRunAndTheSolver)
{
    const fs::path work = fs::temp_directory_path() / ("debugger-close-" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", work / "rc_lowpass.prb",
                  fs::copy_options::overwrite_existing);
    for (const bool whileStopping : {false, true}) {
        SCOPED_TRACE(whileStopping ? "while stopping" : "while running");
        CDebuggerDlg dialog({SOLVER_PROGRAM, (work / "rc_lowpass.prb").string(), "-o", (work / "rc.o").string(),
                             "-m", std::string(MORVEX_SOURCE_DIR) + "/examples", "--hidden", "--debug"});
        ASSERT_TRUE(dialog.Start());
        dialog.show();
        const pid_t solver = dialog.SolverId();
        dialog.OnRun();
        if (whileStopping) {
            QMetaObject::invokeMethod(&dialog, [&dialog] { dialog.close(); }, Qt::QueuedConnection);
            dialog.OnStop();
            QApplication::processEvents();
        } else {
            dialog.close();
        }
        EXPECT_FALSE(dialog.IsRunning());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.SolverId(), 0);
        EXPECT_NE(::kill(solver, 0), 0);
        EXPECT_EQ(dialog.ExitCode(), ExitNormal);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

// A stored placement larger than the screen, or wholly off it, would make a
// window the size of the number or one the user cannot reach.
TEST(DebuggerDlg, AStoredPlacementIsKeptOnTheScreen)
{
    CDebuggerDlg dialog({});
    const QRect area = dialog.screen()->availableGeometry();
    for (const char* placement : {"1,[-1,-1],[0,0,2000000000,2000000000]", "1,[-1,-1],[90000,90000,90480,90332]",
                                  "1,[-1,-1],[-2147483648,-2147483648,2147483647,2147483647]"}) {
        DebuggerState state;
        state.placement = placement;
        dialog.ApplyState(state);
        const QRect placed = dialog.geometry();
        EXPECT_LE(placed.width(), area.width()) << placement;
        EXPECT_LE(placed.height(), area.height()) << placement;
        EXPECT_TRUE(placed.intersects(area)) << placement;
    }
    // One on the screen stays where it was kept.
    DebuggerState state;
    state.placement = "1,[-1,-1],[20,30,520,380]";
    dialog.ApplyState(state);
    EXPECT_EQ(dialog.geometry(), QRect(20, 30, 500, 350));
}

// The box's texts are read whole: none is cut at its control's edge.
TEST(AboutDlg, EveryLineFitsItsControl)
{
    CAboutDlg about;
    ASSERT_TRUE(about.UpdateData(false));
    for (const int id : {IDC_ABOUT_VERSION, IDC_ABOUT_RELEASE, IDC_ABOUT_NOTICE}) {
        const auto* label = qobject_cast<QLabel*>(about.GetDlgItem(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_FALSE(label->text().isEmpty()) << id;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << id << ": " << label->text().toStdString();
    }
}

}  // namespace
