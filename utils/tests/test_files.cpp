/*
 * Checks the file, lock, error text, checked stream and message helpers against real files and
 * real system error codes. File tests write with plain standard streams, call one helper, then
 * read the result back through plain streams, so the helper under test does not vouch for itself.
 * Failures are compared as complete message texts: ErrorOf turns a thrown exception into a string
 * and ErrorText supplies the system's wording. Several tests touch process-wide state, namely
 * errno, the working folder, the string table and the message sink; errno is set right before the
 * call that reads it, and the folder and sink are put back afterwards.
 */
#include "utils/CheckedStream.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

#include "TempFolderTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace utils;

// Expected wording is taken from the C library at run time, so comparisons do not depend on its
// language or phrasing. Returning a string copies the text out of a buffer that a later strerror
// call may overwrite.
std::string ErrorText(int code)
{
    return std::strerror(code);
}

// Replaces whatever the file held. The stream closes on return, so the bytes are visible to the
// very next call of a test.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Copies the raw bytes, line ends included. A missing file and an empty one both give "", so tests
// that must tell them apart also ask FileExists.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the action and returns the text of the std::runtime_error it throws. A normal return gives
// "<no error>", which keeps it distinct from an exception whose text is empty. Other exception
// types pass through and fail the test.
template <class Action>
std::string ErrorOf(Action action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no error>";
}

class FilesTest : public TempFolderTest {
protected:
};

TEST_F(FilesTest, ExistenceQueries)
{
    WriteFile(Path("file"), "x");
    // Compared again after the loop: a query that probes a folder by changing into it must not
    // leave the process there.
    const std::string before = GetCurrentFolder();
    struct Case {
        std::string path;
        bool directory;
        bool exists;
    };
    // Existence covers folders as well as files, while the folder query rejects a plain file.
    // "file/below" uses a file as if it were a folder, which the system reports as an error other
    // than "not found"; it must still come out as false.
    const std::vector<Case> cases = {
        {dir, true, true},
        {Path("file"), false, true},
        {Path("missing"), false, false},
        {Path("file/below"), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryExists(c.path), c.directory) << c.path;
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
    }
    EXPECT_EQ(GetCurrentFolder(), before);
}

TEST_F(FilesTest, CurrentFolderIsSetAndRead)
{
    const std::string before = GetCurrentFolder();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(SetCurrentFolder(dir));
    // The system reports the working folder with symbolic links resolved, so the expected path
    // needs the same treatment in case the temporary folder is reached through a link.
    EXPECT_EQ(GetCurrentFolder(), std::filesystem::canonical(dir).string());
    EXPECT_FALSE(SetCurrentFolder(Path("missing")));
    EXPECT_EQ(GetCurrentFolder(), std::filesystem::canonical(dir).string());
    // The working folder belongs to the whole process. Leaving it inside the temporary folder
    // would affect later tests that resolve relative paths.
    ASSERT_TRUE(SetCurrentFolder(before));
}

// A lock another holder keeps is given up after a bounded wait, and taken
// once that holder lets go; without a bound the two would wait forever.
TEST_F(FilesTest, ABoundedLockWaitGivesUpOnAHeldLock)
{
    const std::string path = Path("file.lock");
    {
        const CFileLock held(path);
        ASSERT_TRUE(held.IsHeld());
        // Both locks live in one process, so they must conflict between holders and not merely
        // between processes; plain per-process fcntl locks would let this second one through.
        const CFileLock other(path, false, 0);
        EXPECT_FALSE(other.IsHeld());
        EXPECT_EQ(other.Error(), EWOULDBLOCK);
    }
    // The block above has ended, so the destructor of the first holder has released the lock.
    const CFileLock later(path, false, 0);
    EXPECT_TRUE(later.IsHeld());
    EXPECT_EQ(later.Error(), 0);
}

