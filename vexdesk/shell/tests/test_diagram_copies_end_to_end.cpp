// Copies and the text of a drawing in a real vexdesk: a part copied with a
// Ctrl drag is named anew and reaches the text, Synchronize refuses a
// drawing whose parts the text would leave out, naming them, and the
// Missing Symbol dialog proposes no namesake of another library.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

// The "boxes" list of a state line, up to the dialogs that follow it.
std::string Boxes(const std::string& state)
{
    const std::size_t start = state.find("\"boxes\":[");
    const std::size_t end = state.find("],\"dialogs\":", start);
    return start == std::string::npos || end == std::string::npos ? std::string() : state.substr(start, end - start);
}

// A press with the modifiers, moves on the way and the release, at diagram
// points.
void Drag(e2e::CChild& program, int fromX, int fromY, int toX, int toY, const std::string& modifiers)
{
    const std::string now = e2e::DiagramField(program.Ask("state"));
    const auto at = [&](int x, int y) {
        return std::to_string(x / 10 - e2e::DiagramInt(now, "scrollX")) + " " +
               std::to_string(y / 10 - e2e::DiagramInt(now, "scrollY"));
    };
    ASSERT_EQ(program.Ask("mouse press " + at(fromX, fromY) + modifiers), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at((fromX + toX) / 2, (fromY + toY) / 2) + modifiers), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(toX, toY) + modifiers), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(toX, toY) + modifiers), "ok");
}

// Synchronize on the diagram window, the text to be updated from the
// drawing, the question that shows the changes answered Yes.
void SynchronizeText(e2e::CChild& program)
{
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    const std::string state =
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"template\":377", 600, e2e::kDiagramPause);
    ASSERT_TRUE(e2e::Contains(state, "\"template\":377")) << state;
    ASSERT_EQ(program.Ask("check 1229 1"), "ok");
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("press 1"), "ok");
}

int CloseUnsaved(e2e::CChild& program)
{
    program.Ask("answer 7");
    program.Ask("close");
    return program.Wait();
}

