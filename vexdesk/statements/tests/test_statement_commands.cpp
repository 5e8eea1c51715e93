/*
 * Checks the path of the statement commands from a caret position to a changed document. The lower
 * tests work on parsed text alone: where an insertion may go, which statement an edit would take,
 * and whether composed statements parse back into the same values. Others operate the element,
 * event, block and equation dialogs through their widgets, and the last ones run the commands on a
 * viewed document, with a queued timer answering the modal dialog. Offsets are looked up in the
 * text and not written as numbers.
 */
#include "vexdesk/statements/StatementCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>

#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "ViewedProblem.h"
#include "language/MessageTable.h"
#include "language/Parser.h"
#include "language/ParseResults.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "utils/MessageSink.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/statements/StatementPlacement.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextViewCommands.h"

namespace {

using namespace vexdesk;

// Lines joined by CR LF, as the documents give their text to the parser.
std::string Crlf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// The tests find their places here by searching for pieces of text, and the first hit counts. A
// line added above the others must not contain one of those pieces.
const std::string kCommandsProblem = Crlf({
    "*: statements of every kind",
    "*SYSTEM;",
    "R = 1k;  :: series resistance",
    "E1 in = 1;",
    "R1 in-out = R;  : load",
    "C1 out = 1u;",
    "L1 out = 1m;",
    "L2 out-a = 1m;",
    "R2>C a = 1u;",
    "R3-R1 = 5;",
    "FE1 a-b = 10 @ 45;",
    "M1 L1-L2 = 0.5;",
    "BS1 y = 2;",
    "BI1 z = y+1;",
    "BX1 w = y after 1m default 0;",
    "BH1 h = y period 10m shift 1m;",
    "v = y*2;",
    "0 = v-y;",
    "EVENT M (2) = y > 1;",
    "*TR;",
    "TR 0 10m;",
    "RUN;",
    "*END;",
});

// A parsed text, released at the end.
struct CommandsParsed {
    explicit CommandsParsed(const std::string& text) : problem(ParseProblemText(text, "commands.prb")) { problem->AddRef(); }
    ~CommandsParsed()
    {
        // Needs the reference that Release gives up on the next line, so the order matters.
        problem->SafeDelete();
        problem->Release();
    }
    CSystemInfo& System() const { return *problem->system; }
    CProblemInfo* problem;
};

// First occurrence only; a text that is not found gives -1, which a caller would take for an
// offset.
int At(const std::string& text, const std::string& what) { return static_cast<int>(text.find(what)); }

// Registers the dialog factories for a test and takes them away again. Messages are not caught
// here, so a test that expects some installs a sink itself.
class StatementCommandsTest : public testing::Test {
protected:
    StatementCommandsTest() { RegisterStatementDialogs(); }
    ~StatementCommandsTest() override
    {
        for (const int kind : {StatementKind::Element, StatementKind::InductiveCoupling, StatementKind::BasicBlock,
                               StatementKind::Equation, StatementKind::Event, StatementKind::Function})
            RegisterStatementDialog(kind, nullptr);
    }
    // Has to stay ahead of config, which is built from this string's characters.
    std::string configHome = testing::TempDir() + "statement_commands_config";
    ScopedEnvironment config{"XDG_CONFIG_HOME", configHome.c_str()};
};

TEST(StatementPlacement, InFrontOfCommentsButBehindDescriptions)
{
    // One text with a caret and the place expected for an insertion. The rows show the three
    // outcomes: a plain comment is stepped in front of from its first colon, a description behind
    // a statement sends the insertion to the next line, and a caret outside both stays where it
    // is. A description alone on its line counts like a comment.
    struct Row {
        std::string text;
        std::string caretAt;  // the caret stands on the first character of this
        std::string expectedAt;
    } rows[] = {
        {"R1 a-b = 1; : note\r\nC1 a = 1;\r\n", "note", ": note"},
        {"R1 a-b = 1; : one : two\r\nC1 a = 1;\r\n", "two", ": one"},
        {": whole line\r\nC1 a = 1;\r\n", "line", ": whole"},
        {"R = 1k;  :: series\r\nC1 a = 1;\r\n", "series", "C1 a"},
        {"R = 1k;  :: series", "series", ""},
        {":: leading\r\nC1 a = 1;\r\n", "leading", ":: leading"},
        {"R1 a-b = 1;\r\nC1 a = 1;\r\n", "C1", "C1"},
    };
    for (const Row& row : rows) {
        // An empty expectedAt means the end of the text, needed where a description stands on the
        // last line and no next line exists.
        const int expected = row.expectedAt.empty() ? static_cast<int>(row.text.size()) : At(row.text, row.expectedAt);
        EXPECT_EQ(PlaceBeforeComment(row.text, At(row.text, row.caretAt)), expected) << row.text;
    }
}

TEST(StatementPlacement, InsertionPointsAndSyntaxErrors)
{
    const CommandsParsed parsed(kCommandsProblem);
    CSystemInfo& system = parsed.System();
    // The offsets below are meaningful only for a text that parsed without a syntax error.
    ASSERT_EQ(system.GetFatalCount(), 0) << system.GetMessageText(0);
    // The range of the system's statements: carets in front of it are moved to from, carets behind
    // it to to.
    const TextPosition body = system.bodyPosition;

    struct Row {
        const char* caretAt;
        int expected;
    } rows[] = {
        {"C1 out", At(kCommandsProblem, "C1 out")},
        {"out = 1u", At(kCommandsProblem, "C1 out")},     // inside a statement: before it
        {"load", At(kCommandsProblem, ": load")},         // in a comment: before it
        {"series", At(kCommandsProblem, "E1 in")},        // in a description: the next line
        {"statements of", body.from},             // before the statements
        {"TR 0", body.to},                        // behind them
    };
    for (const Row& row : rows) {
        const InsertionPlan plan = PlanInsertion(system, kCommandsProblem, At(kCommandsProblem, row.caretAt));
        EXPECT_EQ(plan.documentOffset, row.expected) << row.caretAt;
        // With the document's own parse result both offsets refer to one text and are equal. They
        // part only when a view brings a text of its own, as further down.
        EXPECT_EQ(plan.textOffset, row.expected);
        EXPECT_EQ(plan.currentSystem, &system);
        EXPECT_FALSE(plan.blocked);
    }

    // A syntax error blocks only the points behind it.
    const std::string broken = Crlf({"*SYSTEM;", "R1 a-b = 1;", "C1 a = (1;", "L1 a-b = 1m;", "*END;"});
    const CommandsParsed bad(broken);
    // Makes sure the unclosed parenthesis really counts as fatal; without that the blocked check
    // would test nothing.
    ASSERT_GT(bad.System().GetFatalCount(), 0);
    EXPECT_FALSE(PlanInsertion(bad.System(), broken, At(broken, "R1")).blocked);
    EXPECT_TRUE(PlanInsertion(bad.System(), broken, At(broken, "L1")).blocked);

    // A view with a parse result of its own: the document's statements' end,
    // checked against its own text.
    const std::string own = Crlf({"*SYSTEM;", "R9 x = 1;", "*END;"});
    const CommandsParsed ownParsed(own);
    // The caret of 0 lies before the statements and would otherwise give body.from. With the
    // view's own result it no longer decides, and the end of the statements is used.
    const InsertionPlan plan = PlanInsertion(system, kCommandsProblem, 0, &ownParsed.System(), own);
    EXPECT_EQ(plan.documentOffset, body.to);
    EXPECT_EQ(plan.currentSystem, &ownParsed.System());
    EXPECT_EQ(plan.text, own);
    EXPECT_EQ(plan.textOffset, ownParsed.System().bodyPosition.to);
    // A definition goes before the first statement a drawn part writes, so
    // that the parts can use it: after the user's own definition R, before
    // E1; in the view's text before R9.
    EXPECT_EQ(plan.definitionOffset, At(kCommandsProblem, "E1 in"));
    // The same rule applied to the view's text, so the two definition offsets point into different
    // texts.
    EXPECT_EQ(plan.definitionTextOffset, At(own, "R9"));
    // An indented first part: the start of its line, so it keeps its indent.
    const std::string indented = Crlf({"*SYSTEM;", "k = 2;", "   R9 x = k;", "*END;"});
    const CommandsParsed indentedParsed(indented);
    // The text searched for includes the three blanks, so the offset expected is the start of the
    // line and not the R.
    EXPECT_EQ(FirstPartStatementOffset(indentedParsed.System(), indented), At(indented, "   R9"));
    // A text without parts: nowhere in particular, the statements' end.
    const std::string none = Crlf({"*SYSTEM;", "k = 2;", "*END;"});
    const CommandsParsed noneParsed(none);
    EXPECT_EQ(FirstPartStatementOffset(noneParsed.System(), none), -1);
    // The document itself has parts, E1 being the first, and the offset is still -1: the view's
    // text decides for both.
    EXPECT_EQ(PlanInsertion(system, kCommandsProblem, 0, &noneParsed.System(), none).definitionOffset, -1);
}

TEST_F(StatementCommandsTest, EditDialogsWriteTheParsedStatementAgain)
{
    const CommandsParsed parsed(kCommandsProblem);
    CSystemInfo& system = parsed.System();
    for (const char* statement :
         {"E1 in = 1;", "R1 in-out = R;", "C1 out = 1u;", "L1 out = 1m;", "L2 out-a = 1m;", "R2>C a = 1u;",
          "R3-R1 = 5;", "FE1 a-b = 10 @ 45;", "M1 L1-L2 = 0.5;", "BS1 y = 2;", "BI1 z = y+1;",
          "BX1 w = y after 1m default 0;", "BH1 h = y period 10m shift 1m;", "v = y*2;", "0 = v-y;",
          "EVENT M (2) = y > 1;"}) {
        // The caret anywhere in the statement, its first character included.
        for (const int caret : {At(kCommandsProblem, statement), At(kCommandsProblem, statement) + 3}) {
            // Found from the first character and from three characters further on, the target must
            // be the same. Its end is exclusive and includes the semicolon.
            const EditTarget target = FindEditTarget(system, kCommandsProblem, caret);
            ASSERT_EQ(target.start, At(kCommandsProblem, statement)) << statement;
            EXPECT_EQ(target.end, target.start + static_cast<int>(std::string(statement).size())) << statement;
        }
        const ItemAt item = FindEditTarget(system, kCommandsProblem, At(kCommandsProblem, statement)).item;
        std::unique_ptr<CSupportDlg> dialog = CreateEditDialog(nullptr, item);
        ASSERT_NE(dialog, nullptr) << statement;
        StatementContext context;
        context.currentSystem = &system;
        context.documentOffset = At(kCommandsProblem, statement);
        dialog->SetContext(context);
        dialog->show();
        // The problem text is written in the exact form the dialogs compose, so a plain comparison
        // shows that no field was lost or reordered.
        EXPECT_EQ(dialog->GetStatementText(), statement);
        dialog->close();
    }
    // Not editable: a comment line, an analysis command, one event of a list.
    EXPECT_EQ(FindEditTarget(system, kCommandsProblem, At(kCommandsProblem, "statements of")).start, -1);
    EXPECT_EQ(FindEditTarget(system, kCommandsProblem, At(kCommandsProblem, "TR 0")).start, -1);
    const std::string list = Crlf({"*SYSTEM;", "E1 y = 1;", "EVENT a = y > 1, b = y < 0;", "*END;"});
    const CommandsParsed listed(list);
    // The list is one statement with two events, and a dialog holds one; the caret on b therefore
    // finds no target.
    EXPECT_EQ(FindEditTarget(listed.System(), list, At(list, "b =")).start, -1);
}

// Inserted at the end of the statements, the composed text parses without a
// new message into the record the fields describe.
TEST_F(StatementCommandsTest, ComposedStatementsParseBackToTheirFields)
{
    const CommandsParsed before(kCommandsProblem);
    // The number of messages before the insertion is the measure, so the problem does not have to
    // be free of messages for the comparison to work.
    const std::size_t messages = before.System().messages.size();
    const int end = before.System().bodyPosition.to;
    // Inserts the statement at the end of the system's statements, parses the whole text again and
    // hands the result to the check. The parsed system lives only until the lambda returns, so a
    // check must not keep pointers into it.
    auto reparse = [&](const std::string& statement, const std::function<void(CSystemInfo&)>& check) {
        std::string text = kCommandsProblem;
        text.insert(static_cast<std::size_t>(end), statement + "\r\n");
        const CommandsParsed after(text);
        EXPECT_EQ(after.System().messages.size(), messages) << statement << ": " << after.System().GetMessageText(0);
        check(after.System());
    };

    ElementFields element;
    element.type = 5;
    element.name = "Cload";
    element.nodePlus = "out";
    element.nodeMinus = "0";
    element.parameter = "1u";
    reparse(ComposeElement(element), [](CSystemInfo& system) {
        // The inserted statement is the last in the text, so its record is the last of its list.
        const ElementRecord* record = system.elements.back();
        EXPECT_EQ(record->name, "Cload");
        EXPECT_EQ(record->type, 5);
        EXPECT_EQ(record->value.text, "1u");
    });
    element.name = "x9";
    element.type = 0;
    // The name does not start with the type's letter, so the statement must state the type
    // separately for the parser to get 0 back.
    element.nodeMinus = "a";
    reparse(ComposeElement(element), [](CSystemInfo& system) {
        EXPECT_EQ(system.elements.back()->name, "x9");
        EXPECT_EQ(system.elements.back()->type, 0);
    });
    BlockFields delay;
    delay.type = 5;
    delay.name = "BX9";
    delay.output = "q";
    delay.input = "y";
    delay.delay = "2m";
    delay.defaultText = "1";
    reparse(ComposeBlock(delay), [](CSystemInfo& system) {
        // The delay arrives as the first value and the default as the second.
        const TimedBlockRecord* record = system.delayBlocks.back();
        EXPECT_EQ(record->name, "BX9");
        EXPECT_EQ(record->firstValue.text, "2m");
        EXPECT_EQ(record->secondValue.text, "1");
    });
    // M already occurs in the problem with 2; the same name with 3 has to pass without a new
    // message.
    reparse(ComposeEvent({"M", "3", "y < 0"}), [](CSystemInfo& system) {
        EXPECT_EQ(system.events.back()->condition.text, "y < 0");
    });
    // L1 and L2 are inductors the problem declares, so the coupling finds both.
    reparse(ComposeCoupling({1, "K7", "L1", "L2", "0.9"}), [](CSystemInfo& system) {
        EXPECT_EQ(system.couplings.back()->type, 1);
        EXPECT_EQ(system.couplings.back()->value.text, "0.9");
    });
}

TEST_F(StatementCommandsTest, ElementDialogFollowsItsTypeList)
{
    CInsertElementDlg dialog;
    dialog.show();
    auto* name = qobject_cast<QLineEdit*>(dialog.GetDlgItem(dlgid::Name));
    auto* list = qobject_cast<QComboBox*>(dialog.GetDlgItem(dlgid::TypeList));
    ASSERT_TRUE(name && list);
    EXPECT_EQ(list->count(), 10);
    // State of an untouched dialog: the type's letter as the name, and no second node or value.
    EXPECT_EQ(dialog.GetStatementText(), "R 0;");
    name->setText("Rload");
    qobject_cast<QLineEdit*>(dialog.GetDlgItem(dlgid::NodePlus))->setText("out");
    dialog.GetValueEdit()->setText("1u");
    list->setCurrentIndex(5);
    // Qt sends activated only for a user's choice and not for setCurrentIndex, so the test sends
    // it by hand to make the dialog react.
    emit list->activated(5);
    // The name began with the old type's letter, so the letter is exchanged and the rest kept:
    // Rload becomes Cload.
    EXPECT_EQ(name->text(), "Cload");
    EXPECT_EQ(dialog.GetStatementText(), "Cload out = 1u;");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(stmtid::Preview))->text(), "Cload out = 1u;");
    auto* series = qobject_cast<QCheckBox*>(dialog.GetDlgItem(dlgid::InSeries));
    EXPECT_FALSE(series->isEnabled());  // C
    list->setCurrentIndex(8);
    emit list->activated(8);
    EXPECT_TRUE(series->isEnabled());  // FE
    EXPECT_EQ(name->text(), "FEload");
    // The value edit follows the type, so helper input such as a unit prefix goes to the magnitude
    // from now on.
    EXPECT_EQ(dialog.GetValueEdit(), dialog.GetDlgItem(dlgid::Magnitude));
    name->setText("src");
    list->setCurrentIndex(9);
    emit list->activated(9);
    EXPECT_FALSE(series->isEnabled());  // FJ
    EXPECT_EQ(name->text(), "src");     // not FE's letters: kept, with a marker
    // The type is added behind the name as >FJ, and the 1u entered for the capacitor is not
    // carried into this statement.
    EXPECT_EQ(dialog.GetStatementText(), "src>FJ out;");
}