TEST(AbsolutePaths, RelativePathsBecomeAbsolute)
{
    const std::string here = std::filesystem::current_path().string();
    // Nothing named "a" is created here: the path is joined to the current folder and "a/.." is
    // then dropped, leaving "/b.prb" behind it. An empty path stays empty and does not turn into
    // the current folder.
    EXPECT_EQ(MakeAbsolutePath("a/../b.prb"), here + "/b.prb");
    EXPECT_EQ(MakeAbsolutePath("/x/./y.prb"), "/x/y.prb");
    EXPECT_EQ(MakeAbsolutePath(""), "");
}

TEST_F(FilesTest, ModificationTimeRoundTrip)
{
    EXPECT_EQ(GetFileModificationTime(Path("missing")), -1);
    EXPECT_FALSE(SetFileModificationTime(Path("missing"), 1000000000));
    // A failed attempt to set the time must not create the file, as a touch command would.
    EXPECT_FALSE(FileExists(Path("missing")));

    WriteFile(Path("file"), "x");
    ASSERT_TRUE(SetFileModificationTime(Path("file"), 1000000000));
    EXPECT_EQ(GetFileModificationTime(Path("file")), 1000000000);
    // The value exceeds 2147483647, the largest signed 32-bit number, so it survives only if the
    // whole path through the helpers keeps 64 bits.
    ASSERT_TRUE(SetFileModificationTime(Path("file"), 4102444800));  // beyond 2038
    EXPECT_EQ(GetFileModificationTime(Path("file")), 4102444800);
}

