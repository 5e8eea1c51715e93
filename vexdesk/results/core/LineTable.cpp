/*
 * Splits a listing's bytes into lines and keeps each line's start and terminator length in one
 * 64-bit entry. Feed takes the pieces in file order, and Finish must follow the last one, since it
 * adds a line still open and sets the end that the last line's length depends on. A line is
 * completed in two steps: EndLine hands over its text at the first CR or LF, and AddLine enters it
 * in the table once the terminator's length is known.
 */
#include "vexdesk/results/core/LineTable.h"

#include <algorithm>
#include <cstring>

namespace vexdesk {

std::uint64_t CLineTable::Length(std::int64_t line) const noexcept
{
    const auto index = static_cast<std::size_t>(line);
    const std::uint64_t next = index + 1 < m_starts.size() ? m_starts[index + 1] & kOffset : m_end;
    // With starts 0 and 100 and a two-byte terminator, the text is 100 - 0 - 2 = 98 bytes.
    return next - (m_starts[index] & kOffset) - (m_starts[index] >> 62);
}

std::int64_t CLineTable::LineOfOffset(std::uint64_t offset) const
{
    if (m_starts.empty())
        return -1;
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset,
                                        [](std::uint64_t value, std::uint64_t entry) { return value < (entry & kOffset); });
    return std::max<std::int64_t>(0, (after - m_starts.begin()) - 1);
}

void CLineTable::Add(std::uint64_t start, unsigned terminatorLength)
{
    m_starts.push_back(start | (static_cast<std::uint64_t>(terminatorLength) << 62));
}

void CLineTable::Close(std::uint64_t end) { m_end = end; }

void CLineTable::Clear()
{
    m_starts.clear();
    m_starts.shrink_to_fit();
    m_end = 0;
}

void CListingScanner::EndLine(std::string_view text)
{
    m_maxWidth = std::max(m_maxWidth, m_column);
    // The text may be a view of m_carry, so the machine has to see it before the carry is cleared.
    m_machine.OnLine(text);
    m_carry.clear();
    m_column = 0;
}

void CListingScanner::AddLine(unsigned terminatorLength)
{
    m_lines.Add(m_lineStart, terminatorLength);
    m_lineStart = m_offset;
    m_atLineStart = true;
}

void CListingScanner::Measure(const char* bytes, std::size_t length)
{
    if (length == 0)
        return;
    if (m_atLineStart) {
        m_atLineStart = false;
        const char c = bytes[0];
        // The line isn't in the table yet, so Count() is its index; 0 is the first line, which
        // gets no mark.
        if ((c == '!' || c == '?') && m_lines.Count() > 0)
            m_marks.push_back({m_lines.Count(), c == '!' ? MarkError : MarkWarning});
    }
    if (!std::memchr(bytes, '\t', length)) {
        m_column += static_cast<std::int64_t>(length);
        return;
    }
    // A tab at column 0 or 3 moves to 4, one at column 4 to 8.
    for (std::size_t i = 0; i < length; ++i)
        m_column = bytes[i] == '\t' ? (m_column / 4 + 1) * 4 : m_column + 1;
}

void CListingScanner::Feed(const char* bytes, std::size_t length)
{
    const char* const end = bytes + length;
    const char* p = bytes;
    const char* lineBegin = bytes;  // where the current line's bytes begin in this piece
    while (p != end) {
        // The pair half may be the first byte of the next piece, so the choice waits until a byte
        // is there. CR LF ends one line; in LF LF the second byte ends an empty line of its own.
        if (m_terminator) {
            const char pending = m_terminator;
            m_terminator = 0;
            if ((pending == '\r' && *p == '\n') || (pending == '\n' && *p == '\r')) {
                ++p;
                ++m_offset;
                AddLine(2);
                lineBegin = p;
                continue;
            }
            AddLine(1);
            lineBegin = p;
        }
        // The next CR or LF: the LF first, then a CR before it.
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* limit = lf ? lf : end;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(limit - p)));
        const char* terminator = cr ? cr : lf;
        const char* stop = terminator ? terminator : end;
        Measure(p, static_cast<std::size_t>(stop - p));
        m_offset += static_cast<std::uint64_t>(stop - p);
        p = stop;
        if (!terminator)
            break;
        ++m_offset;
        if (m_carry.empty()) {
            EndLine(std::string_view(lineBegin, static_cast<std::size_t>(terminator - lineBegin)));
        } else {
            m_carry.append(lineBegin, static_cast<std::size_t>(terminator - lineBegin));
            EndLine(m_carry);
        }
        m_terminator = *terminator;
        ++p;
    }
    // With a terminator pending, the text has already gone to EndLine and must not be carried
    // over.
    if (!m_terminator && lineBegin < end)
        m_carry.append(lineBegin, static_cast<std::size_t>(end - lineBegin));
}

void CListingScanner::Finish()
{
    if (m_terminator) {
        m_terminator = 0;
        AddLine(1);
    } else if (m_lineStart < m_offset) {
        // No terminator after the last bytes: still a line.
        EndLine(m_carry);
        AddLine(0);
    }
    m_lines.Close(m_offset);
    m_carry.clear();
    m_carry.shrink_to_fit();
}

}  // namespace vexdesk
