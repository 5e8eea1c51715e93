/*
 * Tests how submodels are offered in a folder tree and a file list: filling the tree, finding a
 * submodel by name, and telling submodels embedded in a text from those in files. The fixture
 * builds real folders and connects the tree's signals, so choosing a tree item fills the list and
 * the picked submodel is read back from both. The fixture's system pointer is read by that signal
 * handler, so it has to be null or point to a live system whenever the current item changes.
 */
#include "vexdesk/statements/SubmodelPicker.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/ParseResults.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/TreeFunctions.h"

namespace {

using namespace vexdesk;
namespace fs = std::filesystem;

// Supplies the folder list and reports no open documents, so nothing in these tests comes from an
// editor's unsaved text.
class CPickerFolders : public IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return folders; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
    std::vector<std::string> folders;
};

// With "amp" and "Amplifier" the file starts with ":: Amplifier" and "amp a, b;". The leading
// comment is the title expected in the list's second column. The temporary stream closes at the
// end of its statement, so the file is complete on return.
void WriteSubmodel(const std::string& path, const std::string& name, const std::string& title)
{
    // An ofstream does not create missing folders; without this the write would fail silently.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << ":: " << title << "\n" << name << " a, b;\nR1 a, b = 1;\nEO@;\n";
}

// A document folder and two model folders, the second inside the first:
//   doc/            (the document's folder, no submodels of its own)
//   models/sub/amp.mod, models/sub/Amp2.mod
//   models/deep/er/filt.mod
//   models/back\slash/bs.mod
//   models/empty/   (no submodel: not shown)
//   models/link ->  elsewhere/linked.mod (links are not looked into)
class SubmodelPickerTest : public TempFolderTest {
protected:
    // The order matters: files and folder list first, then the caches, then the services that
    // point to them, and the list pane last.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        models = Path("models");
        WriteSubmodel(models + "/sub/amp.mod", "amp", "Amplifier");
        WriteSubmodel(models + "/sub/Amp2.mod", "Amp2", "Second amplifier");
        WriteSubmodel(models + "/deep/er/filt.mod", "filt", "Filter");
        // The backslash is an ordinary character in a POSIX file name, so this is one folder named
        // back\slash and not two levels.
        WriteSubmodel(models + "/back\\slash/bs.mod", "bs", "Backslash");
        WriteSubmodel(Path("elsewhere/linked.mod"), "linked", "Linked");
        fs::create_directories(models + "/empty");
        fs::create_directories(Path("doc"));
        // The only way from the model folders to linked.mod is this link, so finding "linked"
        // would prove that links are followed.
        fs::create_directory_symlink(Path("elsewhere"), models + "/link");
        // models/sub is reachable twice, as a top folder and as a child of models, which lets the
        // tests see which one a search prefers.
        environment.folders = {models, models + "/sub"};
        caches = std::make_unique<CInfoCaches>(environment);
        host = std::make_unique<CParserHostScope>(caches.get());
        services.caches = caches.get();
        previous = SetTextServices(&services);
        listPane = std::make_unique<files::CFileListPane>();

        // Column 0 holds the file's name and column 1 its title. Each list column is paired with a
        // header in the model, and the tests read cells by these indexes.
        List().SetSubmodelList(true);
        List().AddColumn(files::column::Text);
        List().Model().AddColumn("Name");
        List().AddColumn(files::column::Title);
        List().Model().AddColumn("Title");
        // Subfolders are filled in when their parent is expanded, so a test has to expand an item
        // before it looks at the children.
        QObject::connect(&tree, &QTreeWidget::itemExpanded,
                         [this](QTreeWidgetItem* item) { ExpandSubmodelFolderItem(tree, item); });
        // The handler reads the system member when the signal fires, not when it is connected, so
        // a test can set it after SetUp.
        QObject::connect(&tree, &QTreeWidget::currentItemChanged,
                         [this] { ShowSubmodelsOfTreeItem(system, tree, List()); });
    }
    void TearDown() override
    {
        // Taken down in reverse: the scan stops before its pane goes, and the services are put
        // back before the caches they point to are destroyed.
        List().StopScan();
        listPane.reset();
        SetTextServices(previous);
        host.reset();
        caches.reset();
        TempFolderTest::TearDown();
    }
    // Returns the root of the model folders, or null when no folder holds a submodel. The embedded
    // flag adds the entry for submodels inside the text.
    QTreeWidgetItem* Fill(bool embedded = false)
    {
        return FillSubmodelFolderTree(tree, {embedded, Path("doc"), environment.folders});
    }
    files::CFileListPane& List() { return *listPane; }
    // An empty string stands for no selected row, as a negative row must not reach GetItemText.
    std::string Selected() { return List().SelectedRow() < 0 ? std::string() : List().GetItemText(List().SelectedRow(), 0); }

    std::string models;
    CPickerFolders environment;
    std::unique_ptr<CInfoCaches> caches;
    std::unique_ptr<CParserHostScope> host;
    CPlainTextServices services;
    ITextServices* previous = nullptr;
    CSystemInfo* system = nullptr;
    QTreeWidget tree;
    // Made once the text services hold the caches its scan reads through.
    std::unique_ptr<files::CFileListPane> listPane;
};

