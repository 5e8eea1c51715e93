#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "language/ParseResults.h"
#include "vexdesk/analysis/AnalysisData.h"
#include "vexdesk/ui/CSDialog.h"

class QWidget;

namespace vexdesk {
class CTreeListCtrl;
}

// The property sheets of the analyses and the one way the set-up reaches
// them: by the kind of analysis, the parsed problem and the analysis
// position, giving the pages' data or Cancel.

namespace vexdesk {

class CAnalysisSheet;

// Every page of an analysis sheet. A page keeps its own data, loads it from
// the sheet's problem when it is initialised and is read after OK.
class CAnalysisPage : public CCSPropertyPage {
    Q_OBJECT
public:
    // A page made without a sheet has no problem and no system.
    CAnalysisPage(platform::DialogTemplate dialogTemplate, CAnalysisSheet* sheet);

    CAnalysisSheet* GetSheet() const noexcept { return m_sheet; }
    const CProblemInfo* GetProblemInfo() const;
    // The problem's "#main" system.
    CSystemInfo* GetSystemInfo() const;
    // The analysis position of the sheet; 0 without one.
    int GetPosition() const;

    // Field checks resolve identifiers in the problem's system, undefined
    // ones not tolerated. Every page's exchange calls this first.
    void DoDataExchange(platform::CDataExchange& dx) override;

private:
    CAnalysisSheet* m_sheet;
};

// What the pages of any sheet hand to the rewrite; a sheet fills the part of
// its kind.
struct AnalysisSheetData {
    NonlinearSheetData nonlinear;
    AcSheetData ac;
    OperatorFunctionsData functions;
    TimeResponsesData responses;
    FrequencyCharacteristicsData characteristics;
};

// A modal sheet over a parsed problem (not owned; the caller keeps it alive)
// at an analysis position: the RUN of the analysis, the command count for a
// new one, -2 for the semisymbolic group. No Apply button. When it opens
// every shown page is initialised (loading its data): pages 1 to n-1, then
// page 0, so OK writes what they loaded even when never visited.
class CAnalysisSheet : public CCSPropertySheet {
    Q_OBJECT
public:
    CAnalysisSheet(unsigned captionId, QWidget* parent, const CProblemInfo* problem, int position);

    const CProblemInfo* GetProblemInfo() const noexcept { return m_problem; }
    int GetPosition() const noexcept { return m_position; }
    bool IsInitialised() const noexcept { return m_initialised; }

    // Initialises the shown pages (also done when the sheet is shown); true.
    virtual bool OnInitDialog();
    // After OK: the pages' data into the part of the sheet's kind.
    virtual void GetData(AnalysisSheetData& /*data*/) const {}

    // Runs the sheet; true when it ended with OK and still exists, the data
    // then filled.
    bool Run(AnalysisSheetData& data);

protected:
    void showEvent(QShowEvent* event) override;

private:
    const CProblemInfo* m_problem;
    int m_position;
    bool m_initialised = false;
};

// Gives a tree list of a page or dialog its size in dialog units as its
// smallest size and the columns their shares of that width (the last one
// takes what is left), before it first shows.
void SizeTreeColumns(CTreeListCtrl& tree, const std::vector<std::pair<std::string, double>>& columns, int widthDu,
                     int heightDu);

// The kind of the sheet of the semisymbolic analyses together.
inline constexpr int SemisymbolicGroupKind = 19;

// Opens the sheet of the kind (0 nonlinear, 1 numerical frequency, 2-4 one
// semisymbolic kind, 19 the semisymbolic group) on the problem at the
// position; false on Cancel.
using AnalysisSheetRunner =
    std::function<bool(QWidget* parent, const CProblemInfo& problem, int kind, int position, AnalysisSheetData& data)>;
// Installs the sheet of a kind (null removes it); returns the one before,
// so tests can put a scripted one in its place and restore it.
AnalysisSheetRunner RegisterAnalysisSheet(int kind, AnalysisSheetRunner runner);
bool HasAnalysisSheet(int kind);
// False on Cancel and for a kind without a sheet.
bool RunAnalysisSheet(QWidget* parent, const CProblemInfo& problem, int kind, int position, AnalysisSheetData& data);

}  // namespace vexdesk
