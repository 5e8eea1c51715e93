/*
 * Drives the tabbed function dialog through its own widgets and compares the statement it composes
 * with the expected text. A test sets fields by control id, clicks row buttons or changes tabs,
 * then reads the preview label or GetStatementText; the edit test goes round the whole way, from
 * problem text through the parser to an edit target, the dialog and back to text. The fixture
 * registers the dialog factories and takes over the message sink, so messages collect in a vector
 * that tests count or expect to be empty. Both are process-wide, so the fixture undoes them when
 * it ends.
 */
#include "vexdesk/statements/FunctionDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "language/Parser.h"
#include "language/ParseResults.h"
#include "platform/PropertySheet.h"
#include "utils/MessageSink.h"
#include "vexdesk/statements/StatementCommands.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/statements/TabBarEx.h"
#include "vexdesk/text/ExpressionDialog.h"
#include "vexdesk/ui/InPlaceEdit.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace {

using namespace vexdesk;

// Holds one reference to a parsed problem for the length of a scope. Keep it as a local and do not
// copy it: a copy would release the same pointer a second time.
struct Parsed {
    explicit Parsed(const std::string& text) : problem(ParseProblemText(text, "functions.prb")) { problem->AddRef(); }
    ~Parsed()
    {
        // SafeDelete goes first, while the reference taken in the constructor is still held;
        // Release gives that reference up last, and the pointer is not used after it.
        problem->SafeDelete();
        problem->Release();
    }
    // The reference is into the problem, so it must not be used once this object has gone.
    CSystemInfo& System() const { return *problem->system; }
    CProblemInfo* problem;
};

// Puts the statement behind a declaration of y, so that expressions such as y*2 have something to
// refer to. The two lines in front take 10 and 11 characters with their CR LF, so the statement
// starts at offset 21.
std::string ProblemWith(const std::string& statement)
{
    return "*SYSTEM;\r\nE1 y = 1;\r\n" + statement + "\r\n*END;\r\n";
}

// Shared setup for the dialog tests: factories registered, messages caught, and the configuration
// directory pointed at a temporary path. A test can therefore create dialogs by kind and check
// what the user would have been told.
class FunctionDialogTest : public testing::Test {
protected:
    FunctionDialogTest()
    {
        RegisterStatementDialogs();
        // Each message is stored in order of arrival and answered with 1 at once, so no test waits
        // for a user. The lambda holds this fixture's address, which is why the destructor has to
        // put the earlier sink back.
        previous = utils::SetMessageSink([this](const std::string& text, unsigned, unsigned) {
            shown.push_back(text);
            return 1;
        });
    }
    ~FunctionDialogTest() override
    {
        utils::SetMessageSink(previous);
        // Replaces the factories with null for these kinds, so that a later test in the same
        // process does not depend on this fixture having run.
        for (const int kind : {StatementKind::Element, StatementKind::InductiveCoupling, StatementKind::BasicBlock,
                               StatementKind::Equation, StatementKind::Event, StatementKind::Function})
            RegisterStatementDialog(kind, nullptr);
    }

    // Gives null when the id is not on that page or is not a line edit. Callers use the result
    // unchecked, so the id has to belong to the page passed in.
    static QLineEdit* EditOf(CInsertFunctionPage& page, int id) { return qobject_cast<QLineEdit*>(page.GetDlgItem(id)); }
    // Reads the label instead of asking for a new text, so a comparison also shows that the dialog
    // refreshed its preview after the last change.
    static std::string Preview(CInsertFunctionDlg& dialog)
    {
        return qobject_cast<QLabel*>(dialog.GetDlgItem(stmtid::Preview))->text().toStdString();
    }
    // Checks the three modifier tabs in the tab widget and in its bar, which have to agree; tab 0
    // is not looked at. The two calls are not opposites: with tabs in mixed states both
    // TabsEnabled(dialog, true) and TabsEnabled(dialog, false) give false.
    static bool TabsEnabled(CInsertFunctionDlg& dialog, bool enabled)
    {
        for (int tab : {1, 2, 3})
            if (dialog.Tabs().isTabEnabled(tab) != enabled || dialog.Tabs().Bar().IsTabEnabled(tab) != enabled)
                return false;
        return true;
    }

