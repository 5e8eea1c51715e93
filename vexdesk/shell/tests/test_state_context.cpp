// State contexts over the settings store and over INI files share one
// conformance table; layout paths and the INI writer are tables too.

#include "ShellTestSupport.h"
#include "vexdesk/shell/StateContext.h"
#include "vexdesk/ui/TreeFunctions.h"

#include <gtest/gtest.h>

#include <map>

#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace vexdesk {
namespace {

using test::TempFolder;
using test::ReadAll;

// One row of the conformance table. The factory must reach the same storage each time it gets the
// same folder and section, and storage apart from that of other sections; the tests build on both.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<CStateContext>(const TempFolder&, const std::string& section)> make;
};

// The registry row ignores the folder and works on the settings store under Layout\Test. The
// profile row puts all sections into one test.lay, so writes to View0 and View1 meet in the same
// file.
const Kind kKinds[] = {
    {"registry",
     [](const TempFolder&, const std::string& section) {
         return std::make_unique<CRegistryStateContext>("Layout\\Test\\" + section);
     }},
    {"profile",
     [](const TempFolder& folder, const std::string& section) {
         return std::make_unique<CProfileStateContext>(folder / "test.lay", section);
     }},
};

// The steps build on one another: the section listing near the end expects exactly the four keys
// that the writes to view0 left behind, so a new write to view0 must be added to that list too.
TEST(StateContext, BothKindsStoreAndReadBack)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        std::unique_ptr<CStateContext> view0 = kind.make(folder, "View0");
        std::unique_ptr<CStateContext> view1 = kind.make(folder, "View1");
        // Nothing is stored yet: a missing string reads as empty, a missing number as the default
        // the caller passes, here 7.
        EXPECT_EQ(view0->GetString("Path"), "");
        EXPECT_EQ(view0->GetInt("CursorY", 7), 7);
        view0->WriteString("Path", "./rc.prb");
        view0->WriteInt("CursorY", 12);
        // A negative number has to keep its sign through both kinds of storage, as a number here
        // and as the text "-1" in the section listing.
        view0->WriteInt("CurrentError", -1);
        view1->WriteString("Path", "/abs/dc.prb");
        // Asked only after a write, because a profile context is not valid while its file is
        // missing.
        EXPECT_TRUE(view0->IsValid());
        EXPECT_EQ(view0->GetString("Path"), "./rc.prb");
        EXPECT_EQ(view0->GetInt("CursorY", 0), 12);
        EXPECT_EQ(view0->GetInt("CurrentError", 0), -1);
        EXPECT_EQ(view1->GetString("Path"), "/abs/dc.prb");
        // Overwriting keeps one value.
        view0->WriteString("Path", "./other.prb");
        // A clone reads the same section of the same storage, so it sees the value that was just
        // overwritten.
        EXPECT_EQ(view0->Clone()->GetString("Path"), "./other.prb");
        EXPECT_EQ(view0->Clone()->GetFilePath(), view0->GetFilePath());

        utils::WindowPlacement placement;
        placement.showCommand = 1;
        // The text form holds the show command, the minimised position and the normal rectangle,
        // but not the maximised position. Reading must therefore supply -1 for that one by itself.
        placement.minPosition = {-1, -1};
        placement.normalPosition = {22, 29, 800, 600};
        view0->WriteWindowPlacement(placement);
        EXPECT_EQ(view0->GetString("WindowPlacement"), "1,[-1,-1],[22,29,800,600]");
        const utils::WindowPlacement read = view0->ReadWindowPlacement();
        EXPECT_EQ(read.normalPosition.right, 800);
        EXPECT_EQ(read.maxPosition.x, -1);
        // The rectangle lacks its fourth number. Its third, 800, would be the right edge, yet the
        // read gives 0: a malformed text is dropped as a whole and not taken in part.
        view1->WriteString("WindowPlacement", "1,[-1,-1],[22,29,800]");
        EXPECT_EQ(view1->ReadWindowPlacement().normalPosition.right, 0);

        // Long values come back whole from the store, cut from a file.
        const std::string long_(2500, 'x');
        // An empty file path tells the store from the file here. Of the 2500 characters written,
        // the profile kind gives back 1999.
        view1->WriteString("Long", long_);
        EXPECT_EQ(view1->GetString("Long").size(), view0->GetFilePath().empty() ? 2500u : 1999u);

        // The whole section as text: numbers in decimal, nothing of others.
        const auto list = view0->ReadSection();
        // Gathered in a map, so the order in which a section lists its keys does not matter.
        const std::map<std::string, std::string> section(list.begin(), list.end());
        EXPECT_EQ(section, (std::map<std::string, std::string>{{"Path", "./other.prb"},
                                                               {"CursorY", "12"},
                                                               {"CurrentError", "-1"},
                                                               {"WindowPlacement", "1,[-1,-1],[22,29,800,600]"}}));
        // A section nobody wrote lists nothing, although its neighbours in the same storage are
        // filled.
        EXPECT_TRUE(kind.make(folder, "View9")->ReadSection().empty());
    }
}

