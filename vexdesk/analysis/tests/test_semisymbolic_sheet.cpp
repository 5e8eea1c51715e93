#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>

#include <fstream>
#include <iterator>
#include <string>

#include "language/SectionCommands.h"
#include "language/tests/ParserTestSupport.h"
#include "vexdesk/analysis/SemisymbFreqPage.h"
#include "vexdesk/analysis/SemisymbSheet.h"
#include "vexdesk/analysis/SemisymbTimePage.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {
namespace {

std::string Example(const char* name)
{
    std::ifstream in(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
    Button(freq, 1045)->click();
    EXPECT_EQ(freq.State().MaskOf("FI"), 0x42);

    AnalysisSheetData all;
    sheet.GetData(all);
    EXPECT_EQ(all.functions.transforms.size(), 2u);
    EXPECT_EQ(all.responses.rows, (std::vector<std::string>{"STEP.FI", "FI"}));
    EXPECT_EQ(all.characteristics.rows, (std::vector<std::string>{"FV", "FI"}));
}

}  // namespace
}  // namespace vexdesk
