#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexdesk::modeltext {

// The lines of a text, each trimmed of blanks, tabs, CR and LF at both ends;
// a text ending in a line end has no empty line after it.
std::vector<std::string_view> SplitTrimmedLines(std::string_view text);

// Which lines of a and b belong to a shortest edit script: removed[i] for a
// line of a that is not kept, added[j] for a line of b that is new. Memory
// stays linear in the lines; time grows with (n + m) times the edit count.
struct LineDiff {
    std::vector<char> removed;
    std::vector<char> added;
};
LineDiff DiffLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

// The changed blocks between the two texts: each after a rule of 40 '-', a
// heading with its "{}" replaced by the block's first line in the old text,
// then removed ("    -- ") and added ("    + ") lines alternating; CR LF
// line ends. Empty when both texts have the same lines.
std::string DiffReport(std::string_view oldText, std::string_view newText, const std::string& heading);

}  // namespace vexdesk::modeltext
