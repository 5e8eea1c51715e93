// The program itself on a temporary installation recorded in a temporary
// settings store.
#include "uninstall/core/tests/UninstallFixture.h"
#include "utils/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Sets up a small installation with its menu entry and recorded path, and starts the real program
// on it through the shell. Tests compare its exit status, its printed text and the tree it leaves.
class UninstallProgram : public UninstallFixture {
protected:
    void SetUp() override
    {
        UninstallFixture::SetUp();
        Write(root_ + "/setup.lst", "vexdesk \"\" p 1\nqor2tex.ini template d 1\nsetup.lst \"\" l 1\n");
        Write(root_ + "/vexdesk");
        Write(root_ + "/template/qor2tex.ini");
        Write(tmp_ + "/data/applications/morvex/vexdesk.desktop");
        // The program is a process of its own and takes no folder as an argument; this value is
        // how it learns which one to remove.
        utils::WriteRegistryString("Software\\QOR\\vexdesk\\Runtime", "Path", root_);
        // A failed ASSERT in SetUp keeps the test body from running, so the program is not started
        // while the settings path lies outside the temporary tree.
        ASSERT_TRUE(Confined(utils::GetSettingsFilePath("Software\\QOR\\vexdesk")));
    }

    // Runs the program without a display, answer on its standard input.
    std::pair<int, std::string> Run(const std::string& arguments, const std::string& answer = "")
    {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        const std::string out = tmp_ + "/out.txt";
        // popen gives a pipe in one direction only, used here for the answer, so the output goes
        // to a file. Both streams are merged in it. The paths are quoted for blanks, while the
        // arguments are not, so they may hold several options or none.
        const std::string command = std::string("'") + UNINSTALL_PROGRAM + "' " + arguments + " >'" + out + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "w");
        if (!pipe)
            return {-1, ""};
        std::fputs(answer.c_str(), pipe);
        // Closing the pipe ends the program's input and waits for it to finish, so the file is
        // complete when it is read. An empty answer therefore reaches the program as end of input.
        const int status = ::pclose(pipe);
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Removed before returning, or it would show up as a difference in the next Snapshot.
        fs::remove(out);
        // pclose returns a wait status, not the exit code. A program ended by a signal gives -1,
        // which no normal exit can give.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }
};

TEST_F(UninstallProgram, DryRunThenYesRemovesTheInstallation)
{
    const auto before = Snapshot();
    const auto [dryStatus, listing] = Run("--dry-run");
    EXPECT_EQ(dryStatus, 0) << listing;
    EXPECT_NE(listing.find("remove " + root_ + "/vexdesk\n"), std::string::npos) << listing;
    // With nothing unlisted in the tree, the root itself is announced as well.
    EXPECT_NE(listing.find("remove " + root_ + "\n"), std::string::npos) << listing;
    EXPECT_EQ(Snapshot(), before);

    const auto [status, output] = Run("--yes");
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(fs::exists(root_));
    EXPECT_FALSE(fs::exists(tmp_ + "/data/applications/morvex"));
    EXPECT_EQ(utils::ReadRegistryString("Software\\QOR\\vexdesk\\Runtime", "Path", ""), "");

    // A second run finds no installation.
    const auto [again, message] = Run("--yes");
    EXPECT_EQ(again, 1);
    EXPECT_EQ(message, "Morvex installation not found!\n");
}

TEST_F(UninstallProgram, UserFilesBesideTheListedOnesAreKeptWithoutFailure)
{
    // One unlisted file in the root and one in a subfolder, so that both folders have to be kept.
    Write(root_ + "/my model.prb");
    Write(root_ + "/template/mine.tpl");
    utils::WriteRegistryString("Software\\QOR\\vexdesk\\Settings", "Type", "1");
    const std::string settings = utils::GetSettingsFilePath("Software\\QOR\\vexdesk");
    const auto [dryStatus, listing] = Run("--dry-run");
    EXPECT_EQ(dryStatus, 0) << listing;
    EXPECT_NE(listing.find("remove settings " + settings + "\n"), std::string::npos) << listing;

    const auto [status, output] = Run("--yes");
    EXPECT_EQ(status, 0) << output;
    // The whole output is compared, so any report of a failure on the error stream would show up
    // here too. The subfolder comes before its parent.
    EXPECT_EQ(output, "keep " + root_ + "/template\nkeep " + root_ + "\n");
    EXPECT_NE(listing.find("keep " + root_ + "/template\nkeep " + root_ + "\n"), std::string::npos) << listing;
    EXPECT_TRUE(fs::exists(root_ + "/my model.prb"));
    EXPECT_TRUE(fs::exists(root_ + "/template/mine.tpl"));
    for (const char* gone : {"/vexdesk", "/template/qor2tex.ini", "/setup.lst"})
        EXPECT_FALSE(fs::exists(root_ + gone)) << gone;
    // The settings go even though the root stays.
    EXPECT_FALSE(fs::exists(settings));
}

