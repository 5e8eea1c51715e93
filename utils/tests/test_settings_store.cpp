/*
 * Checks a settings store that maps registry-like keys to one ini file per program, with sub-keys
 * as sections in it. The fixture points XDG_CONFIG_HOME at a temporary folder, so writes, reads
 * and deletes work on real files there, and several tests compare those files byte for byte or
 * write them by hand. Reads answer a default or an error code when nothing matches, whereas writes
 * to a key that names no program throw. Later tests cover concurrent writers, failed writes, the
 * system-wide folders and a switch that holds writes back.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScopedEnvironment.h"
#include "TempFolderTest.h"
#include "utils/FileUtils.h"
#include "utils/SettingsStore.h"

using namespace utils;

namespace {

const char* const ProgramKey = "Software\\QOR\\vexdesk";

class SettingsStoreTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Set only after the base SetUp, because dir is the folder the store must use.
        config.emplace("XDG_CONFIG_HOME", dir.c_str());
    }
    void TearDown() override
    {
        config.reset();
        TempFolderTest::TearDown();
    }

    // Where ProgramKey is expected to be stored; sub-keys share this file.
    std::string File() const { return Path("QOR/vexdesk.ini"); }

    std::optional<ScopedEnvironment> config;
};

}  // namespace

TEST_F(SettingsStoreTest, KeyPathsNameOneFilePerProgram)
{
    const std::string file = File();
    // The "Software" prefix may be left out or written in another case, and either slash
    // separates. A key without a program part, with a ".." part or with an empty part gives no
    // path at all.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Software\\QOR\\vexdesk", file},
        {"Software\\QOR\\vexdesk\\Windows\\Main", file},
        {"software/QOR/vexdesk", file},
        {"QOR\\vexdesk", file},
        {"Software\\QOR", ""},
        {"Software\\QOR\\..\\x", ""},
        {"Software\\QOR\\\\vexdesk", ""},
        {"", ""},
    };
    for (const auto& [key, expected] : rows)
        EXPECT_EQ(GetSettingsFilePath(key), expected) << key;

    ScopedEnvironment home("HOME", "/home/someone");
    // A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask, so both
    // this case and the unset one below fall back to .config under HOME.
    ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(GetSettingsFilePath(ProgramKey), "/home/someone/.config/QOR/vexdesk.ini");
    ScopedEnvironment unset("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(GetSettingsFilePath(ProgramKey), "/home/someone/.config/QOR/vexdesk.ini");
}

TEST_F(SettingsStoreTest, WritesTypedValuesInSectionsPrivately)
{
    // The value holds a quote, a backslash and a line break, the characters that would break a
    // one-line quoted format if written as they are.
    WriteRegistryString(ProgramKey, "LastProblem", "/p/a \"b\"\\c\nd");
    WriteRegistryDword(ProgramKey, "Count", 123);
    WriteRegistryString(std::string(ProgramKey) + "\\Windows\\Main", "Placement", "1,[-1,-1],[10,20,800,600]");
    WriteRegistryDword(ProgramKey, "count", 0xFFFFFFFFu);  // names ignore case: replaced

    // Values of the program key itself come first, without a header. The second write of the count
    // took over the entry along with its new spelling, so "count" stands there and "Count" is
    // gone.
    EXPECT_EQ(ReadWholeFile(File()),
              "\"LastProblem\"=\"/p/a \\\"b\\\"\\\\c\\nd\"\n"
              "\"count\"=dword:ffffffff\n"
              "\n"
              "[Windows\\Main]\n"
              "\"Placement\"=\"1,[-1,-1],[10,20,800,600]\"\n");
    struct stat status {};
    ASSERT_EQ(::stat(File().c_str(), &status), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    EXPECT_EQ(ReadRegistryString(ProgramKey, "lastproblem", "-"), "/p/a \"b\"\\c\nd");
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "COUNT", 5), 0xFFFFFFFFu);
    EXPECT_EQ(ReadRegistryString("Software\\QOR\\vexdesk\\WINDOWS\\main", "Placement", "-"),
              "1,[-1,-1],[10,20,800,600]");
}

TEST_F(SettingsStoreTest, ReadsAnswerTheDefaultUnlessTypeAndNameMatch)
{
    WriteRegistryString(ProgramKey, "Text", "12");
    WriteRegistryDword(ProgramKey, "Number", 12);
    struct Row {
        std::string key;
        std::string name;
        std::string text;
        std::uint32_t number;
    };
    // The text "12" is not taken for a number, nor the number 12 for a text: each read with the
    // wrong type answers its default. The last two rows show that reads stay quiet even when there
    // is no file or the key names no program.
    const std::vector<Row> rows = {
        {ProgramKey, "Text", "12", 99},
        {ProgramKey, "Number", "default", 12},
        {ProgramKey, "Missing", "default", 99},
        {std::string(ProgramKey) + "\\Other", "Text", "default", 99},
        {"Software\\QOR\\nothing", "Text", "default", 99},
        {"Software\\QOR", "Text", "default", 99},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ReadRegistryString(row.key, row.name, "default"), row.text) << row.key << " " << row.name;
        EXPECT_EQ(ReadRegistryDword(row.key, row.name, 99), row.number) << row.key << " " << row.name;
    }
    EXPECT_THROW(WriteRegistryDword("Software\\QOR", "x", 1), std::runtime_error);
}

TEST_F(SettingsStoreTest, HandEditedFilesAreReadLeniently)
{
    CreateFolderOrThrow(Path("QOR"));
    {
        std::ofstream file(File());
        // Line by line: 7b is hexadecimal for 123 and the carriage return is dropped, the line
        // without a setting is skipped, text after the closing quote voids "B", and nine digits
        // are too many for a 32-bit value, so "C" is void too.
        file << "; a comment\r\n\"A\"=dword:7b\r\nnot a setting\n\"B\"=\"x\" trailing\n\"C\"=dword:123456789\n"
                "[Sub]\n\"A\"=\"in sub\"\n";
    }
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "A", 0), 123u);
    EXPECT_EQ(ReadRegistryString(ProgramKey, "B", "default"), "default");
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "C", 0), 0u);
    // The same name in a section is a value of its own and does not disturb the "A" above it.
    EXPECT_EQ(ReadRegistryString(std::string(ProgramKey) + "\\Sub", "A", ""), "in sub");
}

// A hand-written "[]" header: its values are the program key's own, read
// there and written back there, not into the section before it.
TEST_F(SettingsStoreTest, AnEmptySectionHeaderNamesTheProgramKey)
{
    CreateFolderOrThrow(Path("QOR"));
    std::ofstream(File()) << "\"A\"=\"top\"\n[Sub]\n\"S\"=\"in sub\"\n[]\n\"B\"=\"below\"\n";
    const std::string sub = std::string(ProgramKey) + "\\Sub";
    EXPECT_EQ(ReadRegistryString(ProgramKey, "B", "-"), "below");
    // This write makes the store put the whole file out again, so the reads below show whether "B"
    // kept its place under the program key or slipped into [Sub].
    WriteRegistryString(sub, "T", "new");
    EXPECT_EQ(ReadRegistryString(sub, "B", "-"), "-");
    EXPECT_EQ(ReadRegistryString(ProgramKey, "B", "-"), "below");
    EXPECT_EQ(ReadRegistryString(ProgramKey, "A", "-"), "top");
    EXPECT_EQ(ReadRegistryString(sub, "S", "-"), "in sub");
    EXPECT_EQ(ReadRegistryString(sub, "T", "-"), "new");
}

TEST_F(SettingsStoreTest, ReadingNeedsNoWriteAccess)
{
    WriteRegistryDword(ProgramKey, "Width", 800);
    // The folder loses its write permission as well, so a read that needed to create a lock or
    // temporary file there would fail.
    ASSERT_EQ(::chmod(File().c_str(), 0400), 0);
    ASSERT_EQ(::chmod(Path("QOR").c_str(), 0500), 0);
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "Width", 0), 800u);
    EXPECT_EQ(ReadRegistryString(ProgramKey, "Other", "default"), "default");
    // Root is not bound by these permission bits, so the write would succeed there.
    if (::geteuid() != 0) {
        EXPECT_THROW(WriteRegistryDword(ProgramKey, "Width", 1), std::runtime_error);
    }
}

TEST_F(SettingsStoreTest, AReaderKeepsTheWholeOldFileWhileAWriterReplacesIt)
{
    WriteRegistryString(ProgramKey, "Value", "old");
    const std::string before = ReadWholeFile(File());
    // Opened before the second write and read after it. The descriptor stays with the old file if
    // the writer puts a new one in its place, but would show the new bytes if the file were
    // rewritten where it is.
    const int reader = ::open(File().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    WriteRegistryString(ProgramKey, "Value", "new and longer");
    // The new text is 11 bytes longer than the old one; the spare 64 bytes make room for it, so a
    // longer file would be seen and not cut to the old length.
    std::string seen(before.size() + 64, '\0');
    const ssize_t n = ::read(reader, seen.data(), seen.size());
    ::close(reader);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, before);
    EXPECT_EQ(ReadRegistryString(ProgramKey, "Value", ""), "new and longer");
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNoValue)
{
    // Each writer uses names of its own, so a lost value can only come from one writer putting
    // back a file it read before another's change. The numbers differ as well, from 0 up to 3 *
    // 100 + 19 = 319, and the default 9999 is none of them.
    constexpr int Writers = 4;
    constexpr int Values = 20;
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([w] {
            for (int v = 0; v < Values; ++v)
                WriteRegistryDword(ProgramKey, "w" + std::to_string(w) + "v" + std::to_string(v),
                                   static_cast<std::uint32_t>(w * 100 + v));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int w = 0; w < Writers; ++w)
        for (int v = 0; v < Values; ++v)
            EXPECT_EQ(ReadRegistryDword(ProgramKey, "w" + std::to_string(w) + "v" + std::to_string(v), 9999),
                      static_cast<std::uint32_t>(w * 100 + v));
}

TEST_F(SettingsStoreTest, DeletingAKeyTreeKeepsItsNeighbours)
{
    const std::string layout = std::string(ProgramKey) + "\\Layout\\Global";
    WriteRegistryDword(ProgramKey, "Count", 1);
    WriteRegistryDword(layout, "Views", 2);
    WriteRegistryString(layout + "\\View0", "Path", "a.prb");
    WriteRegistryString(layout + "\\View1", "Path", "b.prb");
    // This key begins with the same letters as the deleted one but is its neighbour, not its
    // child; a plain prefix comparison would delete it too.
    WriteRegistryString(layout + "X", "Path", "not below");
    WriteRegistryString(std::string(ProgramKey) + "\\Layout\\Dialogs\\Expression", "visible", "1");

    // Spelled in another case than it was written, since keys ignore case for deletes as well.
    DeleteRegistryTree("Software\\QOR\\vexdesk\\LAYOUT\\global");
    EXPECT_TRUE(ListRegistryTree(layout).empty());
    EXPECT_EQ(ReadRegistryString(layout + "X", "Path", "-"), "not below");
    EXPECT_EQ(ReadRegistryString(std::string(ProgramKey) + "\\Layout\\Dialogs\\Expression", "visible", "-"), "1");
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "Count", 0), 1u);

    // Nothing stored: nothing written.
    const std::string before = ReadWholeFile(File());
    DeleteRegistryTree(layout);
    // With nothing left to delete, the call must leave the content unchanged.
    EXPECT_EQ(ReadWholeFile(File()), before);
    EXPECT_THROW(DeleteRegistryTree("Software\\QOR"), std::runtime_error);
}

TEST_F(SettingsStoreTest, DeletingTheProgramKeyRemovesItsFileAndNoOther)
{
    // A second program in the same folder, whose file has to survive the deletion.
    const std::string debugger = GetSettingsFilePath("Software\\QOR\\debugger");
    WriteRegistryDword(ProgramKey, "Count", 1);
    WriteRegistryString(std::string(ProgramKey) + "\\Runtime", "Path", "/opt/morvex");
    WriteRegistryString("Software\\QOR\\debugger\\Profile", "Last", "x");
    // Both spellings of the program key, and once more when the file is gone.
    for (const char* key : {"Software\\QOR\\vexdesk", "QOR/vexdesk"}) {
        DeleteRegistryTree(key);
        EXPECT_FALSE(std::filesystem::exists(File())) << key;
        EXPECT_FALSE(std::filesystem::exists(File() + ".lock")) << key;
        // Sub-keys live in the same file, so they go with the program key.
        EXPECT_EQ(ReadRegistryString(std::string(ProgramKey) + "\\Runtime", "Path", "-"), "-");
    }
    EXPECT_EQ(ReadRegistryString("Software\\QOR\\debugger\\Profile", "Last", "-"), "x");
    EXPECT_TRUE(std::filesystem::exists(debugger));
}

TEST_F(SettingsStoreTest, DeletingBeforeAnythingIsStoredDoesNothing)
{
    // Not even the settings folder exists yet.
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(File()).parent_path()));
    EXPECT_NO_THROW(DeleteRegistryTree(std::string(ProgramKey) + "\\Layout\\Dialogs\\Hint\\position"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(File()).parent_path()));
}

TEST_F(SettingsStoreTest, ABatchWriteReplacesValuesOfAnyCaseAndKeepsTheOthers)
{
    const std::string tools = std::string(ProgramKey) + "\\Settings\\Tools";
    WriteRegistryString(tools, "usertool1", "old");
    WriteRegistryString(tools, "Other", "kept");
    WriteRegistryDword(ProgramKey, "UserToolCount", 7);
    // The batch names one value twice in different case; the later entry wins, so 3 is kept and
    // not 2. "UserTool1" replaces the "usertool1" written before.
    WriteRegistryValues(tools, {{"", "UserTool1", false, "new", 0},
                                {"", "UserToolCount", true, {}, 2},
                                {"", "USERTOOLCOUNT", true, {}, 3}});
    EXPECT_EQ(ReadRegistryString(tools, "UserTool1", ""), "new");
    EXPECT_EQ(ReadRegistryString(tools, "Other", ""), "kept");
    EXPECT_EQ(ReadRegistryDword(tools, "UserToolCount", 0), 3u);
    // The same name directly under the program key is another value and keeps its 7.
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "UserToolCount", 0), 7u);
    // One entry per name, as single writes leave it.
    std::size_t counts = 0;
    // Adds up both spellings of the count and the old spelling of the tool. The count was just
    // read, so it gives the one; a total of 2 would mean that a replaced entry was left behind.
    for (const RegistryValue& value : ListRegistryTree(tools))
        counts += value.name == "UserToolCount" || value.name == "USERTOOLCOUNT" || value.name == "usertool1";
    EXPECT_EQ(counts, 1u);
    EXPECT_THROW(WriteRegistryValues("Software\\QOR", {{"", "x", false, "y", 0}}), std::runtime_error);
}

TEST_F(SettingsStoreTest, FailuresNameThePathEvenWhenItHoldsBraces)
{
    // A file where a folder should be, a folder where a file should be.
    std::ofstream(Path("a{}b")).put('x');
    CreateFolderOrThrow(Path("Q{}R"));
    CreateFolderOrThrow(Path("Q{}R/locked.ini.lock"));
    CreateFolderOrThrow(Path("Q{}R/folder.ini"));
    struct Row {
        std::string config;
        std::string key;
        std::string message;
    };
    // In the first row a plain file stands where the configuration folder should be. In the second
    // a folder blocks the lock file, yet the message names the settings file; in the third a
    // folder has the settings file's own name.
    const std::vector<Row> rows = {
        {Path("a{}b"), "QOR\\vexdesk",
         "Failed to create folder\n" + Path("a{}b/QOR") + "\n" + GetSystemErrorText(ENOTDIR)},
        {dir, "Q{}R\\locked",
         "Failed to write settings file\n" + Path("Q{}R/locked.ini") + "\n" + GetSystemErrorText(EISDIR)},
        {dir, "Q{}R\\folder",
         "Failed to write settings file\n" + Path("Q{}R/folder.ini") + "\n" + GetSystemErrorText(EISDIR)},
    };
    for (const Row& row : rows) {
        ScopedEnvironment config("XDG_CONFIG_HOME", row.config.c_str());
        try {
            WriteRegistryDword(row.key, "Value", 1);
            // Reached only when the write did not throw.
            ADD_FAILURE() << row.key << ": no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
    // The failed replacement left no temporary file behind.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("Q{}R")))
        entries += entry.path().filename().string().starts_with(".settings-") ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

TEST_F(SettingsStoreTest, ReadsTellAMissingKeyFromAMissingValue)
{
    WriteRegistryString("Software\\QOR\\vexdesk\\Windows\\Main", "placement", "1,2");
    WriteRegistryDword(ProgramKey, "count", 7);
    struct Row {
        const char* key;
        const char* value;
        int keyError;
        bool found;
    };
    // A keyError of 0 with nothing found means that the key exists and lacks the value, while
    // ENOENT means there is no such key. Keys that name no program count as missing here and do
    // not throw.
    const std::vector<Row> rows = {
        {"Software\\QOR\\vexdesk", "count", 0, true},
        {"Software\\QOR\\vexdesk", "missing", 0, false},
        {"Software\\QOR\\vexdesk\\windows", "placement", 0, false},  // a key holding only a sub-key
        {"Software\\QOR\\vexdesk\\Windows\\Main", "PLACEMENT", 0, true},
        {"Software\\QOR\\vexdesk\\Windows\\Other", "placement", ENOENT, false},
        {"Software\\QOR\\other", "count", ENOENT, false},
        {"Software\\QOR\\..\\vexdesk", "count", ENOENT, false},
        {"Software\\QOR", "count", ENOENT, false},
    };
    for (const Row& row : rows) {
        const RegistryRead read = ReadRegistryValue(SettingsScope::User, row.key, row.value);
        EXPECT_EQ(read.keyError, row.keyError) << row.key;
        EXPECT_EQ(read.value.has_value(), row.found) << row.key << " " << row.value;
    }
    const RegistryRead count = ReadRegistryValue(SettingsScope::User, ProgramKey, "count");
    ASSERT_TRUE(count.value);
    EXPECT_TRUE(count.value->isNumber);
    EXPECT_EQ(count.value->number, 7u);

    // As root the file could be read in spite of its mode, so the check is left out there. For
    // others an unreadable file must be reported as EACCES and not pass for a missing key.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(File().c_str(), 0), 0);
        EXPECT_EQ(ReadRegistryValue(SettingsScope::User, ProgramKey, "count").keyError, EACCES);
    }
}

TEST_F(SettingsStoreTest, SystemReadsTakeTheFirstFolderHoldingTheFile)
{
    for (const char* folder : {"first/QOR", "second/QOR"})
        std::filesystem::create_directories(Path(folder));
    std::ofstream(Path("second/QOR/vexdesk.ini")) << "\"folder\"=\"second\"\n";
    // The relative entry is passed over, and the first folder exists but holds no vexdesk.ini yet,
    // so the search goes on to the second.
    const std::string dirs = "relative:" + Path("first") + ":" + Path("second");
    ScopedEnvironment system("XDG_CONFIG_DIRS", dirs.c_str());
    RegistryRead read = ReadRegistryValue(SettingsScope::System, ProgramKey, "folder");
    ASSERT_TRUE(read.value);
    EXPECT_EQ(read.value->text, "second");
    // The user scope does not fall back to the system folders.
    EXPECT_FALSE(ReadRegistryValue(SettingsScope::User, ProgramKey, "folder").value);

    std::ofstream(Path("first/QOR/vexdesk.ini")) << "\"other\"=dword:00000001\n";
    read = ReadRegistryValue(SettingsScope::System, ProgramKey, "folder");
    // Now the first folder has the file and the search ends there: the key is found, but "folder"
    // is not fetched from the second file, so files are not merged.
    EXPECT_EQ(read.keyError, 0);
    EXPECT_FALSE(read.value);
}

// Every way of changing the store changes nothing while writes are held:
// the file stays byte for byte, and a store not yet made is not made.
TEST_F(SettingsStoreTest, HeldWritesLeaveTheFileAsItIs)
{
    const std::string layout = std::string(ProgramKey) + "\\Layout\\Global";
    // The hold is switched by a free function and belongs to no object, so this guard lifts it on
    // each way out, an exception included, before later tests run.
    struct Release {
        ~Release() { HoldSettingsWrites(false); }
    } release;
    HoldSettingsWrites(true);
    WriteRegistryDword(ProgramKey, "Count", 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(File()).parent_path()));
    HoldSettingsWrites(false);

    WriteRegistryDword(ProgramKey, "Count", 1);
    WriteRegistryString(layout, "Path", "a.prb");
    const std::string before = ReadWholeFile(File());
    HoldSettingsWrites(true);
    EXPECT_TRUE(SettingsWritesHeld());
    WriteRegistryDword(ProgramKey, "Count", 2);
    WriteRegistryString(layout, "Other", "b.prb");
    WriteRegistryValues(layout, {{"", "Path", false, "c.prb", 0}});
    // The value exists, so false says that the held delete removed nothing.
    EXPECT_FALSE(DeleteRegistryValue(ProgramKey, "Count"));
    DeleteRegistryTree(layout);
    DeleteRegistryTree(ProgramKey);
    EXPECT_EQ(ReadWholeFile(File()), before);
    // Reads go on working during the hold and give the value from before it.
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "Count", 0), 1u);
    // A key that names no program is refused as ever.
    EXPECT_THROW(WriteRegistryDword("Software\\QOR", "x", 1), std::runtime_error);
    HoldSettingsWrites(false);
    // Once released, a new write goes through; the held ones were dropped, not queued, as the 1
    // read above came from the unchanged file.
    WriteRegistryDword(ProgramKey, "Count", 2);
    EXPECT_EQ(ReadRegistryDword(ProgramKey, "Count", 0), 2u);
}
