// Commands of the frequency sections (*AC, *FRE) and of the operator-function
// sections (*PZ, *TRA).
#include <memory>
#include <string>

#include "language/MorvexParser.h"
#include "language/ParserNames.h"
#include "language/ParserSupport.h"
#include "language/SectionCommands.h"
#include "utils/StringUtils.h"

namespace {

// Answers false both for a reference that is not a block and for a block without a record. A
// reference with no kind therefore fails too, and callers that must stay quiet about unresolved
// names test HasKind() first.
bool IsBlockOfType(const CSystemInfo& system, const SymbolRef& ref, int type)
{
    if (ref.kind != skBlock)
        return false;
    const BlockRecord* block = system.GetBlock(ref);
    return block && block->type == type;
}

}  // namespace

// ---- *AC ----------------------------------------------------------------------------------

SymbolRef CMorvexParser::ParseAcQuantity(bool& appendable)
{
    // The position is saved before ConsumeToken() because Current() then moves on, and the reports
    // below must still point at the quantity itself.
    const TextPosition position = Current().position;
    const SymbolRef ref = ResolveTokenIdentifier(true);
    ConsumeToken();
    appendable = false;
    const ElementRecord* element = m_system->GetElement(ref);
    // The range tests rely on the enumerator order of each symbol family, so a new kind placed
    // between a Mod and its Im would be accepted here without further change.
    if (InRange(ref.kind, skNodeMod, skNodeIm)) {
        appendable = true;
    } else if (InRange(ref.kind, skElementAcrossMod, skElementAcrossIm)) {
        // A missing element record passes this test, whereas the through quantities below need a
        // record whose type is class Z.
        if (element && element->inSeries)
            ReportAt(msg::CannotConnectInSeries, position);
        else
            appendable = true;
    } else if (InRange(ref.kind, skElementThroughMod, skElementThroughIm)) {
        if (element && IsClassZElementType(element->type))
            appendable = true;
        else
            ReportAt(msg::ClassZElementExpected, position);
    } else if (ref.HasKind()) {
        ReportAt(msg::InvalidAcPrintIdentifier, position);
    }
    return ref;
}

void CMorvexParser::ParseAcPrintCommand() { ParsePrintCommand(false); }

// Shared by both print commands, with the flag choosing how names are resolved and filtered. At
// least one identifier is required. A missing one, as after a trailing comma, ends the loop, but
// the command still reaches EndAnalysisCommand with the variables gathered so far.
void CMorvexParser::ParsePrintCommand(bool operatorFunctions)
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CPrintCommand;
    ParseOptionalPointCount(command->pointCount);
    do {
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        const TextPosition position = Current().position;
        SymbolRef ref;
        // An operator function is listed even when it is reported.
        bool appendable = true;
        if (operatorFunctions) {
            ref = ResolveOperatorFunctionRef(*m_system, Current().text, position, AnalysisErrors());
            ConsumeToken();
            if (ref.HasKind() && !InRange(ref.kind, skOperatorFunctionMod, skOperatorFunctionSlo))
                ReportAt(msg::InvalidSymbolicPrintIdentifier, position);
        } else {
            ref = ParseAcQuantity(appendable);
        }
        // Only ParseAcQuantity can clear the flag, so a rejected AC quantity is dropped while its
        // neighbours in the list are kept.
        if (appendable)
            command->variables.push_back({ref, position});
    } while (m_scanner->Accept(TokComma, false));
    EndAnalysisCommand(command, start);
}

// Selects the mode from the first token after the keyword: a semicolon means no values, an equals
// sign an explicit list, and anything else a range that "/LIN" may precede.
void CMorvexParser::ParseFreqCommand(int sectionKind)
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CFreqCommand;
    if (Current().kind == TokSemicolon) {
        // The numerical sweep has no range of its own to fall back on.
        if (sectionKind == ckSectionAc)
            ReportAtToken(msg::NumberExpected);
        command->mode = fmNone;
    } else if (m_scanner->Accept(TokEqual, false)) {
        // Taken after the equals sign is accepted, so the source text copied below starts at the
        // first value. The copy has to follow ParseValueList, since RangeFrom needs the scanner to
        // be past the list.
        const TextPosition listStart = Current().position;
        ParseValueList(command->values);
        command->values.text = CopySource(RangeFrom(listStart));
        command->mode = fmList;
    } else {
        bool linear = false;
        if (m_scanner->Accept(TokSlash, false)) {
            if (Current().kind == TokIdentifier && utils::EqualsNoCase(Current().text, "LIN"))
                linear = true;
            else
                ReportAtToken(msg::KeywordExpected).Arg("LIN");
            // A wrong keyword is reported and still consumed, so that parsing resumes at the
            // range. A token that is not an identifier stays in place, as it may already begin the
            // range.
            if (Current().kind == TokIdentifier)
                ConsumeToken();
        }
        // A bare command was handled at the top, so a semicolon here means that a slash was
        // accepted. "/LIN;" gives fmLin, "/LIN" with a range gives fmLinRange, and a slash with
        // another word before the semicolon is reported and gives fmNone.
        if (Current().kind != TokSemicolon) {
            ParseAnalysisRange(command->from, command->to);
            command->mode = linear ? fmLinRange : fmRange;
        } else {
            command->mode = linear ? fmLin : fmNone;
        }
    }
    EndAnalysisCommand(command, start);
}

