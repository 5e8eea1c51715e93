#pragma once

// The debugger's pages and the replies that fill them: Variables, Primaries,
// Statistics and User Vars, the time text, the primary lines and the plot
// samples. Every exchange assumes the solver lists the same variables in the
// same order each time; lines beyond the rows (or the plot's variables) are
// read and dropped.

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "debugger/core/DebugChannel.h"
#include "debugger/core/VarGridModel.h"

namespace debugger {

// A count line that is no count, or one beyond any real problem.
class CBadReply : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A list reply holds at most this many lines, and no reply more bytes; the
// statistics reply (nine lines from the solver) at most MaxStatisticsLines.
inline constexpr long long MaxReplyLines = 1'000'000;
inline constexpr std::size_t MaxReplyBytes = std::size_t{64} << 20;
inline constexpr std::size_t MaxStatisticsLines = 100;

// The solver answers "iter" and "step" at once: "0.0" when it performs
// them, another line ("-1.0") once the solution has ended for good.
inline constexpr const char* StepAccepted = "0.0";
inline constexpr const char* RunEndedText = "The run has ended.";
// True for an answer that says the solution has ended; an empty text is no
// answer (the line was never read).
bool EndsSolution(const std::string& reply);

// The count of a list reply as a stream reads an integer: 0 when the text
// holds none, CBadReply when it is negative or beyond MaxReplyLines.
std::size_t ParseCount(const std::string& line);
// The time of a sample as a stream reads a double; 0 when there is none.
double ParseTime(const std::string& text);

// One plotted series with the range of its values.
struct PlotSeries {
    std::vector<double> values;
    double minimum = 0.0;
    double maximum = 0.0;

    void Add(double value);
    void RemoveLast() { values.pop_back(); }
};

// Series 0 is the time; series i is the primary of line i.
struct PlotData {
    std::vector<PlotSeries> series;
};

class CDebugPages {
public:
    CDebugPages();

    // First filling after the connection.
    void Populate(ILineChannel& channel);
    // Time and primaries into the stored texts and the plot samples; a
    // sample at the time of the last one replaces it.
    void CollectSample(ILineChannel& channel);
    // A sample and the values of every page.
    void Refresh(ILineChannel& channel);

    // A Variables row activated: it is watched on User Vars (once).
    void WatchVariable(const CVarGridRow* row);
    // A User Vars row activated: no longer watched.
    void UnwatchVariable(CVarGridRow* row);
    bool IsWatched(const std::string& name) const { return m_userVarMap.count(name) != 0; }

    CVarGridModel& Variables() { return m_variables; }
    CVarGridModel& Primaries() { return m_primaries; }
    CVarGridModel& Statistics() { return m_statistics; }
    CVarGridModel& UserVars() { return m_userVars; }
    const std::string& TimeText() const { return m_timeText; }
    const std::vector<std::string>& PrimaryLines() const { return m_primaryLines; }
    // Appended to by every sample, the worker's too: read under the lock
    // that the sampling holds.
    const PlotData& Plot() const { return m_plot; }

private:
    CVarGridModel m_variables;
    CVarGridModel m_primaries;
    CVarGridModel m_statistics;
    CVarGridModel m_userVars;
    std::map<std::string, CVarGridRow*> m_userVarMap;
    std::string m_timeText;
    std::vector<std::string> m_primaryLines;
    PlotData m_plot;
};

}  // namespace debugger
