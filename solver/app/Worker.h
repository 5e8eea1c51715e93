#pragma once

#include <pthread.h>

#include <cstddef>
#include <string>

#include "solver/app/SolverOptions.h"

namespace qor_solver {

class CProgressChannel;

// The whole job on the calling thread: opens the listing, solves, deletes the
// input when asked to, and tells the progress sink (if any) that the job has
// ended. Answers the process's exit code (JobResult).
int RunSolverJob(const SolverOptions& options, const std::string& programFolder, CProgressChannel& progress);

// The job on a thread of its own, so that the window's thread stays free.
// The thread's stack is large: the equation build walks expression trees
// recursively, and a generated expression can be a chain of a million terms.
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
    static constexpr std::size_t StackSize = std::size_t{1} << 30;

    static void* Run(void* worker);

    const SolverOptions* m_options = nullptr;
    std::string m_programFolder;
    CProgressChannel* m_progress = nullptr;
    pthread_t m_thread{};
    bool m_running = false;
    int m_result = 0;
};

}  // namespace qor_solver
