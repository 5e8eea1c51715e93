// Analysis sections: the section frame, the commands several sections share
// and the commands of *TR.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/SectionCommands.h"
#include "language/ParserSupport.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace {

// Position of HOLD in ControlParameterNames, compared with the result of FindControlParameter. A
// change to the order of that table has to be followed here.
constexpr int HoldParameter = 18;

bool IsOneOf(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (kind == k)
            return true;
    return false;
}

// Answers the position of the first matching name, ignoring case, or -1. ParseRunCommand stores
// this position in the RunParameter, so the order of the table is part of what a command means.
int FindControlParameter(const std::string& text)
{
    for (int i = 0; i < ControlParameterNameCount; ++i)
        if (utils::EqualsNoCase(text, ControlParameterNames[i]))
            return i;
    return -1;
}

// Offset of the "(" that opens a goal's argument: the first parenthesised
// group at the goal's own level whose ")" is followed by "=". -1 when the
// goal's ",", ";", a bare "=" or the end comes first. nameBefore tells whether
// a name stands right before that "(".
int FindGoalArgument(const IInputDevice& device, int from, bool& nameBefore)
{
    nameBefore = false;
    // The look-ahead runs over a copy of the rest of the text with a scanner of its own, so the
    // parser's scanner does not move. Offsets in the copy count from the goal's start, which is
    // why "from" is added back to the result.
    CMemoryInputDevice tail(device.CopyText(TextPosition(from, device.GetLength(), 1, 0)));
    CScanner scanner(&tail);
    int depth = 0;
    int open = -1;
    int previous = TokEndOfText;
    int beforeOpen = TokEndOfText;
    for (int kind; (kind = scanner.GetKind()) != TokEndOfText; previous = kind, scanner.Advance()) {
        if (kind == TokLeftParen) {
            // Only a "(" at the outermost level is remembered; nested ones just raise the depth.
            // With from = 100 and "ABC(2*(1+3))=5", open becomes 3, the depth goes 1, 2, 1, 0, and
            // "=" follows the last ")". The answer is 103 with nameBefore true.
            if (depth++ == 0) {
                open = scanner.Current().position.from;
                beforeOpen = previous;
            }
        } else if (kind == TokRightParen) {
            // A ")" without its "(" closes something outside the goal, so no argument can follow.
            if (--depth < 0)
                return -1;
            // A group not followed by "=" is part of the goal itself and the search goes on. In
            // "(A+B)(2)=5" the first group is passed over and the second is found at 5, with
            // nameBefore false because a ")" stands before it.
            if (depth == 0 && scanner.GetKind(NextSlot) == TokEqual) {
                nameBefore = beforeOpen == TokIdentifier;
                return from + open;
            }
        } else if (depth == 0 && (kind == TokSemicolon || kind == TokComma || kind == TokEqual)) {
            return -1;
        }
    }
    return -1;
}

// Puts a scanner back when the scope ends.
struct ScannerSwap {
    CScanner*& slot;
    CScanner* saved;
    ~ScannerSwap() { slot = saved; }
};

}  // namespace

// ---- Sections ---------------------------------------------------------------------------

void CMorvexParser::ParseSectionByKeyword(int sectionKeyword)
{
    // The section keyword is still the current token here, because BeginAnalysisSection accepts
    // it. A keyword outside the list consumes nothing.
    switch (sectionKeyword) {
    case KwTr: ParseTrSection(); break;
    case KwAc: ParseAcSection(); break;
    case KwPz: ParsePzSection(); break;
    case KwTra: ParseTraSection(); break;
    case KwFre: ParseFreSection(); break;
    default: break;
    }
}

void CMorvexParser::ParseTrSection()
{
    if (!BeginAnalysisSection(KwTr, ckSectionTr))
        return;
    // The first ";" was accepted by BeginAnalysisSection, so a ";" that is still current is the
    // second one.
    if (Current().kind == TokSemicolon) {
        // "*TR;;" asks for the plain analysis.
        auto* plain = new CTrCommand(Current().position);
        m_scanner->Accept(TokSemicolon);
        // Added directly instead of through EndAnalysisCommand: the position is already set and
        // the ";" already accepted. It has to follow the section start, which was appended before
        // it.
        m_problem->AddCommand(plain, true);
    }
    ParseSectionCommands(ckSectionTr);
}

