/*
 * Supplies the text and caret positions for the HTML view's edits without touching the view
 * itself. An insert command is looked up in a fixed table, and CaretAfterInsertion works out where
 * typing goes on. FormatHtmlParagraph reads lines through a callback and returns a replacement for
 * the caller to apply.
 */
#include "scribant/core/HtmlEditing.h"

#include <algorithm>
#include <array>

#include "utils/StringUtils.h"
#include "utils/WrapText.h"

namespace scribant {

namespace {

// The two numbers are lines down and column, and must be kept in step with the text: 3 is just
// behind "<b>", 8 behind "<tr><td>", and 9 between the quotes of the link.
const std::array<HtmlInsertion, 9> Insertions{{
    {htmlcmd::Bold, "<b></b>", 0, 3},
    {htmlcmd::Italic, "<i></i>", 0, 3},
    {htmlcmd::Enumeration, "<ol>\r\n<li>\r\n</ol>\r\n", 1, 4},
    {htmlcmd::ItemList, "<ul>\r\n<li>\r\n</ul>\r\n", 1, 4},
    {htmlcmd::NextItem, "<li>", 0, 4},
    {htmlcmd::DefinitionItem, "<dt>\r\n<dd>", 0, 4, true},
    {htmlcmd::Table, "<table>\r\n<tr><td>\r\n</table>\r\n", 1, 8},
    {htmlcmd::Code, "<code></code>", 0, 6},
    {htmlcmd::Link, "<a href=\"\"></a>", 0, 9},
}};

std::string LeadingWhiteSpace(const std::string& line)
{
    std::size_t end = 0;
    while (end < line.size() && std::string_view(" \t\n\v\f\r").find(line[end]) != std::string_view::npos)
        ++end;
    return line.substr(0, end);
}

// A tab adds a flat 4 wherever it stands, so a tab and two blanks make 6.
int ColumnsOf(const std::string& indentation)
{
    int columns = 0;
    for (const char c : indentation)
        columns += c == '\t' ? 4 : 1;
    return columns;
}

// The indentation in front of every line, built in one pass (replacing in
// place would move the rest of a long paragraph at every line).
std::string IndentLines(const std::string& text, const std::string& indentation)
{
    std::string out;
    // Only a guess at the space, one line per 40 characters; a wrong guess costs time, not
    // correctness.
    out.reserve(text.size() + indentation.size() * (text.size() / 40 + 1));
    std::size_t begin = 0;
    while (true) {
        out += indentation;
        const std::size_t end = text.find("\r\n", begin);
        if (end == std::string::npos)
            break;
        out.append(text, begin, end + 2 - begin);
        begin = end + 2;
    }
    out.append(text, begin, std::string::npos);
    return out;
}

}  // namespace

const HtmlInsertion* FindHtmlInsertion(int id)
{
    const auto found = std::find_if(Insertions.begin(), Insertions.end(), [id](const auto& i) { return i.id == id; });
    return found == Insertions.end() ? nullptr : &*found;
}

TextPosition CaretAfterInsertion(const HtmlInsertion& insertion, TextPosition at)
{
    if (insertion.lines > 0)
        return {at.line + insertion.lines, insertion.column};
    return {at.line, insertion.fixedColumn ? insertion.column : at.column + insertion.column};
}

std::optional<ParagraphEdit> FormatHtmlParagraph(const std::function<std::string(int)>& lineAt, int lineCount,
                                                 int caretLine)
{
    if (caretLine < 0 || caretLine >= lineCount)
        return std::nullopt;
    const std::string caretText = lineAt(caretLine);
    const std::string indentation = LeadingWhiteSpace(caretText);
    if (indentation.size() == caretText.size())
        return std::nullopt;
    // The white space is compared as text, so a line indented by a tab does not join one indented
    // by four blanks.
    const auto belongs = [&](const std::string& line) {
        return !utils::Trim(line, " \r\n\t").empty() && LeadingWhiteSpace(line) == indentation;
    };
    int first = caretLine;
    while (first > 0 && belongs(lineAt(first - 1)))
        --first;
    int last = caretLine;
    while (last + 1 < lineCount && belongs(lineAt(last + 1)))
        ++last;

    std::string joined;
    for (int line = first; line <= last; ++line) {
        joined += line == caretLine ? caretText : lineAt(line);
        joined += "\r\n";
    }
    // Two tabs leave 67 columns; twenty would leave -5, hence the floor of 1.
    const int width = std::max(1, HtmlLineWidth - ColumnsOf(indentation));
    std::string wrapped = utils::WrapText(utils::NormalizeSpaces(joined, " \r\n\t"), width);
    // A break left at the end would make IndentLines add a last line of indentation alone.
    wrapped = utils::RemoveSuffix(wrapped, "\r\n");
    wrapped = IndentLines(wrapped, indentation);

    ParagraphEdit edit;
    edit.first = first;
    edit.last = last;
    edit.toEndOfText = last == lineCount - 1;
    const std::size_t lastBreak = wrapped.rfind("\r\n");
    const int newLines = static_cast<int>(std::count(wrapped.begin(), wrapped.end(), '\n'));
    const std::string lastLine = lastBreak == std::string::npos ? wrapped : wrapped.substr(lastBreak + 2);
    edit.caret = {first + newLines, static_cast<int>(lastLine.size())};
    edit.text = edit.toEndOfText ? wrapped : wrapped + "\r\n";
    return edit;
}

}  // namespace scribant
