/*
 * Exercises the planning and the execution of an uninstall on temporary folders. A test typically
 * writes a setup.lst below root_, turns it into a plan with MakePlan, checks what the plan names,
 * and passes it to Run, which executes it only while no check has failed. Snapshots taken before
 * and after show which paths really went. Planning and running are separate steps, so some tests
 * change the tree in between and expect the run to notice. The folders outside_ and home_ hold
 * files that must survive.
 */
#include "uninstall/core/Uninstaller.h"

#include "UninstallFixture.h"
#include "utils/SettingsStore.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Adds to the shared fixture a guarded way to execute a plan, a test for existence that sees links
// themselves, and the check shared by the tests of lists that cannot be read.
class Uninstaller : public UninstallFixture {
protected:
    // Checks that the plan stays inside the temporary tree before running it.
    uninstall::Result Run(const uninstall::Plan& plan)
    {
        for (const std::string& path : uninstall::PlannedPaths(plan))
            EXPECT_TRUE(Confined(path)) << path;
        for (const std::string& path : plan.menuFolders)
            EXPECT_TRUE(Confined(path)) << path;
        // A run also deletes the settings file, so its path must lie in the temporary tree as
        // well; otherwise a test could delete the settings of whoever runs it.
        EXPECT_TRUE(Confined(utils::GetSettingsFilePath(uninstall::kSettingsKey)));
        // ASSERT macros need a function returning void, so the checks above only record failures
        // and this line does the stopping. HasFailure also counts failures recorded earlier in the
        // same test, so a plan that already looked wrong is not executed either.
        if (::testing::Test::HasFailure())
            return {};
        return uninstall::Execute(plan);
    }

    bool Exists(const std::string& path) const
    {
        std::error_code ec;
        // symlink_status does not follow links: a link counts as present even when its target is
        // gone, and as gone once the link itself is removed. With the error code a missing path
        // gives not_found instead of an exception; any other error gives another type and so
        // counts as existing.
        return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
    }

    // The list of the tree cannot be read: no plan, and nothing removed.
    void ExpectListRefused()
    {
        const std::set<std::string> before = Snapshot();
        try {
            uninstall::MakePlan(root_);
            // Reached only if MakePlan returned normally, which is the failure here. An exception
            // of another type would leave the function and be reported by the test framework.
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Cannot open list file");
        }
        EXPECT_EQ(Snapshot(), before);
    }
};

TEST_F(Uninstaller, ListLinesFieldsQuotesAndListings)
{
    // A usable line has four fields: name, folder, kind and number. Quotes hold fields with blanks
    // or with nothing in them, and blanks around a line do not count. The backslash in bin\deep is
    // read as a slash, and lib_$1.so is expected as the file lib.
    Write(root_ + "/setup.lst",
          "vexdesk \"\" program 1\n"
          "  \"my model.txt\" \"sub dir\" data 1  \n"
          "three fields only\n"
          "five \"\" fields here now\n"
          "model.PRB models data 1\n"
          "lib_$1.so bin\\deep data 1\n"
          "empty.txt emptydir data 1\n"
          "setup.lst \"\" list 1\n");
    // The files three and five exist so that a misread line would really delete something.
    // models/model.o is not in the list; it must be found through the listed model.PRB.
    for (const char* f : {"vexdesk", "sub dir/my model.txt", "three", "five", "models/model.PRB", "models/model.o",
                          "bin/deep/lib", "emptydir/empty.txt", "keep/child/unlisted"})
        Write(root_ + "/" + f);
    // Two empty folders the list does not name, one beside a kept folder and one directly below
    // the root. Both are expected to go, since they hold nothing to keep.
    fs::create_directories(root_ + "/keep/empty");
    fs::create_directories(root_ + "/bare");

    const uninstall::Plan plan = uninstall::MakePlan(root_);
    // The order is that of the list, with model.o placed just before the model.PRB it belongs to.
    // The upper case ending is recognised, and the name keeps its case.
    EXPECT_EQ(plan.files, (std::vector<std::string>{"vexdesk", "sub dir/my model.txt", "models/model.o",
                                                    "models/model.PRB", "bin/deep/lib", "emptydir/empty.txt",
                                                    "setup.lst"}));
    const uninstall::Result result = Run(plan);

    for (const char* gone : {"vexdesk", "sub dir", "models", "bin", "emptydir", "bare", "keep/empty", "setup.lst"})
        EXPECT_FALSE(Exists(root_ + "/" + gone)) << gone;
    // Lines of three or five fields name nothing; a folder with an unlisted
    // file stays with its parents and is reported.
    for (const char* kept : {"three", "five", "keep/child/unlisted"})
        EXPECT_TRUE(Exists(root_ + "/" + kept)) << kept;
    // A child comes before its parent, and the root comes last: unlisted keeps keep/child, which
    // keeps keep, which keeps the root. The emptied folders are not in it.
    EXPECT_EQ(result.kept, (std::vector<std::string>{root_ + "/keep/child", root_ + "/keep", root_}));
    EXPECT_EQ(uninstall::FormatKept(result),
              "keep " + root_ + "/keep/child\nkeep " + root_ + "/keep\nkeep " + root_ + "\n");
    EXPECT_EQ(uninstall::FormatResult(result), "");
}

