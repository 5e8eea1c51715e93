/*
 * Fills tree widgets with folders, finds and opens items by path, brings a tree in step with the
 * disk, and saves and restores its open branches. Tree paths join the item texts with backslashes,
 * while folder paths are built with forward slashes. Folder levels are filled on demand:
 * FillFolderItem puts a placeholder under an item that has more below it, and ExpandFolderTreeItem
 * later exchanges it for the real subfolders. RefreshFolderTree relies on the same placeholder to
 * leave unfilled branches alone.
 */
#include "vexdesk/ui/TreeFunctions.h"

#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace vexdesk::ui {

namespace fs = std::filesystem;

namespace {

std::string TextOf(const QTreeWidgetItem* item)
{
    return item->text(0).toStdString();
}

bool IsHidden(const fs::path& name)
{
    return name == ".hg";
}

// A real folder, not a link to one.
bool IsShownFolder(const fs::directory_entry& entry)
{
    // The overloads with an error code do not throw; an entry that cannot be examined is not taken
    // for a folder. is_directory follows links, so links need their own test.
    std::error_code error;
    return entry.is_directory(error) && !entry.is_symlink(error) && !IsHidden(entry.path().filename());
}

bool HasExtension(const fs::directory_entry& entry, const std::string& extension)
{
    std::error_code error;
    const std::string name = entry.path().filename().string();
    // The extension comes without its dot, and at least one character must stand before the dot:
    // for "txt", "a.TXT" matches and ".txt" does not.
    return !entry.is_directory(error) && name.size() > extension.size() + 1 &&
           name[name.size() - extension.size() - 1] == '.' &&
           strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0;
}

// A file with the extension directly in the folder.
bool HasFileWithExtension(const std::string& folder, const std::string& extension)
{
    std::error_code error;
    // A folder that cannot be opened or read further ends the loop without an exception, so it
    // counts as having no more entries.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (HasExtension(*it, extension))
            return true;
    return false;
}

// Matches the start of the path with the text, then "\" or the end; where
// the rest after the backslash begins, or npos when it does not match.
std::size_t MatchHead(const std::string& text, const std::string& path, bool ignoreCase)
{
    // For the text "Root", the path "Root\Sub" gives 5, "Root" gives 4 and "Rootlet" gives npos,
    // so a name that merely starts alike is not taken.
    if (path.size() < text.size())
        return std::string::npos;
    const bool same = ignoreCase ? strncasecmp(path.c_str(), text.c_str(), text.size()) == 0
                                 : path.compare(0, text.size(), text) == 0;
    if (!same)
        return std::string::npos;
    if (path.size() == text.size())
        return path.size();
    return path[text.size()] == '\\' ? text.size() + 1 : std::string::npos;
}

void WalkDepthFirst(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit)
{
    // A parent is visited before its children; SaveTreeBranches needs this order so that outer
    // branches are opened first on loading.
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        WalkDepthFirst(item->child(i), visit);
}

}  // namespace

std::string GetTreeItemFolder(const QTreeWidgetItem* item)
{
    return item ? item->data(0, FolderItemRole).toString().toStdString() : std::string();
}

std::string GetTreeItemPath(const QTreeWidgetItem* item)
{
    std::string path;
    // Climbs to the top and puts each ancestor in front: "B" under "A" gives "A\B". A null item
    // gives an empty path.
    for (; item; item = item->parent())
        path = path.empty() ? TextOf(item) : TextOf(item) + "\\" + path;
    return path;
}

QTreeWidgetItem* FindTreeItemByPath(QTreeWidgetItem* item, const std::string& path)
{
    if (!item)
        return nullptr;
    const std::string text = TextOf(item);
    // Letter case is ignored here, whereas OpenTreeItemByPath compares exactly.
    const std::size_t rest = MatchHead(text, path, true);
    if (rest == std::string::npos)
        return nullptr;
    // The head matched, so equal lengths mean that the whole path is used up.
    if (text.size() == path.size())
        return item;
    // Nothing is expanded on the way, so items below an unfilled branch are not found.
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindTreeItemByPath(item->child(i), path.substr(rest)))
            return found;
    return nullptr;
}

QTreeWidgetItem* FindChildItemByText(QTreeWidget& tree, QTreeWidgetItem* parent, const std::string& text)
{
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : tree.topLevelItem(i);
        if (TextOf(child) == text)
            return child;
    }
    return nullptr;
}