    // Declared ahead of config because members are initialized in this order and config is built
    // from this string's characters. Both are ready before the constructor body registers the
    // dialogs.
    std::string configHome = testing::TempDir() + "function_dialog_config";
    ScopedEnvironment config{"XDG_CONFIG_HOME", configHome.c_str()};
    std::vector<std::string> shown;
    utils::MessageSink previous;
};

TEST_F(FunctionDialogTest, RootPageRowsAndModifiersMakeThePreview)
{
    CInsertFunctionDlg dialog(28);
    dialog.show();
    // The cast to a reference throws when the page has another class, so it also checks that code
    // 28 chose the roots page.
    auto& page = dynamic_cast<CInsertFunctionRootPage&>(dialog.KindPage());
    ASSERT_EQ(dialog.Sheet().GetPageCount(), 4);
    EXPECT_EQ(dialog.Tabs().tabText(0), "Roots");
    EXPECT_EQ(dialog.Tabs().tabText(1), "Transformation");
    EXPECT_EQ(dialog.Tabs().tabText(2), "Trimming");
    EXPECT_EQ(dialog.Tabs().tabText(3), "Periodicity");

    // Without an identifier the modifier pages are not usable.
    EXPECT_TRUE(TabsEnabled(dialog, false));
    // The leading blank is the separator behind the identifier, which is still empty.
    EXPECT_EQ(Preview(dialog), " /ROOT/ 1;");
    EditOf(page, fnid::Identifier)->setText("R");
    EXPECT_TRUE(TabsEnabled(dialog, true));

    // The constant cleared is written as 1; Insert puts a row before the
    // selected one; a row without a real part is skipped.
    EditOf(page, fnid::Constant)->setText("");
    auto* insert = qobject_cast<QPushButton*>(page.GetDlgItem(fnid::InsertRow));
    CTreeListCtrl* list = page.List();
    insert->click();
    EXPECT_TRUE(list->HookSetCell(0, 0, "-1"));
    EXPECT_TRUE(list->HookSetCell(0, 1, "3"));
    // The new row is the selected one, so each click pushes the earlier rows down. After three
    // clicks the list holds (empty, 7), (2, empty) and (-1, 3), and the cells set in between are
    // always those of row 0.
    insert->click();
    EXPECT_TRUE(list->HookSetCell(0, 0, "2"));
    insert->click();
    EXPECT_TRUE(list->HookSetCell(0, 1, "7"));
    ASSERT_EQ(list->GetItemCount(), 3);
    // The first number is the cleared constant. The row with only 7 is skipped, 2 has no second
    // part and stands bare, and -1 with 3 becomes a bracketed pair.
    EXPECT_EQ(Preview(dialog), "R /ROOT/ 1,2,[-1,3];");

    QLineEdit* a = EditOf(dialog.TransformationPage(), fnid::A);
    QLineEdit* b = EditOf(dialog.TransformationPage(), fnid::B);
    a->setText("2");
    EXPECT_EQ(Preview(dialog), "R /ROOT/ 1,2,[-1,3], A=2;");
    b->setText("1");  // its default: not written
    EXPECT_EQ(Preview(dialog), "R /ROOT/ 1,2,[-1,3], A=2;");
    // A default is recognized by its text and not by its value: 1.0 equals 1 and is still written.
    b->setText("1.0");
    EXPECT_EQ(Preview(dialog), "R /ROOT/ 1,2,[-1,3], A=2,B=1.0;");
    // An empty field writes nothing, and once no modifier is left the comma before them goes too.
    b->setText("");
    a->setText("");
    EXPECT_EQ(Preview(dialog), "R /ROOT/ 1,2,[-1,3];");

    // Deleting a row shows at once.
    list->HookSelectRow(1);
    // Row 1 is the root 2, because the skipped row still occupies index 0. Only that root leaves
    // the statement.
    qobject_cast<QPushButton*>(page.GetDlgItem(fnid::DeleteRow))->click();
    EXPECT_EQ(Preview(dialog), "R /ROOT/ 1,[-1,3];");

    // Modifier texts are kept while their tabs are disabled.
    EditOf(dialog.PeriodicityPage(), fnid::P)->setText("10");
    EditOf(page, fnid::Identifier)->setText("");
    EXPECT_TRUE(TabsEnabled(dialog, false));
    EditOf(page, fnid::Identifier)->setText("R");
    EXPECT_EQ(Preview(dialog), "R /ROOT/ 1,[-1,3], P=10;");
    EXPECT_EQ(dialog.GetStatementText(), Preview(dialog));
    EXPECT_TRUE(shown.empty());
}

