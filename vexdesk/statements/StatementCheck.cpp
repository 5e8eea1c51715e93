/*
 * Tries a statement inside a document before it is inserted: the statement is spliced into a copy
 * of the text, the copy is parsed, and the first parse message that starts within the statement is
 * returned. The splice reports the clamped offset it used, and the message filter builds its range
 * from that offset, so both agree on where the statement lies. A separate step works out the text
 * edit that declares a missing variable, but leaves applying it to the caller.
 */
#include "vexdesk/statements/StatementCheck.h"

#include <algorithm>

#include "language/MessageTable.h"
#include "language/Parser.h"
#include "vexdesk/text/StatementText.h"

namespace vexdesk {

CandidateText BuildCandidate(const std::string& base, int offset, int replaceEnd, const std::string& statement)
{
    const int length = static_cast<int>(base.size());
    const int from = std::clamp(offset, 0, length);
    // The lower bound is from, so an end before the offset replaces nothing. With base "abcdef",
    // offset 2, end 4 and statement "X" the result is "abXef".
    const int to = std::clamp(replaceEnd < 0 ? from : replaceEnd, from, length);
    CandidateText candidate;
    candidate.offset = from;
    candidate.text.reserve(base.size() + statement.size());
    candidate.text.append(base, 0, static_cast<std::size_t>(from));
    candidate.text += statement;
    candidate.text.append(base, static_cast<std::size_t>(to), std::string::npos);
    return candidate;
}

std::string QuotedName(const std::string& message)
{
    const std::size_t first = message.find('\'');
    if (first == std::string::npos)
        return {};
    const std::size_t second = message.find('\'', first + 1);
    if (second == std::string::npos)
        return {};
    return message.substr(first + 1, second - first - 1);
}

BlockingMessage FindBlockingMessage(const StatementCheckInput& input)
{
    const CandidateText candidate = BuildCandidate(input.base, input.offset, input.replaceEnd, input.statement);
    const int begin = candidate.offset;
    const int end = begin + static_cast<int>(input.statement.size());

    CSystemInfo* system = nullptr;
    qor_utils::CSafeObject* owner = nullptr;
    if (input.asSubmodel) {
        system = ParseSystemText(candidate.text, input.fileName.c_str(), nullptr);
        owner = system;
    } else {
        CProblemInfo* problem = ParseProblemText(candidate.text, input.fileName.c_str());
        system = problem ? problem->system : nullptr;
        owner = problem;
    }
    BlockingMessage result;
    // The reference is held while the messages are read; result has its own strings, so it stays
    // valid after the release below.
    if (owner)
        owner->AddRef();
    if (system) {
        for (const MessageRecord& message : system->messages) {
            const int at = message.position.from;
            // The range is half open: a 5-character statement at 10 owns positions 10 to 14, and a
            // message at 15 belongs to the text after it.
            if (at < begin || at >= end)
                continue;
            if (message.code == msg::ReferencePrecedesSpecification && input.ignorePrecedence)
                continue;
            const std::string name = QuotedName(message.text);
            if (message.code == msg::IdentifierNotDefined && input.declaredIdentifiers &&
                input.declaredIdentifiers->count(name))
                continue;
            if (message.code == msg::FunctionNotDefined && input.definedFunctions &&
                input.definedFunctions->count(name))
                continue;
            result = {true, message.code, message.text, name};
            break;
        }
    }
    if (owner) {
        owner->SafeDelete();
        owner->Release();
    }
    return result;
}

int ColumnAt(const std::string& text, int offset)
{
    // Clamping keeps the backward scan inside the text. For "ab\ncd" and offset 4 the line starts
    // at 3, giving column 1.
    offset = std::clamp(offset, 0, static_cast<int>(text.size()));
    int start = offset;
    while (start > 0 && text[static_cast<std::size_t>(start - 1)] != '\n')
        --start;
    return offset - start;
}

bool SysvarDeclaration(const CSystemInfo& system, const std::string& documentText, const std::string& name,
                       TextEdit& edit)
{
    const int length = static_cast<int>(documentText.size());
    if (!system.sysvars.empty() && system.sysvars.front()) {
        // Its ";" is the last character of its span.
        const TextPosition& span = system.sysvars.front()->position;
        int semicolon = std::min(span.to, length) - 1;
        while (semicolon >= span.from && semicolon >= 0 && documentText[static_cast<std::size_t>(semicolon)] != ';')
            --semicolon;
        // The scan can run out without a match; a new SYSVAR statement is then tried below.
        if (semicolon >= 0 && semicolon >= span.from) {
            // Equal ends make this a pure insertion: for "SYSVAR a;" and name b, position 8 gives
            // "SYSVAR a,b;".
            edit = {semicolon, semicolon, "," + name};
            return true;
        }
    }
    const int start = system.bodyPosition.from;
    if (start < 0 || start > length)
        return false;
    edit = {start, start, WrapStatementText("SYSVAR " + name + ";", ColumnAt(documentText, start)) + "\r\n"};
    return true;
}

}  // namespace vexdesk
