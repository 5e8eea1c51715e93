// Statements of elements, inductive couplings, blocks, implicit equations and
// definitions.
#include <memory>

#include "language/Evaluate.h"
#include "language/MorvexParser.h"
#include "language/ParserSupport.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

// name ( "-" series | node [ [","|"-"] node ] ) [ "=" value [ "@" value ] ] ";"
void CMorvexParser::ParseElement(const TextPosition& start, const std::string& name, int type)
{
    // Taken before the rest of the statement is read, because FinishDeclaration needs it at the
    // end. The name and type were already read by the caller, which is why the start position
    // comes in as an argument.
    const StatementMark mark = MarkStatement();
    auto record = std::make_unique<ElementRecord>();
    record->name = name;
    record->type = type;
    // The default when only one node is written: "R1 a;" connects a to the reference node.
    record->secondTerminal.ref = SymbolRef(skReference, 0);

    if (Current().kind == TokMinus) {
        m_scanner->Accept(TokMinus);
        record->inSeries = true;
        // The message does not stop the statement. The rest is still read, so later mistakes in it
        // are found too.
        if (!IsClassZElementType(type))
            ReportAt(msg::ClassZElementExpected, start);
        if (Current().kind == TokIdentifier) {
            const SymbolRef ref = ResolveTokenIdentifier(true);
            // An element must be of class Z, and a branch is accepted as it is. A name that did
            // not resolve has no kind and draws no further message here.
            if (ref.kind == skElement) {
                const ElementRecord* series = m_system->GetElement(ref);
                if (series && !IsClassZElementType(series->type))
                    ReportAtToken(msg::ClassZElementExpected);
            } else if (ref.kind != skBranch && ref.HasKind()) {
                ReportAtToken(msg::ElementOrBranchExpected);
            }
            // Stored even after a message. The position has to be taken before Accept moves on to
            // the next token.
            record->seriesElement = {ref, Current().position};
            m_scanner->Accept(TokIdentifier);
        } else {
            ReportAtToken(msg::IdentifierExpected);
        }
    } else if (IsNodeToken()) {
        record->firstTerminal = ParseNodeReference(NodeConnected, false);
        // The separator is optional, so "a b", "a,b" and "a-b" read alike. Once one was written a
        // second node must follow; without either, the reference node set above remains.
        const bool separated = m_scanner->Accept(TokComma, false) || m_scanner->Accept(TokMinus, false);
        if (IsNodeToken())
            record->secondTerminal = ParseNodeReference(NodeConnected, false);
        else if (separated)
            ReportAtToken(msg::IdentifierExpected);
    } else {
        ReportAtToken(msg::IdentifierExpected);
    }

    if (m_scanner->Accept(TokEqual, false)) {
        ParseExpressionValue(record->value);
        // Only the types etFE and etFJ take a second value. For other types the "@" is left
        // unread.
        if ((type == etFE || type == etFJ) && m_scanner->Accept(TokAt, false))
            ParseExpressionValue(record->SetSecondValue());
    }
    // Ownership of the record passes on here, so it must not be used afterwards.
    FinishDeclaration(mark, std::move(record), start, m_system->elements, skElement);
}

// name inductor [","|"-"] inductor [ "=" value ] ";"
void CMorvexParser::ParseCoupling(const TextPosition& start, const std::string& name, int type)
{
    const StatementMark mark = MarkStatement();
    auto record = std::make_unique<CouplingRecord>();
    record->name = name;
    record->type = type;
    ParseInductor(record->firstInductor);
    // At most one separator is taken, and none is needed.
    if (!m_scanner->Accept(TokMinus, false))
        m_scanner->Accept(TokComma, false);
    ParseInductor(record->secondInductor);
    if (m_scanner->Accept(TokEqual, false))
        ParseExpressionValue(record->value);
    FinishDeclaration(mark, std::move(record), start, m_system->couplings, skCoupling);
}

void CMorvexParser::ParseInductor(PositionedRef& inductor)
{
    if (Current().kind != TokIdentifier) {
        ReportAtToken(msg::IdentifierExpected);
        return;
    }
    // Resolved silently and without the order rule, so a failure of whatever cause gives the
    // single message ElementExpected below. "V.L1" fails as well, because a prefixed name has a
    // different kind from the element itself.
    const SymbolRef ref = m_system->ResolveVariable(Current().text, AllVisible, Current().position, nullptr);
    if (ref.kind == skElement) {
        const ElementRecord* element = m_system->GetElement(ref);
        if (!element || element->type != etL)
            ReportAtToken(msg::InductorExpected);
    } else {
        ReportAtToken(msg::ElementExpected);
    }
    // Stored even when a message was given. Only a missing identifier, which returns early above,
    // leaves the target unchanged.
    inductor = {ref, Current().position};
    m_scanner->Accept(TokIdentifier);
}

