// File > New in the real program on a virtual display, driven through its test
// hook, with the data folder in a temporary place.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;

// Two passes through the New File dialog share the name test. The first creates test.prb, edits it
// and saves it. The second asks for a diagram of the same name, whose companion would be that same
// test.prb, so the program has to ask before writing. The order matters: without the first pass
// there is no file to ask about.
TEST(FileNewEndToEnd, ProblemFromTheTemplateAndADiagramThatKeepsItsCompanion)
{
    // GTEST_SKIP returns from the test body, so without a display neither the folders nor the
    // program are set up.
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const auto pause = std::chrono::milliseconds(100);
    const std::string data = folders.DataFolder();
    std::filesystem::create_directories(data);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";

    // The hook's ok says only that the command was taken. What the command led to is read from the
    // state afterwards, and since it may take a moment to show, the state is polled.
    EXPECT_EQ(program.Ask("cmd 57600"), "ok");
    const std::string dialog =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "\"title\":\"New File\"", 50, pause);
    EXPECT_TRUE(Contains(dialog, "\"template\":316,\"modal\":true")) << dialog;
    EXPECT_EQ(program.Ask("set 1117 test"), "ok");
    EXPECT_EQ(program.Ask("set 1144 My title"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string opened =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "\"title\":\"test.prb\"", 50, pause);
    EXPECT_TRUE(Contains(opened, "\"title\":\"test.prb\"")) << opened;
    const std::string hint = vexdesk_e2e::AskUntil([&] { return program.Ask("hint"); }, "\"text\"", 50, pause);
    EXPECT_TRUE(Contains(hint, "To get help about this editor, press F1.")) << hint;
    // rfind with position 0 looks at the start of the text only, so this is a starts-with test: a
    // title line further down gives npos, not 0.
    EXPECT_EQ(ReadText(data + "/test.prb").rfind("*:My title\n", 0), 0u) << ReadText(data + "/test.prb");
    // Typed at the caret and saved: the text lands where the template's mark was.
    EXPECT_EQ(program.Ask("type R1 a, b = 1;"), "ok");
    // The saved file is polled until the typed text is in it, because the answer to the command
    // need not mean that the file is already written. The text read here is also what the
    // companion is compared with after the question below.
    EXPECT_EQ(program.Ask("cmd 57603"), "ok");
    const std::string saved = vexdesk_e2e::AskUntil([&] { return ReadText(data + "/test.prb"); }, "R1 a", 50, pause);
    EXPECT_TRUE(Contains(saved, "*SYSTEM;\nR1 a, b = 1;\n")) << saved;

    // A diagram from the documentation template over test.prb: the question
    // names the companion, and No leaves it as it is.
    EXPECT_EQ(program.Ask("cmd 57600"), "ok");
    vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "\"title\":\"New File\"", 50, pause);
    EXPECT_EQ(program.Ask("select 1061 2"), "ok");
    EXPECT_EQ(program.Ask("set 1117 test"), "ok");
    EXPECT_EQ(program.Ask("check 1229 1"), "ok");
    // The answer has to be given before the press, because the question comes up while the press
    // is being handled and is answered from what was set beforehand.
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("press 1"), "ok");
    const std::string asked =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "This file already exists", 50, pause);
    // The state is JSON, so the line break in the message is matched as a backslash and an n, not
    // as a line feed.
    EXPECT_TRUE(Contains(asked, "test.prb\\nThis file already exists.")) << asked;
    // The companion must equal the text saved earlier character for character, and No stops the
    // whole request: the diagram is not written either, although no test.dia stood in its way.
    EXPECT_EQ(ReadText(data + "/test.prb"), saved);
    EXPECT_FALSE(std::filesystem::exists(data + "/test.dia"));

    EXPECT_EQ(program.Ask("close"), "ok");
    // Wait gives the exit code, so a crash while closing fails the test even when all the checks
    // before it passed.
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace

namespace {

// Three examples are requested in one run of the program: one that is copied and solved, the same
// one again, and one with a layout. A request for an unknown name lies between them and must leave
// the program able to serve the last. The second request depends on the copy made by the first.
TEST(ExamplesEndToEnd, TrainingCardCopiesSolvesAndOpensTheResults)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    vexdesk_e2e::CIsolatedFolders folders;
    const auto pause = std::chrono::milliseconds(100);
    const std::string data = folders.DataFolder();

    vexdesk_e2e::CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(program.Ask("tcard 1 rc_lowpass"), "ok");
    // The wait is for the name of the results, not of the problem. Once it shows, copying and
    // solving are done, which is why the file checks below read the disk without waiting.
    const std::string state =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "rc_lowpass.o", 100, pause);
    // The example ships with its drawing, which shows; its text is copied too.
    EXPECT_TRUE(vexdesk_e2e::Contains(state, "\"Problem rc_lowpass (RC low-pass filter driven by a 2 ms pulse)\""))
        << state;
    EXPECT_TRUE(vexdesk_e2e::Contains(state, "rc_lowpass.o")) << state;
    EXPECT_TRUE(std::filesystem::exists(data + "/rc_lowpass.dia"));
    EXPECT_TRUE(std::filesystem::exists(data + "/rc_lowpass.prb"));
    EXPECT_TRUE(std::filesystem::exists(data + "/rc_lowpass.o"));

    // Again: the copy exists, and No keeps it.
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("tcard 0 rc_lowpass"), "ok");
    const std::string asked =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "A copy of the problem text", 50, pause);
    EXPECT_TRUE(vexdesk_e2e::Contains(asked, "A copy of the problem text file already exists")) << asked;
    // An unknown name is answered with ok as well; the failure shows only as the message in the
    // state.
    EXPECT_EQ(program.Ask("tcard 0 no_such_example"), "ok");
    const std::string missing =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "Failed to find item", 50, pause);
    EXPECT_TRUE(vexdesk_e2e::Contains(missing, "Failed to find item no_such_example in 'examples.index' string"))
        << missing;

    // An example with a layout opens as the layout lays it out, solved.
    EXPECT_EQ(program.Ask("tcard 1 rlc_transient_fourier"), "ok");
    const std::string laidOut =
        vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "rlc_transient_fourier.o", 100, pause);
    EXPECT_TRUE(vexdesk_e2e::Contains(laidOut, "rlc_transient_fourier.prb")) << laidOut;
    EXPECT_TRUE(std::filesystem::exists(data + "/rlc_transient_fourier.lay"));
    EXPECT_TRUE(std::filesystem::exists(data + "/rlc_transient_fourier.o"));
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
