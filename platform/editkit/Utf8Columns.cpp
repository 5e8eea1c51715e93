#include "platform/editkit/Utf8Columns.h"

#include <algorithm>

#include "utils/StringUtils.h"

namespace editkit {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One character of a UTF-8 line: its UTF-16 units and bytes (invalid bytes
// count one each); answers how far the index moves.
std::size_t Step(std::string_view line, std::size_t i, int& units, int& bytes)
{
    bytes = std::max(1, utils::Utf8SequenceLength(line, i));
    units = bytes == 4 ? 2 : 1;
    return static_cast<std::size_t>(bytes);
}

// The same for a UTF-16 line (a lone surrogate becomes the 3-byte
// replacement character).
std::size_t Step(std::u16string_view line, std::size_t i, int& units, int& bytes)
{
    const char16_t c = line[i];
    units = 1;
    if (c < 0x80 || c == StrayCr || c == StrayLf)
        bytes = 1;
    else if (c < 0x800)
        bytes = 2;
    else if (IsHighSurrogate(c) && i + 1 < line.size() && IsLowSurrogate(line[i + 1])) {
        units = 2;
        bytes = 4;
    } else
        bytes = 3;
    return static_cast<std::size_t>(units);
}

struct Walked {
    int units = 0;
    int bytes = 0;
};

// Walks whole characters from the line start until stop holds or the line ends.
template <class Text, class Stop>
Walked Walk(Text line, Stop stop)
{
    Walked at;
    for (std::size_t i = 0; i < line.size() && !stop(at);) {
        int units = 0;
        int bytes = 0;
        i += Step(line, i, units, bytes);
        at.units += units;
        at.bytes += bytes;
    }
    return at;
}

}  // namespace

int ByteColumnOfColumn(std::string_view utf8Line, int column)
{
    return Walk(utf8Line, [column](const Walked& at) { return at.units >= column; }).bytes;
}

int ColumnOfByteColumn(std::string_view utf8Line, int byteColumn)
{
    return Walk(utf8Line, [byteColumn](const Walked& at) { return at.bytes >= byteColumn; }).units;
}

int Utf8LengthOfUtf16(std::u16string_view line)
{
    return Walk(line, [](const Walked&) { return false; }).bytes;
}

int ByteColumnOfColumn(std::u16string_view line, int column)
{
    return Walk(line, [column](const Walked& at) { return at.units >= column; }).bytes;
}

int ColumnOfByteColumn(std::u16string_view line, int byteColumn)
{
    return Walk(line, [byteColumn](const Walked& at) { return at.bytes >= byteColumn; }).units;
}

}  // namespace editkit
