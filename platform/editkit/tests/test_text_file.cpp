/*
 * Tests reading and writing whole text files on disk. LoadTextFile splits a file into lines, notes
 * its line end style and marks it read-only if it is not valid UTF-8 or lacks write permission;
 * JoinLines and SaveFileSafely go the other way. Loading reports failure by returning false with
 * an error text, saving by throwing std::runtime_error. A save works through a temporary file
 * ending in .saving in the document's folder, which must not stay behind.
 */
#include "platform/editkit/TextFileIO.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileBytes.h"
#include "TempFolderTest.h"

namespace {

using editkit::LineEndStyle;

class TextFile : public TempFolderTest {};

TEST_F(TextFile, RoundTripsKeepBytesAndStyle)
{
    const std::string longLine(40000, 'x');
    // A line end at the end of the file adds an empty last line, so "a\r\nb\r\n" gives 3 lines,
    // and joining them writes the final line end again. With no line end to go by, the style is CR
    // LF.
    struct Row {
        std::string bytes;
        LineEndStyle style;
        std::size_t lines;
    } rows[] = {
        {"no line end", LineEndStyle::CrLf, 1},
        {"a\r\nb\r\n", LineEndStyle::CrLf, 3},
        {"a\nb\nc", LineEndStyle::Lf, 3},
        {"a\n\rb\n\r", LineEndStyle::LfCr, 3},
        {"", LineEndStyle::CrLf, 1},
        {"gr\xC3\xBC\xC3\x9F\r\n\xE2\x82\xAC 5\r\n", LineEndStyle::CrLf, 3},
        // The first line end lies beyond the first 32768-byte block.
        {longLine + "\nshort\n", LineEndStyle::Lf, 3},
    };
    for (const Row& row : rows) {
        const std::string path = Path("t.prb");
        WriteBytes(path, row.bytes);
        editkit::LoadedText text;
        std::string error;
        ASSERT_TRUE(editkit::LoadTextFile(path, text, error));
        EXPECT_EQ(text.style, row.style) << row.bytes.substr(0, 20);
        EXPECT_EQ(text.lines.size(), row.lines) << row.bytes.substr(0, 20);
        EXPECT_FALSE(text.readOnly);
        editkit::SaveFileSafely(path, editkit::JoinLines(text.lines, text.style));
        EXPECT_EQ(ReadBytes(path), row.bytes);
    }
}

// Two lines hold invalid bytes; the first of them is reported, counted from 0.
TEST_F(TextFile, InvalidUtf8OpensReadOnlyNamingTheLine)
{
    const std::string path = Path("latin1.mod");
    WriteBytes(path, "ok\r\nalso ok\r\ncaf\xE9\r\n\xFF\r\n");
    editkit::LoadedText text;
    std::string error;
    ASSERT_TRUE(editkit::LoadTextFile(path, text, error));
    EXPECT_TRUE(text.readOnly);
    EXPECT_EQ(text.firstInvalidLine, 2);
}

// The content is valid UTF-8, so the read-only mark comes from mode 0444 alone.
TEST_F(TextFile, ReadOnlyAttributeAndMissingFile)
{
    const std::string path = Path("ro.prb");
    WriteBytes(path, "x");
    ::chmod(path.c_str(), 0444);
    editkit::LoadedText text;
    std::string error;
    ASSERT_TRUE(editkit::LoadTextFile(path, text, error));
    EXPECT_TRUE(text.readOnly);
    EXPECT_FALSE(editkit::LoadTextFile(Path("missing.prb"), text, error));
    EXPECT_FALSE(error.empty());
}

// Only files are read as texts: a device never ends, a pipe never starts,
// a folder is no text; each is refused at once with its reason.
TEST_F(TextFile, OnlyRegularFilesAreRead)
{
    // A plain open of a pipe for reading waits for a writer, so a loader that opened it that way
    // before checking the file type would hang here.
    const std::string pipe = Path("pipe.prb");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), pipe, Path("")}) {
        editkit::LoadedText text;
        std::string error;
        EXPECT_FALSE(editkit::LoadTextFile(path, text, error)) << path;
        EXPECT_EQ(error, "not a regular file") << path;
    }
}

TEST_F(TextFile, SafeSaveKeepsPermissionsAndLinks)
{
    const std::string real = Path("real.mod");
    WriteBytes(real, "old");
    ::chmod(real.c_str(), 0640);
    const std::string link = Path("link.mod");
    ASSERT_EQ(::symlink("real.mod", link.c_str()), 0);
    // The save has to replace the file behind the link: a rename onto the link itself would put a
    // regular file in its place and leave real.mod old.
    editkit::SaveFileSafely(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permission bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".saving")) << "temporary left behind";
}

// A save killed before its rename leaves its temporary: the next save of
// that document removes it, and leaves another document's alone.
TEST_F(TextFile, SaveRemovesTheDocumentsStaleTemporaries)
{
    const std::string path = Path("model.prb");
    WriteBytes(path, "old");
    // The name is a dot, the document's name, a dot, six characters and .saving. The document's
    // name in it is all that tells this file from the other one.
    const std::string stale = Path(".model.prb.a1B2c3.saving");
    const std::string other = Path(".other.prb.a1B2c3.saving");
    WriteBytes(stale, "half");
    WriteBytes(other, "half");
    editkit::SaveFileSafely(path, "new");
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(TextFile, SaveIntoMissingFolderThrows)
{
    EXPECT_THROW(editkit::SaveFileSafely(Path("none/x.prb"), "x"), std::runtime_error);
}

// A save over a file without write permission fails like a write into it
// would, and the file keeps its bytes.
TEST_F(TextFile, SaveOntoReadOnlyFileThrowsAndKeepsIt)
{
    const std::string path = Path("ro.prb");
    WriteBytes(path, "precious");
    ::chmod(path.c_str(), 0444);
    // Renaming over a file needs write permission on the folder, not on the file, so a save by
    // rename must check the file's own permission.
    EXPECT_THROW(editkit::SaveFileSafely(path, "other"), std::runtime_error);
    EXPECT_EQ(ReadBytes(path), "precious");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".saving")) << "temporary left behind";
}

TEST_F(TextFile, StampsSeeWritesWithinOneSecond)
{
    const std::string path = Path("s.prb");
    WriteBytes(path, "a");
    const std::int64_t first = editkit::GetFileStamp(path);
    // The stamp counts nanoseconds: 5000000200 splits into 5 s and 200 ns, and the file is set to
    // 5 s and 1200 ns. UTIME_OMIT leaves the access time alone. A stamp in whole seconds would
    // miss the change.
    struct timespec times[2] = {{0, UTIME_OMIT}, {first / 1000000000, first % 1000000000 + 1000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_GT(editkit::GetFileStamp(path), first);
    EXPECT_EQ(editkit::GetFileStamp(Path("missing")), -1);
}

}  // namespace