void CMorvexParser::ParseAcSection()
{
    if (BeginAnalysisSection(KwAc, ckSectionAc))
        ParseSectionCommands(ckSectionAc);
}

void CMorvexParser::ParsePzSection()
{
    if (BeginAnalysisSection(KwPz, ckSectionPz))
        ParseSectionCommands(ckSectionPz);
}

void CMorvexParser::ParseTraSection()
{
    if (BeginAnalysisSection(KwTra, ckSectionTra))
        ParseSectionCommands(ckSectionTra);
}

void CMorvexParser::ParseFreSection()
{
    if (BeginAnalysisSection(KwFre, ckSectionFre))
        ParseSectionCommands(ckSectionFre);
}

// Opens a section: sets up value compilation, accepts the keyword and its ";", and appends the
// section start. Answers false, with nothing consumed, when there is no problem or system to add
// commands to. A missing ";" still gives true, so that the commands behind it are read.
bool CMorvexParser::BeginAnalysisSection(int sectionKeyword, int sectionKind)
{
    if (!m_problem || !m_system)
        return false;
    // Values after the system body are compiled at once against the system;
    // the second pass of the body leaves the scanner without its processor.
    SetResolver(m_system, m_system);
    // A processor that is already installed is kept. Without one, AnalysisErrors would answer null
    // for the whole section.
    if (!m_scanner->GetErrorProcessor())
        m_scanner->SetErrorProcessor(m_system);

    // Read before Accept moves on; it becomes the position of the section start.
    const TextPosition keyword = Current().position;
    m_scanner->Accept(sectionKeyword, true);
    m_scanner->Accept(TokSemicolon, true);
    // The start is kept whatever follows: the commands after it belong to it.
    m_problem->AddCommand(new CSectionCommand(static_cast<CommandKind>(sectionKind), keyword), true);
    return true;
}

// Reads commands until a "*" or the end of the text and leaves that token current for whoever
// reads the next section.
void CMorvexParser::ParseSectionCommands(int sectionKind)
{
    for (;;) {
        const int kind = m_scanner->GetEffectiveKind();
        if (kind == TokAsterisk || kind == TokEndOfText)
            return;
        // A refused keyword has not been consumed. It must be consumed here after the report, or
        // the loop would meet the same token again without end.
        if (!ParseSectionCommand(sectionKind, kind)) {
            ReportAtToken(msg::Unexpected).Arg(Current().text);
            ConsumeToken();
        }
    }
}

