// Tools > Options and a modal user tool in the real program on a virtual display,
// driven through the test hook.

#include "EndToEnd.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::Contains;

// An ofstream makes no folders, so the parent is created first. Earlier content of the file is
// replaced.
void WriteStore(const std::string& file, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << text;
}

// The first half runs a modal tool and follows the frame from disabled to enabled again; the
// second enters a period just below the limit, then the limit itself. The state is polled because
// the program works in its own process and its windows change in their own time.
TEST(OptionsEndToEnd, AModalToolWaitsAndTheSheetChecksTheAutosavePeriod)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    vexdesk_e2e::CIsolatedFolders folders;
    const auto pause = std::chrono::milliseconds(100);

    // The recording tool writes each argument on a line of args.txt in its
    // working folder, then stays a while.
    const std::string tools = folders.Folder("tools");
    const std::string record = tools + "/record";
    // args.txt is written before the sleep. The two seconds keep the tool running long enough to
    // see the disabled frame and to send a close request meanwhile.
    std::ofstream(record) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\nsleep 2\n";
    ::chmod(record.c_str(), 0755);
    // The spaces in the folder and file names are deliberate: they show whether an expanded path
    // still reaches the tool as one argument.
    const std::string models = folders.Folder("my models");
    const std::string problem = models + "/rc lowpass.prb";
    std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rc_lowpass.prb", problem);
    // The store has to be in place before the program starts. Only the first tool has a command,
    // and its initial folder $(FileDir) decides where the relative args.txt lands.
    WriteStore(folders.StoreFile(), "[Settings\\Tools]\n"
                                    "\"UserToolCount\"=dword:00000003\n"
                                    "\"UserTool1\"=\"Record\"\n"
                                    "\"UserToolCommand1\"=\"" + record + "\"\n"
                                    "\"UserToolArgument1\"=\"$(FilePath) $(ShortName)\"\n"
                                    "\"UserToolInitial1\"=\"$(FileDir)\"\n"
                                    "\"UserToolModal1\"=\"yes\"\n"
                                    "\"UserTool2\"=\"Second\"\n"
                                    "\"UserTool3\"=\"Third\"\n");

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem}));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "rc lowpass.prb", 50, pause);

    EXPECT_EQ(program.Ask("cmd 6159"), "ok");
    const std::string waiting = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); },
                                                      "\"frame\":{\"enabled\":false", 50, pause);
    EXPECT_TRUE(Contains(waiting, "\"frame\":{\"enabled\":false,\"userTool\":true")) << waiting;
    // A close request meanwhile is refused.
    EXPECT_EQ(program.Ask("close"), "ok");
    const std::string after = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); },
                                                    "\"frame\":{\"enabled\":true", 60, pause);
    EXPECT_TRUE(Contains(after, "\"frame\":{\"enabled\":true,\"userTool\":false")) << after;
    // Two lines mean two arguments: the whole path unsplit at its spaces, then the name without
    // folder or extension.
    EXPECT_EQ(vexdesk::test::ReadAll(models + "/args.txt"), problem + "\nrc lowpass\n");

    EXPECT_EQ(program.Ask("cmd 6155"), "ok");
    const std::string sheet = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); },
                                                    "\"title\":\"Morvex options\"", 50, pause);
    EXPECT_TRUE(Contains(sheet, "\"template\":364,\"modal\":true")) << sheet;
    EXPECT_TRUE(Contains(sheet, "\"1134\":{\"text\":\"60\"")) << sheet;
    // 19 is one below the lowest period allowed, so the sheet must stay open with the message; 20
    // is then accepted, which makes the limit inclusive.
    EXPECT_EQ(program.Ask("set 1134 19"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string refused = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); },
                                                      "Please enter an integer between 20 and 5000.", 50, pause);
    EXPECT_TRUE(Contains(refused, "Please enter an integer between 20 and 5000.")) << refused;
    EXPECT_TRUE(Contains(refused, "\"title\":\"Morvex options\"")) << refused;
    EXPECT_EQ(program.Ask("set 1134 20"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string closed = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 50,
                                                     pause);
    EXPECT_TRUE(Contains(closed, "\"dialogs\":[]")) << closed;
    EXPECT_TRUE(Contains(closed, "\"autosave\":20}")) << closed;
    const std::string store = vexdesk::test::ReadAll(folders.StoreFile());
    // Hexadecimal 14 is 20. The file is read while the program still runs, so the value must be
    // stored when the sheet closes, not at exit.
    EXPECT_TRUE(Contains(store, "\"AutosaveFreq\"=dword:00000014")) << store;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
