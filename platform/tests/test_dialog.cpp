/*
 * Builds dialogs and property sheets from in-memory templates and checks how controls are found by
 * id, how values travel between controls and members, and how a dialog or sheet ends.
 * NumberTemplate serves both CNumberDialog and CNumberPage, so id 100 is the numeric edit in
 * either, and a text such as "bad" in it makes the exchange fail. The sheet tests then look at
 * which page is in front and which pages have been initialised. Input comes from click(),
 * sendEvent or a zero timer, so nothing waits for a user.
 */
#include "platform/Dialog.h"
#include "platform/PropertySheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "platform/tests/TestSupport.h"

namespace platform {
namespace {

// The group box covers x 5 to 125 and y 20 to 60. The check box (y 30 to 40) and the combo box (y
// 42 to 54) therefore fall inside it, while the buttons at x 130 stay outside. Moving a rectangle
// can change a control's parent and break the lookup test.
DialogTemplate NumberTemplate(int id)
{
    // The last flag of a row is what IsGroupStart reports: true for 101, false for IDCANCEL. The
    // rows with id -1 are never looked up by id here.
    return {id,
            "Numbers",
            {
                {-1, ControlKind::Label, "Count", 5, 5, 40, 10, false},
                {100, ControlKind::Edit, "", 50, 5, 60, 12, true},
                {-1, ControlKind::GroupBox, "Options", 5, 20, 120, 40, true},
                {101, ControlKind::CheckBox, "Verbose", 10, 30, 60, 10, true},
                {102, ControlKind::ComboBox, "", 10, 42, 60, 12, true},
                {IDOK, ControlKind::DefaultButton, "OK", 130, 5, 50, 14, true},
                {IDCANCEL, ControlKind::Button, "Cancel", 130, 22, 50, 14, false},
                {IDHELP, ControlKind::Button, "Help", 130, 39, 50, 14, false},
            }};
}

// The starting values 7, true and "first" appear in the controls after OnInitDialog. They also
// show whether a refused OK left a member alone.
class CNumberDialog : public CDialog {
public:
    explicit CNumberDialog(int id = 500) : CDialog(NumberTemplate(id)) {}
    // One method serves both directions: OnInitDialog uses it to fill the controls and OK uses it
    // to read them back. The direction travels in dx, so a new control needs a single line here.
    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Text(dx, 100, count);
        DDX_Check(dx, 101, verbose);
        DDX_CBString(dx, 102, name);
    }
    // Keeps the ids in order of arrival, so a test can compare the whole sequence of help requests
    // at once.
    void OnHelpInfo(int controlId) override { helpIds.push_back(controlId); }
    int count = 7;
    bool verbose = true;
    std::string name = "first";
    std::vector<int> helpIds;
};

TEST(Dialog, ControlsFromTemplateAreFoundByIdInTemplateOrder)
{
    // The lookups below work on a dialog that was neither shown nor initialised: the constructor
    // alone makes the controls.
    CNumberDialog dialog;
    ASSERT_NE(qobject_cast<QLineEdit*>(dialog.GetDlgItem(100)), nullptr);
    ASSERT_NE(qobject_cast<QCheckBox*>(dialog.GetDlgItem(101)), nullptr);
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(102));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
    // The check box lies inside the group box.
    EXPECT_NE(qobject_cast<QGroupBox*>(dialog.GetDlgItem(101)->parentWidget()), nullptr);
    // Qt creates this line edit inside the editable combo box, and no template row names it. Its
    // id has to be that of the enclosing control, or a lookup that starts from the inner widget
    // would miss 102.
    EXPECT_EQ(dialog.ControlId(combo->lineEdit()), 102);
    // Goes by template order, not by position on the screen: 101 stands right before 102. The row
    // before 100 is a label with id -1, and -1 is the answer.
    EXPECT_EQ(dialog.PreviousControlId(102), 101);
    EXPECT_EQ(dialog.PreviousControlId(100), -1);
    EXPECT_TRUE(dialog.IsGroupStart(101));
    EXPECT_FALSE(dialog.IsGroupStart(IDCANCEL));
}

