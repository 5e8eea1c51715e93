/*
 * Tests the dialogs that compose a statement, check it against the problem text and add missing
 * declarations to that text. A test typically loads a problem with a marker, gives a dialog its
 * context, sets a value and presses Insert. The check then lets the statement through, reports a
 * message, or opens a modal dialog that queued script steps answer. Those steps have to be queued
 * before the call that opens the dialog, because it does not return until the dialog closes. Text
 * written ahead of the marker moves the offsets that the open dialogs keep.
 */
#include "vexdesk/statements/SupportDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <set>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "language/Parser.h"
#include "language/ParseResults.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "vexdesk/statements/StatementCheck.h"

namespace {

using namespace vexdesk;

// A problem or submodel text in memory.
class CFakeStatementDocument : public IStatementDocument {
public:
    explicit CFakeStatementDocument(std::string text) : text(std::move(text)) {}
    std::string GetText() const override { return text; }
    std::string GetPathName() const override { return "fake.prb"; }
    bool IsSubmodel() const override { return false; }
    // Replaces the half-open range from..to, so equal ends insert without removing anything: 1, 2,
    // "X" turns "abc" into "aXc". A negative start, reversed ends or an end past the text is
    // refused and leaves the text as it was.
    bool ReplaceRange(int from, int to, const std::string& inserted) override
    {
        if (from < 0 || to < from || to > static_cast<int>(text.size()))
            return false;
        text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), inserted);
        return true;
    }
    void SetModified() override { modified = true; }
    std::string text;
    bool modified = false;
};

// A statement dialog whose statement is "<name> = <value>;" or, with a
// prefix, "<prefix> <value>;".
class CTestStatementDlg : public CSupportDlg {
public:
    // Every edit of the value field composes the statement again, which keeps the preview in step
    // with it.
    explicit CTestStatementDlg(std::string prefix, QWidget* parent = nullptr)
        : CSupportDlg(Template(), parent), m_prefix(std::move(prefix))
    {
        connect(GetValueEdit(), &QLineEdit::textChanged, this, [this] { Compose(); });
    }
    static platform::DialogTemplate Template()
    {
        platform::DialogTemplate t{900, "Test Statement", {}};
        t.items = {{-1, platform::ControlKind::Label, "&Parameter", 5, 5, 40, 12, true},
                   {stmtid::ValueEdit, platform::ControlKind::Edit, "", 50, 5, 100, 12, true}};
        // The dialog's own two controls come first; the items shared by statement dialogs are
        // appended after them.
        for (const platform::DialogItem& item : StatementDialogItems(24))
            t.items.push_back(item);
        return t;
    }
    // For "y" the prefix becomes "y =", so the value 2*z composes to "y = 2*z;". The statement
    // itself stays as it was until the next Compose.
    void SetPresetName(const std::string& name) override { m_prefix = name + " ="; }
    void SetValue(const std::string& value) { GetValueEdit()->setText(QString::fromStdString(value)); }
    void Compose() { SetStatementText(m_prefix + " " + GetValueEdit()->text().toStdString() + ";"); }
    QLabel* Preview() { return qobject_cast<QLabel*>(GetDlgItem(stmtid::Preview)); }

private:
    std::string m_prefix;
};

// Answers the modal dialogs that open, one step each, in order.
class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;
    // The timer also fires inside a modal dialog's own event loop, which is how a step can reach a
    // dialog while the test is blocked in the call that opened it.
    ModalScript()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // One dialog gets one step, however often the timer fires while it stays open. When a
            // dialog opened on top of it closes, the lower one is active again and differs from
            // m_last, so it takes the next step.
            if (!modal || m_steps.empty() || modal == m_last)
                return;
            m_last = modal;
            // Moved out before the pop, which destroys the queue's own element.
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            // Outside the timer's slot: a step that opens a modal loop must
            // leave the timer free to answer inside it.
            QTimer::singleShot(0, [step, modal] { step(modal); });
        });
        m_timer.start(5);
    }
    // The n-th step answers the n-th change of the active modal dialog, so steps are queued in the
    // order the dialogs appear.
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    // True once every step has been taken off the queue, which shows that all the expected dialogs
    // opened.
    bool Done() const { return m_steps.empty(); }