void CMorvexParser::ParseFrePrintCommand() { ParsePrintCommand(true); }

// ---- *PZ ----------------------------------------------------------------------------------

void CMorvexParser::ParseTranCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CTranCommand;
    do {
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        auto function = std::make_unique<OperatorFunctionRecord>();
        const TextPosition definitionStart = Current().position;
        function->name = Current().text;
        ConsumeToken();
        m_scanner->Accept(TokEqual, true);

        // One token of lookahead separates the two forms. In "H=T1;" or "H=T1 COEF" the name is
        // followed by a comma, semicolon or COEF, so it is read as a transfer block. In "H=A/B" a
        // slash follows, so A is the output and B the stimulus. A leading number is never the
        // block form.
        const int next = m_scanner->GetKind(NextSlot);
        const bool blockForm =
            Current().kind == TokIdentifier &&
            (next == TokComma || next == TokSemicolon ||
             (next == TokIdentifier && utils::EqualsNoCase(m_scanner->GetTokenText(NextSlot), "COEF")));
        if (blockForm) {
            const TextPosition position = Current().position;
            const SymbolRef block = ResolveTokenIdentifier(true);
            ConsumeToken();
            if (block.HasKind() && !IsBlockOfType(*m_system, block, btBT))
                ReportAt(msg::TransferBlockExpected, position);
            // The reference is stored even when its type was reported, so the definition still
            // gets its record and later definitions keep being parsed.
            function->transferBlock = block;
        } else {
            if (Current().kind == TokIdentifier || Current().kind == TokNumber) {
                const TextPosition position = Current().position;
                const SymbolRef output = ResolveTokenIdentifier(true);
                ConsumeToken();
                const ElementRecord* element = m_system->GetElement(output);
                // An across quantity is refused only when its element is known to be in series,
                // but a through quantity needs an existing class Z element. Nodes, references and
                // poles pass unchecked, and an unresolved name gets no message here.
                if (output.kind == skElementAcross) {
                    if (element && element->inSeries)
                        ReportAt(msg::ClassYElementExpected, position);
                } else if (output.kind == skElementThrough) {
                    if (!element || !IsClassZElementType(element->type))
                        ReportAt(msg::ClassZElementExpected, position);
                } else if (output.HasKind() && output.kind != skNode && output.kind != skReference &&
                           output.kind != skPole) {
                    ReportAt(msg::InvalidOutputVariable, position);
                }
                function->output = output;
            } else {
                ReportAtToken(msg::IdentifierExpected);
            }
            m_scanner->Accept(TokSlash, true);

            // Tested before the identifier branch, which would otherwise be free to resolve the
            // keyword as an ordinary name.
            if (m_scanner->GetEffectiveKind() == KwInit) {
                function->input = SymbolRef(skInputInit, 0);
                ConsumeToken();
            } else if (Current().kind == TokIdentifier || Current().kind == TokNumber) {
                const TextPosition position = Current().position;
                // A stimulus need not name a declared item.
                const SymbolRef input = ResolveTokenIdentifier(false);
                ConsumeToken();
                const ElementRecord* element = m_system->GetElement(input);
                if (input.kind == skElement) {
                    if (!element || (element->type != etE && element->type != etJ))
                        ReportAt(msg::SourceElementExpected, position);
                } else if (input.kind == skBlock) {
                    if (!IsBlockOfType(*m_system, input, btBS))
                        ReportAt(msg::ExplicitBlockExpected, position);
                } else if (input.kind != skNone && !InRange(input.kind, skSourceE, skBsNode)) {
                    ReportAt(msg::InvalidStimulus, position);
                }
                function->input = input;
            } else {
                ReportAtToken(msg::IdentifierExpected);
            }
        }

        if (Current().kind == TokIdentifier) {
            if (!utils::EqualsNoCase(Current().text, "COEF"))
                ReportAtToken(msg::KeywordExpected).Arg("COEF");
            function->coef = true;
            ConsumeToken();
        }
        // Taken after the optional COEF, so the stored range covers the whole definition from its
        // name onwards.
        function->position = RangeFrom(definitionStart);
        // The reference must be built before the record is appended, because the current size is
        // the index the record will get. With three records stored, the new one is referred to as
        // 3, and reversing the two steps would yield 4, one past it.
        command->functions.push_back(SymbolRef(skOperatorFunction, static_cast<int32_t>(m_system->operatorFunctions.size())));
        m_system->operatorFunctions.push_back(function.release());
        // Checked only after the record is stored, so leaving the loop here keeps the current
        // definition.
        if (!m_scanner->IsReporting())
            break;
    } while (m_scanner->Accept(TokComma, false));
    EndAnalysisCommand(command, start);
}

