/*
 * Runs the whole semisymbolic sheet with its Qt widgets on an example problem, opened as a group
 * at position -2. User input is imitated through clicks, emitted signals and typed text; the
 * effect is read from the states of the pages and from GetData, which gathers the three pages into
 * one record. The second test goes on to rewrite the problem text from that record and parses the
 * result again.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <fstream>
#include <iterator>
#include <string>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/SemisymbFreqPage.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/analysis/SemisymbTimePage.h"
#include "vexdesk/analysis/TextEdits.h"
#include "vexdesk/analysis/TransformPage.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {
namespace {

// Reads the file in binary mode, so line ends arrive as they are on disk and text positions match
// the file. A file that cannot be opened gives an empty string.
std::string Example(const char* name)
{
    std::ifstream in(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives null when the page has no such control or the control is not a button, so a wrong id ends
// in a null pointer at the caller.
QAbstractButton* Button(const platform::CDialogForm& page, int id)
{
    return qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
}

// The widgets show the page state, and only the user's clicks and choices
// reach the handlers: a check set by the program changes nothing.
TEST(SemisymbolicSheet, PagesShowTheirStateAndHearTheUserOnly)
{
    Problem problem(Example("rlc_operator_functions.prb"));
    CSemisymbSheet sheet(nullptr, problem.problem, -2, -1);
    sheet.OnInitDialog();
    ASSERT_EQ(sheet.GetPageCount(), 3);

    CSemisymbTimePage& time = *sheet.timePage;
    auto* functions = qobject_cast<QComboBox*>(time.GetDlgItem(timepage::TransferFunctionCombo));
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->currentText().toStdString(), "FV = V.R2/E1");
    EXPECT_TRUE(Button(time, timepage::StepRadio)->isChecked());
    QAbstractButton* numerical = Button(time, timepage::NumericalCheck);
    EXPECT_TRUE(numerical->isChecked());

    // setChecked emits toggled but not clicked, so the response must keep its flag although the
    // box now looks empty. The box is then set back, so that click() really goes from checked to
    // unchecked.
    numerical->setChecked(false);
    EXPECT_TRUE(time.State().responses[0].numerical);
    numerical->setChecked(true);
    numerical->click();
    EXPECT_FALSE(time.State().responses[0].numerical);
    EXPECT_TRUE(time.State().responses[0].semisymbolic);
    EXPECT_EQ(time.State().rows[0][0], "STEP.FV");

    // A choice in the response-variable combo shows that variable's function.
    auto* variables = qobject_cast<QComboBox*>(time.GetDlgItem(timepage::ResponseVariableCombo));
    ASSERT_EQ(variables->count(), 2);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user. The
    // function combo therefore still shows FV until the signal is emitted by hand.
    variables->setCurrentIndex(1);
    EXPECT_EQ(functions->currentText().toStdString(), "FV = V.R2/E1");
    emit variables->activated(1);
    EXPECT_EQ(functions->currentText().toStdString(), "FI = I.L1/E1");
    EXPECT_EQ(time.State().rows[0][0], "STEP.FI");

    // The frequency page: the user's row and form.
    CSemisymbFreqPage& freq = *sheet.freqPage;
    auto* list = freq.findChild<CTreeListCtrl*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    list->SelectItem(list->Model().GetItemByIndex(1), -1, false, true);
    EXPECT_EQ(freq.State().current, 1);
    EXPECT_TRUE(Button(freq, 1040)->isChecked());
    // FI already has box 1040, bit 1. Box 1045 adds bit 6, so the mask becomes 0x02 + 0x40 = 0x42.
    Button(freq, 1045)->click();
    EXPECT_EQ(freq.State().MaskOf("FI"), 0x42);

    AnalysisSheetData all;
    sheet.GetData(all);
    EXPECT_EQ(all.functions.transforms.size(), 2u);
    EXPECT_EQ(all.responses.rows, (std::vector<std::string>{"STEP.FI", "FI"}));
    EXPECT_EQ(all.characteristics.rows, (std::vector<std::string>{"FV", "FI"}));
}

// A transform renamed on the transforms page keeps its time responses and
// frequency forms under the new name, whether or not their pages are visited
// again, and the rewritten text reads back without a message.
TEST(SemisymbolicSheet, RenamedTransformKeepsItsResponsesAndForms)
{
    const std::string text = Example("rlc_operator_functions.prb");
    Problem problem(text);
    // A new sheet is built for each pass, so the rename of the first pass does not carry over to
    // the second; the parsed problem is shared by both.
    for (const bool visited : {false, true}) {
        SCOPED_TRACE(visited ? "pages visited again" : "OK at once");
        CSemisymbSheet sheet(nullptr, problem.problem, -2, -1);
        sheet.OnInitDialog();
        auto* name = qobject_cast<QLineEdit*>(sheet.functionsPage->GetDlgItem(transformctl::Name));
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(name->text().toStdString(), "FV");
        // Typed a character at a time, through names that are no identifier.
        name->clear();
        // setText emits textChanged each time, so the page passes through an empty name, N and NE
        // before NEW. Responses and forms must hold on to the transform through all of them.
        for (const char* typed : {"N", "NE", "NEW"})
            name->setText(typed);
        if (visited) {
            sheet.timePage->OnChildActivate();
            sheet.freqPage->OnChildActivate();
            EXPECT_EQ(sheet.timePage->State().rows[0][0], "STEP.NEW");
            EXPECT_EQ(sheet.freqPage->State().rows, (std::vector<std::string>{"NEW", "FI"}));
        }

        AnalysisSheetData data;
        sheet.GetData(data);
        EXPECT_EQ(data.responses.rows, (std::vector<std::string>{"STEP.NEW", "FI"}));
        EXPECT_EQ(data.characteristics.rows, (std::vector<std::string>{"NEW", "FI"}));
        // The edits must start from the very text the problem was parsed from, since the positions
        // in the parsed problem refer to it. The rewrite records its changes there, and Build then
        // produces the new text.
        CTextEdits edits(text);
        std::string out;
        ASSERT_TRUE(RewriteSemisymbolicGroup(edits, *problem.problem, data.functions, data.responses,
                                             data.characteristics));
        ASSERT_TRUE(edits.Build(out));
        EXPECT_NE(out.find("STEP.NEW, FI"), std::string::npos) << out;
        EXPECT_NE(out.find("MOD.NEW, DEG.NEW, DB.FI"), std::string::npos) << out;
        EXPECT_EQ(Codes(Problem(out).System()), std::vector<int>{}) << out;
    }
}

}  // namespace
}  // namespace vexdesk
