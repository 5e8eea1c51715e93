#pragma once

#include <functional>
#include <optional>
#include <string>

// The editing rules of the HTML view, kept apart from the widget: the
// skeletons its insert commands put in and the paragraph formatting.

namespace scribant {

namespace htmlcmd {
inline constexpr int Bold = 32776;
inline constexpr int Italic = 32777;
inline constexpr int Enumeration = 32778;
inline constexpr int ItemList = 32779;
inline constexpr int NextItem = 32780;
inline constexpr int Table = 32784;
inline constexpr int Code = 32796;
inline constexpr int FormatParagraph = 32799;
inline constexpr int Link = 32800;
inline constexpr int DefinitionItem = 32801;
}  // namespace htmlcmd

// Width of the formatted text and column of the guide.
inline constexpr int HtmlLineWidth = 75;

// One insert command: its text ("\r\n" between lines) and where the caret
// goes from the insertion point: on that line some columns further (or at
// a fixed column), or on a later line at a column.
struct HtmlInsertion {
    int id;
    const char* text;
    int lines;
    int column;
    bool fixedColumn = false;
};
// Null for an id that is not an insert command.
const HtmlInsertion* FindHtmlInsertion(int id);

struct TextPosition {
    int line = 0;
    int column = 0;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};
TextPosition CaretAfterInsertion(const HtmlInsertion& insertion, TextPosition insertionPoint);

// The replacement of a paragraph: lines first..last (inclusive) give way to
// text. When last is the text's last line the range ends at its end and the
// text ends without a line break; otherwise it ends at the next line's start.
struct ParagraphEdit {
    int first = 0;
    int last = 0;
    bool toEndOfText = false;
    std::string text;
    TextPosition caret;  // the end of the new paragraph's last line
};

// The paragraph at the caret's line: the lines around it that are not
// blank and share its leading white space, joined and wrapped at 75
// columns less the indentation (a tab counts 4), each line indented alike.
// Nothing for a blank line.
std::optional<ParagraphEdit> FormatHtmlParagraph(const std::function<std::string(int)>& lineAt, int lineCount,
                                                 int caretLine);

}  // namespace scribant
