// Tree functions over a folder fixture: lazy filling, refreshing, lookup by
// path and the branch state.

#include "vexdesk/ui/TreeFunctions.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace vexdesk::ui {
namespace {

namespace fs = std::filesystem;

// Every item as an indented line; "+" marks an expanded item.
std::string Dump(QTreeWidget& tree)
{
    // Children are indented by two spaces a level, so one string comparison covers order, nesting
    // and expansion. Unread folders show up through their "..." placeholder child.
    std::string text;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        text += std::string(depth * 2, ' ') + item->text(0).toStdString() + (item->isExpanded() ? "+" : "") + "\n";
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return text;
}

class TreeFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test runs apart. Tests in one process share the path, so
        // leftovers are removed first.
        m_root = fs::temp_directory_path() / ("vexdesk-tree-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        for (const char* folder : {"b/deep/deeper", "A", ".hg/store", "empty", "linked-target/x"})
            fs::create_directories(m_root / folder);
        // The upper-case extension two levels down checks two things at once: the filter "mod"
        // ignores case, and it looks below the direct children of "b".
        std::ofstream(m_root / "b/deep/deeper/m.MOD") << "\n";
        std::ofstream(m_root / "A/a.mod") << "\n";
        std::ofstream(m_root / ".hg/store/h.mod") << "\n";
        std::ofstream(m_root / "linked-target/x/l.mod") << "\n";
        fs::create_directory_symlink(m_root / "linked-target", m_root / "link");
        // A link back to the root. Code that followed directory links would go round in circles
        // here; remove_all deletes the link itself and does not enter it.
        fs::create_directory_symlink(m_root, m_root / "A/loop");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A tree whose one root item carries the folder as its label.
    void MakeTree(const std::string& extension)
    {
        m_tree.clear();
        auto* root = new QTreeWidgetItem(QStringList{QString::fromStdString(m_root.string())});
        m_tree.addTopLevelItem(root);
        FillFolderItem(m_tree, m_root.string(), root, extension);
        // Connected after the first fill. From here on expanding an item reads its folder, which
        // is what replaces the "..." placeholder.
        QObject::connect(&m_tree, &QTreeWidget::itemExpanded, &m_tree,
                         [this, extension](QTreeWidgetItem* item) { ExpandFolderTreeItem(m_tree, item, extension, 0); });
    }

    fs::path m_root;
    QTreeWidget m_tree;
};

TEST_F(TreeFunctionsTest, FillingSortsHidesAndFilters)
{
    const std::string r = m_root.string();
    MakeTree("");
    // "A" has no placeholder because it holds just a file and a link. "link" itself is not listed,
    // although its target is.
    EXPECT_EQ(Dump(m_tree), r + "\n  A\n  b\n    ...\n  empty\n  linked-target\n    ...\n");
    MakeTree("mod");
    // ".hg", "empty" and the link are left out; "b" holds its files deeper.
    EXPECT_EQ(Dump(m_tree), r + "\n  A\n  b\n    ...\n  linked-target\n    ...\n");
    // The null item makes the search start from the top of the tree. Opening has to expand "b" and
    // "deep" on the way, reading each from disk; the last argument makes the item found the
    // current one.
    ASSERT_TRUE(OpenTreeItemByPath(m_tree, nullptr, r + "\\b\\deep\\deeper", true));
    EXPECT_EQ(Dump(m_tree), r + "+\n  A\n  b+\n    deep+\n      deeper\n  linked-target\n    ...\n");
    EXPECT_EQ(GetTreeItemPath(m_tree.currentItem()), r + "\\b\\deep\\deeper");
}

TEST_F(TreeFunctionsTest, PathsMatchExactlyWhenOpeningAndIgnoringCaseWhenFinding)
{
    const std::string r = m_root.string();
    MakeTree("");
    QTreeWidgetItem* root = m_tree.topLevelItem(0);
    // The root's label is a whole path with its own slashes and is matched as one piece; below it
    // the labels are joined by backslashes. A partial name and a trailing backslash match nothing
    // in either function.
    const struct {
        std::string path;
        bool opens;
        bool found;
    } rows[] = {
        {r + "\\b\\deep", true, true},
        {r + "\\B\\DEEP", false, true},
        {r + "\\b\\dee", false, false},
        {r + "\\b\\deep\\", false, false},
        {r, true, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(OpenTreeItemByPath(m_tree, root, row.path, false), row.opens) << row.path;
        EXPECT_EQ(FindTreeItemByPath(root, row.path) != nullptr, row.found) << row.path;
    }
    EXPECT_NE(FindChildItemByText(m_tree, root, "A"), nullptr);
    EXPECT_EQ(FindChildItemByText(m_tree, root, "a"), nullptr);
}

TEST_F(TreeFunctionsTest, RefreshFollowsTheDisk)
{
    const std::string r = m_root.string();
    MakeTree("");
    QTreeWidgetItem* root = m_tree.topLevelItem(0);
    // Changes the disk behind the tree's back: one folder goes and two come, one of them with a
    // child.
    fs::remove_all(m_root / "empty");
    fs::create_directories(m_root / "C/sub");
    fs::create_directories(m_root / "aa");
    RefreshFolderTree(m_tree, r, root);
    // Unread branches keep their placeholder; new ones come whole.
    EXPECT_EQ(Dump(m_tree), r + "\n  A\n  aa\n  b\n    ...\n  C\n    sub\n  linked-target\n    ...\n");
}

TEST_F(TreeFunctionsTest, BranchesAreSavedInTreeOrderAndReopenLazily)
{
    const std::string r = m_root.string();
    MakeTree("");
    ASSERT_TRUE(OpenTreeItemByPath(m_tree, nullptr, r + "\\b\\deep", false));
    ASSERT_TRUE(OpenTreeItemByPath(m_tree, nullptr, r + "\\b\\deep\\deeper", true));
    std::map<std::string, std::string> values;
    const TreeBranchStore store{
        [&](const std::string& key, const std::string& value) { values[key] = value; },
        [&](const std::string& key, int value) { values[key] = std::to_string(value); },
        [&](const std::string& key) { return values.count(key) ? values[key] : std::string(); },
        [&](const std::string& key, int defaultValue) { return values.count(key) ? std::stoi(values[key]) : defaultValue; },
    };
    SaveTreeBranches(store, m_tree);
    // The root, "b" and "deep" are expanded, parents before children, so loading can open them in
    // index order. "deeper" is selected but not expanded and is therefore not counted.
    EXPECT_EQ(values["ExpandedBranchCount"], "3");
    EXPECT_EQ(values["ExpandedBranch0"], r);
    EXPECT_EQ(values["ExpandedBranch1"], r + "\\b");
    EXPECT_EQ(values["ExpandedBranch2"], r + "\\b\\deep");
    EXPECT_EQ(values["SelectedBranch"], r + "\\b\\deep\\deeper");

    // A fresh tree knows just the first level. Loading has to expand the saved branches one after
    // the other so that their folders are read; "linked-target" was never opened and keeps its
    // placeholder.
    MakeTree("");
    LoadTreeBranches(m_tree, store);
    EXPECT_EQ(Dump(m_tree), r + "+\n  A\n  b+\n    deep+\n      deeper\n  empty\n  linked-target\n    ...\n");
    EXPECT_EQ(GetTreeItemPath(m_tree.currentItem()), r + "\\b\\deep\\deeper");
}

}  // namespace
}  // namespace vexdesk::ui
