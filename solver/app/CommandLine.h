#pragma once

#include <string>

#include "solver/app/SolverOptions.h"

namespace qor_solver {

inline constexpr const char* SolverVersion = "4.0.1";
inline constexpr const char* SolverReleaseDate = "February 22, 2015";

// Cuts a command-line text at blanks (double quotes group and are removed;
// every blank separates, so two blanks give an empty argument) and parses
// the arguments. An empty text gives no arguments.
bool SplitCommandLine(const std::string& text, SolverOptions& options);

// Fills the options from the arguments (without the program's own name);
// false when the command line cannot be used, and then, when refusal is
// given, one line naming the argument at fault and why. An argument beginning
// with "/" is an option only when the rest is exactly an option name,
// otherwise it is a path.
bool ParseCommandLine(int argc, const char* const* argv, SolverOptions& options, std::string* refusal = nullptr);

// Where the solver's own settings are kept, and the column order's value.
inline constexpr const char* SolverSettingsKey = "Software\\QOR\\solver\\Settings";
inline constexpr const char* ColumnOrderValue = "ColumnOrder";

// Takes the column order from the settings when the command line named
// none; a stored text that names no order leaves it automatic and is
// answered with a warning (empty when there is none).
std::string ApplyStoredSettings(SolverOptions& options);

// "Version 4.0.1 February 22, 2015".
std::string GetVersionText();
// Writes the version text, without a line end, to the output path; throws
// std::runtime_error when the file cannot be created.
void WriteVersionBanner(const SolverOptions& options);

// The options and exit codes, for --help.
std::string GetUsageText();

// The lines of the About box: "MORVEX Solver v4.0.1" and the release date.
std::string GetAboutText();

}  // namespace qor_solver
