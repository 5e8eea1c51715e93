// What the user discarded stays discarded and what the user typed is never
// replaced unasked: automatic copies and reload requests from other
// programs, in the real program on a virtual display.

#include "EndToEnd.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "utils/HandOver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;
using vexdesk_e2e::WaitForFile;

constexpr auto kPause = std::chrono::milliseconds(100);

void WriteStore(const std::string& file, const std::string& text)
{
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << text;
}

// Makes the file's time later than anything the program read, whatever the
// clock's resolution.
void Rewrite(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
}

// Two problems edited past an autosave tick, one closed with Ctrl+W and the
// other with the program, both times without saving: the automatic copies
// go, the files stay as saved, and the next start offers nothing to recover.
TEST(DocumentsKeptEndToEnd, EditsDiscardedOnClosingLeaveNoCopyToRecover)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    // The shortest period the setting allows.
    WriteStore(folders.StoreFile(), "[Settings\\Editor]\n\"AutosaveEnabled\"=dword:00000001\n"
                                    "\"AutosaveFreq\"=dword:00000014\n");
    const fs::path work = vexdesk_e2e::CopyExample(folders, "rc_lowpass.prb");
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/dc_motor.prb", work / "dc_motor.prb");
    const std::string first = ReadText(work / "rc_lowpass.prb");
    const std::string second = ReadText(work / "dc_motor.prb");

    {
        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "rc_lowpass.prb").string(),
                                                        (work / "dc_motor.prb").string()}));
        ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
        EXPECT_EQ(program.Ask("window rc_lowpass.prb"), "ok");
        EXPECT_EQ(program.Ask("type // discarded one\\n"), "ok");
        EXPECT_EQ(program.Ask("window dc_motor.prb"), "ok");
        EXPECT_EQ(program.Ask("type // discarded two\\n"), "ok");
        ASSERT_TRUE(WaitForFile(work / "rc_lowpass.backup.prb"));
        ASSERT_TRUE(WaitForFile(work / "dc_motor.backup.prb"));
        EXPECT_TRUE(Contains(ReadText(work / "dc_motor.backup.prb"), "// discarded two"));

        // File > Close by its key, "No" to saving.
        EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
        ASSERT_TRUE(vexdesk_e2e::WaitForActiveFrame(program));
        EXPECT_EQ(program.Ask("answer 7"), "ok");
        EXPECT_EQ(program.Ask("syskey Ctrl+W"), "ok");
        const std::string closed = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); },
                                                         "\"windows\":[{\"title\":\"rc_lowpass.prb*\"", 100, kPause);
        EXPECT_TRUE(Contains(closed, "Save changes to dc_motor.prb?")) << closed;
        EXPECT_FALSE(fs::exists(work / "dc_motor.backup.prb"));
        // The program's close, "No" again.
        EXPECT_EQ(program.Ask("answer 7"), "ok");
        EXPECT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);
    }
    EXPECT_FALSE(fs::exists(work / "rc_lowpass.backup.prb"));
    EXPECT_EQ(ReadText(work / "rc_lowpass.prb"), first);
    EXPECT_EQ(ReadText(work / "dc_motor.prb"), second);

    // The start without a file lays out the windows of the last session.
    CChild again;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(again));
    const std::string state =
        vexdesk_e2e::AskUntil([&] { return again.Ask("state"); }, "rc_lowpass.prb", 100, kPause);
    EXPECT_TRUE(Contains(state, "\"title\":\"rc_lowpass.prb\"")) << state;
    EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;
    EXPECT_EQ(ReadText(work / "rc_lowpass.prb"), first);
    EXPECT_EQ(again.Ask("close"), "ok");
    EXPECT_EQ(again.Wait(), 0);
}

