// The semisymbolic results dialog over analyses read from a listing.

#include "utils/MessageSink.h"
#include "vexdesk/results/OperatorFunctionsDlg.h"
#include "vexdesk/results/core/ResultListing.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace vexdesk {
namespace {

// Drives the results dialog as a user would, by selecting tree items and clicking buttons, and
// reads back its controls, the clipboard and the messages. The listing text is scanned into
// analyses, the dialog is given a pointer to them, and a selection in the tree decides whether
// rows of roots, rows of coefficients or the text of a time form are shown. The listing therefore
// has to outlive the dialog. One analysis here holds an operator function and the other a time
// form, so both kinds of display are reached.
const char* const kListing =
    "#  Title of the run\n"
    "$  Analysis one\n"
    "Poles of the operator function 'H=V2/V1':\n\n h\n -1 2\n -1 -2\n\n"
    "Zeros of the operator function 'H=V2/V1':\n\n h\n      none\n\n"
    "Gain constant:  2.5\n"
    "$  Forms\n"
    "Semisymbolic form of 'STEP.H'\n\ny(t) = 1\n      -2\n\n";

// Walks the list model from its first row to the null that ends it and takes the text of four
// columns per row, so that a whole list can be compared at once.
std::vector<std::vector<std::string>> Rows(CTreeListCtrl& list)
{
    std::vector<std::vector<std::string>> rows;
    for (CTreeListItem* item = list.Model().FirstRow(); item; item = list.Model().NextRow(item))
        rows.push_back({item->GetColumnText(0), item->GetColumnText(1), item->GetColumnText(2), item->GetColumnText(3)});
    return rows;
}

TEST(OperatorFunctionsDlg, ShowsRootsCoefficientsFormsAndCopies)
{
    CResultListing listing;
    listing.Scan(kListing);
    std::vector<std::string> messages;
    // Messages are collected instead of shown, so that no message box waits for a click. The
    // lambda refers to a local vector, so the sink has to be taken out again before the test
    // returns.
    utils::SetMessageSink([&messages](const std::string& text, unsigned int, unsigned int) {
        messages.push_back(text);
        return 1;
    });
    COperatorFunctionsDlg dialog(&listing.Analyses());
    dialog.SetHeading(listing.Heading());
    // Choice 0 shows roots and choice 1 coefficients.
    dialog.SetChoice(0);
    dialog.show();
    // The tree is examined only after the dialog has been shown and pending events have run.
    QCoreApplication::processEvents();
    QTreeWidget* tree = dialog.Tree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "Analysis one");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), "H=V2/V1");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(1003))->text().toStdString(), "  Title of the run");
    EXPECT_FALSE(dialog.GetDlgItem(1157)->isVisible());
    EXPECT_EQ(dialog.GetDlgItem(1387), tree);

    // Nothing selected: copying does nothing.
    dialog.OnCopyToClipboard();
    EXPECT_TRUE(messages.empty());

    // Changing the current item is enough to fill the list; no further call is needed.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(Rows(*dialog.ResultList()), (std::vector<std::vector<std::string>>{{"Poles:", "", "", ""},
                                                                               {"-1", "2", "", ""},
                                                                               {"-1", "-2", "2.23607", "0.447214"},
                                                                               {"Zeros:", "", "", ""},
                                                                               {"none", "", "", ""}}));
    // This label shows the gain of the selected function.
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(1314))->text().toStdString(), "2.5");
    // The header belongs to the roots, whose rows use up to four columns; it goes away when the
    // coefficients are shown.
    EXPECT_TRUE(dialog.ResultList()->Model().HasStyle(TLS_HEADER));
    EXPECT_FALSE(dialog.GetDlgItem(1140)->isVisible());

    // The click changes the choice and refills the list for the item still selected.
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(1229))->click();
    EXPECT_EQ(dialog.GetChoice(), 1);
    EXPECT_FALSE(dialog.ResultList()->Model().HasStyle(TLS_HEADER));
    // Row 0 is the denominator's title. The poles -1 +- 2j give s^2 + 2s + 5, so a0 is 5.
    EXPECT_EQ(Rows(*dialog.ResultList())[1], (std::vector<std::string>{"a0", "5", "", ""}));

    // A time form shows its text; copying it collects nothing.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    EXPECT_TRUE(dialog.GetDlgItem(1140)->isVisible());
    EXPECT_FALSE(dialog.GetDlgItem(1188)->isVisible());
    // The scan stores the lines of a form with CR LF; the text control hands them back with LF
    // only.
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(1140))->toPlainText().toStdString(),
              "y(t) = 1\n      -2\n");
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(1158))->click();
    // The earlier copy without a selection gave no message, so this is the first. It appears even
    // though no names follow it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The following variables have been put to clipboard:\r\n");

    // The analysis collects its functions.
    tree->setCurrentItem(tree->topLevelItem(0));
    // With an analysis selected, the copy covers the functions below it. This one has a single
    // function without zeros, so its numerator is just the gain.
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(1158))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "H_num=[2.5]\r\nH_den=[1 2 5]\r\n");
    EXPECT_EQ(messages.back(), "The following variables have been put to clipboard:\r\nH_num,H_den");
    // Drops the lambda before the vector it refers to goes out of scope.
    utils::SetMessageSink({});
}

TEST(OperatorFunctionsDlg, WithoutAnalysesTheTreeIsEmpty)
{
    COperatorFunctionsDlg dialog;
    // Before the dialog is shown no choice is set; showing it settles on 0, the roots.
    EXPECT_EQ(dialog.GetChoice(), -1);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.GetChoice(), 0);
}

}  // namespace
}  // namespace vexdesk
