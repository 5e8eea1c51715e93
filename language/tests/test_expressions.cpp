/*
 * Checks the code, values, flags and messages that the parser produces for expressions. Code is a
 * flat postfix list in the system: an operator or function follows references to the roots of its
 * operands, and a value remembers the index of its own root. The first fixture sets a resolver, so
 * each text is compiled at once. The second leaves the resolver out, so values are deferred with
 * their text and position until CompileDeferredValues runs over them. Code, constants and messages
 * pile up in the shared system during a test, which is why several tests note a starting index or
 * clear the messages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/Evaluate.h"
#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/tests/ParserTestSupport.h"

namespace {

using SystemPtr = std::unique_ptr<CSystemInfo, SafeDeleter>;

// The index given is the position in the system's code of the operand's root, which is the last
// node of that operand.
SymbolRef Ref(int root) { return SymbolRef(skOperand, root); }
// The index points into the system's constant list; the number itself is not in the code.
SymbolRef Const(int index) { return SymbolRef(skConstant, index); }
SymbolRef Op(int op) { return SymbolRef(skOperator, op); }
SymbolRef Fn(int function) { return SymbolRef(skBuiltinFunction, function); }

// A system with the constant definition k (= 2) and the definition v whose
// value is not constant, and a parser compiling values against it at once.
class ExpressionTest : public testing::Test {
protected:
    // The order fixes the indices the tests rely on: k is definition 0 and v is definition 1.
    ExpressionTest() : system(new CSystemInfo("test"))
    {
        AddDefinition("k", true);
        AddDefinition("v", false);
    }

    void AddDefinition(const char* name, bool constant)
    {
        auto* item = new ParameterItem;
        item->name = name;
        item->value.isConstant = constant;
        // The number 2 also matters for constants folded by name, while v carries UnsetValue like
        // any value not known at parse time.
        item->value.value = constant ? 2 : UnsetValue;
        system->definitions.push_back(item);
    }

    // Each call replaces the device and the parser but keeps the system, so a second text adds its
    // nodes behind those of the first. A fresh parser also starts with reporting switched on,
    // whatever error ended the previous text.
    SourceValue Compile(const std::string& text)
    {
        device = std::make_unique<CMemoryInputDevice>(text);
        parser = std::make_unique<CMorvexParser>(device.get());
        parser->GetScanner().SetErrorProcessor(system.get());
        parser->SetSystem(system.get());
        parser->SetResolver(system.get(), system.get());
        SourceValue value;
        parser->ParseExpressionValue(value);
        return value;
    }

    // Copies the nodes from the given index to the end. Operand references in the copy still count
    // from the start of the system's code, not from that index.
    std::vector<SymbolRef> CodeFrom(std::size_t first) const
    {
        return {system->code.begin() + static_cast<std::ptrdiff_t>(first), system->code.end()};
    }

    // Members are destroyed in reverse order, so the parser goes before the device and the system
    // it points to.
    SystemPtr system;
    std::unique_ptr<CMemoryInputDevice> device;
    std::unique_ptr<CMorvexParser> parser;
};

}  // namespace

TEST_F(ExpressionTest, CodeOfSumAndProductIsPostfixWithOperandReferences)
{
    // The nodes are numbered from 0. The product at 5 refers to the constants at 1 and 2, and the
    // sum at 8 refers to the constant at 0 and to the product at 5, which gives 2 + 12 = 14.
    const SourceValue value = Compile("2 + 3 * 4");
    const std::vector<SymbolRef> expected = {
        Const(0), Const(1), Const(2), Ref(1), Ref(2), Op(OperatorMultiply), Ref(0), Ref(5), Op(OperatorAdd),
    };
    EXPECT_EQ(system->code, expected);
    EXPECT_EQ(system->constants, (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(value.expression, 8);
    EXPECT_EQ(value.value, 14);
    EXPECT_EQ(value.text, "2 + 3 * 4");
    // The fields are start offset, end offset, line and column. The end lies just past the last
    // character, lines count from 1 and columns from 0.
    EXPECT_EQ(value.position, TextPosition(0, 9, 1, 0));
}

TEST_F(ExpressionTest, EqualConstantsShareOneEntryAcrossExpressions)
{
    Compile("2 * 2");
    // The first text leaves five nodes: two constants, two references and the operator. The second
    // therefore starts at 5, and its references are 5 and 6.
    const std::size_t second = system->code.size();
    Compile("(3 + 2)");
    EXPECT_EQ(system->constants, (std::vector<double>{2, 3}));
    // The 2 reuses constant 0 from the first text, and the parentheses leave no node of their own.
    EXPECT_EQ(CodeFrom(second), (std::vector<SymbolRef>{Const(1), Const(0), Ref(second), Ref(second + 1),
                                                         Op(OperatorAdd)}));
}

TEST_F(ExpressionTest, SignBindsTighterThanPowerAndPowerIsLeftAssociative)
{
    // The undefined a still takes slot 0 as an empty reference, so the numbering after it holds.
    // The negation is node 2, the first power node 6, and the second power takes 6 as its left
    // operand.
    Compile("-a ** 2 ** 3");
    // ((-a) ** 2) ** 3
    const std::vector<SymbolRef> expected = {
        SymbolRef(), Ref(0), Fn(FunctionNegate), Const(0), Ref(2), Ref(3), Op(OperatorPower),
        Const(1), Ref(6), Ref(7), Op(OperatorPower),
    };
    EXPECT_EQ(system->code, expected);
}

TEST_F(ExpressionTest, MissingArgumentsShareOneZeroAndSurplusArgumentsAreDropped)
{
    const SourceValue missing = Compile("UNIFORM(5)");
    // The 5 is node 0 and the filler zero is node 1. Both missing arguments refer to node 1, so
    // one constant node serves them together.
    EXPECT_EQ(system->code, (std::vector<SymbolRef>{Const(0), Const(1), Ref(0), Ref(1), Ref(1),
                                                    Fn(FunctionUniform)}));
    EXPECT_EQ(system->constants, (std::vector<double>{5, 0}));
    EXPECT_EQ(missing.expression, 5);
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].text, "3 argument(s) expected");
    // The message is placed on the function name, which covers offsets 0 to 7, and not on the
    // argument list.
    EXPECT_EQ(system->messages[0].position, TextPosition(0, 7, 1, 0));

    const std::size_t first = system->code.size();
    Compile("SIN(5, 0, 7)");
    // All three arguments are compiled before the surplus is known, so their constants stay in the
    // code. The function refers just to the first, and the other two are left without a reference.
    EXPECT_EQ(CodeFrom(first), (std::vector<SymbolRef>{Const(0), Const(1), Const(2), Ref(first), Fn(FunctionSin)}));
    EXPECT_EQ(system->messages.back().text, "1 argument(s) expected");
}

TEST_F(ExpressionTest, DifferentiationAppendsItsOperatorAfterAnUndefinedName)
{
    // The empty reference for b keeps the operator's two operands in place, so the code stays well
    // formed after the message. With an operand that has no value, the result is UnsetValue.
    const SourceValue value = Compile("k % b");
    EXPECT_EQ(system->code, (std::vector<SymbolRef>{SymbolRef(skDefinition, 0), SymbolRef(), Ref(0), Ref(1),
                                                    Op(OperatorDifferentiate)}));
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].text, "Identifier 'b' has not been defined");
    EXPECT_EQ(system->messages[0].position, TextPosition(4, 5, 1, 4));
    EXPECT_EQ(value.value, UnsetValue);
}

TEST_F(ExpressionTest, LogicalOperatorSpellingsAndNegationsCompileAlike)
{
    const std::vector<std::vector<std::string>> groups = {
        {"k & v", "k&v"}, {"k | v", "k ! v"}, {"~k", "'k"},
    };
    for (const auto& group : groups) {
        std::vector<std::vector<SymbolRef>> codes;
        for (const std::string& text : group) {
            const std::size_t first = system->code.size();
            Compile(text);
            std::vector<SymbolRef> code = CodeFrom(first);
            // References count from the start of the whole code, so the same expression compiled
            // later has larger ones. Subtracting the start index makes both spellings comparable:
            // a reference to 7 in code starting at 5 becomes 2.
            for (SymbolRef& node : code)
                if (node.kind == skOperand)
                    node.index -= static_cast<int>(first);
            codes.push_back(code);
        }
        EXPECT_EQ(codes[0], codes[1]) << group[0];
    }
    // The groups use names that are defined, so no spelling may leave a message behind.
    EXPECT_TRUE(system->messages.empty());
}

TEST_F(ExpressionTest, ValueFlags)
{
    struct Case {
        const char* text;
        bool isConstant, isNumeric, isSimple;
    };
    // A value is constant when its names are constant definitions, numeric when it is built from
    // numbers without names, and simple when it is one number without sign or parentheses. The k
    // in 1.5k belongs to the number and is not taken as the definition k, so that value remains
    // simple.
    const Case cases[] = {
        {"5", true, true, true},
        {"1.5k", true, true, true},
        {"-5", true, true, false},
        {"+5", true, true, false},
        {"(5)", true, true, false},
        {"5 * 2", true, true, false},
        {"SIN(5)", true, true, false},
        {"k", true, false, false},
        {"v", false, false, false},
        {"k + SIN(k)", true, false, false},
        {"undefined", false, false, false},
        {"ufn(1)", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SourceValue value = Compile(c.text);
        EXPECT_EQ(value.isConstant, c.isConstant);
        EXPECT_EQ(value.isNumeric, c.isNumeric);
        EXPECT_EQ(value.isSimple, c.isSimple);
    }
}

TEST_F(ExpressionTest, SyntaxErrors)
{
    struct Case {
        std::string text;
        int code;
        TextPosition position;
    };
    auto repeat = [](const std::string& part, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += part;
        return text;
    };
    // A missing token is reported with zero width at the end of the last token read: in k % 3 that
    // is offset 3, right after the percent sign, not offset 4 where the 3 stands. In the nesting
    // cases the position marks the 1001st level: 1000 for a parenthesis, 1000 * 2 + 1 = 2001 after
    // signs, and 1000 * 4 = 4000 for SIN.
    const Case cases[] = {
        {"2 +", 86, TextPosition(3, 3, 1, 3)},
        {"(1 + 2", 78, TextPosition(6, 6, 1, 6)},
        {"SIN(1", 78, TextPosition(5, 5, 1, 5)},
        {"k % 3", 78, TextPosition(3, 3, 1, 3)},
        {"* 3", 86, TextPosition(0, 1, 1, 0)},
        {"2 + a.", 77, TextPosition(4, 6, 1, 4)},
        // Nesting past 1000 levels is refused at the level too many, not by
        // running out of stack.
        {repeat("(", 1001) + "1" + repeat(")", 1001), 79, TextPosition(1000, 1001, 1, 1000)},
        {repeat("-(", 1001) + "1" + repeat(")", 1001), 79, TextPosition(2001, 2002, 1, 2001)},
        {repeat("SIN(", 1001) + "1" + repeat(")", 1001), 79, TextPosition(4000, 4003, 1, 4000)},
    };
    for (const Case& c : cases) {
        // The nested texts run to thousands of characters, so the trace shows just their
        // beginning.
        SCOPED_TRACE(c.text.substr(0, 20));
        // The system is shared by all the cases, and messages[0] must come from the current one.
        system->messages.clear();
        Compile(c.text);
        ASSERT_FALSE(system->messages.empty());
        EXPECT_EQ(system->messages[0].code, c.code);
        EXPECT_EQ(system->messages[0].position, c.position);
    }
}

TEST_F(ExpressionTest, ExpectedTokenIsNamedInTheMessage)
{
    Compile("(1 + 2");
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].text, "')' (right parenthesis) expected");
}

// A reference that is not allowed here is still written to the code after the message, so the
// nodes that follow keep their usual numbering. Node n1 is the first in the system, hence index 0.
TEST_F(ExpressionTest, AcQuantitiesAreInvalidInExpressionsButStillAppended)
{
    auto* node = new NodeRecord;
    node->name = "n1";
    system->nodes.push_back(node);
    const SourceValue value = Compile("MOD.n1 + 1");
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].text, "identifier 'MOD.n1' is invalid in this context");
    EXPECT_EQ(system->code.front(), SymbolRef(skNodeMod, 0));
    EXPECT_TRUE(value.isConstant);
}

TEST_F(ExpressionTest, NumbersWithSignAndIntegerCheck)
{
    struct Case {
        const char* text;
        bool integerRequired;
        bool read;
        double value;
        int code;  // -1: no message
    };
    // A fraction where an integer is required is reported with 84 but still counts as read and
    // keeps its value of 2.5. With no number at all, as in x or a sign followed by x, nothing is
    // read and the value stays unset.
    const Case cases[] = {
        {"-2.5", false, true, -2.5, -1},
        {"+3", true, true, 3, -1},
        {"2.5", true, true, 2.5, 84},
        {"x", false, false, UnsetValue, 85},
        {"- x", false, false, UnsetValue, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        system->messages.clear();
        device = std::make_unique<CMemoryInputDevice>(c.text);
        parser = std::make_unique<CMorvexParser>(device.get());
        parser->GetScanner().SetErrorProcessor(system.get());
        parser->SetSystem(system.get());
        SourceValue value;
        EXPECT_EQ(parser->ParseNumber(value, c.integerRequired, true), c.read);
        EXPECT_EQ(value.value, c.value);
        if (c.code < 0) {
            EXPECT_TRUE(system->messages.empty());
            EXPECT_EQ(value.text, c.text);
            // A signed number read this way is simple, unlike -5 read as an expression, because
            // the sign goes into the constant instead of adding a negation.
            EXPECT_TRUE(value.isSimple && value.isNumeric && value.isConstant);
            ASSERT_GE(value.expression, 0);
            // The value leads to a code node, and that node's index leads to the constant, so -2.5
            // is stored with its sign.
            EXPECT_EQ(system->constants[system->code[value.expression].index], c.value);
        } else {
            ASSERT_EQ(system->messages.size(), 1u);
            EXPECT_EQ(system->messages[0].code, c.code);
        }
    }
}

TEST_F(ExpressionTest, ValueListReadsEveryCommaSeparatedExpression)
{
    // The spaces around the commas are deliberately uneven: the text kept for an item runs from
    // its first to its last token, so the second one is k * 2 without the blank behind it.
    device = std::make_unique<CMemoryInputDevice>("1, k * 2 ,3;");
    parser = std::make_unique<CMorvexParser>(device.get());
    parser->SetSystem(system.get());
    parser->SetResolver(system.get(), system.get());
    SourceValueList list;
    parser->ParseValueList(list);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[1]->text, "k * 2");
    EXPECT_EQ(list.items[2]->value, 3);
    // The list ends at the first token that is not a comma and leaves the semicolon for the
    // caller.
    EXPECT_EQ(parser->GetScanner().Current().kind, TokSemicolon);
}

// ---- Two passes ---------------------------------------------------------------------

namespace {

// Reads 'name = value;' statements of a text the way the first pass does and
// declares each name as a definition ending with its statement.
class TwoPassTest : public testing::Test {
protected:
    TwoPassTest() : system(new CSystemInfo("test")) {}

    // No resolver is set, so ParseExpressionValue checks the syntax, records text and position and
    // defers the value. The parser later writes the result into the same item, which therefore has
    // to stay at its address until CompileDeferredValues has run.
    void FirstPass(const std::string& text)
    {
        device = std::make_unique<CMemoryInputDevice>(text);
        parser = std::make_unique<CMorvexParser>(device.get());
        CScanner& scanner = parser->GetScanner();
        scanner.SetErrorProcessor(system.get());
        parser->SetSystem(system.get());
        while (scanner.Current().kind == TokIdentifier) {
            auto* item = new ParameterItem;
            item->name = scanner.Current().text;
            // Copied, because the scanner moves on and its current token is replaced.
            const TextPosition start = scanner.Current().position;
            scanner.Accept(TokIdentifier);
            scanner.Accept(TokEqual);
            // Remembered so that a failed statement can take back whatever it deferred.
            const std::size_t deferred = parser->GetDeferredCount();
            parser->ParseExpressionValue(item->value);
            // Stored only without a syntax error up to its ';'.
            const bool stored = scanner.IsReporting() && scanner.Current().kind == TokSemicolon;
            // The check above has to come before this skip: the skip itself stops at a semicolon,
            // so afterwards a broken statement would look like a complete one.
            while (scanner.Current().kind != TokSemicolon && scanner.Current().kind != TokEndOfText)
                scanner.Advance();
            scanner.Accept(TokSemicolon, false);
            if (!stored) {
                // The deferred entry must go before the item is deleted, or the second pass would
                // write into freed memory.
                parser->DropDeferredValues(deferred);
                delete item;
                continue;
            }
            // Read after the semicolon was accepted, so the item's position covers the statement
            // from its name through the semicolon.
            const TextPosition& end = scanner.GetLastTokenEnd();
            item->position = TextPosition(start.from, end.to, start.line, start.column);
            system->definitions.push_back(item);
        }
    }

    SystemPtr system;
    std::unique_ptr<CMemoryInputDevice> device;
    std::unique_ptr<CMorvexParser> parser;
};

}  // namespace

TEST_F(TwoPassTest, FirstPassKeepsTextAndPositionAndGeneratesNoCode)
{
    FirstPass("a = 1 +\n   2;");
    ASSERT_EQ(system->definitions.size(), 1u);
    // A reference, so the checks after the second pass see the same value filled in. The text
    // starts at offset 4 and the 2 on the second line ends at 12; the line break and the indent
    // are kept.
    const SourceValue& value = system->definitions[0]->value;
    EXPECT_EQ(value.text, "1 +\n   2");
    EXPECT_EQ(value.position, TextPosition(4, 12, 1, 4));
    EXPECT_EQ(value.expression, -1);
    EXPECT_TRUE(system->code.empty());
    EXPECT_EQ(parser->GetDeferredCount(), 1u);

    parser->CompileDeferredValues();
    EXPECT_EQ(parser->GetDeferredCount(), 0u);
    EXPECT_EQ(value.value, 3);
    // Two constants and two references come first, so the sum is node 4.
    EXPECT_EQ(value.expression, 4);
    EXPECT_EQ(value.text, "1 +\n   2");
    EXPECT_EQ(value.position, TextPosition(4, 12, 1, 4));
}

TEST_F(TwoPassTest, ForwardAndUndefinedReferencesAreReportedAtFilePositions)
{
    //           0123456789
    FirstPass("x = 1 +\n   y;\ny = 1;\n  z = 2 * w;\n");
    // The first pass cannot tell a late name from an unknown one, so it reports neither.
    EXPECT_TRUE(system->messages.empty());
    parser->CompileDeferredValues();
    ASSERT_EQ(system->messages.size(), 2u);
    EXPECT_EQ(system->messages[0].code, 45);
    EXPECT_EQ(system->messages[0].text, "Reference to the identifier 'y' precedes its specification");
    EXPECT_EQ(system->messages[0].position, TextPosition(11, 12, 2, 3));
    EXPECT_EQ(system->messages[1].code, 7);
    EXPECT_EQ(system->messages[1].text, "Identifier 'w' has not been defined");
    EXPECT_EQ(system->messages[1].position, TextPosition(31, 32, 4, 10));
    EXPECT_EQ(system->definitions[1]->value.value, 1);
}

TEST_F(TwoPassTest, EarlierDefinitionsAreVisibleAndFoldWithSubstitution)
{
    FirstPass("a = 2;\nb = a * 3;");
    parser->CompileDeferredValues();
    EXPECT_TRUE(system->messages.empty());
    const SourceValue& b = system->definitions[1]->value;
    // Folding during compilation does not put in the values of named definitions, so b stays unset
    // although it is constant. Evaluating its code with substitution then gives 2 * 3 = 6.
    EXPECT_EQ(b.value, UnsetValue);
    EXPECT_TRUE(b.isConstant);
    EXPECT_FALSE(b.isNumeric);
    parser->SetResolver(system.get(), system.get());
    EXPECT_EQ(parser->EvaluateConstant(b.expression, true), 6);
}

TEST_F(TwoPassTest, DroppedStatementLeavesNoDeferredValue)
{
    FirstPass("a = 1;\nb = 2 + );\nc = 3;");
    ASSERT_EQ(system->definitions.size(), 2u);
    EXPECT_EQ(system->definitions[1]->name, "c");
    // Of the three statements, the broken one has taken its entry back, which leaves a and c. Had
    // b's entry stayed, the next pass would compile a value whose item no longer exists.
    EXPECT_EQ(parser->GetDeferredCount(), 2u);
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].code, 86);
    parser->CompileDeferredValues();
    EXPECT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->definitions[1]->value.value, 3);
}

TEST_F(ExpressionTest, ReportingStopsAfterAFatalMessageUntilASemicolon)
{
    // The stray parenthesis is fatal, so the undefined name after it adds no second message.
    Compile("(1 + ) * undefined");
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].code, 86);
    EXPECT_FALSE(parser->GetScanner().IsReporting());
    // While reporting is off, a report is swallowed and its text is null, so callers that use the
    // text must allow for that.
    EXPECT_EQ(parser->ReportAtToken(7).Text(), nullptr);
    EXPECT_EQ(system->messages.size(), 1u);

    Compile("1");
    ASSERT_TRUE(parser->GetScanner().IsReporting());
    // Arg fills the placeholder after the report is made, and the stored message shows the
    // finished text.
    EXPECT_NE(parser->ReportAt(7, TextPosition(0, 1, 1, 0)).Arg("q").Text(), nullptr);
    ASSERT_EQ(system->messages.size(), 2u);
    EXPECT_EQ(system->messages[1].text, "Identifier 'q' has not been defined");
    // An error (not fatal) leaves reporting on; a fatal code turns it off.
    EXPECT_TRUE(parser->GetScanner().IsReporting());
    parser->ReportAtToken(86);
    EXPECT_FALSE(parser->GetScanner().IsReporting());
}

TEST_F(ExpressionTest, ResolveTokenIdentifierSeesEveryItemAndDoesNotConsume)
{
    device = std::make_unique<CMemoryInputDevice>("k zz");
    parser = std::make_unique<CMorvexParser>(device.get());
    CScanner& scanner = parser->GetScanner();
    scanner.SetErrorProcessor(system.get());
    parser->SetSystem(system.get());
    // The first pass resolver is not set here, yet the name is found in the system's definitions.
    EXPECT_EQ(parser->ResolveTokenIdentifier(true), SymbolRef(skDefinition, 0));
    EXPECT_EQ(scanner.Current().text, "k");
    scanner.Accept(TokIdentifier);
    // The flag decides whether a failed lookup is reported: the same unknown name is silent with
    // false and gives a message with true.
    EXPECT_EQ(parser->ResolveTokenIdentifier(false), SymbolRef());
    EXPECT_TRUE(system->messages.empty());
    EXPECT_EQ(parser->ResolveTokenIdentifier(true), SymbolRef());
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].position, TextPosition(2, 4, 1, 2));
}

TEST_F(ExpressionTest, OperandIndicesBeyondSixteenBitsStayExact)
{
    // 12000 terms make about 48000 nodes: the last references point past 32767.
    const int terms = 12000;
    std::string text = "1";
    for (int i = 1; i < terms; ++i)
        text += i % 2 ? "+2" : "-1";
    // Each term after the first adds four nodes, a constant, two references and an operator, so
    // the last operator is node 4 * 11999 = 47996.
    const SourceValue value = Compile(text);
    ASSERT_GT(value.expression, 40000);
    // The node just before an operator is its right operand, here a reference to node 47993, which
    // a signed 16-bit index could not hold.
    const SymbolRef& right = system->code[static_cast<std::size_t>(value.expression) - 1];
    EXPECT_EQ(right.kind, skOperand);
    EXPECT_GT(right.index, 32767);
    // There are 6000 additions of 2 and 5999 subtractions of 1, so the result is 1 + 12000 - 5999
    // = 6002.
    EXPECT_EQ(value.value, 1 + (terms / 2) * 2 - (terms / 2 - 1));
    EXPECT_EQ(system->constants.size(), 2u);
}
