/*
 * Turns the definitions of a parsed system into table rows and writes edited rows back into the
 * text. Rows carry no offsets: row i belongs to definition i of the system's list, so
 * ParameterRowsOf keeps a row even for a null entry and BuildParametersText refuses a differing
 * count. The other offsets come from the parse result, so the text passed in must be the one that
 * was parsed. NewDefinitionPlace gives the offset for an insertion; once the caller has inserted
 * and reparsed, IndexOfDefinitionIn finds the list index of the new definition.
 */
#include "vexdesk/statements/SystemParameters.h"

#include <algorithm>
#include <numeric>

#include "language/ParseResults.h"
#include "vexdesk/text/StatementText.h"

namespace vexdesk {

namespace {

bool IsLineBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpaceOrBreak(char c) { return IsLineBlank(c) || c == '\r' || c == '\n'; }
// The cast is needed because std::isalnum is undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Cells are single lines; a line break typed or pasted into one must not
// break the statement it is written into.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Counts the characters behind the last line feed: "ab\ncd" has size 5 and its line feed at 2,
// which gives column 2.
int ColumnAtEnd(const std::string& text)
{
    const std::size_t lineFeed = text.rfind('\n');
    return static_cast<int>(lineFeed == std::string::npos ? text.size() : text.size() - lineFeed - 1);
}

// The start of the statement whose record starts at offset: records of
// events and local submodels start at their names, behind a keyword.
int StatementStart(const std::string& text, int offset, int lowest)
{
    // Steps back over blanks and breaks, then over one word, so for "EVENT stop" with offset at
    // "stop" the result is the "E". If something else stands before the blanks, such as a
    // semicolon, there is no keyword and offset comes back unchanged. The walk does not go below
    // lowest.
    int at = offset;
    while (at > lowest && IsSpaceOrBreak(text[static_cast<std::size_t>(at - 1)]))
        --at;
    if (at <= lowest || !IsWordChar(text[static_cast<std::size_t>(at - 1)]))
        return offset;
    while (at > lowest && IsWordChar(text[static_cast<std::size_t>(at - 1)]))
        --at;
    return at;
}

}  // namespace

std::vector<ParameterRow> ParameterRowsOf(const CSystemInfo& system)
{
    std::vector<ParameterRow> rows;
    rows.reserve(system.definitions.size());
    // A null definition still yields an empty row, since skipping it would shift the later rows
    // against their definitions.
    for (const ParameterItem* definition : system.definitions)
        if (definition)
            rows.push_back({definition->name, definition->value.text, definition->comment});
        else
            rows.emplace_back();
    return rows;
}

int NewDefinitionPlace(const CSystemInfo& system, const std::string& text)
{
    if (!system.bodyPosition.IsValid())
        return -1;
    // The clamp keeps the fallback place inside the text, as callers index the text with it.
    int place = std::clamp(system.bodyPosition.from, 0, static_cast<int>(text.size()));
    const std::vector<SymbolRef>& order = system.declarationOrder;
    // Each plain-number definition moves the place to the start of the item behind it, so the last
    // item is only ever a successor. For "a = 1; b = 2; c = a+b;" with the body at 0, the place
    // goes from 0 to 7 and then to 14, in front of c. Other kinds of items are passed over, while
    // the first definition that is not a plain number ends the search.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        if (order[i].kind != skDefinition)
            continue;
        const ParameterItem* definition = system.GetVariableDefinition(order[i]);
        if (!definition || !definition->value.isSimple)
            break;
        const TextPosition next = system.GetItemPosition(order[i + 1]);
        if (next.IsValid() && next.from <= static_cast<int>(text.size()))
            place = StatementStart(text, next.from, place);
    }
    return place;
}

