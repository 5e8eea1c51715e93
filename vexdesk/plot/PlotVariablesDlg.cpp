/*
 * Lets the user choose, for each plot, the X variables and the curves, and import plots from a
 * listing. CPlotView::SelectVariables copies the lists of its states into CPlotSelectvarsDlg, runs
 * it and copies them back on OK; imports and removals instead change the plots at once. Curves are
 * stored by a global index that counts through the plot's own variables and then those of its
 * imported plots, while X variables are stored by group with an index local to that group.
 * FillLists sets up this numbering in the rows, and Split turns a row back into group and local
 * index. CPlotSelectImportDlg hands its choice over as an ImportedPlotRef.
 */
#include "vexdesk/plot/PlotVariablesDlg.h"

#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotDoc.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/plot/core/PlotTableReader.h"
#include "vexdesk/plot/core/PlotVariables.h"
#include "vexdesk/ui/DialogHelpers.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>

#include <mutex>
#include <strings.h>

namespace vexdesk {

namespace {

using platform::ControlKind;

void RegisterPlotVariablesDlgStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {NoTablesText, "There are no tables to be plotted in\n{}"},
    };
    static std::once_flag once;
    // The dialog's constructor calls this each time, and call_once keeps the table from being
    // registered again.
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

// The two list boxes are placeholders: OnInitDialog puts tree lists in their places under the same
// ids.
platform::DialogTemplate ImportTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = 359;
    dialog.caption = "Plot - Select Plot to Import";
    dialog.useCoordinates = true;
    dialog.width = 300;
    dialog.height = 170;
    dialog.items = {
        {-1, ControlKind::Label, "&Result tables", 7, 5, 140, 10},
        {CPlotSelectImportDlg::PlotList, ControlKind::ListBox, "", 7, 17, 140, 126},
        {-1, ControlKind::Label, "&Independent variable", 153, 5, 140, 10},
        {CPlotSelectImportDlg::VariableList, ControlKind::ListBox, "", 153, 17, 140, 126},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 135, 150, 50, 14},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 189, 150, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 243, 150, 50, 14},
    };
    return dialog;
}

platform::DialogTemplate SelectvarsTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = 360;
    dialog.caption = "Plot - Select Variables";
    dialog.useCoordinates = true;
    dialog.width = 230;
    dialog.height = 230;
    using D = CPlotSelectvarsDlg;
    dialog.items = {
        {-1, ControlKind::Label, "&Result table", 7, 5, 216, 10},
        {D::TableCombo, ControlKind::DropDownList, "", 7, 16, 216, 14},
        {-1, ControlKind::Label, "&Independent variable", 7, 34, 216, 10},
        {D::IndependentCombo, ControlKind::DropDownList, "", 7, 45, 216, 14},
        {-1, ControlKind::Label, "&Dependent variables", 7, 63, 216, 10},
        {D::VariableList, ControlKind::ListBox, "", 7, 74, 216, 128},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 7, 209, 50, 14},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 62, 209, 50, 14},
        {D::ImportButton, ControlKind::Button, "Im&port", 117, 209, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 173, 209, 50, 14},
    };
    return dialog;
}

// Builds a one-column tree list from the placeholder control with this id. The caller must then
// pass it to ReplaceControl under that id. The owner is the Qt parent and deletes it.
CTreeListCtrl* MakeList(platform::CDialogForm& form, QWidget* owner, int id, std::uint32_t style)
{
    auto* list = new CTreeListCtrl(owner);
    list->CreateFromPlaceholder(form.GetDlgItem(id), style, {});
    list->AddColumnRelative({}, 0);
    list->show();
    return list;
}

// A missing plot counts as having no variables, which lets Split step over an import entry without
// a plot.
int Count(const CPlot* plot)
{
    return plot ? static_cast<int>(plot->variables.size()) : 0;
}

}  // namespace

CPlotSelectImportDlg::CPlotSelectImportDlg(CPlots* plots, std::string currentPath, std::string importPath,
                                           QWidget* parent)
    : platform::CDialog(ImportTemplate(), parent), m_plots(plots), m_currentPath(std::move(currentPath)),
      m_importPath(std::move(importPath))
{
    RegisterPlotVariablesDlgStrings();
}

CPlotSelectImportDlg::~CPlotSelectImportDlg() = default;

bool CPlotSelectImportDlg::OtherFile() const
{
    // Paths that differ only in case count as the same file, so its plots are not read a second
    // time.
    return strcasecmp(m_importPath.c_str(), m_currentPath.c_str()) != 0;
}

