/*
 * Drives the AC sheet through its real controls: typing, clicking and selecting rows, then reading
 * back the data as the commands it would write. A fixture parses one small problem, opens the
 * sheet on its analysis and looks up controls by number. Edits reach the frequency page's checks
 * through UpdateData, while the output page's form boxes act on the selected tree row, so a row
 * has to be selected before a box is clicked.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

#include "language/tests/ParserTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/analysis/AcPages.h"
#include "vexdesk/analysis/AnalysisWriters.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {
namespace {

const char* const Text =
    "*: t\r\n*SYSTEM;\r\nE1 in = 1;\r\nR1 in, out = 1k;\r\nC1 out = 1u;\r\n\r\n"
    "*AC;\r\nFREQ 10, 1MEG;\r\nPRINT DB.V.C1, MOD.out;\r\nRUN;\r\n*END;\r\n";

// The problem is declared before the sheet, so it is built first and destroyed last; the sheet
// works on a pointer to it. OnInitDialog is called directly, which loads the pages without showing
// a window.
struct Sheet {
    Problem problem{Text};
    std::unique_ptr<CAcSheet> sheet;

    explicit Sheet(int position)
    {
        sheet = std::make_unique<CAcSheet>(nullptr, problem.problem, position);
        sheet->OnInitDialog();
    }
    // The cast gives null for a missing control or one that is not a button, and callers use the
    // result at once, so the number must be right.
    QAbstractButton* Button(platform::CDialogForm& page, int id) const
    {
        return qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
    }
    // Changes only the text in the control; the tests call UpdateData(true) afterwards to have it
    // checked.
    void Type(int id, const std::string& text) const
    {
        qobject_cast<QLineEdit*>(sheet->scalePage->GetDlgItem(id))->setText(QString::fromStdString(text));
    }
    std::string Shown(int id) const
    {
        return qobject_cast<QLineEdit*>(sheet->scalePage->GetDlgItem(id))->text().toStdString();
    }
    // Returns the first row in tree order with exactly this text, or null. The walk goes through
    // the model, so a row need not be visible.
    CTreeListItem* Row(const std::string& text) const
    {
        CTreeListModel& tree = sheet->outputPage->Tree()->Model();
        for (CTreeListItem* item = tree.GetItemByIndex(0); item; item = tree.GetNextItem(item))
            if (item->GetText() == text)
                return item;
        return nullptr;
    }
    // Gives the six form boxes in order of their numbers: index 0 is box 1039, which writes MOD,
    // index 1 is 1040 for DB, and index 5 is 1044 for IM.
    std::vector<bool> Forms() const
    {
        std::vector<bool> checked;
        for (int box = 1039; box <= 1044; ++box)
            checked.push_back(qobject_cast<QAbstractButton*>(sheet->outputPage->GetDlgItem(box))->isChecked());
        return checked;
    }
    AcSheetData Data() const
    {
        AnalysisSheetData data;
        sheet->GetData(data);
        return data.ac;
    }
};

TEST(AcPages, FrequencyPageLoadsAndChecks)
{
    using namespace acctl;
    Sheet s(3);
    CAcScalePage& page = *s.sheet->scalePage;
    EXPECT_TRUE(s.Button(page, Range)->isChecked());
    EXPECT_TRUE(s.Button(page, Logarithmic)->isChecked());
    EXPECT_EQ(s.Shown(From), "10");
    EXPECT_EQ(s.Shown(To), "1MEG");
    EXPECT_EQ(s.Shown(Points), "501");
    EXPECT_FALSE(page.GetDlgItem(PointList)->isEnabled());

    // Linear scale from 0 passes; logarithmic from 0 does not.
    platform::test::ScriptedBoxes log;
    // The message log is in place before the first check, so a failing check adds its text there.
    // The later count of one also proves that the linear scale from 0 raised no message.
    s.Button(page, Linear)->click();
    s.Type(From, "0");
    EXPECT_TRUE(page.UpdateData(true));
    EXPECT_EQ(WriteAcFreqCommand(s.Data().scale), "FREQ /LIN 0 1MEG");
    s.Button(page, Logarithmic)->click();
    EXPECT_FALSE(page.UpdateData(true));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "Lower limit of frequency characteristics should be positive");
    EXPECT_EQ(page.ControlId(page.FailedControl()), From);

    // In list mode the range is not checked, and the list is written.
    s.Button(page, List)->click();
    EXPECT_TRUE(page.GetDlgItem(PointList)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(From)->isEnabled());
    // The range still holds 0 on a logarithmic scale, which has just failed, so passing here shows
    // that list mode ignores it. The spaces after the commas are dropped when the list is written.
    s.Type(PointList, "1, 10,100");
    EXPECT_TRUE(page.UpdateData(true));
    EXPECT_EQ(WriteAcFreqCommand(s.Data().scale), "FREQ = 1,10,100");
    s.Type(PointList, "-1");
    EXPECT_FALSE(page.UpdateData(true));
    EXPECT_EQ(log.texts.back(), "List of non-negative frequency points expected");
}

TEST(AcPages, FormChecksFollowTheSelectedRow)
{
    Sheet s(3);
    CAcOutputPage& page = *s.sheet->outputPage;
    CTreeListCtrl& tree = *page.Tree();
    CTreeListItem* out = s.Row("out");
    CTreeListItem* c1 = s.Row("V.C1");
    ASSERT_TRUE(out && c1);
    // The columns share the tree's own width, not that of a control not yet
    // laid out: the names are readable.
    EXPECT_GT(tree.GetColumnWidth(0), 100);
    EXPECT_GT(tree.GetColumnWidth(1), tree.GetColumnWidth(0));
    EXPECT_EQ(out->image, 0);
    EXPECT_EQ(c1->image, 0);
    // This node is not in the PRINT command, so it starts without the marker.
    EXPECT_EQ(s.Row("in")->image, -1);

    // Before a row is chosen, and on a heading, no form can be checked.
    EXPECT_FALSE(page.GetDlgItem(1039)->isEnabled());
    tree.SelectItem(c1, -1, false, true);
    EXPECT_EQ(s.Forms(), (std::vector<bool>{false, true, false, false, false, false}));
    tree.SelectItem(tree.Model().GetItemByIndex(0), -1, false, true);
    EXPECT_FALSE(page.GetDlgItem(1039)->isEnabled());
    EXPECT_EQ(s.Forms(), std::vector<bool>(6, false));

    // Unchecking the last form takes the marker; checking appends at the end.
    tree.SelectItem(c1, -1, false, true);
    // DB is the only form selected for this row, so clicking its box empties the row's selection
    // and removes the marker.
    s.Button(page, 1040)->click();
    EXPECT_EQ(c1->image, -1);
    tree.SelectItem(out, -1, false, true);
    s.Button(page, 1044)->click();
    EXPECT_EQ(out->image, 0);
    tree.SelectItem(s.Row("in"), -1, false, true);
    s.Button(page, 1039)->click();
    EXPECT_EQ(s.Row("in")->image, 0);
    // The selection goes from DB.V.C1, MOD.out to MOD.out alone, then gains IM.out and MOD.in in
    // the order of the clicks, not in tree order.
    EXPECT_EQ(WritePrintCommand(s.Data().output, 0, MainSystemNamer(s.problem.System())),
              "PRINT MOD.out, IM.out, MOD.in");
}

}  // namespace
}  // namespace vexdesk