int IndexOfDefinitionIn(const CSystemInfo& system, int from, int to)
{
    // The range is half open, so a definition that starts exactly at to belongs to the text behind
    // the insertion and does not match.
    for (std::size_t i = 0; i < system.definitions.size(); ++i) {
        const ParameterItem* definition = system.definitions[i];
        if (definition && definition->position.from >= from && definition->position.from < to)
            return static_cast<int>(i);
    }
    return -1;
}

bool BuildParametersText(const std::string& text, const CSystemInfo& system, const std::vector<ParameterRow>& rows,
                         std::string& out)
{
    // out is cleared before text is read, so the two must not be the same string.
    out.clear();
    const std::size_t count = system.definitions.size();
    if (rows.size() != count)
        return false;
    // Written front to back in one pass; the list is in text order already
    // unless local declarations interleave.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Null definitions sort to the front with -1 and are skipped in the main loop.
    auto start = [&system](std::size_t i) {
        const ParameterItem* definition = system.definitions[i];
        return definition ? definition->value.position.from : -1;
    };
    if (!std::is_sorted(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return start(a) < start(b); }))
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return start(a) < start(b); });

    const std::size_t size = text.size();
    out.reserve(size + size / 8);
    // cursor is the offset up to which text has been copied or replaced. It only moves forward,
    // and everything between two edits is copied unchanged.
    std::size_t cursor = 0;
    for (const std::size_t i : order) {
        const ParameterItem* definition = system.definitions[i];
        if (!definition || !definition->value.position.IsValid())
            continue;
        const ParameterRow& row = rows[i];
        // An emptied value cell falls back to the written value and so counts as unchanged.
        const std::string value = row.value.empty() ? definition->value.text : OneLine(row.value);
        const std::string description = OneLine(row.description);
        const bool valueChanged = value != definition->value.text;
        const bool descriptionChanged = description != definition->comment;
        const auto from = static_cast<std::size_t>(definition->value.position.from);
        const auto to = static_cast<std::size_t>(definition->value.position.to);
        // Besides untouched rows this drops ranges that overlap what is already written or run
        // past the text, which keeps the unsigned lengths below from wrapping around.
        if ((!valueChanged && !descriptionChanged) || from < cursor || to > size || to < from)
            continue;
        out.append(text, cursor, from - cursor);
        // The column is taken from out, not from text, because earlier edits on the same line may
        // have shifted it.
        if (valueChanged)
            out += WrapStatementText(value, ColumnAtEnd(out));
        else
            out.append(text, from, to - from);
        cursor = to;
        if (!descriptionChanged)
            continue;
        // Only blanks may stand between the value and its semicolon. Otherwise the description is
        // not written, though a changed value already has been.
        std::size_t semicolon = to;
        while (semicolon < size && IsLineBlank(text[semicolon]))
            ++semicolon;
        if (semicolon >= size || text[semicolon] != ';')
            continue;
        out.append(text, cursor, semicolon + 1 - cursor);
        cursor = semicolon + 1;
        std::size_t next = cursor;
        while (next < size && IsLineBlank(text[next]))
            ++next;
        const std::string comment = description.empty() ? std::string() : " :: " + description;
        // The old comment is dropped up to the line break, together with the blanks before it, as
        // the new one brings its own: "a = 1; :: old" becomes "a = 1; :: new". An empty
        // description just removes the comment.
        if (text.compare(next, 2, "::") == 0) {
            std::size_t lineEnd = next;
            while (lineEnd < size && text[lineEnd] != '\r' && text[lineEnd] != '\n')
                ++lineEnd;
            out += comment;
            cursor = lineEnd;
        } else if (!comment.empty()) {
            out += comment;
            // A comment runs to the end of its line, so a statement behind it would be swallowed.
            // "a = 1; b = 2;" with description x becomes "a = 1; :: x", a line break and "b = 2;".
            if (next < size && text[next] != '\r' && text[next] != '\n') {
                out += "\r\n";
                cursor = next;
            }
        }
    }
    out.append(text, cursor, std::string::npos);
    return true;
}

}  // namespace vexdesk