// R1 copied upwards with a Ctrl drag: the copy is R2, as a pasted one would
// be, and Synchronize writes both resistors into the text.
TEST(DiagramCopiesEndToEnd, ACtrlDragCopyIsNamedAnewAndReachesTheText)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "copies");
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"R1\"");
    const e2e::DiagramClicks at(program);
    at(1000, -1000);
    Drag(program, 1000, -1000, 1000, -2000, " ctrl");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R1\",\"value\":\"1k\",\"symbol\":\"Resistor\"}")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"R2\",\"value\":\"1k\",\"symbol\":\"Resistor\"}")) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "[1000,-2000,0,0]")) << diagram;
    EXPECT_EQ(Boxes(program.Ask("state")), "\"boxes\":[");

    // A copy dropped across the input's link is told of, as a placed part
    // is; Undo takes it back.
    at(1000, -1000);
    Drag(program, 1000, -1000, 0, -600, " ctrl");
    const std::string state =
        e2e::AskUntil([&] { return program.Ask("state"); }, "dropped across", 100, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(Boxes(state), "R3 was dropped across a link: the link runs through its body, and its "
                                            "pins on the link are joined to it. Move it off, or undo the copy."))
        << Boxes(state);
    ASSERT_EQ(program.Ask("cmd 57643"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_FALSE(e2e::Contains(diagram, "\"R3\"")) << diagram;

    SynchronizeText(program);
    const std::string text = e2e::AskUntil([&] { return program.Ask("doctext"); }, "R2 ", 600, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(text, "R1 in-out = 1k;")) << text;
    EXPECT_TRUE(e2e::Contains(text, "R2 ")) << text;
    EXPECT_TRUE(e2e::Contains(text, "C1 out = 1u;")) << text;
    EXPECT_EQ(CloseUnsaved(program), 0);
}

// A drawing with two parts named R1 (as a copy kept its name): Synchronize
// writes nothing and names both, and a run says so once, in its own words.
TEST(DiagramCopiesEndToEnd, SynchronizeRefusesADrawingWhosePartsTheTextWouldLeaveOut)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = e2e::CopyRcDiagram(folders, "twins");
    {
        std::ofstream(work / "rc.dia", std::ios::app)
            << "part \"rc\" Resistor 1000 -2000 0 \"R1\" 1 0 -120 \"2k\" 1 0 100\n";
    }
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    e2e::WaitForDiagram(program, "\"name\":\"R1\"");
    SynchronizeText(program);
    std::string state =
        e2e::AskUntil([&] { return program.Ask("state"); }, "The text is not updated", 600, e2e::kDiagramPause);
    EXPECT_TRUE(e2e::Contains(Boxes(state), "The text is not updated: it would leave out these parts, which cannot "
                                            "be simulated:\\nR1: its name is used more than once\\nR1: its name is "
                                            "used more than once\\n\\nDelete them or give them what they lack, then "
                                            "update the text again."))
        << Boxes(state);
    // Neither the question nor a text of the circuit without them.
    EXPECT_FALSE(e2e::Contains(Boxes(state), "differs from the related diagram file")) << Boxes(state);
    const std::string text = program.Ask("doctext");
    EXPECT_FALSE(e2e::Contains(text, "C1 ")) << text;

    ASSERT_EQ(program.Ask("window Problem rc (RC low-pass filter driven by a 2 ms pulse)"), "ok");
    const std::size_t before = Boxes(program.Ask("state")).size();
    e2e::Click(program, 5, 5);
    ASSERT_TRUE(e2e::WaitForActiveFrame(program));
    ASSERT_EQ(program.Ask("key F5"), "ok");
    state = e2e::AskUntil([&] { return program.Ask("state"); }, "is not run", 600, e2e::kDiagramPause);
    const std::string told = Boxes(state).substr(before);
    EXPECT_TRUE(e2e::Contains(told, "The diagram is not run: the run would leave out these parts, which cannot be "
                                    "simulated:\\nR1: its name is used more than once"))
        << told;
    EXPECT_FALSE(e2e::Contains(told, "The text is not updated")) << told;
    EXPECT_FALSE(fs::exists(work / "rc.o"));
    CloseUnsaved(program);
}

// The common-emitter stage opened without its own library: the divider and
// the transistor are found in libraries of the program, whose symbols of
// those names may be other things. No library is proposed: OK waits for a
// pick, and Skip keeps the parts as they were.
TEST(DiagramCopiesEndToEnd, MissingSymbolProposesNoNamesake)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = folders.Folder("stage");
    for (const auto& entry : fs::directory_iterator(fs::path(MORVEX_SOURCE_DIR) / "examples"))
        if (entry.is_regular_file() && entry.path().extension() != ".lbr")
            fs::copy_file(entry.path(), work / entry.path().filename());
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "ce_amplifier.dia").string()}));
    for (int asked = 0; asked < 10; ++asked) {
        const std::string state = e2e::AskUntil([&] { return program.Ask("state"); },
                                                "\"template\":394", 100, e2e::kDiagramPause);
        if (!e2e::Contains(state, "\"template\":394"))
            break;
        EXPECT_TRUE(e2e::Contains(state, "\"1\":{\"text\":\"OK\",\"enabled\":false}")) << state;
        ASSERT_EQ(program.Ask("press 1418"), "ok");
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 100, e2e::kDiagramPause);
    }
    const std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"Q1\"");
    EXPECT_TRUE(e2e::Contains(diagram, "{\"name\":\"Bias\",\"value\":\"56k, 12k\",\"symbol\":\"Divider\"}")) << diagram;
    CloseUnsaved(program);
}

