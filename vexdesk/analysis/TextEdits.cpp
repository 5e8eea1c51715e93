#include "vexdesk/analysis/TextEdits.h"

#include <algorithm>
#include <climits>
#include <new>

namespace vexdesk {

CTextEdits::CTextEdits(std::string_view original) : m_original(original) {}

bool CTextEdits::Record(int position, int removed, long long order, std::string_view text)
{
    if (position < 0 || removed < 0 || static_cast<std::size_t>(position) + removed > m_original.size())
        return false;
    try {
        m_edits.push_back({position, removed, order, std::string(text)});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A plain insertion goes in front of what was inserted at the same place
// before, as a buffer insertion at that position would.
bool CTextEdits::Insert(int position, std::string_view text)
{
    return Record(position, 0, -++m_counter, text);
}

bool CTextEdits::Replace(int from, int to, std::string_view text)
{
    if (to < from)
        return false;
    // A replacement follows every insertion at its start.
    return Record(from, to - from, LLONG_MAX, text);
}

void CTextEdits::SetMark(int index, int position, int flags)
{
    m_marks[index] = {position, flags};
}

bool CTextEdits::InsertAtMark(int index, std::string_view text)
{
    const Mark& mark = m_marks[index];
    ++m_counter;
    return Record(mark.position, 0, mark.flags ? m_counter : -m_counter, text);
}

bool CTextEdits::Build(std::string& out) const
{
    try {
        std::vector<const Edit*> order;
        order.reserve(m_edits.size());
        std::size_t length = m_original.size();
        for (const Edit& edit : m_edits) {
            order.push_back(&edit);
            length += edit.text.size();
        }
        std::stable_sort(order.begin(), order.end(), [](const Edit* a, const Edit* b) {
            return a->position != b->position ? a->position < b->position : a->order < b->order;
        });
        std::string text;
        text.reserve(length);
        std::size_t at = 0;
        for (const Edit* edit : order) {
            // Two removals over one stretch of text have no single meaning.
            if (edit->removed > 0 && static_cast<std::size_t>(edit->position) < at)
                return false;
            const std::size_t position = std::max<std::size_t>(at, edit->position);
            text.append(m_original, at, position - at);
            text += edit->text;
            at = std::max<std::size_t>(position, edit->position + edit->removed);
        }
        text.append(m_original, at, std::string_view::npos);
        out = std::move(text);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace vexdesk
