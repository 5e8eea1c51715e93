#include "vexdesk/text/MessageMarks.h"

#include <gtest/gtest.h>

namespace {

// line 2 (1-based) "ä = x +" : 'x' is byte column 5, editor column 4.
const std::string Line = "\xC3\xA4 = x +";

std::vector<MessageRecord> Messages()
{
    return {
        {TextPosition(30, 31, 2, 5), 80, "syntax"},   // fatal, on 'x'
        {TextPosition(33, 33, 2, 8), 3, "warning"},   // empty range at the line end
        {TextPosition(10, 12, 1, 0), 20, "elsewhere"},
    };
}

TEST(MessageMarks, MessageUnderTheCaretThroughUtf8Columns)
{
    struct Row {
        int line;
        int column;
        int expected;
    } rows[] = {{1, 4, 0}, {1, 5, 0}, {1, 3, -1}, {1, 7, 1}, {0, 1, 2}, {0, 3, -1}, {2, 0, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(vexdesk::FindMessageAtCaret(Messages(), row.line, Line, row.column), row.expected)
            << row.line << ":" << row.column;
}

TEST(MessageMarks, UnderlinesInEditorColumns)
{
    const std::vector<vexdesk::Underline> marks = vexdesk::UnderlinesOfLine(Messages(), 1, Line);
    EXPECT_EQ(marks, (std::vector<vexdesk::Underline>{{4, 5, 12}, {7, 7, 14}}));
}

}  // namespace
