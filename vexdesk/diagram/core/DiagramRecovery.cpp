/*
 * Compares two diagram texts as unordered collections of lines and puts the difference into words.
 * Lines found on both sides cancel out first, then pairs that differ only in tag offsets, and what
 * remains is matched part by part. Each stage works on what the one before left over, so their
 * order matters. The result is a sentence of counts followed by a limited list of single changes.
 */
#include "vexdesk/diagram/core/DiagramRecovery.h"

#include "utils/StringUtils.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace vexdesk {

namespace {

// Changes listed, and characters of a line shown.
constexpr std::size_t kChangesShown = 12;
constexpr std::size_t kLineWidth = 100;

// The lines are views into the text, which must outlive them. A trailing carriage return is cut
// off, so files with either line ending compare equal, and lines that are empty or hold only
// spaces are dropped.
std::vector<std::string_view> DiagramLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        // Without a final newline, find gives npos and min turns it into the text's size; the last
        // line is still taken and the loop then ends.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(' ') != std::string_view::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// One line with its fields split at spaces. The text is a view into the caller's string, while the
// fields are copies.
struct DiagramLine {
    std::string_view text;
    std::vector<std::string> fields;
    // The minimum of six fields is what lets PartKey, Position and PartChanges read fields 1 to 5
    // unchecked, so call those on parts only.
    bool IsPart() const { return fields.size() >= 6 && fields[0] == "part"; }
    bool IsLink() const { return fields.size() == 5 && fields[0] == "connector"; }
    // The name field follows a separate mirror field in an older variant.
    std::string Name() const
    {
        // A tag takes four fields, so a part line has 6, 10 or 14 fields, or 7, 11 or 15 with the
        // mirror field. With 10 the name is field 6; with 6 or 7 there is no name tag and the
        // result is empty.
        const std::size_t n = fields.size();
        const std::size_t at = n == 7 || n == 11 || n == 15 ? 7 : 6;
        return n >= at + 4 ? fields[at] : std::string();
    }
    // A field cannot contain a newline, as the text was split there, so different fields never
    // join to the same key. Unnamed parts of one symbol do share a key.
    std::string PartKey() const { return fields[1] + '\n' + fields[2] + '\n' + Name(); }
    std::string PartText() const
    {
        const std::string name = Name();
        return "part " + (name.empty() ? fields[2] : name + " (" + fields[2] + ")");
    }
    std::string Position() const { return fields[3] + " " + fields[4]; }
    // Where the offsets of the line's tags stand: name and value tags of a
    // part, the name tag of a label, port or multilink entry.
    std::vector<std::size_t> TagOffsetFields() const
    {
        const std::size_t n = fields.size();
        std::vector<std::size_t> at;
        if (IsPart()) {
            const std::size_t name = n == 7 || n == 11 || n == 15 ? 7 : 6;
            // The offsets are the last two of a tag's four fields: with 14 fields the name starts
            // at 6 and the value at 10, which gives 8, 9, 12 and 13.
            for (const std::size_t tag : {name, name + 4})
                if (n >= tag + 4)
                    at.insert(at.end(), {tag + 2, tag + 3});
        } else if (n >= 8 && (fields[0] == "label" || fields[0] == "port")) {
            at = {6, 7};
        } else if (n == 9 && fields[0] == "vectorentry") {
            at = {7, 8};
        }
        return at;
    }
    // The line without its tags' offsets: two lines of the same shape differ
    // only in where tags stand.
    std::string Shape() const
    {
        std::vector<std::string> kept = fields;
        // Offsets are emptied, not removed, so the number of fields still counts in the
        // comparison.
        for (const std::size_t i : TagOffsetFields())
            kept[i].clear();
        std::string shape;
        for (const std::string& field : kept)
            shape += field + '\n';
        return shape;
    }
};

DiagramLine Split(std::string_view text)
{
    DiagramLine line{text, {}};
    utils::SplitString(line.fields, std::string(text), ' ');
    return line;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What changed between two lines of one part, in words: its place, its
// turn or mirror, its value and which tags show; the tags' offsets are not
// told. Empty when the lines have different fields (a tag added or dropped).
std::string PartChanges(const DiagramLine& before, const DiagramLine& after)
{
    const std::size_t n = before.fields.size();
    if (n != after.fields.size())
        return {};
    // The bound on i covers both lines, since their field counts are equal here.
    const auto differs = [&](std::size_t i) { return i < n && before.fields[i] != after.fields[i]; };
    const std::size_t name = n == 7 || n == 11 || n == 15 ? 7 : 6;
    std::vector<std::string> told;
    if (differs(3) || differs(4))
        told.push_back("moved from " + before.Position() + " to " + after.Position());
    if (differs(5) || (name == 7 && differs(6)))
        told.push_back("turned or mirrored");
    // Only the name's visibility is compared: the lines were paired by PartKey, so library, symbol
    // and name are already the same.
    if (n >= name + 4 && differs(name + 1))
        told.push_back(after.fields[name + 1] == "1" ? "name shown" : "name hidden");
    if (n >= name + 8) {
        if (differs(name + 4))
            told.push_back("value " + Quoted(before.fields[name + 4]) + " to " + Quoted(after.fields[name + 4]));
        if (differs(name + 5))
            told.push_back(after.fields[name + 5] == "1" ? "value shown" : "value hidden");
    }
    std::string text;
    for (const std::string& item : told)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string Shown(std::string_view line)
{
    return line.size() > kLineWidth ? std::string(line.substr(0, kLineWidth)) + "..." : std::string(line);
}

std::string Count(std::size_t n, const char* what, const char* how)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s") + " " + how;
}

}  // namespace

std::string DescribeDiagramRecovery(std::string_view saved, std::string_view recovered)
{
    const std::vector<std::string_view> old = DiagramLines(saved);
    const std::vector<std::string_view> now = DiagramLines(recovered);
    // The lines of each side the other lacks, each line counted as often as
    // it stands.
    std::unordered_map<std::string_view, std::size_t> left;
    // Counts, not mere presence, make duplicates work: a line standing twice in the saved text and
    // once in the recovered one leaves 1 here and is reported as removed once.
    for (const std::string_view line : old)
        ++left[line];
    std::vector<DiagramLine> added;
    for (const std::string_view line : now) {
        const auto found = left.find(line);
        if (found != left.end() && found->second > 0)
            --found->second;
        else
            added.push_back(Split(line));
    }
    std::vector<DiagramLine> removed;
    for (const std::string_view line : old) {
        // Every saved line was entered as a key above, so the search cannot fail.
        const auto found = left.find(line);
        if (found->second > 0) {
            --found->second;
            removed.push_back(Split(line));
        }
    }
    if (added.empty() && removed.empty())
        return {};
    // Lines that differ only in where their tags stand are not told: a tag
    // moved changes no value, part or link.
    {
        // Each removed line is listed by its index under its shape, and an index is popped once
        // used, so one removed line cancels at most one added line.
        std::unordered_map<std::string, std::vector<std::size_t>> removedShapes;
        for (std::size_t i = 0; i < removed.size(); ++i)
            removedShapes[removed[i].Shape()].push_back(i);
        std::vector<char> removedTagged(removed.size(), 0);
        std::vector<DiagramLine> left;
        for (DiagramLine& line : added) {
            const auto found = removedShapes.find(line.Shape());
            if (found != removedShapes.end() && !found->second.empty()) {
                removedTagged[found->second.back()] = 1;
                found->second.pop_back();
            } else {
                left.push_back(std::move(line));
            }
        }
        added = std::move(left);
        std::vector<DiagramLine> kept;
        for (std::size_t i = 0; i < removed.size(); ++i)
            if (!removedTagged[i])
                kept.push_back(std::move(removed[i]));
        removed = std::move(kept);
        if (added.empty() && removed.empty())
            return "Recovering it changes only where name and value tags stand.";
    }

    // A part on both sides, by library, symbol and name, was changed.
    std::unordered_map<std::string, std::vector<std::size_t>> removedParts;
    // Built only now because the indices refer to the removed list as the tag stage left it.
    for (std::size_t i = 0; i < removed.size(); ++i)
        if (removed[i].IsPart())
            removedParts[removed[i].PartKey()].push_back(i);
    std::vector<bool> paired(removed.size(), false);
    std::vector<std::string> moves;
    std::vector<std::string> changes;
    std::vector<std::string> additions;
    std::size_t moved = 0, changed = 0, partsAdded = 0, partsRemoved = 0, linksAdded = 0, linksRemoved = 0,
                others = 0;
    for (const DiagramLine& line : added) {
        if (line.IsPart()) {
            const auto found = removedParts.find(line.PartKey());
            if (found != removedParts.end() && !found->second.empty()) {
                // When several removed parts share a key, the last of them is taken. Marking it as
                // paired keeps it out of the removals below.
                const DiagramLine& before = removed[found->second.back()];
                paired[found->second.back()] = true;
                found->second.pop_back();
                const std::string told = PartChanges(before, line);
                // Moved, and nothing else.
                if (told.rfind("moved from ", 0) == 0 && told.find(", ") == std::string::npos) {
                    ++moved;
                    moves.push_back("~ " + line.PartText() + " " + told);
                } else {
                    ++changed;
                    // Nothing is told when the field counts differ, so both lines are shown
                    // instead; the three-line text still counts as one item.
                    changes.push_back(told.empty() ? "~ " + line.PartText() + " changed:\n  - " + Shown(before.text) +
                                                         "\n  + " + Shown(line.text)
                                                   : "~ " + line.PartText() + " changed: " + told);
                }
                continue;
            }
            ++partsAdded;
            additions.push_back("+ " + line.PartText() + " at " + line.Position());
        } else if (line.IsLink()) {
            ++linksAdded;
            additions.push_back("+ link from " + line.fields[1] + " " + line.fields[2] + " to " + line.fields[3] +
                                " " + line.fields[4]);
        } else {
            // This counter is shared with the removals, so a label whose text was edited counts as
            // two other lines, one from each side.
            ++others;
            additions.push_back("+ " + Shown(line.text));
        }
    }
    std::vector<std::string> removals;
    for (std::size_t i = 0; i < removed.size(); ++i) {
        const DiagramLine& line = removed[i];
        if (paired[i])
            continue;
        if (line.IsPart()) {
            ++partsRemoved;
            removals.push_back("- " + line.PartText() + " at " + line.Position());
        } else if (line.IsLink()) {
            ++linksRemoved;
            removals.push_back("- link from " + line.fields[1] + " " + line.fields[2] + " to " + line.fields[3] +
                               " " + line.fields[4]);
        } else {
            ++others;
            removals.push_back("- " + Shown(line.text));
        }
    }

    std::vector<std::string> counts;
    if (moved)
        counts.push_back(Count(moved, "part", "moved"));
    if (changed)
        counts.push_back(Count(changed, "part", "changed"));
    if (partsAdded)
        counts.push_back(Count(partsAdded, "part", "added"));
    if (partsRemoved)
        counts.push_back(Count(partsRemoved, "part", "removed"));
    if (linksAdded)
        counts.push_back(Count(linksAdded, "link", "added"));
    if (linksRemoved)
        counts.push_back(Count(linksRemoved, "link", "removed"));
    if (others)
        counts.push_back(Count(others, "other line", "changed"));
    std::string text = "Recovering it changes the diagram: ";
    // Three counts read "2 parts moved, 1 link added and 3 other lines changed". At least one
    // count exists, since the case with nothing left has returned above.
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == counts.size() ? " and " : ", ") + counts[i];
    text += ":";
    std::size_t shown = 0;
    const std::size_t total = moves.size() + changes.size() + additions.size() + removals.size();
    // One limit covers all four lists in this order, so many moves can crowd out the removals: of
    // 15 changes the first 12 are listed and the closing line speaks of 3 more.
    for (const std::vector<std::string>* list : {&moves, &changes, &additions, &removals})
        for (const std::string& item : *list)
            if (shown < kChangesShown) {
                text += "\n" + item;
                ++shown;
            }
    if (total > shown)
        text += "\n(" + std::to_string(total - shown) + " more changes)";
    return text;
}

}  // namespace vexdesk
