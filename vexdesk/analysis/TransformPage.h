#pragma once

#include <string>

#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/TransformList.h"

namespace vexdesk {

class CDropDownEdit;
class CTreeListCtrl;
class CTreeListItem;

// "Response Transforms": the transforms the TRAN command defines, each shown
// in the fields when its row is selected and written back at every change,
// and the initial states of the INIT command.
class CSemisymbFunctionsPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CSemisymbFunctionsPage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

    void OnTreeSelChange(CTreeListItem* item);
    void OnTransformKindChange();
    void UpdateCurrentTransform();
    void OnNewTransform();
    void OnRemoveTransform();
    void OnOpenInitialStates();
    void ShowInitialStates();
    void SetTransformRow(CTreeListItem* row, std::size_t index);
    void SelectTransformKind(int id);

    const CTransformList& Transforms() const noexcept { return m_list; }
    CTransformList& Transforms() noexcept { return m_list; }
    CTreeListCtrl* Tree() const noexcept { return m_tree; }

    bool addCoefficients = false;
    std::string transformName;
    std::string responseText;
    std::string sourceText;
    int transformKind = -1;

protected:
    void OnButton(int id) override;

private:
    // The index of the current row in the list; the list's size when none.
    std::size_t CurrentIndex() const;
    CTreeListItem* RowAt(std::size_t index) const;
    void SelectRow(std::size_t index);

    CTransformList m_list;
    CDropDownEdit* m_responseEdit = nullptr;
    CDropDownEdit* m_sourceEdit = nullptr;
    CTreeListCtrl* m_tree = nullptr;
    bool m_filling = false;
    // Set while the exchange runs again for an incomplete transform; the
    // page's own, and reset on every way out of that run.
    bool m_nestedCheck = false;
};

}  // namespace vexdesk