// BS, BI, BD, BO: name output [ "=" value ] ";"
void CMorvexParser::ParseBlock(const TextPosition& start, const std::string& name, int type)
{
    const StatementMark mark = MarkStatement();
    auto record = std::make_unique<BlockRecord>();
    record->name = name;
    record->type = type;
    if (IsNodeToken())
        record->output = ParseNodeReference(NodeDriven, false);
    else
        ReportAtToken(msg::IdentifierExpected);
    if (m_scanner->Accept(TokEqual, false))
        ParseExpressionValue(record->expression);
    FinishDeclaration(mark, std::move(record), start, m_system->blocks, skBlock);
}

// name output "=" gain-part [ "/" denominator ] ( "(" input ")" | "*" input ) ";"
void CMorvexParser::ParseTransferBlock(const TextPosition& start, const std::string& name)
{
    const StatementMark mark = MarkStatement();
    auto record = std::make_unique<BlockRecord>();
    record->name = name;
    // This type makes SplitName keep "F1.x3" as one name and lets it resolve to a state of the
    // block.
    record->type = btBT;
    if (IsNodeToken())
        record->output = ParseNodeReference(NodeDriven, false);
    else
        ReportAtToken(msg::IdentifierExpected);
    m_scanner->Accept(TokEqual, true);

    // An identifier followed by ";" where a numerator may stand is the input.
    auto inputFollows = [this] {
        // One token of lookahead tells the two apart: in "= 5*in;" the name is the input, in "=
        // 5*num/den(in);" num is the numerator.
        return Current().kind == TokIdentifier && m_scanner->GetKind(NextSlot) == TokSemicolon;
    };
    bool inputRead = false;
    bool gainPart = true;
    const int kind = Current().kind;
    // A sign counts as part of the gain only directly before a number. Any other start with a sign
    // is reported below.
    const bool signedNumber = kind == TokNumber || ((kind == TokPlus || kind == TokMinus) &&
                                                    m_scanner->GetKind(NextSlot) == TokNumber);
    if (signedNumber) {
        ParseNumber(record->gain, false, true);
    } else if (kind == TokLeftParen) {
        m_scanner->Accept(TokLeftParen);
        ParseExpressionValue(record->gain);
        m_scanner->Accept(TokRightParen, true);
    } else if (kind == TokIdentifier) {
        // After a leading name there is no gain left to multiply, so in "= num*in;" the asterisk
        // must introduce the input and not a numerator.
        gainPart = false;
        if (inputFollows()) {
            record->input = ParseNodeReference(0, false);
            inputRead = true;
        } else {
            ParsePolynomialReference(record->numerator);
        }
    } else {
        ReportAtToken(msg::TransferBlockSpecificationExpected);
    }
    // A section start after the block is no "*" of it (the ';' is missing).
    if (gainPart && Current().kind == TokAsterisk && !IsSectionStartAhead() &&
        m_scanner->GetKind(NextSlot) == TokIdentifier) {
        m_scanner->Accept(TokAsterisk);
        if (inputFollows()) {
            record->input = ParseNodeReference(0, false);
            inputRead = true;
        } else {
            ParsePolynomialReference(record->numerator);
        }
    }
    // If the input was already read, it stood directly before the semicolon, so neither a
    // denominator nor another input can follow.
    if (!inputRead) {
        if (m_scanner->Accept(TokSlash, false)) {
            if (Current().kind == TokIdentifier)
                ParsePolynomialReference(record->denominator);
            else
                ReportAtToken(msg::IdentifierExpected);
        }
        // The input comes in parentheses or after an asterisk: "1/den(in)" and "1/den*in" give the
        // same record. An asterisk that begins a new section is left unread, and the missing input
        // is reported.
        if (m_scanner->Accept(TokLeftParen, false)) {
            if (IsNodeToken())
                record->input = ParseNodeReference(0, false);
            else
                ReportAtToken(msg::NodeExpected);
            m_scanner->Accept(TokRightParen, true);
        } else if (!IsSectionStartAhead() && m_scanner->Accept(TokAsterisk, false) && IsNodeToken()) {
            record->input = ParseNodeReference(0, false);
        } else {
            ReportAtToken(msg::NodeExpected);
        }
    }
    FinishDeclaration(mark, std::move(record), start, m_system->blocks, skBlock);
}

// Expects an identifier as the current token, which the callers check. Text and position are
// copied first because both are needed after the lookup.
void CMorvexParser::ParsePolynomialReference(PositionedRef& target)
{
    const std::string text = Current().text;
    const TextPosition position = Current().position;
    // The first lookup is silent and only answers whether the function exists. The second, further
    // down, repeats it for its message alone, and only while the scanner is reporting.
    SymbolRef ref = m_system->LookupFunction(text, AllVisible, position, nullptr);
    if (ref.kind == skNone) {
        // Says which name is missing.
        IMorvexErrorProcessor* errors = nullptr;
        if (m_scanner->IsReporting())
            errors = dynamic_cast<IMorvexErrorProcessor*>(m_scanner->GetErrorProcessor());
        m_system->LookupFunction(text, AllVisible, position, errors);
    } else {
        const FunctionRecord* function = m_system->GetFunction(ref);
        if (!function || (function->type != FunctionPoly && function->type != FunctionRoot))
            ReportAtToken(msg::PolynomialExpected);
    }
    // Stored even when unresolved or of the wrong type, so the record keeps the position of the
    // written name.
    target = {ref, position};
    m_scanner->Accept(TokIdentifier);
}