bool CPlotSelectImportDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    m_plotList = MakeList(*this, this, PlotList, 0);
    ReplaceControl(PlotList, m_plotList);
    m_variableList = MakeList(*this, this, VariableList, 0);
    ReplaceControl(VariableList, m_variableList);
    // Only another file is read here; otherwise the list shows the plots passed to the
    // constructor.
    if (!m_currentPath.empty() && OtherFile()) {
        IPlotServices& services = GetPlotServices();
        const int key = services.BeginProgress(utils::LoadStringResource(LoadingPlotText), nullptr);
        m_read = LoadPlotsFromFile(m_importPath, nullptr, [&services, key](int percent) {
            services.SetProgressPos(key, percent);
        });
        services.EndProgress(key);
        if (!m_read || m_read->empty()) {
            std::string message = utils::LoadStringResource(NoTablesText);
            utils::FormatPlaceholder(message, m_importPath);
            utils::ShowMessage(message, utils::MessageStyle::IconWarning);
            // The dialog is still being set up here, so the close is left to the event loop and
            // comes after this method has returned. Until then both lists are empty and OnOK finds
            // no selected row.
            QTimer::singleShot(0, this, [this] { EndDialog(platform::IDCANCEL); });
            return true;
        }
        // From here on the rows, ShowPlot and OnOK work on the plots just read. m_read keeps them
        // alive for as long as the dialog exists.
        m_plots = m_read.get();
    }
    for (std::size_t i = 0; m_plots && i < m_plots->size(); ++i)
        m_plotList->AppendItem(TreeListNewItemWithData(static_cast<std::int32_t>(i), TableName(*(*m_plots)[i])));
    connect(m_plotList, &CTreeListCtrl::selChange, this, [this](int, CTreeListItem* row) {
        if (row)
            ShowPlot(row->itemData);
    });
    connect(m_variableList, &CTreeListCtrl::doubleClicked, this, [this](int, CTreeListItem*) { OnOK(); });
    // The first plot's variables are listed by a direct call, so they appear whether or not
    // SelectItem raises selChange.
    if (CTreeListItem* first = m_plotList->GetRootItem()->firstChild) {
        m_plotList->SelectItem(first, 0, false, false);
        ShowPlot(0);
    }
    return true;
}

void CPlotSelectImportDlg::ShowPlot(int index)
{
    // The list is cleared before the index is checked, so a bad index leaves it empty and no
    // variable of the former plot can be picked. For a good index the first variable is selected,
    // so OK works without a further click.
    m_variableList->DeleteAllItems();
    if (!m_plots || index < 0 || static_cast<std::size_t>(index) >= m_plots->size())
        return;
    const CPlot& plot = *(*m_plots)[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < plot.variables.size(); ++i)
        m_variableList->AppendItem(TreeListNewItemWithData(static_cast<std::int32_t>(i), plot.variables[i]->name));
    if (CTreeListItem* first = m_variableList->GetRootItem()->firstChild)
        m_variableList->SelectItem(first, 0, false, false);
}

void CPlotSelectImportDlg::OnOK()
{
    // Both a plot and a variable must be selected; without them OK does nothing and the dialog
    // stays open.
    const CTreeListItem* plotRow = m_plotList ? m_plotList->GetSelectedItem() : nullptr;
    const CTreeListItem* variableRow = m_variableList ? m_variableList->GetSelectedItem() : nullptr;
    if (!m_plots || !plotRow || !variableRow)
        return;
    const std::size_t index = static_cast<std::size_t>(plotRow->itemData);
    CPlot* plot = (*m_plots)[index];
    // A plot read from another file passes to the reference, which is then marked as owning it. A
    // plot from the caller's own list stays with that list, and the reference only points to it.
    const bool owned = m_read != nullptr;
    if (owned) {
        // Taken out; the rest of the file's plots go with the dialog.
        (*m_read)[index] = nullptr;
    }
    // The index is the plot's place in its file. It stays valid after the plot is taken out,
    // because the slot is set to null and not erased.
    result = std::make_unique<ImportedPlotRef>(owned, m_importPath, static_cast<std::int32_t>(index), plot);
    independentIndex = variableRow->itemData;
    accept();
}

void CPlotSelectImportDlg::OnCancel()
{
    // Clears what an earlier OK may have left, so a caller finds no reference and no index after
    // Cancel.
    result.reset();
    independentIndex = -1;
    reject();
}