TEST_F(FilesTest, ReadOnlyFlagKeepsOtherPermissions)
{
    EXPECT_FALSE(SetFileReadOnly(Path("missing"), true));
    EXPECT_FALSE(FileExists(Path("missing")));
    EXPECT_FALSE(IsFileReadOnly(Path("missing")));

    WriteFile(Path("tool"), "x");
    // chmod ignores the umask, so the starting mode is exact. Read-only clears all three write
    // bits: 0764 becomes 0544. Lifting it gives write back to the owner alone: 0544 becomes 0744,
    // and the group's former write bit is not restored.
    ASSERT_EQ(::chmod(Path("tool").c_str(), 0764), 0);
    EXPECT_FALSE(IsFileReadOnly(Path("tool")));
    ASSERT_TRUE(SetFileReadOnly(Path("tool"), true));
    EXPECT_TRUE(IsFileReadOnly(Path("tool")));
    struct stat status;
    ASSERT_EQ(::stat(Path("tool").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0544u);
    ASSERT_TRUE(SetFileReadOnly(Path("tool"), false));
    EXPECT_FALSE(IsFileReadOnly(Path("tool")));
    ASSERT_EQ(::stat(Path("tool").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0744u);
}

TEST(SystemErrorText, TextsOfErrorNumbers)
{
    EXPECT_EQ(GetSystemErrorText(ENOENT), ErrorText(ENOENT));
    EXPECT_EQ(GetSystemErrorText(99999), "unknown error");
    // Passing -1, or no argument, means the current errno. The next check uses a different code,
    // so a remembered earlier value would show up.
    errno = EACCES;
    EXPECT_EQ(GetSystemErrorText(-1), ErrorText(EACCES));
    errno = EEXIST;
    EXPECT_EQ(GetSystemErrorText(), ErrorText(EEXIST));
}

TEST(ErrorThrowers, ComposedMessages)
{
    EXPECT_EQ(ErrorOf([] { ThrowSystemError("no placeholder", ENOENT); }), "no placeholder");
    // Only the first placeholder takes the error text; the second stays in the message as written.
    EXPECT_EQ(ErrorOf([] { ThrowSystemError(std::string("open: {} ({})"), ENOENT); }),
              "open: " + ErrorText(ENOENT) + " ({})");
    // -1 takes the error number left by the last failing call.
    EXPECT_EQ(ErrorOf([] {
                  errno = EACCES;
                  ThrowSystemError("failed: {}");
              }),
              "failed: " + ErrorText(EACCES));
    EXPECT_EQ(ErrorOf([] { ThrowRuntimeError("plain"); }), "plain");
    // The empty text proves that something was thrown, since a normal return would give "<no
    // error>".
    EXPECT_EQ(ErrorOf([] { ThrowEmptyRuntimeError(); }), "");

    const StringTableEntry table[] = {{41901, "Message from the table"}};
    RegisterStringTable(table);
    EXPECT_EQ(ErrorOf([] { ThrowRuntimeErrorById(41901); }), "Message from the table");
}

TEST_F(FilesTest, CopyFile)
{
    const std::string source = Path("source"), target = Path("target");
    WriteFile(source, "new");
    WriteFile(target, "old");
    // With overwriting off, an existing target is an error and keeps its content.
    EXPECT_EQ(ErrorOf([&] { CopyFileOrThrow(source, target, false); }),
              "Failed to copy file\n" + source + "\n to \n" + target + "\n" + ErrorText(EEXIST));
    EXPECT_EQ(ReadFile(target), "old");

    CopyFileOrThrow(source, target, true);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(source), "new");

    CopyFileOrThrow(source, Path("fresh"), false);
    EXPECT_EQ(ReadFile(Path("fresh")), "new");

    // Overwriting is allowed here, yet no target may appear: the missing source has to be noticed
    // before the target is created.
    EXPECT_EQ(ErrorOf([&] { CopyFileOrThrow(Path("missing"), Path("other"), true); }),
              "Failed to copy file\n" + Path("missing") + "\n to \n" + Path("other") + "\n" + ErrorText(ENOENT));
    EXPECT_FALSE(FileExists(Path("other")));
}

TEST_F(FilesTest, CopyFileOntoItselfKeepsTheFile)
{
    const std::string source = Path("source");
    WriteFile(source, "content");
    // The alias has a different name but leads to the same file, so comparing path strings is not
    // enough. Opening the target for writing would empty the source before it was read.
    ASSERT_EQ(::symlink(source.c_str(), Path("alias").c_str()), 0);
    EXPECT_THROW(CopyFileOrThrow(source, source, true), std::runtime_error);
    EXPECT_THROW(CopyFileOrThrow(source, Path("alias"), true), std::runtime_error);
    EXPECT_EQ(ReadFile(source), "content");
}

TEST_F(FilesTest, MoveFileNeverReplacesTheTarget)
{
    const std::string source = Path("source"), target = Path("target");
    WriteFile(source, "new");
    WriteFile(target, "old");
    // A plain rename silently replaces an existing file on Linux, so the move has to refuse the
    // target explicitly.
    EXPECT_EQ(ErrorOf([&] { MoveFileOrThrow(source, target); }),
              "Failed to move file\n" + source + "\n to \n" + target + "\n" + ErrorText(EEXIST));
    EXPECT_EQ(ReadFile(source), "new");
    EXPECT_EQ(ReadFile(target), "old");

    MoveFileOrThrow(source, Path("moved"));
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(ReadFile(Path("moved")), "new");

    EXPECT_EQ(ErrorOf([&] { MoveFileOrThrow(source, Path("again")); }),
              "Failed to move file\n" + source + "\n to \n" + Path("again") + "\n" + ErrorText(ENOENT));

    // Folders move too.
    CreateFolderOrThrow(Path("folder"));
    MoveFileOrThrow(Path("folder"), Path("renamed"));
    EXPECT_TRUE(DirectoryExists(Path("renamed")));
}

// A second file system for the moves that must copy; skipped where there is none.
class CrossFileSystemTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // mkdtemp writes the final name over the six X characters, hence a modifiable array and
        // not a string literal.
        char pattern[] = "/dev/shm/morvex-files-XXXXXX";
        struct stat here, there;
        if (::mkdtemp(pattern) == nullptr)
            GTEST_SKIP() << "no /dev/shm to move across";
        // Stored before the device check, so TearDown removes the folder even when that check
        // skips the test.
        other = pattern;
        // Equal device numbers mean a rename would work directly and the copying path would not be
        // reached.
        if (::stat(dir.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "/dev/shm is on the same file system as /tmp";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Stays empty when mkdtemp failed, in which case there is nothing to remove. The error
        // code overload keeps a failed cleanup from throwing.
        if (!other.empty())
            std::filesystem::remove_all(other, ignored);
        FilesTest::TearDown();
    }

    std::string other;
};

TEST_F(CrossFileSystemTest, MoveAndReplaceCopyAcross)
{
    const std::string source = other + "/source";
    WriteFile(source, "payload");
    // An old time makes a lost timestamp visible: a copy that did not carry it over would show the
    // present time.
    ASSERT_TRUE(SetFileModificationTime(source, 1000000000));
    WriteFile(Path("taken"), "old");
    EXPECT_THROW(MoveFileOrThrow(source, Path("taken")), std::runtime_error);
    EXPECT_EQ(ReadFile(Path("taken")), "old");

    MoveFileOrThrow(source, Path("moved"));
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(ReadFile(Path("moved")), "payload");
    EXPECT_EQ(GetFileModificationTime(Path("moved")), 1000000000);

    WriteFile(source, "replacement");
    ReplaceFile(source, Path("taken"));
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(ReadFile(Path("taken")), "replacement");
    // The two entries are "taken" and "moved". A temporary copy left beside the target would make
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // no copy left over
}

TEST_F(FilesTest, ReplaceFileKeepsTheTargetWhenTheMoveFails)
{
    const std::string target = Path("target");
    WriteFile(target, "old");
    // The target must not be deleted ahead of the move, or a missing source would cost the old
    // content.
    EXPECT_EQ(ErrorOf([&] { ReplaceFile(Path("missing"), target); }),
              "Failed to move file\n" + Path("missing") + "\n to \n" + target + "\n" + ErrorText(ENOENT));
    EXPECT_EQ(ReadFile(target), "old");

    WriteFile(Path("source"), "new");
    ReplaceFile(Path("source"), target);
    EXPECT_FALSE(FileExists(Path("source")));
    EXPECT_EQ(ReadFile(target), "new");

    WriteFile(Path("source"), "first");
    ReplaceFile(Path("source"), Path("absent"));
    EXPECT_EQ(ReadFile(Path("absent")), "first");
}

TEST_F(FilesTest, DeleteAndFolderOperations)
{
    EXPECT_EQ(ErrorOf([&] { DeleteFileOrThrow(Path("missing")); }),
              "Failed to delete file\n" + Path("missing") + "\n" + ErrorText(ENOENT));
    WriteFile(Path("file"), "x");
    DeleteFileOrThrow(Path("file"));
    EXPECT_FALSE(FileExists(Path("file")));

    CreateFolderOrThrow(Path("sub"));
    EXPECT_TRUE(DirectoryExists(Path("sub")));
    EXPECT_EQ(ErrorOf([&] { CreateFolderOrThrow(Path("sub")); }),
              "Failed to create directory\n" + Path("sub") + "\n" + ErrorText(EEXIST));
    // Only the last path component is created; missing parents are an error.
    EXPECT_EQ(ErrorOf([&] { CreateFolderOrThrow(Path("no/parent")); }),
              "Failed to create directory\n" + Path("no/parent") + "\n" + ErrorText(ENOENT));
    // The folder is still empty here, so a call that falls back to removing directories would
    // succeed. Deleting a file has to refuse it instead.
    EXPECT_EQ(ErrorOf([&] { DeleteFileOrThrow(Path("sub")); }),
              "Failed to delete file\n" + Path("sub") + "\n" + ErrorText(EISDIR));

    WriteFile(Path("sub/inner"), "x");
    EXPECT_EQ(ErrorOf([&] { RemoveFolderOrThrow(Path("sub")); }),
              "Failed to delete directory\n" + Path("sub") + "\n" + ErrorText(ENOTEMPTY));
    DeleteFileOrThrow(Path("sub/inner"));
    RemoveFolderOrThrow(Path("sub"));
    EXPECT_FALSE(FileExists(Path("sub")));
}

TEST_F(FilesTest, FileNamesWithBracesStayIntact)
{
    // The braces in the name are data. If the path were inserted first and then searched for
    // placeholders, the error text would land inside the file name.
    const std::string path = Path("a{}b");
    EXPECT_EQ(ErrorOf([&] { DeleteFileOrThrow(path); }), "Failed to delete file\n" + path + "\n" + ErrorText(ENOENT));
}

TEST_F(FilesTest, ReadWholeFile)
{
    WriteFile(Path("text"), "a\r\nb\rc\n\r\n");
    // Each "\r\n" pair becomes "\n", while the lone "\r" between b and c is kept.
    EXPECT_EQ(ReadWholeFile(Path("text")), "a\nb\rc\n\n");
    WriteFile(Path("empty"), "");
    EXPECT_EQ(ReadWholeFile(Path("empty")), "");
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(Path("missing")); }), "failed to open " + Path("missing"));
    // Linux lets a directory be opened for reading and fails only at the read, so a successful
    // open alone does not prove a readable file.
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(dir); }), "failed to open " + dir);
}