// A copy left by a session that did not end is offered with what it would
// change when the last layout is restored; the default takes it into the
// window as an unsaved change and keeps the file as saved.
TEST(DocumentsKeptEndToEnd, ARecoveryShowsTheChangeAndByDefaultTakesItWithoutWritingTheFile)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    const fs::path problem = work / "stage.prb";
    std::ofstream(problem) << "// stage\nsaved line\n";
    std::ofstream(work / "stage.backup.prb") << "// stage\nrecovered line\n";
    // As a crashed session's timer left it: the program recorded the copy.
    ASSERT_TRUE(vexdesk::autosaverecord::Add((work / "stage.backup.prb").string(), problem.string()));
    WriteStore(folders.StoreFile(), "[Layout\\Global]\n\"Views\"=dword:00000001\n"
                                    "[Layout\\Global\\View0]\n\"Path\"=\"" + problem.string() + "\"\n"
                                    "\"Doc\"=\"Problem\"\n");

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    const std::string state =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "stage.prb*", 100, kPause);
    EXPECT_TRUE(Contains(state, "{\"text\":\"There is a version of the file\\n" + problem.string() +
                                    " saved automatically.\\nDo you want to recover this version?\\n\\n"
                                    "Recovering it replaces line 2 of the file by 1 line:\\n- saved line\\n"
                                    "+ recovered line\\n\\nThe copy was saved at "))
        << state;
    EXPECT_TRUE(Contains(state, "No deletes the copy.\",\"style\":36,\"answer\":6}")) << state;
    EXPECT_EQ(program.Ask("doctext"), "\"// stage\\r\\nrecovered line\\r\\n\"");
    EXPECT_EQ(ReadText(problem), "// stage\nsaved line\n");
    EXPECT_TRUE(fs::exists(work / "stage.backup.prb"));
    // Closing without saving discards it, on the user's word.
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(ReadText(problem), "// stage\nsaved line\n");
    EXPECT_FALSE(fs::exists(work / "stage.backup.prb"));
}

// A reload asked for by another program: a text without edits is read again
// at once; one with edits asks, No by default, and after Yes Undo brings the
// edits back.
TEST(DocumentsKeptEndToEnd, AReloadFromOutsideNeverDropsUnsavedEdits)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    const fs::path problem = work / "reload.prb";
    std::ofstream(problem) << "// first\n";

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    const std::string socket = folders.SocketPath();
    ASSERT_FALSE(socket.empty());
    const auto reload = [&] {
        return utils::ExchangeHandOverRequest(utils::ConnectHandOver(socket),
                                              {utils::HandOverRefreshDocument, problem.string()}, 30000);
    };
    const auto text = [&](const std::string& wanted) {
        return vexdesk_e2e::AskUntil([&] { return program.Ask("doctext"); }, wanted, 100, kPause);
    };

    // No edits: read again without a word.
    Rewrite(problem, "// second\n");
    EXPECT_EQ(reload(), 0);
    EXPECT_EQ(text("second"), "\"// second\\r\\n\"");

    // Edits: the question, answered by its default.
    EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
    EXPECT_EQ(program.Ask("type // typed\\n"), "ok");
    Rewrite(problem, "// third\n");
    EXPECT_EQ(reload(), 0);
    const std::string question = "{\"text\":\"File 'reload.prb' has been modified outside Morvex Shell. Do you want "
                                 "to reload it? Your unsaved changes are replaced; Undo brings them back.\","
                                 "\"style\":292,\"answer\":7}";
    const std::string asked =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, question, 100, kPause);
    EXPECT_TRUE(Contains(asked, question)) << asked;
    EXPECT_EQ(program.Ask("doctext"), "\"// typed\\r\\n// second\\r\\n\"");

    // Yes replaces the text; Undo takes the reload back, edits and all.
    Rewrite(problem, "// fourth\n");
    EXPECT_EQ(program.Ask("answer 6"), "ok");
    EXPECT_EQ(reload(), 0);
    EXPECT_EQ(text("fourth"), "\"// fourth\\r\\n\"");
    EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
    ASSERT_TRUE(vexdesk_e2e::WaitForActiveFrame(program));
    EXPECT_EQ(program.Ask("syskey Ctrl+Z"), "ok");
    EXPECT_EQ(text("typed"), "\"// typed\\r\\n// second\\r\\n\"");
    const std::string undone =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "\"title\":\"reload.prb*\"", 20, kPause);
    EXPECT_TRUE(Contains(undone, "\"title\":\"reload.prb*\"")) << undone;

    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(ReadText(problem), "// fourth\n");
}

}  // namespace
