#pragma once

#include <chrono>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "solver/app/SolverOptions.h"

struct MessageRecord;

namespace qor_solver {

class COutput;
class CProgressChannel;

// Exit codes of the solver program.
enum JobResult : int {
    jrSuccess = 0,
    // The command line was refused, or the input or the listing could not be opened.
    jrFailure = 1,
    jrWarnings = 2,
    jrInputErrors = 4,
    // The database was not built, or the run wrote errors.
    jrRunErrors = 5,
};

// "December 4, 2026 at 09:05:01": the banners' date, in the C locale.
std::string FormatBannerDate(const std::tm& time);

// The three listing lines of a parse message: "Line n: <severity><text>", "!"
// and the source line holding the message's start, and a line of blanks
// (white space kept, so marks line up under tabs) ending in one "^" per
// character of the message's range, at least one. text is NUL-terminated.
std::string FormatParseMessage(const char* text, int length, const MessageRecord& message);

// One job: reads, parses and solves the input problem and writes the whole
// listing to the stream.
class CSolver {
public:
    // A null progress channel reports nothing.
    CSolver(const SolverOptions& options, std::ostream& stream, std::string programFolder,
            CProgressChannel* progress);
    // Writes any pending listing line.
    ~CSolver();
    CSolver(const CSolver&) = delete;
    CSolver& operator=(const CSolver&) = delete;

    // The job result (JobResult).
    int Solve();

    void WriteStartBanner();
    void WriteExitBanner();
    // Why the listing could not be written in full; empty when it was.
    const std::string& GetListingFailure() const { return m_listingFailure; }
    // The system's reason why the input could not be read; empty when it was.
    const std::string& GetInputFailure() const { return m_inputFailure; }

private:
    const SolverOptions& m_options;
    std::string m_programFolder;
    std::unique_ptr<COutput> m_output;
    std::vector<std::string> m_modelFolders;
    CProgressChannel* m_progress;
    std::chrono::steady_clock::time_point m_start;
    std::string m_listingFailure;
    std::string m_inputFailure;
};

}  // namespace qor_solver
