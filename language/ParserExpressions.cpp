// Expressions: grammar, code generation, value flags.
#include <vector>

#include "language/Evaluate.h"
#include "language/MorvexParser.h"
#include "language/ParserSupport.h"
#include "language/Vocabulary.h"

namespace {

// Tests two ranges of symbol kinds, so the kinds from skNodeMod to skNodeIm and from
// skElementAcrossMod to skElementThroughIm must stay contiguous in their enumeration.
bool IsAcQuantity(int kind)
{
    return (kind >= skNodeMod && kind <= skNodeIm) || (kind >= skElementAcrossMod && kind <= skElementThroughIm);
}

// Maps a relation token to its operator code. The -1 for other tokens ends the loop in
// ParseRelation, so operator codes must not be negative.
int RelationOperator(int tokenKind)
{
    switch (tokenKind) {
    case TokEqual: return OperatorEqual;
    case TokNotEqual: return OperatorNotEqual;
    case TokLess: return OperatorLess;
    case TokLessEqual: return OperatorLessOrEqual;
    case TokGreater: return OperatorGreater;
    case TokGreaterEqual: return OperatorGreaterOrEqual;
    default: return -1;
    }
}

// Searches the null-terminated FunctionNames without regard to case. The position found is used
// directly as the index of a skBuiltinFunction symbol, so the order of the table matters.
int FindStandardFunction(const std::string& name)
{
    for (int i = 0; FunctionNames[i]; ++i)
        if (utils::EqualsNoCase(name, FunctionNames[i]))
            return i;
    return -1;
}

}  // namespace

// ---- Nodes ------------------------------------------------------------------------

int CMorvexParser::AppendNode(const SymbolRef& node)
{
    // While no code is generated the Append methods return -1 and leave the code alone. The
    // grammar methods can therefore pass roots around without asking which pass is running.
    if (!IsGeneratingCode())
        return -1;
    return AppendCodeNode(*CodeSystem(), node);
}

int CMorvexParser::AppendConstant(double value)
{
    if (!IsGeneratingCode())
        return -1;
    CSystemInfo& system = *CodeSystem();
    // The value goes through the constant pool and the node holds only the index that the pool
    // returns.
    return AppendCodeNode(system, SymbolRef(skConstant, m_constantPool->Enter(system.constants, value)));
}

int CMorvexParser::AppendBinary(int op, int left, int right)
{
    if (!IsGeneratingCode())
        return -1;
    // The two operand nodes must directly precede the operator, left before right. With empty
    // code, 1+2 gives constants at 0 and 1, operand nodes at 2 and 3 that refer to them, and the
    // operator at 4, which is the root.
    AppendNode(SymbolRef(skOperand, left));
    AppendNode(SymbolRef(skOperand, right));
    return AppendNode(SymbolRef(skOperator, op));
}

// ---- Values -----------------------------------------------------------------------

void CMorvexParser::ParseExpressionValue(SourceValue& target)
{
    // The flags start out true and the grammar methods only ever clear them, so they describe the
    // whole expression once ParseExpression returns. isSimple survives only for a bare number: an
    // operator, a sign, parentheses, a call or a name clears it.
    m_isConstant = true;
    m_isNumeric = true;
    m_isSimple = true;
    const TextPosition start = Current().position;
    CSystemInfo* codeSystem = CodeSystem();
    const std::size_t codeBefore = codeSystem ? codeSystem->code.size() : 0;

    ParseExpression();

    // With m_keepPosition set, the position and text already in the target are left as they are.
    if (!m_keepPosition) {
        target.position = RangeFrom(start);
        target.text = CopySource(target.position);
    }
    target.isConstant = m_isConstant;
    target.isNumeric = m_isNumeric;
    target.isSimple = m_isSimple;
    if (!IsGeneratingCode()) {
        target.expression = -1;
        target.value = UnsetValue;
        // Stores the address of the target for later, so the target must neither move nor be
        // destroyed while it is on this list.
        m_deferred.push_back(&target);
        return;
    }
    const std::size_t codeAfter = codeSystem->code.size();
    // The root is the last node appended. If the code grew from 10 to 15 nodes, the root is 14; if
    // nothing was appended, as when the operand is missing, the expression is -1.
    target.expression = codeAfter > codeBefore ? static_cast<int32_t>(codeAfter - 1) : -1;
    target.value = EvaluateConstant(target.expression, false);
}

