// The mapped listing: what is mapped, reading lines, and a file cut short
// under the mapping.

#include "vexdesk/results/core/ListingFind.h"
#include "vexdesk/results/core/ResultListing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

// Loads listings from real files and checks which paths are accepted, what is read back as lines
// and text ranges, and how reads and searches end once the file has shrunk under the mapping. The
// fixture gives a test its own folder, named from the process id and the test name so that
// parallel runs do not meet, and removes it afterwards. A test writes a file, loads it by path and
// then questions the listing; after a cut in place, a new Load brings the listing back to a
// readable state.
class MappingTest : public ::testing::Test {
protected:
    MappingTest()
        : m_folder(fs::temp_directory_path() / ("results-core-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::create_directories(m_folder);
    }
    ~MappingTest() override
    {
        // The overload with an error code does not throw on a file system error, which matters
        // because an exception leaving a destructor ends the program.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (m_folder / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps CR LF pairs and byte
        // counts exact.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    fs::path m_folder;
};

TEST_F(MappingTest, OnlyRegularNonEmptyFilesAreMapped)
{
    CResultListing listing;
    std::string error;
    EXPECT_FALSE(listing.Load((m_folder / "absent.o").string(), error));
    EXPECT_FALSE(listing.Load(Write("empty.o", ""), error));
    EXPECT_FALSE(listing.Load(m_folder.string(), error));
    // The text comes from the latest Load, the one given a folder.
    EXPECT_EQ(error, "not a regular file");
    // A FIFO with no writer: turned away at once instead of blocking.
    const std::string fifo = (m_folder / "fifo.o").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(listing.Load(fifo, error));
    EXPECT_FALSE(listing.IsMapped());
    EXPECT_EQ(listing.LineCount(), 0);

    ASSERT_TRUE(listing.Load(Write("a.o", "! one\r\n\ttwo\r\nthree"), error)) << error;
    EXPECT_TRUE(listing.IsMapped());
    // 7 bytes for "! one" with CR LF, 6 for the tab line and 5 for the unterminated "three" make
    // 18.
    EXPECT_EQ(listing.Size(), 18u);
    EXPECT_EQ(listing.LineCount(), 3);
    std::string line;
    ASSERT_TRUE(listing.ReadLine(2, line));
    EXPECT_EQ(line, "three");
    EXPECT_FALSE(listing.ReadLine(3, line));
    std::string text;
    ASSERT_TRUE(listing.RangeText(0, 2, 2, 3, text));
    EXPECT_EQ(text, "one\n\ttwo\nthr");
    // A tab is one column here, so columns 1 to 3 of the tab line are "tw".
    ASSERT_TRUE(listing.RangeText(1, 1, 1, 3, text));
    EXPECT_EQ(text, "tw");
    EXPECT_FALSE(listing.ChangedOnDisk());
}

TEST_F(MappingTest, AFileCutShortUnderTheMappingMakesItStale)
{
    std::string lines;
    // About 179 KB of text, so the last line lies many pages behind the 10 bytes that remain after
    // the cut.
    for (int i = 0; i < 4000; ++i)
        lines += "line " + std::to_string(i) + " of a listing that the solver wrote\n";
    const std::string path = Write("cut.o", lines);
    CResultListing listing;
    std::string error;
    ASSERT_TRUE(listing.Load(path, error));
    const std::int64_t last = listing.LineCount() - 1;
    std::string line;
    // Reading the line once shows it was readable, and leaves text in the string so that the later
    // check for an empty string proves the failed read cleared it.
    ASSERT_TRUE(listing.ReadLine(last, line));

    // Another program cuts the file in place: the pages beyond its end fault.
    ASSERT_EQ(::truncate(path.c_str(), 10), 0);
    EXPECT_TRUE(listing.ChangedOnDisk());
    EXPECT_FALSE(listing.ReadLine(last, line));
    EXPECT_TRUE(listing.IsStale());
    EXPECT_TRUE(line.empty());
    FindHit hit;
    // The needle occurs nowhere, yet the answer must be Faulted: NotFound would claim that lines
    // were searched which could not be read.
    EXPECT_EQ(FindInListing(listing, "zzz", {}, 0, 0, hit), FindResult::Faulted);
    // Loading again reads what is there now.
    ASSERT_TRUE(listing.Load(path, error));
    EXPECT_FALSE(listing.IsStale());
    EXPECT_EQ(listing.LineCount(), 1);
}

TEST_F(MappingTest, FindLineByLineWithWrapping)
{
    CResultListing listing;
    std::string error;
    ASSERT_TRUE(listing.Load(Write("f.o", "Alpha beta\nbeta_x BETA\n\nalphabet beta\n"), error));
    // The rows show the option order: match case, whole word, backwards. Whole word from 0:7
    // passes over "beta_x" at 1:0, as the underscore belongs to the word, and stops at 1:7. Going
    // backwards, a match at the start position itself does not count: from 3:9 the hit is 1:7, and
    // from 0:6 the search wraps round to 3:9.
    const struct {
        const char* needle;
        FindOptions options;
        std::int64_t line;
        std::uint64_t column;
        FindResult result;
        std::int64_t hitLine;
        std::uint64_t hitColumn;
    } cases[] = {
        {"beta", {}, 0, 0, FindResult::Found, 0, 6},
        {"beta", {}, 0, 7, FindResult::Found, 1, 0},
        {"BETA", {true, false, false}, 0, 0, FindResult::Found, 1, 7},
        {"beta", {false, true, false}, 0, 7, FindResult::Found, 1, 7},
        {"alpha", {false, true, false}, 1, 0, FindResult::Found, 0, 0},
        // Wrapping past the end back to the start.
        {"alpha", {}, 3, 1, FindResult::Found, 0, 0},
        {"beta", {false, false, true}, 3, 9, FindResult::Found, 1, 7},
        {"beta", {false, false, true}, 0, 6, FindResult::Found, 3, 9},
        {"gamma", {}, 0, 0, FindResult::NotFound, -1, 0},
        {"", {}, 0, 0, FindResult::NotFound, -1, 0},
    };
    for (const auto& row : cases) {
        FindHit hit;
        EXPECT_EQ(FindInListing(listing, row.needle, row.options, row.line, row.column, hit), row.result)
            << row.needle << " " << row.line << ":" << row.column;
        // The hit is compared for found rows only, so its content after a miss is not pinned down
        // here.
        if (row.result == FindResult::Found) {
            EXPECT_EQ(std::make_pair(hit.line, hit.column), std::make_pair(row.hitLine, row.hitColumn))
                << row.needle << " " << row.line << ":" << row.column;
        }
    }
}

}  // namespace
}  // namespace vexdesk