TEST_F(FunctionDialogTest, KindPagesByFunctionCode)
{
    // One function code with the title of its first tab and the statement of an untouched dialog.
    // Codes 24, 25, 27 and 28 have pages of their own; 1, 0 and 26 share the Composed page, where
    // no function is chosen yet and nothing stands between the slashes.
    struct Row {
        int code;
        const char* tab;
        const char* preview;
    } rows[] = {
        {24, "Impulse", " /PULSE/ L1=0,L2=1,TD=0,TR=0,TT=1,TF=0;"},
        {25, "Tabular", " /TAB/ ;"},
        {27, "Coefficients", " /POLY/ ;"},
        {28, "Roots", " /ROOT/ 1;"},
        {1, "Composed", " // ;"},
        {0, "Composed", " // ;"},
        {26, "Composed", " // ;"},
    };
    for (const Row& row : rows) {
        // Goes through the registered factory, unlike the tests that construct the dialog
        // directly, so the code has to reach the dialog by way of the registration. The unique_ptr
        // keeps ownership and the cast pointer only borrows.
        std::unique_ptr<CSupportDlg> made = CreateStatementDialog(nullptr, StatementKind::Function, row.code);
        auto* dialog = dynamic_cast<CInsertFunctionDlg*>(made.get());
        ASSERT_NE(dialog, nullptr) << row.code;
        dialog->show();
        EXPECT_EQ(dialog->Tabs().tabText(0).toStdString(), row.tab);
        EXPECT_EQ(dialog->GetStatementText(), row.preview) << row.code;
        // Without an identifier the modifier pages are not usable.
        EXPECT_TRUE(TabsEnabled(*dialog, false)) << row.code;
    }

    // A nested Unknown Function dialog names the function.
    CInsertFunctionDlg poly(27);
    // The name is given before the dialog is shown and turns up as its identifier, the f in front
    // of /POLY/.
    poly.SetPresetName("f");
    poly.show();
    auto& page = dynamic_cast<CInsertFunctionPolyPage&>(poly.KindPage());
    qobject_cast<QPushButton*>(page.GetDlgItem(fnid::InsertRow))->click();
    // The coefficient's value goes into column 1; the row itself carries the label a0.
    page.List()->HookSetCell(0, 1, "1");
    EXPECT_EQ(page.List()->HookRows().contains("a0"), true);
    EXPECT_EQ(poly.GetStatementText(), "f /POLY/ 1;");
}

