#pragma once

#include <string_view>

namespace editkit {

// Editor columns count UTF-16 units of a line (as the views hold it); parser
// offsets count UTF-8 bytes. These convert inside one line through its UTF-8
// prefix. Invalid bytes count as one unit each; columns past the line end
// are clamped to it.
int ByteColumnOfColumn(std::string_view utf8Line, int column);
int ColumnOfByteColumn(std::string_view utf8Line, int byteColumn);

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

}  // namespace editkit
