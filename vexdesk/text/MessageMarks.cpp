/*
 * Matches parser messages to one editor line by scanning the whole list, either to find the one at
 * the caret or to collect the line's coloured underlines.
 */
#include "vexdesk/text/MessageMarks.h"

#include "language/MessageTable.h"
#include "platform/editkit/Utf8Columns.h"
#include "vexdesk/text/SyntaxColouring.h"

namespace vexdesk {

int FindMessageAtCaret(std::span<const MessageRecord> messages, int line, std::string_view utf8Line,
                       int caretColumn)
{
    const int caretByte = editkit::ByteColumnOfColumn(utf8Line, caretColumn);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const TextPosition& at = messages[i].position;
        if (at.line != line + 1)
            continue;
        // Both ends count: column 5 with length 3 holds caret bytes 5 to 8, and length 0 still
        // matches at its own column.
        if (caretByte >= at.column && caretByte <= at.column + at.Length())
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<Underline> UnderlinesOfLine(std::span<const MessageRecord> messages, int line,
                                        std::string_view utf8Line)
{
    std::vector<Underline> result;
    for (const MessageRecord& message : messages) {
        const TextPosition& at = message.position;
        if (at.line != line + 1)
            continue;
        const int start = editkit::ColumnOfByteColumn(utf8Line, at.column);
        // Converted from its own byte offset, since the length is in bytes: a two-byte "é" at
        // column 0 ends at 1, not 2.
        const int end = editkit::ColumnOfByteColumn(utf8Line, at.column + at.Length());
        result.push_back({start, end, SeverityOfCode(message.code) >= 1 ? colour::Error : colour::Warning});
    }
    return result;
}

}  // namespace vexdesk