private:
    QTimer m_timer;
    std::deque<Step> m_steps;
    QWidget* m_last = nullptr;
};

// Chooses in an Unknown Identifier or Unknown Function dialog.
ModalScript::Step Choose(int choice)
{
    return [choice](QWidget* modal) {
        auto* dialog = qobject_cast<CUnknownNameDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The choices have consecutive ids, so choice 1 is the button at FirstChoice + 1. In these
        // tests 0 declares the name in SYSVAR and 1 opens the equation dialog.
        qobject_cast<QRadioButton*>(dialog->GetDlgItem(stmtid::FirstChoice + choice))->setChecked(true);
        dialog->OnOK();
    };
}

// Catches message boxes for as long as it lives and answers Ok, so that none blocks a test. The
// sink captures this object's address, so the object must not be copied or moved while installed.
struct Messages {
    std::vector<std::string> texts;
    utils::MessageSink previous;
    Messages()
    {
        previous = utils::SetMessageSink([this](const std::string& text, unsigned, unsigned) {
            texts.push_back(text);
            return utils::MessageResult::Ok;
        });
    }
    ~Messages() { utils::SetMessageSink(previous); }
};

// A parsed problem, its document and a dialog's context at the marker ":#".
class SupportDlgTest : public testing::Test {
protected:
    // Overwrites the problem pointer, so a test that loads more than once has to release the
    // earlier problem first.
    void Load(const std::string& text)
    {
        document = std::make_unique<CFakeStatementDocument>(text);
        problem = ParseProblemText(text, "fake.prb");
        problem->AddRef();
        // Starts from an empty context, so that no offset or text from an earlier load is carried
        // over.
        context = {};
        context.document = document.get();
        context.modelInfo = problem->system;
        context.currentSystem = problem->system;
        // The statement belongs where the marker stands; this offset is what the declarations
        // written before it have to shift.
        context.documentOffset = static_cast<int>(text.find(":#"));
    }
    ~SupportDlgTest() override
    {
        // The registration is not part of the fixture and would outlive it, so a dialog registered
        // by one test is removed before the next.
        RegisterStatementDialog(StatementKind::Equation, nullptr);
        if (problem) {
            problem->SafeDelete();
            problem->Release();
        }
    }
    // Presses Insert; true when the dialog accepted.
    static bool Insert(CTestStatementDlg& dialog)
    {
        // Clears the result of an earlier press; otherwise a refused Insert after an accepted one
        // would still read as accepted.
        dialog.setResult(0);
        dialog.OnOK();
        QApplication::processEvents();
        return dialog.result() == platform::IDOK;
    }

    // Has to be declared before config, which takes its character pointer during construction.
    // Settings such as dialog positions then go to a folder of the tests' own.
    std::string configHome = testing::TempDir() + "support_dlg_config";
    ScopedEnvironment config{"XDG_CONFIG_HOME", configHome.c_str()};
    std::unique_ptr<CFakeStatementDocument> document;
    CProblemInfo* problem = nullptr;
    StatementContext context;
    Messages messages;
};