bool CMorvexParser::ParseSectionCommand(int sectionKind, int keyword)
{
    // The same keyword may lead to different parsers, as PRINT does, or be refused, as MODIFY is
    // in *PZ. The section kind is passed on where one parser serves several sections with
    // different rules. False means that nothing was consumed.
    switch (sectionKind) {
    case ckSectionTr:
        switch (keyword) {
        case KwTr: ParseTrModeCommand(trTr); return true;
        case KwDctr: ParseTrModeCommand(trDcTr); return true;
        case KwDc: ParseDcCommand(); return true;
        case KwFour: ParseFourCommand(); return true;
        case KwPrint: ParseTrPrintCommand(); return true;
        case KwInit: ParseInitCommand(sectionKind); return true;
        case KwModify: ParseModifyCommand(); return true;
        case KwSave: ParseFileTransferCommand(ckSave); return true;
        case KwLoad: ParseFileTransferCommand(ckLoad); return true;
        case KwReset: ParseResetCommand(); return true;
        case KwRun: ParseRunCommand(); return true;
        case KwOptimize: ParseOptimizeCommand(sectionKind); return true;
        default: return false;
        }
    case ckSectionAc:
        switch (keyword) {
        case KwPrint: ParseAcPrintCommand(); return true;
        case KwInit: ParseInitCommand(sectionKind); return true;
        case KwModify: ParseModifyCommand(); return true;
        case KwReset: ParseResetCommand(); return true;
        case KwRun: ParseRunCommand(); return true;
        case KwOptimize: ParseOptimizeCommand(sectionKind); return true;
        case KwFreq: ParseFreqCommand(sectionKind); return true;
        default: return false;
        }
    case ckSectionPz:
        switch (keyword) {
        case KwInit: ParseInitCommand(sectionKind); return true;
        case KwReset: ParseResetCommand(); return true;
        case KwRun: ParseRunCommand(); return true;
        case KwTran: ParseTranCommand(); return true;
        default: return false;
        }
    // PRINT and SYMB share one parser here and differ only in the command kind they hand over.
    case ckSectionTra:
        switch (keyword) {
        case KwPrint: ParseTraPrintCommand(ckPrint); return true;
        case KwSymb: ParseTraPrintCommand(ckSymb); return true;
        case KwReset: ParseResetCommand(); return true;
        case KwRun: ParseRunCommand(); return true;
        case KwTime: ParseTimeCommand(); return true;
        default: return false;
        }
    case ckSectionFre:
        switch (keyword) {
        case KwPrint: ParseFrePrintCommand(); return true;
        case KwReset: ParseResetCommand(); return true;
        case KwRun: ParseRunCommand(); return true;
        case KwFreq: ParseFreqCommand(sectionKind); return true;
        default: return false;
        }
    default:
        return false;
    }
}

// Last step of a command: takes it over and either appends or deletes it, so a caller must not
// touch the command afterwards. For "RESET RUN;" the token after RESET is not ";", so the RESET
// command is dropped, while RUN stays current and is read as the next command.
bool CMorvexParser::EndAnalysisCommand(CSectionCommand* command, const TextPosition& start, std::string* comment)
{
    // Accepting the ';' enables reporting again, so the verdict comes first.
    const bool clean = m_scanner->IsReporting() && Current().kind == TokSemicolon;
    m_scanner->Accept(TokSemicolon, true);
    // The position and the comment are written before AddCommand, which may delete the command;
    // the comment pointer can lead into that same command, as it does for RUN. The documentation
    // line is asked for only after the ";" has been accepted.
    command->position = RangeFrom(start);
    if (comment)
        *comment = m_scanner->GetDocumentationLine(0);
    return m_problem->AddCommand(command, clean);
}

// ---- Helpers --------------------------------------------------------------------------

IMorvexErrorProcessor* CMorvexParser::AnalysisErrors() const
{
    // While the scanner is silent after a syntax error, the answer is null, so code that reports
    // through this pointer stays silent as well. It is also null when the installed processor does
    // not implement the wider interface.
    if (!m_scanner->IsReporting())
        return nullptr;
    return dynamic_cast<IMorvexErrorProcessor*>(m_scanner->GetErrorProcessor());
}

void CMorvexParser::ConsumeToken()
{
    // Accepting (not just advancing) reports a token's own message and lets a
    // ';' enable reporting again.
    m_scanner->Accept(Current().kind, false);
}

// Numbers count as variables because nodes may have numeric names, and "0" is the reference.
bool CMorvexParser::IsVariableToken() const
{
    const int kind = Current().kind;
    return kind == TokIdentifier || kind == TokNumber || kind == TokMetaIdentifier;
}

// Lets ParseFourCommand recognise a further value when the comma before it was left out.
bool CMorvexParser::IsSignedNumberStart() const
{
    const int kind = Current().kind;
    return kind == TokNumber || kind == TokMinus || kind == TokPlus;
}