void CMorvexParser::ParseValueList(SourceValueList& target)
{
    do {
        auto* value = new SourceValue;
        // Each value is a separate heap object, so the address that ParseExpressionValue may defer
        // stays valid while the list grows. It joins the list before it is parsed, so it is owned
        // even if parsing reports errors.
        target.items.push_back(value);
        ParseExpressionValue(*value);
    } while (m_scanner->Accept(TokComma, false));
}

// Reads a number with an optional sign and folds the sign into the value, so "-5" becomes the
// constant -5 with no negate node. On failure it returns false with the target untouched, but a
// sign already read stays consumed.
bool CMorvexParser::ParseNumber(SourceValue& target, bool integerRequired, bool enterConstant)
{
    const TextPosition start = Current().position;
    double sign = 1;
    if (Current().kind == TokMinus) {
        sign = -1;
        m_scanner->Accept(TokMinus);
    } else if (Current().kind == TokPlus) {
        m_scanner->Accept(TokPlus);
    }
    if (Current().kind != TokNumber) {
        ReportAtToken(msg::NumberExpected);
        return false;
    }
    // A fraction where an integer is required is reported, yet its value is still stored and the
    // result is true.
    if (integerRequired && !Current().isIntegral)
        ReportAtToken(msg::IntegerExpected);
    const double value = sign * Current().value;
    m_scanner->Accept(TokNumber);

    target.value = value;
    target.isConstant = true;
    target.isNumeric = true;
    target.isSimple = true;
    target.position = RangeFrom(start);
    if (m_system)
        target.text = CopySource(target.position);
    // Callers that need only the value, such as the function file reader, pass false and no code
    // is appended.
    if (enterConstant && CodeSystem()) {
        CSystemInfo& system = *CodeSystem();
        target.expression = AppendCodeNode(system, SymbolRef(skConstant, m_constantPool->Enter(system.constants, value)));
    }
    return true;
}

// ---- Grammar ----------------------------------------------------------------------

int CMorvexParser::ParseExpression()
{
    // Counts nested calls, since parentheses and function arguments come back here through
    // ParseOperand. The destructor restores the count on each way out, and ParseOperand refuses to
    // open another level beyond MaxExpressionDepth.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_expressionDepth);

    int root = ParseLogical();
    // '%' binds loosest and groups to the left: a + b % x differentiates the whole sum, and a % x
    // % y is (a % x) % y.
    while (Current().kind == TokPercent) {
        m_isSimple = false;
        m_scanner->Accept(TokPercent);
        int variable = -1;
        // The right side must be a plain variable. Passing false lets AC quantities through here
        // without the context report.
        if (Current().kind == TokIdentifier)
            variable = ParseVariableLeaf(false);
        else
            m_scanner->Accept(TokIdentifier, true);
        root = AppendBinary(OperatorDifferentiate, root, variable);
    }
    return root;
}

// "And" and "or" share one precedence level and group to the left, so a ! b & c is read as (a ! b)
// & c.
int CMorvexParser::ParseLogical()
{
    int root = ParseRelation();
    for (;;) {
        int op;
        if (Current().kind == TokAmpersand)
            op = OperatorAnd;
        else if (Current().kind == TokExclamation)  // "!" and "|"
            op = OperatorOr;
        else
            return root;
        m_isSimple = false;
        m_scanner->Accept(Current().kind);
        const int right = ParseRelation();
        root = AppendBinary(op, root, right);
    }
}

int CMorvexParser::ParseRelation()
{
    int root = ParseSum();
    // Relations may be chained from the left: a < b < c compares the result of a < b with c.
    for (int op; (op = RelationOperator(Current().kind)) >= 0;) {
        m_isSimple = false;
        m_scanner->Accept(Current().kind);
        const int right = ParseSum();
        root = AppendBinary(op, root, right);
    }
    return root;
}