bool OpenTreeItemByPath(QTreeWidget& tree, QTreeWidgetItem* item, const std::string& path, bool select)
{
    // Without an item the search starts at the first top-level item, and only there.
    if (!item)
        item = tree.topLevelItem(0);
    if (!item)
        return false;
    const std::string text = TextOf(item);
    const std::size_t rest = MatchHead(text, path, false);
    if (rest == std::string::npos)
        return false;
    if (text.size() == path.size()) {
        // Selecting does not expand the target itself; its ancestors were already expanded on the
        // way down.
        if (select)
            tree.setCurrentItem(item);
        else if (!item->isExpanded())
            item->setExpanded(true);
        return true;
    }
    // A placeholder counts as a child, so a branch that is not filled yet gets past this test.
    if (item->childCount() == 0)
        return false;
    // Expanding first lets a lazy tree fill the children.
    item->setExpanded(true);
    // The child count is read after the expansion, which may have exchanged the placeholder for
    // real items. For "Root\A\B" the children of "Root" are tried with "A\B", and those of "A"
    // with "B".
    for (int i = 0; i < item->childCount(); ++i)
        if (OpenTreeItemByPath(tree, item->child(i), path.substr(rest), select))
            return true;
    return false;
}

std::vector<std::string>::const_iterator FindString(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text);
}

QTreeWidgetItem* InsertTreeItem(QTreeWidget& tree, const std::string& text, QTreeWidgetItem* parent)
{
    const QString label = QString::fromStdString(text);
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    int at = 0;
    while (at < count) {
        const QTreeWidgetItem* sibling = parent ? parent->child(at) : tree.topLevelItem(at);
        // Stops at the first sibling that sorts after the label, so an equal one stays in front:
        // "Beta" added to "Alpha" and "beta" lands at index 2. The siblings must already be sorted
        // without regard to case.
        if (QString::compare(sibling->text(0), label, Qt::CaseInsensitive) > 0)
            break;
        ++at;
    }
    auto* item = new QTreeWidgetItem(QStringList{label});
    if (parent)
        parent->insertChild(at, item);
    else
        tree.insertTopLevelItem(at, item);
    return item;
}

bool FolderContainsFiles(const std::string& folder, const std::string& extension)
{
    std::error_code error;
    std::vector<std::string> subfolders;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // This folder's own entries are checked before any subfolder is entered, so a match here
        // saves the deeper search. Leaving out links also keeps the recursion from running in
        // circles.
        if (HasExtension(*it, extension))
            return true;
        if (IsShownFolder(*it))
            subfolders.push_back(it->path().string());
    }
    return std::any_of(subfolders.begin(), subfolders.end(),
                       [&extension](const std::string& sub) { return FolderContainsFiles(sub, extension); });
}

bool FolderHasSubfolders(const std::string& folder, const std::string& extension)
{
    std::error_code error;
    // With an extension a subfolder counts only if a matching file lies somewhere below it; with
    // an empty one any shown subfolder will do.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (IsShownFolder(*it) && (extension.empty() || FolderContainsFiles(it->path().string(), extension)))
            return true;
    return false;
}

std::vector<std::string> ListShownSubfolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (IsShownFolder(*it))
            names.push_back(it->path().filename().string());
    // The order ignores case, as InsertTreeItem does when it later places a new item among these.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

bool FillFolderItem(QTreeWidget& tree, const std::string& folder, QTreeWidgetItem* parent,
                    const std::string& extension)
{
    // The result tells whether the folder or anything below it holds a matching file or, with an
    // empty extension, whether it has shown subfolders.
    bool found = !extension.empty() && HasFileWithExtension(folder, extension);
    for (const std::string& name : ListShownSubfolders(folder)) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
        if (parent)
            parent->addChild(item);
        else
            tree.addTopLevelItem(item);
        const std::string path = folder + "/" + name;
        item->setData(0, FolderItemRole, QString::fromStdString(path));
        if (FolderHasSubfolders(path, extension)) {
            // The placeholder makes the item expandable without adding the deeper levels now.
            item->addChild(new QTreeWidgetItem(QStringList{TreePlaceholder}));
            found = true;
        } else if (extension.empty() || HasFileWithExtension(path, extension)) {
            // Its subfolders hold no such file: FolderHasSubfolders searched them.
            found = true;
        } else {
            // The item is already in the tree at this point; deleting it also takes it out of its
            // parent.
            delete item;
        }
    }
    return found;
}

