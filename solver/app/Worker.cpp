#include "solver/app/Worker.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "solver/app/ProgressSink.h"
#include "solver/app/SolverApp.h"
#include "solver/core/DenormalsAsZero.h"
#include "solver/core/Output.h"
#include "utils/FileUtils.h"

namespace qor_solver {

int RunSolverJob(const SolverOptions& options, const std::string& programFolder, CProgressChannel& progress)
{
    IProgressSink* sink = progress.Sink();
    // Opening the listing truncates it: it must not be the problem itself.
    std::error_code ignored;
    const bool overwritesInput = std::filesystem::equivalent(options.input, options.output, ignored);
    std::ofstream stream;
    int openFailure = 0;
    if (!overwritesInput) {
        errno = 0;
        stream.open(options.output, std::ios_base::out | std::ios_base::trunc);
        openFailure = errno;
    }
    if (overwritesInput || !stream.good()) {
        // No listing will say it: the terminal does, as well as the window.
        const std::string reason = overwritesInput ? std::string("it is the problem file")
                                   : openFailure != 0 ? utils::GetSystemErrorText(openFailure)
                                                      : std::string("it cannot be written");
        std::cerr << "Cannot open output file " << options.output << ": " << reason << "\n";
        if (sink)
            sink->ReportOutputFailure(options.output);
        return jrFailure;
    }
    int result = jrSuccess;
    std::string failure;
    {
        const CDenormalsAsZeroScope zeroModes;
        CSolver solver(options, stream, programFolder, &progress);
        try {
            result = solver.Solve();
            failure = solver.GetListingFailure();
        } catch (const listing_error& error) {
            // Failed while a failure of the run was being listed.
            failure = error.what();
        }
        // The listing holds only the fixed text; the path and the cause are for the user.
        if (!solver.GetInputFailure().empty())
            std::cerr << "Cannot open input file " << options.input << ": " << solver.GetInputFailure() << "\n";
    }
    if (options.remove)
        std::remove(options.input.c_str());
    stream.close();
    // A listing that could not be written in full (a full disk) is no success,
    // and the listing cannot say so: the window, or standard error, does.
    if (stream.fail() || !failure.empty()) {
        result = jrFailure;
        const std::string reason = failure.empty() ? std::string("Cannot write the listing") : failure;
        std::cerr << reason << ": " << options.output << "\n";
        if (sink) {
            sink->ReportWriteFailure(reason + "\n" + options.output);
            return result;
        }
    }
    if (sink)
        sink->JobFinished();
    return result;
}

CSolverWorker::~CSolverWorker()
{
    Join();
}

void* CSolverWorker::Run(void* worker)
{
    auto* self = static_cast<CSolverWorker*>(worker);
    self->m_result = RunSolverJob(*self->m_options, self->m_programFolder, *self->m_progress);
    return nullptr;
}

void CSolverWorker::Start(const SolverOptions& options, std::string programFolder, CProgressChannel& progress)
{
    Join();
    m_options = &options;
    m_programFolder = std::move(programFolder);
    m_progress = &progress;
    // The pages of the stack are only reserved; those the job touches are
    // committed. Where so much cannot be reserved the default stack serves.
    int failure = -1;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) == 0) {
        if (::pthread_attr_setstacksize(&attributes, StackSize) == 0)
            failure = ::pthread_create(&m_thread, &attributes, &CSolverWorker::Run, this);
        ::pthread_attr_destroy(&attributes);
    }
    if (failure != 0)
        failure = ::pthread_create(&m_thread, nullptr, &CSolverWorker::Run, this);
    if (failure != 0)
        throw std::system_error(failure, std::generic_category(), "cannot start the solver thread");
    m_running = true;
}

int CSolverWorker::Join()
{
    if (m_running) {
        ::pthread_join(m_thread, nullptr);
        m_running = false;
    }
    return m_result;
}

}  // namespace qor_solver
