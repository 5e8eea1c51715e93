#pragma once

#include "vexdesk/results/core/ResultAnalyses.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexdesk {

// A solver message line: '!' an error (kind 2), '?' a warning (kind 0).
struct ResultMark {
    std::int64_t line;
    int kind;
    friend bool operator==(const ResultMark&, const ResultMark&) = default;
};

inline constexpr int MarkError = 2;
inline constexpr int MarkWarning = 0;

// Where each line of a listing lies: 8 bytes a line, the terminator's length
// packed into the top bits of the line's 64-bit start.
class CLineTable {
public:
    std::int64_t Count() const noexcept { return static_cast<std::int64_t>(m_starts.size()); }
    std::uint64_t Start(std::int64_t line) const noexcept { return m_starts[static_cast<std::size_t>(line)] & kOffset; }
    // Bytes of the line without its terminator.
    std::uint64_t Length(std::int64_t line) const noexcept;
    // The line holding the byte offset (a terminator belongs to its line).
    std::int64_t LineOfOffset(std::uint64_t offset) const;

    void Add(std::uint64_t start, unsigned terminatorLength);
    // The offset after the last line's terminator.
    void Close(std::uint64_t end);
    void Clear();
    void Shrink() { m_starts.shrink_to_fit(); }
    std::size_t HeapBytes() const noexcept { return m_starts.capacity() * sizeof(std::uint64_t); }

private:
    static constexpr std::uint64_t kOffset = (std::uint64_t{1} << 62) - 1;
    std::vector<std::uint64_t> m_starts;
    std::uint64_t m_end = 0;
};

// Splits listing bytes into lines as they arrive, in pieces of any size: CR
// LF, LF CR, a lone CR and a lone LF each end one line; bytes after the last
// terminator form a last line of their own (a run killed mid-line). Each
// completed line goes to the line machine, each line after the first that
// begins with '!' or '?' gets a mark, and the widest line is measured in
// columns with tabs to the next multiple of 4.
class CListingScanner {
public:
    CListingScanner(CLineTable& lines, std::vector<ResultMark>& marks, CResultLineMachine& machine)
        : m_lines(lines), m_marks(marks), m_machine(machine)
    {
    }

    void Feed(const char* bytes, std::size_t length);
    // After the last piece.
    void Finish();
    std::int64_t MaxWidth() const noexcept { return m_maxWidth; }

private:
    // Marks and widths of bytes inside one line.
    void Measure(const char* bytes, std::size_t length);
    void EndLine(std::string_view text);
    void AddLine(unsigned terminatorLength);

    CLineTable& m_lines;
    std::vector<ResultMark>& m_marks;
    CResultLineMachine& m_machine;
    std::uint64_t m_offset = 0;     // of the next byte fed
    std::uint64_t m_lineStart = 0;  // of the current line
    std::int64_t m_column = 0;
    std::int64_t m_maxWidth = 0;
    bool m_atLineStart = true;
    char m_terminator = 0;  // a CR or LF whose pair half may follow
    std::string m_carry;    // the current line's bytes from earlier pieces
};

}  // namespace vexdesk
