/*
 * Fills the tables of a listing from a file or from bytes in memory and answers queries on them.
 * Load and Scan run the same course: clear, feed the scanner piece by piece, finish it, prune the
 * analyses, then store width, size and parse state. The line table holds positions, not text, so
 * ReadLine and RangeText go back to the mapping for each line.
 */
#include "vexdesk/results/core/ResultListing.h"

#include <algorithm>
#include <memory>

namespace vexdesk {

namespace {
constexpr std::size_t kScanPiece = std::size_t{1} << 20;
}

void CResultListing::Reset()
{
    m_lines.Clear();
    m_marks.clear();
    m_marks.shrink_to_fit();
    m_analyses.clear();
    m_heading.clear();
    m_maxWidth = 0;
    m_size = 0;
    m_parseState = 0;
}

void CResultListing::Clear()
{
    m_mapping.Close();
    Reset();
}

void CResultListing::Scan(std::string_view bytes, std::size_t pieceSize)
{
    Clear();
    CResultLineMachine machine(m_analyses, m_heading);
    CListingScanner scanner(m_lines, m_marks, machine);
    // At least 1, so that the loop advances even for a pieceSize of 0. Ten bytes with pieceSize 4
    // are fed as 4, 4 and 2.
    const std::size_t piece = std::max<std::size_t>(1, std::min(pieceSize, bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        scanner.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    scanner.Finish();
    m_lines.Shrink();
    PruneAnalyses(m_analyses);
    m_maxWidth = scanner.MaxWidth();
    m_size = bytes.size();
    m_parseState = machine.State();
}

bool CResultListing::Load(const std::string& path, std::string& error)
{
    Clear();
    if (!m_mapping.Open(path, error))
        return false;
    CResultLineMachine machine(m_analyses, m_heading);
    CListingScanner scanner(m_lines, m_marks, machine);
    const std::uint64_t size = m_mapping.Size();
    const auto buffer = std::make_unique<char[]>(kScanPiece);
    // Each 1 MiB piece is copied before it is scanned, so a file cut short can fault only inside
    // Read. A file of 2.5 MiB takes three rounds, the last of half a piece.
    for (std::uint64_t at = 0; at < size; at += kScanPiece) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kScanPiece, size - at));
        if (!m_mapping.Read(at, buffer.get(), length)) {
            error = "the file was cut short while it was read";
            // Drops the tables filled so far along with the mapping, so a failed load leaves no
            // partial listing.
            Clear();
            return false;
        }
        scanner.Feed(buffer.get(), length);
    }
    scanner.Finish();
    m_lines.Shrink();
    m_marks.shrink_to_fit();
    PruneAnalyses(m_analyses);
    m_maxWidth = scanner.MaxWidth();
    m_size = size;
    m_parseState = machine.State();
    return true;
}

bool CResultListing::ReadLine(std::int64_t line, std::string& bytes) const
{
    bytes.clear();
    if (line < 0 || line >= LineCount())
        return false;
    bytes.resize(static_cast<std::size_t>(LineLength(line)));
    // After Scan there is no mapping, so this fails for every line, even an empty one.
    if (!m_mapping.Read(LineStart(line), bytes.data(), bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

std::int64_t CResultListing::MarkLine(int mark) const
{
    if (mark < 0 || static_cast<std::size_t>(mark) >= m_marks.size())
        return -1;
    return m_marks[static_cast<std::size_t>(mark)].line;
}

int CResultListing::MarkKindOfLine(std::int64_t line) const
{
    const auto found = std::lower_bound(m_marks.begin(), m_marks.end(), line,
                                        [](const ResultMark& mark, std::int64_t value) { return mark.line < value; });
    return found != m_marks.end() && found->line == line ? found->kind : -1;
}

std::size_t CResultListing::HeapBytes() const noexcept
{
    // Counts reserved capacity, not used entries; the analyses and the heading are left out.
    return m_lines.HeapBytes() + m_marks.capacity() * sizeof(ResultMark);
}

bool CResultListing::RangeText(std::int64_t firstLine, std::uint64_t firstColumn, std::int64_t lastLine,
                               std::uint64_t lastColumn, std::string& text) const
{
    text.clear();
    // A first line past the end becomes LineCount(), one more than the last line can be, so the
    // loop does not run and the text stays empty.
    firstLine = std::clamp<std::int64_t>(firstLine, 0, LineCount());
    lastLine = std::clamp<std::int64_t>(lastLine, 0, LineCount() - 1);
    std::string line;
    for (std::int64_t i = firstLine; i <= lastLine; ++i) {
        if (!ReadLine(i, line))
            return false;
        // Columns past the end of a line are cut to its length. For lines "abc" and "def", (0, 1)
        // to (1, 2) gives "bc", a line feed and "de".
        const std::size_t from = i == firstLine ? std::min<std::size_t>(firstColumn, line.size()) : 0;
        const std::size_t to = i == lastLine ? std::min<std::size_t>(lastColumn, line.size()) : line.size();
        if (i != firstLine)
            text += '\n';
        if (to > from)
            text.append(line, from, to - from);
    }
    return true;
}

}  // namespace vexdesk