// The build's list of the program folder names every file the build put
// there, and none of the files CMake keeps in it.
TEST_F(UninstallProgram, TheBuildsListNamesTheWholeProgramFolder)
{
    // Names chosen to test the script: one without an ending, one with a blank, nested folders and
    // a hidden file.
    const std::vector<std::string> program = {"vexdesk", "solver", "libsolverwindow.so", "scribant", "uninstall",
                                              "examples.index", "help/basics/a page.html", "help/style.css",
                                              "examples/electric/rc_lowpass.prb", "template/Model1.tpl",
                                              "template/qor2tex.ini", ".hidden"};
    // Files of the build itself. They lie in the same folder, but the skip list below must keep
    // them out of setup.lst.
    const std::vector<std::string> cmake = {"CMakeFiles/x.dir/a.o", "cmake_install.cmake", "CTestTestfile.cmake",
                                            "shell/CMakeFiles/y", "shell/libvexdeskshell.a", "shell/bench/z"};
    // The list from SetUp goes first, so that a script that wrote nothing could not pass on the
    // old one.
    fs::remove(root_ + "/setup.lst");
    for (const std::string& f : program)
        Write(root_ + "/" + f);
    for (const std::string& f : cmake)
        Write(root_ + "/" + f);
    // CMake needs the -D definitions before -P to hand them to the script. SKIP is a single
    // argument with commas between its names.
    const std::string command = std::string("'") + CMAKE_PROGRAM + "' -DFOLDER='" + root_ +
                                "' -DVERSION=1 -DSKIP=CMakeFiles,cmake_install.cmake,CTestTestfile.cmake,shell,"
                                "shell/bench -P '" + LIST_SCRIPT + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(root_ + "/setup.lst");
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(list.find("\"a page.html\" help/basics file 1\n"), std::string::npos) << list;
    const std::string last = "setup.lst \"\" list 1\n";
    // The size is compared first because the subtraction is unsigned and would wrap for a shorter
    // list. The last line has 20 characters, so in a list of 60 the comparison starts at 40.
    EXPECT_TRUE(list.size() > last.size() && list.compare(list.size() - last.size(), last.size(), last) == 0) << list;

    const auto [status, output] = Run("--yes");
    EXPECT_EQ(status, 0) << output;
    for (const std::string& f : program)
        EXPECT_FALSE(fs::exists(root_ + "/" + f)) << f;
    EXPECT_FALSE(fs::exists(root_ + "/setup.lst"));
    // The uninstaller deletes only what the list names, so the build's files survive although they
    // share the root.
    for (const std::string& f : cmake)
        EXPECT_TRUE(fs::exists(root_ + "/" + f)) << f;
    for (const char* gone : {"help", "examples", "template"})
        EXPECT_FALSE(fs::exists(root_ + "/" + gone)) << gone;
    // Children come before parents, and the names within a folder follow byte order: the capital C
    // of CMakeFiles sorts before the small b of bench.
    EXPECT_EQ(output, "keep " + root_ + "/CMakeFiles/x.dir\nkeep " + root_ + "/CMakeFiles\nkeep " + root_ +
                          "/shell/CMakeFiles\nkeep " + root_ + "/shell/bench\nkeep " + root_ + "/shell\nkeep " +
                          root_ + "\n");
}

// The build's own program folder holds the installation only: the dry run
// over it would keep nothing of the build's (no test, benchmark or fuzz
// program, library or CMake file beside the programs).
TEST_F(UninstallProgram, TheBuildsProgramFolderHoldsNothingToKeep)
{
    ASSERT_TRUE(fs::is_regular_file(std::string(PROGRAM_FOLDER) + "/setup.lst"));
    // This points the program at the real build folder and not at the temporary one, so only
    // --dry-run may be used in this test.
    utils::WriteRegistryString("Software\\QOR\\vexdesk\\Runtime", "Path", PROGRAM_FOLDER);
    const auto [status, listing] = Run("--dry-run");
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("remove " + std::string(PROGRAM_FOLDER) + "/vexdesk\n"), std::string::npos) << listing;
    // Searching for the beginning of the line also finds any folder below the program folder that
    // would be kept.
    EXPECT_EQ(listing.find("keep " + std::string(PROGRAM_FOLDER)), std::string::npos) << listing;
    // A build file that had wrongly been listed would not appear as kept above, so the names in
    // the folder are checked directly as well.
    for (const auto& entry : fs::recursive_directory_iterator(PROGRAM_FOLDER)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name == "CMakeFiles" || name.ends_with(".a") || name.ends_with("_tests") ||
                     name.ends_with("_bench") || name.ends_with(".cmake"))
            << entry.path();
    }
}

TEST_F(UninstallProgram, AnsweringNoRemovesNothing)
{
    const auto before = Snapshot();
    // A plain no, an empty line, end of input and some other word: everything but y, Y and yes
    // counts as no. Declining is no error, so the status is 0.
    for (const char* answer : {"n\n", "\n", "", "maybe\n"}) {
        const auto [status, output] = Run("", answer);
        EXPECT_EQ(status, 0);
        EXPECT_NE(output.find("Do you want to continue? [y/N]"), std::string::npos) << output;
        EXPECT_NE(output.find(root_), std::string::npos);
        EXPECT_EQ(Snapshot(), before) << answer;
    }
    // The same installation goes on a yes, which shows that the answers alone had kept it.
    const auto [status, output] = Run("", "y\n");
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(fs::exists(root_));
}

TEST_F(UninstallProgram, AHomeRecordedAsTheInstallationIsRefused)
{
    // With a valid list in the home folder, the refusal must come from the place itself. Even
    // --yes does not get past it, since MakePlan throws before anything is executed.
    Write(home_ + "/setup.lst", "setup.lst \"\" l 1\n");
    utils::WriteRegistryString("Software\\QOR\\vexdesk\\Runtime", "Path", home_);
    const auto before = Snapshot();
    const auto [status, output] = Run("--yes");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "Morvex installation not found!\n");
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
