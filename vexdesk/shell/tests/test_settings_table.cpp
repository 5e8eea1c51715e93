/*
 * Drives the settings functions from both ends: values written through the numbered table are read
 * back through the registry-style calls, and some the other way round, so key paths are pinned
 * along with the values. The store behind both is one ini file in the fixture's folder. Further
 * tests cover parsing of window positions, the export text, the limits of the autosave period and
 * the search for a desktop opener on PATH.
 */
#include "vexdesk/shell/SettingsTable.h"

#include "ShellTestSupport.h"
#include "utils/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace vexdesk;

// Every test writes to its own settings store.
class SettingsTableTest : public ::testing::Test {
protected:
    std::string StoreFile() const { return m_folder / "QOR/vexdesk.ini"; }

    // GoogleTest builds a new fixture object for each test, so a value stored by one test cannot
    // hide a default that another expects.
    test::TempFolder m_folder;
};

// Reading falls back to the table's default when nothing, or an empty text, is stored. Writing a
// folder with a trailing slash and reading it back gives it without one.
TEST_F(SettingsTableTest, DefaultsAndMarkers)
{
    EXPECT_EQ(GetSettingInt(5), 0);  // an empty default reads as 0
    EXPECT_EQ(GetSettingInt(setting::AutosaveFreq), 60);
    EXPECT_EQ(GetSetting(18), "Arial");
    EXPECT_EQ(GetSettingInt(19), 12);
    WriteSetting(setting::DataDir, "/data/models/");
    EXPECT_EQ(GetSetting(setting::DataDir), "/data/models");

    WriteSetting(18, "");
    EXPECT_EQ(GetSetting(18), "Arial");  // stored empty reads as the default
    WriteSetting(18, "Courier");
    EXPECT_EQ(GetSetting(18), "Courier");

    WriteSettingInt(setting::AutosaveFreq, 2000000000);
    EXPECT_EQ(GetSettingInt(setting::AutosaveFreq), 60);  // the marker value reads as the default
    // A negative number is an ordinary value, unlike the marker above, and must not fall back to
    // 60.
    WriteSettingInt(setting::AutosaveFreq, -5);
    EXPECT_EQ(GetSettingInt(setting::AutosaveFreq), -5);

    // The section with a trailing backslash is the same key as without.
    EXPECT_EQ(utils::ReadRegistryString("Software\\QOR\\vexdesk\\Settings\\Plot\\Text", "FontFace", ""), "Courier");
}

// Pins record numbers to their section and key. Callers use bare numbers such as 18, so a row
// inserted in the middle of the table would silently send them to other keys.
TEST_F(SettingsTableTest, TableShape)
{
    const struct {
        int n;
        const char* section;
        const char* key;
    } rows[] = {
        {0, "Settings", "RecentTab"},           {7, "Settings\\Editor", "AutosaveEnabled"},
        {24, "Settings\\Dirs", "Data"},         {33, "Settings\\Solver\\Proxy", "Password"},
        {42, "Runtime", "Path"},                {44, "Runtime", "ReleaseDate"},
        {setting::ModelServer, "Settings\\Solver", "ModelServer"},
        {setting::ServerTimeout, "Settings\\Solver", "ServerTimeout"},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(GetSettingRecord(row.n).section, row.section) << row.n;
        EXPECT_STREQ(GetSettingRecord(row.n).key, row.key) << row.n;
    }
    // Adding the offset of the first colon to the pointer leaves the tail of the default, so the
    // port is compared and the host before it is not. A scheme in front would break this, as the
    // tail would then start at "://".
    EXPECT_STREQ(GetSettingRecord(29).defaultText + std::string(GetSettingRecord(29).defaultText).find(':'), ":3000");
    EXPECT_STREQ(GetSettingRecord(30).defaultText + std::string(GetSettingRecord(30).defaultText).find(':'), ":8080");
}

// The first index picks the style, the second the item within it: 0 gives the font name, 1 the
// size. Writing 11 to style 5 must leave its neighbour 4 at 8.
TEST_F(SettingsTableTest, StyleKeys)
{
    EXPECT_EQ(GetStyleSetting(0, 0), "Arial");
    EXPECT_EQ(GetStyleSettingInt(7, 1), 8);
    WriteStyleSettingInt(5, 1, 11);
    EXPECT_EQ(GetStyleSettingInt(5, 1), 11);
    EXPECT_EQ(GetStyleSettingInt(4, 1), 8);
    EXPECT_EQ(utils::ReadRegistryDword("Software\\QOR\\vexdesk\\Settings\\Diagram\\Clip", "FontSize", 0), 11u);
}

// Element i is stored under "E" plus i. With E3 alone stored, index 3 becomes 77 and the other
// four keep what the caller put there, so the array must hold its defaults before the call.
TEST_F(SettingsTableTest, IntArraysKeepWhatWasNeverStored)
{
    utils::WriteRegistryDword("Software\\QOR\\vexdesk\\Settings\\Colors", "E3", 77);
    int values[5] = {1, 2, 3, 4, 5};
    ReadIntArray("Settings\\Colors", values, 5);
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 2, 3, 77, 5}));

    const int written[3] = {-1, 0, 2147483646};
    WriteIntArray("Settings\\Plot\\Print\\Properties", written, 3);
    // The nines show that each element is really overwritten; a stored 0 has to count as a value,
    // not as missing.
    int back[3] = {9, 9, 9};
    ReadIntArray("Settings\\Plot\\Print\\Properties", back, 3);
    EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>(written, written + 3));
}