void CMorvexParser::ParseAnalysisRange(SourceValue& from, SourceValue& to)
{
    // Kept so that a wrong pair of limits is reported over both values, not just the second.
    const TextPosition start = Current().position;
    ParseExpressionValue(from);
    m_scanner->Accept(TokComma, false);
    ParseExpressionValue(to);
    // The limits are compared only when both are numeric constants; a limit that is not one keeps
    // UnsetValue and goes unchecked here. Equal limits are refused too: "5, 5" is reported, "0, 5"
    // is not.
    if (from.value != UnsetValue && to.value != UnsetValue && from.value >= to.value)
        ReportAt(msg::LowerLimitNotLess, RangeFrom(start));
}

void CMorvexParser::ParseOptionalPointCount(SourceValue& count)
{
    // Without a "(" nothing is consumed and the count keeps the value it came with.
    if (!m_scanner->Accept(TokLeftParen, false))
        return;
    ParseNumber(count, true, false);
    m_scanner->Accept(TokRightParen, true);
}

bool CMorvexParser::CheckSweptVariable(const SymbolRef& ref, const TextPosition& position, bool timeOnly)
{
    if (!ref.HasKind())
        return false;  // the resolver has said why
    // With timeOnly the variable must be time itself, as in the second sweep of TR and DCTR.
    // Otherwise formal parameters, elements and variable definitions can be swept as well.
    const bool valid = timeOnly ? ref.kind == skTime
                                : IsOneOf(ref.kind, {skFormalParameter, skElement, skDefinition, skTime});
    if (!valid)
        ReportAt(msg::ParameterIdentifierExpected, position);
    return valid;
}

bool CMorvexParser::StartsSecondSweep() const
{
    // Its "(" tells it apart from the next command when the ';' is missing.
    return Current().kind == TokIdentifier && m_scanner->GetKind(NextSlot) == TokLeftParen;
}

void CMorvexParser::ParseSecondSweep(PositionedRef& variable, SourceValue& pointCount, SourceValue& from,
                                     SourceValue& to, bool timeOnly)
{
    // Reads "variable(count) from, to" and expects StartsSecondSweep to have held. Position and
    // reference are taken from the current token, so both must come before ConsumeToken. A refused
    // variable does not stop the reading: the count and range are still consumed, which keeps the
    // scanner in step with the text.
    variable.position = Current().position;
    variable.ref = ResolveTokenIdentifier(true);
    CheckSweptVariable(variable.ref, variable.position, timeOnly);
    ConsumeToken();
    m_scanner->Accept(TokLeftParen, true);
    ParseNumber(pointCount, true, false);
    m_scanner->Accept(TokRightParen, true);
    ParseAnalysisRange(from, to);
}

// ---- *TR commands ---------------------------------------------------------------------

void CMorvexParser::ParseTrModeCommand(int mode)
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CTrCommand;
    command->mode = mode;
    // TIME is optional: when it is absent, Accept consumes nothing and the range follows directly.
    m_scanner->Accept(KwTime, false);
    ParseAnalysisRange(command->firstFrom, command->firstTo);
    // INFINITE is compared by its text as an ordinary identifier. It is read before the second
    // sweep is looked for, since the sweep's variable is an identifier too and may follow it.
    if (Current().kind == TokIdentifier && utils::EqualsNoCase(Current().text, "INFINITE")) {
        command->infinite = true;
        ConsumeToken();
    }
    if (StartsSecondSweep())
        ParseSecondSweep(command->secondVariable, command->secondPointCount, command->secondFrom,
                         command->secondTo, true);
    EndAnalysisCommand(command, start);
}

void CMorvexParser::ParseDcCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CTrCommand;
    if (Current().kind == TokSemicolon) {
        command->mode = trDc;
        // The command now belongs to the problem or is already deleted, so the function has to
        // return here.
        EndAnalysisCommand(command, start);
        return;
    }
    command->mode = trDcSweep;
    // A number where the variable may stand starts the range: time is swept.
    if (Current().kind == TokIdentifier) {
        // "DC R1 0, 5;" fills in sweptVariable and then reads the range; "DC 0, 5;" skips this
        // block and leaves the reference at kind skNone.
        command->sweptVariable.position = Current().position;
        command->sweptVariable.ref = ResolveTokenIdentifier(true);
        CheckSweptVariable(command->sweptVariable.ref, command->sweptVariable.position, false);
        ConsumeToken();
    }
    ParseAnalysisRange(command->firstFrom, command->firstTo);
    // Unlike in TR and DCTR, the second variable may be anything the first one may be, so timeOnly
    // is false.
    if (StartsSecondSweep())
        ParseSecondSweep(command->secondVariable, command->secondPointCount, command->secondFrom,
                         command->secondTo, false);
    EndAnalysisCommand(command, start);
}

