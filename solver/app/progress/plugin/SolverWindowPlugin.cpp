// The solver's window plugin: the only code of the solver that maps the GUI
// libraries, opened by the program when a window is to be shown.

#include <QApplication>

#include <type_traits>

#include "solver/app/ProgressSink.h"
#include "solver/app/WindowPlugin.h"
#include "solver/app/progress/ProgressDialog.h"

using qor_solver::CProgressChannel;
using qor_solver::CProgressDialog;
using qor_solver::IWindowedJob;

extern "C" {

__attribute__((visibility("default"))) int MorvexSolverRunWindow(int argc, char** argv, const char* inputName,
                                                                 IWindowedJob* job)
{
    QApplication application(argc, argv);
    CProgressDialog dialog(QString::fromUtf8(inputName));
    CProgressChannel channel(&dialog);
    dialog.Attach(channel);
    dialog.show();
    job->Start(channel);
    QApplication::exec();
    return job->Join();
}

__attribute__((visibility("default"))) void MorvexSolverShowAbout(int argc, char** argv)
{
    QApplication application(argc, argv);
    CProgressDialog::ShowAbout(nullptr);
}

}  // extern "C"

// Both entry points must match what the program looks up.
static_assert(std::is_same_v<decltype(&MorvexSolverRunWindow), qor_solver::RunWindowFunction>);
static_assert(std::is_same_v<decltype(&MorvexSolverShowAbout), qor_solver::ShowAboutFunction>);
