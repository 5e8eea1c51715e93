// Texts, diagrams and symbol libraries that another program changed on disk: the
// window asks when vexdesk is active again, keeps its version when told so,
// and a save then asks before replacing the other program's file. The
// questions that could throw work away default to the answer that keeps it.

#include "DiagramEndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace changed_on_disk_e2e {
namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;

constexpr auto kPause = std::chrono::milliseconds(50);

// Message box styles as the state lists them: Yes/No with a question mark,
// and the same with No as the default.
constexpr int kYesDefault = 36;
constexpr int kNoDefault = 292;

// Written as another program would, with a time later than anything the
// program read, whatever the clock's resolution.
void Rewrite(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
}

std::string FrameTitle(const std::string& state)
{
    const std::string key = "{\"title\":\"";
    if (state.rfind(key, 0) != 0)
        return {};
    return state.substr(key.size(), state.find('"', key.size()) - key.size());
}

// The user goes to another window (the help window) and comes back to the
// frame with a click, which is when vexdesk checks its files.
void LeaveAndComeBack(CChild& program)
{
    ASSERT_EQ(program.Ask("cmd 6091"), "ok");
    ASSERT_TRUE(Contains(AskUntil([&] { return program.Ask("state"); }, "\"frameActive\":false", 1500, kPause),
                         "\"frameActive\":false"));
    std::string state;
    for (int tries = 0; tries < 1500; ++tries) {
        state = program.Ask("state");
        if (Contains(state, "\"frameActive\":true"))
            break;
        program.Ask("window " + FrameTitle(state));
        std::this_thread::sleep_for(kPause);
    }
    ASSERT_TRUE(Contains(state, "\"frameActive\":true")) << state;
}

// The message boxes of a state answer that hold the text.
int Asked(const std::string& state, const std::string& text)
{
    int count = 0;
    for (std::size_t at = state.find(text); at != std::string::npos; at = state.find(text, at + 1))
        ++count;
    return count;
}

std::string Box(const std::string& text, int style, int answer)
{
    return "{\"text\":\"" + text + "\",\"style\":" + std::to_string(style) + ",\"answer\":" + std::to_string(answer) +
           "}";
}

std::string Reload(const std::string& name, const std::string& edits)
{
    return "File '" + name + "' has been modified outside Morvex Shell. Do you want to reload it?" + edits;
}

std::string Replace(const std::string& name)
{
    return "File '" + name +
           "' has been modified outside Morvex Shell since it was read here.\\n\\nYes replaces it with this "
           "window's version, and the other changes are lost. No leaves the file as it is and saves nothing.";
}

std::string WithoutLine(std::string text, const std::string& start)
{
    const std::size_t at = text.find(start);
    return at == std::string::npos ? text : text.erase(at, text.find('\n', at) + 1 - at);
}

