/*
 * Checks the defaults of the settings, their stored values and the prompts shown before a build.
 * The fixture points XDG_CONFIG_HOME at a temporary folder, so the user's own settings are neither
 * read nor changed. Values written with WriteSetting are read back through functions that add
 * defaults or interpret the text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "scribant/core/Settings.h"

namespace fs = std::filesystem;

namespace {

class Settings : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("scribant_settings_" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_folder);
    }
    fs::path m_folder;
};

}  // namespace

// The defaults must be checked first, since the writes further down change what the same calls
// return.
TEST_F(Settings, DefaultsAndStoredValues)
{
    EXPECT_EQ(scribant::ReadSetting("address"), "localhost:3000");
    // The host is the address up to the colon: "localhost:3000" gives "localhost", and "docs"
    // below stays whole.
    EXPECT_EQ(scribant::DocumentationHost(), "localhost");
    EXPECT_EQ(scribant::PageJobPortSetting(), 8000);
    EXPECT_EQ(scribant::BuildSetting(6, "/p"),
              "-no_navigation -split 0 -link 0 -math_scale_factor 1.29 -figure_scale_factor 1.29");
    // Number 0 returns the path passed in and is not a stored value.
    EXPECT_EQ(scribant::BuildSetting(0, "/p"), "/p");
    EXPECT_EQ(scribant::BuildSetting(1, "/p"), "0");
    EXPECT_EQ(scribant::BuildSetting(4, "/p"), "");
    EXPECT_EQ(scribant::BuildSetting(2, "/p"), "");
    EXPECT_EQ(scribant::BuildSetting(7, "/p"), "30");
    EXPECT_TRUE(scribant::LocalBuildSetting());

    scribant::WriteSetting("cmdline", "-split 1");
    scribant::WriteSetting("address", "docs");
    scribant::WriteSetting("psviewer", "/usr/bin/gv");
    // "80x" only begins with a number, so it is refused as a whole and the port stays 8000, not
    // 80.
    scribant::WriteSetting("pageport", "80x");
    EXPECT_TRUE(fs::exists(m_folder / "QOR" / "scribant.ini"));
    EXPECT_EQ(scribant::BuildSetting(6, "/p"), "-split 1");
    // An address without ':' is kept as typed.
    EXPECT_EQ(scribant::BuildSetting(5, "/p"), "docs");
    EXPECT_EQ(scribant::DocumentationHost(), "docs");
    EXPECT_EQ(scribant::BuildSetting(2, "/p"), "/usr/bin/gv");
    EXPECT_EQ(scribant::PageJobPortSetting(), 8000);
    scribant::WriteSetting("pageport", "40123");
    EXPECT_EQ(scribant::PageJobPortSetting(), 40123);
    scribant::WriteSetting("localbuild", "0");
    EXPECT_FALSE(scribant::LocalBuildSetting());
}

// The first line of a prompt depends on both kind and place, the second on the kind alone.
TEST(BuildPrompts, NameWhereTheBuildRuns)
{
    const struct {
        int kind;
        bool local;
        const char* prompt;
    } cases[] = {
        {1, false, "Build PostScript on the documentation server\nCreate PostScript Output"},
        {2, false, "Build PDF on the documentation server\nCreate PDF Output"},
        {3, false, "Build HTML on the documentation server\nCreate HTML Output"},
        {1, true, "Build PostScript here with TeX Live\nCreate PostScript Output"},
        {2, true, "Build PDF here with TeX Live\nCreate PDF Output"},
        {3, true, "Build HTML here with TeX Live\nCreate HTML Output"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scribant::CreateOutputPrompt(c.kind, c.local), c.prompt) << c.kind << " " << c.local;
}
