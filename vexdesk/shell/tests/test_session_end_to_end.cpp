// The user's session (the window layout in the store and the automatic copies
// of its documents) belongs to one running vexdesk: a picture run, a second
// start and a start beside a session kept elsewhere leave it alone; and a
// recovery question closed unanswered keeps the copy for the next opening.
// The real program on virtual displays.

#include "EndToEnd.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "utils/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::PutFile;
using vexdesk_e2e::ReadText;

constexpr auto kPause = std::chrono::milliseconds(100);
const std::string kData = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/";

fs::path CopyOf(const fs::path& file)
{
    return file.parent_path() / (file.stem().string() + ".backup" + file.extension().string());
}

void PutCopy(const fs::path& file, const std::string& text)
{
    PutFile(CopyOf(file), text);
    ASSERT_TRUE(vexdesk::autosaverecord::Add(CopyOf(file).string(), file.string()));
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadText(entry.path());
    return files;
}

// The answer of the last recovery question for the file the state lists; -1
// when none was put.
int LastRecoveryAnswer(const std::string& state, const fs::path& file)
{
    const std::size_t at = state.rfind("file\\n" + file.string() + " saved automatically");
    const std::size_t answer = at == std::string::npos ? at : state.find("\"answer\":", at);
    return answer == std::string::npos ? -1 : std::atoi(state.c_str() + answer + 9);
}

// The store's lines from the global layout's sections on.
std::string StoredLayout(const CIsolatedFolders& folders)
{
    std::string layout;
    bool inside = false;
    std::ifstream store(folders.StoreFile());
    for (std::string line; std::getline(store, line);) {
        if (!line.empty() && line[0] == '[')
            inside = line.rfind("[Layout\\Global", 0) == 0;
        if (inside)
            layout += line + "\n";
    }
    return layout;
}

// A problem, a diagram (with its own symbols) and a library in the folder,
// with the texts of copies that change each.
struct Documents {
    fs::path problem;
    fs::path diagram;
    fs::path library;
    std::string problemCopy = "// u\nrecovered\n";
    std::string diagramCopy;
    std::string libraryCopy;
};

Documents PutDocuments(const fs::path& work)
{
    Documents documents;
    documents.problem = work / "u.prb";
    documents.diagram = work / "rc.dia";
    documents.library = work / "Electric.lbr";
    PutFile(documents.problem, "// u\nsaved\n");
    fs::copy_file(kData + "rc_lowpass/rc_lowpass.dia", documents.diagram);
    fs::copy_file(kData + "rc_lowpass/rc.lbr", work / "rc.lbr");
    fs::copy_file(kData + "Electric.lbr", documents.library);
    documents.diagramCopy = ReadText(documents.diagram);
    documents.diagramCopy.replace(documents.diagramCopy.find("Resistor 1000 -1000"), 19, "Resistor 1100 -1000");
    documents.libraryCopy = ReadText(documents.library);
    documents.libraryCopy.replace(documents.libraryCopy.find("desc \"DC motor\""), 15, "desc \"recovered motor\"");
    return documents;
}

// Closes the program, its unsaved changes discarded.
void CloseDiscarding(CChild& program)
{
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// The documented picture command, without a display, in the folder; it
// ends well and writes the About box's picture.
vexdesk_e2e::NoDisplayRun TakeDocumentedPictures(const std::string& folder)
{
    const vexdesk_e2e::NoDisplayRun pictures = vexdesk_e2e::RunWithoutDisplay(
        {"--dialog-screenshots", std::string(MORVEX_SOURCE_DIR) + "/docs/examples/dialog-shots.txt",
         "--screenshot-dir", "build"},
        folder);
    EXPECT_EQ(pictures.code, 0) << pictures.errors;
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "build" / "aboutbox.png")) << pictures.errors;
    return pictures;
}

