/*
 * Runs the dialog that composes a submodel statement, new or edited, from three pages: Properties
 * picks the submodel, Interface takes its nodes and Parameters its values. The row selected in the
 * Properties list drives the rest: it refills both tables, unlocks their tabs and sets the tool
 * bar. Edits on the pages end in ComposeStatement, which gathers the fields and replaces the
 * statement text. SetEditData has to come before initialisation, because the pages take their
 * presets while they are being set up. Until the dialog is marked initialised, the handlers that
 * this setup triggers compose nothing.
 */
#include "vexdesk/statements/InsertModuleDlg.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "platform/TestHook.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/IdentifierPicker.h"
#include "vexdesk/statements/TabBarEx.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/MyBitmapButton.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;
using platform::DialogItem;

constexpr int kToolBarBitmap = 116;

// A missing control and an empty one both give an empty string. Where the difference matters, the
// caller has to test for the control first, as CatalogText does.
std::string EditText(const platform::CDialogForm& form, int id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id)))
        return edit->text().toStdString();
    return {};
}

platform::DialogTemplate InsertModuleTemplate()
{
    std::vector<DialogItem> items = {
        {moduleid::ToolBar, ControlKind::Placeholder, "", 5, 5, 60, 14, true},
        {moduleid::SheetSlot, ControlKind::Placeholder, "", 5, 22, 320, 190, true},
    };
    // The prefix bar and the expression button are left out of the shared items here, because the
    // Parameters template places them on its own page.
    for (const DialogItem& item : StatementDialogItems(216))
        if (item.id != stmtid::PrefixBar && item.id != stmtid::Expression)
            items.push_back(item);
    return {CInsertModuleDlg::TemplateId, "Insert Submodel", std::move(items)};
}

platform::DialogTemplate PropertiesTemplate()
{
    return {CInsertModulePropertiesPage::TemplateId,
            "Properties",
            {
                {-1, ControlKind::Label, "&Name:", 5, 5, 40, 12, true},
                {moduleid::InstanceName, ControlKind::Edit, "", 50, 5, 90, 12, false},
                {-1, ControlKind::Label, "Type:", 150, 5, 30, 12, false},
                {moduleid::Type, ControlKind::Edit, "", 185, 5, 120, 12, false},
                {-1, ControlKind::Label, "&Folder:", 5, 22, 120, 10, true},
                {-1, ControlKind::Label, "&Submodels:", 130, 22, 175, 10, false},
                {moduleid::FolderTree, ControlKind::Placeholder, "", 5, 34, 120, 140, true},
                {moduleid::List, ControlKind::Placeholder, "", 130, 34, 175, 140, false},
            }};
}

// The three pages use the same id for their tables. That works because each page looks the id up
// in its own form.
platform::DialogTemplate InterfaceTemplate()
{
    return {CInsertModuleInterfacePage::TemplateId,
            "Interface",
            {{moduleid::List, ControlKind::Placeholder, "", 5, 5, 300, 170, true}}};
}

platform::DialogTemplate ParametersTemplate()
{
    return {CInsertModuleParametersPage::TemplateId,
            "Parameters",
            {
                {moduleid::CatalogLabel, ControlKind::Label, "Parameters from a catalog:", 5, 5, 100, 12, true},
                {moduleid::Catalog, ControlKind::Edit, "", 110, 5, 170, 12, false},
                {moduleid::CatalogBrowse, ControlKind::Button, "...", 285, 5, 20, 12, false},
                {moduleid::List, ControlKind::Placeholder, "", 5, 22, 300, 130, true},
                {stmtid::PrefixBar, ControlKind::Placeholder, "", 5, 156, 200, 14, true},
                {stmtid::Expression, ControlKind::Button, "&Expression...", 210, 156, 95, 14, false},
            }};
}

// Rows of a tree list in display order.
template <class Visit>
void ForEachRow(CTreeListCtrl* list, Visit visit)
{
    // A page that has not been set up has no list and counts as having no rows, so Nodes and
    // Values return empty vectors then.
    if (!list)
        return;
    for (CTreeListItem* row = list->Model().FirstRow(); row; row = list->Model().NextRow(row))
        visit(row);
}

// Builds the table from the page's List placeholder, but leaves it to the caller to put the result
// into the form with ReplaceControl.
CTreeListCtrl* MakeTable(platform::CDialogForm& form, QWidget* parent, std::uint32_t style, const std::string& key,
                         std::initializer_list<std::pair<unsigned, double>> columns)
{
    auto* list = new CTreeListCtrl(parent);
    list->CreateFromPlaceholder(form.GetDlgItem(moduleid::List), style, key);
    // Columns share the width the table has when they are added.
    list->setMinimumSize(480, 220);
    // The minimum size alone would not shrink a wider widget, so the table is set to exactly 480
    // by 220 first; a fraction of 0.2 then stands for 96 pixels.
    list->resize(list->minimumSize());
    for (const auto& [title, fraction] : columns)
        list->AddColumnRelative(SubmodelDialogString(title), fraction);
    return list;
}

}  // namespace

