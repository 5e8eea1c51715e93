#pragma once

#include "vexdesk/results/core/LineTable.h"
#include "vexdesk/results/core/ListingMapping.h"
#include "vexdesk/results/core/ResultAnalyses.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexdesk {

// A result listing as the result window shows it: the mapped file, where its
// lines lie, the solver's message marks, the heading and the semisymbolic
// results. Lines are read from the mapping on demand.
class CResultListing {
public:
    // Maps and scans the file; false (nothing mapped, tables empty) when it
    // cannot be mapped or is cut short while it is scanned.
    bool Load(const std::string& path, std::string& error);
    // Scans bytes held by the caller (no mapping; lines cannot be read back).
    void Scan(std::string_view bytes, std::size_t pieceSize = std::string_view::npos);
    // Releases the mapping and empties every table.
    void Clear();

    bool IsMapped() const noexcept { return m_mapping.IsOpen(); }
    std::int64_t LineCount() const noexcept { return m_lines.Count(); }
    std::uint64_t LineStart(std::int64_t line) const noexcept { return m_lines.Start(line); }
    std::uint64_t LineLength(std::int64_t line) const noexcept { return m_lines.Length(line); }
    const CLineTable& Lines() const noexcept { return m_lines; }
    // The bytes of the line; false when it lies outside the table or the file
    // was cut short under the mapping (the listing is then stale).
    bool ReadLine(std::int64_t line, std::string& bytes) const;
    bool Read(std::uint64_t offset, void* destination, std::size_t length) const
    {
        return m_mapping.Read(offset, destination, length);
    }
    bool IsStale() const noexcept { return m_mapping.IsStale(); }
    bool ChangedOnDisk() const { return m_mapping.ChangedOnDisk(); }

    const std::vector<ResultMark>& Marks() const noexcept { return m_marks; }
    // The line of mark index; -1 for an index out of range.
    std::int64_t MarkLine(int mark) const;
    // The kind of the line's mark; -1 when the line has none.
    int MarkKindOfLine(std::int64_t line) const;
    const ResultAnalyses& Analyses() const noexcept { return m_analyses; }
    ResultAnalyses& Analyses() noexcept { return m_analyses; }
    const std::string& Heading() const noexcept { return m_heading; }
    std::int64_t MaxWidth() const noexcept { return m_maxWidth; }
    std::uint64_t Size() const noexcept { return m_size; }
    int ParseState() const noexcept { return m_parseState; }
    // Heap held by the tables (the mapping excluded).
    std::size_t HeapBytes() const noexcept;

    // The text from (line, byte column) to (line, byte column), lines joined
    // by "\n"; false when the mapping faulted.
    bool RangeText(std::int64_t firstLine, std::uint64_t firstColumn, std::int64_t lastLine,
                   std::uint64_t lastColumn, std::string& text) const;

private:
    void Reset();

    CListingMapping m_mapping;
    CLineTable m_lines;
    std::vector<ResultMark> m_marks;
    ResultAnalyses m_analyses;
    std::string m_heading;
    std::int64_t m_maxWidth = 0;
    std::uint64_t m_size = 0;
    int m_parseState = 0;
};

}  // namespace vexdesk