TEST_F(SupportDlgTest, UnitPrefixesFollowANumberOnly)
{
    // Equal selection ends mean a bare caret. With "5xyz" and 1 to 4 the selected "xyz" is
    // replaced, which gives "5pi"; with "12 + 3" and the caret at 2 the prefix goes in right after
    // the number, which gives "12n + 3".
    struct Row {
        const char* text;
        int selectFrom, selectTo;
        int command;
        const char* expected;
        bool refused;
    } rows[] = {
        {"10", 2, 2, 6174, "10k", false},   {"1.", 2, 2, 6175, "1.ME", false}, {"12 + 3", 2, 2, 6171, "12n + 3", false},
        {"", 0, 0, 6174, "", true},         {"a", 1, 1, 6174, "a", true},      {"5xyz", 1, 4, 6178, "5pi", false},
    };
    CTestStatementDlg dialog("R9 a, 0 =");
    dialog.show();
    QToolBar* bar = dialog.Helper().PrefixBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(dialog.GetDlgItem(stmtid::PrefixBar), bar);
    std::vector<QAction*> buttons;
    // Separators are actions too. Leaving them out lets a command number minus FirstPrefixCommand
    // serve as an index into the buttons.
    for (QAction* action : bar->actions())
        if (!action->isSeparator())
            buttons.push_back(action);
    ASSERT_EQ(buttons.size(), 10u);
    EXPECT_TRUE(bar->actions()[9]->isSeparator());
    EXPECT_EQ(buttons[5]->toolTip().toStdString(), "kilo-");
    for (const Row& row : rows) {
        messages.texts.clear();
        dialog.SetValue(row.text);
        dialog.GetValueEdit()->setSelection(row.selectFrom, row.selectTo - row.selectFrom);
        // An empty range selects nothing, so the caret is placed explicitly.
        if (row.selectFrom == row.selectTo)
            dialog.GetValueEdit()->setCursorPosition(row.selectFrom);
        buttons[static_cast<std::size_t>(row.command - FirstPrefixCommand)]->trigger();
        EXPECT_EQ(dialog.GetValueEdit()->text().toStdString(), row.expected) << row.text;
        // Refusal means exactly one message and an unchanged field, as for an empty field or a
        // caret that follows the letter "a".
        EXPECT_EQ(messages.texts.size(), row.refused ? 1u : 0u) << row.text;
        if (row.refused && !messages.texts.empty()) {
            EXPECT_EQ(messages.texts[0], "Scale factor must be preceeded by a number");
        }
    }
    // The preview follows the field.
    EXPECT_EQ(dialog.Preview()->text().toStdString(), "R9 a, 0 = 5pi;");
    // The expression helper's insert replaces the selection, caret moved back.
    dialog.SetValue("2*x");
    dialog.GetValueEdit()->setSelection(2, 1);
    // "x" gives way to "sin()", so the text ends at 7; moving back by 1 leaves the caret at 6,
    // between the parentheses.
    dialog.InsertExpressionText("sin()", 1);
    EXPECT_EQ(dialog.GetValueEdit()->text().toStdString(), "2*sin()");
    EXPECT_EQ(dialog.GetValueEdit()->cursorPosition(), 6);
}

TEST_F(SupportDlgTest, UndefinedNameIsDeclaredInTheSysvarStatementKeepingItsComment)
{
    // The SYSVAR statement runs over two lines with a comment on each, so the new name has to go
    // before the semicolon and not at the end of a line.
    Load("*SYSTEM;\r\nSYSVAR x, :: first\r\n  w; :: keep me\r\nR1 x, 0 = 1;\r\n:#\r\n*END;\r\n");
    CTestStatementDlg dialog("R9 x, 0 =");
    dialog.SetContext(context);
    dialog.show();
    dialog.SetValue("y + 1");
    ModalScript script;
    script.Then(Choose(0));
    const int before = dialog.Helper().DocumentOffset();
    // Declaring the name does not accept the dialog: the first press handles "y" and leaves the
    // dialog open.
    EXPECT_FALSE(Insert(dialog));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(document->text, "*SYSTEM;\r\nSYSVAR x, :: first\r\n  w,y; :: keep me\r\nR1 x, 0 = 1;\r\n:#\r\n*END;\r\n");
    // ",y" is two characters and lands before the marker, so the offset grows by 2.
    EXPECT_EQ(dialog.Helper().DocumentOffset(), before + 2);
    EXPECT_TRUE(document->modified);
    EXPECT_TRUE(dialog.Helper().DeclaredIdentifiers().count("y"));
    // The second Insert passes: the name was handled.
    EXPECT_TRUE(Insert(dialog));
}