// An invalid context can still be read: each read falls back as it does for a missing key, so a
// caller need not ask IsValid first. The path stays the one it was given.
TEST(StateContext, ProfileOnAMissingFileIsInvalidAndReadsDefaults)
{
    TempFolder folder;
    CProfileStateContext context(folder / "absent.lay", "Main");
    EXPECT_FALSE(context.IsValid());
    EXPECT_EQ(context.GetString("Views"), "");
    EXPECT_EQ(context.GetInt("Views", 3), 3);
    EXPECT_EQ(context.GetFilePath(), folder / "absent.lay");
}

TEST(StateContext, ProfileContextsShareOneParseUntilTheyWrite)
{
    TempFolder folder;
    const std::string path = folder / "shared.lay";
    std::ofstream(path) << "[Main]\nViews=2\n[View0]\nPath=a\n[View1]\nPath=b\n";
    // Parsed before the file is rewritten below. The contexts hold it as shared and const, so none
    // of them can change what another reads.
    const auto parse = std::make_shared<const utils::CIniReader>(path);
    CProfileStateContext main(path, "Main", parse);
    CProfileStateContext view(path, "View1", parse);
    // The clone has to carry the parse along; reading the file anew, it would find no View1
    // section and list nothing.
    std::unique_ptr<CStateContext> clone = view.Clone();
    // What the file holds now is not parsed again.
    std::ofstream(path) << "[Main]\nViews=9\n";
    // The file now says 9 and has no View1, so 2 and "b" can come only from the shared parse.
    EXPECT_EQ(main.GetInt("Views", 0), 2);
    EXPECT_EQ(view.GetString("Path"), "b");
    EXPECT_EQ(clone->ReadSection(), (std::vector<std::pair<std::string, std::string>>{{"Path", "b"}}));
    // A context that writes reads the file from then on.
    main.WriteInt("Other", 1);
    // Writing detaches only the context that wrote: main now finds 9 in the file, while view still
    // holds the old parse and reads "b".
    EXPECT_EQ(main.GetInt("Views", 0), 9);
    EXPECT_EQ(view.GetString("Path"), "b");
}

TEST(StateContext, IniWriterKeepsTheRestOfTheFile)
{
    TempFolder folder;
    const std::string file = folder / "a.lay";
    std::ofstream(file) << "; comment\n[Main]\nViews=2\n\n[view0]\nPath=./a.prb\nDoc=Problem\n";
    // Section and key match without regard to case. The header stays "[view0]", while the replaced
    // line takes the spelling of the write: "Path=./a.prb" becomes "path=./b.prb".
    WriteProfileString(file, "View0", "path", "./b.prb");
    // A new key goes in after the section's last entry, before the blank line that parts it from
    // the next section; a new section, as in the write after this, goes to the end of the file.
    WriteProfileString(file, "Main", "WindowPlacement", "1,[0,0],[1,2,3,4]");
    WriteProfileString(file, "View1", "Path", "/x/c.o");
    EXPECT_EQ(ReadAll(file),
              "; comment\n[Main]\nViews=2\nWindowPlacement=1,[0,0],[1,2,3,4]\n\n[view0]\npath=./b.prb\nDoc=Problem\n"
              "[View1]\nPath=/x/c.o\n");

    // A line break cannot be kept in a line: such a value is not written.
    const std::string before = ReadAll(file);
    // Written as it stands, this value would start a second [Main] section with its own Views
    // line.
    WriteProfileString(file, "View1", "Path", "/x/a\n[Main]\nViews=99");
    // The rule holds for keys as well, and for a carriage return alone.
    WriteProfileString(file, "View1", "Doc\r", "Result");
    EXPECT_EQ(ReadAll(file), before);

    // Several keys in one pass write what the single writes would.
    const std::string one = folder / "one.lay";
    const std::string many = folder / "many.lay";
    std::ofstream(one) << "[Main]\nViews=1\n\n[View0]\nPath=./a.prb\n";
    std::ofstream(many) << "[Main]\nViews=1\n\n[View0]\nPath=./a.prb\n";
    // A new key, a replacement in other case, a value with a line break, and then two more: the
    // refused pair must not stop those after it.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Doc", "Plot"}, {"path", "./b.o"}, {"Bad", "a\nb"}, {"Notes0", "1"}, {"Note0_0", "Arial,12,1,4,0,0,a, b"}};
    for (const auto& [key, value] : values)
        WriteProfileString(one, "View0", key, value);
    CProfileStateContext(many, "View0").WriteStrings(values);
    EXPECT_EQ(ReadAll(many), ReadAll(one));
    EXPECT_EQ(CProfileStateContext(many, "View0").GetString("Note0_0"), "Arial,12,1,4,0,0,a, b");
}