TEST_F(SubmodelPickerTest, TreeShowsFoldersWithSubmodelsAndKeepsTheirFolders)
{
    QTreeWidgetItem* root = Fill();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0).toStdString(), "Submodel Folders");
    // The document's folder holds no submodel: it is not offered.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(ui::GetTreeItemFolder(root->child(0)), models);
    EXPECT_EQ(ui::GetTreeItemFolder(root->child(1)), models + "/sub");
    root->child(0)->setExpanded(true);
    std::vector<std::string> shown;
    for (int i = 0; i < root->child(0)->childCount(); ++i)
        shown.push_back(ui::GetTreeItemFolder(root->child(0)->child(i)));
    // models/empty and models/link are missing here: one has no submodel, the other is a link. The
    // rest come in name order.
    EXPECT_EQ(shown, (std::vector<std::string>{models + "/back\\slash", models + "/deep", models + "/sub"}));

    tree.setCurrentItem(root->child(1));
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(0, 0), "amp");
    // The names are there at once, but the title arrives from the scan, so events have to run
    // until it shows up.
    EXPECT_TRUE(platform::test::ProcessUntil([&] { return List().GetItemText(0, 1) == "Amplifier"; }));
    // The root stands for no folder of its own, so selecting it empties the list.
    tree.setCurrentItem(root);
    EXPECT_EQ(List().GetItemCount(), 0);

    QTreeWidget empty;
    // With no submodel to offer the result is null, yet the tree still gets one top-level item.
    EXPECT_EQ(FillSubmodelFolderTree(empty, {false, Path("doc"), {Path("doc")}}), nullptr);
    EXPECT_EQ(empty.topLevelItemCount(), 1);
}

TEST_F(SubmodelPickerTest, SelectsBySubmodelNameInTreeAndList)
{
    Fill();
    // The name is what a statement would use; row is the name as the file spells it. "AMP2"
    // finding "Amp2" shows that the search ignores case.
    struct Case {
        const char* name;
        bool found;
        std::string folder;
        const char* row;
    } cases[] = {
        // The first top folder that holds the file's folder is opened.
        {"amp", true, models + "/sub", "amp"},
        {"AMP2", true, models + "/sub", "Amp2"},
        {"filt", true, models + "/deep/er", "filt"},
        {"bs", true, models + "/back\\slash", "bs"},
        {"linked", false, "", ""},
        {"nothing", false, "", ""},
    };
    for (const Case& c : cases) {
        // Going back to the first item clears the previous case's choice, so a match cannot be
        // left over from it.
        tree.setCurrentItem(tree.topLevelItem(0));
        EXPECT_EQ(SelectSubmodelInLists(c.name, nullptr, tree, List()), c.found) << c.name;
        if (!c.found)
            continue;
        EXPECT_EQ(ui::GetTreeItemFolder(tree.currentItem()), c.folder) << c.name;
        EXPECT_EQ(Selected(), c.row) << c.name;
        PickedSubmodel picked;
        ASSERT_TRUE(GetPickedSubmodel(tree, List(), picked)) << c.name;
        EXPECT_EQ(picked.folder, c.folder);
        // The companion takes the file's own spelling: for "AMP2" it is models/sub/Amp2.pdf.
        EXPECT_EQ(CompanionFile(picked, "pdf"), c.folder + "/" + c.row + ".pdf");
    }
}

