/*
 * Checks the listing, searching and deleting of folder trees against real files in a temporary
 * folder made anew for each test. Each test builds a small tree with the fixture's helpers, calls
 * the function under test and compares names, paths or what is left on disk. Expected lists are
 * written in byte order, and symbolic links are used to show where a walk must stop.
 */
#include "utils/DirManager.h"

#include "TempFolderTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using utils::DirManager;
using Names = std::list<std::string>;

// Adds helpers that build the tree and return listings by value, so a test can compare a listing
// in one expression.
class DirManagerTest : public TempFolderTest {
protected:
    // Each file holds its own relative name. The parent folder must exist already, since opening
    // the stream does not create it and reports no failure.
    void MakeFile(const std::string& name) const { std::ofstream(Path(name)) << name; }
    void MakeFolder(const std::string& name) const { std::filesystem::create_directories(Path(name)); }

    Names Files(const std::string& folder) const
    {
        // The leftover entry proves that a listing replaces the list's contents; if it only
        // appended, every comparison would show "stale".
        Names names{"stale"};
        DirManager::ListFiles(names, folder, false);
        return names;
    }
    Names Folders(const std::string& folder) const
    {
        Names names{"stale"};
        DirManager::ListDirectories(names, folder, false);
        return names;
    }
};

TEST_F(DirManagerTest, ListingsAreSortedInByteOrder)
{
    MakeFile("b.txt");
    MakeFile("A.txt");
    MakeFile("a.txt");
    MakeFile("B");
    MakeFolder("c");
    MakeFolder("C");
    // Capitals come before small letters in byte order, so "B" stands between "A.txt" and "a.txt";
    // a locale's order could mix them.
    EXPECT_EQ(Files(dir), (Names{"A.txt", "B", "a.txt", "b.txt"}));
    EXPECT_EQ(Folders(dir), (Names{"C", "c"}));

    MakeFolder("empty");
    EXPECT_EQ(Files(Path("empty")), Names{});
    EXPECT_EQ(Folders(Path("empty")), Names{});
}

TEST_F(DirManagerTest, ScanHandsEveryEntryToTheFilter)
{
    MakeFile("f");
    MakeFolder("d");
    // Accepts every entry and notes the path it was given. The inherited constructor binds it to
    // the list that receives the accepted names.
    struct Everything : DirManager::AbstractApply {
        using AbstractApply::AbstractApply;
        bool Apply(const std::string& path) override
        {
            paths.push_back(path);
            return true;
        }
        Names paths;
    };
    Names names;
    Everything all(names);
    DirManager::Scan(dir, all, false, true);
    // Both lists are sorted first, so the test does not depend on the order in which the scan
    // meets the entries.
    names.sort();
    EXPECT_EQ(names, (Names{".", "..", "d", "f"}));
    all.paths.sort();
    // The filter gets the folder joined with the name, while the list above gets the bare name;
    // the dot entries are included in both.
    EXPECT_EQ(all.paths, (Names{dir + "/.", dir + "/..", dir + "/d", dir + "/f"}));
}

TEST_F(DirManagerTest, UnreadableFolder)
{
    MakeFile("file");
    // A path that does not exist and one that is a plain file fail for different reasons, and the
    // error text must tell them apart.
    for (const std::string& folder : {Path("missing"), Path("file")}) {
        // Without the throwing flag a failure still empties the list, so "stale" must not survive.
        EXPECT_EQ(Files(folder), Names{});
        EXPECT_EQ(Folders(folder), Names{});
        Names names;
        try {
            DirManager::ListFiles(names, folder, true);
            ADD_FAILURE() << "no error for " << folder;
        } catch (const DirManager::e& error) {
            // The message must end with the system's text for this code, so the cause has to be
            // kept until the message is built.
            const int code = folder == Path("missing") ? ENOENT : ENOTDIR;
            EXPECT_EQ(std::string(error.what()), "failed to scan directory " + folder + "\n" + std::strerror(code));
        }
    }
}

