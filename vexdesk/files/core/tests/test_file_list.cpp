/*
 * Runs the file list without a window: the tests write small text files into a temporary folder,
 * let a list in memory scan it through a fake host, and check rows, images and progress. Names,
 * sizes and times are listed first; then a worker reads the contents of the files, and its results
 * reach the rows while the host pumps. Closing and opening the host holds and releases those
 * reads, so the tests of restarting, refreshing, cancelling and closing do not depend on timing.
 * The tests at the end call the helpers for model files and folder names directly.
 */
#include "FakeFileList.h"
#include "TempFolderTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>

namespace vexdesk::files {
namespace {

using testing::CFakeHost;
using testing::CMemoryFileList;
using testing::ProblemColumns;
using testing::SubmodelColumns;
using Strings = std::vector<std::string>;

// The host is a fixture member and the lists are locals of the test bodies, so the host outlives
// each list that points to it.
class FileListTest : public TempFolderTest {
protected:
    void Write(const std::string& name, const std::string& text, std::int64_t time = 0)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
        // Zero leaves the time the file system gave. Another value becomes both access and
        // modification time, so sorting by time has known input.
        if (time) {
            struct timespec times[2] = {{time, 0}, {time, 0}};
            utimensat(AT_FDCWD, Path(name).c_str(), times, 0);
        }
    }
    std::unique_ptr<CMemoryFileList> MakeList(bool submodels = false)
    {
        auto list = std::make_unique<CMemoryFileList>(true, submodels, submodels ? SubmodelColumns() : ProblemColumns());
        list->SetHost(&host);
        return list;
    }
    // A failed ASSERT returns from this helper only: if the list never goes idle the test is
    // marked as failed, but its body runs on.
    void Show(CMemoryFileList& list, const std::string& folder)
    {
        list.SetFolder(folder);
        ASSERT_TRUE(host.PumpUntilIdle(list));
    }

