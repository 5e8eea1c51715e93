/*
 * Tests the checks behind the statement dialogs' fields, from the rule for a single identifier up
 * to a whole form exchanging its data. MessageLog and ContextFixture replace shared state, the
 * message sink and the validation context, and undo that in their destructors. A test therefore
 * creates them before calling a check and lets them go out of scope at its end. FieldForm sets its
 * own context on every exchange, so it needs no parsed problem.
 */
#include "vexdesk/statements/FieldChecks.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>
#include <vector>

#include "language/MemoryParserHost.h"
#include "language/ParserHost.h"
#include "language/Parser.h"
#include "platform/Dialog.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

namespace {

using vexdesk::FieldParse;

// Collects message boxes instead of showing them.
struct MessageLog {
    std::vector<std::string> texts;
    utils::MessageSink previous;
    MessageLog()
    {
        // The sink captures this, so the log has to stay where it is until its destructor puts the
        // previous sink back. Answering Ok lets the caller go on as if the box had been closed.
        previous = utils::SetMessageSink([this](const std::string& text, unsigned, unsigned) {
            texts.push_back(text);
            return utils::MessageResult::Ok;
        });
    }
    ~MessageLog() { utils::SetMessageSink(previous); }
};

// A parsed problem whose system is the validation context.
struct ContextFixture {
    CProblemInfo* problem;
    explicit ContextFixture(const char* body, bool tolerate)
    {
        problem = ParseProblemText(std::string("*SYSTEM;\r\n") + body + "\r\n*END;\r\n", "ctx.prb");
        problem->AddRef();
        // The tolerate flag decides whether an expression naming something undefined still passes.
        vexdesk::SetValidationContext(problem->system, tolerate);
    }
    ~ContextFixture()
    {
        // The context is cleared before the problem is given up, so that the checks are not left
        // with a pointer to its system. It goes back to no system and no tolerance, not to an
        // earlier context.
        vexdesk::SetValidationContext(nullptr, false);
        problem->SafeDelete();
        problem->Release();
    }
};

TEST(FieldChecks, IdentifierRule)
{
    // The three flags permit a leading digit, a dot and an empty text. An expected 0 means no
    // violation; 3161 is given for the empty text, 3163 for a leading digit and 3164 for a
    // character that is not allowed. So ".a" gives 3164 without the dot flag and passes with it,
    // and a letter outside ASCII is refused.
    struct Row {
        const char* text;
        bool digitFirst, dot, empty;
        unsigned expected;
    } rows[] = {
        {"_x1", false, false, false, 0},
        {"a.b", false, true, false, 0},
        {"a.b", false, false, false, 3164},
        {"1a", true, false, false, 0},
        {"1a", false, false, false, 3163},
        {"a-b", false, false, false, 3164},
        {"", false, false, false, 3161},
        {"", false, false, true, 0},
        {".a", false, false, false, 3164},
        {".a", false, true, false, 0},
        {"\xC3\xA4", false, false, false, 3164},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vexdesk::IdentifierRuleViolation(row.text, row.digitFirst, row.dot, row.empty), row.expected)
            << row.text;
    MessageLog log;
    // The last argument controls the message box: the same kind of failure stays silent with false
    // and shows one message with true.
    EXPECT_FALSE(vexdesk::ValidateIdentifier("9", false, false, false, false));
    EXPECT_TRUE(log.texts.empty());
    EXPECT_FALSE(vexdesk::ValidateIdentifier("a b", false, false, false, true));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "Identifier can contain only numbers, letters and\nunderscore character ('_')");
}