int CMorvexParser::ParseSum()
{
    int root = ParseTerm();
    while (Current().kind == TokPlus || Current().kind == TokMinus) {
        const int op = Current().kind == TokPlus ? OperatorAdd : OperatorSubtract;
        m_isSimple = false;
        m_scanner->Accept(Current().kind);
        const int right = ParseTerm();
        root = AppendBinary(op, root, right);
    }
    return root;
}

// Tells a '*' that opens a section from a multiplication. The next token must be a section keyword
// or END, and the '*' must either come first on its line or stand exactly where ParseOperand last
// missed an operand. In "a + *END;" the second condition holds even though the '*' is in mid-line.
bool CMorvexParser::IsSectionStartAhead() const
{
    if (Current().kind != TokAsterisk)
        return false;
    const int next = m_scanner->GetEffectiveKind(NextSlot);
    if (!IsAnalysisSection(next) && next != KwEnd)
        return false;
    return Current().lineBreak.from >= 0 || Current().position.from == m_missingOperandAt;
}

int CMorvexParser::ParseTerm()
{
    int root = ParsePower();
    // A '*' followed by a section name, first on its line or where the operand
    // before it is missing, ends the statement: one that lacks its ';' or its
    // last operand must not swallow the section start.
    while ((Current().kind == TokAsterisk && !IsSectionStartAhead()) || Current().kind == TokSlash) {
        const int op = Current().kind == TokAsterisk ? OperatorMultiply : OperatorDivide;
        m_isSimple = false;
        m_scanner->Accept(Current().kind);
        const int right = ParsePower();
        root = AppendBinary(op, root, right);
    }
    return root;
}

// Takes both sides from ParsePrimary, so the exponent may carry its own sign: a ** -b needs no
// parentheses.
int CMorvexParser::ParsePower()
{
    // Left-associative: a ** b ** c is (a ** b) ** c.
    int root = ParsePrimary();
    while (Current().kind == TokPower) {
        m_isSimple = false;
        m_scanner->Accept(TokPower);
        const int right = ParsePrimary();
        root = AppendBinary(OperatorPower, root, right);
    }
    return root;
}

int CMorvexParser::ParsePrimary()
{
    // The sign binds tighter than "**": -a ** 2 is (-a) ** 2.
    int function = -1;
    switch (Current().kind) {
    case TokMinus:
        function = FunctionNegate;
        break;
    case TokApostrophe:
        function = FunctionNot;
        break;
    case TokPlus:
        break;
    default:
        return ParseOperand();
    }
    // A unary plus also ends up here. It adds no node, but the value no longer counts as simple.
    m_isSimple = false;
    m_scanner->Accept(Current().kind);
    // Calls ParseOperand rather than itself, so only one sign is accepted; a second one, as in
    // "--a", is reported as a missing operand.
    const int operand = ParseOperand();
    if (function < 0 || !IsGeneratingCode())
        return operand;
    AppendNode(SymbolRef(skOperand, operand));
    return AppendNode(SymbolRef(skBuiltinFunction, function));
}

int CMorvexParser::ParseOperand()
{
    const ScanToken& token = Current();
    // Only '(' and a name followed by '(' lead to a deeper ParseExpression, so the limit is tested
    // for these alone. Numbers and variables still parse at the deepest level.
    const bool opensLevel =
        token.kind == TokLeftParen || (token.kind == TokIdentifier && m_scanner->GetKind(NextSlot) == TokLeftParen);
    if (opensLevel && m_expressionDepth > MaxExpressionDepth) {
        ReportAtToken(msg::Unexpected).Arg(token.text);
        return -1;
    }
    switch (token.kind) {
    case TokLeftParen: {
        m_isSimple = false;
        m_scanner->Accept(TokLeftParen);
        const int root = ParseExpression();
        m_scanner->Accept(TokRightParen, true);
        return root;
    }
    case TokNumber: {
        if (!token.hasValue)
            ReportAtToken(msg::NumberSyntaxError);
        // The value is read from the token before Accept moves past it.
        const int node = AppendConstant(token.value);
        m_scanner->Accept(TokNumber);
        return node;
    }
    case TokIdentifier:
        if (m_scanner->GetKind(NextSlot) == TokLeftParen)
            return ParseFunctionCall();
        return ParseVariableLeaf(true);
    default:
        // Remembers the offset of the token found in place of an operand, without consuming it.
        // IsSectionStartAhead compares a '*' with this offset so that ParseTerm does not take it
        // for a multiplication.
        m_missingOperandAt = token.position.from;
        ReportAtToken(msg::OperandExpected);
        return -1;
    }
}