TEST_F(FilesTest, CheckedStreamsOpen)
{
    {
        sofstream out(Path("file"));
        out << "line\n";
    }
    {
        sofstream out(Path("file"), std::ios::app);
        out << "more\n";
    }
    // Only the binary flag is given, so reading must not depend on the caller adding the input
    // flag.
    sifstream in(Path("file"), std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "line");
    EXPECT_EQ(second, "more");
}

TEST_F(FilesTest, CheckedStreamsReportTheCause)
{
    WriteFile(Path("file"), "x");
    struct Case {
        std::string path;
        int code;
    };
    // The directory row differs from its output counterpart: opening a directory for reading
    // succeeds on Linux, so EISDIR has to come from a further check, whereas opening it for
    // writing fails with that code by itself.
    const std::vector<Case> inputs = {
        {Path("missing"), ENOENT},
        {Path("file/below"), ENOTDIR},
        {dir, EISDIR},
    };
    for (const Case& c : inputs)
        EXPECT_EQ(ErrorOf([&] { sifstream in(c.path); }), "failed to open file\n" + c.path + "\n" + ErrorText(c.code));
    const std::vector<Case> outputs = {
        {Path("no/such/folder/file"), ENOENT},
        {Path("file/below"), ENOTDIR},
        {dir, EISDIR},
    };
    for (const Case& c : outputs)
        EXPECT_EQ(ErrorOf([&] { sofstream out(c.path); }),
                  "failed to create file\n" + c.path + "\n" + ErrorText(c.code));
}