TEST(FieldChecks, ParsesOfSingleValues)
{
    ContextFixture context("R1 a 0 = 1k;\r\nx = 2;", true);
    // A failed parse can still leave a number behind: "1 2" fails with 80 but stores 1, and "2.5"
    // read as an integer fails with 84 but stores 2.5. Among expressions only constant ones get a
    // value: "3*4" gives 12, while "2*x" passes with UnsetValue although x is defined. An
    // undefined name passes here but still reports code 7.
    struct Row {
        const char* text;
        int kind;  // 0 number, 1 integer, 2 expression
        bool ok;
        int code;
        double value;
    } rows[] = {
        {" \t10\r\n ", 0, true, 0, 10},
        {"-2.5", 0, true, 0, -2.5},
        {"1 2", 0, false, 80, 1},
        {"1 2", 2, false, 80, 1},
        {"abc", 0, false, 85, UnsetValue},
        {"2.5", 1, false, 84, 2.5},
        {"12", 1, true, 0, 12},
        {"2*x", 2, true, 0, UnsetValue},
        {"3*4", 2, true, 0, 12},
        {"undefined_y + 1", 2, true, 7, UnsetValue},
        {"1 +", 2, false, -1, UnsetValue},
    };
    for (const Row& row : rows) {
        SourceValue value;
        const FieldParse result = row.kind == 2 ? vexdesk::ParseExpressionTextResult(row.text, &value)
                                                : vexdesk::ParseNumberTextResult(row.text, row.kind == 1, &value);
        EXPECT_EQ(result.ok, row.ok) << row.text << ": " << result.message;
        // A negative code in the table means that only the failure matters, not which code it has.
        if (row.code >= 0) {
            EXPECT_EQ(result.code, row.code) << row.text;
        }
        EXPECT_EQ(value.value, row.value) << row.text;
    }
    // The check leaves the context's compiled code as it was.
    const std::size_t code = context.problem->system->code.size();
    // The value pointer may be null when only the verdict is wanted.
    vexdesk::ParseExpressionTextResult("x*x*x + sin(x)", nullptr);
    EXPECT_EQ(context.problem->system->code.size(), code);
}

TEST(FieldChecks, UndefinedNamesPassOnlyWhileTolerated)
{
    // Starts without tolerance, so the undefined y is an error. The same text passes once the
    // context is set again with tolerance.
    ContextFixture context("x = 2;", false);
    const FieldParse strict = vexdesk::ParseExpressionTextResult("y + x", nullptr);
    EXPECT_FALSE(strict.ok);
    EXPECT_EQ(strict.message, "Identifier 'y' has not been defined");
    vexdesk::SetValidationContext(context.problem->system, true);
    EXPECT_TRUE(vexdesk::ParseExpressionTextResult("y + x", nullptr).ok);
    // A later message is not looked at once the first is the tolerated one.
    EXPECT_TRUE(vexdesk::ValidatePartParameterTextResult("y + x").ok);
    // Shows that a number followed by an operator is read as an expression, whereas two numbers
    // with nothing between them are refused.
    EXPECT_TRUE(vexdesk::ValidatePartParameterTextResult("1k+ 2*x").ok);
    EXPECT_FALSE(vexdesk::ValidatePartParameterTextResult("1k 2").ok);
}

TEST(FieldChecks, NumberLists)
{
    ContextFixture context("", true);
    // listText is what remains in the list after the call. A number out of order stops the parse
    // but keeps those before it, so "1, 2, 2" leaves "1,2"; an equal number counts as out of
    // order. A syntax error leaves the list empty.
    struct Row {
        const char* text;
        bool ok;
        const char* listText;
        const char* message;
    } rows[] = {
        {"1 ,2,  3", true, "1,2,3", ""},
        {"1, 2, 2", false, "1,2", "Numbers in list should be in ascending order"},
        {"3, 2", false, "3", "Numbers in list should be in ascending order"},
        {"1, 2 3", false, "", "Syntax error in the list of numbers"},
        {"10m, 5m", false, "10m", "Numbers in list should be in ascending order"},
        {"0.5", true, "0.5", ""},
    };
    for (const Row& row : rows) {
        SourceValueList list;
        // Old content shows that the list is overwritten even when the parse fails.
        list.text = "old";
        const FieldParse result = vexdesk::ParseNumberListTextResult(row.text, list);
        EXPECT_EQ(result.ok, row.ok) << row.text;
        EXPECT_EQ(list.text, row.listText) << row.text;
        if (!row.ok) {
            EXPECT_EQ(result.message, row.message) << row.text;
        }
    }
}

