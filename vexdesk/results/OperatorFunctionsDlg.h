#pragma once

#include "platform/Dialog.h"
#include "vexdesk/results/core/ResultAnalyses.h"

#include <map>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace vexdesk {

class CTreeListCtrl;

// "Semisymbolic Results": the analyses of a listing as a tree; for an
// operator function its roots (or polynomial coefficients) and gain, for a
// time form its text; copies the functions under the selection to the
// clipboard as MATLAB assignments.
class COperatorFunctionsDlg : public platform::CDialog {
    Q_OBJECT
public:
    // Null analyses show an empty tree.
    explicit COperatorFunctionsDlg(const ResultAnalyses* analyses = nullptr, QWidget* parent = nullptr);
    ~COperatorFunctionsDlg() override;

    void SetHeading(const std::string& heading) { m_heading = heading; }
    // 0 roots, 1 coefficients; -1 until set.
    void SetChoice(int choice) { m_choice = choice; }
    int GetChoice() const noexcept { return m_choice; }

    bool OnInitDialog() override;
    // Fills the result list and the gain, or the form's text, for the
    // selected tree item.
    void ShowSelection();
    // The operator functions under the selected item, depth first.
    std::vector<const COperatorFunction*> Collect() const;
    void OnCopyToClipboard();

    QTreeWidget* Tree() const noexcept { return m_tree; }
    CTreeListCtrl* ResultList() const noexcept { return m_list; }

protected:
    void OnButton(int id) override;

private:
    static platform::DialogTemplate Template();
    void Collect(const QTreeWidgetItem* item, std::vector<const COperatorFunction*>& functions) const;

    const ResultAnalyses* m_analyses;
    std::string m_heading;
    int m_choice = -1;
    QTreeWidget* m_tree = nullptr;
    CTreeListCtrl* m_list = nullptr;
    std::map<const QTreeWidgetItem*, const CAnalysisItem*> m_items;
};

}  // namespace vexdesk
