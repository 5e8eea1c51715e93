/*
 * Asks what an OrCAD part type becomes and turns the answer into a PartMapping. The template
 * supplies the fixed controls, and OnInitDialog puts lists and trees in place of its placeholders,
 * fills them and preselects an answer. From then on SetChoice keeps the radio buttons, m_choice
 * and the visible controls in step, while m_typing stops the name field and the submodel list from
 * answering each other's changes. OK runs DoDataExchange, which checks the selection and stores
 * m_result; a refusal there leaves the dialog without a new result.
 */
#include "vexdesk/edif/NewPartDlg.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <mutex>

#include "language/ParseResults.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/edif/core/OrcadMapping.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/InsertModuleDlg.h"
#include "vexdesk/statements/SubmodelPicker.h"
#include "vexdesk/ui/TreeFunctions.h"

namespace vexdesk::edif {

namespace {

using platform::ControlKind;
namespace partid = newpartid;

const utils::StringTableEntry kNewPartDlgStrings[] = {
    {NothingSelectedStringId, "Some item in list must be selected."},
};

// The table is registered once per process however many dialogs are made; the mapping strings are
// requested on each call.
void RegisterNewPartDlgStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kNewPartDlgStrings); });
    RegisterOrcadMappingStrings();
}

// Both arrays are indexed by the numeric value of MappingChoice, so their order must follow the
// enum. The first three choices have a type list; the two submodel choices have none.
constexpr int kNewPartRadios[] = {partid::Element, partid::Block, partid::ExtendedBlock, partid::ExistingSubmodel, partid::NewSubmodel};
constexpr int kNewPartLists[] = {partid::ElementList, partid::BlockList, partid::ExtendedBlockList};

// The controls of the different choices share the same area, for example all three type lists at
// 115, 56 with size 208 x 120. ShowChoiceControls must therefore hide the ones that do not belong
// to the current choice.
platform::DialogTemplate NewPartTemplate()
{
    platform::DialogTemplate t{CNewPartDlg::TemplateId, "New OrCAD Symbol", {}};
    t.useCoordinates = true;
    t.width = 330;
    t.height = 232;
    t.items = {
        {partid::Heading, ControlKind::Label, "Specify MORVEX statement type for the following OrCAD symbol type:", 7, 7,
         316, 8},
        {-1, ControlKind::GroupBox, "", 7, 17, 316, 20},
        {partid::PartType, ControlKind::Label, "", 14, 25, 300, 8},
        {partid::ConvertAs, ControlKind::Label, "It should be converted as:", 7, 44, 106, 8},
        {partid::Element, ControlKind::RadioButton, "Element", 7, 56, 90, 10, true},
        {partid::Block, ControlKind::RadioButton, "Block", 7, 70, 90, 10},
        {partid::ExtendedBlock, ControlKind::RadioButton, "Extended block", 7, 84, 90, 10},
        {partid::ExistingSubmodel, ControlKind::RadioButton, "Existing submodel", 7, 98, 90, 10},
        {partid::NewSubmodel, ControlKind::RadioButton, "New submodel", 7, 112, 90, 10},
        {partid::ElementLabel, ControlKind::Label, "&Type of element:", 115, 44, 140, 8, true},
        {partid::ElementList, ControlKind::Placeholder, "", 115, 56, 208, 120},
        {partid::BlockLabel, ControlKind::Label, "&Type of block:", 115, 44, 140, 8, true},
        {partid::BlockList, ControlKind::Placeholder, "", 115, 56, 208, 120},
        {partid::ExtendedBlockLabel, ControlKind::Label, "&Type of block with inputs:", 115, 44, 140, 8, true},
        {partid::ExtendedBlockList, ControlKind::Placeholder, "", 115, 56, 208, 120},
        {partid::FolderLabel, ControlKind::Label, "Submodel &folder:", 115, 44, 100, 8, true},
        {partid::SubmodelTree, ControlKind::Placeholder, "", 115, 56, 95, 104},
        {partid::FolderTree, ControlKind::Placeholder, "", 115, 56, 208, 104},
        {partid::SubmodelList, ControlKind::Placeholder, "", 215, 56, 108, 104},
        {partid::NameLabel, ControlKind::Label, "&Submodel name:", 115, 166, 68, 8, true},
        {partid::Name, ControlKind::Edit, "", 185, 164, 138, 12},
        {partid::DescriptionLabel, ControlKind::Label, "Description:", 115, 182, 68, 8, true},
        {partid::Description, ControlKind::Edit, "", 185, 180, 138, 12},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 163, 211, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 218, 211, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 273, 211, 50, 14},
    };
    return t;
}

