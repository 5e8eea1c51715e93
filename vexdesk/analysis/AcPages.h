#pragma once

#include "vexdesk/analysis/AcFrequency.h"
#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/OutputSelection.h"

namespace vexdesk {

class CTreeListCtrl;
class CTreeListItem;

// "Desired Variables" of the numerical frequency analysis: a tree of the
// variables, and six output forms checked for the current row.
class CAcOutputPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CAcOutputPage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    void OnTreeSelChange(CTreeListItem* item);
    // A form box (code 5-10) was clicked into the state.
    void OnFormCheck(int formCode, bool checked);
    void EnableFormChecks(bool enable);
    void ShowFormChecks(const CTreeListItem& row);
    CTreeListCtrl* Tree() const noexcept { return m_tree; }

    OutputSelection selection;

private:
    CTreeListCtrl* m_tree = nullptr;
};

// "Frequency": a range with its scale and number of points, or a list of
// individual frequencies.
class CAcScalePage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CAcScalePage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    // Enables the controls of the chosen mode.
    void OnModeChange();

    AcScaleFields fields;
};

// "Numerical Frequency Analysis": frequency, then desired variables.
class CAcSheet : public CAnalysisSheet {
    Q_OBJECT
public:
    CAcSheet(QWidget* parent = nullptr, const CProblemInfo* problem = nullptr, int position = 0);

    void GetData(AnalysisSheetData& data) const override;

    CAcScalePage* scalePage;
    CAcOutputPage* outputPage;
};

// Makes the numerical frequency sheet the one of kind 1.
void RegisterAcSheet();

}  // namespace vexdesk