void CMorvexParser::ParseFourCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CTrCommand;
    command->mode = trFour;
    ParseExpressionValue(command->fourValue);
    // A further value is announced by a comma or just by a number or sign. "FOUR 50, 10 20 SYNTH;"
    // gives 50, 10 and 20 and sets synthesis. The third value is looked for only after a second
    // one.
    if (m_scanner->Accept(TokComma, false) || IsSignedNumberStart()) {
        ParseNumber(command->fourSecondValue, true, false);
        if (m_scanner->Accept(TokComma, false) || IsSignedNumberStart())
            ParseNumber(command->fourThirdValue, true, false);
    }
    if (Current().kind == TokIdentifier) {
        if (utils::EqualsNoCase(Current().text, "SYNTH"))
            command->synthesis = true;
        else
            ReportAtToken(msg::KeywordExpected).Arg("SYNTH");
        // A wrong word is consumed as well, after its report, so that EndAnalysisCommand looks at
        // the token behind it.
        ConsumeToken();
    }
    EndAnalysisCommand(command, start);
}

void CMorvexParser::ParseTrPrintCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CPrintCommand;
    ParseOptionalPointCount(command->pointCount);
    do {
        if (!IsVariableToken()) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        const TextPosition position = Current().position;
        // The identifier is resolved from the current token, so this must come before
        // ConsumeToken. The position is saved for the same reason: a refused kind is reported
        // after the scanner has moved on.
        const SymbolRef ref = ResolveTokenIdentifier(true);
        ConsumeToken();
        // In a do-while loop, continue jumps to the condition. The comma is therefore still
        // accepted and the next name read, while the unresolved one is left out of the list.
        if (!ref.HasKind())
            continue;
        const int kind = ref.kind;
        // The ranges depend on the numbering of SymbolKind. Pins (13) and elements (19) lie
        // between skReference (11) and skElementThroughDiff (23); the MOD to IM forms of elements
        // start at 24 and are refused, as are those of nodes (5 to 10). A new kind placed inside a
        // range would become printable.
        if (IsOneOf(kind, {skNode, skNodeDiff, skCoupling, skEvent, skInterval, skXAll, skDelayBlock}) ||
            InRange(kind, skReference, skElementThroughDiff) || InRange(kind, skDefinition, skTemperature))
            command->variables.push_back({ref, position});
        else
            ReportAt(msg::InvalidPrintIdentifier, position);
    } while (m_scanner->Accept(TokComma, false));
    EndAnalysisCommand(command, start);
}

// ---- Commands of several sections ----------------------------------------------------------

