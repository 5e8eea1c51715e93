#include "platform/editkit/Utf8Columns.h"

#include <algorithm>

namespace editkit {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One character of a UTF-8 line: its UTF-16 units and bytes (invalid bytes
// count one each); answers how far the index moves.
std::size_t Step(std::string_view line, std::size_t i, int& units, int& bytes)
{
    bytes = std::max(1, Utf8SequenceLength(line, i));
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

int Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t rest = text.size() - i;
    if (c < 0x80)
        return 1;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (c >= 0xC2 && c <= 0xDF)
        return rest >= 2 && IsContinuation(at(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (rest < 3 || !IsContinuation(at(1)) || !IsContinuation(at(2)))
            return 0;
        if ((c == 0xE0 && at(1) < 0xA0) || (c == 0xED && at(1) >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (rest < 4 || !IsContinuation(at(1)) || !IsContinuation(at(2)) || !IsContinuation(at(3)))
            return 0;
        if ((c == 0xF0 && at(1) < 0x90) || (c == 0xF4 && at(1) >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const int length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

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