TEST_F(FilesTest, FailedOutputStreamLeavesTheFileAlone)
{
    const std::string path = Path("keep");
    WriteFile(path, "precious");
    // The stream refuses this mode without touching the file.
    EXPECT_EQ(ErrorOf([&] { sofstream out(path, std::ios::trunc | std::ios::app); }),
              "failed to create file\n" + path + "\n" + ErrorText(EINVAL));
    // Looking for the cause of a failure must not reopen the file in a way that truncates it.
    EXPECT_EQ(ReadFile(path), "precious");
}

TEST_F(FilesTest, FailedOutputStreamOnReadOnlyFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write to read-only files";
    const std::string path = Path("locked");
    WriteFile(path, "precious");
    ASSERT_TRUE(SetFileReadOnly(path, true));
    EXPECT_EQ(ErrorOf([&] { sofstream out(path); }), "failed to create file\n" + path + "\n" + ErrorText(EACCES));
    EXPECT_EQ(ReadFile(path), "precious");
}

// Message boxes go to the installed sink; the default writes to stderr.
class MessageSinkTest : public ::testing::Test {
protected:
    struct Shown {
        std::string text;
        unsigned int style;
        unsigned int helpId;
    };

    void SetUp() override
    {
        // The sink captures this fixture, so it must be uninstalled before the fixture is
        // destroyed; TearDown does that by restoring the previous one. The answer is read at each
        // call, which lets a test change it after SetUp.
        previous = SetMessageSink([this](const std::string& text, unsigned int style, unsigned int helpId) {
            shown.push_back({text, style, helpId});
            return answer;
        });
    }
    void TearDown() override { SetMessageSink(previous); }

    MessageSink previous;
    std::vector<Shown> shown;
    int answer = MessageResult::Ok;
};

