#pragma once

#include <cstdint>

// A range of a text: from inclusive, to exclusive (byte offsets), line
// 1-based, column 0-based. All four are -1 when there is no position; a
// zero-length range marks a point.
struct TextPosition {
    int32_t from = -1;
    int32_t to = -1;
    int32_t line = -1;
    int32_t column = -1;

    constexpr TextPosition() = default;
    constexpr TextPosition(int32_t from_, int32_t to_, int32_t line_, int32_t column_)
        : from(from_), to(to_), line(line_), column(column_) {}

    constexpr bool IsValid() const { return from >= 0; }
    constexpr int32_t Length() const { return to - from; }
    // Whether the byte at offset lies inside the range.
    constexpr bool Holds(int32_t offset) const { return IsValid() && from <= offset && offset < to; }

    friend constexpr bool operator==(const TextPosition&, const TextPosition&) = default;
};
