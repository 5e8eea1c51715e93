/*
 * Puts a mark before the lines of a text, or strips the colons that lead them, in one pass over
 * the characters.
 */
#include "vexdesk/text/base/CommentConversion.h"

namespace vexdesk {

std::string ToComments(std::string_view text, std::string_view mark)
{
    std::string out(mark);
    out.reserve(text.size() + mark.size() * 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // With ":" as mark, "a\nb\n" becomes ":a\n:b\n".
        if (text[i] == '\n' && i + 1 < text.size())
            out += mark;
    }
    return out;
}

std::string ToStatements(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool lineStart = true;
    for (const char c : text) {
        // lineStart stays true here, so "::a" loses both colons.
        if (lineStart && c == ':')
            continue;
        lineStart = c == '\n';
        out += c;
    }
    return out;
}

}  // namespace vexdesk
