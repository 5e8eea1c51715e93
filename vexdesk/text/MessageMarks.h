#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "language/ErrorProcessor.h"

// Where parser messages meet the editor: the message under the caret and the
// underlines of one line. Message columns count bytes of the UTF-8 line; the
// editor's count UTF-16 units, so both convert through the line's UTF-8 prefix.

namespace vexdesk {

// The index of the first message on the caret's line (0-based) whose byte
// range [column, column + length] holds the caret, -1 when none does.
int FindMessageAtCaret(std::span<const MessageRecord> messages, int line, std::string_view utf8Line,
                       int caretColumn);

struct Underline {
    int startColumn;  // editor columns; equal ends mark one character
    int endColumn;
    int colour;       // colour index: 12 errors, 14 warnings
    friend bool operator==(const Underline&, const Underline&) = default;
};

std::vector<Underline> UnderlinesOfLine(std::span<const MessageRecord> messages, int line,
                                        std::string_view utf8Line);

}  // namespace vexdesk
