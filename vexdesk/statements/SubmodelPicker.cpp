/*
 * Drives a folder tree and a file list that together let the user pick a submodel.
 * FillSubmodelFolderTree builds the top level and deeper folders are filled when opened; each
 * item's kind then decides what ShowSubmodelsOfTreeItem lists and what GetPickedSubmodel reports.
 * SelectSubmodelInLists goes the other way, from a name to a tree item and row, and needs the
 * tree's owner to refill the list when the current item changes.
 */
#include "vexdesk/statements/SubmodelPicker.h"

#include <QTreeWidget>

#include <filesystem>
#include <mutex>
#include <strings.h>

#include "language/ParseResults.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/ui/TreeFunctions.h"

namespace vexdesk {

namespace {

constexpr const char* kExtension = "mod";

const utils::StringTableEntry kSubmodelPickerStrings[] = {
    {3057, "Embedded Models"},
    {3060, "Submodel Folders"},
    {3175, "There are no submodels available"},
    {3184, "Description"},
    {3190, "Name"},
    {3191, "Node"},
    {3195, "Parameter"},
    {3196, "Pole"},
    {3200, "Title"},
    {3202, "Value"},
};

}  // namespace

// Registers the table before the first lookup, so callers need no setup step.
std::string SubmodelDialogString(unsigned id)
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kSubmodelPickerStrings); });
    return utils::LoadStringResource(id);
}

namespace {

std::string SubmodelText(unsigned id) { return SubmodelDialogString(id); }

// Works on the text of the path alone and does not resolve symbolic links. "/m/sub/../x/" gives
// "/", "m", "x", and an empty folder gives no components.
std::vector<std::string> Components(const std::string& folder)
{
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(folder).lexically_normal())
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    return parts;
}

QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, PickerItemKind kind,
                         const std::string& folder = {})
{
    auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(text)});
    item->setData(0, PickerItemKindRole, static_cast<int>(kind));
    if (!folder.empty()) {
        item->setData(0, ui::FolderItemRole, QString::fromStdString(folder));
        item->setToolTip(0, QString::fromStdString(folder));
    }
    return item;
}

}  // namespace

// No item counts as the root, which shows nothing. An item without the role counts as a folder, so
// items created without it, such as the placeholder child, need no special case.
PickerItemKind KindOfPickerItem(const QTreeWidgetItem* item)
{
    if (!item)
        return PickerItemKind::Root;
    const QVariant kind = item->data(0, PickerItemKindRole);
    return kind.isValid() ? static_cast<PickerItemKind>(kind.toInt()) : PickerItemKind::Folder;
}

QTreeWidgetItem* FillSubmodelFolderTree(QTreeWidget& tree, const PickerFolders& folders)
{
    // This deletes the old items, so item pointers kept from before a refill are no longer valid.
    tree.clear();
    auto* root = new QTreeWidgetItem(&tree, QStringList{QString::fromStdString(SubmodelText(SubmodelFoldersStringId))});
    root->setData(0, PickerItemKindRole, static_cast<int>(PickerItemKind::Root));
    if (folders.embedded)
        AddItem(root, SubmodelText(EmbeddedModelsStringId), PickerItemKind::Embedded);
    std::vector<std::string> shown;
    if (!folders.documentFolder.empty())
        shown.push_back(folders.documentFolder);
    shown.insert(shown.end(), folders.modelFolders.begin(), folders.modelFolders.end());
    for (const std::string& folder : shown) {
        if (folder.empty())
            continue;
        QTreeWidgetItem* item = AddItem(root, folder, PickerItemKind::Folder, folder);
        // The item is added first and then tested: files in subfolders earn it a placeholder so
        // that it can be expanded, files of its own leave it a leaf, and with neither it is
        // deleted, which also takes it out of the root.
        if (ui::FolderHasSubfolders(folder, kExtension))
            new QTreeWidgetItem(item, QStringList{QString::fromUtf8(ui::TreePlaceholder)});
        else if (!ui::FolderContainsFiles(folder, kExtension))
            delete item;
    }
    // The root item stays in the tree even when null is returned, and "Embedded Models" alone is
    // enough to return it.
    return root->childCount() > 0 ? root : nullptr;
}

void ExpandSubmodelFolderItem(QTreeWidget& tree, QTreeWidgetItem* item)
{
    if (KindOfPickerItem(item) == PickerItemKind::Folder)
        ui::ExpandFolderTreeItem(tree, item, kExtension, 0);
}

bool IsFolderWithin(const std::string& folder, const std::string& base)
{
    const std::vector<std::string> inner = Components(folder);
    const std::vector<std::string> outer = Components(base);
    // The size test must come before std::equal, which would otherwise read past the end of a
    // shorter inner path. An empty base is refused because it would be a prefix of every folder.
    return !outer.empty() && outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool OpenSubmodelFolder(QTreeWidget& tree, const std::string& folder)
{
    QTreeWidgetItem* root = tree.topLevelItem(0);
    if (!root)
        return false;
    const std::vector<std::string> wanted = Components(folder);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        const std::string base = ui::GetTreeItemFolder(item);
        if (KindOfPickerItem(item) != PickerItemKind::Folder || !IsFolderWithin(folder, base))
            continue;
        // Down by the components below the top folder, filling each level.
        std::string current = base;
        // For base "/m" and folder "/m/a/b" the depth starts at 2, and the passes look for "/m/a"
        // and then "/m/a/b". When the folder is the base itself the loop does not run and the top
        // item is taken.
        std::size_t depth = Components(base).size();
        for (; item && depth < wanted.size(); ++depth) {
            if (item->childCount() > 0 && !item->isExpanded())
                item->setExpanded(true);
            // Called directly so that the children are there even if nothing is connected to the
            // tree's expand signal.
            ExpandSubmodelFolderItem(tree, item);
            current += "/" + wanted[depth];
            QTreeWidgetItem* next = nullptr;
            // Compared by components, so a base written with a trailing slash still matches.
            for (int c = 0; c < item->childCount() && !next; ++c)
                if (Components(ui::GetTreeItemFolder(item->child(c))) == Components(current))
                    next = item->child(c);
            item = next;
        }
        // A level was missing below this top folder, but a later one may also hold the folder.
        if (!item)
            continue;
        if (!root->isExpanded())
            root->setExpanded(true);
        tree.setCurrentItem(item);
        tree.scrollToItem(item);
        return true;
    }
    return false;
}