void CMorvexParser::ParseInitCommand(int sectionKind)
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CInitCommand(ckInit);
    // *PZ is stricter than the other sections: it accepts only the across value of a capacitor and
    // the through value of an inductor.
    const bool poleZero = sectionKind == ckSectionPz;
    do {
        auto* item = new InitRecord;
        // The item joins the command before it is filled in, so leaving the loop early does not
        // lose it.
        command->items.push_back(item);
        const TextPosition itemStart = Current().position;
        if (IsVariableToken()) {
            const TextPosition position = Current().position;
            SymbolRef ref = ResolveTokenIdentifier(true);
            ConsumeToken();
            // INIT on a pin declared with "I." means its through value. The kind is changed before
            // the checks, because skBranch itself is not among the accepted kinds and would be
            // reported.
            if (ref.kind == skBranch)
                ref.kind = skBranchThrough;
            // Null for a reference that is not an element, so the element branches below test the
            // pointer before they read the type.
            const ElementRecord* element = m_system->GetElement(ref);
            if (!ref.HasKind()) {
                // Unresolved names are kept as such.
            } else if (IsOneOf(ref.kind, {skNode, skReference, skPole, skBranchThrough, skBtState, skXAll, skXMax})) {
                if (poleZero)
                    ReportAt(msg::InvalidInitIdentifier, position);
            } else if (ref.kind == skElementAcross) {
                if (!element || element->type != etC)
                    ReportAt(msg::CapacitorExpected, position);
            } else if (ref.kind == skElementThrough) {
                // Outside *PZ any class Z element will do: a resistor's through value is accepted
                // there and refused in *PZ, while that of a capacitor, class Y, is refused in
                // both.
                if (poleZero) {
                    if (!element || element->type != etL)
                        ReportAt(msg::InductorExpected, position);
                } else if (!element || !IsClassZElementType(element->type)) {
                    ReportAt(msg::ClassZElementExpected, position);
                }
            } else {
                ReportAt(msg::InvalidInitIdentifier, position);
            }
            item->variable = ref;
        } else {
            ReportAtToken(msg::IdentifierExpected);
        }
        m_scanner->Accept(TokEqual, true);
        ParseExpressionValue(item->value);
        item->position = RangeFrom(itemStart);
        // Once a syntax error has silenced the scanner, further items would be read out of step,
        // so the loop ends. EndAnalysisCommand then finds the scanner silent and drops the
        // command.
        if (!m_scanner->IsReporting())
            break;
    } while (m_scanner->Accept(TokComma, false));
    EndAnalysisCommand(command, start);
}

void CMorvexParser::ParseModifyCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CInitCommand(ckModify);
    do {
        // Checked before an item is made, so this exit leaves no empty item behind. Numbers are
        // not taken here, unlike in INIT: a node cannot be modified.
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        auto* item = new InitRecord;
        command->items.push_back(item);
        const TextPosition position = Current().position;
        const SymbolRef ref = ResolveTokenIdentifier(true);
        ConsumeToken();
        // A declared item can be modified only if its present value is constant, that is, built
        // from numbers, built-ins and constant items. Time, frequency and temperature have no
        // declared value to test and pass without this check. A name that was not resolved gets no
        // second message.
        if (IsOneOf(ref.kind, {skFormalParameter, skElement, skDefinition})) {
            if (!m_system->GetItemValue(ref).isConstant)
                ReportAt(msg::OnlyConstantsModifiable, position);
        } else if (ref.HasKind() && !InRange(ref.kind, skTime, skTemperature)) {
            ReportAt(msg::InvalidModifyIdentifier, position);
        }
        item->variable = ref;
        m_scanner->Accept(TokEqual, true);
        ParseExpressionValue(item->value);
        item->position = RangeFrom(position);
        if (!m_scanner->IsReporting())
            break;
    } while (m_scanner->Accept(TokComma, false));
    EndAnalysisCommand(command, start);
}

void CMorvexParser::ParseFileTransferCommand(int commandKind)
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CFileTransferCommand(static_cast<CommandKind>(commandKind));
    // The name has to be copied before Accept moves past it. For any other token fileName stays as
    // it was and Accept reports the missing identifier.
    if (Current().kind == TokIdentifier)
        command->fileName = Current().text;
    m_scanner->Accept(TokIdentifier, true);
    EndAnalysisCommand(command, start);
}

void CMorvexParser::ParseResetCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    EndAnalysisCommand(new CSectionCommand(ckReset), start);
}

