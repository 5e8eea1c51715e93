#pragma once

#include <string>

class CSystemInfo;

namespace vexdesk {

// Codes of FunctionNames (language/Vocabulary.h) the dialogs name: POLY
// (given by coefficients) and ROOT (given by roots).
inline constexpr int PolyFunctionCode = 27;
inline constexpr int RootFunctionCode = 28;

// The text document a statement goes into, as the statement framework sees
// it: the text of a problem or submodel with line ends counting two
// characters (the parser's offsets), and edits that are each one undo step.
// CInputDocStatementDocument (InputDocStatements.h) adapts the text
// documents; tests give their own.
class IStatementDocument {
public:
    virtual ~IStatementDocument() = default;
    // The whole text, lines joined by "\r\n".
    virtual std::string GetText() const = 0;
    virtual std::string GetPathName() const = 0;
    // Submodel texts are parsed as systems, the others as problems.
    virtual bool IsSubmodel() const = 0;
    // Replaces [from, to) by the text as one undoable edit; false when the
    // document refuses (read-only) or the range lies outside the text.
    virtual bool ReplaceRange(int from, int to, const std::string& text) = 0;
    virtual void SetModified() = 0;
};

// Where a statement dialog's statement goes.
struct StatementContext {
    // Not owned.
    IStatementDocument* document = nullptr;
    // The parse result of the whole document; not owned.
    CSystemInfo* modelInfo = nullptr;
    // The system at the insertion point; null: the statement is not checked.
    CSystemInfo* currentSystem = nullptr;
    // The insertion point in the document's text; -1 when unknown.
    int documentOffset = -1;
    // A text to check the statement against instead of the document's;
    // empty: the document's own.
    std::string text;
    // The insertion point within that text; -1 when not used.
    int textOffset = -1;
    // The end of the span the statement replaces; -1 for an insertion.
    int replaceEnd = -1;
};

}  // namespace vexdesk
