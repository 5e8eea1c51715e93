/*
 * Pins down how CTextFile keeps its buffer, its marks and its copy on disk. The in-memory tests
 * build an object from a literal, edit it and read it back through TextOf and MarksOf, while
 * ExpectConsistent checks that length, capacity and the terminating NUL still agree. The disk
 * tests add a fixture whose Write and Read bypass CTextFile, so that loading and saving are
 * measured against raw bytes.
 */
#include "utils/TextFile.h"

#include "TempFolderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using utils::CTextFile;

std::string TextOf(const CTextFile& file)
{
    return std::string(file.GetData(), static_cast<std::size_t>(file.GetLength()));
}

std::vector<int> MarksOf(const CTextFile& file)
{
    std::vector<int> marks;
    for (int i = 0; i < file.GetMarkCount(); ++i)
        marks.push_back(file.GetMark(i));
    return marks;
}

// The length and the terminating NUL agree, inside the capacity.
void ExpectConsistent(const CTextFile& file)
{
    // A failed ASSERT leaves only this helper, not the test that called it, but it keeps the lines
    // below from reading an invalid buffer.
    ASSERT_TRUE(file.IsValid());
    EXPECT_LT(file.GetLength(), file.GetCapacity());
    EXPECT_EQ(file.GetData()[file.GetLength()], '\0');
    EXPECT_EQ(std::strlen(file.GetData()), static_cast<std::size_t>(file.GetLength()));
}

TEST(TextFile, CapacityGrowsInStepsOf1000)
{
    CTextFile empty;
    EXPECT_EQ(empty.GetCapacity(), 1000);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_TRUE(empty.IsValid());
    // 999 characters and the NUL fill the 1000 bytes exactly; the "b" after them needs 1001 and
    // takes the next step, 2000.
    ASSERT_TRUE(empty.Append(std::string(999, 'a')));
    EXPECT_EQ(empty.GetCapacity(), 1000);
    ASSERT_TRUE(empty.Append("b"));
    EXPECT_EQ(empty.GetCapacity(), 2000);
    ExpectConsistent(empty);

    // Building from text allocates just 5 characters and the NUL. The steps begin with the first
    // growth: "abcdef" needs 7 bytes and gets 1000.
    CTextFile copy("abcde");
    EXPECT_EQ(copy.GetCapacity(), 6);
    EXPECT_EQ(TextOf(copy), "abcde");
    ASSERT_TRUE(copy.Append("f"));
    EXPECT_EQ(copy.GetCapacity(), 1000);
    EXPECT_EQ(TextOf(copy), "abcdef");

    // The request is a capacity, not a text length. One that already fits changes nothing, so 1
    // stays 1; a larger one rounds up to a multiple of 1000, so 1001 becomes 2000.
    struct Case {
        int request;
        int capacity;
    };
    // From an empty copy, whose capacity is 1.
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 1000}, {1000, 1000}, {1001, 2000}, {2500, 3000}}) {
        CTextFile file("");
        ASSERT_TRUE(file.Reserve(c.request));
        EXPECT_EQ(file.GetCapacity(), c.capacity) << c.request;
    }
}

TEST(TextFile, MarksFollowInsertions)
{
    CTextFile file("0123456789");
    file.SetMark(0, 3, 0);
    file.SetMark(1, 3, CTextFile::MarkFollowsInsertion);
    file.SetMark(2, 7, 0);
    // Marks 0 and 1 both sit where the two characters go in: the first stays at 3, the flagged one
    // moves to 5. Mark 2 lies behind and moves from 7 to 9 without the flag.
    ASSERT_TRUE(file.Insert(3, "xy"));
    EXPECT_EQ(TextOf(file), "012xy3456789");
    EXPECT_EQ(MarksOf(file), (std::vector<int>{3, 5, 9}));
}

TEST(TextFile, MarksFollowDeletions)
{
    CTextFile file("0123456789");
    file.SetMark(0, 2, 0);
    file.SetMark(1, 4, 0);
    file.SetMark(2, 6, 0);
    file.SetMark(3, 9, 0);
    // The range is half open: 3, 4 and 5 go, 6 stays. The marks at 4 and 6 both land on the cut at
    // 3, and the one at 9 moves back by three.
    ASSERT_TRUE(file.Erase(3, 6));
    EXPECT_EQ(TextOf(file), "0126789");
    EXPECT_EQ(MarksOf(file), (std::vector<int>{2, 3, 3, 6}));
    ExpectConsistent(file);
}

