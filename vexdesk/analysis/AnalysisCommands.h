#pragma once

#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "vexdesk/ui/CSDialog.h"

class QWidget;

// The analysis set-up commands of a problem view: find the analysis, run its
// sheet on the problem's parse and put the rewritten text into the document
// as one undo step.

namespace vexdesk {

class CProblemDoc;
class CProblemView;
class CTextEdits;
class CTreeListCtrl;

// A row of the list of analyses: the RUN's position, the section keyword and
// the RUN's comment, or "Analysis #n" counted over the rows listed.
struct AnalysisListRow {
    int position = -1;
    std::string type;
    std::string description;
};
// The RUN commands whose section passes the filter (-1 every section, 19 the
// semisymbolic ones, 0-4 one kind), in text order.
std::vector<AnalysisListRow> ListAnalyses(const CProblemInfo& problem, int filter);

// "List of Analyses": the analyses passing a filter; OK takes the selected
// one, "Add new" a new analysis of a kind whose sheet exists.
class CAnalysisSelectDlg : public CCSDialog {
    Q_OBJECT
public:
    CAnalysisSelectDlg(QWidget* parent, const CProblemInfo& problem, int filter);

    bool OnInitDialog() override;
    void OnOK() override;
    // Ends with OK for a new analysis of the section kind (0-4).
    void ChooseNew(int kind);
    // The kinds "Add new" offers, in menu order.
    static std::vector<int> NewKinds();

    int GetPosition() const noexcept { return m_position; }
    int GetKind() const noexcept { return m_kind; }
    CTreeListCtrl* Tree() const noexcept { return m_tree; }

protected:
    void OnButton(int id) override;

private:
    CTreeListCtrl* m_tree = nullptr;
    const CProblemInfo& m_problem;
    int m_position = -1;
    int m_kind;
};

// How editing one analysis ended.
enum class AnalysisEdit { Cancelled, Rewritten, Failed };

// Runs the sheet of the kind (0, 1, 2-4, 19) on sheetProblem and, after OK,
// records the rewrite of the analysis at the position of problem (whose text
// the edits hold). Failed: an edit could not be recorded.
AnalysisEdit EditAnalysis(QWidget* parent, CTextEdits& edits, const CProblemInfo& sheetProblem,
                          const CProblemInfo& problem, int kind, int position);

// The commands 6001, 6003, 6002 and 6005 with the kinds -1, 0, 1 and 19.
void OnAnalysisCommand(CProblemView& view, int kind);
// The same on a problem text that has no window: the sheets over the parent,
// showing the sheet problem when given, else the document's own parse.
void OnAnalysisCommand(CProblemDoc& document, QWidget& parent, const CProblemInfo* sheetProblem, int kind);
// Enabled once the sheet of the kind exists (for the list: any sheet), and
// never while the text is read-only.
bool IsAnalysisCommandEnabled(CProblemView& view, int kind);

}  // namespace vexdesk