// Rows stand in the order of StatementTypeChoices, and the row number itself is used as the line
// of the mapping, both for the preselection and on OK. Sorting or filtering the list would break
// that link.
QTreeWidget* MakeTypeList(QWidget* parent, MappingChoice choice)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const StatementTypeChoice& type : StatementTypeChoices(choice))
        new QTreeWidgetItem(list, QStringList{QString::fromUtf8(type.type), QString::fromUtf8(type.description)});
    // The types stand in a narrow first column, as before a tab stop.
    list->setColumnWidth(0, list->fontMetrics().averageCharWidth() * 5);
    return list;
}

// Gives an empty text when the control is absent or is no line edit.
std::string NewPartEditText(const platform::CDialogForm& form, int control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(control)))
        return edit->text().toStdString();
    return {};
}

}  // namespace

// The strings are registered here so that the refusal texts can be loaded by the time OK is
// pressed.
CNewPartDlg::CNewPartDlg(CSystemInfo* system, std::string partType, std::string current, bool newSubmodelAllowed,
                         QWidget* parent)
    : CCSDialog(NewPartTemplate(), parent),
      m_system(system),
      m_partType(std::move(partType)),
      m_current(std::move(current)),
      m_newAllowed(newSubmodelAllowed)
{
    RegisterNewPartDlgStrings();
}

// Null for the two submodel choices, whose index is 3 or more and would run past kNewPartLists.
QTreeWidget* CNewPartDlg::TypeList(MappingChoice choice) const
{
    const int index = static_cast<int>(choice);
    return index < 3 ? qobject_cast<QTreeWidget*>(GetDlgItem(kNewPartLists[index])) : nullptr;
}

std::string CNewPartDlg::NameText() const { return NewPartEditText(*this, partid::Name); }

