/*
 * Lets the user type the minimum and maximum of each plot variable into a list and puts the result
 * into the view's current zoom level. CPlotView::CustomRanges holds the plots, copies the level
 * into the dialog's entries and runs it; OnInitDialog makes one row per entry, and OnRowEdited
 * takes edits into that copy. Only an OK carries entries back to the level, so the copy must be
 * filled before DoModal.
 */
#include "vexdesk/plot/PlotCustomRangesDlg.h"

#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotAxis.h"
#include "vexdesk/plot/core/PlotLayout.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <mutex>

namespace vexdesk {

namespace {

// Each dialog calls this, yet the table is registered once; the entries are static, so they
// outlive the call.
void RegisterPlotCustomRangesDlgStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {3082, "Max. Value"},
        {3083, "Min. Value"},
        {3084, "Variable"},
    };
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

platform::DialogTemplate RangesTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate dialog;
    dialog.id = 356;
    dialog.caption = "Plot - Custom Ranges";
    dialog.useCoordinates = true;
    dialog.width = 260;
    dialog.height = 180;
    dialog.items = {
        {CPlotCustomRangesDlg::RangeList, ControlKind::ListBox, "", 7, 7, 246, 146},
        {CPlotCustomRangesDlg::CloseButton, ControlKind::DefaultButton, "Close", 95, 160, 50, 14},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 149, 160, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 203, 160, 50, 14},
    };
    return dialog;
}

}  // namespace

CPlotCustomRangesDlg::CPlotCustomRangesDlg(const CPlot* plot, QWidget* parent)
    : platform::CDialog(RangesTemplate(), parent), m_plot(plot)
{
    // Must precede OnInitDialog, which loads the column titles by these ids.
    RegisterPlotCustomRangesDlgStrings();
    setWindowTitle(QString::fromStdString(Template().caption));
}

CPlotCustomRangesDlg::~CPlotCustomRangesDlg() = default;

bool CPlotCustomRangesDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    m_list = new CTreeListCtrl(this);
    m_list->CreateFromPlaceholder(GetDlgItem(RangeList), TLS_HEADER | TLS_EDITCOLUMN1 | TLS_EDITCOLUMN2,
                                  "Layout\\HeaderTabs\\PlotCustomRangesDlg");
    ReplaceControl(RangeList, m_list);
    m_list->AddColumnRelative(utils::LoadStringResource(3084), 0.33);
    m_list->AddColumnRelative(utils::LoadStringResource(3083), 0.33);
    m_list->AddColumnRelative(utils::LoadStringResource(3082), 0);
    // Rows are made once, here. The item data is the index into entries, by which OnRowEdited
    // finds the entry again.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Without a plot or a variable the row still appears, with an empty name.
        const PlotVariable* variable = m_plot ? m_plot->VariableAt(static_cast<int>(i)) : nullptr;
        const std::string min = RangeValueText(entries[i].min);
        const std::string max = RangeValueText(entries[i].max);
        m_list->AppendItem(TreeListNewItemWithData(static_cast<std::int32_t>(i), variable ? variable->name : "",
                                                   min.c_str(), max.c_str()));
    }
    connect(m_list, &CTreeListCtrl::cellChanged, this, [this](int, CTreeListItem* row) { OnRowEdited(row); });
    m_list->show();
    return true;
}

void CPlotCustomRangesDlg::OnRowEdited(CTreeListItem* row)
{
    // Item data that is negative or past the end belongs to no entry.
    if (!row || row->itemData < 0 || static_cast<std::size_t>(row->itemData) >= entries.size())
        return;
    RangeEntry& entry = entries[static_cast<std::size_t>(row->itemData)];
    ApplyRangeTexts(entry, row->GetColumnText(1), row->GetColumnText(2));
    // Written back from the entry, not from the typed text, so the row shows what was really
    // taken.
    row->SetColumnText(1, RangeValueText(entry.min));
    row->SetColumnText(2, RangeValueText(entry.max));
    m_list->RedrawItem(row);
}

void CPlotCustomRangesDlg::OnButton(int id)
{
    // Close has its own id and must end the dialog as OK, or CustomRanges would discard the edits.
    if (id == CloseButton) {
        OnOK();
        return;
    }
    platform::CDialog::OnButton(id);
}

void CPlotView::CustomRanges()
{
    CPlots* plots = AcquirePlots();
    if (!plots)
        return;
    if (PlotViewState* state = ActiveState()) {
        CPlotCustomRangesDlg dialog(state->plot, this);
        dialog.entries = state->CurrentLevel();
        // The plots stay held while the dialog runs.
        if (dialog.DoModal() == platform::IDOK) {
            // Fetched anew after the dialog; the loop ends at the shorter of the two lists.
            ZoomLevel& level = state->CurrentLevel();
            for (std::size_t i = 0; i < dialog.entries.size() && i < level.size(); ++i) {
                // Entries not marked custom leave the level's range as it is.
                if (!dialog.entries[i].custom)
                    continue;
                PlotRange range{dialog.entries[i].min, dialog.entries[i].max};
                NormalizeRange(range);
                level[i] = {range.min, range.max, true};
            }
            InvalidatePlot();
        }
    }
    // Reached with or without an active state. The dialog, which points into the plots, is already
    // destroyed.
    ReleasePlots(plots);
}

void CPlotCustomRangesDlg::OnHelp()
{
    GetPlotServices().ShowDialogHelp(TemplateId());
}

}  // namespace vexdesk