// --- hook rows --------------------------------------------------------------------

QString CSubmodelFolderTree::HookRows() const
{
    // Writes the rows as a JSON array, leaving out those that are hidden or lie under a collapsed
    // folder. The cast is needed because Qt's iterator takes a non-const widget.
    std::string json = "[";
    for (QTreeWidgetItemIterator it(const_cast<CSubmodelFolderTree*>(this)); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        int depth = 0;
        bool shown = !item->isHidden();
        // One walk up the parents does two jobs: it counts the depth and clears shown at a
        // collapsed ancestor. A child of an expanded root comes out as depth 1.
        for (const QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent(), ++depth)
            shown = shown && parent->isExpanded();
        if (!shown)
            continue;
        // A length above 1 means that a row already follows the opening bracket. The loop has no
        // row number to test, and skipped items must not leave a stray comma.
        json += json.size() > 1 ? "," : "";
        json += "{\"texts\":[" + platform::JsonQuote(item->text(0).toStdString()) + "],\"depth\":" +
                std::to_string(depth) + ",\"kind\":" + (item->childCount() > 0 ? "2" : "0") +
                ",\"selected\":" + (item == currentItem() ? "true" : "false") + "}";
    }
    return QString::fromStdString(json + "]");
}

// The list is flat, so depth and kind stay 0, and every row is written, which lets the row number
// decide about the comma.
QString CSubmodelList::HookRows()
{
    std::string json = "[";
    const int selected = SelectedRow();
    for (int row = 0; row < GetItemCount(); ++row) {
        json += row > 0 ? "," : "";
        json += "{\"texts\":[" + platform::JsonQuote(GetItemText(row, 0)) + "," +
                platform::JsonQuote(GetItemText(row, 1)) + "],\"depth\":0,\"kind\":0,\"selected\":" +
                (row == selected ? "true" : "false") + "}";
    }
    return QString::fromStdString(json + "]");
}

// Takes the same row numbers that HookRows writes; a number outside the list is refused and
// changes nothing.
bool CSubmodelList::HookSelectRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    SelectRow(row);
    return true;
}

// --- Properties -------------------------------------------------------------------

CInsertModulePropertiesPage::CInsertModulePropertiesPage(CInsertModuleDlg& dialog)
    : CCSPropertyPage(PropertiesTemplate()), m_dialog(dialog)
{
}

// The signals are connected before the tree is filled and an item chosen, so the first selection
// already runs OnTreeSelection and fills the submodel list.
bool CInsertModulePropertiesPage::OnInitDialog()
{
    CCSPropertyPage::OnInitDialog();
    m_tree = new CSubmodelFolderTree(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    // Long folder paths scroll rather than being cut short.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setMinimumSize(200, 220);
    ReplacePlaceholder(moduleid::FolderTree, m_tree);

    m_list = new CSubmodelList(this);
    m_list->SetSubmodelList(true);
    m_list->AddColumn(files::column::Text);
    m_list->Model().AddColumn(QString::fromStdString(SubmodelDialogString(3190)));
    m_list->AddColumn(files::column::Title);
    m_list->Model().AddColumn(QString::fromStdString(SubmodelDialogString(3200)));
    m_list->KeepColumnWidths();
    m_list->setMinimumSize(280, 220);
    ReplacePlaceholder(moduleid::List, m_list);
    // Room for the vertical scroll bar and 4 more pixels is taken off, then the rest is split one
    // to two. With a list 280 wide and a bar of 16, 260 remain, giving columns of 86 and 173.
    const int width = std::max(m_list->minimumWidth(), m_list->width()) - m_list->verticalScrollBar()->sizeHint().width() - 4;
    m_list->setColumnWidth(0, width / 3);
    m_list->setColumnWidth(1, 2 * width / 3);

    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { ExpandSubmodelFolderItem(*m_tree, item); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelection(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnRowChanged(); });
    if (auto* type = qobject_cast<QLineEdit*>(GetDlgItem(moduleid::Type)))
        connect(type, &QLineEdit::textChanged, this, [this] { OnTypeEdited(); });
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(moduleid::InstanceName)))
        connect(name, &QLineEdit::textChanged, this, [this] {
            m_dialog.EnableTabs();
            m_dialog.ComposeStatement();
        });

    const StatementContext& context = m_dialog.Helper().Context();
    PickerFolders folders;
    // Without a document the folders stay empty and the page ends its setup early, below, without
    // reporting that there is nothing to pick.
    if (context.document) {
        folders.embedded = context.currentSystem && !context.currentSystem->localSubmodels.empty();
        const std::string path = context.document->GetPathName();
        // A document without a path has no folder of its own to offer.
        if (!path.empty())
            folders.documentFolder = utils::GetFolder(path);
        folders.modelFolders = files::GetFileListServices().GetModelFolders();
    }
    QTreeWidgetItem* root = FillSubmodelFolderTree(*m_tree, folders);
    if (!context.document)
        return true;
    if (!root) {
        // Only noted here; the dialog's OnInitDialog reads it, shows the message and closes.
        m_nothingToPick = true;
        return true;
    }
    root->setExpanded(true);
    if (m_preset) {
        // The flag keeps the setText below from running a search through OnTypeEdited. The preset
        // name goes into the Type field even if the lists do not contain it, so the edited
        // statement's name is not lost from view.
        m_typing = true;
        SelectInLists(m_presetName);
        if (auto* type = qobject_cast<QLineEdit*>(GetDlgItem(moduleid::Type)))
            type->setText(QString::fromStdString(m_presetName));
        m_typing = false;
        m_preset = false;
    } else {
        // A new statement starts at the root folder.
        m_tree->setCurrentItem(root);
    }
    return true;
}

