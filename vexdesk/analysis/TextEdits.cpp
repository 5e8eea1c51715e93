/*
 * Collects insertions and replacements against an unchanged original text and applies them
 * together in Build. Positions refer to the original throughout, so earlier edits do not shift
 * later ones. Insert, Replace and InsertAtMark go through Record, which stores each edit with the
 * index of the edit it follows, or -1 for the front. Marks keep such an index too, so that
 * successive insertions at a mark can line up in order.
 */
#include "vexdesk/analysis/TextEdits.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <new>

namespace vexdesk {

CTextEdits::CTextEdits(std::string_view original) : m_original(original) {}

bool CTextEdits::Record(int position, int removed, int after, std::string_view text)
{
    // The end itself is a valid place: with 10 characters, position 10 removing 0 appends, while
    // position 8 removing 3 reaches 11 and is refused.
    if (position < 0 || removed < 0 || static_cast<std::size_t>(position) + removed > m_original.size())
        return false;
    try {
        m_edits.push_back({position, removed, after, std::string(text)});
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Marks with flag 1 standing where the text went in move past it.
    if (removed == 0)
        for (Mark& mark : m_marks)
            if ((mark.flags & 1) && mark.position == position && mark.after == after)
                mark.after = static_cast<int>(m_edits.size()) - 1;
    return true;
}

// A plain insertion goes in front of what was inserted at the same place
// before, as a buffer insertion at that position would.
bool CTextEdits::Insert(int position, std::string_view text)
{
    return Record(position, 0, -1, text);
}

bool CTextEdits::Replace(int from, int to, std::string_view text)
{
    if (to < from)
        return false;
    return Record(from, to - from, -1, text);
}

// Setting a mark again forgets what was inserted there. The position is checked only when text is
// inserted.
void CTextEdits::SetMark(int index, int position, int flags)
{
    m_marks[index] = {position, flags, -1};
}

// With flag 1, inserting "a" then "b" gives "ab", as edit 0 moves the mark behind itself. Without
// it both go to the front and give "ba".
bool CTextEdits::InsertAtMark(int index, std::string_view text)
{
    const Mark& mark = m_marks[index];
    return Record(mark.position, 0, mark.after, text);
}

bool CTextEdits::Build(std::string& out) const
{
    try {
        const int count = static_cast<int>(m_edits.size());
        std::vector<int> byPosition(count);
        std::size_t length = m_original.size();
        for (int i = 0; i < count; ++i) {
            byPosition[i] = i;
            length += m_edits[i].text.size();
        }
        // Stable, because an edit's after names an earlier edit at the same position, whose
        // iterator must already be in where.
        std::stable_sort(byPosition.begin(), byPosition.end(),
                         [this](int a, int b) { return m_edits[a].position < m_edits[b].position; });
        // Replays the insertions of each position into its sequence.
        std::list<int> sequence;
        std::vector<std::list<int>::iterator> where(count);
        std::string text;
        text.reserve(length);
        std::size_t at = 0;
        for (int first = 0; first < count;) {
            const int position = m_edits[byPosition[first]].position;
            int last = first;
            int replacement = -1;
            sequence.clear();
            for (; last < count && m_edits[byPosition[last]].position == position; ++last) {
                const int id = byPosition[last];
                const Edit& edit = m_edits[id];
                if (edit.removed > 0) {
                    if (replacement >= 0)
                        return false;
                    replacement = id;
                    continue;
                }
                where[id] = edit.after < 0 ? sequence.insert(sequence.begin(), id)
                                           : sequence.insert(std::next(where[edit.after]), id);
            }
            // The replacement goes last, so insertions at its start stand before it.
            if (replacement >= 0)
                sequence.push_back(replacement);
            // An insertion inside a removed stretch lands behind the replacement: on "abcdefgh",
            // replacing 2 to 6 by "X" and inserting "Y" at 4 gives "abXYgh".
            const std::size_t from = std::max<std::size_t>(at, position);
            text.append(m_original, at, from - at);
            at = from;
            for (int id : sequence) {
                const Edit& edit = m_edits[id];
                // Two removals over one stretch of text have no single meaning.
                if (edit.removed > 0 && static_cast<std::size_t>(edit.position) < at)
                    return false;
                text += edit.text;
                at = std::max<std::size_t>(at, edit.position + edit.removed);
            }
            first = last;
        }
        text.append(m_original, at, std::string_view::npos);
        // Written only here, so out keeps its old content when Build returns false.
        out = std::move(text);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace vexdesk