    CFakeHost host;
};

TEST_F(FileListTest, ListsOnlyTheFilesOfItsKind)
{
    // The expected columns below show how the fake parse reads a file: first line title, second
    // line notes, and a third line of "warning" or "error" for the image.
    Write("motor.prb", "Motor\nA motor\n");
    Write("Filter.prb", "Filter\n\nwarning\n");
    Write("bad.prb", "Bad\nBroken\nerror\n");
    // A second dot in the name, a leading dot, or a place inside a folder keeps a file out of the
    // list. The folder x.prb gives no row either, although its name ends like a problem's.
    Write("motor.backup.prb", "backup\n");
    Write(".hidden.prb", "hidden\n");
    Write("x.prb/inner.prb", "in a folder\n");
    Write("gear.mod", "Gear\nA gear\n");
    Write("motor.anim", "");
    Write("notes.txt", "");
    struct Case {
        bool submodels;
        Strings texts;
    } cases[] = {
        {false, {"bad", "Filter", "motor"}},
        {true, {"gear"}},
    };
    // Names are ordered without regard to case; in byte order "Filter" would stand before "bad".
    for (const Case& c : cases) {
        auto list = MakeList(c.submodels);
        Show(*list, dir);
        EXPECT_EQ(list->Column(column::Text), c.texts) << c.submodels;
        EXPECT_EQ(list->ColumnCount(), c.submodels ? 6 : 7);
    }
    auto list = MakeList();
    Show(*list, dir);
    EXPECT_EQ(list->Column(column::Title), (Strings{"Bad", "Filter", "Motor"}));
    EXPECT_EQ(list->Column(column::Notes), (Strings{"Broken", "", "A motor"}));
    // The empty motor.anim beside motor.prb is enough for "Yes", so only its presence counts.
    EXPECT_EQ(list->Column(column::Animation), (Strings{"", "", "Yes"}));
    EXPECT_EQ(list->Images(), (std::vector<int>{image::Errors, image::Warnings, image::Clean}));
    // Sizes are bytes on disk: the lines of bad.prb take 4 + 7 + 6 = 17.
    EXPECT_EQ(list->Column(column::Size), (Strings{"17", "16", "14"}));
    EXPECT_EQ(host.progressText, "Scanning files:");
    EXPECT_EQ(host.positions.back().second, 100);
    // The progress item that was ended must be the one handed out last, or the status bar would
    // keep a stale one.
    EXPECT_EQ(host.ended.back(), host.lastKey);
}

TEST_F(FileListTest, AnEmptyOrMissingFolderStartsNoWorker)
{
    for (const std::string& folder : {dir, dir + "/missing"}) {
        auto list = MakeList();
        list->SetFolder(folder);
        EXPECT_FALSE(list->IsScanning());
        EXPECT_EQ(list->GetItemCount(), 0);
        // The key is still zero because no progress item was ever begun.
        EXPECT_EQ(host.lastKey, 0);
    }
}

TEST_F(FileListTest, AFileThatCannotBeParsedKeepsItsListedValues)
{
    // This text makes the fake parse fail. Size and time come from the listing and therefore
    // survive; the title stays empty, and the image is the clean one, not the one for errors.
    Write("broken.prb", "unreadable", 1700000000);
    auto list = MakeList();
    Show(*list, dir);
    EXPECT_EQ(list->Column(column::Size), Strings{"10"});
    EXPECT_EQ(list->Column(column::Modified), Strings{FormatFileTime(1700000000)});
    EXPECT_EQ(list->Column(column::Title), Strings{""});
    EXPECT_EQ(list->Images(), std::vector<int>{image::Clean});
}

TEST_F(FileListTest, SortingTogglesAndTiesKeepNameOrder)
{
    // b and c have equal sizes and times: they keep name order either way.
    Write("a.prb", "Zeta\n1234567\n", 300);
    Write("c.prb", "Alpha\n12\n", 100);
    Write("b.prb", "Beta\n123\n", 100);
    Write("d.prb", "Delta\n", 200);
    auto list = MakeList();
    Show(*list, dir);
    // The sizes are a 13, b 9, c 9 and d 6. Ascending gives d, b, c, a; descending gives a, b, c,
    // d, which is not the reverse, because b stays before c. Choosing another column starts
    // ascending again, and choosing the same one toggles. The steps build on each other, so their
    // order matters.
    struct Step {
        int clickIndex;  // -1: SortByColumn(id) instead
        int id;
        Strings order;
        bool descending;
    } steps[] = {
        {-1, column::Size, {"d", "b", "c", "a"}, false},
        {-1, column::Size, {"a", "b", "c", "d"}, true},
        {-1, column::Size, {"d", "b", "c", "a"}, false},
        {-1, column::Modified, {"b", "c", "d", "a"}, false},
        {-1, column::Title, {"c", "b", "d", "a"}, false},
        {3, 0, {"a", "d", "b", "c"}, true},                  // the Title header stands after Animation
        {1, 0, {"a", "d", "b", "c"}, true},                  // Diagram: nothing
        {6, 0, {"a", "d", "b", "c"}, true},                  // Notes: nothing
        {0, 0, {"a", "b", "c", "d"}, false},
        {0, 0, {"d", "c", "b", "a"}, true},
    };
    for (const Step& step : steps) {
        if (step.clickIndex < 0)
            list->SortByColumn(step.id);
        else
            list->OnColumnClick(step.clickIndex);
        EXPECT_EQ(list->Column(column::Text), step.order) << step.clickIndex << " " << step.id;
        EXPECT_EQ(list->SortDescending(), step.descending);
    }
    // A refresh puts the rows in name order; the stored column goes on toggling.
    list->RequestRefresh();
    ASSERT_TRUE(host.PumpUntilIdle(*list));
    EXPECT_EQ(list->Column(column::Text), (Strings{"a", "b", "c", "d"}));
    // The last step left Text descending, so this call toggles to ascending, although the refresh
    // has already put the rows in that order.
    list->SortByColumn(column::Text);
    EXPECT_EQ(list->Column(column::Text), (Strings{"a", "b", "c", "d"}));
    EXPECT_FALSE(list->SortDescending());
}

TEST_F(FileListTest, CompareRecordsIsAStrictWeakOrder)
{
    Info small{"/f/a.prb", "n", "", false, false, false, 5, 7, "", false};
    Info same = small;
    same.path = "/f/B.prb";
    // The two records differ only in their paths. Zero in both directions is what lets a sort
    // treat them as a tie instead of ordering them by accident.
    for (int id : {column::Size, column::Modified, column::Diagram, column::Animation}) {
        EXPECT_EQ(CFileListBase::CompareRecords(small, same, id), 0) << id;
        EXPECT_EQ(CFileListBase::CompareRecords(same, small, id), 0) << id;
    }
    // Case is ignored here: as bytes, "B" (66) would come before "a" (97) and the sign would be
    // the opposite.
    EXPECT_LT(CFileListBase::CompareRecords(small, same, column::Text), 0);
    same.size = 6;
    EXPECT_LT(CFileListBase::CompareRecords(small, same, column::Size), 0);
    EXPECT_GT(CFileListBase::CompareRecords(same, small, column::Size), 0);
}

TEST_F(FileListTest, RefreshReconcilesByExactNames)
{
    Write("a.prb", "lower\n");
    Write("A.prb", "upper\n");
    Write("gone.prb", "gone\n");
    auto list = MakeList();
    Show(*list, dir);
    // Names that are equal apart from case are both kept, the upper case one first. The test needs
    // a file system that tells them apart.
    EXPECT_EQ(list->Column(column::Text), (Strings{"A", "a", "gone"}));

    struct Change {
        std::string what;
        std::function<void()> apply;
        Strings texts;
        Strings titles;
    } changes[] = {
        {"one of two names differing in case removed", [this] { std::filesystem::remove(Path("A.prb")); },
         {"a", "gone"}, {"lower", "gone"}},
        {"a case-only rename", [this] { std::filesystem::rename(Path("a.prb"), Path("Ab.prb")); std::filesystem::rename(Path("Ab.prb"), Path("A.prb")); },
         {"A", "gone"}, {"lower", "gone"}},
        {"a file added, one removed", [this] { Write("new.prb", "new\n"); std::filesystem::remove(Path("gone.prb")); },
         {"A", "new"}, {"lower", "new"}},
        {"a file made unreadable keeps what it showed", [this] { Write("new.prb", "unreadable\n"); },
         {"A", "new"}, {"lower", "new"}},
    };
    // Each change starts from the rows the previous one left. The titles show which file a row
    // belongs to: after A.prb is removed, the remaining row must read "lower", not the "upper" of
    // its namesake.
    for (const Change& change : changes) {
        change.apply();
        list->RequestRefresh();
        ASSERT_TRUE(host.PumpUntilIdle(*list));
        EXPECT_EQ(list->Column(column::Text), change.texts) << change.what;
        EXPECT_EQ(list->Column(column::Title), change.titles) << change.what;
        // The lookup is given the text of the row, not its Title column, and must still find every
        // row after the records were added, removed or renamed.
        for (std::size_t i = 0; i < list->RecordCount(); ++i)
            EXPECT_EQ(list->FindRecordByTitle(list->Column(column::Text)[i]) >= 0, true) << change.what;
    }
    EXPECT_EQ(list->Column(column::Size)[0], "6");
}

TEST_F(FileListTest, ThreeFoldersInQuickSuccessionListTheLast)
{
    Write("one/a.prb", "a\n");
    Write("one/b.prb", "b\n");
    Write("two/c.prb", "c\n");
    Write("three/d.prb", "d\n");
    Write("three/e.prb", "e\n");
    // With the host closed the first scan cannot finish, so the next two SetFolder calls surely
    // meet a running worker.
    host.Close();
    auto list = MakeList();
    list->SetFolder(Path("one"));
    EXPECT_TRUE(list->IsScanning());
    list->SetFolder(Path("two"));
    list->SetFolder(Path("three"));
    // Only the latest request is kept: folder two is replaced by three before it is ever listed.
    EXPECT_TRUE(list->IsRestartPending());
    // The old folder stays listed until its worker has ended.
    EXPECT_EQ(list->Column(column::Text), (Strings{"a", "b"}));
    host.Open();
    ASSERT_TRUE(host.PumpUntilIdle(*list));
    EXPECT_EQ(list->Folder(), Path("three"));
    EXPECT_EQ(list->Column(column::Text), (Strings{"d", "e"}));
    EXPECT_EQ(list->Column(column::Title), (Strings{"d", "e"}));
    EXPECT_FALSE(list->IsRestartPending());
    // The cancelled scan read at most its first file.
    EXPECT_LE(host.reads, 3);
}

TEST_F(FileListTest, ARefreshAskedForDuringAScanRunsOnceAfterIt)
{
    Write("a.prb", "a\n");
    host.Close();
    auto list = MakeList();
    list->SetFolder(dir);
    list->RequestRefresh();
    list->RequestRefresh();
    EXPECT_TRUE(list->IsRefreshPending());
    // Written after both requests but before the scan ends. It still appears, because the pending
    // refresh lists the folder only when it runs.
    Write("b.prb", "b\n");
    EXPECT_EQ(list->Column(column::Text), Strings{"a"});
    host.Open();
    ASSERT_TRUE(host.PumpUntilIdle(*list));
    EXPECT_FALSE(list->IsRefreshPending());
    EXPECT_EQ(list->Column(column::Text), (Strings{"a", "b"}));
    EXPECT_EQ(host.reads, 3);  // the scan's file, then the refresh's two
}

TEST_F(FileListTest, ClosingMidScanEndsTheWorkerFirst)
{
    for (int i = 0; i < 50; ++i)
        Write("m" + std::to_string(i) + ".prb", "x\n");
    // The worker is held at its first file until the close has asked it to
    // stop, however fast either thread runs.
    host.Close();
    auto list = MakeList();
    list->SetFolder(dir);
    ASSERT_NE(host.cancelFlag, nullptr);
    ASSERT_TRUE(host.WaitForTheWorker());
    // The opener gets its own copy of the pointer, so it does not read the host's field while this
    // thread closes the list.
    const std::atomic<bool>* stopAsked = host.cancelFlag;
    // Closing waits for the worker, and the worker waits at the closed host. Another thread must
    // therefore open it, and only once the stop flag is set; opened earlier, the worker could go
    // on to a second file.
    std::thread opener([&] {
        while (!stopAsked->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host.Open();
    });
    host.Pump();
    list.reset();
    opener.join();
    host.Drop();
    EXPECT_EQ(host.reads, 1);
    // A cancelled scan must still end its progress item, and exactly once.
    EXPECT_EQ(host.ended.size(), 1u);
}

TEST_F(FileListTest, TheStatusBarCancelsAScan)
{
    for (int i = 0; i < 20; ++i)
        Write("m" + std::to_string(i) + ".prb", "x\n");
    host.Close();
    auto list = MakeList();
    list->SetFolder(dir);
    ASSERT_NE(host.cancelFlag, nullptr);
    // The flag is set from outside the list, as a cancel from the progress item would be. The
    // worker may already be waiting in its first read, hence at most one read and not none.
    host.cancelFlag->store(true);
    host.Open();
    ASSERT_TRUE(host.PumpUntilIdle(*list));
    EXPECT_LE(host.reads, 1);
    // Cancelling stops the reading only; the rows from the listing remain.
    EXPECT_EQ(list->GetItemCount(), 20);
}

TEST_F(FileListTest, WithoutAProgressItemTheScanStillRuns)
{
    Write("a.prb", "Alpha\n");
    // Without a progress item there is no position to report and nothing to end, but the contents
    // must still reach the rows.
    host.progressAvailable = false;
    auto list = MakeList();
    Show(*list, dir);
    EXPECT_EQ(list->Column(column::Title), Strings{"Alpha"});
    EXPECT_TRUE(host.positions.empty());
    EXPECT_TRUE(host.ended.empty());
}

TEST_F(FileListTest, ADocumentsNewParseUpdatesItsRowOnly)
{
    Write("a.prb", "old\n");
    Write("A.prb", "other\n");
    auto list = MakeList();
    Show(*list, dir);
    Info summary{Path("a.prb"), "new", "notes", false, true, false, 99, 0, "", false};
    list->OnDocumentInfoChanged(summary);
    // The row is matched by exact name: A.prb stands first and keeps "other".
    EXPECT_EQ(list->Column(column::Title), (Strings{"other", "new"}));
    EXPECT_EQ(list->Images(), (std::vector<int>{image::Clean, image::Errors}));
    // Same file name in a different folder: the full path decides, so no row may change.
    summary.path = Path("sub/a.prb");
    summary.name = "elsewhere";
    list->OnDocumentInfoChanged(summary);
    EXPECT_EQ(list->Column(column::Title), (Strings{"other", "new"}));
}

TEST_F(FileListTest, DeletingAModelTakesAllItsFiles)
{
    for (const char* name : {"motor.prb", "motor.backup.prb", "motor.lay", "motor2.prb", "motor.o", "motorx"})
        Write(name, "");
    // The model name must be followed by a dot, which leaves out motor2.prb and motorx. The result
    // is sorted by name.
    const Strings files = ModelFiles(dir, "motor");
    EXPECT_EQ(files, (Strings{"motor.backup.prb", "motor.lay", "motor.o", "motor.prb"}));
    EXPECT_EQ(DeleteQuestion("/d", {"a.prb", "a.lay"}),
              "The following files will be deleted.\r\n\r\n/d/\r\n  a.prb\r\n  a.lay\r\n\r\nDo you want to continue?");
    EXPECT_EQ(JoinStrings({}, ", "), "");
    EXPECT_EQ(JoinStrings({"x"}, ", "), "x");
}

TEST_F(FileListTest, FolderNamesAreChecked)
{
    std::filesystem::create_directory(Path("taken"));
    Write("file", "");
    struct Case {
        std::string name;
        bool allowed;
    } cases[] = {{"fresh", true}, {"", false}, {".", false}, {"..", false}, {"a/b", false},
                 {"/", false},    {"taken", false}, {"file", false}, {"Taken", true}};
    // An empty result means the name is allowed. A name in use is refused for files as well as
    // folders, but "Taken" passes beside "taken" because case counts.
    for (const Case& c : cases)
        EXPECT_EQ(CheckFolderRename(dir, "old", c.name).empty(), c.allowed) << c.name;
    EXPECT_EQ(FreeNewFolderName(dir), "NewFolder");
    std::filesystem::create_directory(Path("NewFolder"));
    std::filesystem::create_directory(Path("NewFolder2"));
    // Numbering goes on from 2: NewFolder and NewFolder2 are taken, and the absent NewFolder1 is
    // not offered.
    EXPECT_EQ(FreeNewFolderName(dir), "NewFolder3");
}

}  // namespace
}  // namespace vexdesk::files
