#pragma once

#include <functional>
#include <string>

namespace utils {
class CTextFile;
}

// Shaping of generated modelling-language text: every statement a dialog
// composes and every analysis command goes through WrapStatementText, so it
// follows the editor's format width and hanging indentation. Commands are put
// into and taken out of a text buffer by FinishCommandText and
// DeleteCommandText.

namespace vexdesk {

struct StatementFormat {
    int width = 60;
    int hangingIndent = 2;
};

// Where the format comes from: the shell installs a source that reads the
// editor settings; without one the defaults above hold. It is asked at every
// call, so a width changed in the preferences takes effect on the next write.
void SetStatementFormatSource(std::function<StatementFormat()> source);
StatementFormat GetStatementFormat();

// A span of buffer positions; start == end is a new command at start.
struct TextSpan {
    int start = 0;
    int end = 0;
};

// The text wrapped at the format width with "\r\n" and the hanging indent,
// firstLineUsed columns taken on the first line, breaking long words
// preferably after a comma.
std::string WrapStatementText(const std::string& text, int firstLineUsed);
// The same in a format asked once, for a writer of many statements.
std::string WrapStatementText(const std::string& text, int firstLineUsed, const StatementFormat& format);

// Appends ";" and wraps; a new command (start == end) is inserted with its
// own "\r\n", an existing one replaces the span and keeps what followed it.
// False when the buffer refuses the change.
bool FinishCommandText(utils::CTextFile& buffer, const TextSpan& span, std::string text);

// Moves position over blanks, tabs, carriage returns and ':' comments, then
// over one line feed when it stands on one.
void SkipBlanksAndComments(const utils::CTextFile& buffer, int& position);

// Erases the command with the rest of its line (blanks, comment) and its
// line break.
bool DeleteCommandText(utils::CTextFile& buffer, const TextSpan& span);

}  // namespace vexdesk
