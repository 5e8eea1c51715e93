#pragma once

#include <vector>

#include "language/ParseResults.h"
#include "platform/Dialog.h"
#include "vexdesk/analysis/AnalysisData.h"

namespace vexdesk {

class CTreeListCtrl;
class CTreeListItem;

// "Initial State": the initial values of the state variables that the INIT
// of an operator-functions analysis assigns, edited in place in a tree. It
// works on its own copy; the caller takes the entries back after OK.
class CSemisymbInitDlg : public platform::CDialog {
    Q_OBJECT
public:
    CSemisymbInitDlg(const CProblemInfo& problem, const std::vector<InitialValueEntry>* entries,
                     QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // OK keeps the dialog open at a value that would not read back.
    void DoDataExchange(platform::CDataExchange& dx) override;
    // A "Value" cell was edited.
    void OnCellChanged(CTreeListItem* row);
    CTreeListCtrl* Tree() const noexcept { return m_tree; }

    std::vector<InitialValueEntry> entries;

private:
    const CProblemInfo& m_problem;
    CTreeListCtrl* m_tree = nullptr;
};

}  // namespace vexdesk
