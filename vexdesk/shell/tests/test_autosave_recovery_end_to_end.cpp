// After a crash, opening the file again in any way offers the automatic copy
// it left; taking it is an unsaved edit and the file stays as saved until the
// user saves. In the real program on a virtual display.

#include "EndToEnd.h"
#include "utils/HandOver.h"
#include "vexdesk/text/base/AutosaveRecord.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
// With vexdesk_e2e::kPatientTries, a wait that ends early only on a fault.
constexpr auto kPatientPause = std::chrono::milliseconds(50);

void Put(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

bool WaitForFile(const fs::path& path)
{
    for (int i = 0; i < 1200; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(kPause);
    }
    return false;
}

// A diagram with its library beside it, and a library of its own.
void PutDrawings(const fs::path& work)
{
    const std::string fixture = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/";
    fs::copy_file(fixture + "rc_lowpass/rc_lowpass.dia", work / "rc.dia");
    fs::copy_file(fixture + "rc_lowpass/rc.lbr", work / "rc.lbr");
    fs::copy_file(fixture + "Electric.lbr", work / "Electric.lbr");
}

// The name of the file's automatic copy beside it.
fs::path CopyOf(const fs::path& file)
{
    return file.parent_path() / (file.stem().string() + ".backup" + file.extension().string());
}

// The Save item of the File menu: the window's document unsaved or not.
std::string SaveItem(bool enabled)
{
    return std::string("{\"id\":57603,\"text\":\"&Save\\tCtrl+S\",\"enabled\":") + (enabled ? "true" : "false");
}

std::string Question(const fs::path& file)
{
    return "There is a version of the file\\n" + file.string() +
           " saved automatically.\\nDo you want to recover this version?\\n\\n";
}

// Typed, autosaved, killed, started again on the file: the copy is offered,
// Yes by default; taken, it is an unsaved edit that Undo takes back, and only
// Save writes the file and ends the copy.
TEST(AutosaveRecoveryEndToEnd, ACrashedSessionsCopyIsOfferedWhenTheFileIsOpenedByName)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    // The shortest period the setting allows.
    Put(folders.StoreFile(), "[Settings\\Editor]\n\"AutosaveEnabled\"=dword:00000001\n"
                             "\"AutosaveFreq\"=dword:00000014\n");
    const fs::path work = folders.Folder("models");
    const fs::path problem = work / "u.prb";
    const fs::path copy = work / "u.backup.prb";
    Put(problem, "// u\n");
    {
        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
        ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
        EXPECT_EQ(program.Ask("window u.prb"), "ok");
        EXPECT_EQ(program.Ask("type // typed\\n"), "ok");
        ASSERT_TRUE(WaitForFile(copy));
        // The copy is on disk before the record names it: killed in between,
        // no start would offer it.
        const std::string record = std::string(std::getenv("XDG_DATA_HOME")) + "/QOR/autosave/copies";
        for (int i = 0; i < 1200 && !Contains(ReadText(record), copy.string()); ++i)
            std::this_thread::sleep_for(kPause);
        ASSERT_TRUE(Contains(ReadText(record), copy.string())) << ReadText(record);
        ASSERT_TRUE(vexdesk_e2e::KillVexdesk(program));
        program.Wait();
    }
    ASSERT_EQ(ReadText(problem), "// u\n");
    ASSERT_TRUE(Contains(ReadText(copy), "// typed"));

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    const std::string state = AskUntil([&] { return program.Ask("state"); }, "u.prb*", 100, kPause);
    EXPECT_TRUE(Contains(state, "{\"text\":\"" + Question(problem) +
                                    "Recovering it adds 1 line after line 0 of the file:\\n+ // typed\\n\\n"
                                    "The copy was saved at "))
        << state;
    EXPECT_TRUE(Contains(state, "No deletes the copy.\",\"style\":36,\"answer\":6}")) << state;
    EXPECT_EQ(program.Ask("doctext"), "\"// typed\\r\\n// u\\r\\n\"");
    EXPECT_EQ(ReadText(problem), "// u\n");
    EXPECT_TRUE(fs::exists(copy));

    EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
    ASSERT_TRUE(vexdesk_e2e::WaitForActiveFrame(program));
    EXPECT_EQ(program.Ask("syskey Ctrl+Z"), "ok");
    EXPECT_EQ(AskUntil([&] { return program.Ask("doctext"); }, "\"// u\\r\\n\"", 50, kPause), "\"// u\\r\\n\"");
    EXPECT_TRUE(fs::exists(copy));
    // Undone, the window shows the file as saved and Save is off.
    const auto askState = [&program] { return program.Ask("state"); };
    const std::string undone = AskUntil(askState, "\"title\":\"u.prb\"", vexdesk_e2e::kPatientTries, kPatientPause);
    ASSERT_TRUE(Contains(undone, "\"title\":\"u.prb\"")) << undone;
    EXPECT_TRUE(Contains(undone, SaveItem(false))) << undone;
    // Redo and Save typed at once, before the program is idle again: the
    // save is written when the key's answer comes.
    program.Send("syskey Ctrl+Y");
    program.Send("syskey Ctrl+S");
    EXPECT_EQ(program.ReadLine(), "ok");
    EXPECT_EQ(program.ReadLine(), "ok");
    EXPECT_EQ(ReadText(problem), "// typed\n// u\n");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(program.Ask("doctext"), "\"// typed\\r\\n// u\\r\\n\"");
    const std::string saved = AskUntil(askState, "\"title\":\"u.prb\"", vexdesk_e2e::kPatientTries, kPatientPause);
    EXPECT_TRUE(Contains(saved, "\"title\":\"u.prb\"")) << saved;
    EXPECT_TRUE(Contains(saved, SaveItem(false))) << saved;
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// Every other way of opening and every kind of document the timer copies,
// each with the copy a crash left: a start naming the file, a second start
// handing it over, File > Open and the recent files; problems, submodels,
// diagrams, symbol libraries and LaTeX texts. Taken, the file is as saved
// and the copy stays for the window's edit; declined, the copy goes.
TEST(AutosaveRecoveryEndToEnd, EveryWayOfOpeningOffersTheCopyOfEveryKind)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    PutDrawings(work);
    Put(work / "start.prb", "// start\nsaved\n");
    Put(work / "sub.mod", "// sub\nsaved\n");
    Put(work / "report.tex", "\\documentclass{article}\nsaved\n");
    const std::string diagram = ReadText(work / "rc.dia");
    const std::string library = ReadText(work / "Electric.lbr");

    struct Row {
        std::string way;
        fs::path file;
        std::string copy;
        int answer;
        std::string change;
    };
    std::string movedDiagram = diagram;
    movedDiagram.replace(movedDiagram.find("Resistor 1000 -1000"), 19, "Resistor 1100 -1000");
    std::string changedLibrary = library;
    changedLibrary.replace(changedLibrary.find("desc \"DC motor\""), 15, "desc \"recovered motor\"");
    // The start's question comes before any answer can be queued: its
    // default answers it. The library is the most recent file when its row
    // comes.
    const Row rows[] = {
        {"start", work / "start.prb", "// start\nrecovered\n", 6,
         "Recovering it replaces line 2 of the file by 1 line:\\n- saved\\n+ recovered"},
        {"recent", work / "Electric.lbr", changedLibrary, 6,
         "Recovering it changes the library: 1 symbol changed:\\n~ symbol Motor changed"},
        {"hand-over", work / "sub.mod", "// sub\nrecovered\n", 6,
         "Recovering it replaces line 2 of the file by 1 line:\\n- saved\\n+ recovered"},
        {"open", work / "rc.dia", movedDiagram, 6,
         "Recovering it changes the diagram: 1 part moved:\\n~ part R1 (Resistor) moved from 1000 -1000 to "
         "1100 -1000"},
        {"open", work / "report.tex", "\\documentclass{article}\nrecovered\n", 7,
         "Recovering it replaces line 2 of the file by 1 line:\\n- saved\\n+ recovered"},
    };
    // Each copy as a crashed session's timer left it: written and recorded.
    const auto putCopy = [](const fs::path& file, const std::string& text) {
        Put(CopyOf(file), text);
        ASSERT_TRUE(vexdesk::autosaverecord::Add(CopyOf(file).string(), file.string()));
    };
    for (const Row& row : rows) {
        if (row.way != "recent")
            putCopy(row.file, row.copy);
    }

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {(work / "start.prb").string()}));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    // The library enters the recent files before its copy is there.
    EXPECT_EQ(program.Ask("file " + (work / "Electric.lbr").string()), "ok");
    EXPECT_EQ(program.Ask("cmd 57601"), "ok");
    AskUntil([&] { return program.Ask("state"); }, "\"text\":\"&1 Electric.lbr\"", 100, kPause);
    EXPECT_EQ(program.Ask("window Electric.lbr"), "ok");
    EXPECT_EQ(program.Ask("cmd 57602"), "ok");
    // The active window's file goes to the top of the list when the program
    // is idle: the library is second once the problem's window is active
    // again, and stays there.
    AskUntil([&] { return program.Ask("state"); }, "\"text\":\"&2 Electric.lbr\"", 100, kPause);
    putCopy(work / "Electric.lbr", changedLibrary);
    const std::string socket = folders.SocketPath();
    ASSERT_FALSE(socket.empty());

    std::size_t asked = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.string());
        const std::string before = ReadText(row.file);
        if (row.way != "start") {
            EXPECT_EQ(program.Ask("answer " + std::to_string(row.answer)), "ok");
        }
        if (row.way == "hand-over") {
            EXPECT_EQ(utils::ExchangeHandOverRequest(utils::ConnectHandOver(socket),
                                                     {utils::HandOverOpenDocument, row.file.string()}, 30000),
                      0);
        } else if (row.way == "open") {
            EXPECT_EQ(program.Ask("file " + row.file.string()), "ok");
            EXPECT_EQ(program.Ask("cmd 57601"), "ok");
        } else if (row.way == "recent") {
            EXPECT_EQ(program.Ask("cmd 57617"), "ok");
        }
        const std::string question = "{\"text\":\"" + Question(row.file) + row.change;
        const std::string state = AskUntil([&] { return program.Ask("state"); }, question, 100, kPause);
        EXPECT_TRUE(Contains(state, question)) << state;
        ++asked;
        EXPECT_EQ(ReadText(row.file), before);
        EXPECT_EQ(fs::exists(CopyOf(row.file)), row.answer == 6);
    }
    EXPECT_EQ(asked, std::size(rows));
    // Closing without saving discards the taken copies, on the user's word.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    for (const Row& row : rows)
        EXPECT_FALSE(fs::exists(CopyOf(row.file))) << row.file;
}