// The instance name may be left blank, but the type may not.
void CInsertModulePropertiesPage::DoDataExchange(platform::CDataExchange& dx)
{
    SetValidationContext(m_dialog.CurrentSystem(), true);
    DDX_IdentifierOrEmpty(dx, moduleid::InstanceName, m_instanceName);
    DDX_Identifier(dx, moduleid::Type, m_type);
}

// Handlers can ask before the tree and the list exist; the answer is then false.
bool CInsertModulePropertiesPage::SelectInLists(const std::string& name)
{
    return m_tree && m_list && SelectSubmodelInLists(name, m_dialog.CurrentSystem(), *m_tree, *m_list);
}

bool CInsertModulePropertiesPage::GetSelectedSubmodel(PickedSubmodel& picked) const
{
    return m_tree && m_list && GetPickedSubmodel(*m_tree, *m_list, picked);
}

// The name comes from the selected list row, not from the Type field. Typed text that matches no
// row therefore does not count as a submodel.
std::string CInsertModulePropertiesPage::SelectedName() const
{
    const int row = m_list ? m_list->SelectedRow() : -1;
    return row < 0 ? std::string() : m_list->GetItemText(row, 0);
}

std::string CInsertModulePropertiesPage::InstanceNameText() const
{
    return EditText(*this, moduleid::InstanceName);
}

// While the lists follow the typed text, m_typing makes OnRowChanged refill the tables but leave
// the Type field alone, so the user's text is not replaced in mid-typing. The statement is
// composed here as well, for text that moves no selection.
void CInsertModulePropertiesPage::OnTypeEdited()
{
    if (m_typing)
        return;
    m_typing = true;
    SelectInLists(EditText(*this, moduleid::Type));
    m_dialog.ComposeStatement();
    m_typing = false;
}

void CInsertModulePropertiesPage::OnTreeSelection()
{
    if (!m_tree || !m_list)
        return;
    ShowSubmodelsOfTreeItem(m_dialog.CurrentSystem(), *m_tree, *m_list);
    // A different folder brings a different list, possibly with no row selected, so the buttons
    // and tabs are brought up to date along with the statement.
    m_dialog.UpdateToolBar();
    m_dialog.EnableTabs();
    m_dialog.ComposeStatement();
}

void CInsertModulePropertiesPage::OnRowChanged()
{
    // Selections made during setup are ignored; in edit mode the tables fill themselves from the
    // preset instead.
    if (!m_dialog.IsInitialised() || !m_list)
        return;
    const std::string name = SelectedName();
    // With nothing selected the tables keep their old rows. That does no harm to the statement, as
    // ComposeStatement does not read them without a submodel name.
    if (!name.empty()) {
        m_dialog.Interface().FillPoles(name);
        m_dialog.Parameters().FillParameters(name);
    }
    m_dialog.EnableTabs();
    m_dialog.UpdateToolBar();
    // If the change came from typing, the Type field is already what the user wants and stays as
    // it is.
    if (m_typing || name.empty()) {
        m_dialog.ComposeStatement();
        return;
    }
    // The opposite direction of OnTypeEdited: a row picked by hand writes its name into the Type
    // field, and the flag stops that text from starting another search.
    m_typing = true;
    if (auto* type = qobject_cast<QLineEdit*>(GetDlgItem(moduleid::Type)))
        type->setText(QString::fromStdString(name));
    m_dialog.ComposeStatement();
    m_typing = false;
}

