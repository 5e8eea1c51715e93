// A large problem text costs a bounded multiple of its size in memory, and
// closing its window gives that memory back. Heap bytes in use are measured
// in the program, and its resident size after closing. Its window keeps
// answering when it loses the focus.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "utils/testsupport/LargeProblem.h"

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;

std::int64_t Heap(CChild& program)
{
    const std::string answer = program.Ask("heap");
    return answer.empty() ? -1 : std::stoll(answer);
}

// The program's resident bytes, from the state's "memoryKb".
std::int64_t Resident(CChild& program)
{
    const std::string state = program.Ask("state");
    const std::string field = "\"memoryKb\":";
    const std::size_t at = state.find(field);
    return at == std::string::npos ? -1 : std::atoll(state.c_str() + at + field.size()) * 1024;
}

TEST(LargeTextMemoryEndToEnd, ALoadedTextCostsAFewTimesItsSizeAndClosingGivesItBack)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path problem = fs::path(folders.Folder("models")) / "large.prb";
    std::string text = qor_testsupport::MakeLargeProblem(4u << 20);
    // One message, so that the list of errors shows when the text's context
    // has reached the frame's text tools.
    text.insert(text.rfind("*END;"), "*FOO;\n");
    std::ofstream(problem, std::ios::binary) << text;

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    const auto state = [&] { return program.Ask("state"); };
    ASSERT_TRUE(Contains(AskUntil(state, "\"title\"", 500, std::chrono::milliseconds(20)), "\"title\""));
    const std::int64_t before = Heap(program);
    ASSERT_GT(before, 0);
    const std::int64_t residentBefore = Resident(program);
    ASSERT_GT(residentBefore, 0);

    ASSERT_EQ(program.Ask("file " + problem.string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const auto parses = [&] { return program.Ask("parses"); };
    // The running check parses the text once it is all in.
    ASSERT_TRUE(Contains(AskUntil(parses, "1 current", 3000, std::chrono::milliseconds(20)), "1 current"));
    const std::int64_t loaded = Heap(program);
    // Text, line structures, colours and the parse together; a layout kept
    // for every line, or rows for every item, would go over the bound.
    constexpr std::int64_t TimesSize = 25;
    EXPECT_LE(loaded - before, TimesSize * static_cast<std::int64_t>(text.size()))
        << "in use before " << before << ", loaded " << loaded << ", text " << text.size();
    const std::int64_t residentLoaded = Resident(program);

    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_EQ(program.Ask("type :: an edit\\n"), "ok");
    ASSERT_TRUE(Contains(AskUntil(parses, "2 current", 3000, std::chrono::milliseconds(20)), "2 current"));
    // The list of errors and the expression lists now hold the parse and a
    // row per item; closing the window takes them too.
    ASSERT_TRUE(Contains(AskUntil(state, "\"errors\":1,", 3000, std::chrono::milliseconds(20)), "\"errors\":1,"));

    ASSERT_EQ(program.Ask("answer 7"), "ok");  // not saved
    ASSERT_EQ(program.Ask("cmd 57602"), "ok");
    ASSERT_TRUE(Contains(AskUntil(state, "\"windows\":[]", 500, std::chrono::milliseconds(20)), "\"windows\":[]"));
    // Work the window started (a check of the text, colouring) may still
    // hold its copy for a moment after the window has gone.
    std::int64_t closed = Heap(program);
    for (int i = 0; i < 1500 && closed - before > (std::int64_t{20} << 20); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        closed = Heap(program);
    }
    EXPECT_LE(closed - before, std::int64_t{20} << 20) << "in use before " << before << ", closed " << closed;
    // Freed memory the allocator keeps is still the program's: the pages
    // leave it too, also those of the windows, which go after the document.
    const std::int64_t residentClosed = Resident(program);
    EXPECT_LE(residentClosed - residentBefore, (residentLoaded - residentBefore) / 4)
        << "resident before " << residentBefore << ", loaded " << residentLoaded << ", closed " << residentClosed;

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A problem over the size checked beside the window thread, opened in a
// text window of a started vexdesk and through its first check.
class LargeTextWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vexdesk_e2e::HaveVirtualDisplay())
            GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
        const fs::path problem = fs::path(folders.Folder("models")) / "large.prb";
        std::ofstream(problem, std::ios::binary) << qor_testsupport::MakeLargeProblem(3u << 19);
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
        ASSERT_TRUE(Contains(AskUntil(state, "\"title\"", 500, std::chrono::milliseconds(20)), "\"title\""));
        ASSERT_EQ(program.Ask("file " + problem.string()), "ok");
        ASSERT_EQ(program.Ask("cmd 57601"), "ok");
        ASSERT_TRUE(Contains(AskUntil(parses, "1 current 1 beside", 3000, std::chrono::milliseconds(20)),
                             "1 current 1 beside"));
    }

    CIsolatedFolders folders;
    CChild program;
    std::function<std::string()> state = [this] { return program.Ask("state"); };
    std::function<std::string()> parses = [this] { return program.Ask("parses"); };
};
using LargeTextFocusEndToEnd = LargeTextWindow;
using LargeTextTypingEndToEnd = LargeTextWindow;