void CMorvexParser::ParseRunCommand()
{
    const TextPosition start = Current().position;
    ConsumeToken();
    auto* command = new CRunCommand;
    // No parameter starts at a '*' or the end: the ';' is what is missing.
    const int next = Current().kind;
    if (next != TokSemicolon && next != TokAsterisk && next != TokEndOfText) {
        do {
            const TextPosition itemStart = Current().position;
            int index = -1;
            if (Current().kind == TokIdentifier)
                index = FindControlParameter(Current().text);
            if (index < 0)
                ReportAtToken(msg::RunParameterExpected);
            // An unknown name or a number is consumed and its "= value" still read, so that the
            // list stays in step. At any other token the list ends without consuming it.
            if (Current().kind != TokIdentifier && Current().kind != TokNumber)
                break;
            ConsumeToken();
            // Held by a unique_ptr because a parameter with an unknown name is read but not kept:
            // it is freed at the end of the round, while a known one is released into the
            // command's list.
            auto parameter = std::make_unique<RunParameter>();
            parameter->index = index;
            // HOLD alone is a switch; every other parameter takes a number.
            if (index != HoldParameter || Current().kind == TokEqual) {
                m_scanner->Accept(TokEqual, true);
                ParseNumber(parameter->value, false, false);
            }
            parameter->position = RangeFrom(itemStart);
            if (index >= 0)
                command->parameters.push_back(parameter.release());
            if (!m_scanner->IsReporting())
                break;
        } while (m_scanner->Accept(TokComma, false));
    }
    // The pointer leads into the command itself; EndAnalysisCommand fills it before the command
    // can be deleted.
    EndAnalysisCommand(command, start, &command->comment);
}

void CMorvexParser::ParseOptimParameter(SymbolRef& parameter, SourceValue& scale)
{
    if (Current().kind != TokIdentifier) {
        ReportAtToken(msg::IdentifierExpected);
        // Nothing is consumed here; the caller goes on to look for a comma or the "/".
        return;
    }
    const TextPosition position = Current().position;
    parameter = ResolveTokenIdentifier(true);
    ConsumeToken();
    // The same rule as for MODIFY, except that time, frequency and temperature are refused here:
    // they cannot be optimised.
    if (IsOneOf(parameter.kind, {skFormalParameter, skElement, skDefinition})) {
        if (!m_system->GetItemValue(parameter).isConstant)
            ReportAt(msg::OnlyConstantsModifiable, position);
    } else if (parameter.HasKind()) {
        ReportAt(msg::InvalidModifyIdentifier, position);
    }
    // The scale in parentheses is optional; without it the scale keeps its initial state.
    if (m_scanner->Accept(TokLeftParen, false)) {
        ParseExpressionValue(scale);
        m_scanner->Accept(TokRightParen, true);
    }
}

void CMorvexParser::ParseGoalTail(SourceValue& argument, SourceValue& target, SourceValue& weight)
{
    // Reads what follows a goal's name or expression. "(2)=5(0.1)" gives argument 2, target 5 and
    // weight 0.1; the weight may be left out and then stays as it was. The scanner must stand at
    // the "(" of the argument, which is where ParseGoalValue tries to leave it.
    m_scanner->Accept(TokLeftParen, true);
    ParseExpressionValue(argument);
    m_scanner->Accept(TokRightParen, true);
    m_scanner->Accept(TokEqual, true);
    ParseExpressionValue(target);
    if (m_scanner->Accept(TokLeftParen, false)) {
        ParseExpressionValue(weight);
        m_scanner->Accept(TokRightParen, true);
    }
}

