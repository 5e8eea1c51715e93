#pragma once

#include <string>

// The documentation editor's settings: texts in the section "settings" of
// its key, read each time they are needed so that changes in Options take
// effect at the next build or viewer start.

namespace scribant {

inline constexpr const char* SettingsKeyPath = "Software\\QOR\\scribant\\settings";
inline constexpr int RecentFileCount = 4;

// The value stored under the name, else its default: "address"
// "localhost:3000", "cmdline" the LaTeX2HTML options, "pageport" "8000",
// "localbuild" "1", "readtimeout" "30", the viewers and anything else empty.
std::string ReadSetting(const std::string& name);
void WriteSetting(const std::string& name, const std::string& value);

// The host of "address": the documentation server, whose host also serves
// the page jobs.
std::string DocumentationHost();
// Whether the output commands build here with TeX Live ("localbuild" not
// "0") rather than on the documentation server.
bool LocalBuildSetting();
// The status prompt and, after a line break, the tool tip of Create
// PostScript (kind 1), PDF (2) or HTML (3) Output: the prompt names where the
// build runs.
std::string CreateOutputPrompt(int kind, bool local);
// The page jobs' port ("pageport"); 8000 when it is not a port number.
int PageJobPortSetting();

// What a documentation build asks its host for, by number: 0 the program
// folder, 1 and 3 "0", 2 the PostScript viewer, 5 the address, 6 the
// LaTeX2HTML options, 7 the seconds a server may stay silent, anything else
// empty.
std::string BuildSetting(int id, const std::string& programFolder);

}  // namespace scribant