// A large text losing the focus to another window is checked beside the
// window thread, as after a change: the window thread never parses it nor
// waits for its parse.
TEST_F(LargeTextFocusEndToEnd, ALargeTextLosingTheFocusIsCheckedBesideTheWindow)
{

    // A key typed into the text, and the Find dialog takes the focus at once.
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    ASSERT_TRUE(vexdesk_e2e::WaitForActiveFrame(program));
    ASSERT_EQ(program.Ask("syskey x"), "ok");
    ASSERT_EQ(program.Ask("cmd 57636"), "ok");
    const std::string found = "\"activeWindow\":{\"title\":\"Find\"";
    ASSERT_TRUE(Contains(AskUntil(state, found, 500, std::chrono::milliseconds(20)), found));
    const std::string checked = AskUntil(parses, "2 current", 3000, std::chrono::milliseconds(20));
    EXPECT_EQ(checked, "2 current 2 beside");
    const std::string line = program.Ask("line");
    EXPECT_TRUE(Contains(line, "1 x: stage")) << "the key did not reach the text: " << line;

    EXPECT_EQ(program.Ask("answer 7"), "ok");  // not saved
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// Keys typed into a large text are checked beside the window thread from
// pieces of the text kept in step with the edits: the list of errors follows
// the text as typed, undone and redone, and the text is not copied whole
// again after its first check.
TEST_F(LargeTextTypingEndToEnd, TypedKeysReachTheCheckOfALargeTextWithoutCopyingIt)
{
    ASSERT_TRUE(Contains(AskUntil(state, "\"errors\":0,", 500, std::chrono::milliseconds(20)), "\"errors\":0,"));
    const std::string reads = program.Ask("textreads");

    // After each step the text is checked as it is now (keys typed during a
    // check make it stale again), and its messages listed.
    const auto checked = [&](const std::string& errors) {
        EXPECT_TRUE(Contains(AskUntil(parses, " current ", 3000, std::chrono::milliseconds(20)), " current "));
        const std::string rows = "\"errors\":" + errors + ",";
        EXPECT_TRUE(Contains(AskUntil(state, rows, 500, std::chrono::milliseconds(20)), rows)) << state();
    };
    ASSERT_EQ(program.Ask("caret 5 0"), "5 0");
    for (const char* key : {"*", "F", "O", "O", ";"})
        ASSERT_EQ(program.Ask(std::string("syskey ") + key), "ok");
    checked("1");
    std::string line = program.Ask("line");
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(Contains(line, "*foo;: stage 1")) << line;
    ASSERT_EQ(program.Ask("syskey Ctrl+Z"), "ok");
    checked("0");
    ASSERT_EQ(program.Ask("syskey Ctrl+Y"), "ok");
    checked("1");
    EXPECT_EQ(program.Ask("textreads"), reads);

    EXPECT_EQ(program.Ask("answer 7"), "ok");  // not saved
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
