/*
 * Turns line numbers into text offsets and back from a list of line byte lengths and a tree of
 * their partial sums. LineStart and TextLength add up tree nodes, while Locate walks down the same
 * tree. The two arrays must agree: SetLineLength patches both, and a change in the number of lines
 * goes through Rebuild.
 */
#include "platform/editkit/LineByteIndex.h"

#include <algorithm>

namespace editkit {

CLineByteIndex::CLineByteIndex() { Reset({0}); }

void CLineByteIndex::Reset(std::vector<int> lengths)
{
    m_lengths = std::move(lengths);
    if (m_lengths.empty())
        m_lengths.push_back(0);
    Rebuild();
}

void CLineByteIndex::Rebuild()
{
    const std::size_t n = m_lengths.size();
    m_tree.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_lengths[i - 1] + 2;
        // The lowest set bit of i leads to the next node that covers this one: 6 has low bit 2, so
        // its sum goes into node 8.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

void CLineByteIndex::SetLineLength(int line, int bytes)
{
    // The 2 bytes of the line end are in the old and the new sum, so they cancel out.
    const std::int64_t delta = bytes - m_lengths[line];
    m_lengths[line] = bytes;
    for (std::size_t i = static_cast<std::size_t>(line) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void CLineByteIndex::ReplaceLines(int line, int count, const std::vector<int>& lengths)
{
    m_lengths.erase(m_lengths.begin() + line, m_lengths.begin() + line + count);
    m_lengths.insert(m_lengths.begin() + line, lengths.begin(), lengths.end());
    if (m_lengths.empty())
        m_lengths.push_back(0);
    Rebuild();
}

void CLineByteIndex::InsertLines(int line, const std::vector<int>& lengths) { ReplaceLines(line, 0, lengths); }

void CLineByteIndex::RemoveLines(int line, int count) { ReplaceLines(line, count, {}); }

std::int64_t CLineByteIndex::Prefix(int count) const
{
    std::int64_t sum = 0;
    for (std::size_t i = static_cast<std::size_t>(count); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

std::int64_t CLineByteIndex::LineStart(int line) const
{
    return Prefix(std::clamp(line, 0, GetLineCount()));
}

std::int64_t CLineByteIndex::TextLength() const { return Prefix(GetLineCount()) - 2; }

ByteLocation CLineByteIndex::Locate(std::int64_t offset) const
{
    // The answer is the smallest line L whose end, Prefix(L + 1) - 2, reaches
    // the offset: descend the tree for the longest prefix still below it.
    const std::int64_t target = offset + 2;
    const std::size_t n = m_lengths.size();
    std::size_t pos = 0;
    std::int64_t sum = 0;
    std::size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && sum + m_tree[pos + step] < target) {
            pos += step;
            sum += m_tree[pos];
        }
    }
    ByteLocation result;
    if (pos >= n) {
        result.line = static_cast<int>(n) - 1;
        result.byteColumn = m_lengths.back();
        return result;
    }
    result.line = static_cast<int>(pos);
    result.byteColumn = static_cast<int>(std::max<std::int64_t>(0, offset - sum));
    return result;
}

}  // namespace editkit