TEST(FieldChecks, CatalogReferences)
{
    // The catalog exists only in this host. The scope that installs the host is declared after it
    // and so ends first.
    CMemoryParserHost host;
    host.AddCatalog("parts", "LP1k R = 1k, C = 1u;\r\n");
    CParserHostScope scope(&host);
    // An empty message means the reference is accepted, which includes an empty text. Outer blanks
    // and the case of the component are ignored, so " parts.lp1K " finds LP1k. A text without a
    // dot gets the message about the form, and an unknown catalog is reported without regard to
    // the component.
    struct Row {
        const char* text;
        const char* message;
    } rows[] = {
        {"", ""},
        {" parts.lp1K ", ""},
        {"parts", "Specification for component model parameters from the catalog expected in the form\n"
                  "<catalog>.<component>"},
        {"parts.", "Catalog 'parts' doesn't contain model of component ''"},
        {"parts.X", "Catalog 'parts' doesn't contain model of component 'X'"},
        {".LP1k", "Catalog '' doesn't exist"},
        {"other.LP1k", "Catalog 'other' doesn't exist"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vexdesk::CheckCatalogReference(row.text, "/nowhere"), row.message) << row.text;
}

TEST(FieldChecks, FreshValueCopiesKeepTheirFlags)
{
    // Both flags must have defined values from construction on, or the copy would carry over
    // arbitrary ones.
    SourceValue fresh;
    const SourceValue copy = fresh;
    EXPECT_TRUE(copy.isConstant);
    EXPECT_FALSE(copy.isNumeric);
    EXPECT_EQ(copy.value, UnsetValue);
}

// A form with the fields the exchange wrappers serve.
class FieldForm : public platform::CDialog {
public:
    FieldForm()
        : platform::CDialog(platform::DialogTemplate{
              100, "Fields",
              {{10, platform::ControlKind::Edit, ""}, {11, platform::ControlKind::Edit, ""},
               {12, platform::ControlKind::Edit, ""}, {13, platform::ControlKind::Edit, ""},
               {platform::IDOK, platform::ControlKind::DefaultButton, "OK"}}})
    {
    }
    // Serves both directions, with dx carrying which one is running. There is no system to look
    // names up in, so undefined names are tolerated.
    void DoDataExchange(platform::CDataExchange& dx) override
    {
        vexdesk::SetValidationContext(nullptr, true);
        vexdesk::DDX_Identifier(dx, 10, name);
        vexdesk::DDX_Integer(dx, 11, count);
        vexdesk::DDX_OptionalValue(dx, 12, value);
        vexdesk::DDX_NumberList(dx, 13, list);
    }
    // The cast holds because the controls 10 to 13 are all created as edits.
    void SetText(int id, const char* text) { static_cast<QLineEdit*>(GetDlgItem(id))->setText(text); }

    std::string name;
    SourceValue count;
    SourceValue value;
    SourceValueList list;
};

TEST(FieldChecks, ExchangeChecksUsableControlsOnly)
{
    MessageLog log;
    FieldForm form;
    form.SetText(10, "R1");
    form.SetText(11, " 5 ");
    form.SetText(12, "");
    form.SetText(13, "1,2");
    // Filled in advance to show which parts of the value an empty field overwrites.
    form.value.text = "old";
    form.value.value = 3;
    // true reads the controls into the members; false, further down, writes the members into the
    // controls.
    EXPECT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.name, "R1");
    EXPECT_EQ(form.count.value, 5);
    EXPECT_EQ(form.value.text, "");
    EXPECT_EQ(form.value.value, 3);  // an empty optional value keeps its number
    EXPECT_EQ(form.list.text, "1,2");

    // Breaks the rule for the first field only, so exactly one message is expected.
    form.SetText(10, "1R");
    EXPECT_FALSE(form.UpdateData(true));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "Identifier must begin with a letter");

    // Disabled or hidden: the identifier still takes the text, the integer
    // keeps its value, nothing is checked.
    form.GetDlgItem(10)->setEnabled(false);
    form.GetDlgItem(11)->setVisible(false);
    // Not an integer, so the update would fail if the hidden field were still checked.
    form.SetText(11, "x");
    EXPECT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.name, "1R");
    EXPECT_EQ(form.count.value, 5);

    // The fraction is cut off, not rounded: 7.9 is shown as 7.
    form.count.value = 7.9;
    // An empty list text does not clear its edit, which keeps the "1,2" entered earlier.
    form.list.text.clear();
    EXPECT_TRUE(form.UpdateData(false));
    EXPECT_EQ(static_cast<QLineEdit*>(form.GetDlgItem(11))->text().toStdString(), "7");
    EXPECT_EQ(static_cast<QLineEdit*>(form.GetDlgItem(13))->text().toStdString(), "1,2");
}

}  // namespace
