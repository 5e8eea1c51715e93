/*
 * Compares two texts of a symbol library and words the differences as a message. Each text is cut
 * into blocks by symbol; the saved blocks are indexed by lower-cased name, the recovered ones are
 * looked up there, and saved names that were never met count as removed. The message gives the
 * counts first and then one line per difference, up to a limit.
 */
#include "vexdesk/library/core/LibraryRecovery.h"

#include "utils/StringUtils.h"

#include <unordered_map>
#include <vector>

namespace vexdesk::library {

namespace {

constexpr std::size_t kChangesShown = 12;

struct SymbolBlock {
    std::string name;
    std::string lines;
};

// The file's symbol blocks, each from its "symbol" line to the next, blank
// lines and line ends aside; lines before the first symbol form a block of
// no name.
std::vector<SymbolBlock> SymbolBlocks(std::string_view text)
{
    std::vector<SymbolBlock> blocks(1);
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a line end runs to the end of the text; at then passes the size and
        // the loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (line.substr(0, 7) == "symbol ") {
            std::vector<std::string> fields;
            utils::SplitString(fields, std::string(line), ' ');
            blocks.push_back({fields.size() > 1 ? fields[1] : std::string(), {}});
        }
        // The symbol line belongs to its own block, so a name that differs only in letter case
        // finds its partner but is reported as changed.
        blocks.back().lines.append(line).push_back('\n');
    }
    return blocks;
}

}  // namespace

std::string DescribeLibraryRecovery(std::string_view saved, std::string_view recovered)
{
    const std::vector<SymbolBlock> old = SymbolBlocks(saved);
    const std::vector<SymbolBlock> now = SymbolBlocks(recovered);
    std::unordered_map<std::string, const SymbolBlock*> oldByName;
    // The map points into old, which must stay unmoved while it is used. emplace keeps the first
    // block of a repeated name.
    for (const SymbolBlock& block : old)
        oldByName.emplace(utils::ToLower(block.name), &block);
    std::vector<std::string> items;
    std::size_t changed = 0, added = 0, removed = 0;
    std::unordered_map<std::string, bool> seen;
    for (const SymbolBlock& block : now) {
        const std::string key = utils::ToLower(block.name);
        seen.emplace(key, true);
        const auto found = oldByName.find(key);
        const std::string what = block.name.empty() ? std::string("the lines before the first symbol")
                                                    : "symbol " + block.name;
        if (found == oldByName.end()) {
            if (block.lines.empty())
                continue;
            ++added;
            items.push_back("+ " + what + " added");
        } else if (found->second->lines != block.lines) {
            ++changed;
            items.push_back("~ " + what + " changed");
        }
    }
    // Both lists begin with the unnamed block, so its name is always in seen and only symbols get
    // here.
    for (const SymbolBlock& block : old)
        if (!seen.count(utils::ToLower(block.name)) && !block.lines.empty()) {
            ++removed;
            items.push_back("- symbol " + block.name + " removed");
        }
    if (items.empty())
        return {};
    const auto count = [](std::size_t n, const char* how) {
        return std::to_string(n) + (n == 1 ? " symbol " : " symbols ") + how;
    };
    std::vector<std::string> counts;
    if (changed)
        counts.push_back(count(changed, "changed"));
    if (added)
        counts.push_back(count(added, "added"));
    if (removed)
        counts.push_back(count(removed, "removed"));
    std::string text = "Recovering it changes the library: ";
    // Three counts read "1 symbol changed, 2 symbols added and 1 symbol removed"; two are joined
    // by "and" alone.
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == counts.size() ? " and " : ", ") + counts[i];
    text += ":";
    for (std::size_t i = 0; i < items.size() && i < kChangesShown; ++i)
        text += "\n" + items[i];
    // With 15 items, 12 are listed and the last line says 3 more.
    if (items.size() > kChangesShown)
        text += "\n(" + std::to_string(items.size() - kChangesShown) + " more changes)";
    return text;
}

}  // namespace vexdesk::library
