/*
 * Works the transform page through its controls and checks the rows, the fields and the TRAN
 * command it would write. The helper builds a sheet over a problem text without showing it; tests
 * then select a row, type or click, and read the result back. The fields belong to the selected
 * row, so the row has to be chosen before anything is typed. UpdateData(true) plays the part of
 * OK: a refusal leaves one message in the log and names the control at fault. The last tests edit
 * the initial states in their own dialog.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

#include "language/tests/ParserTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/analysis/AnalysisWriters.h"
#include "vexdesk/analysis/SemisymbInitDlg.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/analysis/TransformPage.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {
namespace {

using namespace transformctl;

// L1 is written in series with R1, which makes V.L1 unusable as a response. R1 serves as a source
// that is refused and BS1 as one that is accepted.
const char* const kPageSystem =
    "*: t\r\n*SYSTEM;\r\nE1 in = 1;\r\nR1 in, a = 1k;\r\nL1 -R1 = 1m;\r\nC1 a = 1u;\r\nR2 a = 1k;\r\n"
    "BS1 x = 2 * V.a;\r\n";

std::string PageSections(const std::string& sections) { return std::string(kPageSystem) + "\r\n" + sections + "*END;\r\n"; }

// The group sheet over a problem, its pages initialised as when it opens.
struct Sheet {
    // Declared before the sheet, which holds a pointer into it: members are destroyed in reverse
    // order, so the sheet goes first.
    Problem problem;
    std::unique_ptr<CSemisymbSheet> sheet;
    // Belongs to the sheet and is valid only as long as the sheet is.
    CSemisymbFunctionsPage* page;

    // Position is the index of the RUN command, counted from 0 at the section line: *PZ is 0, TRAN
    // 1 and RUN 2. With an INIT in between, RUN is 3.
    Sheet(const std::string& text, int position) : problem(text)
    {
        sheet = std::make_unique<CSemisymbSheet>(nullptr, problem.problem, position, -1);
        sheet->OnInitDialog();
        page = sheet->functionsPage;
    }
    std::string Text(int id) const
    {
        auto* edit = qobject_cast<QLineEdit*>(page->GetDlgItem(id));
        return edit ? edit->text().toStdString() : std::string();
    }
    void Type(int id, const std::string& text) const
    {
        // setText emits textChanged but not textEdited, so the page sees this typing only through
        // the former.
        if (auto* edit = qobject_cast<QLineEdit*>(page->GetDlgItem(id)))
            edit->setText(QString::fromStdString(text));
    }
    bool Checked(int id) const { return qobject_cast<QAbstractButton*>(page->GetDlgItem(id))->isChecked(); }
    bool Enabled(int id) const { return page->GetDlgItem(id)->isEnabled(); }
    // A click made this way sends the button's signals as the user's would, and a disabled button
    // ignores it.
    void Click(int id) const { qobject_cast<QAbstractButton*>(page->GetDlgItem(id))->click(); }
    void Select(int row) const
    {
        CTreeListCtrl* tree = page->Tree();
        tree->SelectItem(tree->Model().GetItemByIndex(row), -1, false, true);
    }
    int Current() const { return page->Tree()->Model().GetItemIndex(page->Tree()->GetSelectedItem()); }
    std::vector<std::string> Row(int row) const
    {
        CTreeListItem* item = page->Tree()->Model().GetItemByIndex(row);
        std::vector<std::string> texts;
        // A row that does not exist gives four dashes, so a wrong index shows up as a failed
        // comparison.
        for (std::size_t c = 0; c < 4; ++c)
            texts.push_back(item ? item->GetColumnText(c) : "-");
        return texts;
    }
    int Rows() const { return page->Tree()->GetItemCount(); }
    std::string Tran() const
    {
        // Written from the transforms the page holds, not from the texts of the tree, so it shows
        // whether an edit really reached the data.
        return WriteTranCommand(page->Transforms().ToData().transforms, MainSystemNamer(problem.System()));
    }
};

// The two rows differ in everything the fields must switch: H1 has a source and coefficients, H2
// starts from the initial state and has neither.
const std::string TwoTransforms = PageSections("*PZ;\r\nTRAN H1 = V.C1 / E1 COEF, H2 = V.R2 / INIT;\r\nRUN;\r\n");

TEST(TransformPage, ShowsLoadedTransformsAndTheirKinds)
{
    Sheet s(TwoTransforms, 2);
    ASSERT_EQ(s.Rows(), 2);
    EXPECT_EQ(s.Row(0), (std::vector<std::string>{"H1", "V.C1", "E1", "yes"}));
    EXPECT_EQ(s.Row(1), (std::vector<std::string>{"H2", "V.R2", "INIT", ""}));
    // The first row is shown in the fields.
    EXPECT_EQ(s.Current(), 0);
    EXPECT_EQ(s.Text(Name), "H1");
    EXPECT_EQ(s.Text(Response), "V.C1");
    EXPECT_EQ(s.Text(Source), "E1");
    EXPECT_TRUE(s.Checked(FromSource));
    EXPECT_TRUE(s.Checked(AddCoefficients));
    EXPECT_TRUE(s.Enabled(Source));
    EXPECT_FALSE(s.Enabled(Open));

    s.Select(1);
    EXPECT_TRUE(s.Checked(InitialState));
    EXPECT_FALSE(s.Checked(AddCoefficients));
    // The initial state needs no source, so that edit is locked and the button for the states is
    // open; for H1 it was the other way round.
    EXPECT_FALSE(s.Enabled(Source));
    EXPECT_TRUE(s.Enabled(Open));
    EXPECT_TRUE(s.Enabled(InitialStates));
    // Showing rows changes nothing.
    EXPECT_EQ(s.Tran(), "TRAN H1=V.C1/E1 COEF, H2=V.R2/INIT");

    // Back to the unit impulse: the "INIT" of the source goes.
    s.Click(FromSource);
    EXPECT_EQ(s.Text(Source), "");
    EXPECT_TRUE(s.Enabled(Source));
    EXPECT_FALSE(s.Enabled(Open));
    // With its source gone the transform is incomplete, and the missing part is shown as a
    // question mark.
    EXPECT_EQ(s.Row(1), (std::vector<std::string>{"H2", "V.R2", "?", ""}));
}

TEST(TransformPage, NewAndRemove)
{
    Sheet s(PageSections("*PZ;\r\nTRAN H9 = V.C1 / E1 COEF;\r\nRUN;\r\n"), 2);
    s.page->OnRemoveTransform();  // the only row stays
    EXPECT_EQ(s.Rows(), 1);
    // The new row is a copy of the current one with the number in its name raised: H9 gives H10,
    // and a copy of that gives H11.
    s.page->OnNewTransform();
    EXPECT_EQ(s.Rows(), 2);
    EXPECT_EQ(s.Current(), 1);
    EXPECT_EQ(s.Text(Name), "H10");
    EXPECT_EQ(s.Row(1), (std::vector<std::string>{"H10", "V.C1", "E1", "yes"}));
    s.page->OnNewTransform();
    EXPECT_EQ(s.Row(2)[0], "H11");
    // The last of three: the second is selected and shown.
    s.page->OnRemoveTransform();
    EXPECT_EQ(s.Rows(), 2);
    EXPECT_EQ(s.Current(), 1);
    EXPECT_EQ(s.Text(Name), "H10");
    // The removed H11 has left the data as well as the tree.
    EXPECT_EQ(s.Tran(), "TRAN H9=V.C1/E1 COEF, H10=V.C1/E1 COEF");
}

TEST(TransformPage, ChecksOnOk)
{
    struct Case {
        const char* what;
        const char* name;
        const char* response;
        const char* source;
        const char* message;  // empty: accepted
        int focus;
    };
    const std::vector<Case> cases = {
        {"a name used before, in another case", "h1", "V.C1", "E1", "Identifier 'h1' has been already used", Name},
        {"an element written in series", "K", "V.L1", "E1", "The output of the transfer function is invalid", Response},
        {"a resistor as source", "K", "V.C1", "R1", "The input of a transfer function is invalid", Source},
        {"a BS block as source", "K", "V.R2", "BS1", "", 0},
    };
    // Every case gets a sheet of its own, because typed values and the failed control would
    // otherwise carry over into the next one.
    for (const Case& c : cases) {
        Sheet s(TwoTransforms, 2);
        s.Select(1);
        // H2 starts as an initial-state transform. Switching it over has to come before the
        // typing, since the click clears the source text.
        s.Click(FromSource);
        s.Type(Name, c.name);
        s.Type(Response, c.response);
        s.Type(Source, c.source);
        // Set up before UpdateData, so that a message lands in the log and no box waits for a
        // user.
        platform::test::ScriptedBoxes log;
        const bool accepted = s.page->UpdateData(true);
        EXPECT_EQ(accepted, std::string(c.message).empty()) << c.what;
        if (accepted) {
            EXPECT_TRUE(log.texts.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(log.texts.size(), 1u) << c.what;
        // Finding the text at position 0 means the message begins with it; what follows is left
        // open.
        EXPECT_EQ(log.texts[0].rfind(c.message, 0), 0u) << c.what << ": " << log.texts[0];
        EXPECT_EQ(s.page->ControlId(s.page->FailedControl()), c.focus) << c.what;
    }
}

TEST(TransformPage, IncompleteTransformIsShownAndReportedOnEveryOk)
{
    Sheet s(TwoTransforms, 2);
    s.page->OnNewTransform();  // a copy of H1
    s.Type(Name, "H3");
    s.Type(Source, "");        // incomplete: no source
    // The fields now show a complete transform. The fault lies in a row that is not shown, so OK
    // has to look through all of them.
    s.Select(0);
    platform::test::ScriptedBoxes log;
    // Two attempts, because a refusal must not mark the transform as dealt with. Each one adds
    // exactly one message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(s.page->UpdateData(true)) << attempt;
        // The incomplete transform comes into the fields with its problem.
        EXPECT_EQ(s.Current(), 2) << attempt;
        EXPECT_EQ(s.Text(Name), "H3") << attempt;
        ASSERT_EQ(log.texts.size(), static_cast<std::size_t>(attempt + 1));
        EXPECT_EQ(log.texts.back(), "Name is unspecified");
        EXPECT_EQ(s.page->ControlId(s.page->FailedControl()), Source);
        // Another row shown; the next OK finds the transform again.
        s.Select(0);
    }
    s.Select(2);
    s.Type(Source, "E1");
    EXPECT_TRUE(s.page->UpdateData(true));
    EXPECT_EQ(s.Tran(), "TRAN H1=V.C1/E1 COEF, H2=V.R2/INIT, H3=V.C1/E1 COEF");
}

TEST(TransformPage, InitialStatesEditedInTheirDialog)
{
    Sheet s(PageSections("*PZ;\r\nTRAN FV = V.R2 / INIT;\r\nINIT V.C1 = 0.25;\r\nRUN;\r\n"), 3);
    EXPECT_EQ(s.page->Transforms().InitialStates().size(), 1u);
    // Read through the Qt property, so the test does not depend on which widget class the control
    // has.
    auto label = [&] { return s.page->GetDlgItem(InitialStates)->property("text").toString().toStdString(); };
    EXPECT_EQ(label(), "V.C1=0.25");

    // The dialog edits a copy; Cancel leaves the page as it was.
    std::vector<InitialValueEntry>& states = s.page->Transforms().InitialStates();
    {
        CSemisymbInitDlg dialog(*s.problem.problem, &states);
        dialog.OnInitDialog();
        CTreeListModel& tree = dialog.Tree()->Model();
        CTreeListItem* c1 = nullptr;
        // Walks the tree item by item until the end; the assertion below stops the test if V.C1
        // has no row.
        for (CTreeListItem* item = tree.GetItemByIndex(0); item; item = tree.GetNextItem(item))
            if (item->GetText() == "V.C1")
                c1 = item;
        ASSERT_NE(c1, nullptr);
        EXPECT_EQ(c1->GetColumnText(1), "0.25");
        // An empty value means no initial state, so the entry disappears from the dialog's list,
        // while the list of the page still has its one entry.
        c1->SetColumnText(1, "");
        dialog.OnCellChanged(c1);
        EXPECT_TRUE(dialog.entries.empty());
        EXPECT_EQ(states.size(), 1u);
        c1->SetColumnText(1, "0.5");
        dialog.OnCellChanged(c1);
        ASSERT_EQ(dialog.entries.size(), 1u);
        // What OK hands back.
        states = dialog.entries;
    }
    // states refers to the page's own list, so the assignment above has already changed the data.
    // This call brings the label into line with it.
    s.page->ShowInitialStates();
    EXPECT_EQ(label(), "V.C1=0.5");
}

// OK of the initial-state dialog keeps it open at a value that would not
// read back as one expression, with the row selected.
TEST(TransformPage, InitialStateValueThatWouldNotReadBackKeepsTheDialog)
{
    platform::test::ScriptedBoxes boxes;
    Sheet s(PageSections("*PZ;\r\nTRAN FV = V.R2 / INIT;\r\nINIT V.C1 = 0.25;\r\nRUN;\r\n"), 3);
    CSemisymbInitDlg dialog(*s.problem.problem, &s.page->Transforms().InitialStates());
    dialog.OnInitDialog();
    CTreeListModel& tree = dialog.Tree()->Model();
    CTreeListItem* c1 = nullptr;
    for (CTreeListItem* item = tree.GetItemByIndex(0); item; item = tree.GetNextItem(item))
        if (item->GetText() == "V.C1")
            c1 = item;
    ASSERT_NE(c1, nullptr);
    // The semicolon would end the INIT command and turn the rest into a command of its own, so the
    // value cannot be written back as one expression.
    c1->SetColumnText(1, "0.5; DC");
    dialog.OnCellChanged(c1);
    EXPECT_FALSE(dialog.UpdateData(true));
    ASSERT_EQ(boxes.texts.size(), 1u);
    // The message starts with the name of the variable, which tells the user which row to correct.
    EXPECT_EQ(boxes.texts[0].rfind("V.C1: ", 0), 0u) << boxes.texts[0];
    EXPECT_EQ(tree.GetSelectedItem(), c1);
    // The refusal leaves the dialog usable: once the cell is corrected, the same dialog accepts.
    c1->SetColumnText(1, "0.5");
    dialog.OnCellChanged(c1);
    EXPECT_TRUE(dialog.UpdateData(true));
}

}  // namespace
}  // namespace vexdesk