// The caller fills independents, dependents and selectedPlot before the dialog runs; OnInitDialog
// shows what they hold.
CPlotSelectvarsDlg::CPlotSelectvarsDlg(CPlots* plots, std::string path,
                                       std::vector<std::unique_ptr<PlotViewState>>* states, QWidget* parent)
    : platform::CDialog(SelectvarsTemplate(), parent), m_plots(plots), m_path(std::move(path)), m_states(states)
{
}

CPlotSelectvarsDlg::~CPlotSelectvarsDlg() = default;

bool CPlotSelectvarsDlg::OnInitDialog()
{
    m_list = MakeList(*this, this, VariableList, TLS_CHECKBOXES);
    ReplaceControl(VariableList, m_list);
    auto* tables = qobject_cast<QComboBox*>(GetDlgItem(TableCombo));
    for (std::size_t i = 0; m_plots && i < m_plots->size(); ++i)
        tables->addItem(QString::fromStdString(std::to_string(i + 1) + ". " + TableName(*(*m_plots)[i])));
    // FillLists uses selectedPlot as the caller set it and writes it to the combo at its end.
    // Reading the combo first would replace the caller's choice.
    FillLists();
    connect(tables, &QComboBox::activated, this, [this] {
        // Reads the newly picked table into selectedPlot. The independent index read along with it
        // belongs to the former table, and FillLists replaces it.
        UpdateData(true);
        FillLists();
    });
    connect(qobject_cast<QComboBox*>(GetDlgItem(IndependentCombo)), &QComboBox::activated, this,
            [this] { OnIndependentChanged(); });
    connect(m_list, &CTreeListCtrl::checkChanged, this, [this](CTreeListItem* row, int) { OnRowChecked(row); });
    connect(m_list, &CTreeListCtrl::contextMenuRequested, this,
            [this](int, QPoint screenPoint) { ShowContextMenu(screenPoint); });
    return true;
}

void CPlotSelectvarsDlg::DoDataExchange(platform::CDataExchange& dx)
{
    // Both combo boxes are exchanged together, so a write to the dialog needs both members up to
    // date, and a read overwrites both.
    platform::DDX_CBIndex(dx, TableCombo, selectedPlot);
    platform::DDX_CBIndex(dx, IndependentCombo, selectedIndependent);
}

void CPlotSelectvarsDlg::FillLists()
{
    m_list->DeleteAllItems();
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IndependentCombo));
    combo->clear();
    // With no valid plot the lists stay empty and the members are still written out.
    if (!m_plots || selectedPlot < 0 || static_cast<std::size_t>(selectedPlot) >= m_plots->size()) {
        UpdateData(false);
        return;
    }
    const std::size_t p = static_cast<std::size_t>(selectedPlot);
    const CPlot& plot = *(*m_plots)[p];
    // Both outer vectors are sized before references into them are taken, since a resize could
    // move their elements.
    independents.resize(m_plots->size());
    dependents.resize(m_plots->size());
    std::vector<unsigned>& xs = independents[p];
    // One X variable for the plot itself and one for each import entry. Groups without a stored
    // choice start with their variable 0.
    xs.resize(plot.imported.size() + 1, 0);
    const std::vector<unsigned>& curves = dependents[p];
    const auto drawn = [&curves](unsigned index) {
        return std::find(curves.begin(), curves.end(), index) != curves.end();
    };
    // The numbering runs on across the groups. With 3 own variables and imports of 2 and 4, the
    // rows get 0 to 2, 3 to 4 and 5 to 8.
    int global = 0;
    for (const auto& variable : plot.variables) {
        m_list->AppendItem(TreeListNewCheckItemWithData(drawn(static_cast<unsigned>(global)), global, variable->name));
        // Only the plot's own variables go into the combo, so its row number is the local index in
        // group 0. The X variables of imported plots are set from the context menu.
        combo->addItem(QString::fromStdString(variable->name));
        ++global;
    }
    for (const auto& entry : plot.imported) {
        // An entry without a plot has no variables and no rows.
        if (!entry || !entry->plot)
            continue;
        auto heading = TreeListNewHeading(utils::GetBaseName(entry->path, true) + ": " + TableName(*entry->plot));
        // A negative value marks a row that is no variable; Split and OnRowChecked turn it away.
        heading->itemData = -1;
        m_list->AppendItem(std::move(heading));
        for (const auto& variable : entry->plot->variables) {
            m_list->AppendItem(
                TreeListNewCheckItemWithData(drawn(static_cast<unsigned>(global)), global, variable->name));
            ++global;
        }
    }
    // Must come before UpdateData, which selects this row in the combo that was just refilled.
    selectedIndependent = static_cast<int>(xs[0]);
    MarkIndependents();
    UpdateData(false);
}

