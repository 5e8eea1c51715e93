#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexdesk::modeltext {

// The lines of a text, each trimmed of blanks, tabs, CR and LF at both ends;
// a text ending in a line end has no empty line after it.
std::vector<std::string_view> SplitTrimmedLines(std::string_view text);

// Which lines of a and b belong to an edit script: removed[i] for a line of
// a that is not kept, added[j] for a line of b that is new. The script is a
// shortest one while the lines between the first and the last change number
// a few thousand; longer texts keep the lines found once on each side in
// their longest common order and are shortest between them, so that time
// stays near linear when the changes are spread. Memory stays linear.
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
