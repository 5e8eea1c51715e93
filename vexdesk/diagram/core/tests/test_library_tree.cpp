// The Place Part window's library tree: folder scans ordered and named by
// index files, bracketed repeats, empty folders, links and pipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "TempFolderTest.h"
#include "vexdesk/diagram/core/LibraryTree.h"

namespace {

namespace fs = std::filesystem;
using vexdesk::LibraryTreeNode;

// Display names, two blanks per level.
void DumpLibraryTree(const LibraryTreeNode& node, int depth, std::string& out)
{
    for (const auto& child : node.children) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + child->displayName + "\n";
        DumpLibraryTree(*child, depth + 1, out);
    }
}

class LibraryTreeTest : public TempFolderTest {
protected:
    void File(const std::string& name, const std::string& text = "symbol A\nborder 0 0 100 100\n")
    {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Dump(const std::string& folder)
    {
        vexdesk::CLibraryTreeBuilder builder;
        std::unique_ptr<LibraryTreeNode> node = builder.ScanFolder(Path(folder), "top");
        if (!node)
            return "none";
        std::string out;
        DumpLibraryTree(*node, 0, out);
        return out;
    }
};

TEST(LibraryIndex, LinesAreTrimmedAndSplitAtTheFirstBlank)
{
    const std::vector<vexdesk::LibraryIndexLine> lines =
        vexdesk::ParseLibraryIndex("  basic.lbr Basic elements \r\n\tsub\n\n   \nx.lbr  two  blanks\nlast.lbr");
    ASSERT_EQ(lines.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"basic.lbr", "Basic elements"}, {"sub", ""}, {"x.lbr", " two  blanks"}, {"last.lbr", ""}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].entry, expected[i].first) << i;
        EXPECT_EQ(lines[i].displayName, expected[i].second) << i;
    }
}

TEST_F(LibraryTreeTest, IndexNamesSomeEntriesFirstTheRestFollowSortedIgnoringCase)
{
    for (const char* name : {"lib/a.lbr", "lib/B.LBR", "lib/c.lbr", "lib/d.lbr", "lib/zeta/z.lbr", "lib/notes.txt"})
        File(name);
    // "C.lbr" is no entry (exact names); a repeated line places nothing twice.
    File("lib/index", "d.lbr Devices\nzeta Zeta folder\nC.lbr\nd.lbr\nb.lbr\n");
    EXPECT_EQ(Dump("lib"), "Devices\nZeta folder\n  z\na\nB\nc\n");
}

TEST_F(LibraryTreeTest, RepeatedDisplayNamesAreBracketedInBuildOrder)
{
    File("diagram/rc.lbr");
    File("diagram/sub/Basic.lbr");
    File("models/basic.lbr");
    File("models/rc.lbr");
    File("models/index", "rc.lbr Filters\n");
    File("other/filters.lbr");
    const std::unique_ptr<LibraryTreeNode> root =
        vexdesk::BuildLibraryTree(Path("diagram"), {Path("models"), Path("other")});
    std::string out;
    DumpLibraryTree(*root, 0, out);
    EXPECT_EQ(out, Path("diagram") + "\n  rc\n  sub\n    Basic\n" + Path("models") + "\n  Filters\n  [basic]\n" +
                       Path("other") + "\n  [filters]\n");
    // The brackets change the display only: the path is the file's.
    EXPECT_EQ(root->children[1]->children[1]->path, Path("models/basic.lbr"));
    EXPECT_EQ(vexdesk::LibraryNameOfPath(root->children[1]->children[1]->path), "basic");
}

TEST_F(LibraryTreeTest, FoldersWithoutLibrariesAreLeftOut)
{
    File("lib/a.lbr");
    fs::create_directories(Path("lib/empty/deeper"));
    File("lib/texts/readme.txt");
    fs::create_directories(Path("lib/dir.lbr"));
    EXPECT_EQ(Dump("lib"), "a\n");
    fs::create_directories(Path("nothing/sub"));
    EXPECT_EQ(Dump("nothing"), "none");
    EXPECT_EQ(Dump("missing"), "none");
}

TEST_F(LibraryTreeTest, ModelFolderEqualToTheDiagramsFolderIsListedOnce)
{
    File("work/a.lbr");
    const std::unique_ptr<LibraryTreeNode> root =
        vexdesk::BuildLibraryTree(Path("work"), {Path("work") + "/", "", Path("work")});
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->displayName, Path("work"));
    EXPECT_EQ(root->children[0]->children.size(), 1u);
    // Without a diagram folder the model folders alone.
    EXPECT_EQ(vexdesk::BuildLibraryTree("", {Path("work")})->children.size(), 1u);
}

TEST_F(LibraryTreeTest, FolderLinksAreNotFollowedAndTheDepthIsBounded)
{
    File("lib/a.lbr");
    File("elsewhere/far.lbr");
    // A link up to the folder itself would recurse for ever; one to another
    // folder is left out as well. A link to a library file is a library.
    fs::create_directory_symlink(Path("lib"), Path("lib/loop"));
    fs::create_directory_symlink(Path("elsewhere"), Path("lib/away"));
    fs::create_symlink(Path("elsewhere/far.lbr"), Path("lib/linked.lbr"));
    fs::create_symlink(Path("elsewhere/gone.lbr"), Path("lib/dangling.lbr"));
    EXPECT_EQ(Dump("lib"), "a\nlinked\n");

    // 64 levels below the top are scanned, the 65th is not.
    std::string deep = "deep";
    for (int i = 0; i < vexdesk::MaxLibraryFolderDepth; ++i)
        deep += "/d";
    File(deep + "/at64.lbr");
    File(deep + "/d/at65.lbr");
    const std::string dump = Dump("deep");
    EXPECT_NE(dump.find("at64"), std::string::npos);
    EXPECT_EQ(dump.find("at65"), std::string::npos);
}

TEST_F(LibraryTreeTest, OnlyRegularFilesAreLibraries)
{
    File("lib/a.lbr");
    ASSERT_EQ(::mkfifo(Path("lib/x.lbr").c_str(), 0600), 0);
    // A pipe as the index would block its reader too.
    ASSERT_EQ(::mkfifo(Path("lib/index").c_str(), 0600), 0);
    EXPECT_EQ(Dump("lib"), "a\n");
}

}  // namespace