TEST_F(SupportDlgTest, WithoutSysvarOneIsWrittenWhereTheStatementsBegin)
{
    Load("*SYSTEM;\r\nR1 a, 0 = 1;\r\n:#\r\n*END;\r\n");
    CTestStatementDlg dialog("R9 a, 0 =");
    dialog.SetContext(context);
    dialog.show();
    dialog.SetValue("q");
    ModalScript script;
    script.Then(Choose(0));
    EXPECT_FALSE(Insert(dialog));
    // "SYSVAR q;" and its line end are 11 characters, put in right after the *SYSTEM line. The
    // marker moves from 24 to 35.
    EXPECT_EQ(document->text, "*SYSTEM;\r\nSYSVAR q;\r\nR1 a, 0 = 1;\r\n:#\r\n*END;\r\n");
    EXPECT_EQ(dialog.Helper().DocumentOffset(), static_cast<int>(document->text.find(":#")));
}

TEST_F(SupportDlgTest, WhatTheCheckLetsThrough)
{
    // Each row has a text, a value to insert and the outcome expected from the check.
    struct Row {
        const char* text;
        const char* value;
        bool inserted;
        const char* message;  // a plain message box, "" for none
    } rows[] = {
        // An error elsewhere in the text does not block.
        {"*SYSTEM;\r\nR1 a, 0 = ;\r\n:#\r\n*END;\r\n", "1k", true, ""},
        // A qualified name gets the parser's message, no declaration.
        {"*SYSTEM;\r\nR1 a, 0 = 1;\r\n:#\r\n*END;\r\n", "X1.q", false, "Submodel 'X1' has not been defined"},
        // An undefined function while no function dialog exists.
        {"*SYSTEM;\r\nR1 a, 0 = 1;\r\n:#\r\n*END;\r\n", "fq(1)", false, "Function 'fq' has not been defined"},
    };
    for (const Row& row : rows) {
        Load(row.text);
        messages.texts.clear();
        CTestStatementDlg dialog("R9 a, 0 =");
        dialog.SetContext(context);
        dialog.show();
        dialog.SetValue(row.value);
        EXPECT_EQ(Insert(dialog), row.inserted) << row.value;
        // An empty message in the row means that no box may appear at all.
        if (*row.message) {
            ASSERT_EQ(messages.texts.size(), 1u) << row.value;
            EXPECT_EQ(messages.texts[0], row.message);
        } else {
            EXPECT_TRUE(messages.texts.empty()) << row.value;
        }
        // Load would overwrite the pointer on the next round, and the null keeps the destructor
        // from releasing the last problem a second time.
        problem->SafeDelete();
        problem->Release();
        problem = nullptr;
    }
    // No current system: nothing is checked.
    CTestStatementDlg dialog("R9 a, 0 =");
    // An empty context has no system to check against, so even an undefined name passes, and the
    // expression button stays disabled.
    dialog.SetContext({});
    dialog.show();
    dialog.SetValue("undefined_name");
    EXPECT_TRUE(Insert(dialog));
    EXPECT_FALSE(dialog.GetDlgItem(stmtid::Expression)->isEnabled());
}

TEST_F(SupportDlgTest, AnUnknownOffsetCannotTakeADeclaration)
{
    Load("*SYSTEM;\r\nR1 a, 0 = 1;\r\n:#\r\n*END;\r\n");
    // The separate text and offset still let the statement be checked, but the document has no
    // known place for it, so the unknown name is only reported and no choice is offered.
    context.documentOffset = -1;
    context.text = document->text;
    context.textOffset = static_cast<int>(document->text.find(":#"));
    CTestStatementDlg dialog("R9 a, 0 =");
    dialog.SetContext(context);
    dialog.show();
    dialog.SetValue("zz");
    EXPECT_FALSE(Insert(dialog));
    ASSERT_EQ(messages.texts.size(), 1u);
    // rfind from position 0 can match only at the start, so this compares the beginning of the
    // message and lets more text follow.
    EXPECT_EQ(messages.texts[0].rfind("The following error occured:\nIdentifier 'zz' has not been defined\n", 0), 0u)
        << messages.texts[0];
}