void CMorvexParser::ParseGoalValue(SourceValue& goal)
{
    IInputDevice* device = GetDevice();
    const int from = Current().position.from;
    bool nameBefore = false;
    const int argument = device && from >= 0 ? FindGoalArgument(*device, from, nameBefore) : -1;
    // Without a name before the "(" nothing can be mistaken for a call, so the parser's own
    // scanner reads the goal. The same happens when no argument was found; ParseGoalTail then
    // reports what is absent.
    if (argument < 0 || !nameBefore) {
        ParseExpressionValue(goal);
        return;
    }
    // A name followed by "(" would be read as a call, so the goal is read
    // from the text up to the argument alone. What precedes the goal is
    // blanked, lines kept: offsets, lines and columns stay those of the file.
    std::string text = device->CopyText(TextPosition(0, argument, 1, 0));
    // For a goal starting at 40 with its "(" at 52, the copy holds 52 characters, the first 40
    // blanked. The goal's tokens keep their offsets from 40 on, and the text ends just before the
    // "(".
    for (int i = 0; i < from && i < static_cast<int>(text.size()); ++i)
        if (text[i] != '\n' && text[i] != '\r')
            text[i] = ' ';
    CMemoryInputDevice prefix(std::move(text));
    CScanner scanner(&prefix);
    // The temporary scanner reports to the same processor and starts in the same reporting state,
    // so an error found earlier in the command keeps the goal silent too.
    scanner.SetErrorProcessor(m_scanner->GetErrorProcessor());
    scanner.SetReporting(m_scanner->IsReporting());
    {
        // The swap saves the parser's scanner before the pointer is changed and restores it at the
        // end of this block. The code below relies on that: there m_scanner is the original
        // scanner again.
        ScannerSwap swap{m_scanner, m_scanner};
        m_scanner = &scanner;
        ParseExpressionValue(goal);
    }
    // Moves on to where the goal's reading stopped, its tokens' messages
    // having been reported already.
    const int stop = scanner.GetKind() == TokEndOfText ? argument : scanner.Current().position.from;
    // If either scanner went silent, the parser's must stay silent, so that EndAnalysisCommand
    // still drops a command whose goal held a syntax error. The state is worked out before the
    // skipping changes it.
    const bool reporting = m_scanner->IsReporting() && scanner.IsReporting();
    m_scanner->SetReporting(false);
    // With the "(" at 52 and a goal read to its end, tokens starting before 52 are passed and the
    // "(" becomes current for ParseGoalTail. If the goal's reading stopped at 47, the parser stops
    // there too and ParseGoalTail complains at that token.
    while (Current().kind != TokEndOfText && Current().position.from < stop)
        m_scanner->Accept(Current().kind, false);
    // Set again after the loop, because the skipping ran silently and accepting a ";" would have
    // switched reporting on.
    m_scanner->SetReporting(reporting);
}

void CMorvexParser::ParseOptimizeCommand(int sectionKind)
{
    const TextPosition start = Current().position;
    ConsumeToken();
    // Collected before a command exists, because the section decides which class takes them; the
    // parameter part is read the same way for both.
    std::vector<OptimParameter> parameters;
    do {
        OptimParameter parameter;
        ParseOptimParameter(parameter.parameter, parameter.scale);
        parameters.push_back(parameter);
        if (!m_scanner->IsReporting())
            break;
    } while (m_scanner->Accept(TokComma, false));
    // The "/" separates the parameters from the goals.
    m_scanner->Accept(TokSlash, true);

    if (sectionKind == ckSectionAc) {
        auto* command = new CAcOptimCommand;
        command->parameters = std::move(parameters);
        do {
            auto* goal = new CAcOptimValue;
            // As in INIT, the goal joins its command first, so the exits below leave it there.
            command->goals.push_back(goal);
            if (Current().kind != TokIdentifier) {
                ReportAtToken(msg::IdentifierExpected);
                break;
            }
            // ParseAcQuantity needs a place for this answer; it is not used for goals.
            bool appendable = false;
            goal->goalVariable = ParseAcQuantity(appendable);
            ParseGoalTail(goal->argument, goal->target, goal->weight);
            if (!m_scanner->IsReporting())
                break;
        } while (m_scanner->Accept(TokComma, false));
        EndAnalysisCommand(command, start);
        // The command was handed over above, so the code for the other sections must not run.
        return;
    }

    auto* command = new COptimCommand;
    command->parameters = std::move(parameters);
    do {
        auto* goal = new COptimValue;
        command->goals.push_back(goal);
        // Must come before ParseGoalTail: it stops in front of the argument's "(", so that the
        // argument is not read as part of the goal.
        ParseGoalValue(goal->goal);
        ParseGoalTail(goal->argument, goal->target, goal->weight);
        if (!m_scanner->IsReporting())
            break;
    } while (m_scanner->Accept(TokComma, false));
    EndAnalysisCommand(command, start);
}