int CMorvexParser::ParseFunctionCall()
{
    const std::string name = Current().text;
    const TextPosition namePosition = Current().position;
    m_isSimple = false;
    // Accepted first: a fatal message of the token silences what follows.
    m_scanner->Accept(TokIdentifier);

    SymbolRef function;
    // With code generation the system resolves the name and reports errors. Without it only the
    // built-in names are known, so a call to another function simply clears the constant and
    // numeric flags.
    if (IsGeneratingCode()) {
        function = CodeSystem()->LookupFunction(name, ReferenceOffset(namePosition),
                                                ToFilePosition(namePosition), ResolutionErrors());
    } else if (const int builtin = FindStandardFunction(name); builtin >= 0) {
        function = SymbolRef(skBuiltinFunction, builtin);
    }
    // Anything but a built-in function may depend on items.
    if (function.kind != skBuiltinFunction) {
        m_isNumeric = false;
        m_isConstant = false;
    }

    m_scanner->Accept(TokLeftParen);
    // Arguments are parsed in both passes, since the tokens must be consumed and the flags updated
    // even when no code results. At least one argument is required.
    std::vector<int> arguments{ParseExpression()};
    while (m_scanner->Accept(TokComma, false))
        arguments.push_back(ParseExpression());
    m_scanner->Accept(TokRightParen, true);

    if (!IsGeneratingCode())
        return -1;

    // Starts from the number found, so a function that did not resolve gets no additional message
    // about its argument count.
    int expected = static_cast<int>(arguments.size());
    if (function.kind == skBuiltinFunction) {
        expected = StandardFunctionArgumentCount(function.index);
    } else if (function.kind == skUserFunction) {
        const FunctionRecord* record = CodeSystem()->GetFunction(function);
        expected = UserFunctionArgumentCount(record ? record->type : -1);
    }
    if (expected != static_cast<int>(arguments.size())) {
        ReportResolution(msg::ArgumentCountExpected, namePosition).Arg(expected);
        if (expected > static_cast<int>(arguments.size())) {
            // Every missing argument refers to one shared zero.
            const int zero = AppendConstant(0);
            arguments.resize(static_cast<std::size_t>(expected), zero);
        } else {
            // Surplus arguments lose their reference in the call, though the code already
            // generated for them remains.
            arguments.resize(static_cast<std::size_t>(expected));
        }
    }
    // The code of all arguments stands before this point. The references now follow in order,
    // directly ahead of the function node, in the same layout as AppendBinary uses.
    for (int argument : arguments)
        AppendNode(SymbolRef(skOperand, argument));
    return AppendNode(function);
}

// Parses one variable name and returns its node. With checkContext true, an AC quantity is
// reported as invalid in this place; its node is appended all the same, so the expression keeps
// its structure.
int CMorvexParser::ParseVariableLeaf(bool checkContext)
{
    const std::string text = Current().text;
    const TextPosition position = Current().position;
    m_isSimple = false;
    m_isNumeric = false;
    // Accepted first: a fatal message of the token silences what follows.
    m_scanner->Accept(TokIdentifier);
    if (!IsGeneratingCode()) {
        // Known in the second pass, where this is parsed again.
        m_isConstant = false;
        return -1;
    }
    CSystemInfo& system = *CodeSystem();
    const SymbolRef ref =
        system.ResolveVariable(text, ReferenceOffset(position), ToFilePosition(position), ResolutionErrors());
    if (IsAcQuantity(ref.kind)) {
        if (checkContext)
            ReportResolution(msg::IdentifierInvalidInContext, position).Arg(text);
    } else if (ref.kind == skFormalParameter || ref.kind == skDefinition || ref.kind == skElement) {
        // A parameter, definition or element is as constant as the value it stands for, so an
        // expression that uses it can stay constant.
        if (!system.GetItemValue(ref).isConstant)
            m_isConstant = false;
    } else {
        m_isConstant = false;
    }
    return AppendNode(ref);
}