// The order matters: widgets first, then their connections, then the contents, and the
// preselection last, because it searches the filled trees and SetChoice shows and hides the
// finished controls.
bool CNewPartDlg::OnInitDialog()
{
    CCSDialog::OnInitDialog();
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(partid::PartType)))
        label->setText(QString::fromStdString(m_partType));
    for (const MappingChoice choice : {MappingChoice::Element, MappingChoice::Block, MappingChoice::ExtendedBlock}) {
        QTreeWidget* list = MakeTypeList(this, choice);
        ReplacePlaceholder(kNewPartLists[static_cast<int>(choice)], list);
        // A double click takes the same way as the OK button, so the same checks apply to it.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
    }

    m_submodelTree = new CSubmodelFolderTree(this);
    m_submodelTree->setHeaderHidden(true);
    m_submodelTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_submodelTree->header()->setStretchLastSection(false);
    ReplacePlaceholder(partid::SubmodelTree, m_submodelTree);
    m_submodelList = new CSubmodelList(this);
    m_submodelList->SetSubmodelList(true);
    m_submodelList->AddColumn(files::column::Text);
    m_submodelList->Model().AddColumn(QString::fromStdString(SubmodelDialogString(3190)));
    m_submodelList->AddColumn(files::column::Title);
    m_submodelList->Model().AddColumn(QString::fromStdString(SubmodelDialogString(3200)));
    m_submodelList->KeepColumnWidths();
    ReplacePlaceholder(partid::SubmodelList, m_submodelList);
    // The room for a vertical scroll bar, taken from the horizontal bar's thickness, and 4 pixels
    // are left free; the rest is split one to two. A list 319 wide with a 15 pixel bar leaves 300,
    // so the columns get 100 and 200.
    const int width = m_submodelList->width() - m_submodelList->horizontalScrollBar()->sizeHint().height() - 4;
    m_submodelList->setColumnWidth(0, width / 3);
    m_submodelList->setColumnWidth(1, 2 * width / 3);
    m_folderTree = new QTreeWidget(this);
    m_folderTree->setHeaderHidden(true);
    ReplacePlaceholder(partid::FolderTree, m_folderTree);

    // Connected before the root is expanded below, so that this first expansion is handled here
    // too.
    connect(m_submodelTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { ExpandSubmodelFolderItem(*m_submodelTree, item); });
    connect(m_submodelTree, &QTreeWidget::currentItemChanged, this, [this] { OnSubmodelTreeSelection(); });
    connect(m_submodelList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSubmodelRowChanged(); });
    connect(m_submodelList, &QAbstractItemView::doubleClicked, this, [this] { OnOK(); });
    connect(m_folderTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { ui::ExpandFolderTreeItem(*m_folderTree, item, "", 0); });
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(partid::Name)))
        connect(name, &QLineEdit::textChanged, this, [this] { OnNameEdited(); });
    // A change of radio button toggles two of them; the one going off is ignored, so the choice is
    // set by the one going on.
    for (int index = 0; index < 5; ++index)
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kNewPartRadios[index])))
            connect(radio, &QRadioButton::toggled, this, [this, index](bool on) {
                if (on)
                    SetChoice(static_cast<MappingChoice>(index));
            });

    // Without a parsed system the tree gets neither embedded submodels nor a document folder, just
    // the model folders.
    PickerFolders folders;
    if (m_system) {
        folders.embedded = !m_system->localSubmodels.empty();
        folders.documentFolder = m_system->GetFolder();
    }
    folders.modelFolders = files::GetFileListServices().GetModelFolders();
    QTreeWidgetItem* root = FillSubmodelFolderTree(*m_submodelTree, folders);
    // A null root means there is no tree to pick from, so the radio button is disabled.
    if (QWidget* existing = GetDlgItem(partid::ExistingSubmodel))
        existing->setEnabled(root != nullptr);
    if (root)
        root->setExpanded(true);
    FillNewFolderTree();
    if (QWidget* created = GetDlgItem(partid::NewSubmodel))
        created->setEnabled(m_newAllowed);

    // Three outcomes are sorted out here. A line of 0 or more is a row of a type list. Otherwise a
    // named submodel that is found in the tree makes the choice an existing submodel, with the
    // name as the list spells it. If neither holds and new submodels are not allowed, the choice
    // falls to existing submodel, as the new one is disabled.
    const MappingPreselection preselection = PreselectMapping(m_partType, m_current, m_newAllowed);
    MappingChoice choice = preselection.choice;
    std::string name = preselection.name;
    if (preselection.line >= 0) {
        if (QTreeWidget* list = TypeList(choice))
            list->setCurrentItem(list->topLevelItem(preselection.line));
    } else if (root && !preselection.submodel.empty() &&
               SelectSubmodelInLists(preselection.submodel, m_system, *m_submodelTree, *m_submodelList)) {
        choice = MappingChoice::ExistingSubmodel;
        const int row = m_submodelList->SelectedRow();
        name = row >= 0 ? m_submodelList->GetItemText(row, 0) : preselection.submodel;
    } else if (!m_newAllowed) {
        choice = MappingChoice::ExistingSubmodel;
    }
    // The name goes in before SetChoice, which reads it back to select the matching submodel. The
    // flag keeps the edit's change signal from starting that search early.
    m_typing = true;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(partid::Name)))
        edit->setText(QString::fromStdString(name));
    m_typing = false;
    SetChoice(choice);
    return true;
}