TEST_F(DirManagerTest, FindFileInTreeIsDepthFirstInSortedOrder)
{
    MakeFolder("y/z");
    MakeFolder("x");
    MakeFolder("a/deep");
    MakeFile("y/z/target.mod");
    MakeFile("x/target.mod");
    MakeFile("a/deep/other.mod");
    MakeFile("top.mod");
    // The result is the folder that holds the file, not the file's path. Folder "a" is searched
    // first without a match, then "x" comes before "y".
    EXPECT_EQ(utils::FindFileInTree(dir, "target.mod"), dir + "/x");
    // The starting folder itself is searched too.
    EXPECT_EQ(utils::FindFileInTree(dir, "top.mod"), dir);
    EXPECT_EQ(utils::FindFileInTree(dir, "other.mod"), dir + "/a/deep");
    EXPECT_EQ(utils::FindFileInTree(dir, "none.mod"), "");
    EXPECT_EQ(utils::FindFileInTree(Path("missing"), "none.mod"), "");

    // Depth first: the deeper match in an earlier folder wins.
    MakeFolder("b");
    // This match lies one level higher than the one in "a/deep", so a search level by level would
    // return "b" instead.
    MakeFile("b/other.mod");
    EXPECT_EQ(utils::FindFileInTree(dir, "other.mod"), dir + "/a/deep");
}

TEST_F(DirManagerTest, WalkerDoesNotFollowLinks)
{
    MakeFolder("tree/sub");
    // From tree/sub the link leads back to tree, so following it would give tree/sub/up/sub/up and
    // so on.
    ASSERT_EQ(::symlink("..", Path("tree/sub/up").c_str()), 0);  // a cycle
    ASSERT_EQ(::symlink(dir.c_str(), Path("tree/loop").c_str()), 0);
    // A link to a folder is listed among the files and not among the folders, which is what keeps
    // the walk from entering it.
    EXPECT_EQ(Folders(Path("tree")), Names{"sub"});
    EXPECT_EQ(Files(Path("tree")), Names{"loop"});
    EXPECT_EQ(utils::FindFileInTree(Path("tree"), "absent"), "");
    // A link to a file is found like the file.
    MakeFile("real.mod");
    ASSERT_EQ(::symlink(Path("real.mod").c_str(), Path("tree/sub/linked.mod").c_str()), 0);
    EXPECT_EQ(utils::FindFileInTree(Path("tree"), "linked.mod"), Path("tree/sub"));
}

TEST_F(DirManagerTest, FindFileIgnoringCasePrefersTheExactSpelling)
{
    MakeFolder("lib/Sub");
    MakeFolder("lib/deeper/more");
    // The two names differ only in case, so this test needs a file system that tells them apart.
    MakeFile("lib/Electric.LBR");
    MakeFile("lib/ELECTRIC.lbr");
    MakeFile("lib/deeper/more/Motor.lbr");
    MakeFile("lib/Sub/part.mod");
    // The expected paths are relative to the temporary folder; an empty one means that nothing is
    // found. The cases cover exact spelling, a match deeper down, both kinds of slash, a leading
    // and a doubled slash, and a name ending in a slash, which matches no file.
    const struct {
        const char* name;
        const char* found;
    } cases[] = {
        {"Electric.LBR", "/lib/Electric.LBR"},
        {"ELECTRIC.lbr", "/lib/ELECTRIC.lbr"},
        {"electric.lbr", "/lib/ELECTRIC.lbr"},  // the first in byte order
        {"motor.LBR", "/lib/deeper/more/Motor.lbr"},
        {"sub\\PART.mod", "/lib/Sub/part.mod"},
        {"/sub//part.mod", "/lib/Sub/part.mod"},
        {"sub/", ""},
        {"none.lbr", ""},
    };
    // For "electric.lbr" neither spelling is exact, and "ELECTRIC.lbr" wins because its second
    // letter "L" sorts before "l". For "Electric.LBR" the exact name wins although it sorts later.
    for (const auto& c : cases)
        EXPECT_EQ(utils::FindFileIgnoringCase(Path("lib"), c.name), *c.found ? dir + c.found : "") << c.name;
    // Links to folders are not walked, so a loop ends.
    ASSERT_EQ(::symlink(Path("lib").c_str(), Path("lib/Sub/loop").c_str()), 0);
    EXPECT_EQ(utils::FindFileIgnoringCase(Path("lib"), "absent.lbr"), "");
    // An empty folder stands for the current one, and the result then begins with "./". The old
    // working folder is put back before the check, so that later tests do not start in a folder
    // that has been removed.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Path("lib"));
    const std::string found = utils::FindFileIgnoringCase("", "MOTOR.lbr");
    std::filesystem::current_path(before);
    EXPECT_EQ(found, "./deeper/more/Motor.lbr");
}