// Takes the size of each group off the global index until the rest fits. With groups of 3, 2 and
// 4, row 6 becomes 3, then 1, and gives group 2, local 1. Headings and indexes past the end give
// false and leave group and local untouched.
bool CPlotSelectvarsDlg::Split(const CTreeListItem* row, int& group, int& local) const
{
    if (!row || row->itemData < 0 || !m_plots || selectedPlot < 0)
        return false;
    const CPlot& plot = *(*m_plots)[static_cast<std::size_t>(selectedPlot)];
    int index = row->itemData;
    for (int g = 0; g <= static_cast<int>(plot.imported.size()); ++g) {
        // An entry without a plot takes no indexes but keeps its group number, so the groups stay
        // in line with the entries of independents.
        const CPlot* member = g == 0 ? &plot : (plot.imported[static_cast<std::size_t>(g - 1)]
                                                    ? plot.imported[static_cast<std::size_t>(g - 1)]->plot
                                                    : nullptr);
        if (index < Count(member)) {
            group = g;
            local = index;
            return true;
        }
        index -= Count(member);
    }
    return false;
}

// The X variable of each group is shown in bold.
void CPlotSelectvarsDlg::MarkIndependents()
{
    const std::vector<unsigned>& xs = independents[static_cast<std::size_t>(selectedPlot)];
    for (CTreeListItem* row = m_list->GetRootItem()->firstChild; row; row = row->next) {
        int group = 0;
        int local = 0;
        const bool mark = Split(row, group, local) && static_cast<std::size_t>(group) < xs.size() &&
                          xs[static_cast<std::size_t>(group)] == static_cast<unsigned>(local);
        // Column 0 is the list's one column; -1 takes the bold off, so a former X variable and the
        // headings come out plain.
        row->boldColumn = mark ? 0 : -1;
        m_list->RedrawItem(row);
    }
}

void CPlotSelectvarsDlg::OnIndependentChanged()
{
    UpdateData(true);
    if (selectedPlot < 0 || selectedIndependent < 0)
        return;
    // Entry 0 is the plot's own group, the one the combo lists.
    independents[static_cast<std::size_t>(selectedPlot)][0] = static_cast<unsigned>(selectedIndependent);
    MarkIndependents();
}

void CPlotSelectvarsDlg::OnRowChecked(CTreeListItem* row)
{
    if (!row || row->itemData < 0 || selectedPlot < 0)
        return;
    // Curves are kept by global index, which is what the row carries, so no Split is needed. The
    // row already holds its new state.
    CheckDependent(dependents[static_cast<std::size_t>(selectedPlot)], static_cast<unsigned>(row->itemData),
                   row->checked);
}

bool CPlotSelectvarsDlg::OnRowCommand(CTreeListItem* row, int command)
{
    int group = 0;
    int local = 0;
    if (!Split(row, group, local))
        return false;
    const std::size_t p = static_cast<std::size_t>(selectedPlot);
    switch (command) {
    case IndependentCommand:
        independents[p][static_cast<std::size_t>(group)] = static_cast<unsigned>(local);
        // The combo shows group 0 only, so it has to follow the menu there; for an imported group
        // just the bold row changes.
        if (group == 0) {
            selectedIndependent = local;
            UpdateData(false);
        }
        MarkIndependents();
        return true;
    case DependentCommand:
        // The curve list and the check box are changed side by side and must stay in step.
        // Assigning the field raises no signal, so OnRowChecked does not handle the change again.
        ToggleDependent(dependents[p], static_cast<unsigned>(row->itemData));
        row->checked = !row->checked;
        m_list->RedrawItem(row);
        return true;
    case RemovePlotCommand:
        if (group == 0)
            return false;
        // Group 1 is import entry 0, hence the subtraction. The index lists and the view state go
        // along because taking a plot out shifts the global indexes behind it. The plot changes
        // now, whether the dialog later ends with OK or Cancel.
        RemoveImportedPlot(*(*m_plots)[p], group - 1, independents[p], dependents[p],
                           m_states && p < m_states->size() ? (*m_states)[p].get() : nullptr);
        // Deletes the old rows, so row must not be used after this.
        FillLists();
        return true;
    default:
        return false;
    }
}