TEST_F(SubmodelPickerTest, EmbeddedSubmodelsOfTheText)
{
    const std::string path = Path("doc/local.prb");
    // The text is parsed from memory under this path; local.prb is never written. X1 uses the
    // macro defined in the text, X2 a submodel from the model folders.
    CProblemInfo* problem = ParseProblemText("*SYSTEM;\r\n"
                                             "DEFMAC :: Local filter\r\n"
                                             "LFILT a, b;\r\nR1 a, b = 1;\r\nEO@;\r\n"
                                             "X1 > @LFILT x, 0;\r\n"
                                             "X2 > @amp x, 0;\r\n"
                                             "*END;\r\n",
                                             path.c_str());
    // This reference is given back by Release at the end, after SafeDelete.
    problem->AddRef();
    system = problem->system;
    ASSERT_EQ(system->localSubmodels.size(), 1u) << system->GetMessageText(0);
    Fill(true);
    EXPECT_TRUE(SelectSubmodelInLists("lfilt", system, tree, List()));
    EXPECT_EQ(KindOfPickerItem(tree.currentItem()), PickerItemKind::Embedded);
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 0), "LFILT");
    EXPECT_EQ(List().GetItemText(0, 1), system->localSubmodels[0]->GetName());
    PickedSubmodel picked;
    ASSERT_TRUE(GetPickedSubmodel(tree, List(), picked));
    EXPECT_TRUE(picked.embedded);
    // A submodel the system already holds from a file is looked up there.
    EXPECT_TRUE(SelectSubmodelInLists("amp", system, tree, List()));
    EXPECT_EQ(ui::GetTreeItemFolder(tree.currentItem()), models + "/sub");
    // Cleared before the problem goes, or a later change of the current item would hand the
    // handler a dangling pointer.
    system = nullptr;
    problem->SafeDelete();
    problem->Release();
}

// A file whose path differs from the text's own only in case is another
// file here: it is listed in its folder, not among the embedded ones.
TEST_F(SubmodelPickerTest, PathsDifferingInCaseAreOtherFiles)
{
    // own.mod and Own.mod must be able to exist side by side, so this test needs a file system
    // that distinguishes case.
    WriteSubmodel(Path("doc/own.mod"), "own", "The other file");
    const std::string path = Path("doc/Own.mod");
    std::ofstream(path) << "first a, b;\nX1 > @own a, b;\nEO@;\n";
    // Parses the same text that was just written, under the path Own.mod. Its @own has to resolve
    // to own.mod; the error count below checks that.
    CSystemInfo* first = ParseSystemText("first a, b;\nX1 > @own a, b;\nEO@;\n", path.c_str(), "first");
    ASSERT_NE(first, nullptr);
    first->AddRef();
    system = first;
    ASSERT_EQ(system->GetErrorCount(), 0) << system->GetMessageText(0);
    Fill(true);
    EXPECT_TRUE(SelectSubmodelInLists("own", system, tree, List()));
    // A comparison that ignored case would take own.mod for the text itself and select the
    // embedded entry instead.
    EXPECT_EQ(KindOfPickerItem(tree.currentItem()), PickerItemKind::Folder);
    EXPECT_EQ(ui::GetTreeItemFolder(tree.currentItem()), Path("doc"));
    EXPECT_EQ(Selected(), "own");
    system = nullptr;
    first->SafeDelete();
    first->Release();
}

// "/m2/x" starts with the characters "/m" but lies in another folder, so a plain prefix test would
// be wrong. Dots are resolved first: "/m/sub/../x" counts as "/m/x". A folder is within itself,
// and an empty base contains nothing.
TEST(SubmodelPickerFolders, WithinComparesWholeComponents)
{
    struct Case {
        const char* folder;
        const char* base;
        bool within;
    } cases[] = {
        {"/m/sub", "/m", true},   {"/m", "/m", true},          {"/m2/x", "/m", false},
        {"/m/./sub", "/m/", true}, {"/m/sub/../x", "/m/x", true}, {"/m", "/m/sub", false},
        {"/m/a\\b", "/m", true},  {"/m", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFolderWithin(c.folder, c.base), c.within) << c.folder << " in " << c.base;
}

}  // namespace
