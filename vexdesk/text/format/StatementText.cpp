/*
 * Wraps command texts in the current statement format and puts them into a text buffer or takes
 * them out again. The format is asked from a replaceable source at each use, and a default
 * StatementFormat stands in while none is set.
 */
#include "vexdesk/text/format/StatementText.h"

#include <mutex>
#include <utility>

#include "utils/TextFile.h"
#include "utils/WrapText.h"

namespace vexdesk {

namespace {

std::mutex g_formatMutex;
std::function<StatementFormat()> g_formatSource;

}  // namespace

void SetStatementFormatSource(std::function<StatementFormat()> source)
{
    std::lock_guard lock(g_formatMutex);
    g_formatSource = std::move(source);
}

StatementFormat GetStatementFormat()
{
    std::function<StatementFormat()> source;
    {
        std::lock_guard lock(g_formatMutex);
        // Only the copy is made under the lock; the source runs after it, so it may itself set a
        // new source without a deadlock.
        source = g_formatSource;
    }
    return source ? source() : StatementFormat{};
}

std::string WrapStatementText(const std::string& text, int firstLineUsed)
{
    return WrapStatementText(text, firstLineUsed, GetStatementFormat());
}

std::string WrapStatementText(const std::string& text, int firstLineUsed, const StatementFormat& format)
{
    return utils::WrapText(text, format.width, format.hangingIndent, firstLineUsed, true, nullptr);
}

bool FinishCommandText(utils::CTextFile& buffer, const TextSpan& span, std::string text)
{
    text += ';';
    // Wrapped with the semicolon already on, so that it counts towards the width.
    text = WrapStatementText(text, 0);
    // An empty span means a new command, which needs its own line end; a replacement keeps what
    // follows the span.
    if (span.start == span.end) {
        text += "\r\n";
        return buffer.Insert(span.start, text);
    }
    return buffer.Replace(span.start, span.end, text);
}

// Passes blanks, a comment and at most one line end: in " : note\n\nR1" position goes from 0 to 8,
// and the empty line stays.
void SkipBlanksAndComments(const utils::CTextFile& buffer, int& position)
{
    const int length = buffer.GetLength();
    while (position < length) {
        const char c = buffer.CharAt(position);
        if (c == ' ' || c == '\t' || c == '\r') {
            ++position;
        } else if (c == ':') {
            while (position < length && buffer.CharAt(position) != '\n')
                ++position;
        } else {
            break;
        }
    }
    if (position < length && buffer.CharAt(position) == '\n')
        ++position;
}

bool DeleteCommandText(utils::CTextFile& buffer, const TextSpan& span)
{
    // A comment behind the command goes with it, but another statement on the same line stops the
    // skipping and stays.
    int end = span.end;
    SkipBlanksAndComments(buffer, end);
    return buffer.Erase(span.start, end);
}

}  // namespace vexdesk
