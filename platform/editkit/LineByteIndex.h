#pragma once

#include <cstdint>
#include <vector>

namespace editkit {

// Where a text offset lies: a line and a byte column inside it.
struct ByteLocation {
    int line = 0;
    int byteColumn = 0;
};

// The UTF-8 byte length of every line, summed in a Fenwick tree so that the
// offset of a line start and the line of an offset take O(log n) rather
// than a walk from line 0. Offsets count 2 bytes for each line end, as the
// parser's text (lines joined by CR LF) does. Changing one line's length is
// O(log n); inserting or removing lines rebuilds the tree (O(n)).
class CLineByteIndex {
public:
    CLineByteIndex();  // one empty line

    void Reset(std::vector<int> lengths);
    int GetLineCount() const { return static_cast<int>(m_lengths.size()); }
    int GetLineLength(int line) const { return m_lengths[line]; }
    void SetLineLength(int line, int bytes);
    // The count lines from line on become the given ones (one rebuild).
    void ReplaceLines(int line, int count, const std::vector<int>& lengths);
    // Lengths inserted before line (line == count appends).
    void InsertLines(int line, const std::vector<int>& lengths);
    // At least one line stays.
    void RemoveLines(int line, int count);

    // Sum of length + 2 over the lines before the line (lines past the last
    // count as the end of the last line plus its line end).
    std::int64_t LineStart(int line) const;
    // The first line whose end is at or after the offset; the column is the
    // rest of the offset, not below 0. An offset on the first byte of a line
    // end gives the end of that line, on the second column 0 of the next.
    // Offsets past the text end at the end of the last line.
    ByteLocation Locate(std::int64_t offset) const;
    // Length of the parser's text (line ends counted as 2).
    std::int64_t TextLength() const;

private:
    void Rebuild();
    std::int64_t Prefix(int count) const;  // sum of (length + 2) over lines [0, count)

    std::vector<int> m_lengths;
    std::vector<std::int64_t> m_tree;  // 1-based Fenwick tree of length + 2
};

}  // namespace editkit
