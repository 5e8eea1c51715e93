// vexdesk started where no window system is named: it says it needs a
// display and ends, except for a dialog-picture run, which it takes off
// screen and then ends, with its faults on standard error.

#include "EndToEnd.h"

#include "vexdesk/shell/StartupOptions.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vexdesk_e2e::NoDisplayRun;
using vexdesk_e2e::RunWithoutDisplay;

// Each row is one run of the program in a folder made anew, judged by its exit code, a fragment of
// standard error and, when the row names one, a picture file. The two rows without picture options
// must end with 1 and NoDisplayText; of the two picture runs, the one with the unknown word
// frobnicate must end with 1 and the other with 0.
TEST(NoDisplayEndToEnd, SaysItNeedsADisplayOrTakesThePicturesOffScreen)
{
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        // The script in the working folder, when any.
        const char* script;
        int code;
        const char* said;
        // A picture the run leaves, relative to the working folder.
        const char* picture;
    } rows[] = {
        {"plain start", {}, nullptr, 1, vexdesk::NoDisplayText, nullptr},
        {"a file to open", {"rc.prb"}, nullptr, 1, vexdesk::NoDisplayText, nullptr},
        {"pictures into a folder it makes",
         {"--dialog-screenshots", "shots.txt", "--screenshot-dir", "pictures"},
         "CAboutDlg\n\nCFileNewDlg\ntext IDC_NEW_TITLE \"My first model\"\n\n",
         0,
         "",
         "pictures/file-new.png"},
        {"a fault in the script",
         {"--dialog-screenshots", "shots.txt", "--screenshot-dir", "pictures"},
         "CAboutDlg\nfrobnicate 1001\n\n",
         1,
         "Dialog Screenshot error:\nLine 1: syntax error",
         nullptr},
    };
    for (const auto& row : rows) {
        // The rows share the checks below, so a failure is told apart only by this trace.
        SCOPED_TRACE(row.what);
        vexdesk_e2e::CIsolatedFolders folders;
        // The process id keeps test processes running at the same time apart. Within one process
        // the rows share the name, so the folder is emptied before and after each.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vexdesk-nodisplay-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (row.script) {
            // Both streams are temporaries, closed at the end of their statement, so the files are
            // complete before the program starts.
            std::ofstream(folder / "shots.txt") << row.script;
            std::ofstream(folder / "resource.h") << "#define IDC_NEW_TITLE 1144\n";
        }
        std::vector<std::string> arguments = row.arguments;
        if (row.script) {
            arguments.push_back("--resource-ids");
            arguments.push_back("resource.h");
        }
        const NoDisplayRun run = RunWithoutDisplay(arguments, folder.string());
        EXPECT_EQ(run.code, row.code) << run.errors;
        EXPECT_NE(run.errors.find(row.said), std::string::npos) << run.errors;
        // The off-screen platform's notes on size hints are nothing to act on.
        EXPECT_EQ(run.errors.find("propagateSizeHints"), std::string::npos) << run.errors;
        // This has to come before the folder is removed.
        if (row.picture) {
            EXPECT_TRUE(std::filesystem::is_regular_file(folder / row.picture)) << run.errors;
        }
        std::filesystem::remove_all(folder);
    }
}

// ChooseDisplay is asked directly with a made-up environment, so the test's own variables play no
// part. A named display wins even when pictures are asked for, as in the wayland-0 row; Offscreen
// needs a script and no display named.
TEST(NoDisplayEndToEnd, DisplayChoiceFollowsTheEnvironment)
{
    const struct {
        const char* display;
        const char* wayland;
        const char* platform;
        bool screenshots;
        vexdesk::DisplayChoice choice;
    } rows[] = {
        {":1", nullptr, nullptr, false, vexdesk::DisplayChoice::WindowSystem},
        {nullptr, "wayland-0", nullptr, true, vexdesk::DisplayChoice::WindowSystem},
        {nullptr, nullptr, "offscreen", false, vexdesk::DisplayChoice::WindowSystem},
        {"", "", "", false, vexdesk::DisplayChoice::None},
        {nullptr, nullptr, nullptr, false, vexdesk::DisplayChoice::None},
        {nullptr, nullptr, nullptr, true, vexdesk::DisplayChoice::Offscreen},
    };
    for (const auto& row : rows) {
        vexdesk::StartupOptions options;
        if (row.screenshots)
            options.screenshotScript = "shots.txt";
        // The key is a std::string so that == compares text and not pointers. A name outside the
        // three gives null, as getenv does for an unset variable.
        const auto env = [&row](const char* name) -> const char* {
            const std::string key = name;
            return key == "DISPLAY" ? row.display : key == "WAYLAND_DISPLAY" ? row.wayland
                                                  : key == "QT_QPA_PLATFORM" ? row.platform
                                                                             : nullptr;
        };
        // Streaming a null const char* is undefined, so unset variables are shown as a dash.
        EXPECT_EQ(vexdesk::ChooseDisplay(options, env), row.choice)
            << (row.display ? row.display : "-") << " " << (row.wayland ? row.wayland : "-") << " "
            << (row.platform ? row.platform : "-") << " " << row.screenshots;
    }
}

}  // namespace