// Another program changed the file after a crash's copy was written: the
// question says so, and its default (Enter) opens the file as saved and
// keeps the copy. Taken on Yes, the copy's text is older than the file, and
// a save (Ctrl+S) asks before replacing it, No leaving the other program's
// change.
// A problem, a diagram and a library.
TEST(AutosaveRecoveryEndToEnd, ACopyOlderThanTheFileLosesNeitherByDefault)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    PutDrawings(work);
    const std::string diagram = ReadText(work / "rc.dia");
    const std::string library = ReadText(work / "Electric.lbr");
    std::string movedDiagram = diagram;
    movedDiagram.replace(movedDiagram.find("Resistor 1000 -1000"), 19, "Resistor 1100 -1000");
    std::string changedLibrary = library;
    changedLibrary.replace(changedLibrary.find("desc \"DC motor\""), 15, "desc \"later motor\"");
    const struct {
        fs::path file;
        std::string copy;   // as the crashed session left it
        std::string later;  // the other program's change after it
    } rows[] = {
        {work / "n.prb", "// n\ntyped\n", "// n\nLATER EDIT BY ANOTHER PROGRAM\n"},
        {work / "rc.dia", diagram, movedDiagram},
        {work / "Electric.lbr", library, changedLibrary},
    };
    for (const auto& row : rows) {
        Put(row.file, row.later);
        Put(CopyOf(row.file), row.copy);
        fs::last_write_time(CopyOf(row.file), fs::last_write_time(row.file) - std::chrono::hours(1));
        ASSERT_TRUE(vexdesk::autosaverecord::Add(CopyOf(row.file).string(), row.file.string()));
    }

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {}));
    ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
    const auto closed = [&program] {
        return Contains(AskUntil([&] { return program.Ask("state"); }, "\"windows\":[]", 100, kPause),
                        "\"windows\":[]");
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.string());
        const std::string name = row.file.filename().string();
        // Opened with the question's default: the file as saved, the copy kept.
        EXPECT_EQ(program.Ask("file " + row.file.string()), "ok");
        EXPECT_EQ(program.Ask("cmd 57601"), "ok");
        const std::string question = "{\"text\":\"" + Question(row.file);
        std::string state = AskUntil([&] { return program.Ask("state"); }, question, 100, kPause);
        const std::size_t at = state.rfind(question);
        ASSERT_NE(at, std::string::npos) << state;
        const std::string box = state.substr(at, state.find('}', at) - at + 1);
        EXPECT_TRUE(Contains(box, "\\n\\nThe file was changed at ")) << box;
        EXPECT_TRUE(Contains(box, ", after the copy was saved at ")) << box;
        EXPECT_TRUE(Contains(box, "Cancel opens the file as saved and keeps the copy.\",\"style\":547,\"answer\":2}"))
            << box;
        EXPECT_TRUE(Contains(state, SaveItem(false))) << state;
        EXPECT_TRUE(fs::exists(CopyOf(row.file)));
        EXPECT_EQ(ReadText(row.file), row.later);
        EXPECT_EQ(program.Ask("cmd 57602"), "ok");
        ASSERT_TRUE(closed());

        // Opened again and Yes: Ctrl+S asks, and No keeps the other change.
        EXPECT_EQ(program.Ask("answer 6"), "ok");
        EXPECT_EQ(program.Ask("file " + row.file.string()), "ok");
        EXPECT_EQ(program.Ask("cmd 57601"), "ok");
        EXPECT_TRUE(Contains(AskUntil([&] { return program.Ask("state"); }, SaveItem(true), 100, kPause),
                             SaveItem(true)));
        if (row.file.extension() == ".prb") {
            EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
            ASSERT_TRUE(vexdesk_e2e::WaitForActiveFrame(program));
            EXPECT_EQ(program.Ask("syskey Ctrl+S"), "ok");
        } else {
            EXPECT_EQ(program.Ask("cmd 57603"), "ok");
        }
        const std::string asked = "{\"text\":\"File '" + name +
                                  "' has been modified outside Morvex Shell since it was read here.";
        state = AskUntil([&] { return program.Ask("state"); }, asked, 100, kPause);
        EXPECT_TRUE(Contains(state, asked)) << state;
        EXPECT_EQ(ReadText(row.file), row.later);
        // Closed without saving, the taken copy goes.
        EXPECT_EQ(program.Ask("answer 7"), "ok");
        EXPECT_EQ(program.Ask("cmd 57602"), "ok");
        ASSERT_TRUE(closed());
        EXPECT_EQ(ReadText(row.file), row.later);
        EXPECT_FALSE(fs::exists(CopyOf(row.file)));
    }
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// Another program holds the record of copies and does not let go: opening a
// file still shows its window and answers, and says once that no copy is
// offered this time; the copy stays for a later opening.
TEST(AutosaveRecoveryEndToEnd, ARecordHeldElsewhereStopsNoWindow)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    const fs::path problem = work / "h.prb";
    const fs::path copy = work / "h.backup.prb";
    Put(problem, "// h\n");
    Put(copy, "// h\n// typed\n");
    ASSERT_TRUE(vexdesk::autosaverecord::Add(copy.string(), problem.string()));
    const std::string record = folders.DataFolder() + "/autosave/copies";
    const int held = ::open((record + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
    const std::string told = "The record '" + record + "' is held by another program, so no automatic copy of '" +
                             problem.string() + "' that a crash left is offered now.";
    const std::string state = AskUntil([&] { return program.Ask("state"); }, told, 100, kPause);
    EXPECT_TRUE(Contains(state, told)) << state;
    EXPECT_FALSE(Contains(state, "Do you want to recover this version?")) << state;
    EXPECT_EQ(program.Ask("doctext"), "\"// h\\r\\n\"");
    ::close(held);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// A file of the user's at the copy's name, small or 66 MiB: the timer
// leaves it and writes the copy under a name of the program's own folder;
// after kill -9 the next start offers that copy, not the user's file, and
// the user's file stays byte for byte.
TEST(AutosaveRecoveryEndToEnd, ADocumentWhoseCopyNameIsTakenStillHasARecoverableCopy)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    const struct {
        const char* name;
        std::uintmax_t size;
    } rows[] = {{"doc", 0}, {"big", std::uintmax_t{66} << 20}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CIsolatedFolders folders;
        Put(folders.StoreFile(), "[Settings\\Editor]\n\"AutosaveEnabled\"=dword:00000001\n"
                                 "\"AutosaveFreq\"=dword:00000014\n");
        const fs::path work = folders.Folder("models");
        const fs::path problem = work / (std::string(row.name) + ".prb");
        const fs::path users = work / (std::string(row.name) + ".backup.prb");
        Put(problem, "// u\n");
        Put(users, "// the user's own\n");
        if (row.size)
            fs::resize_file(users, row.size);
        const auto usersTime = fs::last_write_time(users);
        const std::string usersText = row.size ? std::string() : ReadText(users);
        const fs::path copies = folders.DataFolder() + "/autosave";
        const auto programCopy = [&copies]() -> fs::path {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(copies, error))
                if (entry.path().filename().string().ends_with(".backup.prb"))
                    return entry.path();
            return {};
        };
        {
            CChild program;
            ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
            ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
            EXPECT_EQ(program.Ask("type // typed\\n"), "ok");
            fs::path copy;
            for (int i = 0; i < 1200 && (copy = programCopy()).empty(); ++i)
                std::this_thread::sleep_for(kPause);
            ASSERT_FALSE(copy.empty()) << "no copy in " << copies;
            for (int i = 0; i < 100 && !Contains(ReadText(copy), "// typed"); ++i)
                std::this_thread::sleep_for(kPause);
            // Nothing told: the document has its copy.
            EXPECT_TRUE(Contains(program.Ask("state"), "\"boxes\":[]"));
            ASSERT_TRUE(vexdesk_e2e::KillVexdesk(program));
            program.Wait();
        }
        ASSERT_EQ(ReadText(problem), "// u\n");
        EXPECT_EQ(fs::file_size(users), row.size ? row.size : usersText.size());
        if (!row.size) {
            EXPECT_EQ(ReadText(users), usersText);
        }

        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem.string()}));
        const std::string state =
            AskUntil([&] { return program.Ask("state"); }, std::string(row.name) + ".prb*", 100, kPause);
        EXPECT_TRUE(Contains(state, "{\"text\":\"" + Question(problem) +
                                        "Recovering it adds 1 line after line 0 of the file:\\n+ // typed\\n\\n"))
            << state;
        EXPECT_EQ(program.Ask("doctext"), "\"// typed\\r\\n// u\\r\\n\"");
        // Saved, the program's copy goes; the user's file never moved.
        EXPECT_EQ(program.Ask("cmd 57603"), "ok");
        const std::string title = "\"title\":\"" + std::string(row.name) + ".prb\"";
        const std::string saved =
            AskUntil([&] { return program.Ask("state"); }, title, vexdesk_e2e::kPatientTries, kPatientPause);
        EXPECT_TRUE(Contains(saved, title)) << saved;
        EXPECT_EQ(ReadText(problem), "// typed\n// u\n");
        EXPECT_TRUE(programCopy().empty());
        EXPECT_EQ(fs::file_size(users), row.size ? row.size : usersText.size());
        EXPECT_EQ(fs::last_write_time(users), usersTime);
        if (!row.size) {
            EXPECT_EQ(ReadText(users), usersText);
        }
        EXPECT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);
    }
}

}  // namespace
