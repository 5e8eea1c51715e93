#pragma once

#include <string>

namespace utils {

// Class of a byte for line wrapping: 0 blank, 1 word, 2 other.
using WrapClassFunction = int (*)(char);

// Blank for tab, LF, CR and space; word for ASCII letters, digits, "_", ".",
// "-" and every byte from 0x80; other for the rest.
int WrapCharClass(char c);

// "\r\n" followed by indent blanks.
std::string LineBreakWithIndent(int indent);

// Breaks text into lines of width columns with "\r\n" plus indent blanks,
// preferring blanks, then class changes, optionally the last comma of a line
// (breakAtComma); a word longer than a line stays whole. firstLineUsed columns
// are taken on the first line already. classOf null means WrapCharClass.
std::string WrapText(const std::string& text, int width, int indent = 0, int firstLineUsed = 0,
                     bool breakAtComma = false, WrapClassFunction classOf = nullptr);

}  // namespace utils