void CNewPartDlg::FillNewFolderTree()
{
    m_folderTree->clear();
    auto* root = new QTreeWidgetItem(m_folderTree, QStringList{QString::fromStdString(SubmodelDialogString(SubmodelFoldersStringId))});
    // Marks the root as a heading and not a folder; DoDataExchange refuses it by this kind.
    root->setData(0, PickerItemKindRole, static_cast<int>(PickerItemKind::Root));
    const auto add = [root](const std::string& folder, bool placeholder) {
        auto* item = new QTreeWidgetItem(root, QStringList{QString::fromStdString(folder)});
        item->setData(0, ui::FolderItemRole, QString::fromStdString(folder));
        // The dummy child makes the item expandable, and its real subfolders are read when it is
        // opened. The document's folder gets one if it has subfolders; model folders are added
        // without.
        if (placeholder && ui::FolderHasSubfolders(folder, ""))
            new QTreeWidgetItem(item, QStringList{QString::fromUtf8(ui::TreePlaceholder)});
    };
    if (m_system && !m_system->GetFolder().empty())
        add(m_system->GetFolder(), true);
    for (const std::string& folder : files::GetFileListServices().GetModelFolders())
        if (!folder.empty())
            add(folder, false);
    root->setExpanded(true);
    // With the root current, the user has to pick a folder before OK accepts a new submodel.
    m_folderTree->setCurrentItem(root);
}

// Called both by code and by the radio buttons. Checking a button fires toggled, which calls this
// method once more; by then the button is checked, so the nested call goes no deeper.
void CNewPartDlg::SetChoice(MappingChoice choice)
{
    m_choice = choice;
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kNewPartRadios[static_cast<int>(choice)])))
        if (!radio->isChecked())
            radio->setChecked(true);
    ShowChoiceControls();
    if (choice == MappingChoice::ExistingSubmodel && m_submodelTree && m_submodelList) {
        // The selection follows the name already in the field; the flag keeps the new row from
        // being written back over that name.
        m_typing = true;
        SelectSubmodelInLists(NameText(), m_system, *m_submodelTree, *m_submodelList);
        m_typing = false;
    }
}

// The folder label and the name field serve both submodel choices, while each of these has its own
// tree.
void CNewPartDlg::ShowChoiceControls()
{
    const auto show = [this](int control, bool shown) {
        if (QWidget* widget = GetDlgItem(control))
            widget->setVisible(shown);
    };
    const bool existing = m_choice == MappingChoice::ExistingSubmodel;
    const bool created = m_choice == MappingChoice::NewSubmodel;
    show(partid::ElementLabel, m_choice == MappingChoice::Element);
    show(partid::ElementList, m_choice == MappingChoice::Element);
    show(partid::BlockLabel, m_choice == MappingChoice::Block);
    show(partid::BlockList, m_choice == MappingChoice::Block);
    show(partid::ExtendedBlockLabel, m_choice == MappingChoice::ExtendedBlock);
    show(partid::ExtendedBlockList, m_choice == MappingChoice::ExtendedBlock);
    show(partid::SubmodelTree, existing);
    show(partid::SubmodelList, existing);
    show(partid::FolderTree, created);
    show(partid::DescriptionLabel, created);
    show(partid::Description, created);
    show(partid::FolderLabel, existing || created);
    show(partid::NameLabel, existing || created);
    show(partid::Name, existing || created);
}

void CNewPartDlg::OnSubmodelTreeSelection()
{
    if (m_submodelTree && m_submodelList)
        ShowSubmodelsOfTreeItem(m_system, *m_submodelTree, *m_submodelList);
}

// Copies the picked row's name into the field. Losing the selection, as when another folder is
// shown, leaves the name as it was.
void CNewPartDlg::OnSubmodelRowChanged()
{
    if (m_typing || !m_submodelList)
        return;
    const int row = m_submodelList->SelectedRow();
    if (row < 0)
        return;
    m_typing = true;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(partid::Name)))
        edit->setText(QString::fromStdString(m_submodelList->GetItemText(row, 0)));
    m_typing = false;
}