// --- Interface --------------------------------------------------------------------

CInsertModuleInterfacePage::CInsertModuleInterfacePage(CInsertModuleDlg& dialog)
    : CCSPropertyPage(InterfaceTemplate()), m_dialog(dialog)
{
}

bool CInsertModuleInterfacePage::OnInitDialog()
{
    CCSPropertyPage::OnInitDialog();
    m_list = MakeTable(*this, this, TLS_HEADER | TLS_EDITCOLUMN1 | TLS_CELLBUTTON,
                       "Layout\\HeaderTabs\\InsertSubmodel\\Interface", {{3196, 0.2}, {3191, 0.2}, {3184, 0}});
    ReplaceControl(moduleid::List, m_list);
    connect(m_list, &CTreeListCtrl::cellChanged, this, [this] { m_dialog.ComposeStatement(); });
    connect(m_list, &CTreeListCtrl::buttonClick, this, [this](CTreeListItem* row, int) { OnCellButton(row); });
    // Row selections do not reach this page before the dialog is initialised, so the edited
    // statement's poles are filled in here from the preset name.
    if (m_editMode)
        FillPoles(m_dialog.Properties().PresetName());
    return true;
}

// The old rows go even if the submodel cannot be resolved, so an unknown name leaves an empty
// table and not the poles of the one before.
void CInsertModuleInterfacePage::FillPoles(const std::string& submodel)
{
    if (!m_list)
        return;
    CSystemInfo* system = m_dialog.CurrentSystem();
    CSystemInfo* found = system && !submodel.empty() ? system->ResolveSubmodel(submodel) : nullptr;
    m_list->DeleteAllItems();
    if (found) {
        std::size_t index = 0;
        // Null poles get no row and do not advance index, so the node text taken from the edited
        // statement is matched by displayed pole.
        for (const CommentedNodeRecord* pole : found->pins) {
            if (!pole)
                continue;
            // A branch pole named P is shown as I.P. The 1 or 0 stored as the row's data records
            // the same distinction for OnCellButton.
            const std::string name = (pole->isBranch ? "I." : "") + pole->name;
            const std::string node = m_editMode ? EditedNode(m_dialog.EditData(), index) : std::string();
            m_list->AppendItem(TreeListNewItemWithData(pole->isBranch ? 1 : 0, name, node.c_str(),
                                                       pole->comment.c_str()));
            ++index;
        }
    }
    // The edited statement's nodes serve the first fill only; a submodel chosen afterwards starts
    // with blank nodes.
    m_editMode = false;
}

// The nodes come in pole order, and blank cells are kept so that later nodes do not move up to
// another pole.
std::vector<std::string> CInsertModuleInterfacePage::Nodes() const
{
    std::vector<std::string> nodes;
    ForEachRow(m_list, [&nodes](CTreeListItem* row) { nodes.push_back(row->GetColumnText(1)); });
    return nodes;
}

void CInsertModuleInterfacePage::OnCellButton(CTreeListItem* row)
{
    if (!row || !m_list)
        return;
    // The picker writes into the open cell editor and commits it; without one it returns at once.
    // An ordinary pole is offered nodes, a branch pole branches and through variables.
    ShowIdentifierPicker(m_list->Editor(), m_dialog.CurrentSystem(),
                         row->itemData == 0 ? picker::Nodes : picker::BranchesAndElementThrough, this,
                         m_dialog.PickerOffset());
}

// --- Parameters -------------------------------------------------------------------

CInsertModuleParametersPage::CInsertModuleParametersPage(CInsertModuleDlg& dialog)
    : CSupportPage(ParametersTemplate()), m_dialog(dialog)
{
}

bool CInsertModuleParametersPage::OnInitDialog()
{
    CSupportPage::OnInitDialog();
    m_list = MakeTable(*this, this, TLS_HEADER | TLS_EDITCOLUMN1, "Layout\\HeaderTabs\\InsertSubmodel\\Parameters",
                       {{3195, 0.2}, {3202, 0.2}, {3184, 0}});
    ReplaceControl(moduleid::List, m_list);
    connect(m_list, &CTreeListCtrl::cellChanged, this, [this](int, CTreeListItem* row) { OnCellChanged(row); });
    // The button leaves a cell edit open, so the helper writes into its cell.
    if (auto* expression = qobject_cast<QPushButton*>(GetDlgItem(stmtid::Expression)))
        expression->setFocusPolicy(Qt::NoFocus);
    if (QWidget* browse = GetDlgItem(moduleid::CatalogBrowse))
        browse->hide();
    // The text is set before the signal is connected, so it does not trigger OnCatalogChanged. It
    // also has to be there before FillParameters below, which reads the catalogue reference from
    // this field.
    if (auto* catalog = qobject_cast<QLineEdit*>(GetDlgItem(moduleid::Catalog))) {
        catalog->setText(QString::fromStdString(m_catalog));
        connect(catalog, &QLineEdit::textChanged, this, [this] { OnCatalogChanged(); });
    }
    // As on the Interface page, the preset is filled in here because row selections are still
    // ignored.
    if (m_editMode)
        FillParameters(m_dialog.Properties().PresetName());
    return true;
}