// A point needs an opening bracket and two numbers, and further numbers do not disturb it; a
// rectangle needs all four. So "[-3,4,50,60]" passes as both, "[10,20]" as a point only.
TEST_F(SettingsTableTest, WindowPositions)
{
    const struct {
        std::string text;
        bool point;
        bool rect;
    } rows[] = {
        {"[10,20]", true, false},  {"[-3,4,50,60]", true, true}, {"[10", false, false},
        {"[10,", false, false},    {"", false, false},           {"10,20", false, false},
        {"[0x10,7]", true, false},
    };
    for (const auto& row : rows) {
        WindowPoint point;
        WindowRect rect;
        EXPECT_EQ(ParseWindowPosition(row.text, point), row.point) << row.text;
        EXPECT_EQ(ParseWindowRect(row.text, rect), row.rect) << row.text;
    }
    WriteWindowRect("Layout\\Dialogs\\Find", {-3, 4, 50, 60});
    EXPECT_EQ(utils::ReadRegistryString("Software\\QOR\\vexdesk\\Layout\\Dialogs\\Find", "position", ""),
              "[-3,4,50,60]");
    WindowRect rect;
    ASSERT_TRUE(ReadWindowRect("Layout\\Dialogs\\Find", rect));
    EXPECT_EQ(rect.right, 50);
    // Point and rectangle share one stored value, so this two-number text replaces the rectangle
    // and the last read below must fail.
    WriteWindowPosition("Layout\\Dialogs\\Find", {7, 8});
    WindowPoint point;
    ASSERT_TRUE(ReadWindowPosition("Layout\\Dialogs\\Find", point));
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, 8);
    EXPECT_FALSE(ReadWindowRect("Layout\\Dialogs\\Find", rect));
}

TEST_F(SettingsTableTest, RootNamesAndKeyPaths)
{
    EXPECT_EQ(GetRootKeyName(RootKey::CurrentUser), "HKEY_CURRENT_USER");
    EXPECT_EQ(GetRootKeyName(RootKey::CurrentConfig), "HKEY_CURRENT_CONFIG");
    EXPECT_EQ(GetRootKeyName(RootKey::Other), "HKEY_???");
    EXPECT_EQ(MakeProfileKeyPath("QOR", "vexdesk", "Layout\\DoNotShow"), "Software\\QOR\\vexdesk\\Layout\\DoNotShow");
}

// Password and user name are exported as empty texts with their names kept, while the proxy
// address stays readable.
TEST_F(SettingsTableTest, ExportHidesTheProxyCredentials)
{
    WriteSetting(setting::ProxyPassword, "s3cret");
    WriteSetting(setting::ProxyUserName, "alice");
    WriteSetting(31, "http://proxy:3128");
    WriteSetting(setting::RuntimeVersion, "4.0.1");
    utils::WriteRegistryDword("Software\\QOR\\vexdesk\\Settings\\Colors", "E0", 255);

    // Keys come out sorted, Runtime before Settings although written later, and a key without
    // values still gets its heading. Values keep the order of writing, and 255 becomes eight hex
    // digits, 000000ff.
    const std::string text = ExportRegistryText(RootKey::CurrentUser, ProgramKey);
    EXPECT_EQ(text,
              "[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk]\n\n"
              "[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk\\Runtime]\n\"Version\"=\"4.0.1\"\n\n"
              "[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk\\Settings]\n\n"
              "[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk\\Settings\\Colors]\n\"E0\"=dword:000000ff\n\n"
              "[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk\\Settings\\Solver]\n\n"
              "[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk\\Settings\\Solver\\Proxy]\n"
              "\"Password\"=\"\"\n\"UserName\"=\"\"\n\"Uri\"=\"http://proxy:3128\"\n\n");
    // The store itself keeps the password, readable by this user only.
    EXPECT_EQ(GetSetting(setting::ProxyPassword), "s3cret");
    struct stat info {};
    // The mask 0777 drops the file type bits from the mode, leaving the permissions to compare.
    ASSERT_EQ(::stat(StoreFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(ExportRegistryText(RootKey::LocalMachine, ProgramKey), "");
    // A sub-tree alone.
    EXPECT_EQ(ExportRegistryText(RootKey::CurrentUser, "Software\\QOR\\vexdesk\\Runtime"),
              "[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk\\Runtime]\n\"Version\"=\"4.0.1\"\n\n");
}

// Out-of-range periods move to the nearer limit: 19 becomes 20 and 5001 becomes 5000. Zero and
// negative values also give 20, so they do not mean "off" here.
TEST_F(SettingsTableTest, AutosavePeriodStaysInTheEditorPagesRange)
{
    const struct {
        int stored;
        int used;
    } rows[] = {{0, 20}, {-1, 20}, {19, 20}, {20, 20}, {60, 60}, {5000, 5000}, {5001, 5000}, {2000000001, 5000}};
    for (const auto& row : rows)
        EXPECT_EQ(ClampAutosavePeriod(row.stored), row.used) << row.stored;
}

TEST_F(SettingsTableTest, FilesOpenWithTheDesktopOpener)
{
    // PATH is narrowed to this folder, so an opener installed on the machine cannot answer
    // instead.
    const std::string bin = m_folder / "bin";
    std::filesystem::create_directory(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string before setenv, which may invalidate the pointer from getenv. The
    // environment belongs to the whole process, so the old value is put back at the end.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.c_str(), 1);
    // Starting values that differ from the expected results show that the outputs are written, the
    // description even when no program is found.
    std::string description = "old";
    int icon = 5;
    EXPECT_EQ(FindAssociatedProgram("pdf", &description, &icon), bin + "/xdg-open");
    EXPECT_EQ(icon, 0);
    ::setenv("PATH", (m_folder / "none").c_str(), 1);
    EXPECT_EQ(FindAssociatedProgram("pdf", &description, nullptr), "");
    EXPECT_EQ(description, "");
    ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
