// Telling another program's change of a document's file: by time, size or
// identity, the version the user declined aside; and the questions asked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/base/FileOnDisk.h"

namespace file_on_disk_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexdesk::CFileOnDisk;

void WriteOnDisk(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class FileOnDiskTest : public TempFolderTest {};

TEST_F(FileOnDiskTest, EveryKindOfOutsideChangeCounts)
{
    struct Case {
        const char* name;
        void (*change)(const std::string& path);
        bool changed;
    };
    // Each change keeps what it does not name: a write within one tick of
    // the clock keeps the time, a save by rename may keep time and size.
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"same bytes written, time kept",
         [](const std::string& path) {
             const auto time = fs::last_write_time(path);
             WriteOnDisk(path, "abc");
             fs::last_write_time(path, time);
         },
         false},
        {"later time", [](const std::string& path) { fs::last_write_time(path, fs::last_write_time(path) + 1s); },
         true},
        {"earlier time", [](const std::string& path) { fs::last_write_time(path, fs::last_write_time(path) - 1h); },
         true},
        {"longer, time kept",
         [](const std::string& path) {
             const auto time = fs::last_write_time(path);
             WriteOnDisk(path, "abcd");
             fs::last_write_time(path, time);
         },
         true},
        {"replaced by rename, time and size kept",
         [](const std::string& path) {
             const auto time = fs::last_write_time(path);
             WriteOnDisk(path + ".new", "xyz");
             fs::last_write_time(path + ".new", time);
             fs::rename(path + ".new", path);
         },
         true},
        {"gone", [](const std::string& path) { fs::remove(path); }, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = Path("file.txt");
        WriteOnDisk(path, "abc");
        CFileOnDisk disk;
        disk.Remember(path);
        row.change(path);
        EXPECT_EQ(disk.Changed(path), row.changed);
        EXPECT_EQ(disk.ChangedUnasked(path), row.changed);
    }
}

// Writers that restore the time (cp -p, rsync -t) keep size, time and the
// file itself: the question before a save tells by the bytes; the cheap
// check of a watched file does not read them.
TEST_F(FileOnDiskTest, OtherBytesThatKeepSizeAndTimeCountBeforeASave)
{
    const std::string path = Path("file.txt");
    WriteOnDisk(path, "abc");
    CFileOnDisk disk;
    disk.Remember(path);
    const auto time = fs::last_write_time(path);
    WriteOnDisk(path, "xyz");
    fs::last_write_time(path, time);
    EXPECT_TRUE(disk.Changed(path));
    EXPECT_FALSE(disk.ChangedUnasked(path));
    // Their bytes back as they were: nothing to ask.
    WriteOnDisk(path, "abc");
    fs::last_write_time(path, time);
    EXPECT_FALSE(disk.Changed(path));
    // Read again, the other version is the window's.
    WriteOnDisk(path, "xyz");
    fs::last_write_time(path, time);
    disk.Remember(path);
    EXPECT_FALSE(disk.Changed(path));
}

// The window took a version older than the file (a copy written before
// another program's change): every save asks, while the watch has nothing
// new to tell, until the window writes or reads the file again.
TEST_F(FileOnDiskTest, AnOlderVersionTakenAsksAtEverySaveUntilTheFileIsWritten)
{
    const std::string path = Path("file.txt");
    WriteOnDisk(path, "abc\nlater\n");
    CFileOnDisk disk;
    disk.Remember(path);
    disk.Outdate();
    EXPECT_TRUE(disk.Changed(path));
    EXPECT_TRUE(disk.Changed(path));
    EXPECT_FALSE(disk.ChangedUnasked(path));
    // Written on the user's word, the window's version is the file's.
    WriteOnDisk(path, "abc\n");
    disk.Remember(path);
    EXPECT_FALSE(disk.Changed(path));
    // Gone, there is nothing to replace.
    disk.Outdate();
    fs::remove(path);
    EXPECT_FALSE(disk.Changed(path));
}

TEST_F(FileOnDiskTest, ADeclinedVersionIsAskedForOnceAndAKnownOneNever)
{
    const std::string path = Path("file.txt");
    WriteOnDisk(path, "abc");
    CFileOnDisk disk;
    // Never read: a file that appears is no change of the window's.
    EXPECT_FALSE(disk.Changed(path));
    disk.Remember(path);
    WriteOnDisk(path, "other program");
    ASSERT_TRUE(disk.ChangedUnasked(path));
    disk.Decline(path);
    EXPECT_FALSE(disk.ChangedUnasked(path));
    // A save must still ask.
    EXPECT_TRUE(disk.Changed(path));
    // A later change asks again.
    WriteOnDisk(path, "other program again");
    EXPECT_TRUE(disk.ChangedUnasked(path));
    // Read or written by the window: nothing to ask.
    disk.Remember(path);
    EXPECT_FALSE(disk.Changed(path));
    EXPECT_FALSE(disk.ChangedUnasked(path));
}

TEST(FileOnDiskQuestions, TheAnswerThatKeepsWorkIsTheDefault)
{
    struct Asked {
        std::string text;
        unsigned int style;
    };
    std::vector<Asked> asked;
    auto previous = utils::SetMessageSink([&asked](const std::string& text, unsigned int style, unsigned int) {
        asked.push_back({text, style});
        return utils::MessageResult::No;
    });
    EXPECT_FALSE(vexdesk::AskReloadChangedFile("/m/rc.dia", false, true));
    EXPECT_FALSE(vexdesk::AskReloadChangedFile("/m/rc.dia", true, true));
    EXPECT_FALSE(vexdesk::AskReloadChangedFile("/m/rc.lbr", true, false));
    EXPECT_FALSE(vexdesk::AskReplaceChangedFile("/m/rc.dia"));
    utils::SetMessageSink(std::move(previous));
    ASSERT_EQ(asked.size(), 4u);
    const std::string reload = "File 'rc.dia' has been modified outside Morvex Shell. Do you want to reload it?";
    EXPECT_EQ(asked[0].text, reload);
    EXPECT_EQ(asked[1].text, reload + " Your unsaved changes are replaced; Undo brings them back.");
    EXPECT_EQ(asked[2].text,
              "File 'rc.lbr' has been modified outside Morvex Shell. Do you want to reload it? Your unsaved changes "
              "are lost, and so is Undo.");
    EXPECT_NE(asked[3].text.find("'rc.dia'"), std::string::npos);
    EXPECT_NE(asked[3].text.find("No leaves the file as it is"), std::string::npos);
    const unsigned int yesNo = utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion;
    // Nothing unsaved to lose: reading the file is the default.
    EXPECT_EQ(asked[0].style, yesNo);
    for (std::size_t i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i].style, yesNo | utils::MessageStyle::DefaultButton2) << i;
}

}  // namespace
}  // namespace file_on_disk_test
