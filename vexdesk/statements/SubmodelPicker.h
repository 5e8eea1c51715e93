#pragma once

#include <string>
#include <vector>

class CSystemInfo;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexdesk::files {
class CFileListPane;
}

// The submodel picker: a tree of the folders that hold submodel files (with
// "Embedded Models" for the submodels a text defines itself) beside the list
// of the selected folder's submodels. Folder items keep their real folder in
// their data (ui::FolderItemRole); the tree path only labels them. Any tree
// and list can be driven: the insert-submodel dialog's and the import's.

namespace vexdesk {

inline constexpr unsigned SubmodelFoldersStringId = 3060;
inline constexpr unsigned EmbeddedModelsStringId = 3057;
inline constexpr unsigned NoSubmodelsStringId = 3175;

// The texts of the submodel dialogs' string table (headings, the tree's
// fixed items, "There are no submodels available").
std::string SubmodelDialogString(unsigned id);

// The item-data role (Qt::UserRole + 33) that tells the root and the
// "Embedded Models" item from folder items.
inline constexpr int PickerItemKindRole = 0x0100 + 33;
enum class PickerItemKind { Folder = 0, Root = 1, Embedded = 2 };
PickerItemKind KindOfPickerItem(const QTreeWidgetItem* item);

// The folders the tree offers below its root, in order: the folder of the
// document (empty for an untitled one), then the model folders.
struct PickerFolders {
    bool embedded = false;
    std::string documentFolder;
    std::vector<std::string> modelFolders;
};

// Rebuilds the tree: the root "Submodel Folders", below it "Embedded Models"
// when asked for and each folder that holds ".mod" files somewhere (a
// placeholder child where subfolders hold some). The root, or null when the
// tree stayed without folders.
QTreeWidgetItem* FillSubmodelFolderTree(QTreeWidget& tree, const PickerFolders& folders);
// For itemExpanded of a picker tree.
void ExpandSubmodelFolderItem(QTreeWidget& tree, QTreeWidgetItem* item);

// Whether the folder lies in or below the base, compared by whole path
// components after "." and ".." are resolved ("/m/sub" is in "/m", "/m2"
// is not).
bool IsFolderWithin(const std::string& folder, const std::string& base);

// Opens the tree down to the item of the folder (the first top folder that
// holds it, expanding placeholders on the way) and makes it current; false
// when no item shows the folder.
bool OpenSubmodelFolder(QTreeWidget& tree, const std::string& folder);

// Selects the submodel in the tree and list: the system's own submodels
// (local ones, then the external ones it holds) are looked at first, then
// the host's search from the system's folder (without a system: from no
// folder). A submodel read from the system's own file is embedded. The
// list is refilled by the tree's selection change (its owner calls
// ShowSubmodelsOfTreeItem); the row of the submodel's file (else of the
// name ignoring case) is then selected and shown. False when the submodel, its folder or its row is
// not found.
bool SelectSubmodelInLists(const std::string& name, CSystemInfo* system, QTreeWidget& tree,
                           files::CFileListPane& list);

// Fills the list for the selected tree item: nothing for the root, the
// system's local submodels with their titles for "Embedded Models", the
// folder's submodel files otherwise (their titles follow from the scan).
void ShowSubmodelsOfTreeItem(CSystemInfo* system, QTreeWidget& tree, files::CFileListPane& list);

// The selected submodel: the list's selected row and the current tree
// item. False when either is missing or the item is the root.
struct PickedSubmodel {
    std::string folder;  // empty for embedded submodels
    std::string name;
    int row = -1;
    bool embedded = false;
};
bool GetPickedSubmodel(const QTreeWidget& tree, files::CFileListPane& list, PickedSubmodel& picked);

// The companion files of a picked submodel file: folder + "/" + base name
// (no folders, no extension) + "." + extension.
std::string CompanionFile(const PickedSubmodel& picked, const std::string& extension);

}  // namespace vexdesk