TEST(Dialog, APlaceholderIsReplacedInItsSlotAndTabOrder)
{
    // The placeholder stands between two edits and inside the group box. A replacement that was
    // merely appended to the dialog would fail both the parent check and the Tab order check
    // below.
    CDialog dialog({600,
                    "Slots",
                    {
                        {100, ControlKind::Edit, "", 5, 5, 60, 12, true},
                        {-1, ControlKind::GroupBox, "Box", 5, 20, 120, 40, true},
                        {101, ControlKind::Placeholder, "", 10, 30, 60, 12, true},
                        {102, ControlKind::Edit, "", 10, 44, 60, 12, true},
                        {IDOK, ControlKind::DefaultButton, "OK", 130, 5, 50, 14, true},
                    }});
    // An unreplaced slot takes no focus, so Tab passes over it.
    QWidget* slot = dialog.GetDlgItem(101);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->focusPolicy(), Qt::NoFocus);
    // Made without a parent; the replacement puts it into the group box, as the parent check below
    // shows.
    auto* edit = new QLineEdit;
    ASSERT_TRUE(dialog.ReplacePlaceholder(101, edit));
    // An unknown id is refused. The extra edit has the dialog as its parent, which deletes it
    // although it was never placed.
    EXPECT_FALSE(dialog.ReplacePlaceholder(999, new QLineEdit(&dialog)));
    EXPECT_EQ(dialog.GetDlgItem(101), edit);
    EXPECT_EQ(dialog.ControlId(edit), 101);
    EXPECT_EQ(dialog.PreviousControlId(102), 101);
    // The group box's layout holds it, and Tab goes 100, 101, 102.
    EXPECT_NE(qobject_cast<QGroupBox*>(edit->parentWidget()), nullptr);
    // isVisible needs shown ancestors, and the layout gives the edit its width once the window is
    // up, so both steps come before the checks.
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_GT(edit->width(), 0);
    // The focus chain is a ring, so the walk stops on its return to 100 or at 50 collected
    // widgets. Hidden widgets and those that do not take Tab are left out, which leaves the order
    // a user would meet.
    std::vector<QWidget*> chain;
    for (QWidget* w = dialog.GetDlgItem(100)->nextInFocusChain(); w != dialog.GetDlgItem(100) && chain.size() < 50;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisible())
            chain.push_back(w);
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], edit);
    EXPECT_EQ(chain[1], dialog.GetDlgItem(102));
}

TEST(Dialog, ExchangeRunsBothWaysAndAFailureKeepsTheDialogOpen)
{
    // OnInitDialog is called directly, so the exchange can be checked without showing the dialog
    // or running an event loop.
    CNumberDialog dialog;
    EXPECT_TRUE(dialog.OnInitDialog());
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(100));
    EXPECT_EQ(edit->text().toStdString(), "7");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.GetDlgItem(101))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetDlgItem(102))->currentText().toStdString(), "first");

    // "12x" is no whole number, so the exchange of control 100 fails. OK then leaves the dialog
    // open, puts the focus on the edit and keeps count at 7.
    edit->setText("12x");
    qobject_cast<QComboBox*>(dialog.GetDlgItem(102))->setEditText("second");
    qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    // Rejected is also what a QDialog starts with, so this shows that OK did not accept, not that
    // the dialog was closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.focusWidget(), edit);
    EXPECT_EQ(dialog.count, 7);

    // The same dialog goes on after the refusal: with a valid number the next OK takes 12 and also
    // the "second" typed before the failed attempt.
    edit->setText("12");
    qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.count, 12);
    EXPECT_EQ(dialog.name, "second");
}

TEST(Dialog, F1AndWhatsThisReachTheHelpOfTheControl)
{
    CNumberDialog dialog;
    QWidget* edit = dialog.GetDlgItem(100);
    edit->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &f1);
    // Sent to the check box while the edit was given the focus, so the id 101 must come from the
    // widget that received the event and not from the focus.
    QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(1, 1), QPoint(1, 1));
    QCoreApplication::sendEvent(dialog.GetDlgItem(101), &whatsThis);
    EXPECT_EQ(dialog.helpIds, (std::vector<int>{100, 101}));
}

// Yes and No end the dialog with their own codes; the Yes button is a
// control of the dialog's own kind.
class CQuestionDialog : public CDialog {
public:
    CQuestionDialog() : CDialog(QuestionTemplate()) {}
    // Static because it runs as an argument of the base constructor, before the object exists.
    static DialogTemplate QuestionTemplate()
    {
        DialogItem yes{IDYES, ControlKind::Button, "Yes", 5, 5, 50, 14, true};
        // The item brings its own widget. The object name "own" marks it, so the test can tell the
        // factory's button from one the dialog would make itself.
        yes.make = [] {
            auto* button = new QPushButton("Yes");
            button->setObjectName("own");
            return button;
        };
        return {600, "Question", {yes, {IDNO, ControlKind::Button, "No", 60, 5, 50, 14, false}}};
    }

protected:
    // Yes and No pass their own id to EndDialog, which becomes the answer of DoModal. Other ids
    // keep the behaviour of the base class.
    void OnButton(int id) override
    {
        if (id == IDYES || id == IDNO)
            EndDialog(id);
        else
            CDialog::OnButton(id);
    }
};