TEST_F(FunctionDialogTest, PulseAndTrimmingFields)
{
    CInsertFunctionDlg dialog(24);
    dialog.show();
    auto& page = dynamic_cast<CInsertFunctionPulsePage&>(dialog.KindPage());
    EditOf(page, fnid::Identifier)->setText("P");
    // This is L2's default, so setting it changes nothing in the statement.
    EditOf(page, fnid::L2)->setText("1");
    EditOf(page, fnid::TD)->setText("0.5");
    // A pulse writes just the values that differ from their defaults, here TD. With none differing
    // it writes the full set of six, as the row for code 24 in the kind page test shows.
    EXPECT_EQ(dialog.GetStatementText(), "P /PULSE/ TD=0.5;");
    EXPECT_EQ(page.GetValueEdit(), nullptr);  // no edit had the focus yet

    CInsertFunctionTrimmingPage& trimming = dialog.TrimmingPage();
    QLineEdit* l = EditOf(trimming, fnid::L);
    QLineEdit* sl = EditOf(trimming, fnid::SL);
    // A slope field can be used only while its limit has a text, so SL waits for L.
    EXPECT_FALSE(sl->isEnabled());
    l->setText("-1");
    EXPECT_TRUE(sl->isEnabled());
    EXPECT_TRUE(trimming.GetDlgItem(fnid::SlopeBelowLabel)->isEnabled());
    // A slope of 0 is written, whereas B loses its default of 1 on the Transformation page.
    sl->setText("0");
    EXPECT_EQ(dialog.GetStatementText(), "P /PULSE/ TD=0.5, L=-1,SL=0;");
    // Emptying the limit disables its slope, whose text is still written.
    l->setText("");
    EXPECT_FALSE(sl->isEnabled());
    EXPECT_FALSE(trimming.GetDlgItem(fnid::SLLabel)->isEnabled());
    EXPECT_EQ(dialog.GetStatementText(), "P /PULSE/ TD=0.5, SL=0;");
    // SU depends on its own limit U, which was never filled, so the changes to L leave it alone.
    EXPECT_FALSE(EditOf(trimming, fnid::SU)->isEnabled());
}

// The Transformation page takes over the identifier when it comes to the front and does not follow
// it while hidden. The test renames den to num with the page hidden, finds den still on the
// button, and sees num after the next activation.
TEST_F(FunctionDialogTest, FormulaButtonShowsTheIdentifierOfTheLastActivation)
{
    CInsertFunctionDlg dialog(27);
    dialog.show();
    QLineEdit* identifier = EditOf(dialog.KindPage(), fnid::Identifier);
    auto* button = qobject_cast<QPushButton*>(dialog.TransformationPage().GetDlgItem(fnid::FormulaButton));
    ASSERT_NE(button, nullptr);
    identifier->setText("den");
    dialog.Tabs().setCurrentIndex(1);
    EXPECT_EQ(button->text(), "den");
    dialog.Tabs().setCurrentIndex(0);
    identifier->setText("num");
    EXPECT_EQ(button->text(), "den");
    dialog.Tabs().setCurrentIndex(1);
    EXPECT_EQ(button->text(), "num");
}

// Unit prefixes and the expression helper write into the field that last
// had the focus on each page (the constant or the cell being edited on the
// roots page, the period's edit on its page even before any focus).
TEST_F(FunctionDialogTest, EachPageWritesPrefixesIntoItsValueEdit)
{
    CInsertFunctionDlg dialog(28);
    dialog.show();
    auto& root = dynamic_cast<CInsertFunctionRootPage&>(dialog.KindPage());
    EditOf(root, fnid::Identifier)->setText("R");
    // Sends the focus event directly, so the result does not depend on the window being active.
    // The cursor is then put at the end, because a prefix is inserted at the cursor.
    const auto focus = [](QLineEdit* edit) {
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(edit, &in);
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    };
    // A page and the field its prefix should land in. An edit id of 0 sends no focus event: the
    // loop then uses the field P, and the page has to name it as its value edit unasked.
    struct Row {
        CInsertFunctionPage* page;
        int edit;  // 0: the page answers without a focused edit
    } rows[] = {
        {&root, fnid::Constant},
        {&dialog.TransformationPage(), fnid::C},
        {&dialog.TrimmingPage(), fnid::U},
        {&dialog.PeriodicityPage(), 0},
    };
    for (const Row& row : rows) {
        QLineEdit* edit = row.edit ? EditOf(*row.page, row.edit) : EditOf(*row.page, fnid::P);
        edit->setText("3");
        if (row.edit)
            focus(edit);
        else
            edit->setCursorPosition(1);
        EXPECT_EQ(row.page->GetValueEdit(), edit);
        // With the cursor behind the 3 the prefix gives 3n. Each page is asked through its own
        // helper, so a write into another page's field would show up in the statement checked
        // after the loop.
        row.page->Helper().InsertUnitPrefix(6171);
        EXPECT_EQ(edit->text(), "3n");
    }
    EXPECT_EQ(dialog.GetStatementText(), "R /ROOT/ 3n, C=3n,U=3n,P=3n;");

    // A selected row takes the value edit back from the constant: the cell's editor.
    qobject_cast<QPushButton*>(root.GetDlgItem(fnid::InsertRow))->click();
    // Stops here if no editor opened, since the next comparison would also hold for two null
    // pointers.
    ASSERT_NE(root.List()->Editor(), nullptr);
    EXPECT_EQ(root.GetValueEdit(), root.List()->Editor());
    EXPECT_TRUE(shown.empty());
}