// The expression helper writes into the cell being edited, so the table's open editor serves as
// the value field.
QLineEdit* CInsertModuleParametersPage::GetValueEdit()
{
    return m_list ? m_list->Editor() : nullptr;
}

void CInsertModuleParametersPage::OnButton(int id)
{
    if (id == stmtid::Expression)
        Helper().ShowExpressionDialog();
    else
        CSupportPage::OnButton(id);
}

// Returns the submodel's formals, with defaults replaced by those of the component named in the
// Catalog field. The reference is split at the first dot: "parts.D1.x" means component "D1.x" in
// catalogue "parts". Without a dot, with nothing before it, or with a catalogue that has errors or
// lacks the component, the submodel's own defaults stand.
std::vector<SubmodelFormal> CInsertModuleParametersPage::FormalsWithCatalog(const CSystemInfo& submodel) const
{
    std::vector<SubmodelFormal> formals = FormalsOf(submodel);
    const std::string reference = utils::Trim(CatalogText(), " \t");
    const std::size_t dot = reference.find('.');
    CSystemInfo* system = m_dialog.CurrentSystem();
    if (!system || dot == std::string::npos || dot == 0)
        return formals;
    // The compiler takes the catalogue of the system that holds the statement.
    const std::string catalogName = reference.substr(0, dot);
    // A catalogue the system already holds is used as it is and not released here. Only one
    // fetched by FindCatalog is released, and not before its component's values have been applied.
    CCatalog* held = system->FindHeldCatalog(catalogName);
    CCatalog* loaded = held ? nullptr : FindCatalog(catalogName, system->GetFolder(), 0);
    const CCatalog* catalog = held ? held : loaded;
    if (catalog && catalog->GetErrorCount() == 0)
        if (const CatalogComponent* component = catalog->FindComponent(reference.substr(dot + 1)))
            ApplyCatalogValues(formals, *component);
    if (loaded)
        loaded->Release();
    return formals;
}

// Shows the value in bold when it differs from its default: boldColumn is 1 for the value column
// and -1 for none. A row beyond the known formals is compared with an empty default.
void CInsertModuleParametersPage::MarkChanged(CTreeListItem* row, int index)
{
    const std::string& base =
        index < static_cast<int>(m_formals.size()) ? m_formals[static_cast<std::size_t>(index)].defaultText : "";
    row->boldColumn = row->GetColumnText(1) == base ? -1 : 1;
}

void CInsertModuleParametersPage::FillParameters(const std::string& submodel)
{
    if (!m_list)
        return;
    CSystemInfo* system = m_dialog.CurrentSystem();
    CSystemInfo* found = system && !submodel.empty() ? system->ResolveSubmodel(submodel) : nullptr;
    // Remembered even if it does not resolve: OnCatalogChanged and the catalogue check look the
    // submodel up again by this name.
    m_submodel = submodel;
    m_formals = found ? FormalsWithCatalog(*found) : std::vector<SubmodelFormal>();
    m_list->DeleteAllItems();
    if (found) {
        int index = 0;
        // A null formal still gets a row, with a blank name, and still advances index. Row, formal
        // and m_formals entry thus share one number, which needs FormalsWithCatalog to return an
        // entry for each formal parameter.
        for (const ParameterItem* formal : found->formalParameters) {
            const std::string& base = m_formals[static_cast<std::size_t>(index)].defaultText;
            const std::string value = m_editMode ? EditedValue(m_dialog.EditData(), index, base) : base;
            CTreeListItem* row = m_list->AppendItem(TreeListNewItem(formal ? formal->name : std::string(), value.c_str(),
                                                                    formal ? formal->comment.c_str() : ""));
            // Edited values that differ from the default are bold from the start.
            MarkChanged(row, index);
            ++index;
        }
    }
    // As with the nodes, the edited statement's values apply to the first fill only.
    m_editMode = false;
}