TEST_F(SupportDlgTest, NestedDeclarationsShiftEveryHelperUpTheChain)
{
    // "Other variable" opens the equation dialog nested; its own undefined
    // name is declared in SYSVAR from inside it.
    RegisterStatementDialog(StatementKind::Equation, [](QWidget* parent, int) {
        auto dialog = std::make_unique<CTestStatementDlg>("", parent);
        // Set before the dialog knows its preset name, so the statement composed here still lacks
        // "y =".
        dialog->SetValue("2*z");
        return std::unique_ptr<CSupportDlg>(std::move(dialog));
    });
    Load("*SYSTEM;\r\nSYSVAR x;\r\nR1 x, 0 = 1;\r\n:#\r\n*END;\r\n");
    context.replaceEnd = context.documentOffset + 2;  // the statement replaces ":#"
    CTestStatementDlg dialog("R9 x, 0 =");
    dialog.SetContext(context);
    dialog.show();
    dialog.SetValue("y");
    // Four steps for one Insert: "y" is unknown, so choose the equation dialog; its OK finds "z"
    // unknown; declare "z" in SYSVAR; press OK again, now that "z" is known. Only then is "y =
    // 2*z;" written and the outer call returns.
    ModalScript script;
    script.Then(Choose(1));
    script.Then([](QWidget* modal) {
        auto* nested = dynamic_cast<CTestStatementDlg*>(modal);
        ASSERT_NE(nested, nullptr);
        // Brings the preset name into the statement, as the value has not changed since it was
        // set.
        nested->Compose();
        nested->OnOK();  // z is unknown: asks
    });
    script.Then(Choose(0));
    script.Then([](QWidget* modal) {
        auto* nested = dynamic_cast<CTestStatementDlg*>(modal);
        ASSERT_NE(nested, nullptr);
        nested->OnOK();
    });
    const int before = dialog.Helper().DocumentOffset();
    EXPECT_FALSE(Insert(dialog));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(document->text, "*SYSTEM;\r\nSYSVAR x,z;\r\nR1 x, 0 = 1;\r\ny = 2*z;\r\n:#\r\n*END;\r\n");
    // ",z" adds 2 characters and "y = 2*z;" with its line end adds 10, both ahead of the marker.
    const int growth = 2 + 10;
    EXPECT_EQ(dialog.Helper().DocumentOffset(), before + growth);
    // Both ends of the replaced range move by the same amount, so it still covers just the two
    // characters of the marker.
    EXPECT_EQ(dialog.Helper().Context().replaceEnd, before + growth + 2);
    EXPECT_EQ(document->text.substr(static_cast<std::size_t>(dialog.Helper().DocumentOffset()), 2), ":#");
    EXPECT_TRUE(Insert(dialog));
}

TEST_F(SupportDlgTest, DialogsOpenWhereTheLastOneWas)
{
    {
        // The inner block destroys the first dialog before the second is made, so the position can
        // only come from the stored settings.
        CTestStatementDlg first("R9 a, 0 =");
        first.show();
        first.move(123, 77);
        QApplication::processEvents();
        first.OnCancel();
    }
    const std::string stored =
        utils::ReadRegistryString("Software\\QOR\\vexdesk\\Layout\\Dialogs\\System", "position", "");
    EXPECT_FALSE(stored.empty());
    CTestStatementDlg second("R9 a, 0 =");
    second.show();
    QApplication::processEvents();
    int x = 0;
    int y = 0;
    // Both numbers must be read. What is stored is the corner without the window frame, which is
    // geometry(), while move and pos() count the frame.
    ASSERT_EQ(std::sscanf(stored.c_str(), "[%d,%d]", &x, &y), 2);
    EXPECT_EQ(second.geometry().topLeft(), QPoint(x, y));
    EXPECT_EQ(second.pos(), QPoint(123, 77));
}