// A part whose library is gone while a program library holds its symbol:
// the Missing Symbol dialog asks about it, and after Skip (Enter, its
// default) no second box tells of the same part.
TEST(DiagramCopiesEndToEnd, APartSkippedInTheMissingSymbolDialogIsNotToldAgain)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = folders.Folder("lost");
    std::ifstream in(fs::path(MORVEX_SOURCE_DIR) / "examples" / "rc_lowpass.dia", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "part \"basic\" Resistor";
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "part \"nolib\" Resistor");
    std::ofstream(work / "rc.dia", std::ios::binary) << text;
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    const std::string asked =
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"template\":394", 600, e2e::kDiagramPause);
    ASSERT_TRUE(e2e::Contains(asked, "\"1412\":{\"text\":\"Resistor\"")) << asked;
    ASSERT_EQ(program.Ask("key Return"), "ok");
    const std::string shown = e2e::AskUntil([&] { return program.Ask("state"); }, "\"name\":\"C1\"", 600,
                                            e2e::kDiagramPause);
    EXPECT_EQ(Boxes(shown), "\"boxes\":[") << shown;
    EXPECT_TRUE(e2e::Contains(shown, "\"name\":\"C1\"")) << shown;
    EXPECT_EQ(CloseUnsaved(program), 0);
}

// The same stage opened after its text was edited, and the drawing brought
// in step with the text by Synchronize: the parts kept crossed out are told as
// parts whose symbols are missing, which cannot be simulated until a library
// holding them is chosen; none is told as missing from the drawing, and none
// as found in no library after the dialog offered one.
TEST(DiagramCopiesEndToEnd, MissingSymbolsAreToldAsMissingSymbolsNotAsMissingParts)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = folders.Folder("stage");
    for (const auto& entry : fs::directory_iterator(fs::path(MORVEX_SOURCE_DIR) / "examples"))
        if (entry.is_regular_file() && entry.path().extension() != ".lbr")
            fs::copy_file(entry.path(), work / entry.path().filename());
    fs::last_write_time(work / "ce_amplifier.dia", fs::last_write_time(work / "ce_amplifier.prb") - std::chrono::seconds(5));
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "ce_amplifier.dia").string()}));
    for (int asked = 0; asked < 10; ++asked) {
        const std::string state = e2e::AskUntil([&] { return program.Ask("state"); },
                                                "\"template\":394", 100, e2e::kDiagramPause);
        if (!e2e::Contains(state, "\"template\":394"))
            break;
        ASSERT_EQ(program.Ask("press 1418"), "ok");
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 100, e2e::kDiagramPause);
    }
    e2e::WaitForDiagram(program, "\"name\":\"Q1\"");
    // Synchronize, the diagram from its newer text.
    ASSERT_EQ(program.Ask("cmd 6042"), "ok");
    const std::string asked =
        e2e::AskUntil([&] { return program.Ask("state"); }, "\"template\":377", 600, e2e::kDiagramPause);
    ASSERT_TRUE(e2e::Contains(asked, "\"1228\":{\"text\":\"Update Diagram according to Text\",\"enabled\":true,"
                                     "\"checked\":true}"))
        << asked;
    ASSERT_EQ(program.Ask("press 1"), "ok");
    const std::string boxes = Boxes(e2e::AskUntil([&] { return program.Ask("state"); }, "its symbol Divider", 600,
                                                  e2e::kDiagramPause));
    // The divider's symbol, held by a program library, was asked about in
    // the Missing Symbol dialog: the box names only the other two.
    EXPECT_TRUE(e2e::Contains(boxes, "The symbols of 2 parts are missing.")) << boxes;
    EXPECT_TRUE(e2e::Contains(boxes, "cannot be simulated until a library holding their symbols is chosen")) << boxes;
    EXPECT_TRUE(e2e::Contains(boxes, "submodel 'Bias': its symbol Divider is missing from library examples; the part "
                                     "cannot be simulated until a library holding the symbol is chosen"))
        << boxes;
    EXPECT_FALSE(e2e::Contains(boxes, "not found in the diagram")) << boxes;
    EXPECT_FALSE(e2e::Contains(boxes, "nor in any other")) << boxes;
    EXPECT_EQ(CloseUnsaved(program), 0);
}

}  // namespace
