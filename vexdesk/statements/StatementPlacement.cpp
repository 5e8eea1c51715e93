/*
 * Works out where a new statement goes in the text and whether syntax errors ahead of that point
 * forbid it. PlanInsertion drives the other functions: for a plain document it finds the system at
 * the caret and moves the offset off a comment, and for a view with its own text it takes the ends
 * of both bodies and the first drawn part in each. Nothing is kept between calls, so each parse
 * result must belong to the text passed with it.
 */
#include "vexdesk/statements/StatementPlacement.h"

#include <algorithm>

#include "language/MessageTable.h"
#include "language/ParserNames.h"
#include "language/ParseResults.h"

namespace vexdesk {

int PlaceBeforeComment(const std::string& text, int offset)
{
    offset = std::clamp(offset, 0, static_cast<int>(text.size()));
    int lineStart = offset;
    while (lineStart > 0 && text[static_cast<std::size_t>(lineStart - 1)] != '\n')
        --lineStart;
    int placed = offset;
    for (int i = offset - 1; i >= lineStart; --i)
        if (text[static_cast<std::size_t>(i)] == ':')
            placed = i;
    // In "R1 = 5; :: load" with the caret at 12, the walk back leaves placed at 8, and the ';' at
    // 6 makes the "::" a description, so the next line is used. The search for ';' is not bounded
    // by the line, but one found further down lies past placed, and npos is larger still, so
    // neither counts.
    const bool description = placed + 1 < static_cast<int>(text.size()) &&
                             text[static_cast<std::size_t>(placed)] == ':' &&
                             text[static_cast<std::size_t>(placed) + 1] == ':' &&
                             text.find(';', static_cast<std::size_t>(lineStart)) < static_cast<std::size_t>(placed);
    if (!description)
        return placed;
    const std::size_t lineFeed = text.find('\n', static_cast<std::size_t>(placed));
    return lineFeed == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(lineFeed) + 1;
}

bool HasFatalMessageBefore(const CSystemInfo& system, int offset)
{
    return std::any_of(system.messages.begin(), system.messages.end(), [offset](const MessageRecord& message) {
        return SeverityOfCode(message.code) == SeverityFatal && message.position.from < offset;
    });
}

int FirstPartStatementOffset(const CSystemInfo& system, const std::string& text)
{
    int first = -1;
    for (const SymbolRef& ref : system.declarationOrder) {
        const bool part = CheckSymbolReferenceKind(system, ref) || ref.kind == skDelayBlock ||
                          ref.kind == skSampleHold;
        const TextPosition at = part ? system.GetItemPosition(ref) : TextPosition();
        if (at.IsValid() && (first < 0 || at.from < first))
            first = at.from;
    }
    // An offset past the end cannot come from this text, so it is treated as no part at all.
    if (first < 0 || first > static_cast<int>(text.size()))
        return -1;
    int lineStart = first;
    while (lineStart > 0 && (text[static_cast<std::size_t>(lineStart - 1)] == ' ' ||
                             text[static_cast<std::size_t>(lineStart - 1)] == '\t'))
        --lineStart;
    // In "  R1" the part at 2 gives 0, but in "x; R1" the walk back stops at the ';' and the
    // part's own start, 3, is kept.
    return lineStart == 0 || text[static_cast<std::size_t>(lineStart - 1)] == '\n' ? lineStart : first;
}

InsertionPlan PlanInsertion(CSystemInfo& documentInfo, const std::string& documentText, int caret,
                            CSystemInfo* ownInfo, const std::string& ownText)
{
    InsertionPlan plan;
    if (ownInfo && !ownText.empty()) {
        // The caret plays no role in this branch.
        plan.documentOffset = documentInfo.bodyPosition.IsValid() ? documentInfo.bodyPosition.to
                                                                  : static_cast<int>(documentText.size());
        plan.modelInfo = ownInfo;
        plan.currentSystem = ownInfo;
        plan.text = ownText;
        plan.textOffset = ownInfo->bodyPosition.IsValid() ? ownInfo->bodyPosition.to
                                                          : static_cast<int>(ownText.size());
        plan.blocked = HasFatalMessageBefore(*ownInfo, plan.textOffset);
        const int definition = FirstPartStatementOffset(documentInfo, documentText);
        const int ownDefinition = FirstPartStatementOffset(*ownInfo, ownText);
        // Both offsets are set or neither is, so a definition is never planned for just one of the
        // two texts.
        if (definition >= 0 && ownDefinition >= 0) {
            plan.definitionOffset = definition;
            plan.definitionTextOffset = ownDefinition;
        }
        return plan;
    }
    plan.modelInfo = &documentInfo;
    int offset = std::clamp(caret, 0, static_cast<int>(documentText.size()));
    plan.currentSystem = documentInfo.FindSystemAtPosition(offset);
    if (plan.currentSystem) {
        offset = PlaceBeforeComment(documentText, offset);
    } else {
        plan.currentSystem = &documentInfo;
        const TextPosition body = documentInfo.bodyPosition;
        // With a body from 40 to 200, a caret at 10 gives 40 and one at 230 gives 200.
        if (body.IsValid())
            offset = offset < body.from ? body.from : body.to;
    }
    plan.documentOffset = offset;
    plan.textOffset = offset;
    plan.blocked = HasFatalMessageBefore(*plan.currentSystem, offset);
    return plan;
}

}  // namespace vexdesk
