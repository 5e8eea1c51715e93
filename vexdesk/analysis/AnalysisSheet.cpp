/*
 * Gives pages access to the problem of their sheet, runs a sheet modally, and keeps the table
 * through which a sheet is opened by its analysis kind. RunAnalysisSheet finds the runner
 * registered for the kind and passes the request on. CAnalysisSheet::Run shows a sheet, whose
 * pages are initialised before it becomes visible, and reads their data back only after OK. The
 * runner table is shared by the whole process and has no lock, so its users must not call in from
 * several threads at once.
 */
#include "vexdesk/analysis/AnalysisSheet.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

#include <map>

#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

CAnalysisPage::CAnalysisPage(platform::DialogTemplate dialogTemplate, CAnalysisSheet* sheet)
    : CCSPropertyPage(std::move(dialogTemplate)), m_sheet(sheet)
{
}

const CProblemInfo* CAnalysisPage::GetProblemInfo() const
{
    return m_sheet ? m_sheet->GetProblemInfo() : nullptr;
}

// Null when the page has no sheet or the sheet has no problem, so callers must test the result.
CSystemInfo* CAnalysisPage::GetSystemInfo() const
{
    const CProblemInfo* problem = GetProblemInfo();
    return problem ? problem->system : nullptr;
}

int CAnalysisPage::GetPosition() const
{
    return m_sheet ? m_sheet->GetPosition() : 0;
}

void CAnalysisPage::DoDataExchange(platform::CDataExchange& /*dx*/)
{
    if (m_sheet)
        SetValidationContext(GetSystemInfo(), false);
}

CAnalysisSheet::CAnalysisSheet(unsigned captionId, QWidget* parent, const CProblemInfo* problem, int position)
    : CCSPropertySheet(AnalysisString(captionId), parent), m_problem(problem), m_position(position)
{
    EnableContextHelp();
    // Every page's tab in sight: the sheet is as wide as its tabs.
    Tabs()->setUsesScrollButtons(false);
}

// Safe to call again: once m_initialised is set the pages are not walked a second time. With a
// single page the loop does nothing and only page 0 is initialised.
bool CAnalysisSheet::OnInitDialog()
{
    if (m_initialised)
        return true;
    const int count = GetPageCount();
    for (int index = 1; index < count; ++index)
        if (platform::CPropertyPage* page = GetPage(index))
            page->EnsureInitialised();
    if (platform::CPropertyPage* page = GetPage(0))
        page->EnsureInitialised();
    m_initialised = true;
    return true;
}

void CAnalysisSheet::showEvent(QShowEvent* event)
{
    // Must come before the base handler, so the pages hold their data when the sheet appears.
    // Showing a hidden sheet again does not repeat it.
    OnInitDialog();
    CCSPropertySheet::showEvent(event);
}

bool CAnalysisSheet::Run(AnalysisSheetData& data)
{
    // DoModal runs a nested event loop in which the sheet can be destroyed, for instance along
    // with its parent. The QPointer then turns null; it is tested first because reading data
    // through a deleted sheet would be undefined. On false, data is left as it was.
    const QPointer<CAnalysisSheet> alive(this);
    const int result = DoModal();
    if (!alive || result != platform::IDOK)
        return false;
    GetData(data);
    return true;
}

void SizeTreeColumns(CTreeListCtrl& tree, const std::vector<std::pair<std::string, double>>& columns, int widthDu,
                     int heightDu)
{
    // Dialog units: a quarter of the average character width, an eighth of
    // the line height.
    const QFontMetrics metrics(tree.font());
    // Multiplying before dividing keeps the fraction: 200 units at an average character width of 7
    // give 200 * 7 / 4 = 350 pixels, while 7 / 4 taken first would give only 200.
    const int width = widthDu * metrics.averageCharWidth() / 4;
    tree.setMinimumSize(width, heightDu * metrics.height() / 8);
    // A share too narrow for its header text grows to fit it; the last
    // column, which takes the rest, gives the room.
    // Measured unrounded, as eliding measures it.
    const QFontMetricsF header(tree.parentWidget() ? tree.parentWidget()->font() : tree.font());
    for (const auto& [title, fraction] : columns) {
        const int titleWidth = static_cast<int>(std::ceil(header.horizontalAdvance(QString::fromStdString(title)))) +
                               2 * CTreeListCtrl::HeaderTextInset;
        // With a width of 350 and a share of 0.2 the column asks for 70 pixels; a title measuring
        // 80.3 rounds up to 81 plus both insets and wins.
        tree.AddColumn(title, std::max(static_cast<int>(std::lround(width * fraction)), titleWidth));
    }
}

namespace {

// A function-local static is built on first use, so a runner can be registered during static
// initialisation whatever the order of the source files.
std::map<int, AnalysisSheetRunner>& Runners()
{
    static std::map<int, AnalysisSheetRunner> runners;
    return runners;
}

}  // namespace

// The old entry is taken out first, and a null runner is not stored. The table thus holds no empty
// function, and having an entry means the kind can be run.
AnalysisSheetRunner RegisterAnalysisSheet(int kind, AnalysisSheetRunner runner)
{
    auto& runners = Runners();
    AnalysisSheetRunner before;
    if (auto found = runners.find(kind); found != runners.end()) {
        before = std::move(found->second);
        runners.erase(found);
    }
    if (runner)
        runners[kind] = std::move(runner);
    return before;
}

bool HasAnalysisSheet(int kind)
{
    return Runners().contains(kind);
}

// False does not tell a cancelled sheet from a kind without a runner; HasAnalysisSheet tells them
// apart beforehand.
bool RunAnalysisSheet(QWidget* parent, const CProblemInfo& problem, int kind, int position, AnalysisSheetData& data)
{
    auto found = Runners().find(kind);
    if (found == Runners().end())
        return false;
    // A copy: the runner may register another while it runs.
    const AnalysisSheetRunner runner = found->second;
    return runner(parent, problem, kind, position, data);
}

}  // namespace vexdesk