TEST_F(MessageSinkTest, BoxesReachTheSink)
{
    answer = MessageResult::No;
    EXPECT_EQ(ShowMessage("Question?", MessageStyle::YesNo), MessageResult::No);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Question?");
    EXPECT_EQ(shown[0].style, MessageStyle::YesNo);

    const StringTableEntry table[] = {{41902, "Cannot read {}"}, {41903, "Step failed: {}"}};
    RegisterStringTable(table);
    ShowMessageById(41902, MessageStyle::Ok, 77);
    // Showing a message by id leaves its placeholder unfilled; only the exception and last-error
    // variants insert a text.
    EXPECT_EQ(shown.back().text, "Cannot read {}");
    EXPECT_EQ(shown.back().helpId, 77u);

    const std::runtime_error error("bad {} value");
    ShowExceptionMessage(error);
    // Braces in an exception's text are shown as they are, both alone and after insertion into a
    // format, where they are not filled a second time.
    EXPECT_EQ(shown.back().text, "bad {} value");
    ShowExceptionMessageText("Error:\n{}", error);
    EXPECT_EQ(shown.back().text, "Error:\nbad {} value");
    ShowExceptionMessageById(41903, error);
    EXPECT_EQ(shown.back().text, "Step failed: bad {} value");

    // Each of the three calls gets its own code, so an error number kept from an earlier call
    // would give the wrong text.
    errno = ENOENT;
    ShowLastError("Cannot open: {}");
    EXPECT_EQ(shown.back().text, "Cannot open: " + ErrorText(ENOENT));
    errno = EACCES;
    ShowLastError(std::string("Denied: {}"));
    EXPECT_EQ(shown.back().text, "Denied: " + ErrorText(EACCES));
    errno = ENOTDIR;
    ShowLastErrorById(41903);
    EXPECT_EQ(shown.back().text, "Step failed: " + ErrorText(ENOTDIR));
}

TEST_F(MessageSinkTest, WidthWrapsTheText)
{
    const std::string longText =
        "This message is certainly longer than fifty characters, so it is wrapped.";
    ShowMessage(longText, MessageStyle::Ok, 0);
    EXPECT_EQ(shown.back().text, longText);
    // Width 0 leaves the text whole, and width 1 does not mean one character per line: the first
    // line has 43 characters, and adding " characters," would make 55, past fifty.
    ShowMessage(longText, MessageStyle::Ok, 1);
    EXPECT_EQ(shown.back().text, "This message is certainly longer than fifty\r\ncharacters, so it is wrapped.");
    // A larger width is taken literally: "the quick" has 9 characters and " brown" would make 15,
    // so the line breaks there. The blank at the break is replaced by the line end.
    ShowMessage("the quick brown fox jumps", MessageStyle::Ok, 10);
    EXPECT_EQ(shown.back().text, "the quick\r\nbrown fox\r\njumps");
}

TEST(DefaultMessageSink, WritesToStandardErrorAndAnswersTheDefaultButton)
{
    struct Case {
        unsigned int style;
        int answer;
    };
    // Styles combine a button set with optional icon and default-button flags. The answer is the
    // button at the default position within its set, so the second button is No for YesNo but
    // Cancel for OkCancel; without a flag it is the first.
    const std::vector<Case> cases = {
        {MessageStyle::Ok | MessageStyle::IconError, MessageResult::Ok},
        {MessageStyle::YesNo, MessageResult::Yes},
        {MessageStyle::YesNo | MessageStyle::DefaultButton2, MessageResult::No},
        {MessageStyle::YesNoCancel | MessageStyle::DefaultButton3, MessageResult::Cancel},
        {MessageStyle::OkCancel | MessageStyle::DefaultButton2, MessageResult::Cancel},
        {MessageStyle::RetryCancel, MessageResult::Retry},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // No sink is installed by this test, so it relies on earlier ones having restored the
        // default. The trailing newline in the captured text is added by that sink.
        const int answer = ShowMessage("to the console", c.style);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to the console\n");
        EXPECT_EQ(answer, c.answer) << c.style;
    }
}

}  // namespace
