/*
 * Runs analysis sheets built from small test pages and checks which pages are initialised and in
 * what order, what OK and Cancel leave in the caller's data, and how a sheet is reached by its
 * kind. The pages write their ids into an order vector that the test owns, so it has to outlive
 * the sheet. OK or Cancel is queued on a zero timer before Run, because Run comes back only once
 * the sheet has been closed.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "language/tests/ParserTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/AnalysisStrings.h"

namespace vexdesk {
namespace {

platform::DialogTemplate PageTemplate(int id, const char* caption)
{
    return {id, caption, {{100, platform::ControlKind::Edit, "", 5, 5, 60, 12, true}}};
}

// Loads a number when initialised; its exchange fails on a bad one.
class CCountPage : public CAnalysisPage {
public:
    CCountPage(int id, CAnalysisSheet* sheet, std::vector<int>& order)
        : CAnalysisPage(PageTemplate(id, "Page"), sheet), m_order(order), m_id(id)
    {
    }
    bool OnInitDialog() override
    {
        m_order.push_back(m_id);
        // With position 10, page 1 loads 11 and page 3 loads 13, the two numbers the first test
        // finds again after OK.
        count = GetPosition() + m_id;
        return CAnalysisPage::OnInitDialog();
    }
    void DoDataExchange(platform::CDataExchange& dx) override
    {
        CAnalysisPage::DoDataExchange(dx);
        // 100 is the id of the edit in PageTemplate; the two have to change together.
        platform::DDX_Text(dx, 100, count);
    }
    int count = 0;

private:
    std::vector<int>& m_order;
    int m_id;
};

class CCountSheet : public CAnalysisSheet {
public:
    CCountSheet(const CProblemInfo* problem, int position, std::vector<int>& order, bool withHidden)
        : CAnalysisSheet(analysisstr::NonlinearCaption, nullptr, problem, position)
    {
        for (int id : {1, 2, 3})
            pages.push_back(new CCountPage(id, this, order));
        hidden = new CCountPage(9, this, order);
        for (CCountPage* page : pages)
            AddPage(page);
        // This page never goes through AddPage, so it gets the sheet as its Qt parent and is
        // deleted with it. Both tests pass false.
        if (!withHidden)
            hidden->setParent(this);
    }
    void GetData(AnalysisSheetData& data) const override
    {
        // Harmonics and samples only carry the counts of the first and third page out of the
        // sheet. The members are read, not the edits, so the pages must have taken their values
        // before.
        data.nonlinear.analysis.harmonics = pages[0]->count;
        data.nonlinear.analysis.samples = pages[2]->count;
    }
    std::vector<CCountPage*> pages;
    CCountPage* hidden;
};

TEST(AnalysisSheet, OpeningInitialisesEveryShownPageAndOkWritesWhatTheyLoaded)
{
    Problem problem("*SYSTEM;\r\nR1 1 = 1;\r\n*END;\r\n");
    std::vector<int> order;
    CCountSheet sheet(problem.problem, 10, order, false);
    QTimer::singleShot(0, &sheet, [&] {
        EXPECT_TRUE(sheet.IsInitialised());
        sheet.OnOK();
    });
    AnalysisSheetData data;
    EXPECT_TRUE(sheet.Run(data));
    // Pages 1 to n-1, then page 0; the page not added is never read.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(data.nonlinear.analysis.harmonics, 11);
    EXPECT_EQ(data.nonlinear.analysis.samples, 13);
    EXPECT_FALSE(sheet.hidden->IsInitialised());
    EXPECT_EQ(sheet.pages[1]->GetSystemInfo(), problem.problem->system);
}

TEST(AnalysisSheet, CancelGivesNoDataAndAPageWithoutSheetHasNoProblem)
{
    std::vector<int> order;
    CCountSheet sheet(nullptr, 0, order, false);
    QTimer::singleShot(0, &sheet, [&] { sheet.reject(); });
    AnalysisSheetData data;
    // The 4 is a marker: a cancelled sheet that still wrote its data would replace it.
    data.nonlinear.analysis.harmonics = 4;
    EXPECT_FALSE(sheet.Run(data));
    EXPECT_EQ(data.nonlinear.analysis.harmonics, 4);

    CCountPage alone(5, nullptr, order);
    EXPECT_EQ(alone.GetProblemInfo(), nullptr);
    EXPECT_EQ(alone.GetSystemInfo(), nullptr);
    EXPECT_EQ(alone.GetPosition(), 0);
}

TEST(AnalysisSheet, SheetsAreReachedByKindAndCanBeScripted)
{
    Problem problem("*SYSTEM;\r\nR1 1 = 1;\r\n*END;\r\n");
    // Registering hands back the runner that was there before. It is put back at the end, so tests
    // that run later find the kind as it was.
    const AnalysisSheetRunner before =
        RegisterAnalysisSheet(3, [](QWidget*, const CProblemInfo&, int kind, int position, AnalysisSheetData& data) {
            // Packs both arguments into one number: kind 3 at position 7 gives 307, so a swapped
            // or lost argument shows.
            data.responses.points = kind * 100 + position;
            return true;
        });
    EXPECT_TRUE(HasAnalysisSheet(3));
    AnalysisSheetData data;
    EXPECT_TRUE(RunAnalysisSheet(nullptr, *problem.problem, 3, 7, data));
    EXPECT_EQ(data.responses.points, 307);
    EXPECT_FALSE(RunAnalysisSheet(nullptr, *problem.problem, 77, 0, data));
    RegisterAnalysisSheet(3, before);
    // The earlier runner may be empty, in which case the kind must be unknown again.
    EXPECT_EQ(HasAnalysisSheet(3), static_cast<bool>(before));
}

}  // namespace
}  // namespace vexdesk
