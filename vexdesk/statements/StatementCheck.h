#pragma once

#include <set>
#include <string>

#include "language/ParseResults.h"

// The toolkit-free steps of a statement dialog's Insert: the candidate text
// with the statement in place, the parse message that blocks the insertion,
// and the edits that declare a name the parse did not know.

namespace vexdesk {

struct CandidateText {
    std::string text;
    int offset = 0;  // where the statement starts in text
};

// base before offset + statement + base from replaceEnd on (-1: offset).
CandidateText BuildCandidate(const std::string& base, int offset, int replaceEnd, const std::string& statement);

// The first message of the parse that stops the statement.
struct BlockingMessage {
    bool found = false;
    int code = 0;
    std::string text;
    // The name between the message's first two single quotes.
    std::string name;
};

struct StatementCheckInput {
    std::string base;
    int offset = 0;
    int replaceEnd = -1;
    std::string statement;
    bool asSubmodel = false;
    std::string fileName;
    bool ignorePrecedence = false;
    // Names the dialog has declared or defined already: their messages no
    // longer count.
    const std::set<std::string>* declaredIdentifiers = nullptr;
    const std::set<std::string>* definedFunctions = nullptr;
};

// Parses the candidate once and picks the first message that starts inside
// the statement, leaving out code 45 when precedence is ignored and the
// codes 7 and 8 of names already handled. Messages elsewhere never count.
BlockingMessage FindBlockingMessage(const StatementCheckInput& input);

// The text between the first two single quotes; empty when there are none.
std::string QuotedName(const std::string& message);

// One edit of the document text.
struct TextEdit {
    int from = 0;
    int to = 0;
    std::string text;
    int Growth() const { return static_cast<int>(text.size()) - (to - from); }
};

// The declaration of a solved variable: "," + name before the ";" of the
// system's first SYSVAR statement (its comments and line breaks kept), else
// "SYSVAR " + name + ";\r\n" where the system's statements begin. False when
// neither place can be found in the text.
bool SysvarDeclaration(const CSystemInfo& system, const std::string& documentText, const std::string& name,
                       TextEdit& edit);

// The column of the offset in its line (0 at a line start).
int ColumnAt(const std::string& text, int offset);

}  // namespace vexdesk