TEST(ChangedOnDiskEndToEnd, ADiagramIsAskedForOnComingBackAndNeverOverwrittenUnasked)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = vexdesk_e2e::CopyRcDiagram(folders, "models");
    const fs::path path = work / "rc.dia";
    const std::string original = ReadText(path);
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {path.string()}));
    ASSERT_TRUE(Contains(vexdesk_e2e::WaitForDiagram(program, "\"name\":\"C1\""), "\"name\":\"C1\""));

    // Without edits: asked with Yes as the default, the file is read again
    // as a step Undo can take back.
    Rewrite(path, WithoutLine(original, "part \"rc\" Capacitor"));
    LeaveAndComeBack(program);
    std::string state = program.Ask("state");
    EXPECT_TRUE(Contains(state, Box(Reload("rc.dia", ""), kYesDefault, 6))) << state;
    std::string diagram = vexdesk_e2e::DiagramField(state);
    EXPECT_FALSE(Contains(diagram, "\"name\":\"C1\"")) << diagram;
    EXPECT_TRUE(Contains(diagram, "\"name\":\"R1\"")) << diagram;
    EXPECT_TRUE(Contains(diagram, "\"undoIndex\":1,\"undoCount\":2,\"modified\":false")) << diagram;

    // With edits: No is the default and keeps the window's drawing; coming
    // back again asks nothing more about the same change.
    vexdesk_e2e::Click(program, 5, 5);
    ASSERT_EQ(program.Ask("key Ctrl+A"), "ok");
    ASSERT_EQ(program.Ask("key Delete"), "ok");
    ASSERT_TRUE(Contains(vexdesk_e2e::WaitForDiagram(program, "\"parts\":[]"), "\"modified\":true"));
    Rewrite(path, original);
    LeaveAndComeBack(program);
    const std::string edited = Reload("rc.dia", " Your unsaved changes are replaced; Undo brings them back.");
    state = program.Ask("state");
    EXPECT_TRUE(Contains(state, Box(edited, kNoDefault, 7))) << state;
    EXPECT_TRUE(Contains(vexdesk_e2e::DiagramField(state), "\"parts\":[]")) << state;
    LeaveAndComeBack(program);
    EXPECT_EQ(Asked(program.Ask("state"), "Do you want to reload it?"), 2);

    // Save asks before replacing the other program's file, No by default.
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    state = AskUntil([&] { return program.Ask("state"); }, "since it was read here", 600, kPause);
    EXPECT_TRUE(Contains(state, Box(Replace("rc.dia"), kNoDefault, 7))) << state;
    EXPECT_EQ(ReadText(path), original);
    EXPECT_TRUE(Contains(vexdesk_e2e::DiagramField(program.Ask("state")), "\"modified\":true"));

    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    ASSERT_TRUE(Contains(vexdesk_e2e::WaitForDiagram(program, "\"modified\":false"), "\"parts\":[]"));
    EXPECT_FALSE(Contains(ReadText(path), "part "));
    // Saved, the file is the window's again: nothing to ask.
    LeaveAndComeBack(program);
    EXPECT_EQ(Asked(program.Ask("state"), "Do you want to reload it?"), 2);

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A text whose reload was declined: Save asks as for a diagram, No by default.
TEST(ChangedOnDiskEndToEnd, ATextWhoseReloadWasDeclinedIsNeverOverwrittenUnasked)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path path = fs::path(folders.Folder("models")) / "kept.prb";
    std::ofstream(path) << "// first\n";
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {path.string()}));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
    EXPECT_EQ(program.Ask("type // typed\\n"), "ok");
    Rewrite(path, "// theirs\n");
    LeaveAndComeBack(program);
    const std::string edited = Reload("kept.prb", " Your unsaved changes are replaced; Undo brings them back.");
    std::string state = program.Ask("state");
    EXPECT_TRUE(Contains(state, Box(edited, kNoDefault, 7))) << state;

    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    state = AskUntil([&] { return program.Ask("state"); }, "since it was read here", 600, kPause);
    EXPECT_TRUE(Contains(state, Box(Replace("kept.prb"), kNoDefault, 7))) << state;
    EXPECT_EQ(ReadText(path), "// theirs\n");

    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    const std::string saved = AskUntil([&] { return ReadText(path); }, "// typed", 600, kPause);
    EXPECT_TRUE(Contains(saved, "// typed")) << saved;
    EXPECT_EQ(Asked(program.Ask("state"), "since it was read here"), 2);

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

std::string LibraryField(const std::string& state)
{
    std::smatch m;
    return std::regex_search(state, m, std::regex(R"("library":(\{[^}]*\}|null))")) ? m[1].str() : std::string();
}

