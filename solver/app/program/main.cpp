// The solver program: one problem per process.

#include <cstdlib>
#include <exception>
#include <iostream>

#include <QApplication>

#include "solver/app/CommandLine.h"
#include "solver/app/ProgressSink.h"
#include "solver/app/SolverApp.h"
#include "solver/app/Worker.h"
#include "solver/app/progress/ProgressDialog.h"
#include "utils/StringUtils.h"

namespace {

using namespace qor_solver;

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

bool AskedForHidden(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--hidden")
            return true;
    return false;
}

int RunHidden(const SolverOptions& options, const std::string& programFolder)
{
    CProgressChannel channel;
    CSolverWorker worker;
    worker.Start(options, programFolder, channel);
    return worker.Join();
}

int RunWithWindow(int argc, char** argv, const SolverOptions& options, const std::string& programFolder)
{
    QApplication application(argc, argv);
    CProgressDialog dialog(QString::fromStdString(utils::GetBaseName(options.input, true)));
    CProgressChannel channel(&dialog);
    dialog.Attach(channel);
    dialog.show();
    CSolverWorker worker;
    worker.Start(options, programFolder, channel);
    QApplication::exec();
    return worker.Join();
}

}  // namespace

int main(int argc, char** argv)
{
    SolverOptions options;
    if (!ParseCommandLine(argc - 1, argv + 1, options)) {
        if (!AskedForHidden(argc, argv) && HasDisplay()) {
            QApplication application(argc, argv);
            CProgressDialog::ShowAbout(nullptr);
        } else {
            std::cerr << GetAboutText() << "\n";
        }
        return jrFailure;
    }
    if (options.version) {
        try {
            WriteVersionBanner(options);
        } catch (const std::exception& error) {
            std::cerr << error.what() << "\n";
            return jrFailure;
        }
        return jrSuccess;
    }
    const std::string programFolder = utils::GetFolder(argv[0]);
    // Without a display there is no window to show: the job runs as with --hidden.
    if (options.hidden || !HasDisplay())
        return RunHidden(options, programFolder);
    return RunWithWindow(argc, argv, options, programFolder);
}