TEST(TextFile, SetMarkDropsLaterMarks)
{
    CTextFile file("text");
    for (int i = 0; i < 4; ++i)
        file.SetMark(i, i, 0);
    // Setting mark 1 cuts the list of four down to two, and position 5 is kept although the text
    // has only 4 characters.
    file.SetMark(1, 5, 0);
    EXPECT_EQ(MarksOf(file), (std::vector<int>{0, 5}));
    // Index 2 is skipped here and gets filled in with 0.
    file.SetMark(3, 2, 0);
    EXPECT_EQ(MarksOf(file), (std::vector<int>{0, 5, 0, 2}));
    EXPECT_EQ(file.GetMark(4), -1);
}

TEST(TextFile, EditsOutsideTheTextAreRefused)
{
    CTextFile file("abcdef");
    file.SetMark(0, 4, 0);
    struct Case {
        const char* what;
        bool (*edit)(CTextFile&);
    };
    const std::vector<Case> cases = {
        {"erase backwards", [](CTextFile& f) { return f.Erase(5, 3); }},
        {"erase past the end", [](CTextFile& f) { return f.Erase(4, 7); }},
        {"erase before the start", [](CTextFile& f) { return f.Erase(-1, 2); }},
        {"insert past the end", [](CTextFile& f) { return f.Insert(7, "x"); }},
        {"insert before the start", [](CTextFile& f) { return f.Insert(-1, "x"); }},
        {"replace past the end", [](CTextFile& f) { return f.Replace(5, 9, "x"); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.edit(file)) << c.what;
        EXPECT_EQ(TextOf(file), "abcdef") << c.what;
        EXPECT_EQ(file.GetMark(0), 4) << c.what;
    }
    // Position 6 equals the length and is still allowed: inserting there appends.
    EXPECT_TRUE(file.Insert(6, "g"));
    EXPECT_TRUE(file.Erase(0, 7));
    EXPECT_EQ(TextOf(file), "");

    CTextFile detached("text");
    // DetachData hands the buffer to the caller, who releases it with free. The object is left
    // without text, and even an erase of nothing is refused.
    std::free(detached.DetachData());
    EXPECT_FALSE(detached.IsValid());
    EXPECT_FALSE(detached.Erase(0, 0));
}

TEST(TextFile, InsertAndReplaceAcceptTheirOwnText)
{
    CTextFile file(std::string(998, 'a') + "bc");
    // The view points into the buffer that is being replaced, so its text must be taken before the
    // old memory goes.
    ASSERT_TRUE(file.Insert(0, std::string_view(file.GetData() + 998, 2)));  // forces a reallocation
    EXPECT_EQ(TextOf(file), "bc" + std::string(998, 'a') + "bc");
    ASSERT_TRUE(file.Replace(0, 2, std::string_view(file.GetData(), 1)));
    EXPECT_EQ(TextOf(file), "b" + std::string(998, 'a') + "bc");
}

TEST(TextFile, Find)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool matchCase;
        int start;
        char comment;
        int expected;
    };
    // A comment runs to the end of its line, but the newline that ends it can be found, as in
    // "a#x\nb" at 3. "aaab" needs a second try at 1 after "aab" fails at 0 on its third character.
    const std::vector<Case> cases = {
        {"xaab", "ab", true, 0, 0, 2},
        {"#ab\nab", "ab", true, 0, '#', 4},
        {"#ab\nab", "ab", true, 0, 0, 1},
        {"xab", "AB", false, 0, 0, 1},
        {"xab", "AB", true, 0, 0, -1},
        {"abab", "ab", true, 1, 0, 2},
        {"aaab", "aab", true, 0, 0, 1},
        {"ab # ab", "b", true, 2, '#', -1},
        {"a#x\nb", "\n", true, 0, '#', 3},
        {"ab", "abc", true, 0, 0, -1},
        {"ab", "b", true, 5, 0, -1},
    };
    for (const Case& c : cases) {
        CTextFile file(c.text);
        EXPECT_EQ(file.Find(c.pattern, c.matchCase, c.start, c.comment), c.expected) << c.text << " / " << c.pattern;
    }
}