void ExpandFolderTreeItem(QTreeWidget& tree, QTreeWidgetItem* item, const std::string& extension,
                          std::size_t pathOffset)
{
    // Only an unfilled branch starts with the placeholder, so a repeated call on a filled one does
    // nothing.
    if (!item || item->childCount() == 0 || item->child(0)->text(0) != TreePlaceholder)
        return;
    // takeChild hands over ownership, so the placeholder has to be deleted here.
    delete item->takeChild(0);
    std::string folder = GetTreeItemFolder(item);
    // Items made by InsertTreeItem carry no stored folder, so theirs comes from the tree path
    // without its first pathOffset characters: "Root\A\B" with offset 5 becomes "A/B".
    if (folder.empty()) {
        folder = GetTreeItemPath(item);
        folder = pathOffset < folder.size() ? folder.substr(pathOffset) : std::string();
        std::replace(folder.begin(), folder.end(), '\\', '/');
    }
    FillFolderItem(tree, folder, item, extension);
}

void RefreshFolderTree(QTreeWidget& tree, const std::string& folder, QTreeWidgetItem* item)
{
    // An unfilled branch is left as it is, since its expansion reads the disk anyway.
    if (item && item->childCount() > 0 && item->child(0)->text(0) == TreePlaceholder)
        return;
    const std::vector<std::string> names = ListShownSubfolders(folder);
    for (const std::string& name : names) {
        // Existing items are kept rather than rebuilt, so they stay expanded or selected. A new
        // one has no placeholder, so the recursive call fills its whole branch at once.
        QTreeWidgetItem* child = FindChildItemByText(tree, item, name);
        if (!child)
            child = InsertTreeItem(tree, name, item);
        RefreshFolderTree(tree, folder + "/" + name, child);
    }
    const int count = item ? item->childCount() : tree.topLevelItemCount();
    // Runs backwards because each deletion moves the later children down by one.
    for (int i = count - 1; i >= 0; --i) {
        QTreeWidgetItem* child = item ? item->child(i) : tree.topLevelItem(i);
        const std::string text = TextOf(child);
        if (text != TreePlaceholder && FindString(names, text) == names.end())
            delete child;
    }
}

void ExpandTreeBranch(QTreeWidget& tree, QTreeWidgetItem* item)
{
    if (!item) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            ExpandTreeBranch(tree, tree.topLevelItem(i));
        return;
    }
    // Expanding comes before the children are counted, so that children filled in by the expansion
    // are opened too.
    if (!item->isExpanded())
        item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandTreeBranch(tree, item->child(i));
}

void SaveTreeBranches(const TreeBranchStore& store, QTreeWidget& tree)
{
    int count = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        WalkDepthFirst(tree.topLevelItem(i), [&](QTreeWidgetItem* item) {
            const std::string path = GetTreeItemPath(item);
            if (item == tree.currentItem())
                store.writeString("SelectedBranch", path);
            // Entries are numbered from 0 in visiting order. Loading reads only the numbers below
            // the stored count, so higher ones left from a longer save do no harm.
            if (item->isExpanded())
                store.writeString("ExpandedBranch" + std::to_string(count++), path);
        });
    store.writeInt("ExpandedBranchCount", count);
    // The item at the viewport's top-left corner; with none there, the entry is not written.
    if (QTreeWidgetItem* top = tree.itemAt(0, 0))
        store.writeString("TopmostBranch", GetTreeItemPath(top));
}

void LoadTreeBranches(QTreeWidget& tree, const TreeBranchStore& store)
{
    // Each path under the top-level item it starts with.
    const auto open = [&tree](const std::string& path, bool select) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (OpenTreeItemByPath(tree, tree.topLevelItem(i), path, select))
                return;
    };
    tree.setUpdatesEnabled(false);
    if (tree.topLevelItemCount() > 0) {
        // The branches are opened first because the topmost and the selected item may exist only
        // once their parents have been filled.
        const int count = store.getInt("ExpandedBranchCount", 0);
        for (int i = 0; i < count; ++i)
            open(store.getString("ExpandedBranch" + std::to_string(i)), false);
        const std::string topmost = store.getString("TopmostBranch");
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (QTreeWidgetItem* top = FindTreeItemByPath(tree.topLevelItem(i), topmost)) {
                tree.scrollToItem(top, QAbstractItemView::PositionAtTop);
                break;
            }
        // Clearing first means that nothing is selected when the saved branch can no longer be
        // found.
        tree.setCurrentItem(nullptr);
        tree.clearSelection();
        open(store.getString("SelectedBranch"), true);
    }
    tree.setUpdatesEnabled(true);
    tree.viewport()->update();
}

}  // namespace vexdesk::ui