void CInsertModuleParametersPage::OnCatalogChanged()
{
    CSystemInfo* system = m_dialog.CurrentSystem();
    CSystemInfo* found = system && !m_submodel.empty() ? system->ResolveSubmodel(m_submodel) : nullptr;
    if (found && m_list) {
        // Rows the user has not changed follow the newly named component.
        const std::vector<SubmodelFormal> formals = FormalsWithCatalog(*found);
        // The test uses the old defaults, so it has to run before m_formals is replaced. If the
        // old default is 1k and the new one 2k, a row showing 1k becomes 2k, while one the user
        // set to 5k stays.
        int index = 0;
        ForEachRow(m_list, [&](CTreeListItem* row) {
            const auto at = static_cast<std::size_t>(index);
            if (at < formals.size() && at < m_formals.size() && row->GetColumnText(1) == m_formals[at].defaultText)
                row->SetColumnText(1, formals[at].defaultText);
            ++index;
        });
        m_formals = formals;
        // A second pass is needed because the new defaults can change the bold mark of any row,
        // even one whose text stayed the same: a user's 2k is no longer a change once 2k is the
        // default.
        index = 0;
        ForEachRow(m_list, [&](CTreeListItem* row) {
            MarkChanged(row, index++);
            m_list->RedrawItem(row);
        });
    }
    m_dialog.ComposeStatement();
}

void CInsertModuleParametersPage::OnCellChanged(CTreeListItem* row)
{
    // A row does not know its number, so the table is walked until the changed row turns up; its
    // place gives the default to compare with.
    if (row && m_list) {
        int index = 0;
        ForEachRow(m_list, [&](CTreeListItem* each) {
            if (each == row) {
                MarkChanged(row, index);
                m_list->RedrawItem(row);
            }
            ++index;
        });
    }
    m_dialog.ComposeStatement();
}

// Untouched rows contribute their default text, so the values line up with the formals by
// position.
std::vector<std::string> CInsertModuleParametersPage::Values() const
{
    std::vector<std::string> values;
    ForEachRow(m_list, [&values](CTreeListItem* row) { values.push_back(row->GetColumnText(1)); });
    return values;
}

// Before the page has its controls, the text stored by SetCatalog stands in. Once the field exists
// its text counts, even when empty.
std::string CInsertModuleParametersPage::CatalogText() const
{
    if (GetDlgItem(moduleid::Catalog))
        return EditText(*this, moduleid::Catalog);
    return m_catalog;
}

void CInsertModuleParametersPage::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportPage::DoDataExchange(dx);
    // The catalogue is checked only when the page is being saved; loading ends here.
    if (!dx.IsSaving())
        return;
    m_catalog = EditText(*this, moduleid::Catalog);
    CSystemInfo* system = m_dialog.CurrentSystem();
    if (m_catalog.empty() || !system || !IsControlUsable(dx, moduleid::Catalog))
        return;
    // Without a submodel there is nothing to check the reference against, so it passes.
    const CSystemInfo* submodel = system->FindSubmodel(m_submodel);
    if (!submodel)
        return;
    // The reference is tried from the submodel's folder first and then from that of the
    // statement's system. It is refused only if both fail, and the message shown is the one from
    // the first try.
    std::string message = CheckCatalogReference(m_catalog, submodel->GetFolder());
    // The compiler finds catalogues beside the statement's own system as well.
    if (!message.empty() && CheckCatalogReference(m_catalog, system->GetFolder()).empty())
        message.clear();
    if (message.empty())
        return;
    utils::ShowMessage(message);
    // The field is named before the exchange fails, so that the failure belongs to the Catalog
    // control.
    dx.PrepareCtrl(moduleid::Catalog);
    dx.Fail();
}

// --- dialog -----------------------------------------------------------------------

CInsertModuleDlg::CInsertModuleDlg(QWidget* parent)
    : CSupportDlg(InsertModuleTemplate(), parent),
      m_properties(new CInsertModulePropertiesPage(*this)),
      m_interface(new CInsertModuleInterfacePage(*this)),
      m_parameters(new CInsertModuleParametersPage(*this))
{
    m_tabs = new CTabWidgetEx;
    m_sheet = new CCSPropertySheet(std::string(), m_tabs, this);
    m_sheet->EmbedAsChild();
    // The order gives the page numbers used elsewhere: Properties is 0, Interface 1 and Parameters
    // 2. EnableTabs and SetActivePage depend on it.
    m_sheet->AddPage(m_properties);
    m_sheet->AddPage(m_interface);
    m_sheet->AddPage(m_parameters);
    ReplacePlaceholder(moduleid::SheetSlot, m_sheet);
    // The page asks before it is left: a bad name keeps Properties in front.
    m_tabs->Bar().Model().canLeaveActivePage = [this] { return m_sheet->CanLeaveActivePage(); };
}

CInsertModuleDlg::~CInsertModuleDlg() = default;

