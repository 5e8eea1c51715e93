#include "platform/editkit/Utf8Columns.h"

namespace editkit {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// UTF-16 units of the sequence at i and its byte length (invalid: 1 and 1).
void Step(std::string_view text, std::size_t i, int& units, int& bytes)
{
    bytes = Utf8SequenceLength(text, i);
    if (bytes == 0) {
        bytes = 1;
        units = 1;
        return;
    }
    units = bytes == 4 ? 2 : 1;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 units of the character at i and its UTF-8 byte count (a lone
// surrogate becomes the 3-byte replacement character).
void Step16(std::u16string_view line, std::size_t i, int& units, int& bytes)
{
    const char16_t c = line[i];
    units = 1;
    if (c < 0x80)
        bytes = 1;
    else if (c < 0x800)
        bytes = 2;
    else if (IsHighSurrogate(c) && i + 1 < line.size() && IsLowSurrogate(line[i + 1])) {
        units = 2;
        bytes = 4;
    } else
        bytes = 3;
}

}  // namespace

int Utf8LengthOfUtf16(std::u16string_view line)
{
    int total = 0;
    for (std::size_t i = 0; i < line.size();) {
        int units = 0;
        int bytes = 0;
        Step16(line, i, units, bytes);
        total += bytes;
        i += static_cast<std::size_t>(units);
    }
    return total;
}

int ByteColumnOfColumn(std::u16string_view line, int column)
{
    int total = 0;
    for (std::size_t i = 0; i < line.size() && static_cast<int>(i) < column;) {
        int units = 0;
        int bytes = 0;
        Step16(line, i, units, bytes);
        total += bytes;
        i += static_cast<std::size_t>(units);
    }
    return total;
}

int ColumnOfByteColumn(std::u16string_view line, int byteColumn)
{
    int total = 0;
    std::size_t i = 0;
    while (i < line.size() && total < byteColumn) {
        int units = 0;
        int bytes = 0;
        Step16(line, i, units, bytes);
        total += bytes;
        i += static_cast<std::size_t>(units);
    }
    return static_cast<int>(i);
}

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
    std::size_t i = 0;
    int units = 0;
    while (i < utf8Line.size() && units < column) {
        int stepUnits = 0;
        int stepBytes = 0;
        Step(utf8Line, i, stepUnits, stepBytes);
        units += stepUnits;
        i += static_cast<std::size_t>(stepBytes);
    }
    return static_cast<int>(i);
}

int ColumnOfByteColumn(std::string_view utf8Line, int byteColumn)
{
    std::size_t i = 0;
    int units = 0;
    while (i < utf8Line.size() && static_cast<int>(i) < byteColumn) {
        int stepUnits = 0;
        int stepBytes = 0;
        Step(utf8Line, i, stepUnits, stepBytes);
        units += stepUnits;
        i += static_cast<std::size_t>(stepBytes);
    }
    return units;
}

}  // namespace editkit
