#pragma once

// Text forms of the command channel's replies. The peers split list replies
// at "," and read numbers with the C library's conversions, so every number
// is written and read in the classic locale whatever the process's locale.

#include <string>
#include <vector>

namespace qor_solver {

// As a stream's extraction of a double reads it; 0 when it cannot.
double StringToDouble(const std::string& text);
// As the C library's atof reads it: leading blanks skipped, the longest
// number at the start, 0 when there is none.
double TextToDouble(const std::string& text);
// The items with the separator between them; empty for none. Numbers as a
// default output stream writes them: 6 significant digits.
std::string JoinNumbers(const std::vector<double>& values, const std::string& separator);
std::string JoinTexts(const std::vector<std::string>& texts, const std::string& separator);
std::vector<double> ParseNumberList(const std::string& text, char separator);

// A command line cut at its first blank into the command word and the rest,
// both trimmed of blanks, carriage returns, line feeds and tabs.
struct PeerCommand {
    std::string word;
    std::string argument;
};
PeerCommand SplitCommand(const std::string& line);

// The error values and the norm of the optimiser's "getErrors": each output
// against its desired value, relative when the desired value is not near 0,
// weighted when a weight is given. Pairs only as many as were recorded.
struct ErrorSummary {
    std::vector<double> errors;
    double norm = 0.0;
};
ErrorSummary ComputeErrors(const std::vector<double>& desired, const std::vector<double>& weights,
                           const std::vector<double>& recorded);

}  // namespace qor_solver