// The Parameters page has a helper of its own for the expression dialog. It is given the context
// after the base class has stored it in the dialog's helper.
void CInsertModuleDlg::SetContext(const StatementContext& context)
{
    CSupportDlg::SetContext(context);
    Helper().CopyContext(m_parameters->Helper());
}

// The data is kept as a whole too: the tables read the old nodes and values from it, and
// ComposeStatement its spelling of the submodel.
void CInsertModuleDlg::SetEditData(const SubmodelUseEditData& data)
{
    m_edit = data;
    m_properties->SetInstanceName(data.instanceName);
    m_properties->SetPreset(data.submodel);
    m_interface->SetEditMode();
    m_parameters->SetEditMode();
    m_parameters->SetCatalog(data.catalog);
}

void CInsertModuleDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CSupportDlg::DoDataExchange(dx);
    // The exchange works on a local copy that is then dropped, so nothing from the preview is
    // written back into the statement here.
    std::string statement = GetStatementText();
    DDX_Text(dx, stmtid::Preview, statement);
}

bool CInsertModuleDlg::OnInitDialog()
{
    CSupportDlg::OnInitDialog();
    // All pages are set up now and not when first shown, because ComposeStatement reads their
    // tables even if the user never opens those tabs.
    m_interface->EnsureInitialised();
    m_parameters->EnsureInitialised();
    m_properties->EnsureInitialised();
    m_sheet->SetActivePage(0);
    if (m_properties->NothingToPick()) {
        utils::ShowMessage(SubmodelDialogString(NoSubmodelsStringId));
        // The call is queued, so the dialog is closed from the event loop after this method has
        // returned, not in the middle of its own setup. Returning here also leaves the dialog
        // uninitialised, so nothing is composed meanwhile.
        QMetaObject::invokeMethod(this, [this] { EndDialog(platform::IDCANCEL); }, Qt::QueuedConnection);
        return false;
    }
    EnableTabs();
    m_toolBar = ui::CreateToolbarInDialog(this, 3, GetDlgItem(moduleid::ToolBar), QSize(16, 15), kToolBarBitmap,
                                          modulecmd::ViewText, [this](int command) { OnToolCommand(command); });
    static const char* const kTips[] = {"View submodel text", "View submodel description in PDF",
                                        "View submodel description in HTML"};
    const QList<QAction*> actions = m_toolBar->actions();
    // Tips are matched to the buttons by position, so their order has to follow that of the tool
    // bar's commands.
    for (int i = 0; i < actions.size() && i < 3; ++i)
        actions[i]->setToolTip(QString::fromUtf8(kTips[i]));
    // Set only after the pages and the tool bar exist. Earlier changes composed nothing, so the
    // first statement is made just below.
    m_initialised = true;
    UpdateToolBar();
    if (CurrentSystem())
        ComposeStatement();
    return false;
}

// Properties is checked whichever page is in front, so a bad name cannot slip through from another
// tab.
void CInsertModuleDlg::OnOK()
{
    if (!m_properties->UpdateData(true))
        return;
    CSupportDlg::OnOK();
}

// This offset is the limit below which the identifier picker offers top-level items. A text offset
// of -1 means there is none: with -1 and a document offset of 240 the limit is 240.
int CInsertModuleDlg::PickerOffset()
{
    const StatementContext& context = Helper().Context();
    return context.textOffset != -1 ? context.textOffset : context.documentOffset;
}

// The pages can call this before the list exists or while no row is selected; both cases lock the
// Interface and Parameters tabs.
void CInsertModuleDlg::EnableTabs()
{
    if (!m_tabs)
        return;
    const bool selected = m_properties->List() && m_properties->List()->SelectedRow() >= 0;
    m_tabs->Bar().EnableTab(1, selected);
    m_tabs->Bar().EnableTab(2, selected);
}

void CInsertModuleDlg::UpdateToolBar()
{
    if (!m_toolBar)
        return;
    PickedSubmodel picked;
    // When this is false, picked was not filled in, so the conditions below test selected or file
    // before they use it.
    const bool selected = m_properties->GetSelectedSubmodel(picked);
    const bool file = selected && !picked.embedded;
    const QList<QAction*> actions = m_toolBar->actions();
    for (QAction* action : actions) {
        // Buttons are recognised by the command stored in the action, not by their position.
        switch (action->data().toInt()) {
        case modulecmd::ViewText: {
            std::string path;
            std::pair<int, int> range;
            bool hasRange = false;
            action->setEnabled(selected && SubmodelTextOf(picked, path, range, hasRange));
            break;
        }
        case modulecmd::ViewPdf:
            action->setEnabled(file && std::filesystem::exists(CompanionFile(picked, "pdf")));
            break;
        case modulecmd::ViewHtml:
            action->setEnabled(file && GetTextServices().HasModelDocumentation(CompanionFile(picked, "mod")));
            break;
        default: break;
        }
    }
}

