#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/editkit/CrystalTextBuffer.h"

// The editing rules of the LaTeX view, kept apart from the widget: the
// skeletons its insert commands put in, the paragraph reflow and the search
// for the master document.

namespace vexdesk {

namespace latexcmd {
inline constexpr int ConvertHtml = 6020;
inline constexpr int MasterHtml = 6021;
inline constexpr int ConvertPdf = 6022;
inline constexpr int PublishPs = 6023;
inline constexpr int MasterPs = 6024;
inline constexpr int ViewHtml = 6025;
inline constexpr int ViewPdf = 6026;
inline constexpr int ViewPs = 6027;
inline constexpr int FormatParagraph = 6036;
inline constexpr int Bold = 6105;
inline constexpr int Code = 6106;
inline constexpr int DisplayedMath = 6107;
inline constexpr int Enumeration = 6108;
inline constexpr int Equation = 6109;
inline constexpr int Figure = 6110;
inline constexpr int InlineMath = 6111;
inline constexpr int Italic = 6112;
inline constexpr int ItemList = 6113;
inline constexpr int NextItem = 6114;
inline constexpr int Section = 6115;
inline constexpr int Subsection = 6116;
inline constexpr int Subsubsection = 6117;
inline constexpr int Table = 6118;
}  // namespace latexcmd

// Undo action codes of the view's edits.
inline constexpr int LatexInsertActionCode = 1;
inline constexpr int ReflowActionCode = 15;

// Width of the reflowed text and column of the guide mark.
inline constexpr int LatexLineWidth = 75;

// One insert command: its text ("\r\n" between lines) and where the caret
// goes, counted from where the text begins: on that line a number of
// columns further, or on a later line at a column.
struct LatexInsertion {
    int id;
    const char* text;
    int lines;   // 0: the start line
    int column;  // added to the start column when lines is 0
};
const std::vector<LatexInsertion>& LatexInsertions();
// Null for an id that is not an insert command.
const LatexInsertion* FindLatexInsertion(int id);
editkit::TextPoint CaretAfterInsertion(const LatexInsertion& insertion, editkit::TextPoint start);

// A reflowed paragraph: the lines [firstLine, endLine) (endLine may be the
// line count: to the end of the text) become the text, the caret at the end
// of its last line.
struct LatexReflow {
    int firstLine = 0;
    int endLine = 0;
    std::string text;
    editkit::TextPoint caret;
    friend bool operator==(const LatexReflow&, const LatexReflow&) = default;
};
// The paragraph of the caret line, reflowed to the line width less its
// indentation; none when the caret line holds only white space. Lines are
// UTF-8 without their ends; columns of the result are UTF-16 units.
std::optional<LatexReflow> ReflowLatexParagraph(const std::vector<std::string>& lines, int caretLine);

// The master among texts given from the active window onwards: the first
// that holds "\begin{document}"; -1 when none does.
int FindMasterText(const std::vector<std::string_view>& texts);

}  // namespace vexdesk
