#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "language/ParseResults.h"
#include "vexdesk/statements/SupportDlg.h"

namespace editkit {
class CCrystalTextBuffer;
}

// The statement commands of the problem and submodel text views: insert a
// statement composed in a dialog at the caret, again and again until Cancel,
// and edit the statement under the caret in the dialog that makes it.

namespace vexdesk {

class CInputView;

// The parser's text (lines joined by CR LF) read a byte at a time, from a
// string or from an editor's lines; the latter reads only the lines asked
// for, so a question about the caret's statement costs no copy of a large text.
class ParserText {
public:
    explicit ParserText(const std::string& text) : m_text(&text) {}
    explicit ParserText(const editkit::CCrystalTextBuffer& buffer) : m_buffer(&buffer) {}
    std::int64_t Size() const;
    // The byte at the offset; 0 outside the text.
    char At(std::int64_t offset) const;

private:
    const std::string* m_text = nullptr;
    const editkit::CCrystalTextBuffer* m_buffer = nullptr;
    // The buffer's line read last, with its start offset.
    mutable int m_line = -1;
    mutable std::int64_t m_lineStart = 0;
    mutable std::string m_lineBytes;
};

// The statement kind and sub-kind an insert command opens; false for other
// commands (Edit Statement and Edit System Parameters included).
bool StatementCommandKind(int command, int& kind, int& subKind);

// A dialog of the item's kind filled from its parse record; null for kinds
// without one.
std::unique_ptr<CSupportDlg> CreateEditDialog(QWidget* parent, const ItemAt& item);
// Whether the item is one that Edit Statement edits.
bool IsEditableItem(const ItemAt& item);

// The item Edit Statement edits at the offset of the text, with the span its
// statement takes; kind none when there is none. An event's record starts
// at its name: its span takes in the "EVENT" before it and the ";" after it,
// and an event written in a list with others is not edited alone.
struct EditTarget {
    ItemAt item;
    int start = -1;
    int end = -1;
};
EditTarget FindEditTarget(const CSystemInfo& info, const ParserText& text, int offset);
inline EditTarget FindEditTarget(const CSystemInfo& info, const std::string& text, int offset)
{
    return FindEditTarget(info, ParserText(text), offset);
}

// true when a statement was inserted.
bool InsertStatement(CInputView& view, int kind, int subKind);
void EditStatement(CInputView& view);
// Runs the system-parameters dialog; OK replaces the text as one undo step.
void EditSystemParameters(CInputView& view);

// The text views' statement commands (through the text services).
void RunStatementCommand(CInputView& view, int command);
bool IsStatementCommandEnabled(CInputView& view, int command);

}  // namespace vexdesk
