#pragma once

// The debugger's arrangement per problem file, kept in the settings store
// under Software\QOR\debugger: window placement, each pane's tab, the
// visual mode, the plotted variables and the watched variables. A problem
// seen for the first time takes the state of the one debugged last.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "debugger/core/PaneLayout.h"

namespace debugger {

inline constexpr const char* DebuggerStateKey = "Software\\QOR\\debugger";

struct DebuggerState {
    // Empty when none is kept; applied only when it parses.
    std::string placement;
    // As stored; LoadDebuggerState does not clamp them.
    std::array<int, PaneCount> tabs{};
    int visualMode = 0;
    // Empty when the plot had no data to save.
    std::optional<std::string> dependents;
    std::vector<std::string> userVars;
};

// The section of a problem, below the key: "Problems\" and the path with
// "\" turned into "/" and every byte outside a-z, 0-9, '.', '_' and '-' as
// %XX. The store splits sections at both slashes and ignores case; the
// encoded name is one part and keeps paths that differ in case apart.
std::string ProblemSection(const std::string& problemPath);

// Writes the problem's section and "LastFile" in "main". Numbered user
// variables beyond the new count stay; they are never read. Throws
// std::runtime_error when the store cannot be written.
void SaveDebuggerState(const std::string& problemPath, const DebuggerState& state);
// The problem's state, else that of the problem debugged last; empty when
// neither is valid.
std::optional<DebuggerState> LoadDebuggerState(const std::string& problemPath);

int ClampIndex(int value, int count);
// The stored list of shown plot variables: its numbers in the order given,
// without those below 1 or beyond the plot's last variable.
std::vector<int> ParseDependents(const std::string& text, int plotVariableCount);
std::string JoinDependents(const std::vector<int>& numbers);

}  // namespace debugger