// The expression window is one for the dialog: it writes into the page in
// front, and into the cell being edited, which the focus going to the
// "Expression..." button or the window itself does not end.
TEST_F(FunctionDialogTest, SharedExpressionWindowWritesIntoThePageInFront)
{
    const std::string text = ProblemWith("F /SIN/ A=2;");
    // Declared before the dialog so that it is destroyed after it: the context given to the dialog
    // points into this parse result.
    const Parsed parsed(text);
    StatementContext context;
    context.currentSystem = &parsed.System();
    context.documentOffset = static_cast<int>(text.find("F /SIN/"));
    CInsertFunctionDlg dialog(27);
    dialog.SetContext(context);
    dialog.show();
    // Qt gives a widget the keyboard focus only in the active window, and the setFocus calls below
    // rely on that.
    QApplication::setActiveWindow(&dialog);
    auto& poly = dynamic_cast<CInsertFunctionPolyPage&>(dialog.KindPage());
    EditOf(poly, fnid::Identifier)->setText("p");
    qobject_cast<QPushButton*>(poly.GetDlgItem(fnid::InsertRow))->click();
    CTreeListEdit* cell = poly.List()->Editor();
    ASSERT_NE(cell, nullptr);
    cell->setFocus(Qt::OtherFocusReason);
    auto* expressionButton = qobject_cast<QPushButton*>(poly.GetDlgItem(stmtid::Expression));
    ASSERT_TRUE(expressionButton->isEnabled());
    // Moves the focus before the click, as a real mouse press would. The cell's editor has to
    // survive this, which the pointer comparison after the click checks.
    expressionButton->setFocus(Qt::MouseFocusReason);
    expressionButton->click();
    CExpressionDlg* expression = dialog.Helper().ExpressionWindow();
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(poly.List()->Editor(), cell);
    CTreeListModel& functions = expression->List(ExpressionPane::Functions)->Model();
    // Walks the rows from the root until the SIN entry; the walk ends in null if there is none,
    // and the assertion behind the loop stops the test then.
    CTreeListItem* sin = functions.GetNextItem(functions.GetRootItem());
    while (sin && sin->GetText() != "SIN( )")
        sin = functions.GetNextItem(sin);
    ASSERT_NE(sin, nullptr);
    EXPECT_TRUE(expression->InsertRow(ExpressionPane::Functions, sin));
    const std::string inserted = cell->text().toStdString();
    // The list shows a blank between the parentheses, and the text written into the cell has none.
    EXPECT_EQ(inserted, "SIN()");

    // The Transformation page in front takes the writes into its focused field.
    dialog.Tabs().setCurrentIndex(1);
    ASSERT_EQ(dialog.Tabs().currentIndex(), 1);
    QLineEdit* d = EditOf(dialog.TransformationPage(), fnid::D);
    d->setText("");
    // D becomes the page's last focused field through this event. The expression window is not
    // told anything; it has to find the new target from the page in front.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(d, &in);
    EXPECT_TRUE(expression->InsertRow(ExpressionPane::Functions, sin));
    EXPECT_EQ(d->text().toStdString(), inserted);
    // Only one expression window for the dialog.
    dialog.TransformationPage().GetDlgItem(stmtid::Expression);
    qobject_cast<QPushButton*>(dialog.TransformationPage().GetDlgItem(stmtid::Expression))->click();
    EXPECT_EQ(dialog.Helper().ExpressionWindow(), expression);
    // The page's button opens the dialog's window and none of the page's own, so the page's helper
    // stays without one.
    EXPECT_EQ(dialog.TransformationPage().Helper().ExpressionWindow(), nullptr);
}