TEST_F(StatementCommandsTest, EventPrefixesGoIntoTheExpression)
{
    CInsertEventDlg dialog;
    dialog.show();
    auto* expression = qobject_cast<QLineEdit*>(dialog.GetDlgItem(dlgid::EventExpression));
    ASSERT_NE(expression, nullptr);
    // The dialog answers with its expression before any field had the focus.
    EXPECT_EQ(dialog.GetValueEdit(), expression);
    expression->setText("2");
    expression->setCursorPosition(1);
    // The prefix is put in at the cursor, behind the 2, giving 2k. M in the statement below is the
    // name the dialog starts with, as the test sets none.
    dialog.Helper().InsertUnitPrefix(6174);
    EXPECT_EQ(expression->text(), "2k");
    EXPECT_EQ(dialog.GetStatementText(), "EVENT M = 2k;");
}

TEST_F(StatementCommandsTest, BlockAndEquationDialogs)
{
    CInsertBlockDlg block;
    block.show();
    auto* list = qobject_cast<QComboBox*>(block.GetDlgItem(dlgid::TypeList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 7);
    qobject_cast<QLineEdit*>(block.GetDlgItem(dlgid::Name))->setText("BS3");
    list->setCurrentIndex(1);
    emit list->activated(1);
    // The letters of the old type are exchanged and the number stays, so BS3 turns into BI3.
    EXPECT_EQ(qobject_cast<QLineEdit*>(block.GetDlgItem(dlgid::Name))->text(), "BI3");
    list->setCurrentIndex(5);
    emit list->activated(5);
    EXPECT_EQ(block.GetValueEdit(), block.GetDlgItem(dlgid::Delay));
    // Asks whether the field is hidden within the dialog, independent of whether the dialog itself
    // is on the screen.
    EXPECT_FALSE(block.GetDlgItem(stmtid::ValueEdit)->isVisibleTo(&block));
    // The prefix bar stands by the value it serves: under the delay, under
    // the denominator, and under the statement for the others (rows of the
    // dialog's layout, top down).
    QWidget* bar = block.Helper().PrefixBar();
    // Gives the index of the top-level row whose layout holds the widget directly, or -1 if none
    // does. Items that are no layouts are skipped, and widgets nested deeper are not found, so it
    // serves only for controls placed straight in a row.
    const auto row = [&block](QWidget* widget) {
        QLayout* rows = block.layout();
        for (int i = 0; i < rows->count(); ++i)
            if (QLayout* line = rows->itemAt(i)->layout(); line && line->indexOf(widget) >= 0)
                return i;
        return -1;
    };
    const int statementRow = row(block.GetDlgItem(stmtid::StatementGroup));
    // One more than the delay's row, that is, directly under it; the denominator is checked in the
    // same way.
    EXPECT_EQ(row(bar), row(block.GetDlgItem(dlgid::Delay)) + 1);
    list->setCurrentIndex(4);
    emit list->activated(4);
    EXPECT_EQ(row(bar), row(block.GetDlgItem(dlgid::Denominator)) + 1);
    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_GT(row(bar), statementRow);

    CInsertEquationDlg equation;
    equation.SetPresetName("x");
    equation.show();
    EXPECT_EQ(equation.GetStatementText(), "x = ;");
    auto* type = qobject_cast<QComboBox*>(equation.GetDlgItem(dlgid::TypeList));
    type->setCurrentIndex(1);
    emit type->activated(1);
    // An equation of this form starts with 0 and has no name, so the preset x disappears from the
    // text and the name field is hidden.
    EXPECT_EQ(equation.GetStatementText(), "0 = ;");
    EXPECT_FALSE(equation.GetDlgItem(dlgid::Name)->isVisibleTo(&equation));
}

TEST_F(StatementCommandsTest, ASyntaxErrorBeforeTheCaretStopsInsertAndEditButNotOneAfter)
{
    std::vector<std::string> shown;
    // The lambda refers to the local vector, so the earlier sink is put back at the end of the
    // test, before the vector goes.
    const utils::MessageSink previous = utils::SetMessageSink([&](const std::string& text, unsigned, unsigned) {
        shown.push_back(text);
        return utils::MessageResult::Ok;
    });
    const std::string text = Crlf({"*SYSTEM;", "R1 a-b = 1;", "C1 a = (1;", "L1 a-b = 1m;", "*END;"});
    ViewedProblem problem(text);
    const std::string stop = "Syntax errors detected.\nPlease correct the errors before using this command.";

    problem.Caret(At(text, "L1") + 1);
    EXPECT_FALSE(InsertStatement(*problem.view, StatementKind::Element, 1));
    // Exactly one message, and no dialog: the call returns at once, which the test could not
    // survive otherwise, since nothing here would close one.
    ASSERT_EQ(shown, std::vector<std::string>{stop});
    EditStatement(*problem.view);
    // Edit Statement adds the same kind of stop, so the count goes from one to two.
    EXPECT_EQ(shown.size(), 2u);

    // Before the error the dialog opens; Cancel writes nothing.
    shown.clear();
    problem.Caret(At(text, "R1"));
    bool opened = false;
    // Queued before the command because the command does not return while its modal dialog is
    // open. The timer fires inside the dialog's event loop, finds it as the active modal widget
    // and cancels it.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CInsertElementDlg*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    EXPECT_FALSE(InsertStatement(*problem.view, StatementKind::Element, 1));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(problem.document.GetText(), text);
    utils::SetMessageSink(previous);
}

// OK in a dialog where nothing was changed leaves the statement as written;
// a change writes the dialog's statement.
TEST_F(StatementCommandsTest, EditStatementWritesOnlyAChange)
{
    // Spaced unlike the form the dialog composes, so a rewrite without a change would be seen in
    // the text.
    const std::string statement = "R1  in - out =1k ;";
    const std::string text = Crlf({"*SYSTEM;", "E1 in = 1;", "R1  in - out =1k ;", "*END;"});
    for (const bool change : {false, true}) {
        // A new document for each pass, so the change of one cannot reach the other.
        ViewedProblem problem(text);
        problem.Caret(At(text, statement) + 1);
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CInsertElementDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            if (change)
                qobject_cast<QLineEdit*>(dialog->GetDlgItem(stmtid::ValueEdit))->setText("2k");
            // Ends the modal loop, so that EditStatement below returns.
            dialog->OnOK();
        });
        EditStatement(*problem.view);
        EXPECT_TRUE(opened);
        std::string expected = text;
        if (change)
            expected.replace(static_cast<std::size_t>(At(text, statement)), statement.size(), "R1 in-out = 2k;");
        // Without a change the odd spacing survives. With 2k entered the whole statement is
        // replaced by the dialog's form, R1 in-out = 2k; while the lines around it stay.
        EXPECT_EQ(problem.document.GetText(), expected) << change;
    }
}

