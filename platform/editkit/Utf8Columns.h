#pragma once

#include <string_view>

namespace editkit {

// Editor columns count UTF-16 units of a line (as the views hold it); parser
// offsets count UTF-8 bytes. These convert inside one line through its UTF-8
// prefix. Invalid bytes count as one unit each; columns past the line end
// are clamped to it.
int ByteColumnOfColumn(std::string_view utf8Line, int column);
int ColumnOfByteColumn(std::string_view utf8Line, int byteColumn);

// The length of the valid UTF-8 sequence starting at text[i] (1 to 4), or 0
// when the bytes there are not valid UTF-8 (overlong forms and surrogates
// included).
// A CR or LF inside a line (a line end of another style than the file's)
// cannot live in the editor's lines; it stands there as one of these
// private-use characters and counts as its one byte.
inline constexpr char16_t StrayCr = 0xE00D;
inline constexpr char16_t StrayLf = 0xE00A;

// The same over a UTF-16 line (as the editor holds it): its UTF-8 length and
// the conversions between its columns and byte columns of its UTF-8 form.
int Utf8LengthOfUtf16(std::u16string_view line);
int ByteColumnOfColumn(std::u16string_view line, int column);
int ColumnOfByteColumn(std::u16string_view line, int byteColumn);

int Utf8SequenceLength(std::string_view text, std::size_t i);
bool IsValidUtf8(std::string_view text);

}  // namespace editkit
