/*
 * Checks the choice and the start of viewers with small shell scripts in place of the desktop
 * tools. Script writes a fake program into the fixture's folder, the function under test finds or
 * runs it, and WaitForFile collects what a started viewer wrote. Waiting is needed because
 * RunViewer returns before the viewer has finished.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scribant/core/Viewers.h"

namespace fs = std::filesystem;

namespace {

// A folder of fake desktop tools put first on PATH.
class Viewers : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("scribant_viewers_" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        // getenv may return null, which a std::string must not be built from. PATH then becomes
        // this folder alone, so real desktop tools on the machine are not found.
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", m_path.c_str(), 1);
        fs::remove_all(m_folder);
    }
    // The body should keep to shell builtins such as echo and printf, because the script inherits
    // a PATH without the system folders. The stream is closed before the file is made executable.
    std::string Script(const std::string& name, const std::string& body)
    {
        const fs::path path = m_folder / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    // The viewer writes its arguments, then the marker that it is done; the
    // bound only ends a hang.
    std::string WaitForFile(const fs::path& path)
    {
        // Waits for the marker and not for the file itself, which exists from the moment the shell
        // opens it, before its text is complete.
        const fs::path done = path.string() + ".done";
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(done) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path m_folder;
    std::string m_path;
};

}  // namespace

TEST(ViewerSettings, KeysAndTypes)
{
    EXPECT_EQ(scribant::ViewerSettingKey("PDF"), "pdfviewer");
    EXPECT_EQ(scribant::ViewerSettingKey("ps"), "psviewer");
    EXPECT_EQ(scribant::ViewerSettingKey("Html"), "htmlviewer");
    EXPECT_EQ(scribant::ViewerSettingKey("txt"), "");
    EXPECT_EQ(scribant::MimeTypeOfExtension("PS"), "application/postscript");
    EXPECT_EQ(scribant::MimeTypeOfExtension("tex"), "");
}

TEST_F(Viewers, DefaultApplicationNeedsAnAssociationAndTheTools)
{
    // Neither tool on PATH.
    EXPECT_EQ(scribant::FindDefaultApplication("pdf"), "");
    const std::string opener = Script("xdg-open", "exit 0");
    EXPECT_EQ(scribant::FindDefaultApplication("pdf"), "");
    // Prints a name for exactly this query and exits with 0 in any case, so for "ps" the empty
    // output alone says that there is no application.
    Script("xdg-mime", "[ \"$1 $2 $3\" = \"query default application/pdf\" ] && echo reader.desktop; exit 0");
    EXPECT_EQ(scribant::FindDefaultApplication("pdf"), opener);
    EXPECT_EQ(scribant::FindDefaultApplication("PDF"), opener);
    // No application named for the type.
    EXPECT_EQ(scribant::FindDefaultApplication("ps"), "");
    EXPECT_EQ(scribant::FindDefaultApplication("tex"), "");
}

TEST_F(Viewers, RunViewerStartsTheViewerWithTheFile)
{
    const fs::path log = m_folder / "args";
    // Each argument is printed with a bar after it. One bar in the result shows that the blank in
    // the file name did not split it; the viewer's own name has a blank too.
    const std::string viewer =
        Script("my viewer", "printf '%s|' \"$@\" > '" + log.string() + "'; : > '" + log.string() + ".done'");
    EXPECT_EQ(scribant::RunViewer(viewer, "pdf", "/tmp/a b.pdf"), "");
    EXPECT_EQ(WaitForFile(log), "/tmp/a b.pdf|");

    EXPECT_EQ(scribant::RunViewer("", "ps", "/tmp/a.ps"), "viewer application not found");
    const std::string failed = scribant::RunViewer((m_folder / "missing").string(), "ps", "/tmp/a.ps");
    EXPECT_TRUE(failed.starts_with("failed to run viewer:\n")) << failed;
    // Some text must follow the prefix, namely the system's reason for the failure.
    EXPECT_GT(failed.size(), std::string("failed to run viewer:\n").size());
}