// Edit Statement's enablement, asked at every idle pass, reads the lines
// around the caret rather than a copy of the whole text, and finds what the
// text's string finds: events whose keyword and name lie on other lines and
// after characters of several bytes included.
TEST_F(StatementCommandsTest, EditEnablementReadsTheCaretsLinesOnly)
{
    // The accented letters and the dash take more than one byte each, so byte offsets and
    // character positions differ from the first line on. The event spread over three lines makes
    // the search look beyond the caret's own line.
    const std::string text = Crlf({
        "*: résumé – ünits",
        "*SYSTEM;",
        "R1 in-out = 1k;  : läst",
        "E1 in = 1;",
        "BS1 y = 2;",
        "event",
        "   M (2) = y > 1",
        "  ;",
        "EVENT N = y < 0;",
        "*END;",
    });
    ViewedProblem problem(text);
    CSystemInfo* info = problem.document.GetInfo(true);
    ASSERT_NE(info, nullptr);
    const editkit::CCrystalTextBuffer& buffer = problem.document.GetTextBuffer();
    // Taken after the parse, so that reads made for it do not count; the value must be unchanged
    // at the end.
    const int reads = buffer.GetWholeTextReads();
    int found = 0;
    // Tries each byte offset, the end of the text included, and also those inside a character of
    // several bytes.
    for (int offset = 0; offset <= static_cast<int>(text.size()); ++offset) {
        const EditTarget expected = FindEditTarget(*info, text, offset);
        // The same search over the buffer's lines; it has to give the same range as the search
        // over the string.
        const EditTarget read = FindEditTarget(*info, ParserText(buffer), offset);
        EXPECT_EQ(read.start, expected.start) << offset;
        EXPECT_EQ(read.end, expected.end) << offset;
        found += expected.start >= 0;
    }
    // Two searches that never found anything would agree as well, so at least one offset has to
    // hit a statement.
    EXPECT_GT(found, 0);
    struct Case {
        const char* at;
        bool enabled;
    };
    // The enabled cases include both halves of the split event, its keyword and its name; the
    // comment and the closing line offer nothing to edit.
    for (const Case& row : {Case{"R1", true}, Case{"event", true}, Case{"M (2)", true}, Case{"EVENT N", true},
                            Case{"N =", true}, Case{"résumé", false}, Case{"*END", false}}) {
        problem.Caret(At(text, row.at));
        EXPECT_EQ(IsStatementCommandEnabled(*problem.view, textcmd::EditStatement), row.enabled) << row.at;
    }
    // Covers both the offset loop and the enablement queries: neither made the buffer give out its
    // whole text.
    EXPECT_EQ(buffer.GetWholeTextReads(), reads);
    info->Release();
}

}  // namespace
