// The solver program: one problem per process.

#include <cstdlib>
#include <exception>
#include <iostream>

#include "solver/app/CommandLine.h"
#include "solver/app/ProgressSink.h"
#include "solver/app/SolverApp.h"
#include "solver/app/WindowPlugin.h"
#include "solver/app/Worker.h"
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

// The job on its worker thread, started by the window's plugin.
class CWorkerJob : public IWindowedJob {
public:
    CWorkerJob(const SolverOptions& options, const std::string& programFolder)
        : m_options(options), m_programFolder(programFolder)
    {
    }
    void Start(CProgressChannel& channel) override { m_worker.Start(m_options, m_programFolder, channel); }
    int Join() override { return m_worker.Join(); }

private:
    const SolverOptions& m_options;
    const std::string& m_programFolder;
    CSolverWorker m_worker;
};

// A plugin that cannot be opened costs the window, never the listing.
bool LoadWindow(CWindowPlugin& plugin)
{
    std::string error;
    if (plugin.Load(error))
        return true;
    std::cerr << "Cannot show the progress window (" << error << "); solving without it.\n";
    return false;
}

int RunWithWindow(int argc, char** argv, const SolverOptions& options, const std::string& programFolder)
{
    CWindowPlugin plugin;
    if (!LoadWindow(plugin))
        return RunHidden(options, programFolder);
    CWorkerJob job(options, programFolder);
    return plugin.RunWindow(argc, argv, utils::GetBaseName(options.input, true), job);
}

}  // namespace

int main(int argc, char** argv)
{
    SolverOptions options;
    std::string refusal;
    if (!ParseCommandLine(argc - 1, argv + 1, options, &refusal)) {
        // Said on the terminal also when the About box follows: the box names no fault.
        std::cerr << refusal << "\nRun with --help for the options.\n";
        CWindowPlugin plugin;
        if (!AskedForHidden(argc, argv) && HasDisplay() && LoadWindow(plugin))
            plugin.ShowAbout(argc, argv);
        return jrFailure;
    }
    if (options.help) {
        std::cout << GetUsageText() << std::flush;
        return jrSuccess;
    }
    if (options.version) {
        // The programs that ask for the version read it from the output file.
        std::cout << GetVersionText() << std::endl;
        try {
            WriteVersionBanner(options);
        } catch (const std::exception& error) {
            std::cerr << error.what() << "\n";
            return jrFailure;
        }
        return jrSuccess;
    }
    if (const std::string warning = ApplyStoredSettings(options); !warning.empty())
        std::cerr << warning << "\n";
    const std::string programFolder = utils::GetFolder(argv[0]);
    // Without a display there is no window to show: the job runs as with --hidden.
    if (options.hidden || !HasDisplay())
        return RunHidden(options, programFolder);
    return RunWithWindow(argc, argv, options, programFolder);
}