TEST_F(SupportDlgTest, TheExpressionHelperOpensBelowAndIsSharedWithNestedDialogs)
{
    Load("*SYSTEM;\r\nR1 a, 0 = 1;\r\n:#\r\n*END;\r\n");
    CTestStatementDlg dialog("R9 a, 0 =");
    dialog.SetContext(context);
    dialog.show();
    dialog.move(50, 40);
    QApplication::processEvents();
    ASSERT_TRUE(dialog.GetDlgItem(stmtid::Expression)->isEnabled());
    dialog.Helper().ShowExpressionDialog();
    CExpressionDlg* expression = dialog.Helper().ExpressionWindow();
    ASSERT_NE(expression, nullptr);
    EXPECT_TRUE(expression->isVisible());
    // Nothing has been inserted yet, so there is nothing to undo.
    for (QPushButton* button : expression->findChildren<QPushButton*>())
        if (button->text() == "&Undo") {
            EXPECT_FALSE(button->isEnabled());
        }
    // The helper window lines up with the dialog's left edge and starts at or below its bottom
    // edge.
    EXPECT_EQ(expression->pos().x(), dialog.mapToGlobal(QPoint(0, 0)).x());
    EXPECT_GE(expression->pos().y(), dialog.mapToGlobal(QPoint(0, dialog.height())).y());
    // A nested dialog gets the same window, and it comes back afterwards.
    RegisterStatementDialog(StatementKind::Equation, [](QWidget* parent, int) {
        return std::unique_ptr<CSupportDlg>(std::make_unique<CTestStatementDlg>("", parent));
    });
    CExpressionDlg* seen = nullptr;
    ModalScript script;
    // Records which expression window the nested dialog uses, then rejects so that nothing is
    // declared.
    script.Then([&seen](QWidget* modal) {
        auto* nested = dynamic_cast<CTestStatementDlg*>(modal);
        ASSERT_NE(nested, nullptr);
        seen = nested->Helper().ExpressionWindow();
        nested->reject();
    });
    // Choice 1 opens the registered equation dialog and returns after the script has closed it.
    dialog.Helper().DeclareIdentifier(1, "v");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(seen, expression);
    dialog.SetValue("3");
    dialog.GetValueEdit()->setCursorPosition(1);
    dialog.InsertExpressionText("*pi", 0);
    EXPECT_EQ(dialog.GetValueEdit()->text().toStdString(), "3*pi");
}

TEST(StatementCheck, CandidatesAndTheirMessages)
{
    const std::string base = "*SYSTEM;\r\nR1 a, 0 = 1;\r\nOLD;\r\n*END;\r\n";
    const int at = static_cast<int>(base.find("OLD"));
    // "OLD;" is four characters, so the range at to at + 4 takes the whole statement and leaves
    // its line end in place.
    EXPECT_EQ(BuildCandidate(base, at, at + 4, "R2 a, 0 = 2;").text, "*SYSTEM;\r\nR1 a, 0 = 1;\r\nR2 a, 0 = 2;\r\n*END;\r\n");
    // A replace end of -1 removes nothing: the statement is put in front of "OLD".
    EXPECT_EQ(BuildCandidate(base, at, -1, "X").text.substr(static_cast<std::size_t>(at), 4), "XOLD");
    EXPECT_EQ(QuotedName("Identifier 'abc' has not been defined"), "abc");
    EXPECT_EQ(QuotedName("no quotes"), "");
    // Neither q nor r is defined in the base text. Since q counts as declared, the check has to
    // pass over it and stop at r.
    std::set<std::string> declared{"q"};
    StatementCheckInput input;
    input.base = base;
    input.offset = at;
    input.replaceEnd = at + 4;
    input.statement = "R2 a, 0 = q + r;";
    input.declaredIdentifiers = &declared;
    const BlockingMessage blocking = FindBlockingMessage(input);
    EXPECT_TRUE(blocking.found);
    EXPECT_EQ(blocking.code, 7);
    EXPECT_EQ(blocking.name, "r");
    // Columns count from 0 after the last line end: "cd" starts at offset 4, so offset 5 is column
    // 1.
    EXPECT_EQ(ColumnAt("ab\r\ncd", 5), 1);
    EXPECT_EQ(ColumnAt("ab\r\ncd", 0), 0);
}

}  // namespace