void CPlotSelectvarsDlg::ShowContextMenu(const QPoint& screenPoint)
{
    // The menu works on the selected row, not on the one under the point, and does not open for a
    // heading.
    CTreeListItem* row = m_list->GetSelectedItem();
    int group = 0;
    int local = 0;
    if (!Split(row, group, local))
        return;
    const std::size_t p = static_cast<std::size_t>(selectedPlot);
    QMenu menu(this);
    QAction* independent = menu.addAction("&Independent");
    independent->setCheckable(true);
    const bool isX = independents[p][static_cast<std::size_t>(group)] == static_cast<unsigned>(local);
    independent->setChecked(isX);
    // The current X variable cannot be switched off, only replaced by choosing another one in its
    // group.
    independent->setEnabled(!isX);
    QAction* dependent = menu.addAction("&Dependent");
    dependent->setCheckable(true);
    const auto& curves = dependents[p];
    dependent->setChecked(std::find(curves.begin(), curves.end(), static_cast<unsigned>(row->itemData)) != curves.end());
    QAction* remove = menu.addAction("&Remove plot");
    remove->setEnabled(group != 0);
    QAction* chosen = menu.exec(screenPoint);
    // exec gives null when the menu is dismissed. What is neither of the first two actions can
    // only be the removal.
    if (chosen)
        OnRowCommand(row, chosen == independent ? IndependentCommand
                                                : (chosen == dependent ? DependentCommand : RemovePlotCommand));
}

void CPlotSelectvarsDlg::Import(std::unique_ptr<ImportedPlotRef> entry, int independent)
{
    if (!entry || !m_plots || selectedPlot < 0)
        return;
    const std::size_t p = static_cast<std::size_t>(selectedPlot);
    PlotViewState* state = m_states && p < m_states->size() ? (*m_states)[p].get() : nullptr;
    // A negative X index, meaning none was chosen, becomes 0. The state may be null when there is
    // none for this plot.
    AddImportedPlot(*(*m_plots)[p], std::move(entry), static_cast<unsigned>(std::max(independent, 0)), independents[p],
                    state);
    // Brings in the new plot's rows and renumbers the list.
    FillLists();
}

void CPlotSelectvarsDlg::OnImport()
{
    FilterList filters;
    AddStringFilter(filters, 3239);
    const std::string chosen = GetPlotServices().PromptOpenFile(JoinFileFilters(filters), utils::GetFolder(m_path));
    if (chosen.empty())
        return;
    // The dialog also gets this document's plots and path, so choosing the same file lists these
    // plots without reading it.
    CPlotSelectImportDlg dialog(m_plots, m_path, chosen, this);
    if (dialog.DoModal() == platform::IDOK)
        Import(std::move(dialog.result), dialog.independentIndex);
}

void CPlotSelectvarsDlg::OnButton(int id)
{
    if (id == ImportButton) {
        OnImport();
        return;
    }
    platform::CDialog::OnButton(id);
}

void CPlotView::SelectVariables()
{
    // A note being edited is finished first, so what goes out holds its text.
    EndNoteEditing();
    // Every successful acquire needs the ReleasePlots below, on Cancel too; the return for null
    // has nothing to release.
    CPlots* plots = AcquirePlots();
    if (!plots)
        return;
    CPlotSelectvarsDlg dialog(plots, GetPlotDoc()->GetPathName(), &States(), this);
    for (const auto& state : States()) {
        // The dialog works on copies in the order of the states, so Cancel drops changed X
        // variables and curves.
        dialog.independents.push_back(state->independents);
        dialog.dependents.push_back(state->dependents);
    }
    dialog.selectedPlot = GetActivePlot();
    if (dialog.DoModal() == platform::IDOK) {
        // The dialog sizes its vectors by the number of plots, which may differ from the number of
        // states, so both limits are checked.
        for (std::size_t i = 0; i < States().size() && i < dialog.dependents.size(); ++i) {
            States()[i]->dependents = dialog.dependents[i];
            States()[i]->independents = dialog.independents[i];
        }
        SetActivePlot(std::max(dialog.selectedPlot, 0));
        // Looked up after SetActivePlot, so it is the state of the plot chosen in the dialog. The
        // old active curve may be gone, so the first becomes active, or -1 when none is left.
        if (PlotViewState* state = ActiveState())
            state->activeCurve = state->dependents.empty() ? -1 : 0;
        OnPlotsChanged();
        InvalidatePlot();
    }
    ReleasePlots(plots);
    // The states take up plots imported in the dialog.
    GetPlotDoc()->ResetViews();
}

void CPlotSelectImportDlg::OnHelp()
{
    // The template's id, 359 here and 360 for the variables dialog, selects the help page.
    GetPlotServices().ShowDialogHelp(TemplateId());
}

void CPlotSelectvarsDlg::OnHelp()
{
    GetPlotServices().ShowDialogHelp(TemplateId());
}

}  // namespace vexdesk