TEST(Dialog, DoModalAnswersTheCodeTheDialogEndedWithAndEscapeCancels)
{
    const struct {
        const char* action;
        int result;
    } rows[] = {{"yes", IDYES}, {"no", IDNO}, {"escape", IDCANCEL}};
    for (const auto& row : rows) {
        CQuestionDialog dialog;
        EXPECT_EQ(dialog.GetDlgItem(IDYES)->objectName(), "own");
        const std::string action = row.action;
        // DoModal blocks, so the action is queued beforehand and runs inside its event loop. With
        // the dialog as context the call is dropped if the dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, action] {
            if (action == "escape") {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&dialog, &escape);
            } else {
                qobject_cast<QPushButton*>(dialog.GetDlgItem(action == "yes" ? IDYES : IDNO))->click();
            }
        });
        EXPECT_EQ(dialog.DoModal(), row.result) << row.action;
    }
}

// Has the controls of the number dialog but exchanges control 100 alone, so that edit decides
// whether the page can be left.
class CNumberPage : public CPropertyPage {
public:
    CNumberPage(int id, int initial) : CPropertyPage(NumberTemplate(id)), count(initial) {}
    void DoDataExchange(CDataExchange& dx) override { DDX_Text(dx, 100, count); }
    int count;
};

TEST(PropertySheet, EmbeddedWithATabWidgetOfItsOwn)
{
    QWidget window;
    auto* tabs = new QTabWidget;
    // The tab widget comes without a parent and ends up as a child of the sheet. This constructor
    // still makes a button box, which EmbedAsChild hides; the one that takes the parent first
    // makes none.
    auto* sheet = new CPropertySheet("", tabs, &window);
    sheet->EmbedAsChild();
    sheet->AddPage(new CNumberPage(600, 1));
    EXPECT_EQ(sheet->Tabs(), tabs);
    EXPECT_EQ(tabs->parentWidget(), sheet);
    EXPECT_FALSE(sheet->isWindow());
    window.show();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->findChild<QDialogButtonBox*>()->isVisible());
}

TEST(PropertySheet, HasNoApplyAndStaysOnAPageWhoseValuesFail)
{
    CPropertySheet sheet("Options");
    auto* first = new CNumberPage(600, 1);
    auto* second = new CNumberPage(601, 2);
    sheet.AddPage(first);
    sheet.AddPage(second);
    // Qt may put a mnemonic mark into a button's text, so '&' is removed before comparing;
    // "&Apply" would otherwise slip through.
    for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>())
        EXPECT_NE(button->text().remove('&').toStdString(), "Apply");
    ASSERT_NE(sheet.findChild<QDialogButtonBox*>(), nullptr);
    EXPECT_EQ(sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply), nullptr);

    sheet.show();
    // Brings the second page to the front so that both are initialised. Leaving the first page
    // succeeds here because its edit still holds a valid 1.
    sheet.SetActivePage(1);
    EXPECT_TRUE(first->IsInitialised());
    EXPECT_TRUE(second->IsInitialised());
    qobject_cast<QLineEdit*>(first->GetDlgItem(100))->setText("bad");
    qobject_cast<QLineEdit*>(second->GetDlgItem(100))->setText("20");
    // The first page holds "bad" and is not in front. OK is refused and the sheet turns to that
    // page, yet the second page's 20 has been taken: accepted values are not rolled back.
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(sheet.GetActivePage(), first);
    EXPECT_EQ(second->count, 20);

    qobject_cast<QLineEdit*>(first->GetDlgItem(100))->setText("10");
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(first->count, 10);
}

TEST(PropertySheet, LeavingAPageTakesItsValuesAndAFailureKeepsItInFront)
{
    CPropertySheet sheet("Options");
    auto* first = new CNumberPage(600, 1);
    auto* second = new CNumberPage(601, 2);
    sheet.AddPage(first);
    sheet.AddPage(second);
    sheet.show();
    qobject_cast<QLineEdit*>(first->GetDlgItem(100))->setText("bad");
    // Refused because of "bad". The second page was never in front, so it stays uninitialised.
    sheet.SetActivePage(1);
    EXPECT_EQ(sheet.GetActivePage(), first);
    EXPECT_FALSE(second->IsInitialised());

    qobject_cast<QLineEdit*>(first->GetDlgItem(100))->setText("7");
    sheet.SetActivePage(1);
    EXPECT_EQ(sheet.GetActivePage(), second);
    EXPECT_EQ(first->count, 7);
    EXPECT_TRUE(second->IsInitialised());
}

