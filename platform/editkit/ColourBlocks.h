#pragma once

#include <vector>

namespace editkit {

// One colour run of a line: from the character position to the next block
// or the line end, in the colour of the index.
struct ColourBlock {
    int position;
    int colour;
    friend bool operator==(const ColourBlock&, const ColourBlock&) = default;
};

// The blocks of one line; a block before the last one added is dropped, so
// positions never decrease.
class CColourBlocks {
public:
    void Add(int position, int colour)
    {
        if (m_blocks.empty() || position >= m_blocks.back().position)
            m_blocks.push_back({position, colour});
    }
    const std::vector<ColourBlock>& Blocks() const { return m_blocks; }
    void Clear() { m_blocks.clear(); }

private:
    std::vector<ColourBlock> m_blocks;
};

}  // namespace editkit
