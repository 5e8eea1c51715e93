// A window's text and another program's version of its file: a run reads
// what the window shows, or says plainly that it reads the file on disk; a
// save never replaces another program's version unasked, even one that kept
// the file's size and time. In the real program on a virtual display.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;

constexpr auto kPause = std::chrono::milliseconds(100);

const std::string kReplaceQuestion = "has been modified outside Morvex Shell since it was read here.";
const std::string kRunQuestion =
    "Not saved, so the run reads these files as they are on disk, not as their windows show them:\\n\\n";

// After No to replacing the other program's version, F5 asks before it runs
// the file on disk (No by default); Yes to replacing runs the window's text.
TEST(SavingOutsideChangesEndToEnd, F5AfterNoToReplacingSaysItReadsTheFileOnDisk)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = vexdesk_e2e::CopyExample(folders);
    const fs::path problem = work / "rc_lowpass.prb";
    const fs::path listing = work / "rc_lowpass.o";
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(program.Ask("type // mine\\n"), "ok");
    const std::string theirs = ReadText(problem) + "// theirs\n";
    std::ofstream(problem, std::ios::binary | std::ios::trunc) << theirs;
    fs::last_write_time(problem, fs::last_write_time(problem) + std::chrono::seconds(2));

    // Both questions by their defaults: nothing saved, nothing run.
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    std::string state = AskUntil([&] { return program.Ask("state"); }, kRunQuestion, 100, kPause);
    EXPECT_TRUE(Contains(state, kReplaceQuestion)) << state;
    EXPECT_TRUE(Contains(state, kRunQuestion + problem.string() + "\\n\\nRun with the files on disk?\",\"style\":292,"
                                                                  "\"answer\":7}"))
        << state;
    EXPECT_FALSE(fs::exists(listing));
    EXPECT_EQ(ReadText(problem), theirs);

    // Yes to the run: the file on disk, as the question said.
    const auto listingWritten = [&listing] {
        for (int i = 0; i < 300 && !fs::exists(listing); ++i)
            std::this_thread::sleep_for(kPause);
        return fs::exists(listing);
    };
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    EXPECT_TRUE(listingWritten());
    AskUntil([&] { return program.Ask("state"); }, "\"title\":\"rc_lowpass.o\"", 300, kPause);
    EXPECT_EQ(ReadText(problem), theirs);

    // Yes to replacing: the run reads the window's text, and asks no more.
    fs::remove(listing);
    // The listing's window came to the front: back to the text, still
    // unsaved.
    EXPECT_EQ(AskUntil([&] { return program.Ask("window rc_lowpass.prb*"); }, "ok", 100, kPause), "ok");
    EXPECT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    EXPECT_TRUE(listingWritten());
    EXPECT_TRUE(ReadText(problem).starts_with("// mine\n")) << ReadText(problem);
    EXPECT_EQ(ReadText(problem).find("// theirs"), std::string::npos);
    state = program.Ask("state");
    std::size_t runQuestions = 0;
    for (std::size_t at = state.find(kRunQuestion); at != std::string::npos; at = state.find(kRunQuestion, at + 1))
        ++runQuestions;
    EXPECT_EQ(runQuestions, 2u) << state;
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// Writers that restore the time (cp -p, rsync -t, archive tools) keep size
// and time: the save still asks, by the bytes, and No leaves their version.
TEST(SavingOutsideChangesEndToEnd, AnOutsideChangeThatKeepsSizeAndTimeIsNotOverwrittenUnasked)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    const fs::path problem = work / "u.prb";
    std::ofstream(problem, std::ios::binary) << "// one\n";
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(program.Ask("type // typed\\n"), "ok");
    const auto time = fs::last_write_time(problem);
    std::ofstream(problem, std::ios::binary | std::ios::trunc) << "// two\n";
    fs::last_write_time(problem, time);

    EXPECT_EQ(program.Ask("cmd 57603"), "ok");
    const std::string state = AskUntil([&] { return program.Ask("state"); }, kReplaceQuestion, 100, kPause);
    EXPECT_TRUE(Contains(state, "File 'u.prb' " + kReplaceQuestion)) << state;
    EXPECT_EQ(ReadText(problem), "// two\n");
    EXPECT_EQ(program.Ask("doctext"), "\"// typed\\r\\n// one\\r\\n\"");

    EXPECT_EQ(program.Ask("answer 6"), "ok");
    EXPECT_EQ(program.Ask("cmd 57603"), "ok");
    AskUntil([&] { return program.Ask("state"); }, "\"title\":\"u.prb\"", 100, kPause);
    EXPECT_EQ(ReadText(problem), "// typed\n// one\n");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