// ---- *TRA ---------------------------------------------------------------------------------

void CMorvexParser::ParseTraPrintCommand(int commandKind)
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CTraPrintCommand(static_cast<CommandKind>(commandKind));
    // Other command kinds sharing this parser go straight to their item list.
    if (commandKind == ckPrint)
        ParseOptionalPointCount(command->pointCount);
    do {
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        const TextPosition itemStart = Current().position;
        // Copied because Current() changes once the token is consumed, while the text is still to
        // be split.
        const std::string text = Current().text;
        ConsumeToken();

        TraPrintItem item{SymbolRef(), SymbolRef(), SymbolRef(skInputNone, 0)};
        std::string name = text;
        // Splitting at the last dot leaves earlier dots in the prefix: "STEP.F" gives STEP and F,
        // and "A.B.F" gives "A.B" and F.
        const size_t dot = text.rfind('.');
        const bool prefixWritten = dot != std::string::npos;
        if (prefixWritten) {
            const std::string prefix = text.substr(0, dot);
            name = text.substr(dot + 1);
            if (utils::EqualsNoCase(prefix, "STEP")) {
                item.input = SymbolRef(skInputStep, 0);
            } else {
                const SymbolRef block = m_system->ResolveVariable(prefix, AllVisible, itemStart, AnalysisErrors());
                if (IsBlockOfType(*m_system, block, btBT))
                    item.input = block;
                else if (block.HasKind())
                    ReportAt(msg::InvalidTimeCharacteristicInput, itemStart);
            }
        }
        item.function = ResolveOperatorFunctionRef(*m_system, name, itemStart, AnalysisErrors());
        if (item.function.HasKind() && item.function.kind != skOperatorFunction)
            ReportAt(msg::TransferFunctionExpected, itemStart);
        // Stays null unless the name resolved to a plain operator function, which makes the output
        // comparison and the initial-response handling below skip items already found unsuitable.
        const OperatorFunctionRecord* first =
            item.function.kind == skOperatorFunction ? m_system->GetOperatorFunction(item.function) : nullptr;

        bool cascadeWritten = false;
        if (m_scanner->Accept(TokPlus, false)) {
            cascadeWritten = true;
            if (Current().kind == TokIdentifier) {
                const TextPosition position = Current().position;
                item.cascade = ResolveOperatorFunctionRef(*m_system, Current().text, position, AnalysisErrors());
                ConsumeToken();
                if (item.cascade.kind == skOperatorFunction) {
                    const OperatorFunctionRecord* cascaded = m_system->GetOperatorFunction(item.cascade);
                    // The function after the plus must have INIT as its input, and its output must
                    // equal that of the first function. Just one of the two mismatches is
                    // reported, and outputs are compared only when both records exist.
                    if (cascaded && cascaded->input.kind != skInputInit)
                        ReportAt(msg::InitialResponseExpected, position);
                    else if (cascaded && first && !(cascaded->output == first->output))
                        ReportAt(msg::OutputsDoNotMatch, position).Arg(first->name).Arg(cascaded->name);
                } else if (item.cascade.HasKind()) {
                    ReportAt(msg::TransferFunctionExpected, position);
                }
            } else {
                ReportAtToken(msg::IdentifierExpected);
            }
        }

        // For F defined with INIT, a plain "F" moves to the cascade place with function and input
        // cleared. "STEP.F" or "F+G" is reported instead and the item is stored as written.
        if (first && first->input.kind == skInputInit) {
            if (prefixWritten || cascadeWritten) {
                ReportAt(msg::DefinedAsInitialResponse, itemStart);
            } else {
                // A response to the initial state alone stands in the cascade place.
                item.cascade = item.function;
                // Must follow the copy into cascade, which would otherwise receive an empty
                // reference.
                item.function = SymbolRef();
                item.input = SymbolRef();
            }
        }
        command->items.push_back(item);
    } while (m_scanner->Accept(TokComma, false));
    EndAnalysisCommand(command, start);
}

// Follows the same bare, list and range choice as ParseFreqCommand, but has no "/LIN" form and
// accepts a bare command without a message in any section.
void CMorvexParser::ParseTimeCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CTimeCommand;
    if (Current().kind == TokSemicolon) {
        command->mode = tmNone;
    } else if (m_scanner->Accept(TokEqual, false)) {
        const TextPosition listStart = Current().position;
        ParseValueList(command->values);
        command->values.text = CopySource(RangeFrom(listStart));
        command->mode = tmList;
    } else {
        ParseAnalysisRange(command->from, command->to);
        command->mode = tmRange;
    }
    EndAnalysisCommand(command, start);
}