// A live session: the documents restored from the stored layout, the
// problem with an unsaved line; beside each file a copy as its autosave
// writes it. No problem path when the start failed.
Documents StartLiveSession(CChild& program, const CIsolatedFolders& folders)
{
    const Documents session = PutDocuments(folders.Folder("models"));
    std::string layout = "[Layout\\Global]\n\"Views\"=dword:00000003\n";
    const fs::path views[] = {session.problem, session.diagram, session.library};
    const char* kinds[] = {"Problem", "Diagram", "Library"};
    for (int i = 0; i < 3; ++i)
        layout += "[Layout\\Global\\View" + std::to_string(i) + "]\n\"Path\"=\"" + views[i].string() +
                  "\"\n\"Doc\"=\"" + kinds[i] + "\"\n";
    // No tick of the live session writes the layout or a copy meanwhile.
    PutFile(folders.StoreFile(), "[Settings\\Editor]\n\"AutosaveEnabled\"=dword:00000000\n" + layout);
    if (!vexdesk_e2e::StartVexdesk(program))
        return {};
    AskUntil([&] { return program.Ask("state"); }, "\"title\":\"u.prb\"", 100, kPause);
    EXPECT_EQ(program.Ask("window u.prb"), "ok");
    EXPECT_EQ(program.Ask("type // unsaved\\n"), "ok");
    const std::string typed = AskUntil([&] { return program.Ask("state"); }, "u.prb*", 100, kPause);
    EXPECT_TRUE(Contains(typed, "u.prb*")) << typed;
    // The copies as the live session's timer writes them: written and recorded.
    PutCopy(session.problem, "// unsaved\n// u\nsaved\n");
    PutCopy(session.diagram, session.diagramCopy);
    PutCopy(session.library, session.libraryCopy);
    return session;
}

// The documented picture command, without a display, beside a session with
// unsaved edits whose file another program changed: it restores nothing,
// asks and answers nothing, and every file, copy and the stored layout stay
// byte for byte.
TEST(SessionEndToEnd, APictureRunLeavesALiveSessionsFilesAndCopiesAlone)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild live;
    const Documents session = StartLiveSession(live, folders);
    ASSERT_FALSE(session.problem.empty());
    std::ofstream(session.problem, std::ios::app) << "another program's line\n";
    const fs::path work = session.problem.parent_path();
    const std::map<std::string, std::string> before = Contents(work);
    const std::string layout = StoredLayout(folders);
    ASSERT_TRUE(Contains(layout, "View2")) << layout;

    const std::string run = folders.Folder("run");
    const vexdesk_e2e::NoDisplayRun pictures = TakeDocumentedPictures(run);
    EXPECT_TRUE(fs::is_regular_file(fs::path(run) / "build" / "file-new-filled.png")) << pictures.errors;
    // Not a question was put: standard error holds none.
    EXPECT_FALSE(Contains(pictures.errors, "saved automatically")) << pictures.errors;
    EXPECT_FALSE(Contains(pictures.errors, "Save changes")) << pictures.errors;

    EXPECT_EQ(Contents(work), before);
    EXPECT_EQ(StoredLayout(folders), layout);
    // The session goes on as it was.
    const std::string state = live.Ask("state");
    EXPECT_TRUE(Contains(state, "u.prb*")) << state;
    CloseDiscarding(live);
}

// The windows of a picture run keep their layouts and the installation is
// recorded as at any start, but the user's settings stay byte for byte,
// whatever they hold.
TEST(SessionEndToEnd, APictureRunWritesNoSetting)
{
    CIsolatedFolders folders;
    const std::string stored =
        "[Runtime]\n\"Path\"=\"/elsewhere\"\n\"Version\"=\"1.0\"\n"
        "[Layout\\Dialogs\\Expression]\n\"visibility\"=dword:00000001\n\"position\"=\"[1,2,3,4]\"\n"
        "[Settings\\Editor]\n\"AutosaveEnabled\"=dword:00000001\n";
    PutFile(folders.StoreFile(), stored);
    const std::string run = folders.Folder("run");
    const vexdesk_e2e::NoDisplayRun pictures = TakeDocumentedPictures(run);
    EXPECT_EQ(ReadText(folders.StoreFile()), stored);
}