TEST_F(DirManagerTest, DeleteFolderTree)
{
    // The first round keeps the emptied top folder and the second builds on it again, then removes
    // it as well.
    for (bool removeSelf : {false, true}) {
        MakeFolder("tree/a/b");
        MakeFolder("tree/empty");
        MakeFile("tree/one");
        MakeFile("tree/a/two");
        MakeFile("tree/a/b/three");
        EXPECT_TRUE(utils::DeleteFolderTree(Path("tree"), removeSelf));
        EXPECT_EQ(std::filesystem::exists(Path("tree")), !removeSelf);
        if (!removeSelf) {
            EXPECT_TRUE(std::filesystem::is_empty(Path("tree")));
        }
    }
    // A missing tree counts as a failure, not as already deleted.
    EXPECT_FALSE(utils::DeleteFolderTree(Path("missing"), true));
}

TEST_F(DirManagerTest, DeleteFolderTreeRemovesLinksNotTheirTargets)
{
    // Everything under "keep" is reachable from the deleted trees only through links, so any loss
    // there would show that a link was followed.
    MakeFolder("keep/inner");
    MakeFile("keep/inner/data");
    MakeFile("keep/file");
    MakeFolder("tree");
    ASSERT_EQ(::symlink(Path("keep").c_str(), Path("tree/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink(Path("keep/file").c_str(), Path("tree/file-link").c_str()), 0);
    ASSERT_EQ(::symlink(Path("keep").c_str(), Path("tree-link").c_str()), 0);

    EXPECT_TRUE(utils::DeleteFolderTree(Path("tree"), true));
    // Looks at the entry itself; a plain exists call follows links and would also report false for
    // a link whose target is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("tree"))));
    // A link given as the tree is removed itself; what it names stays.
    EXPECT_FALSE(utils::DeleteFolderTree(Path("tree-link"), false));
    // With removeSelf false the link is neither removed nor entered, and the call reports failure.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(Path("tree-link"))));
    EXPECT_TRUE(utils::DeleteFolderTree(Path("tree-link"), true));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("tree-link"))));

    EXPECT_TRUE(std::filesystem::exists(Path("keep/inner/data")));
    EXPECT_TRUE(std::filesystem::exists(Path("keep/file")));
}

TEST_F(DirManagerTest, DeleteFolderTreeGoesOnAfterAFailure)
{
    // The superuser may delete despite the folder's mode, so the failure this test needs would not
    // happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "dir deletes files in a write-protected folder";
    MakeFolder("tree/locked");
    MakeFile("tree/locked/stuck");
    MakeFile("tree/a");
    // In byte order "a" and "later" come before "locked" and "z" after it, so the checks cover
    // entries on both sides of the failure.
    MakeFile("tree/z");
    MakeFolder("tree/later");
    MakeFile("tree/later/gone");
    // Removing a file needs write permission on its folder, not on the file. The fixture gives
    // that permission back before it cleans up.
    ASSERT_EQ(::chmod(Path("tree/locked").c_str(), 0555), 0);

    // One stuck file makes the whole result false, and its parent folders must stay because they
    // are not empty; everything else is still deleted.
    EXPECT_FALSE(utils::DeleteFolderTree(Path("tree"), true));
    EXPECT_TRUE(std::filesystem::exists(Path("tree/locked/stuck")));
    EXPECT_FALSE(std::filesystem::exists(Path("tree/a")));
    EXPECT_FALSE(std::filesystem::exists(Path("tree/z")));
    EXPECT_FALSE(std::filesystem::exists(Path("tree/later")));
    EXPECT_TRUE(std::filesystem::exists(Path("tree")));
}

}  // namespace
