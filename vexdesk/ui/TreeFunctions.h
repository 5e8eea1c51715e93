#pragma once

#include <functional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Tree functions shared by the folder trees, the template tree of the New
// File dialog and the submodel-folder pickers: item paths, lookup and
// opening by path, folder trees filled lazily from the disk, and which
// branches are expanded, kept in a state context.

namespace vexdesk::ui {

// The child text that marks a folder not read yet.
inline constexpr const char* TreePlaceholder = "...";
// The item-data role (Qt::UserRole + 32) that holds a folder item's real
// folder: names may hold the "\" that joins tree paths.
inline constexpr int FolderItemRole = 0x0100 + 32;
// The folder kept in the item's data; empty when it has none.
std::string GetTreeItemFolder(const QTreeWidgetItem* item);

// The texts from the top-level item down, joined by "\".
std::string GetTreeItemPath(const QTreeWidgetItem* item);
// The item's text must start the path (ignoring case), followed by "\" or
// the end; the rest is looked for among its existing children.
QTreeWidgetItem* FindTreeItemByPath(QTreeWidgetItem* item, const std::string& path);
// The first child (a top-level item when parent is null) of exactly that text.
QTreeWidgetItem* FindChildItemByText(QTreeWidget& tree, QTreeWidgetItem* parent, const std::string& text);
// Like FindTreeItemByPath from the item (else the first top-level item), but
// texts match exactly and every matching item with children is expanded on
// the way. The item of the whole path is selected, or else expanded.
bool OpenTreeItemByPath(QTreeWidget& tree, QTreeWidgetItem* item, const std::string& path, bool select);
std::vector<std::string>::const_iterator FindString(const std::vector<std::string>& list, const std::string& text);

// Sorted among its siblings.
QTreeWidgetItem* InsertTreeItem(QTreeWidget& tree, const std::string& text, QTreeWidgetItem* parent);

// Extensions match ignoring case; ".hg" folders and folder links are never
// looked into.
bool FolderContainsFiles(const std::string& folder, const std::string& extension);
bool FolderHasSubfolders(const std::string& folder, const std::string& extension);
// The subfolders shown, sorted ignoring case.
std::vector<std::string> ListShownSubfolders(const std::string& folder);
// Appends the folder's subfolders under the parent (placeholders where they
// have subfolders worth showing), each keeping its folder in its data; true
// when the folder holds something worth showing.
bool FillFolderItem(QTreeWidget& tree, const std::string& folder, QTreeWidgetItem* parent,
                    const std::string& extension);
// For itemExpanded: a placeholder is replaced by the folder's contents; the
// folder is the one in the item's data, else the item path without its
// first pathOffset characters.
void ExpandFolderTreeItem(QTreeWidget& tree, QTreeWidgetItem* item, const std::string& extension,
                          std::size_t pathOffset);
// Brings a filled branch in line with the disk.
void RefreshFolderTree(QTreeWidget& tree, const std::string& folder, QTreeWidgetItem* item);
// The item and everything below it expanded; null: every top-level item.
void ExpandTreeBranch(QTreeWidget& tree, QTreeWidgetItem* item);

// The branch state of every top-level item's subtree.
struct TreeBranchStore {
    std::function<void(const std::string& key, const std::string& value)> writeString;
    std::function<void(const std::string& key, int value)> writeInt;
    std::function<std::string(const std::string& key)> getString;
    std::function<int(const std::string& key, int defaultValue)> getInt;
};
void SaveTreeBranches(const TreeBranchStore& store, QTreeWidget& tree);
void LoadTreeBranches(QTreeWidget& tree, const TreeBranchStore& store);

// Any state context (WriteString, WriteInt, GetString, GetInt).
template <class Context>
TreeBranchStore BranchStoreOf(Context& context)
{
    return {[&context](const std::string& key, const std::string& value) { context.WriteString(key, value); },
            [&context](const std::string& key, int value) { context.WriteInt(key, value); },
            [&context](const std::string& key) { return context.GetString(key); },
            [&context](const std::string& key, int defaultValue) { return context.GetInt(key, defaultValue); }};
}

}  // namespace vexdesk::ui