// Keeping what the list does not name is the intended outcome; only a listed
// file that stays is a failure.
TEST_F(Uninstaller, KeptFoldersAreNoFailureARemainingListedFileIs)
{
    // One row of the table: the files to create, a change made between planning and running, and
    // what the run must then report.
    struct Case {
        const char* name;
        std::vector<std::string> files;          // below the root; the list names the first two
        std::function<void()> afterPlan;
        std::vector<std::string> kept;           // below the root, "." for the root
        bool failed;
    };
    const std::vector<Case> cases = {
        {"listed only", {"vexdesk", "help/a.html"}, [] {}, {}, false},
        {"a user file beside them", {"vexdesk", "help/a.html", "mine.prb"}, [] {}, {"."}, false},
        {"a file arriving after the plan", {"vexdesk", "help/a.html"},
         [this] { Write(root_ + "/help/new.html"); }, {"help", "."}, false},
        {"a listed file whose folder became a link", {"vexdesk", "help/a.html"},
         [this] {
             // The planned help/a.html now lies elsewhere and the name help leads outside. The run
             // must not follow it, so the listed file counts as remaining. The link keeps the root
             // in place but is not itself reported as a kept folder.
             fs::rename(root_ + "/help", tmp_ + "/moved");
             fs::create_directory_symlink(outside_, root_ + "/help");
         },
         {"."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty root, because the row before may have left files or a link
        // there. remove_all deletes a link without touching its target.
        fs::remove_all(root_);
        Write(root_ + "/setup.lst", "vexdesk \"\" program 1\na.html help data 1\nsetup.lst \"\" list 1\n");
        for (const std::string& f : c.files)
            Write(root_ + "/" + f);
        const uninstall::Plan plan = uninstall::MakePlan(root_);
        // Taken before the tree changes, so that it shows what a dry run would have printed at
        // planning time.
        const std::string listing = uninstall::FormatPlan(plan);
        c.afterPlan();
        const uninstall::Result result = Run(plan);

        std::vector<std::string> kept;
        // The results hold full paths, so the table's \".\" stands for root_ itself and not for a
        // path ending in a dot.
        for (const std::string& rel : c.kept)
            kept.push_back(rel == "." ? root_ : root_ + "/" + rel);
        EXPECT_EQ(result.kept, kept);
        EXPECT_EQ(uninstall::ExitStatus(result), c.failed ? 1 : 0) << uninstall::FormatResult(result);
        // The flag and the exit status must agree: 1 when a listed file stays, 0 when only folders
        // with other files stay.
        EXPECT_EQ(result.listedFileRemains, c.failed);
        if (c.failed) {
            EXPECT_THAT(uninstall::FormatResult(result), HasSubstr(root_ + "/help/a.html: "));
        } else {
            EXPECT_EQ(uninstall::FormatResult(result), "");
            EXPECT_FALSE(Exists(root_ + "/help/a.html"));
        }
        // A kept folder keeps all its parents, so the root exists after the run exactly when
        // something was kept.
        EXPECT_EQ(Exists(root_), !kept.empty());
        EXPECT_FALSE(Exists(root_ + "/vexdesk"));
        // What the plan found to keep, the run reports as the dry run did.
        for (const std::string& rel : plan.keptFolders) {
            // The comparison goes one way only: the run may report more than the plan did, as with
            // help/new.html, which arrived after planning.
            const std::string line = "keep " + (rel == "." ? root_ : root_ + "/" + rel) + "\n";
            EXPECT_THAT(listing, HasSubstr(line));
            EXPECT_THAT(uninstall::FormatKept(result), HasSubstr(line));
        }
    }
}

TEST_F(Uninstaller, RootsThatAreNoInstallationAreRefused)
{
    // A genuine installation with a list. The home folder gets a list of the same form, so its
    // refusal cannot come from a missing list.
    Write(root_ + "/setup.lst", "a \"\" x 1\n");
    Write(root_ + "/a");
    Write(home_ + "/setup.lst", "a \"\" x 1\n");
    // A link to the valid root is refused, also with a slash at its end, where the system would
    // follow the link and see a real folder.
    fs::create_directory_symlink(root_, tmp_ + "/rootlink");
    fs::create_directories(tmp_ + "/nolist");
    fs::create_directories(tmp_ + "/linkedlist");
    // The list must itself be a regular file in the root: a link to a good list and a folder
    // called setup.lst are both refused.
    fs::create_symlink(root_ + "/setup.lst", tmp_ + "/linkedlist/setup.lst");
    fs::create_directories(tmp_ + "/dirlist/setup.lst");
    const std::set<std::string> before = Snapshot();
    for (const std::string& root : {std::string("/"), home_, tmp_, tmp_ + "/rootlink", tmp_ + "/rootlink/",
                                    tmp_ + "/nolist", tmp_ + "/linkedlist", tmp_ + "/dirlist",
                                    std::string("install"), std::string(), root_ + "/../install",
                                    tmp_ + "/missing"}) {
        // CheckInstallRoot returns the reason for refusing, and an empty string for an accepted
        // root.
        EXPECT_FALSE(uninstall::CheckInstallRoot(root, home_).empty()) << root;
        try {
            uninstall::MakePlan(root);
            ADD_FAILURE() << root;
        } catch (const std::runtime_error& e) {
            // Whatever the reason, MakePlan gives this one message, which the program shows to the
            // user.
            EXPECT_STREQ(e.what(), "Morvex installation not found!");
        }
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(uninstall::CheckInstallRoot(root_, home_), "");
    // A slash at the end of a real folder is harmless and accepted, unlike the one after a link
    // above.
    EXPECT_EQ(uninstall::CheckInstallRoot(root_ + "/", home_), "");
}

TEST_F(Uninstaller, EntriesLeavingTheRootAreRefusedAndListed)
{
    Write(outside_ + "/victim");
    Write(outside_ + "/sub/victim");
    // Ways out of the root: parent steps with either kind of slash, an absolute folder, single
    // dots, empty parts, a control character, and folders reached through a link. The last line
    // names a link directly, which is allowed.
    Write(root_ + "/setup.lst",
          "victim ../outside x 1\n"
          "victim " + outside_ + " x 1\n"
          "..\\outside\\victim \"\" x 1\n"
          "victim a/./b x 1\n"
          "victim a//b x 1\n"
          ".. \"\" x 1\n"
          "\"bad\x01name\" \"\" x 1\n"
          "victim link x 1\n"
          "victim link/sub x 1\n"
          "outlink \"\" x 1\n");
    fs::create_directory_symlink(outside_, root_ + "/link");
    fs::create_symlink(outside_ + "/victim", root_ + "/outlink");
    const uninstall::Plan plan = uninstall::MakePlan(root_);
    // The listed link goes as a link; nothing is reached through a link.
    EXPECT_EQ(plan.files, (std::vector<std::string>{"outlink"}));
    // Nine of the ten lines are refused; outlink is the tenth. A refused line does not stop the
    // others from being planned.
    EXPECT_EQ(plan.refused.size(), 9u);
    for (const std::string& line : plan.refused)
        EXPECT_THAT(line, ::testing::AnyOf(HasSubstr(".."), HasSubstr("absolute"), HasSubstr("\".\""),
                                           HasSubstr("empty path"), HasSubstr("control"),
                                           HasSubstr("not a plain folder"), HasSubstr("holds a folder")))
            << line;
    const uninstall::Result result = Run(plan);
    EXPECT_FALSE(Exists(root_ + "/outlink"));
    // The list names neither link nor setup.lst as entries of their own, so both stay, and the
    // root with them.
    EXPECT_TRUE(Exists(root_ + "/link"));
    EXPECT_TRUE(Exists(outside_ + "/victim"));
    EXPECT_TRUE(Exists(outside_ + "/sub/victim"));
    EXPECT_TRUE(Exists(root_ + "/setup.lst"));
    EXPECT_THAT(uninstall::FormatPlan(plan), HasSubstr("refused victim ../outside x 1"));
}

TEST_F(Uninstaller, AFolderBehindALinkIsNeverEntered)
{
    // The list is replaced by a link after the plan: the run finds the
    // folder chain broken by a link and removes nothing through it.
    Write(root_ + "/setup.lst", "f sub x 1\nsetup.lst \"\" x 1\n");
    Write(root_ + "/sub/f");
    // A file of the same name waits behind the link made below. If the run followed sub, it would
    // find and delete this one.
    Write(outside_ + "/f");
    const uninstall::Plan plan = uninstall::MakePlan(root_);
    // The checks after the swap mean something only if sub/f was planned, so the test stops here
    // otherwise.
    ASSERT_EQ(plan.files, (std::vector<std::string>{"sub/f", "setup.lst"}));
    fs::rename(root_ + "/sub", tmp_ + "/moved");
    fs::create_directory_symlink(outside_, root_ + "/sub");
    const uninstall::Result result = Run(plan);
    EXPECT_TRUE(Exists(outside_ + "/f"));
    EXPECT_TRUE(Exists(outside_));
    EXPECT_TRUE(Exists(root_ + "/sub"));
    // The file that could not be reached is reported rather than passed over in silence.
    EXPECT_FALSE(result.notRemoved.empty());
}

TEST_F(Uninstaller, DryRunListsExactlyWhatARealRunRemoves)
{
    Write(root_ + "/setup.lst",
          "vexdesk \"\" p 1\nsolver \"\" p 1\nqor2tex.ini template d 1\na.prb m d 1\nsetup.lst \"\" l 1\n");
    // m/a.o goes along with a.prb, while m/notes.txt is in no list and must keep the folder m.
    for (const char* f : {"vexdesk", "solver", "template/qor2tex.ini", "m/a.prb", "m/a.o", "m/notes.txt"})
        Write(root_ + "/" + f);
    // Nested empty folders: older has to go first for old to become removable, and both must be
    // announced.
    fs::create_directories(root_ + "/m/old/older");
    const std::set<std::string> before = Snapshot();
    const uninstall::Plan plan = uninstall::MakePlan(root_);
    const std::string listing = uninstall::FormatPlan(plan);
    // Neither planning nor formatting the plan may change the tree.
    EXPECT_EQ(Snapshot(), before);

    Run(plan);
    std::set<std::string> removed;
    const std::set<std::string> after = Snapshot();
    // What was there before and is not there after. set_difference needs sorted input, which
    // std::set provides.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(removed, removed.end()));
    std::set<std::string> printed;
    // A line \"remove /t/m/a.o\" gives \"/t/m/a.o\": substr(7) skips the word and its blank but
    // keeps the slash. Lines such as \"remove settings ...\" have no slash there and are left out
    // of the comparison.
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("remove /", 0) == 0)
            printed.insert(line.substr(7));
    // Equality covers both directions: nothing goes unannounced, and nothing announced stays.
    EXPECT_EQ(printed, removed);
    EXPECT_TRUE(Exists(root_ + "/m/notes.txt"));
    EXPECT_THAT(listing, HasSubstr("keep " + root_ + "/m\n"));
}

TEST_F(Uninstaller, SettingsAndMenuFoldersGoOthersStay)
{
    Write(root_ + "/setup.lst", "setup.lst \"\" l 1\n");
    // This value is where GetInstallFolder finds the root. The debugger's value lives in another
    // file of the store and must survive.
    utils::WriteRegistryString("Software\\QOR\\vexdesk\\Runtime", "Path", root_);
    utils::WriteRegistryString("Software\\QOR\\debugger\\Profile", "Last", "x");
    Write(tmp_ + "/data/applications/morvex/vexdesk.desktop");
    Write(tmp_ + "/sysdata/applications/morvex/vexdesk.desktop");
    Write(outside_ + "/keepme");
    // The menu folder is removed with its contents, so a link in it must go as a link, without its
    // target being emptied.
    fs::create_directory_symlink(outside_, tmp_ + "/data/applications/morvex/link");
    Write(home_ + "/models/m.prb");
    // The lock a vexdesk left beside the settings.
    const std::string lock = utils::GetSettingsFilePath(uninstall::kSettingsKey) + ".session";
    Write(lock);
    EXPECT_EQ(uninstall::GetInstallFolder(), root_);

    const uninstall::Plan plan = uninstall::MakePlan(root_);
    // Both the user's and the system's menu folder are found, the user's first.
    EXPECT_EQ(plan.menuFolders, (std::vector<std::string>{tmp_ + "/data/applications/morvex",
                                                          tmp_ + "/sysdata/applications/morvex"}));
    const uninstall::Result result = Run(plan);
    EXPECT_TRUE(result.notRemoved.empty()) << uninstall::FormatResult(result);
    EXPECT_FALSE(Exists(root_));
    EXPECT_FALSE(Exists(tmp_ + "/data/applications/morvex"));
    EXPECT_FALSE(Exists(tmp_ + "/sysdata/applications/morvex"));
    EXPECT_TRUE(Exists(outside_ + "/keepme"));
    EXPECT_TRUE(Exists(home_ + "/models/m.prb"));
    // The recorded path went with the settings file, so there is no installation left to find.
    EXPECT_EQ(uninstall::GetInstallFolder(), "");
    EXPECT_EQ(utils::ReadRegistryString("Software\\QOR\\debugger\\Profile", "Last", ""), "x");
    EXPECT_FALSE(Exists(utils::GetSettingsFilePath(uninstall::kSettingsKey)));
    EXPECT_FALSE(Exists(lock));
    EXPECT_TRUE(Exists(utils::GetSettingsFilePath("Software\\QOR\\debugger")));
}

// Only vexdesk's own lock file goes: at its name a link stays, and so does
// what it points to; kept settings keep the lock too.
TEST_F(Uninstaller, TheSessionLockGoesOnlyWithTheSettings)
{
    const std::string lock = utils::GetSettingsFilePath(uninstall::kSettingsKey) + ".session";
    Write(root_ + "/setup.lst", "setup.lst \"\" l 1\n");
    Write(lock);
    // The second argument false keeps the settings, so the lock beside them must stay as well.
    EXPECT_TRUE(uninstall::Execute(uninstall::MakePlan(root_), false).notRemoved.empty());
    EXPECT_TRUE(Exists(lock));

    // The name has to be free, since create_symlink fails where a file exists.
    fs::remove(lock);
    Write(outside_ + "/target");
    fs::create_symlink(outside_ + "/target", lock);
    // The first run removed the list along with the root, so the installation is written anew for
    // the second.
    Write(root_ + "/setup.lst", "setup.lst \"\" l 1\n");
    const uninstall::Result result = Run(uninstall::MakePlan(root_));
    // Leaving the link in place is intended and must not be reported as something that could not
    // be removed.
    EXPECT_TRUE(result.notRemoved.empty()) << uninstall::FormatResult(result);
    EXPECT_TRUE(Exists(lock));
    EXPECT_TRUE(Exists(outside_ + "/target"));
}

TEST_F(Uninstaller, ConfirmationNamesWhatGoesHere)
{
    Write(root_ + "/setup.lst", "setup.lst \"\" l 1\n");
    Write(tmp_ + "/data/applications/morvex/vexdesk.desktop");
    const std::string text = uninstall::ConfirmationText(uninstall::MakePlan(root_));
    // The elements of the braced list must share one type, so the plain texts are wrapped in
    // std::string like the joined ones.
    for (const std::string& part : {"Remove Morvex program files from the \n    " + root_ + "\n   folder.\n",
                                    "* Remove the Morvex menu folder\n    " + tmp_ + "/data/applications/morvex\n",
                                    "* Remove the vexdesk settings file\n    " + tmp_ + "/config/QOR/vexdesk.ini\n",
                                    std::string("kept"), std::string("Do you want to continue?")})
        EXPECT_THAT(text, HasSubstr(part));
    // These are words of Windows; the text must name the folders and the file used here instead.
    for (const char* absent : {"Start Menu", "registry", "program group"})
        EXPECT_THAT(text, ::testing::Not(HasSubstr(absent)));
}

// Read whole, a list of many gigabytes would end the program for lack of memory.
TEST_F(Uninstaller, AListBeyondTheBoundRemovesNothing)
{
    Write(root_ + "/setup.lst", "a \"\" x 1\n");
    Write(root_ + "/a");
    // truncate extends the file by one byte more than the bound without writing the data, so the
    // test stays quick. The first line is still valid and names a file that exists, so reading
    // just the beginning would plan its removal.
    ASSERT_EQ(::truncate((root_ + "/setup.lst").c_str(), static_cast<off_t>(uninstall::kMostListBytes) + 1), 0);
    ExpectListRefused();
}

TEST_F(Uninstaller, MissingOrUnreadableListRemovesNothing)
{
    Write(root_ + "/setup.lst", "a \"\" x 1\n");
    Write(root_ + "/a");
    ::chmod((root_ + "/setup.lst").c_str(), 0);
    // A privileged user can read the file whatever its mode, so the refusal cannot be provoked and
    // the test is skipped.
    if (::access((root_ + "/setup.lst").c_str(), R_OK) == 0)
        GTEST_SKIP() << "running with rights that read any file";
    // The list exists, so the root passes as an installation and it is the opening of the list
    // that fails, hence the other message.
    ExpectListRefused();
}

}  // namespace