// A page whose values do not pass keeps its tab whatever asked for the change.
TEST_F(FunctionDialogTest, InvalidModifierKeepsItsPage)
{
    CInsertFunctionDlg dialog(1);
    dialog.show();
    auto& page = dynamic_cast<CInsertFunctionAlteredPage&>(dialog.KindPage());
    ASSERT_EQ(page.List()->GetItemCount(), 21);
    EditOf(page, fnid::Identifier)->setText("F");
    EXPECT_TRUE(TabsEnabled(dialog, false));  // no base function yet
    // The Composed page needs both an identifier and a selected function before its modifier tabs
    // open, so this selection, not the name, enables them.
    page.List()->HookSelectRow(16);  // SIN
    EXPECT_TRUE(TabsEnabled(dialog, true));
    EXPECT_EQ(dialog.GetStatementText(), "F /SIN/ ;");
    dialog.Tabs().setCurrentIndex(1);
    ASSERT_EQ(dialog.Tabs().currentIndex(), 1);
    // The parenthesis stays open, so the value fails the page's check. Composing does not check:
    // the text still goes into the statement as typed.
    EditOf(dialog.TransformationPage(), fnid::A)->setText("2*(");
    EXPECT_EQ(dialog.GetStatementText(), "F /SIN/ A=2*(;");

    // Delivers a key press straight to the given widget, whichever widget has the focus.
    const auto key = [](QWidget& target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(&target, &press);
    };
    // Four ways of leaving the page follow: by index, with the Left key on the bar, with Ctrl+Tab
    // and through the bar's SelectTab. Each is refused with one message, hence the count of 4, and
    // the sheet's active page must still match the tab.
    dialog.Tabs().setCurrentIndex(0);
    key(*dialog.Tabs().tabBar(), Qt::Key_Left);
    key(dialog.Tabs(), Qt::Key_Tab, Qt::ControlModifier);
    dialog.Tabs().Bar().SelectTab(3);
    EXPECT_EQ(dialog.Tabs().currentIndex(), 1);
    EXPECT_EQ(dialog.Sheet().GetActivePage(), &dialog.TransformationPage());
    EXPECT_EQ(shown.size(), 4u);

    // Insert reports the kind page first: an empty identifier brings it to the
    // front. (Emptying it asks the shown page to be left, which it refuses.)
    EditOf(page, fnid::Identifier)->setText("");
    EXPECT_EQ(dialog.Tabs().currentIndex(), 1);
    // Drops whatever the refused change reported, so that the single message counted below comes
    // from Insert.
    shown.clear();
    // Both pages are wrong now, the name empty and A still 2*(, yet one message comes. Insert
    // stops at the first failing page and can bring the kind page forward although A would refuse
    // an ordinary tab change.
    qobject_cast<QPushButton*>(dialog.GetDlgItem(stmtid::Insert))->click();
    EXPECT_EQ(dialog.Tabs().currentIndex(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Name"), std::string::npos) << shown[0];
    EXPECT_TRUE(dialog.isVisible());

    // With a good identifier the modifier page's message comes, its page in front.
    shown.clear();
    EditOf(page, fnid::Identifier)->setText("F");
    qobject_cast<QPushButton*>(dialog.GetDlgItem(stmtid::Insert))->click();
    EXPECT_EQ(dialog.Tabs().currentIndex(), 1);
    EXPECT_EQ(shown.size(), 1u);
    // With A valid the page can be left again, and Insert then ends the dialog with IDOK.
    EditOf(dialog.TransformationPage(), fnid::A)->setText("2");
    dialog.Tabs().setCurrentIndex(0);
    EXPECT_EQ(dialog.Tabs().currentIndex(), 0);
    qobject_cast<QPushButton*>(dialog.GetDlgItem(stmtid::Insert))->click();
    EXPECT_EQ(dialog.result(), platform::IDOK);
    EXPECT_EQ(dialog.GetStatementText(), "F /SIN/ A=2;");
}

// Edit Statement fills the pages from the parsed record: each kind gives its
// statement back, and the written statement reparses without a message.
TEST_F(FunctionDialogTest, EditModeGivesTheWrittenStatementBack)
{
    // Some entries are edge forms: R1 has only its constant, Q has no coefficients, and IMP3
    // spells out the six defaults, which come back because an unchanged pulse writes them in full.
    const char* statements[] = {
        "F /SIN/ A=2,P=6.28;",
        "G /ABS/ L=-1,SL=0,U=1,SU=0.5;",
        "R /ROOT/ 2,[-1,3],4, A=2;",
        "R1 /ROOT/ 1;",
        "P /POLY/ 1,y*2,3, E=2;",
        "Q /POLY/ E=2;",
        "T /TAB/ 0,1, 2,4, B=2;",
        "IMP /PULSE/ L2=5,TD=0.5, P=10;",
        "IMP2 /PULSE/ TT=2;",
        "IMP3 /PULSE/ L1=0,L2=1,TD=0,TR=0,TT=1,TF=0;",
    };
    for (const char* statement : statements) {
        const std::string text = ProblemWith(statement);
        const Parsed parsed(text);
        ASSERT_EQ(parsed.System().messages.size(), 0u) << statement << ": " << parsed.System().GetMessageText(0);
        const int at = static_cast<int>(text.find(statement));
        // The caret stands one character inside the statement. The end found is exclusive and
        // counts the semicolon: the first entry has 19 characters, so its target runs from 21 to
        // 40.
        const EditTarget target = FindEditTarget(parsed.System(), text, at + 1);
        ASSERT_EQ(target.start, at) << statement;
        EXPECT_EQ(target.end, at + static_cast<int>(std::string(statement).size())) << statement;
        std::unique_ptr<CSupportDlg> dialog = CreateEditDialog(nullptr, target.item);
        ASSERT_NE(dialog, nullptr) << statement;
        StatementContext context;
        context.currentSystem = &parsed.System();
        context.documentOffset = at;
        context.text = text;
        context.textOffset = at;
        // Together with textOffset this marks the old statement as the stretch to be replaced, so
        // the check does not see the same function twice.
        context.replaceEnd = target.end;
        dialog->SetContext(context);
        dialog->show();
        EXPECT_EQ(dialog->GetStatementText(), statement);
        auto& function = dynamic_cast<CInsertFunctionDlg&>(*dialog);
        EXPECT_TRUE(TabsEnabled(function, true)) << statement;
        // Only the Composed page has a function list to compare; for the other kinds the cast
        // gives null and the block is skipped.
        if (auto* altered = dynamic_cast<CInsertFunctionAlteredPage*>(&function.KindPage())) {
            ASSERT_NE(altered->List()->GetSelectedItem(), nullptr) << statement;
            // Characters 3 to 5 are the function name, as in SIN from F /SIN/. This works for a
            // one-letter identifier with a three-letter function.
            EXPECT_EQ(altered->List()->GetSelectedItem()->GetText(), std::string(statement).substr(3, 3));
        }
        // Insert checks the statement in place of the old one and ends the dialog.
        qobject_cast<QPushButton*>(dialog->GetDlgItem(stmtid::Insert))->click();
        EXPECT_EQ(dialog->result(), platform::IDOK) << statement;
    }
    // The streamed text is evaluated only when the check fails, and then the vector has an element
    // for front() to return.
    EXPECT_TRUE(shown.empty()) << shown.front();

    // Functions the dialog cannot show whole are not offered for editing, so
    // that Insert cannot drop what it does not show.
    for (const char* statement : {"N /NORMAL/ A=1;", "T /TAB/ FILE=diode;"}) {
        // The caret is placed as in the accepted cases, so a start of -1 with an item of kind
        // skNone comes from the function itself and not from a missed position.
        const std::string text = ProblemWith(statement);
        const Parsed parsed(text);
        const int at = static_cast<int>(text.find(statement));
        EXPECT_EQ(FindEditTarget(parsed.System(), text, at + 1).start, -1) << statement;
        EXPECT_EQ(FindEditTarget(parsed.System(), text, at + 1).item.ref.kind, skNone) << statement;
    }
}

}  // namespace
