// The shipped example drawings in a real vexdesk, as a user copies and edits
// them: a fresh copy opens without a question about changes that are not
// there; every kind of edit is undone and redone, also where parts are bound
// to submodels; saved and run, a drawing lists what it listed before; saved
// into another folder, it reopens there whole.

#include "DiagramEndToEnd.h"
#include "EndToEnd.h"
#include "vexdesk/text/base/AutosaveRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace e2e = vexdesk_e2e;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kExamplePause{100};

std::string ExampleState(e2e::CChild& program, const std::string& part, int tries = 300)
{
    return e2e::AskUntil([&] { return program.Ask("state"); }, part, tries, kExamplePause);
}

// A folder of the name holding a copy of every example file, each text a
// moment newer than its drawing, as a copy by hand may leave them.
fs::path CopyExamples(const e2e::CIsolatedFolders& folders, const std::string& name)
{
    const fs::path work = folders.Folder(name);
    for (const auto& entry : fs::directory_iterator(fs::path(MORVEX_SOURCE_DIR) / "examples"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), work / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(work)) {
        fs::path text = entry.path();
        text.replace_extension(".prb");
        if (entry.path().extension() == ".dia" && fs::exists(text))
            fs::last_write_time(entry.path(), fs::last_write_time(text) - std::chrono::seconds(2));
    }
    return work;
}

// The "boxes" list of a state line: the message boxes shown so far.
std::string ExampleBoxes(const std::string& state)
{
    const std::size_t start = state.find("\"boxes\":[");
    const std::size_t end = state.find("],\"dialogs\":", start);
    return start == std::string::npos || end == std::string::npos ? std::string() : state.substr(start + 9, end - start - 9);
}

// The value of a list field of the diagram state ("partPlaces", "links").
std::string ExampleList(const std::string& diagram, const std::string& name)
{
    std::smatch m;
    return std::regex_search(diagram, m, std::regex("\"" + name + "\":(\\[(\\[[-0-9,]*\\],?)*\\])")) ? m[1].str()
                                                                                                : std::string();
}

// The diagram window's title, with its modified mark.
std::string ExampleDiagramWindow(const std::string& state)
{
    std::smatch m;
    return std::regex_search(state, m, std::regex("\\{\"title\":\"([^\"]*)\",\"kind\":5,")) ? m[1].str()
                                                                                            : std::string();
}

// The drawing as the state shows it, without what an edit does not touch.
std::string ExampleDrawing(const std::string& diagram)
{
    std::string drawing = diagram;
    for (const char* field : {"scrollX", "scrollY", "undoIndex", "undoCount", "selection", "mode"})
        drawing = std::regex_replace(drawing, std::regex(std::string("\"") + field + "\":-?\\d+,?"), "");
    drawing = std::regex_replace(drawing, std::regex("\"currentNode\":(null|\\[[-0-9,]*\\]),?"), "");
    drawing = std::regex_replace(drawing, std::regex("\"modified\":(true|false),?"), "");
    // Grounds take numbers in the drawing shown whenever a text is written
    // from it; the history keeps them unnumbered.
    drawing = std::regex_replace(drawing, std::regex("\"name\":\"GND\\d+\""), "\"name\":\"GND??\"");
    return std::regex_replace(drawing, std::regex("\"title\":\"[^\"]*\"\\}$"), "}");
}

// A press at the diagram point (zoom 0, ten units a pixel), dragged two grid
// steps right and released.
void DragRight(e2e::CChild& program, int x, int y)
{
    const std::string diagram = e2e::DiagramField(program.Ask("state"));
    const int scrollX = e2e::DiagramInt(diagram, "scrollX");
    const int scrollY = e2e::DiagramInt(diagram, "scrollY");
    const auto at = [&](int dx) { return std::to_string((x + dx) / 10 - scrollX) + " " + std::to_string(y / 10 - scrollY); };
    ASSERT_EQ(program.Ask("mouse press " + at(0)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(100)), "ok");
    ASSERT_EQ(program.Ask("mouse move " + at(200)), "ok");
    ASSERT_EQ(program.Ask("mouse release " + at(200)), "ok");
}