bool SelectSubmodelInLists(const std::string& name, CSystemInfo* system, QTreeWidget& tree,
                           files::CFileListPane& list)
{
    CSystemInfo* submodel = system ? system->FindSubmodel(name) : nullptr;
    CSystemInfo* found = nullptr;
    if (!submodel) {
        // Just the result of this search is released below; a submodel found through the system is
        // not.
        found = FindSubmodelInfo(name, system ? system->GetFolder() : std::string(), 1);
        submodel = found;
    }
    if (!submodel)
        return false;
    // The path of a local submodel is its text's; a file of the same name
    // in another case is another file here.
    const bool embedded = system && (system->IndexOfLocalSubmodel(submodel) >= 0 ||
                                     (!system->GetPath().empty() && submodel->GetPath() == system->GetPath()));
    const std::string folder = embedded ? std::string() : utils::GetFolder(submodel->GetPath());
    // Names may differ from their files in case; the file's own spelling
    // wins over another file that differs only in case.
    const std::string fileName = embedded ? name : utils::GetBaseName(submodel->GetPath());
    // Must come after embedded, folder and fileName are worked out, since submodel points to the
    // same object and may not be used from here on.
    if (found)
        found->Release();

    // The tree goes first: the rows searched below are those the selection change puts in the
    // list.
    bool opened = false;
    if (embedded) {
        QTreeWidgetItem* root = tree.topLevelItem(0);
        for (int i = 0; root && i < root->childCount() && !opened; ++i)
            if (KindOfPickerItem(root->child(i)) == PickerItemKind::Embedded) {
                root->setExpanded(true);
                tree.setCurrentItem(root->child(i));
                opened = true;
            }
    } else {
        opened = !folder.empty() && OpenSubmodelFolder(tree, folder);
    }
    if (!opened)
        return false;
    int match = -1;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const std::string text = list.GetItemText(row, 0);
        // An exact match ends the search, while a match ignoring case is just remembered. With
        // rows "AMP" and "Amp" and the file "Amp", row 0 is noted and row 1 wins; without the
        // exact row, 0 would stand.
        if (text == fileName) {
            match = row;
            break;
        }
        if (match < 0 && strcasecmp(text.c_str(), name.c_str()) == 0)
            match = row;
    }
    if (match < 0)
        return false;
    list.SelectRow(match);
    return true;
}

void ShowSubmodelsOfTreeItem(CSystemInfo* system, QTreeWidget& tree, files::CFileListPane& list)
{
    QTreeWidgetItem* item = tree.currentItem();
    switch (KindOfPickerItem(item)) {
    case PickerItemKind::Root:
        list.StopScan();
        list.DeleteAllItems();
        return;
    case PickerItemKind::Embedded: {
        // The scan is stopped before the rows go, as its titles belong to the folder shown until
        // now.
        list.StopScan();
        list.DeleteAllItems();
        if (!system)
            return;
        // Negative when the list has no title column; the names are then listed alone.
        const int title = list.ColumnIndex(files::column::Title);
        for (const CSystemInfo* local : system->localSubmodels) {
            if (!local)
                continue;
            const int row = list.InsertItem(list.GetItemCount(), local->systemName);
            if (title >= 0)
                list.SetItemText(row, title, local->GetName());
        }
        return;
    }
    case PickerItemKind::Folder:
        list.SetFolder(ui::GetTreeItemFolder(item));
        return;
    }
}

bool GetPickedSubmodel(const QTreeWidget& tree, files::CFileListPane& list, PickedSubmodel& picked)
{
    // Cleared first so nothing of an earlier pick survives. On false the row and name may already
    // be set, so the result counts just when true is returned.
    picked = {};
    picked.row = list.SelectedRow();
    if (picked.row < 0)
        return false;
    picked.name = list.GetItemText(picked.row, 0);
    const QTreeWidgetItem* item = tree.currentItem();
    if (!item)
        return false;
    const PickerItemKind kind = KindOfPickerItem(item);
    picked.embedded = kind == PickerItemKind::Embedded;
    picked.folder = kind == PickerItemKind::Folder ? ui::GetTreeItemFolder(item) : std::string();
    // Fails for the root, which is neither embedded nor has a folder, and for a folder item whose
    // folder is empty.
    return picked.embedded || !picked.folder.empty();
}

// Meant for a pick with a folder: "/m", "amp.mod" and "txt" give "/m/amp.txt". An embedded pick
// has an empty folder, and the path would then start at "/".
std::string CompanionFile(const PickedSubmodel& picked, const std::string& extension)
{
    return picked.folder + "/" + utils::GetBaseName(picked.name) + "." + extension;
}

}  // namespace vexdesk
