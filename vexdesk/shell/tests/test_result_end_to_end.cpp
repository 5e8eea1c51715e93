// The result window on the real solver's listing: F5 on the operator-function
// example, the semisymbolic results dialog and its MATLAB copy, and the
// solver's message lines stepped through with wrapping.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

TEST(ResultEndToEnd, OperatorFunctionsMarksAndTheResultsDialog)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/rlc_operator_functions.prb",
                  work / "rlc_operator_functions.prb");
    // A listing with three solver messages, the last one cut by a killed run.
    std::ofstream(work / "marks.o") << "! not a mark\nplain\n! one\n? two\n\tplain\n! three";

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "rlc_operator_functions.prb").string()}));
    ASSERT_TRUE(Contains(program.Ask("state"), "\"rlc_operator_functions.prb\""));
    ASSERT_EQ(program.Ask("file " + (work / "marks.o").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string opened =
        AskUntil([&program] { return program.Ask("state"); }, "\"marks.o\"", 100, std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(opened, "\"marks.o\"")) << opened;
    ASSERT_EQ(program.Ask("window marks.o"), "ok");
    std::string state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "\"result\":{\"lines\":6,\"marks\":3,\"current\":-1,")) << state;
    // Next error: marks 0, 1, 2 and round to 0; prior from 0 wraps to 2.
    for (const char* expected : {"\"current\":0,\"caret\":[2,0]", "\"current\":1,\"caret\":[3,0]",
                                 "\"current\":2,\"caret\":[5,0]", "\"current\":0,\"caret\":[2,0]"}) {
        ASSERT_EQ(program.Ask("cmd 6046"), "ok");
        state = program.Ask("state");
        EXPECT_TRUE(Contains(state, expected)) << expected << "\n" << state;
    }
    ASSERT_EQ(program.Ask("cmd 6051"), "ok");
    EXPECT_TRUE(Contains(program.Ask("state"), "\"current\":2,\"caret\":[5,0]"));
    // Nothing semisymbolic in it: the dialog stays shut.
    EXPECT_EQ(program.Ask("cmd 6209"), "error disabled 6209");
    EXPECT_EQ(program.Ask("find three"), "5 2");
    // Find through its dialog, then Find Next around the end.
    ASSERT_EQ(program.Ask("caret 0 0"), "0 0");
    ASSERT_EQ(program.Ask("cmd 57636"), "ok");
    ASSERT_EQ(AskUntil([&program] { return program.Ask("set 1152 ONE"); }, "ok", 100, std::chrono::milliseconds(50)),
              "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
    state = AskUntil([&program] { return program.Ask("state"); }, "\"selection\":\"one\"", 100,
                     std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(state, "\"caret\":[2,5],\"selection\":\"one\"")) << state;
    ASSERT_EQ(program.Ask("cmd 57640"), "ok");
    state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "\"caret\":[2,5],\"selection\":\"one\"")) << state;

    // F5 on the example: its listing holds both operator functions.
    ASSERT_EQ(program.Ask("window rlc_operator_functions.prb"), "ok");
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    const std::string resultWindow = "{\"title\":\"rlc_operator_functions.o\",\"kind\":3,\"active\":true}";
    state = AskUntil([&program] { return program.Ask("state"); }, resultWindow, 300, std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(state, resultWindow)) << state;
    EXPECT_TRUE(Contains(state, "\"marks\":0,\"current\":-1,")) << state;
    EXPECT_TRUE(Contains(state, "\"analyses\":[{\"name\":\"Series RLC band-pass: poles, zeros, step and frequency "
                                "responses\",\"items\":[\"FV=V.R2/E1\",\"FI=I.L1/E1\"]}]"))
        << state;
    EXPECT_EQ(program.Ask("cmd 6046"), "error disabled 6046");

    // The dialog: the analysis chosen, Copy puts both functions on the
    // clipboard as MATLAB assignments.
    ASSERT_EQ(program.Ask("cmd 6209"), "ok");
    ASSERT_EQ(AskUntil([&program] { return program.Ask("select 1387 0"); }, "ok", 100, std::chrono::milliseconds(50)),
              "ok");
    ASSERT_EQ(program.Ask("press 1158"), "ok");
    const std::string clipboard =
        AskUntil([&program] { return program.Ask("clipboard"); }, "FI_den", 100, std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(clipboard, "FV_num=[4000 0]\\r\\nFV_den=[1 6000 1e+08]\\r\\n")) << clipboard;
    EXPECT_TRUE(Contains(clipboard, "FI_num=[100 0]\\r\\nFI_den=[1 6000 1e+08]\\r\\n")) << clipboard;
    state = program.Ask("state");
    EXPECT_TRUE(Contains(state, "The following variables have been put to clipboard:\\r\\nFV_num,FV_den, FI_num,FI_den"))
        << state;
    ASSERT_EQ(program.Ask("press 8"), "ok");
    EXPECT_EQ(AskUntil([&program] { return program.Ask("press 8"); }, "error no dialog", 100,
                       std::chrono::milliseconds(50)),
              "error no dialog");

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
