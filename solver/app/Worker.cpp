#include "solver/app/Worker.h"

#include <cstdio>
#include <fstream>

#include "solver/app/ProgressSink.h"
#include "solver/app/SolverApp.h"

namespace qor_solver {

int RunSolverJob(const SolverOptions& options, const std::string& programFolder, CProgressChannel& progress)
{
    IProgressSink* sink = progress.Sink();
    std::ofstream stream(options.output, std::ios_base::out | std::ios_base::trunc);
    if (!stream.good()) {
        if (sink)
            sink->ReportOutputFailure(options.output);
        return jrFailure;
    }
    int result = jrSuccess;
    {
        CSolver solver(options, stream, programFolder, &progress);
        result = solver.Solve();
    }
    if (options.remove)
        std::remove(options.input.c_str());
    stream.close();
    if (sink)
        sink->JobFinished();
    return result;
}

CSolverWorker::~CSolverWorker()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CSolverWorker::Start(const SolverOptions& options, std::string programFolder, CProgressChannel& progress)
{
    m_thread = std::thread([this, &options, folder = std::move(programFolder), &progress] {
        m_result = RunSolverJob(options, folder, progress);
    });
}

int CSolverWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_result;
}

}  // namespace qor_solver
