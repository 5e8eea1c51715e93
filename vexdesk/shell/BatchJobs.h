#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One document of a batch documentation run, in the order it is handled.
struct SBatchJob {
  int mode = 0;          // conversion mode 0-3 (TeX, PostScript, PDF, HTML)
  std::string path;      // the problem or submodel text
  bool skipped = false;  // HTML mode with an index newer than the text
};

// The documents below folder: every subfolder's documents before the
// folder's own, entries in name order. Only readable regular ".prb" and
// ".mod" files (any case) count; folder links are not followed. A folder that cannot be
// listed yields nothing. Iterative, so deep trees cannot exhaust the stack.
std::vector<SBatchJob> CollectBatchJobs(const std::string& folder, int mode);

// A batch run over the job list with at most a given number of conversions
// at once. Everything happens on the interface thread: the starts, and the
// ends that the conversions post back (queued calls, no nested event loop).
// Rows keep the job list's order.
class CBatchRun {
public:
    struct Environment {
        // Starts the job's conversion; its end comes back through Finished.
        std::function<void(std::size_t index, const SBatchJob& job)> start;
        // A row's action: "processing", "done", "failed" or "skipped".
        std::function<void(std::size_t index, const std::string& action)> row;
        // Jobs handled so far of all.
        std::function<void(std::size_t handled, std::size_t total)> progress;
        // Nothing runs any more and nothing more starts.
        std::function<void()> ended;
    };

    // limit below 1 counts as 1 (one document after the other).
    CBatchRun(Environment environment, std::vector<SBatchJob> jobs, int limit);

    void Begin();
    // The conversion of the job at index ended.
    void Finished(std::size_t index, bool succeeded);
    // Starts nothing more; running conversions end normally.
    void Stop();
    bool IsRunning() const { return m_started && !m_ended; }
    int Active() const { return m_active; }

private:
    void Fill();

    Environment m_env;
    std::vector<SBatchJob> m_jobs;
    int m_limit;
    std::size_t m_next = 0;
    std::size_t m_handled = 0;
    int m_active = 0;
    bool m_started = false;
    bool m_stopped = false;
    bool m_ended = false;
};

// The default number of conversions at once: each converter may take
// 500 MB, so no more than four, and no more than the processors.
int DefaultBatchJobs();