// Ctrl+A, R and Ctrl+Z in the common-emitter amplifier, whose transistor,
// divider and sensor are bound to submodels beside it; then Edit > Undo
// after a drag, and Redo of both. The program stays up and each step brings
// its drawing back.
TEST(DiagramExamplesEndToEnd, UndoAndRedoWhereThePartsAreBoundToSubmodels)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = CopyExamples(folders, "undo");
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "ce_amplifier.dia").string()}));
    std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"Q1\"");
    const std::string original = ExampleList(diagram, "partPlaces");
    ASSERT_FALSE(original.empty()) << diagram;
    e2e::Click(program, 5, 5);

    ASSERT_EQ(program.Ask("key Ctrl+A"), "ok");
    ASSERT_EQ(program.Ask("key R"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    const std::string turned = ExampleList(diagram, "partPlaces");
    EXPECT_NE(turned, original) << diagram;
    ASSERT_EQ(program.Ask("key Ctrl+Z"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    ASSERT_FALSE(diagram.empty()) << "vexdesk ended on Undo";
    EXPECT_EQ(ExampleList(diagram, "partPlaces"), original) << diagram;
    EXPECT_EQ(e2e::DiagramInt(diagram, "undoIndex"), 0) << diagram;
    ASSERT_EQ(program.Ask("key Ctrl+Y"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(ExampleList(diagram, "partPlaces"), turned) << diagram;
    ASSERT_EQ(program.Ask("key Ctrl+Z"), "ok");

    // The whole drawing dragged by Q1 two steps right, and Edit > Undo.
    ASSERT_EQ(program.Ask("key Ctrl+A"), "ok");
    DragRight(program, 3250, -2500);
    diagram = e2e::DiagramField(program.Ask("state"));
    const std::string dragged = ExampleList(diagram, "partPlaces");
    EXPECT_NE(dragged, original) << diagram;
    ASSERT_EQ(program.Ask("cmd 57643"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    ASSERT_FALSE(diagram.empty()) << "vexdesk ended on Edit > Undo";
    EXPECT_EQ(ExampleList(diagram, "partPlaces"), original) << diagram;
    ASSERT_EQ(program.Ask("cmd 57644"), "ok");
    diagram = e2e::DiagramField(program.Ask("state"));
    EXPECT_EQ(ExampleList(diagram, "partPlaces"), dragged) << diagram;
    EXPECT_TRUE(e2e::Contains(diagram, "\"markers\":[]")) << diagram;

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// Save As into a new folder, close, open again there: no symbol is asked
// for, none is crossed out, the parts stay on their links, and it runs.
TEST(DiagramExamplesEndToEnd, SavedIntoAnotherFolderTheAmplifierReopensWhole)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = CopyExamples(folders, "save");
    const fs::path saved = folders.Folder("saved");
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program, {(work / "ce_amplifier.dia").string()}));
    const std::string before = e2e::WaitForDiagram(program, "\"name\":\"Q1\"");
    ASSERT_TRUE(e2e::Contains(before, "\"markers\":[]")) << before;

    ASSERT_EQ(program.Ask("file " + (saved / "ce_copy.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57604"), "ok");
    e2e::AskUntil([&] { return fs::exists(saved / "ce_copy.dia") ? std::string("saved") : std::string(); }, "saved",
                  300, kExamplePause);
    e2e::WaitForDiagram(program, "\"title\":\"Problem ce_copy");
    ASSERT_EQ(program.Ask("cmd 57602"), "ok");
    ExampleState(program, "\"windows\":[]");

    ASSERT_EQ(program.Ask("file " + (saved / "ce_copy.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string after = e2e::WaitForDiagram(program, "\"name\":\"Q1\"");
    const std::string state = program.Ask("state");
    EXPECT_EQ(ExampleBoxes(state), "") << state;
    EXPECT_TRUE(e2e::Contains(state, "\"dialogs\":[]")) << state;
    EXPECT_TRUE(e2e::Contains(after, "\"modified\":false")) << after;
    EXPECT_EQ(ExampleDrawing(after), ExampleDrawing(before)) << after;
    EXPECT_TRUE(e2e::Contains(after, "\"name\":\"Bias\",\"value\":\"56k, 12k\",\"symbol\":\"Divider\"")) << after;

    // The run takes the text taken along and the submodels copied with it.
    ASSERT_EQ(program.Ask("cmd 6156"), "ok");
    const std::string ran = ExampleState(program, "{\"title\":\"ce_copy.o\",\"kind\":3");
    EXPECT_TRUE(e2e::Contains(ran, "{\"title\":\"ce_copy.o\",\"kind\":3")) << ran;
    EXPECT_TRUE(e2e::Contains(e2e::ReadText(saved / "ce_copy.o"), "isense")) << e2e::ReadText(saved / "ce_copy.o");

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// Each shipped drawing opened and saved without an edit is the same file,
// byte for byte.
TEST(DiagramExamplesEndToEnd, SavedWithoutAnEditEachDrawingIsTheSameFile)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = CopyExamples(folders, "same");
    std::vector<fs::path> drawings;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.path().extension() == ".dia")
            drawings.push_back(entry.path());
    ASSERT_GE(drawings.size(), 3u);
    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    for (const fs::path& drawing : drawings) {
        const std::string before = e2e::ReadText(drawing);
        ASSERT_EQ(program.Ask("file " + drawing.string()), "ok");
        ASSERT_EQ(program.Ask("cmd 57601"), "ok");
        e2e::WaitForDiagram(program, "\"title\":\"Problem " + drawing.stem().string());
        // Save is disabled while nothing changed: Save As over the file itself.
        ASSERT_EQ(program.Ask("file " + drawing.string()), "ok");
        ASSERT_EQ(program.Ask("answer 6"), "ok");
        ASSERT_EQ(program.Ask("cmd 57604"), "ok");
        ASSERT_EQ(program.Ask("cmd 57602"), "ok");
        ExampleState(program, "\"windows\":[]");
        EXPECT_EQ(e2e::ReadText(drawing), before) << drawing;
    }

    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// A copy left by a crash after one value edit, written with every tag on
// the 20 grid and the links in another order (as an older program wrote
// it): the recovery question names that value alone.
TEST(DiagramExamplesEndToEnd, TheRecoveryQuestionAfterOneValueEditNamesThatValueAlone)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    e2e::CIsolatedFolders folders;
    const fs::path work = CopyExamples(folders, "recover");
    std::istringstream lines(e2e::ReadText(work / "ce_amplifier.dia"));
    std::vector<std::string> links;
    std::string copy;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("connector ", 0) == 0) {
            links.insert(links.begin(), line);
            continue;
        }
        // A part's two tags end its line: text, visibility, offset x and y.
        std::smatch tags;
        static const std::regex both("^(.*) (\"[^\"]*\") ([01]) (-?\\d+) (-?\\d+) (\"[^\"]*\") ([01]) (-?\\d+) (-?\\d+)$");
        if (line.rfind("part ", 0) == 0 && std::regex_match(line, tags, both)) {
            const auto snap = [](const std::string& number) {
                const int value = std::stoi(number);
                const int step = (std::abs(value) + 10) / 20 * 20;
                return std::to_string(value < 0 ? -step : step);
            };
            line = tags[1].str() + " " + tags[2].str() + " " + tags[3].str() + " " + snap(tags[4]) + " " +
                   snap(tags[5]) + " " + tags[6].str() + " " + tags[7].str() + " " + snap(tags[8]) + " " +
                   snap(tags[9]);
        }
        if (line.find("\"Rc\"") != std::string::npos)
            line.replace(line.find("\"4.7k\""), 6, "\"5.6k\"");
        copy += line + "\n";
    }
    for (const std::string& link : links)
        copy += link + "\n";
    {
        std::ofstream(work / "ce_amplifier.backup.dia", std::ios::binary) << copy;
    }
    // As a crashed session's timer leaves it: written and recorded.
    ASSERT_TRUE(vexdesk::autosaverecord::Add((work / "ce_amplifier.backup.dia").string(),
                                             (work / "ce_amplifier.dia").string()));
    const std::string saved = e2e::ReadText(work / "ce_amplifier.dia");

    e2e::CChild program;
    ASSERT_TRUE(e2e::StartVexdesk(program));
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("file " + (work / "ce_amplifier.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57601"), "ok");
    const std::string change = "Recovering it changes the diagram: 1 part changed:\\n~ part Rc (Resistor) changed: "
                               "value \\\"4.7k\\\" to \\\"5.6k\\\"";
    const std::string state = ExampleState(program, change);
    EXPECT_TRUE(e2e::Contains(state, change)) << state;
    EXPECT_EQ(e2e::ReadText(work / "ce_amplifier.dia"), saved);
    ASSERT_EQ(program.Ask("answer 7"), "ok");
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
}

// The listing without what differs from run to run: times and dates.
std::string ExampleFigures(const std::string& listing)
{
    std::string figures;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
        if (!e2e::Contains(line, "Program MORVEX") && !e2e::Contains(line, "seconds used"))
            figures += line + "\n";
    return figures;
}

// The listing of the example's own text, run by the solver in a folder of
// its own.
std::string ExampleReferenceListing(const e2e::CIsolatedFolders& folders, const std::string& name)
{
    const fs::path reference = CopyExamples(folders, name + "-reference");
    e2e::CChild solver;
    const std::string program = (fs::path(VEXDESK_PROGRAM).parent_path() / "solver").string();
    if (!solver.Start(e2e::OnVirtualDisplay({program, (reference / (name + ".prb")).string(), "--hidden"})) ||
        solver.Wait(120000) != 0)
        return {};
    return e2e::ReadText(reference / (name + ".o"));
}

// Each shipped drawing, in a copy of its own: it opens without a question
// about changes; a part placed, a link drawn, a node label set, a value
// edited, a part moved, turned, mirrored and deleted, each one step that
// Undo takes back and Redo brings again; all undone, saved and run, it lists
// what its own text lists.
TEST(DiagramExamplesEndToEnd, EveryEditOfEveryShippedDrawingIsUndoneRedoneSavedAndRun)
{
    if (!e2e::HaveVirtualDisplay())
        GTEST_SKIP() << e2e::kNoVirtualDisplay;
    struct Example {
        const char* name;
        const char* part;  // edited, moved, turned, mirrored and deleted
        int x;
        int y;
        const char* value;
        int freeX;  // an empty spot inside the drawing
        int freeY;
    };
    const Example examples[] = {
        {"rc_lowpass", "R1", 1000, -1000, "2k", 1000, 300},
        {"rc_filter_ac", "R2", 5000, -1000, "2k", 1000, 300},
        {"ce_amplifier", "Rc", 3300, -3400, "3.3k", 5500, -3600},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        e2e::CIsolatedFolders folders;
        const fs::path work = CopyExamples(folders, example.name);
        const std::string name = example.name;
        e2e::CChild program;
        ASSERT_TRUE(e2e::StartVexdesk(program, {(work / (name + ".dia")).string()}));
        std::string diagram = e2e::WaitForDiagram(program, "\"name\":\"" + std::string(example.part) + "\"");
        const std::string window = ExampleDiagramWindow(program.Ask("state"));
        ASSERT_FALSE(window.empty());
        // In front, the drawing takes in its newer text: the copy's text is
        // the drawing's own, so nothing changes and nothing is asked.
        ASSERT_EQ(program.Ask("window " + window), "ok");
        e2e::Click(program, 5, 5);
        std::string state = program.Ask("state");
        EXPECT_EQ(ExampleBoxes(state), "") << state;
        EXPECT_TRUE(e2e::Contains(state, "\"dialogs\":[]")) << state;

        diagram = e2e::DiagramField(program.Ask("state"));
        ASSERT_EQ(e2e::DiagramInt(diagram, "undoIndex"), 0) << diagram;
        std::vector<std::string> drawings = {ExampleDrawing(diagram)};
        const e2e::DiagramClicks at(program);
        const auto step = [&](const char* what) {
            diagram = e2e::DiagramField(program.Ask("state"));
            EXPECT_EQ(e2e::DiagramInt(diagram, "undoIndex"), static_cast<int>(drawings.size())) << what << diagram;
            EXPECT_NE(ExampleDrawing(diagram), drawings.back()) << what;
            drawings.push_back(ExampleDrawing(diagram));
        };
        // Place, a link below it, a node label on the link.
        ASSERT_EQ(program.Ask("cmd 6138"), "ok");
        ASSERT_EQ(program.Ask("place basic Resistor"), "ok");
        at(example.freeX, example.freeY);
        ASSERT_EQ(program.Ask("cmd 6039"), "ok");
        step("place");
        at.Links({{{example.freeX - 600, example.freeY + 300}, {example.freeX + 600, example.freeY + 300}}});
        ASSERT_EQ(program.Ask("cmd 6039"), "ok");
        step("link");
        ASSERT_EQ(program.Ask("cmd 6137"), "ok");
        at(example.freeX, example.freeY + 300);
        ASSERT_EQ(program.Ask("cmd 6039"), "ok");
        step("label");
        // A value, in the part's dialog.
        at(example.x, example.y);
        ASSERT_EQ(program.Ask("cmd 6019"), "ok");
        ExampleState(program, "\"template\":307");
        ASSERT_EQ(program.Ask("set 1150 " + std::string(example.value)), "ok");
        ASSERT_EQ(program.Ask("press 1"), "ok");
        ExampleState(program, "\"dialogs\":[]");
        step("value");
        EXPECT_TRUE(e2e::Contains(diagram, "\"value\":\"" + std::string(example.value) + "\"")) << diagram;
        // The part, still selected, moved, turned, mirrored and deleted.
        DragRight(program, example.x, example.y);
        step("move");
        ASSERT_EQ(program.Ask("key R"), "ok");
        step("turn");
        ASSERT_EQ(program.Ask("key X"), "ok");
        step("mirror");
        ASSERT_EQ(program.Ask("key Delete"), "ok");
        step("delete");
        EXPECT_FALSE(e2e::Contains(diagram, "\"name\":\"" + std::string(example.part) + "\"")) << diagram;
        EXPECT_EQ(ExampleBoxes(program.Ask("state")), "");

        // Each step undone, redone, and undone again.
        const int last = static_cast<int>(drawings.size()) - 1;
        for (int k = last - 1; k >= 0; --k) {
            ASSERT_EQ(program.Ask("key Ctrl+Z"), "ok");
            diagram = e2e::DiagramField(program.Ask("state"));
            ASSERT_FALSE(diagram.empty()) << "vexdesk ended on Undo to step " << k;
            EXPECT_EQ(ExampleDrawing(diagram), drawings[static_cast<std::size_t>(k)]) << "undo to " << k;
        }
        for (int k = 1; k <= last; ++k) {
            ASSERT_EQ(program.Ask("key Ctrl+Y"), "ok");
            diagram = e2e::DiagramField(program.Ask("state"));
            EXPECT_EQ(ExampleDrawing(diagram), drawings[static_cast<std::size_t>(k)]) << "redo to " << k;
        }
        for (int k = last - 1; k >= 0; --k)
            ASSERT_EQ(program.Ask("cmd 57643"), "ok");
        diagram = e2e::DiagramField(program.Ask("state"));
        EXPECT_EQ(ExampleDrawing(diagram), drawings.front());

        // Back at the file's state, the drawing is clean again. Saved under a
        // new name, with its text taken along, and run: the listing of the
        // example's own text.
        EXPECT_TRUE(e2e::Contains(diagram, "\"modified\":false")) << diagram;
        ASSERT_EQ(program.Ask("file " + (work / (name + "_saved.dia")).string()), "ok");
        ASSERT_EQ(program.Ask("cmd 57604"), "ok");
        diagram = e2e::WaitForDiagram(program, "\"title\":\"Problem " + name + "_saved");
        EXPECT_TRUE(fs::exists(work / (name + "_saved.prb")));
        ASSERT_EQ(program.Ask("cmd 6156"), "ok");
        ExampleState(program, "{\"title\":\"" + name + "_saved.o\",\"kind\":3");
        const std::string listing = ExampleFigures(e2e::AskUntil(
            [&] { return e2e::ReadText(work / (name + "_saved.o")); }, "exited", 300, kExamplePause));
        const std::string reference = ExampleFigures(ExampleReferenceListing(folders, name));
        EXPECT_TRUE(e2e::Contains(reference, "Statistics")) << reference;
        EXPECT_EQ(listing, reference);
        EXPECT_EQ(ExampleBoxes(program.Ask("state")), "");

        ASSERT_EQ(program.Ask("answer 7"), "ok");
        ASSERT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0) << "vexdesk ended badly";
    }
}

}  // namespace
