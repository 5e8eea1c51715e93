#pragma once

#include <string>
#include <thread>

#include "solver/app/SolverOptions.h"

namespace qor_solver {

class CProgressChannel;

// The whole job on the calling thread: opens the listing, solves, deletes the
// input when asked to, and tells the progress sink (if any) that the job has
// ended. Answers the process's exit code (JobResult).
int RunSolverJob(const SolverOptions& options, const std::string& programFolder, CProgressChannel& progress);

// The job on a thread of its own, so that the window's thread stays free.
class CSolverWorker {
public:
    CSolverWorker() = default;
    // Waits for a running job.
    ~CSolverWorker();
    CSolverWorker(const CSolverWorker&) = delete;
    CSolverWorker& operator=(const CSolverWorker&) = delete;

    // The options and the channel must outlive the job.
    void Start(const SolverOptions& options, std::string programFolder, CProgressChannel& progress);
    // Waits without a time limit; the job's result.
    int Join();

private:
    std::thread m_thread;
    int m_result = 0;
};

}  // namespace qor_solver