TEST(PropertySheet, EveryWayOfLeavingAPageAsksItFirst)
{
    // The text names the way in a failure message; the function performs it on a fresh sheet.
    struct Way {
        const char* what;
        std::function<void(CPropertySheet&)> act;
    };
    const auto key = [](QWidget* target, int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(target, &press);
    };
    const std::vector<Way> ways = {
        {"a click on the other tab",
         [](CPropertySheet& sheet) {
             // A full click, press and release, at the centre of the second tab.
             QTabBar* bar = sheet.Tabs()->tabBar();
             const QPoint at = bar->tabRect(1).center();
             QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             QApplication::sendEvent(bar, &press);
             QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(bar, &release);
         }},
        {"the arrow key on the tabs", [&](CPropertySheet& sheet) { key(sheet.Tabs()->tabBar(), Qt::Key_Right, {}); }},
        {"Ctrl+Tab in the page",
         [&](CPropertySheet& sheet) { key(sheet.GetPage(0)->GetDlgItem(100), Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+PageDown in the page",
         [&](CPropertySheet& sheet) {
             key(sheet.GetPage(0)->GetDlgItem(100), Qt::Key_PageDown, Qt::ControlModifier);
         }},
        {"the wheel over the tabs",
         [](CPropertySheet& sheet) {
             QTabBar* bar = sheet.Tabs()->tabBar();
             const QPointF at = bar->tabRect(0).center();
             // An angle of -120 is one wheel notch downwards, which asks the tab bar for the next
             // tab.
             QWheelEvent wheel(at, bar->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(bar, &wheel);
         }},
        {"the sheet's own page change", [](CPropertySheet& sheet) { sheet.SetActivePage(1); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Lives for the whole round, so a message box raised by a refused page goes to the script
        // and does not wait for a user.
        test::ScriptedBoxes boxes;
        CPropertySheet sheet("Options");
        auto* first = new CNumberPage(600, 1);
        auto* second = new CNumberPage(601, 2);
        sheet.AddPage(first);
        sheet.AddPage(second);
        sheet.show();
        auto* edit = qobject_cast<QLineEdit*>(first->GetDlgItem(100));
        edit->setText("bad");
        way.act(sheet);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_FALSE(second->IsInitialised());
        EXPECT_EQ(first->FailedControl(), edit);

        // Repeating the same action with a valid value shows that it really changes the page.
        // Without this half, an event that never reached the tabs would pass as a refusal.
        edit->setText("5");
        way.act(sheet);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(first->count, 5);
        EXPECT_EQ(first->FailedControl(), nullptr);
    }
}

// A sheet inside a dialog is a child without buttons: the tab widget given
// decides about leaving a page (asking CanLeaveActivePage), pages are filled
// when they first come to the front.
TEST(PropertySheet, EmbeddedSheetIsAChildThatLeavesPageChangesToItsTabs)
{
    CNumberDialog dialog;
    auto* tabs = new QTabWidget;
    auto* sheet = new CPropertySheet(&dialog, tabs);
    dialog.layout()->addWidget(sheet);
    auto* first = new CNumberPage(600, 1);
    auto* second = new CNumberPage(601, 2);
    sheet->AddPage(first);
    sheet->AddPage(second);
    EXPECT_TRUE(sheet->IsEmbedded());
    EXPECT_EQ(sheet->Tabs(), tabs);
    EXPECT_EQ(sheet->findChild<QDialogButtonBox*>(), nullptr);
    dialog.show();
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(first->IsInitialised());
    EXPECT_FALSE(second->IsInitialised());

    qobject_cast<QLineEdit*>(first->GetDlgItem(100))->setText("bad");
    // Runs the exchange of the active page and reports the outcome without turning the page.
    EXPECT_FALSE(sheet->CanLeaveActivePage());
    sheet->SetActivePage(1);  // a plain tab widget asks nobody
    EXPECT_EQ(sheet->GetActivePage(), second);
    EXPECT_TRUE(second->IsInitialised());
    // The second page is in front now and holds a valid 2, so the "bad" on the first page no
    // longer counts.
    EXPECT_TRUE(sheet->CanLeaveActivePage());
}

TEST(Dialog, ALabelsMarkGoesToTheControlAfterIt)
{
    // The empty label stands between "&Count:" and the edit, so the mark has to pass over it to
    // find its control.
    CDialog dialog({700,
                    "Marks",
                    {
                        {-1, ControlKind::Label, "&Count:", 5, 5, 40, 10, false},
                        {-1, ControlKind::Label, "", 46, 5, 4, 10, false},
                        {100, ControlKind::Edit, "", 50, 5, 60, 12, true},
                        {101, ControlKind::Label, "Text && Diagram", 5, 20, 80, 10, false},
                    }});
    // findChildren lists the labels in the order they were made, so index 0 is "&Count:" and index
    // 2 the label with id 101.
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->buddy(), dialog.GetDlgItem(100));
    // A QLabel without a buddy shows '&' as it is, so the doubled mark has to be reduced to one in
    // the text itself.
    EXPECT_EQ(labels[2]->text().toStdString(), "Text & Diagram");
}

}  // namespace
}  // namespace platform