// Finds where a submodel's text is. One with its own file gives the path without a range; an
// embedded one gives the document's path and the range of its declaration. False means there is no
// text to show, and UpdateToolBar then disables the button.
bool CInsertModuleDlg::SubmodelTextOf(const PickedSubmodel& picked, std::string& path, std::pair<int, int>& range,
                                      bool& hasRange)
{
    hasRange = false;
    if (!picked.embedded) {
        path = CompanionFile(picked, utils::FileExtensions::Submodel);
        return !picked.folder.empty();
    }
    // The embedded list shows the local submodels in order, the missing ones
    // left out: the row counts only those that are there.
    const StatementContext& context = Helper().Context();
    CSystemInfo* system = CurrentSystem();
    path = context.document ? context.document->GetPathName() : std::string();
    if (!system || path.empty() || picked.row < 0)
        return false;
    // With local submodels A, null and C, row 1 means C: A lowers the count to 0, the null entry
    // is passed over without counting, and C is taken.
    int row = picked.row;
    const CSystemInfo* local = nullptr;
    for (const CSystemInfo* each : system->localSubmodels)
        if (each && row-- == 0) {
            local = each;
            break;
        }
    // The declaration's index is asked for separately, because the displayed row leaves out
    // missing entries and cannot serve as an index.
    const int index = local ? system->IndexOfLocalSubmodel(local) : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= system->localSubmodelDeclarations.size())
        return false;
    const LocalSubmodelRecord* declaration = system->localSubmodelDeclarations[static_cast<std::size_t>(index)];
    if (!declaration || !declaration->position.IsValid())
        return false;
    range = {declaration->position.from, declaration->position.to};
    hasRange = true;
    return true;
}

void CInsertModuleDlg::OnToolCommand(int command)
{
    PickedSubmodel picked;
    // The selection is read afresh when the command runs.
    if (!m_properties->GetSelectedSubmodel(picked))
        return;
    if (command == modulecmd::ViewText) {
        std::string path;
        std::pair<int, int> range;
        bool hasRange = false;
        if (!SubmodelTextOf(picked, path, range, hasRange))
            return;
        ShowModelViewer(path, hasRange ? &range : nullptr, this);
        return;
    }
    // The PDF and HTML descriptions are companion files of a submodel file, so an embedded
    // submodel has none to open.
    if (picked.embedded)
        return;
    if (command == modulecmd::ViewPdf)
        GetTextServices().OpenWithViewer("pdf", CompanionFile(picked, "pdf"));
    else if (command == modulecmd::ViewHtml)
        GetTextServices().ShowModelDocumentation(CompanionFile(picked, "mod"));
}

// Rebuilds the whole statement from the current fields, so handlers can call it after any change
// and as often as they like.
void CInsertModuleDlg::ComposeStatement()
{
    if (!m_initialised)
        return;
    SubmodelUseFields fields;
    fields.instanceName = m_properties->InstanceNameText();
    fields.submodel = m_properties->SelectedName();
    // The edited statement's spelling of the same submodel is kept.
    if (!m_edit.submodel.empty() && utils::EqualsNoCase(fields.submodel, m_edit.submodel))
        fields.submodel = m_edit.submodel;
    // Without a submodel the nodes, values and formals stay empty, even if the tables still show
    // rows from an earlier selection.
    if (!fields.submodel.empty()) {
        fields.nodes = m_interface->Nodes();
        fields.values = m_parameters->Values();
        // The table's formals carry the catalogue's defaults, but they fit only while the table
        // lists this same submodel. Otherwise the submodel's own formals are fetched, and if it
        // does not resolve there are none.
        if (utils::EqualsNoCase(m_parameters->ListedSubmodel(), fields.submodel))
            fields.formals = m_parameters->Formals();
        else if (CSystemInfo* system = CurrentSystem())
            if (CSystemInfo* submodel = system->ResolveSubmodel(fields.submodel))
                fields.formals = FormalsOf(*submodel);
    }
    fields.catalog = m_parameters->CatalogText();
    SetStatementText(ComposeSubmodelUse(fields));
}

// Has to run before a submodel statement's dialog is asked for; the factory makes a new dialog for
// each request and ignores its second argument.
void RegisterSubmodelDialogs()
{
    RegisterStatementDialog(StatementKind::Submodel, [](QWidget* parent, int) -> std::unique_ptr<CSupportDlg> {
        return std::make_unique<CInsertModuleDlg>(parent);
    });
}

}  // namespace vexdesk
