/*
 * Checks reading, checking and writing of files that must be regular and, for reads, no larger
 * than a given bound. The fixture lays out one entry of each awkward kind: a pipe, a device behind
 * a link, a folder, a link to a file and a huge file. Tables then pair each name with the refusal
 * expected, and the calls run inside EndsBesidePipe because opening a pipe with no partner can
 * block forever.
 */
#include "utils/RegularFile.h"

#include "FifoBound.h"
#include "TempFolderTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using utils::FileRefusal;

class RegularFileTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::ofstream(Path("ten.txt")) << "0123456789";
        ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
        std::filesystem::create_symlink("/dev/zero", Path("zero"));
        std::filesystem::create_symlink(Path("ten.txt"), Path("link.txt"));
        std::filesystem::create_directory(Path("folder"));
        // Sparse: its size is seen without a byte being written or read.
        std::ofstream(Path("huge"));
        // The size is 8 GiB; the shift is done in off_t because 8 << 30 does not fit in a 32-bit
        // int.
        ASSERT_EQ(::truncate(Path("huge").c_str(), off_t{8} << 30), 0);
    }
};

TEST_F(RegularFileTest, OnlyRegularFilesWithinTheBoundAreRead)
{
    // The bound is inclusive: ten bytes pass with a bound of 10 and are refused with 9. Links are
    // followed here, so "link.txt" is read, while "zero" is judged by the device it leads to.
    const struct {
        std::string name;
        std::uint64_t bound;
        FileRefusal refusal;
        std::string message;  // after "<path>: "
    } rows[] = {
        {"ten.txt", 10, FileRefusal::None, ""},
        {"link.txt", 10, FileRefusal::None, ""},
        {"ten.txt", 9, FileRefusal::TooLarge, "larger than 9 bytes"},
        {"huge", std::uint64_t{16} << 20, FileRefusal::TooLarge, "larger than 16 MiB"},
        {"pipe", 1024, FileRefusal::NotRegularFile, "not a regular file"},
        {"zero", 1024, FileRefusal::NotRegularFile, "not a regular file"},
        {"folder", 1024, FileRefusal::CannotOpen, "cannot be opened: Is a directory"},
        {"missing", 1024, FileRefusal::CannotOpen, "cannot be opened: No such file or directory"},
    };
    for (const auto& row : rows) {
        const std::string path = Path(row.name);
        // Starts filled so that a refused read is seen to clear the text and not leave old content
        // behind.
        std::string text = "stale";
        utils::FileCheck read;
        utils::FileCheck checked;
        EXPECT_TRUE(EndsBesidePipe(Path("pipe"), [&] {
            read = utils::ReadRegularFile(path, row.bound, text);
            checked = utils::CheckRegularFile(path, row.bound);
        })) << row.name;
        // Reading and checking alone must agree on the refusal, the message and the conversion to
        // bool.
        for (const utils::FileCheck* check : {&read, &checked}) {
            EXPECT_EQ(check->refusal, row.refusal) << row.name;
            EXPECT_EQ(check->message, row.message.empty() ? "" : path + ": " + row.message) << row.name;
            EXPECT_EQ(static_cast<bool>(*check), row.refusal == FileRefusal::None) << row.name;
        }
        EXPECT_EQ(text, row.refusal == FileRefusal::None ? "0123456789" : "") << row.name;
    }
}

TEST_F(RegularFileTest, WithoutFollowingLinksALinkIsRefused)
{
    std::string text;
    // The false argument turns link following off, so even a link to a good regular file is
    // refused, while the file itself can still be read.
    EXPECT_EQ(utils::ReadRegularFileAt(AT_FDCWD, Path("link.txt"), false, 100, text).refusal,
              FileRefusal::NotRegularFile);
    EXPECT_TRUE(utils::ReadRegularFileAt(AT_FDCWD, Path("ten.txt"), false, 100, text));
    EXPECT_EQ(text, "0123456789");
}

TEST_F(RegularFileTest, WritingReplacesRegularFilesAndLeavesTheRestAlone)
{
    const struct {
        std::string name;
        FileRefusal refusal;
    } rows[] = {
        {"ten.txt", FileRefusal::None},
        {"new.txt", FileRefusal::None},
        {"pipe", FileRefusal::NotRegularFile},
        {"zero", FileRefusal::NotRegularFile},
        {"folder", FileRefusal::CannotOpen},
        {"none/new.txt", FileRefusal::CannotOpen},
    };
    for (const auto& row : rows) {
        utils::FileCheck check;
        EXPECT_TRUE(EndsBesidePipe(Path("pipe"), [&] { check = utils::WriteRegularFile(Path(row.name), "abc"); }))
            << row.name;
        EXPECT_EQ(check.refusal, row.refusal) << row.name;
        std::string text;
        // Only accepted rows are read back. For "ten.txt" the three bytes "abc" must be the whole
        // content, so nothing of the ten old digits may remain.
        if (row.refusal == FileRefusal::None) {
            ASSERT_TRUE(utils::ReadRegularFile(Path(row.name), 100, text)) << row.name;
            EXPECT_EQ(text, "abc") << row.name;
        }
    }
}

TEST(ByteCounts, NameTheLargestWholeUnit)
{
    // A unit is used only when it divides the count exactly: 1536 is one and a half KiB and stays
    // in bytes, while 1048576 + 1024 = 1049600 is no whole number of MiB but is 1025 KiB.
    const std::vector<std::pair<std::uint64_t, std::string>> rows = {
        {0, "0 bytes"},         {1, "1 byte"},          {1000, "1000 bytes"},          {1024, "1 KiB"},
        {1536, "1536 bytes"},   {3 << 10, "3 KiB"},     {std::uint64_t{64} << 20, "64 MiB"}, {(1 << 20) + 1024, "1025 KiB"},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(utils::FormatByteCount(bytes), text) << bytes;
}

}  // namespace