TEST(ChangedOnDiskEndToEnd, ASymbolLibraryIsAskedForOnComingBackAndNeverOverwrittenUnasked)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = vexdesk_e2e::CopyRcDiagram(folders, "models");
    const fs::path path = work / "rc.lbr";
    const std::string original = ReadText(path);
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {path.string()}));
    const std::string four = "\"symbols\":[\"Source\",\"Resistor\",\"Capacitor\",\"Ground\"]";
    ASSERT_TRUE(Contains(LibraryField(AskUntil([&] { return program.Ask("state"); }, four, 600, kPause)), four));

    // Without edits: read again, Yes by default.
    Rewrite(path, original + "\nsymbol Spare\nborder -100 -100 200 200\n");
    LeaveAndComeBack(program);
    std::string state = program.Ask("state");
    EXPECT_TRUE(Contains(state, Box(Reload("rc.lbr", ""), kYesDefault, 6))) << state;
    const std::string five = "\"symbols\":[\"Source\",\"Resistor\",\"Capacitor\",\"Ground\",\"Spare\"]";
    EXPECT_TRUE(Contains(LibraryField(state), five)) << state;
    EXPECT_TRUE(Contains(LibraryField(state), "\"modified\":false")) << state;

    // With a symbol duplicated in the window: No by default, the window's
    // symbols stay, and the question says what Yes would do to the edits.
    ASSERT_EQ(program.Ask("focuspane overview"), "ok");
    ASSERT_EQ(program.Ask("cmd 6034"), "ok");
    ASSERT_TRUE(Contains(LibraryField(AskUntil([&] { return program.Ask("state"); }, "\"modified\":true", 600, kPause)),
                         "\"modified\":true"));
    const std::string added = LibraryField(program.Ask("state"));
    Rewrite(path, original);
    LeaveAndComeBack(program);
    state = program.Ask("state");
    EXPECT_TRUE(
        Contains(state, Box(Reload("rc.lbr", " Your unsaved changes are lost, and so is Undo."), kNoDefault, 7)))
        << state;
    EXPECT_EQ(LibraryField(state).substr(0, 120), added.substr(0, 120));

    // Save asks first; No leaves the other program's file.
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    state = AskUntil([&] { return program.Ask("state"); }, "since it was read here", 600, kPause);
    EXPECT_TRUE(Contains(state, Box(Replace("rc.lbr"), kNoDefault, 7))) << state;
    EXPECT_EQ(ReadText(path), original);
    ASSERT_EQ(program.Ask("answer 6"), "ok");
    ASSERT_EQ(program.Ask("cmd 57603"), "ok");
    EXPECT_TRUE(Contains(LibraryField(AskUntil([&] { return program.Ask("state"); }, "\"modified\":false", 600, kPause)),
                         "\"modified\":false"));
    EXPECT_TRUE(Contains(ReadText(path), "symbol Spare"));

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// Save As into a folder whose library lacks symbols the drawing uses: the
// question names them, and Enter saves nothing.
TEST(ChangedOnDiskEndToEnd, SaveAsBesideOtherVersionsNamesWhatChangesAndSavesNothingByDefault)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = vexdesk_e2e::CopyRcDiagram(folders, "models");
    const fs::path other = folders.Folder("other");
    const std::string library = ReadText(work / "rc.lbr");
    // The other folder's rc.lbr: the source and the resistor only.
    std::ofstream(other / "rc.lbr", std::ios::binary) << library.substr(0, library.find("symbol Capacitor"));
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "rc.dia").string()}));
    ASSERT_TRUE(Contains(vexdesk_e2e::WaitForDiagram(program, "\"name\":\"C1\""), "\"name\":\"C1\""));

    ASSERT_EQ(program.Ask("file " + (other / "rc.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57604"), "ok");
    const std::string state =
        AskUntil([&] { return program.Ask("state"); }, "holds other versions of files it uses", 600, kPause);
    const std::string question =
        "The folder the diagram is saved to holds other versions of files it uses:\\n" + (other / "rc.lbr").string() +
        "\\n    symbols missing there: Capacitor, Ground\\n\\nYes saves the diagram there and leaves those files as "
        "they are: the diagram saved there takes its symbols and submodels from them, and the parts whose symbols "
        "are missing lose them, so that it cannot be run.\\nNo saves nothing, and the diagram stays whole where it "
        "is.";
    EXPECT_TRUE(Contains(state, Box(question, kNoDefault, 7))) << state;
    EXPECT_FALSE(fs::exists(other / "rc.dia"));
    EXPECT_EQ(ReadText(other / "rc.lbr"), library.substr(0, library.find("symbol Capacitor")));

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A drawing whose parts stand for submodels, saved beside another version of
// their file and of its library: the question names the submodel and the
// symbol, and Enter saves nothing.
TEST(ChangedOnDiskEndToEnd, SaveAsBesideOtherVersionsNamesTheSubmodelsTakenFromThem)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    const fs::path examples = fs::path(MORVEX_SOURCE_DIR) / "examples";
    for (const auto& entry : fs::directory_iterator(examples))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), work / entry.path().filename());
    fs::last_write_time(work / "ce_amplifier.dia",
                        fs::last_write_time(work / "ce_amplifier.prb") - std::chrono::seconds(2));
    const fs::path other = folders.Folder("other");
    const std::string divider = ReadText(work / "divider.mod") + "// another version\n";
    std::ofstream(other / "divider.mod", std::ios::binary) << divider;
    const std::string library = WithoutLine(ReadText(work / "examples.lbr"), "symbol Divider");
    std::ofstream(other / "examples.lbr", std::ios::binary) << library;

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "ce_amplifier.dia").string()}));
    ASSERT_TRUE(Contains(vexdesk_e2e::WaitForDiagram(program, "\"name\":\"Q1\""), "\"name\":\"Q1\""));
    ASSERT_EQ(program.Ask("file " + (other / "ce_amplifier.dia").string()), "ok");
    ASSERT_EQ(program.Ask("cmd 57604"), "ok");
    const std::string state =
        AskUntil([&] { return program.Ask("state"); }, "holds other versions of files it uses", 600, kPause);
    for (const std::string& part :
         {(other / "examples.lbr").string() + "\\n    symbols missing there: Divider\\n",
          (other / "divider.mod").string() + "\\n    submodels taken from it there: ",
          std::string("so that it cannot be run.\\nNo saves nothing"), std::string("\"style\":292,\"answer\":7")})
        EXPECT_TRUE(Contains(state, part)) << part << "\n" << state;
    EXPECT_FALSE(fs::exists(other / "ce_amplifier.dia"));
    EXPECT_EQ(ReadText(other / "divider.mod"), divider);

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// Open on an example whose copy the user changed: Enter keeps the changes.
TEST(ChangedOnDiskEndToEnd, OpeningAnExampleAgainKeepsTheEditedCopyByDefault)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const std::string data = folders.DataFolder();
    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    ASSERT_EQ(program.Ask("tcard 0 rc_lowpass"), "ok");
    AskUntil([&] { return program.Ask("state"); }, "Problem rc_lowpass", 600, kPause);
    ASSERT_TRUE(fs::exists(data + "/rc_lowpass.prb"));
    const std::string edited = ReadText(data + "/rc_lowpass.prb") + "// my own note\n";
    std::ofstream(data + "/rc_lowpass.prb", std::ios::binary) << edited;

    ASSERT_EQ(program.Ask("tcard 0 rc_lowpass"), "ok");
    const std::string state = AskUntil([&] { return program.Ask("state"); }, "A copy of the problem", 600, kPause);
    const std::string question = "A copy of the problem text file already exists in your working\\nfolder:\\n" + data +
                                 "/rc_lowpass.dia\\n" + data +
                                 "/rc_lowpass.prb\\n\\nYes replaces your copy by the example as shipped: the changes "
                                 "you made to it are lost.\\nNo leaves your copy as it is and opens nothing.";
    EXPECT_TRUE(Contains(state, Box(question, kNoDefault, 7))) << state;
    EXPECT_EQ(ReadText(data + "/rc_lowpass.prb"), edited);

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
}  // namespace changed_on_disk_e2e
