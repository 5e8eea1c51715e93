#pragma once

#include "platform/Dialog.h"
#include "vexdesk/plot/core/PlotViewState.h"

namespace vexdesk {

class CTreeListCtrl;
class CTreeListItem;

// "Plot - Custom Ranges": the minimum and maximum shown for every variable
// of a plot, edited in place in a list.
class CPlotCustomRangesDlg : public platform::CDialog {
    Q_OBJECT
public:
    // The guide's page of the dialog.
    void OnHelp() override;
    enum : int { RangeList = 1188, CloseButton = 8 };
    CPlotCustomRangesDlg(const CPlot* plot, QWidget* parent = nullptr);
    ~CPlotCustomRangesDlg() override;

    bool OnInitDialog() override;
    CTreeListCtrl* List() const noexcept { return m_list; }
    // Takes the edited texts of the row into its entry and shows them again.
    void OnRowEdited(CTreeListItem* row);

    // One per global variable index; filled by the opener.
    ZoomLevel entries;

protected:
    void OnButton(int id) override;

private:
    const CPlot* m_plot;
    CTreeListCtrl* m_list = nullptr;
};

}  // namespace vexdesk