// While an existing submodel is wanted, typing moves the selection to the matching entry. For a
// new submodel the name is free text and no list follows it.
void CNewPartDlg::OnNameEdited()
{
    if (m_typing || m_choice != MappingChoice::ExistingSubmodel || !m_submodelTree || !m_submodelList)
        return;
    m_typing = true;
    SelectSubmodelInLists(NameText(), m_system, *m_submodelTree, *m_submodelList);
    m_typing = false;
}

// Callers rely on this not returning: they go on to use the row or tree item that was just found
// missing. Fail must therefore leave the exchange.
void CNewPartDlg::Refuse(platform::CDataExchange& dx, int control, const std::string& text)
{
    utils::ShowMessage(text);
    dx.PrepareCtrl(control);
    dx.Fail();
}

void CNewPartDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CCSDialog::DoDataExchange(dx);
    // Loading needs nothing here, since OnInitDialog has set the controls.
    if (!dx.IsSaving())
        return;
    SetValidationContext(m_system, true);
    // Read before the switch because the new submodel's file name is built from m_name.
    DDX_Identifier(dx, partid::Name, m_name);
    const std::string nothingSelected = utils::LoadStringResource(NothingSelectedStringId);
    PartMapping result;
    switch (m_choice) {
    case MappingChoice::Element:
    case MappingChoice::Block:
    case MappingChoice::ExtendedBlock: {
        QTreeWidget* list = TypeList(m_choice);
        // A row can be current without being selected, for instance through keyboard focus, so
        // both are required; otherwise the line is -1 and is refused.
        const int line = list && list->currentItem() && list->currentItem()->isSelected()
                             ? list->indexOfTopLevelItem(list->currentItem())
                             : -1;
        if (line < 0)
            Refuse(dx, kNewPartLists[static_cast<int>(m_choice)], nothingSelected);
        result.mapping = MappingTextOf(m_choice, line, std::string());
        break;
    }
    case MappingChoice::ExistingSubmodel: {
        // The name comes from the selected entry, not from the edit field. Typed text counts here
        // through the selection it caused in OnNameEdited.
        PickedSubmodel picked;
        if (!m_submodelTree || !m_submodelList || !GetPickedSubmodel(*m_submodelTree, *m_submodelList, picked))
            Refuse(dx, partid::SubmodelList, nothingSelected);
        result.mapping = MappingTextOf(m_choice, -1, picked.name);
        break;
    }
    case MappingChoice::NewSubmodel: {
        QTreeWidgetItem* item = m_folderTree ? m_folderTree->currentItem() : nullptr;
        if (!item || KindOfPickerItem(item) == PickerItemKind::Root)
            Refuse(dx, partid::FolderTree, nothingSelected);
        const std::string folder = ui::GetTreeItemFolder(item);
        // A new submodel never takes the place of an existing file.
        const std::string file = folder + "/" + m_name + ".mod";
        // Folder "/models" and name "AMP" give "/models/AMP.mod". Nothing is created here; name,
        // folder and description go back to the caller.
        if (utils::FileExists(file)) {
            std::string text = OrcadString(orcadids::SubmodelFileExists);
            utils::FormatPlaceholder(text, file);
            Refuse(dx, partid::Name, text);
        }
        result.mapping = MappingTextOf(m_choice, -1, m_name);
        result.newSubmodel = true;
        result.description = NewPartEditText(*this, partid::Description);
        result.folder = folder;
        break;
    }
    }
    // Assigned last, so a refused exchange leaves the earlier result untouched.
    m_result = result;
}

bool AskPartMapping(CSystemInfo* system, const std::string& partType, const std::string& current,
                    PartMapping& answer, QWidget* parent)
{
    // On entry answer.newSubmodel is a permission, on OK the whole answer is replaced. After
    // Cancel it is unchanged, so the flag must not be read as a choice then.
    CNewPartDlg dialog(system, partType, current, answer.newSubmodel, parent);
    if (dialog.DoModal() != platform::IDOK)
        return false;
    answer = dialog.Result();
    return true;
}

}  // namespace vexdesk::edif