bool CMorvexParser::AcceptWordKeyword(const char* word, bool reportMissing)
{
    // With no identifier here the keyword counts as absent; nothing is consumed, and a message is
    // given only for a required one.
    if (Current().kind != TokIdentifier) {
        if (reportMissing)
            ReportAtToken(msg::KeywordExpected).Arg(word);
        return false;
    }
    // Any other identifier is taken as a misspelt keyword, optional or not: it is reported,
    // consumed and answered with true, so the caller still reads the value behind it. A caller
    // with several optional keywords must therefore look ahead itself.
    if (!utils::EqualsNoCase(Current().text, word))
        ReportAtToken(msg::KeywordExpected).Arg(word);
    m_scanner->Accept(TokIdentifier);
    return true;
}

// BX: name output "=" input AFTER value [ DEFAULT value ] ";"
// BH: name output "=" input [ PERIOD value ] [ SHIFT value ] ";"
void CMorvexParser::ParseTimedBlock(const TextPosition& start, const std::string& name, int type)
{
    const StatementMark mark = MarkStatement();
    auto record = std::make_unique<TimedBlockRecord>();
    record->name = name;
    if (IsNodeToken())
        record->output = ParseNodeReference(NodeDriven, false);
    else
        ReportAtToken(msg::IdentifierExpected);
    m_scanner->Accept(TokEqual, true);
    if (IsNodeToken())
        record->input = ParseNodeReference(0, false);
    else
        ReportAtToken(msg::NodeExpected);

    // Both statements share one record type. For BX the first value is that of AFTER and the
    // second that of DEFAULT; for BH they are PERIOD and SHIFT.
    if (type == btBX) {
        AcceptWordKeyword("AFTER", true);
        ParseExpressionValue(record->firstValue);
        if (AcceptWordKeyword("DEFAULT", false))
            ParseExpressionValue(record->secondValue);
    } else {
        // Without PERIOD a SHIFT may follow at once.
        const bool shiftFirst = Current().kind == TokIdentifier && utils::EqualsNoCase(Current().text, "SHIFT");
        // Without the test, SHIFT would be taken for a misspelt PERIOD and its value would land in
        // firstValue.
        if (!shiftFirst && AcceptWordKeyword("PERIOD", false))
            ParseExpressionValue(record->firstValue);
        if (AcceptWordKeyword("SHIFT", false))
            ParseExpressionValue(record->secondValue);
    }
    if (type == btBX)
        FinishDeclaration(mark, std::move(record), start, m_system->delayBlocks, skDelayBlock);
    else
        FinishDeclaration(mark, std::move(record), start, m_system->sampleHoldBlocks, skSampleHold);
}

// number "=" value ";" with a zero number
void CMorvexParser::ParseImplicitEquation()
{
    const StatementMark mark = MarkStatement();
    const TextPosition start = Current().position;
    // A number other than zero is reported, but the equation is read on as if zero stood there.
    if (!Current().isZero)
        ReportAtToken(msg::ZeroExpected);
    m_scanner->Accept(TokNumber);
    m_scanner->Accept(TokEqual, true);
    auto record = std::make_unique<BlockRecord>();
    // Implicit equations all carry this same name, so a lookup by name cannot tell them apart.
    record->name = "#equ";
    record->type = btBO;
    // Keeps the record apart from real blocks in the shared list; CheckSymbolReferenceKind refuses
    // it for this reason.
    record->isEquation = true;
    ParseExpressionValue(record->expression);
    FinishDeclaration(mark, std::move(record), start, m_system->blocks, skBlock);
}

// name "=" value ";"
void CMorvexParser::ParseDefinition()
{
    const StatementMark mark = MarkStatement();
    const TextPosition start = Current().position;
    auto record = std::make_unique<ParameterItem>();
    record->name = Current().text;
    // Must run before the record joins the list, or the name would find itself. The lookup covers
    // the other tables and built-in names too, so "time" is refused, and an ambiguous result also
    // counts as used.
    const SymbolRef existing = m_system->ResolveVariable(record->name, AllVisible, start, nullptr);
    if (existing.kind != skNone)
        ReportAtToken(msg::IdentifierUsedAlready).Arg(record->name);
    m_scanner->Accept(TokIdentifier);
    m_scanner->Accept(TokEqual);
    ParseExpressionValue(record->value);
    // Taken while record still owns the object, since the move below empties the pointer. It is
    // used only after FinishDeclaration returned true; GetItemComment later answers with this
    // comment.
    ParameterItem& definition = *record;
    // The comment is the documentation after the ';'.
    if (FinishDeclaration(mark, std::move(record), start, m_system->definitions, skDefinition))
        definition.comment = utils::Trim(FirstDocumentationLine(Current()), LineBlanks);
}
