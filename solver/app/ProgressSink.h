#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qor_solver {

// Where the worker's progress goes: a window, or nothing in hidden mode.
// Every operation is called on the worker thread; a window implementation
// hands the values over to its own thread by value.
class IProgressSink {
public:
    virtual ~IProgressSink() = default;

    // Status line 0 or 1.
    virtual void ShowStatus(int line, const std::string& text) = 0;
    // 0 to 100.
    virtual void ShowPercent(int percent) = 0;
    // The listing cannot be written: the window says so and closes.
    virtual void ReportOutputFailure(const std::string& path) = 0;
    // The listing could not be written in full (a full disk): the window
    // shows the text, whose last line is the path, and closes. The job has
    // ended; JobFinished does not follow.
    virtual void ReportWriteFailure(const std::string& text) = 0;
    // The job has ended: the window closes.
    virtual void JobFinished() = 0;
};

// What the progress window's thread and the worker share. Each value has one
// writer; they are atomic so that neither thread reads a torn or stale value.
class CProgressChannel {
public:
    // A null sink is hidden mode: progress is neither shown nor counted.
    explicit CProgressChannel(IProgressSink* sink = nullptr) : m_sink(sink) {}
    CProgressChannel(const CProgressChannel&) = delete;
    CProgressChannel& operator=(const CProgressChannel&) = delete;

    IProgressSink* Sink() const { return m_sink; }
    bool IsHidden() const { return m_sink == nullptr; }

    // Set by Cancel and by closing the window; read by the worker.
    std::atomic<bool> interrupt{false};
    // Set to 5 by a no-convergence report; the window's timer counts it down.
    std::atomic<int32_t> noConvergence{0};
    // The percent last shown.
    std::atomic<int32_t> lastPercent{-1};

    // Ticks of 100 ms that the "No Convergence" text stays after a report.
    static constexpr int32_t NoConvergenceTicks = 5;

private:
    IProgressSink* m_sink;
};

}  // namespace qor_solver
