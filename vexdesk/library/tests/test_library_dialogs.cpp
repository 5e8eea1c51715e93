// The symbol, text and pin dialogs off screen: their values in and out, the
// texts they refuse (the dialog stays open on the field), Symbol Properties
// from the overview only where the library may change, and the editor's
// clipboard commands.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "TempFolderTest.h"
#include "diagram/Symbol.h"
#include "platform/Application.h"
#include "platform/MDIFrame.h"
#include "platform/GuiServices.h"
#include "platform/MultiDocTemplate.h"
#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "platform/Seams.h"
#include "utils/SettingsStore.h"
#include "vexdesk/library/LibraryDoc.h"
#include "vexdesk/library/LibraryExportOptionsDlg.h"
#include "vexdesk/library/LibraryFrame.h"
#include "vexdesk/library/LibraryOverview.h"
#include "vexdesk/library/LibraryPinDlg.h"
#include "vexdesk/library/LibraryPropertiesDlg.h"
#include "vexdesk/library/LibraryTextProperties.h"
#include "vexdesk/library/LibraryView.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {
namespace {

using platform::test::ScriptedBoxes;

// Runs the action on the modal dialog once one shows; the dialog is
// rejected afterwards when the action left it open, so a test never hangs.
void DlgWhenShown(std::function<void(platform::CDialog&)> action)
{
    // The zero timer fires only once an event loop runs, which is normally the one inside DoModal.
    // So this must be called before DoModal, which blocks. The action is copied into the timer's
    // lambda because this function has returned by then; locals that the action captures by
    // reference must live until the dialog closes.
    QTimer::singleShot(0, [action] {
        ASSERT_TRUE(platform::test::ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = dynamic_cast<platform::CDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
        // An action that pressed OK or Cancel has already hidden the dialog, and its result must
        // stay as it is.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Replaces the whole text from code rather than by key presses, so a test can set characters that
// are awkward to type, such as a tab.
void DlgSetEdit(platform::CDialogForm& form, int id, const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromStdString(text));
}

// A wrong id gives a marker text, so the caller's comparison fails with a readable value instead
// of a crash.
std::string DlgEditText(platform::CDialogForm& form, int id)
{
    const auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id));
    return edit ? edit->text().toStdString() : "<no edit>";
}

// The id must belong to a button, as the cast is used directly. click() runs the connected
// handlers before it returns, so callers can read the dialog's state on the next line.
void DlgPress(platform::CDialogForm& form, int id)
{
    qobject_cast<QAbstractButton*>(form.GetDlgItem(id))->click();
}

bool DlgChecked(platform::CDialogForm& form, int id)
{
    return qobject_cast<QAbstractButton*>(form.GetDlgItem(id))->isChecked();
}

// Follows the texts both ways: members set before DoModal appear in the edits, and OK copies the
// edits back into the members. Only two fields are edited, so the description also shows that an
// untouched text with double quotes is accepted and returned unchanged.
TEST(LibraryDialogs, SymbolPropertiesShowsAndTakesTheFiveTexts)
{
    CLibraryPropertiesDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Symbol Properties");
    dialog.m_symbolName = "Grüße";
    dialog.m_shortcut = "G";
    dialog.m_type = "@sub";
    dialog.m_description = "a \"quoted\" word";
    dialog.m_dimension = "V";
    DlgWhenShown([](platform::CDialog& open) {
        using D = CLibraryPropertiesDlg;
        EXPECT_EQ(DlgEditText(open, D::SymbolEdit), "Grüße");
        EXPECT_EQ(DlgEditText(open, D::ShortcutEdit), "G");
        EXPECT_EQ(DlgEditText(open, D::TypeEdit), "@sub");
        EXPECT_EQ(DlgEditText(open, D::DescriptionEdit), "a \"quoted\" word");
        EXPECT_EQ(DlgEditText(open, D::DimensionEdit), "V");
        DlgSetEdit(open, D::SymbolEdit, "Resistor 2");
        DlgSetEdit(open, D::DimensionEdit, "Ohm");
        DlgPress(open, platform::IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), platform::IDOK);
    EXPECT_EQ(dialog.m_symbolName, "Resistor 2");
    EXPECT_EQ(dialog.m_dimension, "Ohm");
    EXPECT_EQ(dialog.m_description, "a \"quoted\" word");
}

// Each refused text keeps the dialog open on its field with a message; the
// same dialog then takes a text that is allowed.
TEST(LibraryDialogs, RefusedTextsKeepTheDialogOpen)
{
    using D = CLibraryPropertiesDlg;
    using T = CLibraryTextProperties;
    // The dialog's resource id selects which of the two classes the loop creates.
    struct Case {
        int dialog;
        int id;
        std::string text;
        std::string message;
    };
    const std::string quote = "may not hold a double quote (\").";
    const std::string control = "may not hold a line break, a tab or another control character.";
    // The quote cases cover the name, shortcut and type. The description is tried only with a line
    // break, since it may hold quotes, as the test above shows.
    const Case cases[] = {
        {D::IDD, D::SymbolEdit, "R\"1", "The symbol name " + quote},
        {D::IDD, D::ShortcutEdit, "\"", "The shortcut " + quote},
        {D::IDD, D::TypeEdit, "@a\"b", "The type " + quote},
        {D::IDD, D::SymbolEdit, "R\t1", "The symbol name " + control},
        {D::IDD, D::DescriptionEdit, "one\ntwo", "The description " + control},
        {D::IDD, D::DimensionEdit, "V\x7f", "The dimension " + control},
        {T::IDD, T::TextEdit, "a\rb", "The text " + control},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<platform::CDialog> dialog;
        if (c.dialog == D::IDD)
            dialog = std::make_unique<D>();
        else
            dialog = std::make_unique<T>();
        ScriptedBoxes boxes;
        bool stayedOpen = false;
        bool focused = false;
        // The first OK must fail and the second succeed on the same open dialog. Visibility and
        // the failed control are noted in between, because the second OK closes the dialog and the
        // state of the refusal could no longer be read.
        DlgWhenShown([&](platform::CDialog& open) {
            DlgSetEdit(open, c.id, c.text);
            DlgPress(open, platform::IDOK);
            stayedOpen = open.isVisible();
            focused = open.FailedControl() == open.GetDlgItem(c.id);
            DlgSetEdit(open, c.id, "fine");
            DlgPress(open, platform::IDOK);
        });
        ASSERT_EQ(dialog->DoModal(), platform::IDOK);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(focused);
        // Comparing the whole list also shows that the second, accepted OK raised no message of
        // its own.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.message});
    }
}

// Rule 0 belongs to RotatesRadio and rule 1 to KeepsRadio. Each pass starts on one button and
// presses the other, so OK must store 1 - rule: 0 becomes 1 and 1 becomes 0.
TEST(LibraryDialogs, TextPropertiesRuleFollowsTheRadioButtons)
{
    for (const int rule : {0, 1}) {
        SCOPED_TRACE(rule);
        CLibraryTextProperties dialog;
        EXPECT_EQ(dialog.windowTitle(), "Text Properties");
        dialog.m_text = "text";
        dialog.m_rotation = rule;
        DlgWhenShown([rule](platform::CDialog& open) {
            using T = CLibraryTextProperties;
            EXPECT_EQ(DlgEditText(open, T::TextEdit), "text");
            EXPECT_EQ(DlgChecked(open, T::RotatesRadio), rule == 0);
            EXPECT_EQ(DlgChecked(open, T::KeepsRadio), rule == 1);
            DlgPress(open, rule == 0 ? T::KeepsRadio : T::RotatesRadio);
            DlgSetEdit(open, T::TextEdit, "it's");
            DlgPress(open, platform::IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), platform::IDOK);
        EXPECT_EQ(dialog.m_rotation, 1 - rule);
        EXPECT_EQ(dialog.m_text, "it's");
    }
}

// Pin A from (-100, 0) to the body at (0, 0).
diagram::CDSymbolPin DlgTestPin(std::vector<diagram::PinAttribute> attributes)
{
    diagram::CDSymbolPin pin;
    // The tokens are those of a pin line in the library file: the keyword, the connection point,
    // the start point and the name.
    EXPECT_TRUE(pin.Read({"pin", "-100", "0", "0", "0", "A"}));
    // Set after Read, so the pin holds exactly the given list, whatever Read put there itself.
    pin.attributes = std::move(attributes);
    return pin;
}

// Walks the sibling chain below the root item, which is not a row itself, and returns column 0 as
// the component and column 1 as the domain, in display order.
std::vector<std::pair<std::string, std::string>> DlgListTexts(CLibraryPinDlg& dialog)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CTreeListItem* row = dialog.List()->GetRootItem()->firstChild; row; row = row->next)
        rows.emplace_back(row->GetColumnText(0), row->GetColumnText(1));
    return rows;
}

// Each case opens the dialog on a pin, checks which mode it chose, switches to the other mode and
// cancels. The pin must then be unchanged, although the dialog holds a pointer to it.
TEST(LibraryDialogs, PinDialogShowsSingleOrMultiWithTheRightControls)
{
    using P = CLibraryPinDlg;
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::vector<diagram::PinAttribute> attributes;
        bool single;
        std::string domain;
        Rows rows;
    };
    const Case cases[] = {
        {{}, true, "", {}},
        {{{"p", "fluid"}}, true, "fluid", {}},
        {{{"p", "fluid"}, {"T", "thermal"}}, false, "", {{"p", "fluid"}, {"T", "thermal"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        diagram::CDSymbolPin pin = DlgTestPin(c.attributes);
        CLibraryPinDlg dialog(&pin);
        EXPECT_EQ(dialog.windowTitle(), "Pin Properties");
        DlgWhenShown([&c](platform::CDialog& open) {
            auto& pinDialog = dynamic_cast<CLibraryPinDlg&>(open);
            EXPECT_EQ(DlgEditText(open, P::NameEdit), "A");
            EXPECT_EQ(DlgChecked(open, P::SingleRadio), c.single);
            EXPECT_EQ(DlgChecked(open, P::MultiRadio), !c.single);
            auto* combo = qobject_cast<QComboBox*>(open.GetDlgItem(P::DomainCombo));
            // For a pin without attributes the combo box must show an empty text and not fall back
            // to its first entry, "generic".
            EXPECT_EQ(combo->currentText().toStdString(), c.domain);
            ASSERT_EQ(combo->count(), 7);
            EXPECT_EQ(combo->itemText(0), "generic");
            EXPECT_EQ(combo->itemText(6), "rotary");
            // isVisible() is true only while the parent dialog is shown too, so these checks have
            // to run inside the action and not after DoModal.
            EXPECT_EQ(combo->isVisible(), c.single);
            EXPECT_EQ(open.GetDlgItem(P::DomainLabel)->isVisible(), c.single);
            EXPECT_EQ(pinDialog.List()->isVisible(), !c.single);
            EXPECT_EQ(DlgListTexts(pinDialog), c.rows);
            // Either radio button shows its own controls.
            DlgPress(open, c.single ? P::MultiRadio : P::SingleRadio);
            EXPECT_EQ(combo->isVisible(), !c.single);
            EXPECT_EQ(pinDialog.List()->isVisible(), c.single);
            DlgPress(open, platform::IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        // The mode was switched before Cancel, so equal attributes show that the switch alone does
        // not touch the pin.
        EXPECT_EQ(pin.attributes, c.attributes);
        EXPECT_EQ(pin.name, "A");
    }
}

TEST(LibraryDialogs, PinDialogOkRewritesThePin)
{
    using P = CLibraryPinDlg;
    using Attributes = std::vector<diagram::PinAttribute>;
    // The edit step runs on the open dialog after the name was changed and before OK is pressed.
    struct Case {
        const char* what;
        Attributes before;
        std::function<void(CLibraryPinDlg&)> edit;
        Attributes after;
    };
    // In the last case the pin starts with a single "electric". Multi mode is chosen and three
    // rows are added, of which the middle one has no component, so two attributes remain and the
    // old one is gone. The first two cases make no edit to the domain and still change the
    // attributes, because OK writes the single mode's one keyless attribute.
    const Case cases[] = {
        {"no attributes: one with an empty value", {}, [](CLibraryPinDlg&) {}, {{"", ""}}},
        {"a keyed single attribute loses its key", {{"p", "fluid"}}, [](CLibraryPinDlg&) {}, {{"", "fluid"}}},
        {"a typed domain is stored as typed",
         {},
         [](CLibraryPinDlg& open) {
             // setEditText sets the edit field without needing a matching entry in the list.
             qobject_cast<QComboBox*>(open.GetDlgItem(P::DomainCombo))->setEditText("pneumatic");
         },
         {{"", "pneumatic"}}},
        {"multi with an empty list removes every attribute",
         {{"", "electric"}},
         [](CLibraryPinDlg& open) { DlgPress(open, P::MultiRadio); },
         {}},
        {"rows become attributes, those without a component skipped",
         {{"", "electric"}},
         [](CLibraryPinDlg& open) {
             // The mode has to be switched first: OK stores the rows only in multi mode.
             DlgPress(open, P::MultiRadio);
             open.List()->AppendItem(TreeListNewItem("p", "fluid"));
             open.List()->AppendItem(TreeListNewItem("", "electric"));
             open.List()->AppendItem(TreeListNewItem("T", "thermal"));
         },
         {{"p", "fluid"}, {"T", "thermal"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diagram::CDSymbolPin pin = DlgTestPin(c.before);
        CLibraryPinDlg dialog(&pin);
        DlgWhenShown([&c](platform::CDialog& open) {
            DlgSetEdit(open, P::NameEdit, "in 1");
            c.edit(dynamic_cast<CLibraryPinDlg&>(open));
            DlgPress(open, platform::IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), platform::IDOK);
        EXPECT_EQ(pin.name, "in 1");
        EXPECT_EQ(pin.attributes, c.after);
        // OK rewrites the name and the attributes but must leave the pin's position alone.
        EXPECT_EQ(pin.connection, (diagram::Point{-100, 0}));
    }
}

// Typed into the list's editor, a row reaches the pin; Enter ends the cell's
// edit without closing the dialog.
TEST(LibraryDialogs, PinDialogTakesTheRowsTypedIntoTheList)
{
    using P = CLibraryPinDlg;
    diagram::CDSymbolPin pin = DlgTestPin({});
    CLibraryPinDlg dialog(&pin);
    bool openAfterEnter = false;
    DlgWhenShown([&openAfterEnter](platform::CDialog& open) {
        auto& pinDialog = dynamic_cast<CLibraryPinDlg&>(open);
        DlgPress(open, P::MultiRadio);
        CTreeListCtrl* list = pinDialog.List();
        // The cell editor appears as a result of the focus, possibly only after further events, so
        // the test waits for it before typing.
        list->setFocus();
        ASSERT_TRUE(platform::test::ProcessUntil([list] { return list->Editor() != nullptr; }));
        QTest::keyClicks(list->Editor(), "p");
        // Ctrl+Right moves the edit from the component column to the domain column. The editor is
        // asked for again afterwards instead of keeping the pointer, because the list may use
        // another widget for the next cell.
        QTest::keyClick(list->Editor(), Qt::Key_Right, Qt::ControlModifier);
        ASSERT_TRUE(platform::test::ProcessUntil([list] { return list->Editor() != nullptr; }));
        QTest::keyClicks(list->Editor(), "fluid");
        QTest::keyClick(list->Editor(), Qt::Key_Return);
        // Noted before OK is pressed, as the dialog is closed after that in either case.
        openAfterEnter = open.isVisible();
        DlgPress(open, platform::IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), platform::IDOK);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(pin.attributes, (std::vector<diagram::PinAttribute>{{"p", "fluid"}}));
}

// Each case sets one bad text, presses OK and then cancels. The dialog must name the failing
// control and give one message, and the pin must keep its old values.
TEST(LibraryDialogs, PinDialogRefusesQuotesEqualsAndControls)
{
    using P = CLibraryPinDlg;
    struct Case {
        std::string name;
        std::string domain;  // single mode when not empty
        std::pair<std::string, std::string> row;
        int failedControl;
        std::string message;
    };
    // A bad component and a bad domain both point to the list as the failed control; only the
    // message says which column and row is meant. The single row added has index 0 and is reported
    // as row 1.
    const Case cases[] = {
        {"A\"", "electric", {}, P::NameEdit, "The pin name may not hold a double quote (\")."},
        {"A\n", "electric", {}, P::NameEdit,
         "The pin name may not hold a line break, a tab or another control character."},
        {"A", "elec\"tric", {}, P::DomainCombo, "The domain may not hold a double quote (\")."},
        {"A", "", {"a=b", "fluid"}, P::DomainList, "The component name in row 1 may not hold an equals sign (=)."},
        {"A", "", {"\"p", "fluid"}, P::DomainList, "The component name in row 1 may not hold a double quote (\")."},
        {"A", "", {"p", "flu\"id"}, P::DomainList, "The domain in row 1 may not hold a double quote (\")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        diagram::CDSymbolPin pin = DlgTestPin({{"", "electric"}});
        CLibraryPinDlg dialog(&pin);
        ScriptedBoxes boxes;
        bool stayedOpen = false;
        // The widgets are compared after DoModal has returned, which works because the dialog
        // object lives until the end of this pass.
        QWidget* failed = nullptr;
        QWidget* expected = nullptr;
        DlgWhenShown([&](platform::CDialog& open) {
            auto& pinDialog = dynamic_cast<CLibraryPinDlg&>(open);
            DlgSetEdit(open, P::NameEdit, c.name);
            // An empty domain selects the multi branch, where the case's row is added to the list.
            if (!c.domain.empty()) {
                auto* combo = qobject_cast<QComboBox*>(open.GetDlgItem(P::DomainCombo));
                combo->setEditText(QString::fromStdString(c.domain));
            } else {
                DlgPress(open, P::MultiRadio);
                pinDialog.List()->AppendItem(TreeListNewItem(c.row.first, c.row.second.c_str()));
            }
            DlgPress(open, platform::IDOK);
            stayedOpen = open.isVisible();
            failed = open.FailedControl();
            expected = open.GetDlgItem(c.failedControl);
            DlgPress(open, platform::IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(failed, expected);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.message});
        EXPECT_EQ(pin.name, "A");
        // The pin opened with a single "electric". It is still there after a refused OK, even in
        // the cases that had switched to multi mode, so the check must come before anything is
        // written.
        EXPECT_EQ(pin.attributes, (std::vector<diagram::PinAttribute>{{"", "electric"}}));
    }
}

// Gives each test a shown main window, a library template and a temporary folder, so that
// commands, keys and clicks reach a real frame and view. Tests call OpenLibrary first; Frame()
// then returns the frame of the active library, and through it the editor and the overview. Only
// one library should be open at a time, or Frame() may refer to a different one than the test's
// document.
class LibraryEditorCommandsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_frame = new platform::CMDIFrame;
        platform::CApplication::Instance()->SetMainFrame(m_frame);
        m_frame->resize(800, 600);
        m_frame->show();
        m_template = MakeLibraryTemplate(232, "Symbol editor\nLibrary\nLibrary\nLibraries (*.lbr)\n.lbr", 6);
    }
    // Takes things down from the inside out: documents close while their windows and the main
    // frame still exist, and the frame goes next. The deferred deletes are flushed before the base
    // class ends its part, so no window or document outlives the test's folder.
    void TearDown() override
    {
        m_template->CloseAllDocuments();
        m_frame->MdiArea()->closeAllSubWindows();
        delete m_frame;
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        platform::test::FlushDeletes();
        TempFolderTest::TearDown();
    }
    // Writes a library with one symbol, A, and opens it through the template. The body is placed
    // after the symbol's border line, so its lines, each ending in a line break, become that
    // symbol's pins and primitives. The result is null when the file does not open as a library,
    // which the tests check first.
    CLibraryDoc* OpenLibrary(bool readOnly, const std::string& body = {})
    {
        // Two names keep a writable library from being written over a file that was marked
        // read-only earlier in the same test.
        const std::string path = Path(readOnly ? "locked.lbr" : "open.lbr");
        std::ofstream(path, std::ios::binary) << "symbol A\nshortcut a\nborder 0 0 300 200\n" << body << "\n";
        if (readOnly) {
            // Set after writing, since the file could not be filled once marked. The stream is a
            // temporary and has closed the file by then.
            EXPECT_TRUE(utils::SetFileReadOnly(path, true));
        }
        return dynamic_cast<CLibraryDoc*>(m_template->OpenDocumentFile(path));
    }
    CLibraryFrame* Frame() const { return dynamic_cast<CLibraryFrame*>(m_frame->ActiveChild()); }
    static bool Enabled(platform::CCommandTarget& target, int id)
    {
        // A command counts as enabled only when the target handles it and leaves it enabled; an id
        // it does not know counts as disabled.
        platform::CmdUI ui(id);
        return target.UpdateCommand(ui) && ui.IsEnabled();
    }

    platform::CMDIFrame* m_frame = nullptr;
    std::unique_ptr<platform::CMultiDocTemplate> m_template;
};

// Enter and the double click in the overview, and the command: the dialog
// opens only in a library that may change.
TEST_F(LibraryEditorCommandsTest, SymbolPropertiesOpensOnlyWhereTheLibraryMayChange)
{
    using Gesture = std::function<void(CLibraryOverview&)>;
    const std::pair<const char*, Gesture> gestures[] = {
        {"Enter", [](CLibraryOverview& overview) { QTest::keyClick(&overview, Qt::Key_Return); }},
        {"keypad Enter", [](CLibraryOverview& overview) { QTest::keyClick(&overview, Qt::Key_Enter); }},
        {"double click",
         [](CLibraryOverview& overview) { QTest::mouseDClick(&overview, Qt::LeftButton, {}, {20, 10}); }},
        {"command", [](CLibraryOverview& overview) { overview.ExecuteCommand(CLibraryView::SymbolPropertiesCommand); }},
    };
    for (const bool readOnly : {true, false}) {
        CLibraryDoc* document = OpenLibrary(readOnly);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->IsReadOnly(), readOnly);
        CLibraryOverview* overview = Frame()->Overview();
        for (const auto& [what, gesture] : gestures) {
            SCOPED_TRACE(std::string(what) + (readOnly ? " read-only" : ""));
            // DlgWhenShown does not fit here: it fails when no dialog appears, which is just what
            // a read-only library must give. The timer instead counts the dialogs it finds, and
            // zero is a valid count.
            int shown = 0;
            // A dialog that opens gets a new name and OK.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&shown] {
                auto* dialog = dynamic_cast<CLibraryPropertiesDlg*>(QApplication::activeModalWidget());
                // The timer can fire when no dialog is open or before it is visible; such ticks
                // must not be counted.
                if (!dialog || !dialog->isVisible())
                    return;
                ++shown;
                DlgSetEdit(*dialog, CLibraryPropertiesDlg::SymbolEdit, "B");
                DlgPress(*dialog, platform::IDOK);
            });
            watch.start(1);
            // When the dialog opens, the gesture blocks in its event loop, where the timer fills
            // it in and presses OK. The gesture returns once the dialog has closed, so the timer
            // can be stopped right away.
            gesture(*overview);
            watch.stop();
            EXPECT_EQ(shown, readOnly ? 0 : 1);
            EXPECT_EQ(document->GetSymbol(0)->GetName(), readOnly ? "A" : "B");
            EXPECT_EQ(document->GetSymbol(0)->GetShortcut(), "a");
            EXPECT_EQ(document->CanUndoSymbol(0), !readOnly);
            if (!readOnly) {
                // Brings the name back to "A" and empties the undo list, so the next gesture
                // starts from the same state. Otherwise the name would already be "B" and undo
                // available before the gesture did anything.
                document->UndoSymbol(0);
            }
        }
        m_template->CloseAllDocuments();
    }
}

// The undo state depends on the button and not on whether a text differs: a changed name that is
// cancelled leaves no undo step and an unmodified document, while OK without any edit gives a step
// and marks the document modified.
TEST_F(LibraryEditorCommandsTest, CancelPushesNoUndoStateAndOkPushesOneEvenUnchanged)
{
    CLibraryDoc* document = OpenLibrary(false);
    ASSERT_NE(document, nullptr);
    CLibraryView* view = Frame()->Editor();
    DlgWhenShown([](platform::CDialog& open) {
        DlgSetEdit(open, CLibraryPropertiesDlg::SymbolEdit, "changed");
        DlgPress(open, platform::IDCANCEL);
    });
    view->ShowSymbolProperties();
    EXPECT_FALSE(document->CanUndoSymbol(0));
    EXPECT_EQ(document->GetSymbol(0)->GetName(), "A");
    EXPECT_FALSE(document->IsModified());

    DlgWhenShown([](platform::CDialog& open) { DlgPress(open, platform::IDOK); });
    view->ShowSymbolProperties();
    EXPECT_TRUE(document->CanUndoSymbol(0));
    EXPECT_EQ(document->GetSymbol(0)->GetName(), "A");
    EXPECT_EQ(document->GetSymbol(0)->GetShortcut(), "a");
    EXPECT_TRUE(document->IsModified());
}

// Runs one symbol through copy and paste of two primitives, then of a pin, then of text that is
// neither. The steps build on each other: the undo checks count on the steps left by the parts
// before.
TEST_F(LibraryEditorCommandsTest, CopyAndPasteOfPrimitivesAndOfAPin)
{
    using platform::cmd::EditCopy;
    using platform::cmd::EditCut;
    using platform::cmd::EditPaste;
    CLibraryDoc* document =
        OpenLibrary(false, "pin -100 100 0 100 \"in 1\" p=fluid T=thermal\nline 0 0 300 0\nrect 0 0 300 200\n");
    ASSERT_NE(document, nullptr);
    CLibraryView* view = Frame()->Editor();
    CLibraryOverview* overview = Frame()->Overview();
    const unsigned int format = platform::RegisterClipboardFormat("VexdeskLibrary");
    // The text looks like a primitive but lies on the clipboard as plain text, so Paste must stay
    // disabled: the registered format counts, not the content. Copy and Cut are disabled because
    // nothing is selected yet.
    QGuiApplication::clipboard()->setText("line 0 0 1 1");
    for (const int id : {EditCopy, EditCut, EditPaste}) {
        EXPECT_FALSE(Enabled(*view, id)) << id;
        EXPECT_FALSE(Enabled(*overview, id)) << id;
    }

    // Both primitives selected: Ctrl+C copies their two lines.
    diagram::CDSymbol* symbol = document->GetSymbol(0);
    // The selection holds plain pointers to primitives that the symbol owns.
    for (const auto& primitive : symbol->GetPrimitives())
        document->GetSelection(0).insert(primitive.get());
    EXPECT_TRUE(Enabled(*view, EditCut));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // The file's "line" comes back as "polyline", so the copied text is written from the primitive
    // and is not the line that was read.
    EXPECT_EQ(platform::GetClipboardText(format), "polyline 0 0 300 0\nrect 0 0 300 200\n");
    EXPECT_TRUE(Enabled(*view, EditPaste));
    EXPECT_TRUE(Enabled(*overview, EditPaste));

    // Pasted from the overview: two more primitives, selected, one undo step.
    QTest::keyClick(overview, Qt::Key_V, Qt::ControlModifier);
    // The symbol is fetched again after each edit or undo instead of relying on the earlier
    // pointer to stay valid.
    symbol = document->GetSymbol(0);
    ASSERT_EQ(symbol->GetPrimitives().size(), 4u);
    // The pasted primitives are added at the end, at indexes 2 and 3, and replace the former
    // selection instead of joining it.
    EXPECT_EQ(document->GetSelection(0), (std::set<diagram::CDDrawingPrimitive*>{symbol->GetPrimitives()[2].get(),
                                                                                  symbol->GetPrimitives()[3].get()}));
    // One undo goes from four primitives back to two and leaves nothing more to undo, so both
    // pasted lines made a single step.
    document->UndoSymbol(0);
    EXPECT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 2u);
    EXPECT_FALSE(document->CanUndoSymbol(0));

    // The pin: one line, pasted back as a pin without domains that is selected.
    document->GetSelection(0).clear();
    // The selected pin is a plain pointer to an element of the symbol's pins. After the paste it
    // is therefore compared with an address taken from the newly fetched symbol.
    document->GetSelectedPin(0) = &document->GetSymbol(0)->GetPins()[0];
    view->ExecuteCommand(EditCopy);
    EXPECT_EQ(platform::GetClipboardText(format), "pin -100 100 0 100 \"in 1\" p=fluid T=thermal\n");
    view->ExecuteCommand(EditPaste);
    symbol = document->GetSymbol(0);
    ASSERT_EQ(symbol->GetPins().size(), 2u);
    EXPECT_EQ(document->GetSelectedPin(0), &symbol->GetPins()[1]);
    EXPECT_EQ(symbol->GetPins()[1].name, "in 1");
    // The copied line carries p=fluid and T=thermal, but the pasted pin keeps only the name.
    EXPECT_TRUE(symbol->GetPins()[1].attributes.empty());

    // Lines that are not primitives push nothing.
    platform::SetClipboardText("hello\n", format);
    // Paste is enabled by the format alone, so unusable content is noticed only when the command
    // runs.
    EXPECT_TRUE(Enabled(*view, EditPaste));
    view->ExecuteCommand(EditPaste);
    // The pin paste left one undo step. If "hello" had pushed another, undo would still be
    // possible after this single call.
    document->UndoSymbol(0);
    EXPECT_FALSE(document->CanUndoSymbol(0));
}

TEST_F(LibraryEditorCommandsTest, ReadOnlyLibraryCopiesButNeitherCutsNorPastes)
{
    CLibraryDoc* document = OpenLibrary(true, "line 0 0 300 0\n");
    ASSERT_NE(document, nullptr);
    CLibraryView* view = Frame()->Editor();
    // With a primitive selected, and a valid one on the clipboard below, Cut and Paste can only be
    // disabled because the library is read-only.
    document->GetSelection(0).insert(document->GetSymbol(0)->GetPrimitives()[0].get());
    platform::SetClipboardText("rect 0 0 10 10\n", platform::RegisterClipboardFormat("VexdeskLibrary"));
    EXPECT_TRUE(Enabled(*view, platform::cmd::EditCopy));
    EXPECT_FALSE(Enabled(*view, platform::cmd::EditCut));
    EXPECT_FALSE(Enabled(*view, platform::cmd::EditPaste));
    // Called directly, past the command's enabled state, to show that the paste itself also leaves
    // a read-only library alone.
    view->PasteClipboard();
    EXPECT_EQ(document->GetSymbol(0)->GetPrimitives().size(), 1u);
    EXPECT_FALSE(document->CanUndoSymbol(0));
}

// Reads the file's bytes without translating line ends. A file that cannot be opened gives an
// empty text, so a search in it fails the test.
std::string LibraryDialogsFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Export to PostScript from the editor: the save dialog answers a path, the
// options dialog is filled and closed by the action.
TEST_F(LibraryEditorCommandsTest, ExportAsksTheFileThenTheOptionsAndKeepsThem)
{
    using E = CLibraryExportOptionsDlg;
    CLibraryDoc* document = OpenLibrary(false, "rect 0 0 300 200\n");
    ASSERT_NE(document, nullptr);
    CLibraryView* view = Frame()->Editor();
    // Stores known options first, so the values shown and kept below do not depend on an earlier
    // run.
    utils::WriteRegistryDword(library::ExportOptionsKey, "Scale", 50);
    utils::WriteRegistryDword(library::ExportOptionsKey, "Mode", 0);
    utils::WriteRegistryDword(library::ExportOptionsKey, "Grid", 0);
    std::vector<platform::FileDialogRequest> asked;
    std::string answer;
    // Answers in place of the real save dialog and records each request. The answer is captured by
    // reference, so changing it later changes what the next export gets; while it is empty, the
    // save dialog counts as cancelled.
    const platform::FileDialogSeam previous = platform::SetFileDialogSeam([&](const platform::FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });

    // The save dialog cancelled: no options dialog, nothing written.
    view->ExportPostScript();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].open);
    // The suggested path is the library's path without its extension: open.lbr gives "open".
    EXPECT_EQ(asked[0].initialPath, Path("open"));
    EXPECT_NE(asked[0].filter.find("PostScript files (.ps)|*.ps"), std::string::npos);

    // The options cancelled: nothing written, the stored options stay.
    answer = Path("out.txt");
    bool shown = false;
    DlgWhenShown([&shown](platform::CDialog& open) {
        shown = true;
        EXPECT_TRUE(DlgChecked(open, E::CurrentSymbolRadio));
        EXPECT_EQ(DlgEditText(open, E::ScaleEdit), "50");
        // The mode is changed before Cancel, so a stored Mode that is still 0 shows that only OK
        // saves the options.
        DlgPress(open, E::WholeLibraryRadio);
        DlgPress(open, platform::IDCANCEL);
    });
    view->ExportPostScript();
    EXPECT_TRUE(shown);
    // The fallback 9 differs from the stored 0, so a missing value cannot pass for an unchanged
    // one.
    EXPECT_EQ(utils::ReadRegistryDword(library::ExportOptionsKey, "Mode", 9), 0u);
    EXPECT_FALSE(std::filesystem::exists(Path("out.ps")));
    EXPECT_FALSE(std::filesystem::exists(Path("out.eps")));

    // A scale of 0 is refused; the whole library goes to out.ps.
    ScriptedBoxes boxes;
    DlgWhenShown([](platform::CDialog& open) {
        DlgPress(open, E::WholeLibraryRadio);
        // The box opens unchecked from the stored Grid of 0, so one click turns it on; this is the
        // 1 expected in the stored options below.
        DlgPress(open, E::GridCheck);
        // 0 lies just below the allowed range of 1 to 1000, so OK must leave the dialog open. The
        // same dialog then takes 120.
        DlgSetEdit(open, E::ScaleEdit, "0");
        DlgPress(open, platform::IDOK);
        EXPECT_TRUE(open.isVisible());
        DlgSetEdit(open, E::ScaleEdit, "120");
        DlgPress(open, platform::IDOK);
    });
    view->ExportPostScript();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Please enter a scale between 1 and 1000 %."});
    // The save dialog still answers out.txt, but the export replaces the extension and writes
    // out.ps.
    const std::string text = LibraryDialogsFileText(Path("out.ps"));
    // Parentheses delimit strings in PostScript, so those of "symbol(s)" are expected as the octal
    // escapes \050 and \051.
    EXPECT_NE(text.find("(Symbol library open.lbr, 1 symbol\\050s\\051) show"), std::string::npos);
    const library::SymbolExportOptions stored = library::ReadExportOptions();
    EXPECT_EQ(stored.mode, 1);
    EXPECT_EQ(stored.grid, 1);
    EXPECT_EQ(stored.scale, 120);
    // Put back before the locals go out of scope, because the seam's function refers to them.
    platform::SetFileDialogSeam(previous);
}

TEST_F(LibraryEditorCommandsTest, AHugeSymbolIsExportedWithoutItsGridAndTheStatusSaysSo)
{
    CLibraryDoc* document = OpenLibrary(false);
    ASSERT_NE(document, nullptr);
    // The border is 2,000,000,000 units wide and high, which still fits a signed 32-bit number but
    // would need far too many grid ticks.
    document->GetSymbol(0)->SetBorder({-1000000000, -1000000000, 1000000000, 1000000000});
    CPlainTextServices services;
    // Swaps in text services whose status text the test can read. They are a local object, so the
    // former ones must be put back before the test ends.
    ITextServices* before = SetTextServices(&services);
    const platform::FileDialogSeam previous =
        platform::SetFileDialogSeam([this](const platform::FileDialogRequest&) { return Path("huge.eps"); });
    DlgWhenShown([](platform::CDialog& open) {
        DlgPress(open, CLibraryExportOptionsDlg::CurrentSymbolRadio);
        // The box opens with whatever was stored last, and a click toggles it, so it is pressed
        // only when unchecked. Without the grid asked for, there would be nothing to leave out and
        // no status to check.
        if (!DlgChecked(open, CLibraryExportOptionsDlg::GridCheck))
            DlgPress(open, CLibraryExportOptionsDlg::GridCheck);
        DlgPress(open, platform::IDOK);
    });
    Frame()->Overview()->ExecuteCommand(CLibraryView::ExportPostScriptCommand);
    platform::SetFileDialogSeam(previous);
    SetTextServices(before);
    // Leaving out the grid is not a failure: the file is still written, and the status line names
    // the symbol it concerns.
    EXPECT_TRUE(std::filesystem::exists(Path("huge.eps")));
    EXPECT_EQ(services.statusText, "Exported without the grid, whose ticks would be too many: 'A'");
}

}  // namespace
}  // namespace vexdesk
