#pragma once

#include <string>

class CSystemInfo;

// Where the statement commands of the text views put a new statement, and
// whether the text lets them: toolkit-free, on the parse result and the
// document's text (line ends counting two characters).

namespace vexdesk {

// The offset moved in front of a comment that starts on its line before it
// (the first ':' walking back to the line start). A "::" description behind
// a statement's ";" belongs to that statement: then the start of the next
// line (the end of the text when there is none).
int PlaceBeforeComment(const std::string& text, int offset);

// Whether the system has a fatal (syntax) message starting before the offset.
bool HasFatalMessageBefore(const CSystemInfo& system, int offset);

struct InsertionPlan {
    CSystemInfo* modelInfo = nullptr;      // not owned
    CSystemInfo* currentSystem = nullptr;  // not owned
    int documentOffset = -1;
    std::string text;     // the view's own text; empty: the document's
    int textOffset = -1;  // in text; the document offset when there is none
    bool blocked = false; // a syntax error before the point
    // A view with text of its own (a diagram's): where a definition goes so
    // that the statements of the drawn parts can use it, at the start of the
    // line of the first of them, in the document and in that text; -1 when
    // the text holds none.
    int definitionOffset = -1;
    int definitionTextOffset = -1;
};

// The start of the line of the first statement a diagram's part writes
// (an element, a block other than an equation, a submodel instance, a
// delay or sample-and-hold block) when only blanks precede it there, else
// its start; -1 when the system declares none.
int FirstPartStatementOffset(const CSystemInfo& system, const std::string& text);

// The insertion point for the caret: inside a system's statements before the
// item declared there (and before a comment on the line), else at the start
// or end of the main system's statements. A view with a parse result and text
// of its own (a diagram's) inserts at the end of the document system's
// statements and checks against its own text's statements' end; it also
// plans where a definition goes before the drawn parts.
InsertionPlan PlanInsertion(CSystemInfo& documentInfo, const std::string& documentText, int caret,
                            CSystemInfo* ownInfo = nullptr, const std::string& ownText = {});

}  // namespace vexdesk