// A plain start on the display of a running vexdesk hands it a show request
// and ends; one on another display with the same settings starts empty,
// keeps no session (no autosave, no layout written at its close) and offers
// none of the running session's copies, though told to answer No.
TEST(SessionEndToEnd, ASecondStartWithoutANameLeavesTheRunningSessionAlone)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    CChild live;
    const Documents session = StartLiveSession(live, folders);
    ASSERT_FALSE(session.problem.empty());
    const fs::path work = session.problem.parent_path();
    const std::map<std::string, std::string> before = Contents(work);
    const std::string layout = StoredLayout(folders);
    const std::vector<std::string> displays = folders.ServedDisplays();
    ASSERT_EQ(displays.size(), 1u);

    {
        ScopedEnvironment x("DISPLAY", displays[0].c_str());
        ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
        CChild second;
        ASSERT_TRUE(second.Start({VEXDESK_PROGRAM}, work.string(), "answer 7\nanswer 7\nanswer 7\n"));
        EXPECT_EQ(second.Wait(), 0);
    }
    EXPECT_EQ(Contents(work), before);
    const std::string shown = live.Ask("state");
    EXPECT_TRUE(Contains(shown, "u.prb*")) << shown;
    EXPECT_FALSE(Contains(shown, "\"title\":\"u.prb:2")) << shown;

    CChild beside;
    ASSERT_TRUE(beside.Start(vexdesk_e2e::OnVirtualDisplay({VEXDESK_PROGRAM}), work.string(),
                             "answer 7\nanswer 7\nanswer 7\n"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(beside.ReadLine(), "ok");
    const std::string empty = beside.Ask("state");
    EXPECT_TRUE(Contains(empty, "\"windows\":[]")) << empty;
    EXPECT_TRUE(Contains(empty, "\"session\":false,\"autosave\":0")) << empty;
    EXPECT_TRUE(Contains(empty, "\"boxes\":[]")) << empty;
    EXPECT_EQ(beside.Ask("close"), "ok");
    EXPECT_EQ(beside.Wait(), 0);
    EXPECT_EQ(Contents(work), before);
    EXPECT_EQ(StoredLayout(folders), layout);
    EXPECT_EQ(folders.ServedDisplays().size(), 1u);
    CloseDiscarding(live);
}

// Escape or the close of the recovery question answers Cancel (as the box
// does, see the platform's tests): the file opens as saved, the copy stays
// and is offered again at the next opening, where only No deletes it. A
// problem, a diagram and a library.
TEST(SessionEndToEnd, ARecoveryQuestionClosedUnansweredKeepsTheCopy)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const Documents documents = PutDocuments(folders.Folder("models"));
    const struct {
        fs::path file;
        std::string copy;
    } rows[] = {
        {documents.problem, documents.problemCopy},
        {documents.diagram, documents.diagramCopy},
        {documents.library, documents.libraryCopy},
    };

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    // Asks until the file's window is open after its question got the
    // answer; the last state.
    const auto opened = [&program](const fs::path& file, int answer) {
        std::string state;
        for (int i = 0; i < 100; ++i) {
            state = program.Ask("state");
            if (LastRecoveryAnswer(state, file) == answer && !Contains(state, "\"windows\":[]"))
                break;
            std::this_thread::sleep_for(kPause);
        }
        return state;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.string());
        PutCopy(row.file, row.copy);
        const std::string saved = ReadText(row.file);
        // Closed unanswered: opened as saved, the copy kept.
        EXPECT_EQ(program.Ask("answer 2"), "ok");
        EXPECT_EQ(program.Ask("file " + row.file.string()), "ok");
        EXPECT_EQ(program.Ask("cmd 57601"), "ok");
        const std::string kept = opened(row.file, 2);
        EXPECT_EQ(LastRecoveryAnswer(kept, row.file), 2) << kept;
        EXPECT_FALSE(Contains(kept, "*\",\"kind\"")) << "the window holds an unsaved change: " << kept;
        EXPECT_EQ(ReadText(CopyOf(row.file)), row.copy);
        EXPECT_EQ(ReadText(row.file), saved);
        EXPECT_EQ(program.Ask("cmd 57602"), "ok");
        AskUntil([&] { return program.Ask("state"); }, "\"windows\":[]", 100, kPause);
        // The next opening asks again; No deletes the copy.
        EXPECT_EQ(program.Ask("answer 7"), "ok");
        EXPECT_EQ(program.Ask("file " + row.file.string()), "ok");
        EXPECT_EQ(program.Ask("cmd 57601"), "ok");
        const std::string declined = opened(row.file, 7);
        EXPECT_EQ(LastRecoveryAnswer(declined, row.file), 7) << declined;
        EXPECT_FALSE(fs::exists(CopyOf(row.file)));
        EXPECT_EQ(ReadText(row.file), saved);
        EXPECT_EQ(program.Ask("cmd 57602"), "ok");
        AskUntil([&] { return program.Ask("state"); }, "\"windows\":[]", 100, kPause);
    }
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