TEST(StateContext, LayoutPaths)
{
    // Only a document below the layout's folder is stored relative to it. Case counts, so Models
    // is another folder than models, and the comparison must end at a separator, or models2 would
    // pass for a folder inside models.
    const struct {
        const char* document;
        const char* layout;
        const char* stored;
    } saved[] = {
        {"/home/u/models/rc.prb", "/home/u/models/work.lay", "./rc.prb"},
        {"/home/u/models/sub/rc.prb", "/home/u/models/work.lay", "./sub/rc.prb"},
        {"/home/u/Models/rc.prb", "/home/u/models/work.lay", "/home/u/Models/rc.prb"},
        {"/home/u/other/rc.prb", "/home/u/models/work.lay", "/home/u/other/rc.prb"},
        {"/home/u/models2/rc.prb", "/home/u/models/work.lay", "/home/u/models2/rc.prb"},
    };
    for (const auto& row : saved)
        EXPECT_EQ(MakeLayoutPath(row.document, row.layout), row.stored) << row.document;

    // Relative paths with backslashes are accepted too and come out with forward slashes.
    const struct {
        const char* stored;
        const char* full;
    } read[] = {
        {"./rc.prb", "/m/rc.prb"},
        {".\\rc.prb", "/m/rc.prb"},
        {".\\sub\\rc.prb", "/m/sub/rc.prb"},
        {"/abs/rc.prb", "/abs/rc.prb"},
    };
    for (const auto& row : read)
        EXPECT_EQ(ResolveLayoutPath(row.stored, "/m/work.lay"), row.full) << row.stored;
}

// Tree branches kept in a layout file's section.
TEST(StateContext, CarriesTreeBranches)
{
    // Qt needs an application object before the first widget is made.
    test::EnsureApplication();
    TempFolder folder;
    CProfileStateContext context(folder / "list.lay", "View0");
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(QStringList{"Models"});
    tree.addTopLevelItem(root);
    root->addChild(new QTreeWidgetItem(QStringList{"Electric"}));
    root->child(0)->addChild(new QTreeWidgetItem(QStringList{"Motors"}));
    // Opening Electric opens its parent Models as well, which is why two expanded branches are
    // saved.
    ASSERT_TRUE(ui::OpenTreeItemByPath(tree, nullptr, "Models\\Electric", false));
    ui::SaveTreeBranches(ui::BranchStoreOf(context), tree);
    EXPECT_EQ(ReadAll(context.GetFilePath()),
              "[View0]\nExpandedBranch0=Models\nExpandedBranch1=Models\\Electric\nExpandedBranchCount=2\n"
              "TopmostBranch=Models\n");
    // Both are collapsed first, so that the expansion checked below can come only from the file.
    root->setExpanded(false);
    root->child(0)->setExpanded(false);
    ui::LoadTreeBranches(tree, ui::BranchStoreOf(context));
    EXPECT_TRUE(root->child(0)->isExpanded());
    // Motors was never open, and loading must not open it.
    EXPECT_FALSE(root->child(0)->child(0)->isExpanded());
}

}  // namespace
}  // namespace vexdesk
