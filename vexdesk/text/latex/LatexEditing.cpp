/*
 * Works out LaTeX edits as plain data, without touching a buffer or widget: what text goes in,
 * which lines it replaces and where the caret ends up. The insertion table feeds both the lookup
 * by command id and the caret rule. The reflow finds the paragraph around the caret line, collects
 * its words, has them wrapped and puts the indentation back, working on UTF-8 bytes except for the
 * caret column.
 */
#include "vexdesk/text/latex/LatexEditing.h"

#include "utils/WrapText.h"

#include <QString>

namespace vexdesk {

namespace {

bool IsLeadingSpace(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 128 && (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f');
}

bool IsWordGap(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

std::string_view LeadingSpace(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && IsLeadingSpace(line[i]))
        ++i;
    return line.substr(0, i);
}

bool IsBlank(std::string_view line)
{
    for (const char c : line)
        if (!IsWordGap(c))
            return false;
    return true;
}

// A tab counts as four columns wherever it stands, so a tab and two blanks give 6 and the words
// are wrapped at 75 - 6 = 69.
int IndentationWidth(std::string_view indentation)
{
    int width = 0;
    for (const char c : indentation)
        width += c == '\t' ? 4 : 1;
    return width;
}

}  // namespace

const std::vector<LatexInsertion>& LatexInsertions()
{
    static const std::vector<LatexInsertion> table = {
        {latexcmd::Bold, "{\\bf }", 0, 5},
        {latexcmd::Italic, "\\e{}", 0, 3},
        {latexcmd::Enumeration, "\\begin{enumerate}\r\n\\item \r\n\\end{enumerate}\r\n", 1, 6},
        {latexcmd::ItemList, "\\begin{itemize}\r\n\\item \r\n\\end{itemize}\r\n", 1, 6},
        {latexcmd::NextItem, "\\item ", 0, 6},
        {latexcmd::InlineMath, "$$", 0, 1},
        {latexcmd::DisplayedMath, "$$\r\n\r\n$$\r\n", 1, 0},
        {latexcmd::Equation, "%\r\n\\begin{equation}\r\n\\label{eq:}\r\n\r\n\\end{equation}\r\n%\r\n", 3, 0},
        {latexcmd::Table,
         "\\begin{table}[hbt]\r\n\\centering\r\n\\begin{tabular}{}\r\n\r\n\\end{tabular}\r\n\\label{fig:}\r\n"
         "\\end{table}\r\n",
         3, 0},
        {latexcmd::Code, "\\code{}", 0, 6},
        {latexcmd::Section, "\\section{}\r\n", 0, 9},
        {latexcmd::Subsection, "\\subsection{}\r\n", 0, 12},
        {latexcmd::Subsubsection, "\\subsubsection{}\r\n", 0, 15},
    };
    return table;
}

const LatexInsertion* FindLatexInsertion(int id)
{
    for (const LatexInsertion& insertion : LatexInsertions())
        if (insertion.id == id)
            return &insertion;
    return nullptr;
}

editkit::TextPoint CaretAfterInsertion(const LatexInsertion& insertion, editkit::TextPoint start)
{
    if (insertion.lines == 0)
        return {start.column + insertion.column, start.line};
    return {insertion.column, start.line + insertion.lines};
}

std::optional<LatexReflow> ReflowLatexParagraph(const std::vector<std::string>& lines, int caretLine)
{
    const int count = static_cast<int>(lines.size());
    if (caretLine < 0 || caretLine >= count)
        return std::nullopt;
    const std::string_view caret = lines[static_cast<std::size_t>(caretLine)];
    const std::string_view indentation = LeadingSpace(caret);
    // An empty line ends here too, as both sizes are 0.
    if (indentation.size() == caret.size())
        return std::nullopt;
    // Indentation is compared byte for byte, so a tab and four blanks separate two paragraphs
    // although both count as four columns.
    const auto belongs = [&lines, indentation](int line) {
        const std::string_view text = lines[static_cast<std::size_t>(line)];
        return !IsBlank(text) && LeadingSpace(text) == indentation;
    };
    int first = caretLine;
    while (first > 0 && belongs(first - 1))
        --first;
    int end = caretLine + 1;
    while (end < count && belongs(end))
        ++end;

    std::string words;
    for (int line = first; line < end; ++line) {
        const std::string& text = lines[static_cast<std::size_t>(line)];
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && IsWordGap(text[i]))
                ++i;
            const std::size_t start = i;
            while (i < text.size() && !IsWordGap(text[i]))
                ++i;
            if (i > start) {
                if (!words.empty())
                    words += ' ';
                words.append(text, start, i - start);
            }
        }
    }
    std::string wrapped = utils::WrapText(words, LatexLineWidth - IndentationWidth(indentation));
    // A final break is dropped because the loop below would turn it into one more line holding
    // only indentation, with the caret on it. The closing break is added at the very end.
    if (wrapped.ends_with("\r\n"))
        wrapped.resize(wrapped.size() - 2);

    LatexReflow reflow;
    reflow.firstLine = first;
    reflow.endLine = end;
    reflow.text.reserve(wrapped.size() + wrapped.size() / 40 * indentation.size() + indentation.size() + 2);
    reflow.text += indentation;
    int lastLine = first;
    std::size_t lastStart = 0;
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        if (wrapped[i] == '\r' && i + 1 < wrapped.size() && wrapped[i + 1] == '\n') {
            reflow.text += "\r\n";
            lastStart = reflow.text.size();
            reflow.text += indentation;
            ++i;
            ++lastLine;
            continue;
        }
        reflow.text += wrapped[i];
    }
    // Measured from the start of the last line, indentation included and closing break not yet
    // added. The conversion matters outside ASCII: "é" is two bytes but one column.
    const std::string_view last = std::string_view(reflow.text).substr(lastStart);
    reflow.caret = {static_cast<int>(QString::fromUtf8(last.data(), static_cast<qsizetype>(last.size())).size()),
                    lastLine};
    reflow.text += "\r\n";
    return reflow;
}

int FindMasterText(const std::vector<std::string_view>& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i].find("\\begin{document}") != std::string_view::npos)
            return static_cast<int>(i);
    return -1;
}

}  // namespace vexdesk
