// A problem opens in the checking editor: its messages are underlined, the
// one under the caret shows in the status bar, typing brings a reparse, and
// a restart puts the caret back where it was.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ExpectAnswers;

// Line 2 lacks an operand, line 4 uses an undefined name.
const char* const kFaultyProblem =
    "*SYSTEM;\n"
    "R = 1k;\n"
    "C = 1u +;\n"
    "R1 in, out = R;\n"
    "C1 out = C;\n"
    "*TR;\n"
    "TR 0 10m;\n"
    "RUN;\n"
    "*END;\n";

// The faulty problem in a folder beside the isolated settings; its path.
std::string WriteFaultyProblem(const CIsolatedFolders& folders)
{
    const fs::path work = folders.Folder("models");
    const std::string problem = (work / "faulty.prb").string();
    std::ofstream(problem) << kFaultyProblem;
    return problem;
}

std::string StatusPaneZero(const std::string& state)
{
    const std::string key = "\"status\":[\"";
    const std::size_t start = state.find(key);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + key.size();
    return state.substr(from, state.find('"', from) - from);
}

TEST(TextEndToEnd, ProblemMessagesAreUnderlinedShownAtTheCaretAndFollowTyping)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string problem = WriteFaultyProblem(folders);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem}));
    const std::string opened = program.Ask("state");
    ASSERT_TRUE(Contains(opened, "{\"title\":\"faulty.prb\",\"kind\":1,\"active\":true}")) << opened;
    EXPECT_TRUE(Contains(opened, "\"underlines\":[{\"line\":2,\"start\":8,\"end\":9,\"colour\":12},"
                                 "{\"line\":4,\"start\":9,\"end\":10,\"colour\":12}]"))
        << opened;

    // The message of the range under the caret, and the idle text elsewhere.
    const struct {
        const char* caret;
        const char* status;
    } rows[] = {
        {"2 8", "Identifier, number or expression expected"},
        {"4 9", "Identifier 'C' has not been defined"},
        {"1 2", "Ready"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(program.Ask(std::string("caret ") + row.caret), row.caret);
        EXPECT_EQ(StatusPaneZero(program.Ask("state")), row.status) << row.caret;
    }

    // Closing keeps the window; a start without a file brings back the
    // problem with its caret.
    EXPECT_EQ(program.Ask("caret 4 9"), "4 9");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    CChild again;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(again));
    const std::string reopened = again.Ask("state");
    ASSERT_TRUE(Contains(reopened, "{\"title\":\"faulty.prb\",\"kind\":1,\"active\":true}")) << reopened;
    EXPECT_EQ(again.Ask("caret"), "4 9");

    // Typing before the undefined name: the reparse underlines the longer
    // name.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(again.Ask("type x"), "ok");
    const std::string state = AskUntil([&again] { return again.Ask("state"); },
                                       "{\"line\":4,\"start\":9,\"end\":11,\"colour\":12}", 200,
                                       std::chrono::milliseconds(10));
    vexdesk_e2e::PrintTiming("typing to the reparse's underlines", start);
    EXPECT_TRUE(Contains(state, "{\"line\":4,\"start\":9,\"end\":11,\"colour\":12}")) << state;
    EXPECT_EQ(StatusPaneZero(state), "Identifier 'xC' has not been defined");

    // The changed text is not saved.
    EXPECT_EQ(again.Ask("answer 7"), "ok");
    EXPECT_EQ(again.Ask("close"), "ok");
    EXPECT_EQ(again.Wait(), 0);
    std::ifstream file(problem);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, kFaultyProblem);
}

std::string TextTools(CChild& program)
{
    const std::string state = program.Ask("state");
    const std::size_t start = state.find("\"textTools\":");
    return start == std::string::npos ? state : state.substr(start, state.find('}', start) - start + 1);
}

TEST(TextEndToEnd, ToolWindowsToggleByCommandAndFollowTheCaret)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string problem = WriteFaultyProblem(folders);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem}));
    EXPECT_EQ(TextTools(program),
              "\"textTools\":{\"errorList\":false,\"errors\":2,\"selected\":\"\",\"expressions\":false,"
              "\"rows\":[\"Ln 3, Col 9\",\"Ln 5, Col 10\"]}");
    EXPECT_EQ(program.Ask("cmd 6052"), "ok");
    EXPECT_EQ(program.Ask("cmd 6183"), "ok");
    EXPECT_TRUE(Contains(TextTools(program), "\"errorList\":true,\"errors\":2,")) << TextTools(program);
    EXPECT_TRUE(Contains(TextTools(program), "\"rows\":[\"Ln 3, Col 9\",\"Ln 5, Col 10\"]")) << TextTools(program);

    // A double click on a row moves the caret to its message; rows past the
    // end do nothing.
    ExpectAnswers(program, {{"activate 1", "ok"},
                            {"caret", "4 9"},
                            {"activate 0", "ok"},
                            {"caret", "2 8"},
                            {"activate 2", "error no row 2"},
                            {"caret", "2 8"}});

    // The list selects the message under the caret once the context is
    // refreshed (a tick after the move, with the text focused).
    const std::string expected = "\"selected\":\"Identifier 'C' has not been defined\",\"expressions\":true";
    EXPECT_EQ(program.Ask("caret 4 9"), "4 9");
    std::string tools =
        AskUntil([&program] { return TextTools(program); }, expected, 100, std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(tools, expected)) << tools;

    // A double click on a function inserts its call with the caret between
    // the parentheses.
    ExpectAnswers(program, {{"caret 1 4", "1 4"},
                            {"insert SIN", "ok"},
                            {"line", "8 R = SIN()1k;"},
                            {"caret", "1 8"},
                            {"insert NOSUCH", "error no function NOSUCH"},
                            // The changed text is not saved.
                            {"answer 7", "ok"}});

    // Toggled off again; the expression helper's wish outlives the program.
    EXPECT_EQ(program.Ask("cmd 6052"), "ok");
    EXPECT_TRUE(Contains(TextTools(program), "\"errorList\":false")) << TextTools(program);
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    CChild again;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(again));
    tools = TextTools(again);
    EXPECT_TRUE(Contains(tools, "\"errorList\":false")) << tools;
    EXPECT_TRUE(Contains(tools, "\"expressions\":true")) << tools;
    EXPECT_EQ(again.Ask("close"), "ok");
    EXPECT_EQ(again.Wait(), 0);
}

}  // namespace