TEST(TextFile, ReplaceAll)
{
    CTextFile file("aXa");
    file.SetMark(0, 2, 0);
    // The "aa" put in is not searched again. The first replacement moves the mark from 2 to 3; the
    // second starts right at the mark and leaves it.
    ASSERT_TRUE(file.ReplaceAll("a", "aa", true));
    EXPECT_EQ(TextOf(file), "aaXaa");
    EXPECT_EQ(file.GetMark(0), 3);

    CTextFile mixed("One one ONE");
    ASSERT_TRUE(mixed.ReplaceAll("one", "1", false, 1));
    EXPECT_EQ(TextOf(mixed), "One 1 1");
}

TEST(TextFile, ResizeLeavesRoomForTheTerminator)
{
    CTextFile file("");
    ASSERT_TRUE(file.Resize(1000));
    EXPECT_EQ(file.GetLength(), 1000);
    EXPECT_GE(file.GetCapacity(), 1001);
    std::memset(file.GetData(), 'z', 1000);
    file.GetData()[1000] = '\0';
    ExpectConsistent(file);

    file.Clear();
    EXPECT_EQ(file.GetLength(), 0);
    ExpectConsistent(file);
}

class TextFileOnDisk : public TempFolderTest {
protected:
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(TextFileOnDisk, TextModeDropsTheCarriageReturnOfLineEnds)
{
    // Only a "\r" directly before "\n" is dropped: the one between "second" and "third" stays, and
    // 23 bytes become 20.
    const std::string windows = "first\r\nsecond\rthird\r\n\r\n";
    Write("crlf.prb", windows);
    CTextFile text(Path("crlf.prb"), true);
    ASSERT_TRUE(text.IsValid());
    EXPECT_EQ(TextOf(text), "first\nsecond\rthird\n\n");
    ExpectConsistent(text);

    CTextFile binary(Path("crlf.prb"), false);
    EXPECT_EQ(TextOf(binary), windows);

    // Offsets agree with the same text written with LF alone.
    Write("lf.prb", "first\nsecond\rthird\n\n");
    CTextFile unix(Path("lf.prb"), true);
    EXPECT_EQ(unix.GetLength(), text.GetLength());
    EXPECT_EQ(unix.Find("third", true), text.Find("third", true));
}

TEST_F(TextFileOnDisk, LoadAndSave)
{
    CTextFile missing(Path("missing"), true);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetLength(), 0);
    CTextFile folder(dir, true);
    EXPECT_FALSE(folder.IsValid());

    CTextFile unsaved("text");
    EXPECT_TRUE(unsaved.Save());

    Write("empty", "");
    CTextFile empty(Path("empty"), true);
    ASSERT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.GetLength(), 0);

    const std::string big(2500, 'q');
    CTextFile file(big);
    ASSERT_TRUE(file.SetPath(Path("out.txt"), true));
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(Read("out.txt"), big);
    CTextFile loaded;
    ASSERT_TRUE(loaded.Load(Path("out.txt"), false));
    EXPECT_EQ(TextOf(loaded), big);
    EXPECT_EQ(loaded.GetCapacity(), 3000);
    ExpectConsistent(loaded);

    ASSERT_TRUE(loaded.SetPath(Path("no/such/folder"), false));
    EXPECT_FALSE(loaded.Save());

    // A failed load leaves no text, and appending brings text back.
    EXPECT_FALSE(loaded.Load(Path("missing"), true));
    EXPECT_FALSE(loaded.IsValid());
    ASSERT_TRUE(loaded.Append("again"));
    EXPECT_EQ(TextOf(loaded), "again");
}

TEST_F(TextFileOnDisk, SaveReportsAFullDisk)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to write to";
    CTextFile file("cannot be stored");
    // Opening /dev/full works, but writes to it fail with ENOSPC. A text this short may wait in a
    // stream buffer, so the error can surface as late as the flush or close.
    ASSERT_TRUE(file.SetPath("/dev/full", false));
    EXPECT_FALSE(file.Save());
}

}  // namespace
