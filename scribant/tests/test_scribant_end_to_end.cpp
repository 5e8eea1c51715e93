// The scribant program driven through its test hook on a virtual display:
// local pages, pages of a fake documentation server, LaTeX sources and the
// Options dialog.

#include "utils/SettingsStore.h"
#include "utils/testsupport/FakeJobServer.h"
#include "vexdesk/shell/tests/EndToEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using qor_testsupport::CFakeJobServer;
using qor_testsupport::JobScript;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::ReadText;

// The tests hand settings to the program and read them back through this key, so it has to name
// the key the program itself uses. The recent-file list lies under a sibling key, spelled out
// where it is checked.
const char* const kSettings = "Software\\QOR\\scribant\\settings";

// Puts the virtual display program in front and hands it scribant with its arguments, so the exit
// status compared by the tests arrives through that wrapper. False means either that there is no
// virtual display or that the start failed; callers assert on it, because the questions that
// follow need a running program.
bool StartScribant(CChild& program, const std::vector<std::string>& arguments = {})
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        return false;
    std::vector<std::string> command = {VIRTUAL_DISPLAY_PROGRAM, SCRIBANT_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return program.Start(command);
}

// Binary mode keeps the line ends as a test spells them, since whole files are compared byte for
// byte later. The stream is closed on return, so a program started next finds the full content.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The answer is one JSON text that the tests search for fragments instead of parsing. A fragment
// such as "status":["Finished" therefore depends on the order and spacing of the fields as well as
// on their values.
std::string StateOf(CChild& program) { return program.Ask("state"); }

class ScribantEndToEnd : public testing::Test {
protected:
    // Skipping here keeps the test body from running, so a machine without a virtual display
    // reports skipped tests and not failed assertions on StartScribant.
    void SetUp() override
    {
        if (!vexdesk_e2e::HaveVirtualDisplay())
            GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    }
    // Built before the test body and destroyed after it. It therefore outlives the CChild objects,
    // which are locals of the bodies, and each test gets an object of its own.
    CIsolatedFolders m_folders;
};

TEST_F(ScribantEndToEnd, LocalPageIsEditedFormattedAndSaved)
{
    const fs::path page = fs::path(m_folders.Folder("pages")) / "pump.html";
    // The second and third lines form the paragraph to be joined, the blank line ends it, and
    // "end" has to stay untouched. The \r\n line ends are there to check that saving keeps them.
    WriteFile(page, "<h1>Pump</h1>\r\n  The pump\r\n  moves the fluid\r\n\r\nend\r\n");
    CChild program;
    ASSERT_TRUE(StartScribant(program, {page.string()}));
    // The page opens in another process at its own pace, so the title is polled for before
    // anything else in the state is judged.
    const std::string state = AskUntil([&] { return StateOf(program); }, "pump.html - scribant", 50,
                                       std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(state, "\"title\":\"pump.html - scribant\"")) << state;
    EXPECT_TRUE(Contains(state, "\"activeViewKind\":3")) << state;
    // Output's build commands wait for the builds; the page's own view and
    // the insert commands are there.
    EXPECT_TRUE(Contains(state, "{\"id\":32773,\"text\":\"Create &PostScript Output\",\"enabled\":false}")) << state;
    EXPECT_TRUE(Contains(state, "{\"id\":32787,\"text\":\"View HTML Output\",\"enabled\":true}")) << state;
    EXPECT_TRUE(Contains(state, "{\"id\":32776,\"text\":\"&Bold\\tCtrl+B\",\"enabled\":true}")) << state;

    // The hook counts lines and columns from 0 and the status bar from 1, so "1 4" here is "Ln 2,
    // Col 5" there.
    EXPECT_EQ(program.Ask("caret 1 4"), "1 4");
    const std::string moved = AskUntil([&] { return StateOf(program); }, "Ln 2, Col 5", 50,
                                       std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(moved, "\"status\":[\"Ready\",\"\",\"Ln 2, Col 5\",\"\",\"\"]")) << moved;
    EXPECT_TRUE(Contains(moved, "{\"id\":57616,\"text\":\"&1 pump.html\",\"enabled\":true}")) << moved;
    // Ctrl+F formats the paragraph around the caret. The two lines become "  The pump moves the
    // fluid" with the indent kept, 2 + 24 = 26 characters, and the caret goes to the end of that
    // line, column 26.
    EXPECT_EQ(program.Ask("key Ctrl+F"), "ok");
    EXPECT_EQ(program.Ask("caret"), "1 26");
    // Column 4 is just behind the opening h1 tag. The four characters of "Big " move the caret to
    // 8, and Ctrl+B leaves it behind the three characters of the opening bold tag, at 11, so the x
    // lands between the tags.
    EXPECT_EQ(program.Ask("caret 0 4"), "0 4");
    EXPECT_EQ(program.Ask("type Big "), "ok");
    EXPECT_EQ(program.Ask("key Ctrl+B"), "ok");
    EXPECT_EQ(program.Ask("caret"), "0 11");
    EXPECT_EQ(program.Ask("type x"), "ok");
    // The star in the title marks the unsaved change. Waiting for it makes sure the typing has
    // reached the document before the save is sent.
    EXPECT_TRUE(Contains(AskUntil([&] { return StateOf(program); }, "pump.html*", 50, std::chrono::milliseconds(100)),
                         "\"title\":\"pump.html* - scribant\""));
    EXPECT_EQ(program.Ask("cmd 57603"), "ok");
    // The returned state is dropped because this is only a wait: the file is compared once the
    // text no longer counts as modified, not straight after the command was accepted.
    AskUntil([&] { return StateOf(program); }, "\"modified\":false", 50, std::chrono::milliseconds(100));
    EXPECT_EQ(ReadText(page), "<h1>Big <b>x</b>Pump</h1>\r\n  The pump moves the fluid\r\n\r\nend\r\n");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(ScribantEndToEnd, ServerPageOpensAndAnEditIsUploaded)
{
    const std::string text = "<p>On the server</p>\r\n";
    JobScript download;
    // The scripted answer names the result with its length, then commits, then sends the bytes.
    // This page has 22 bytes, which gives "file file:22", "commit" and the text. Taking the length
    // from text.size() keeps both in step when the page is changed.
    download.phase2 = "file file:" + std::to_string(text.size()) + "\ncommit\n" + text;
    CFakeJobServer pages(download);
    utils::WriteRegistryString(kSettings, "address", "127.0.0.1:3000");
    // Page jobs go to the host of "address" but to the port in "pageport". The 3000 above plays no
    // part in the download, so the fake server's own port has to be stored before the program
    // starts.
    utils::WriteRegistryString(kSettings, "pageport", std::to_string(pages.GetPort()));

    CChild program;
    // An address that ends in a slash stands for the folder's index.html, and the host gives way
    // to the web root: /models/ becomes /var/www/html/models/index.html, both in the title and in
    // the copy command.
    ASSERT_TRUE(StartScribant(program, {"http://127.0.0.1/models/"}));
    const std::string state = AskUntil([&] { return StateOf(program); }, "index.html", 50,
                                       std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(state, "\"title\":\"/var/www/html/models/index.html - scribant\"")) << state;
    const auto script = pages.GetScript();
    EXPECT_NE(std::find(script.begin(), script.end(), "run cp /var/www/html/models/index.html ./file"), script.end());

    // The save goes to a server that takes the upload.
    CFakeJobServer saves(JobScript{});
    // The setting alone moves the running program to the second server. That works because the
    // endpoint is put together from the settings for each page job and not once at the start.
    utils::WriteRegistryString(kSettings, "pageport", std::to_string(saves.GetPort()));
    EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
    // The doubled backslash sends the two characters \n, which arrive in the text as a line break.
    // The upload carries it as \r\n, like the line the page already had.
    EXPECT_EQ(program.Ask("type <h1>Models</h1>\\n"), "ok");
    EXPECT_EQ(program.Ask("cmd 57603"), "ok");
    AskUntil([&] { return StateOf(program); }, "\"modified\":false", 50, std::chrono::milliseconds(100));
    // The upload is looked up under "file", the same name the copy command on the server takes as
    // its source.
    EXPECT_EQ(saves.GetUploads()["file"], "<h1>Models</h1>\r\n" + text);
    const auto saveScript = saves.GetScript();
    EXPECT_NE(std::find(saveScript.begin(), saveScript.end(), "run cp file /var/www/html/models/index.html"),
              saveScript.end());
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(ScribantEndToEnd, APageTheServerDoesNotHaveEndsTheProgram)
{
    JobScript missing;
    // Committing without naming a file plays the server that has no such page. The program was
    // started for this page alone, so the failed open ends it with status 1 and no close is sent.
    missing.phase2 = "commit\n";
    CFakeJobServer pages(missing);
    utils::WriteRegistryString(kSettings, "address", "127.0.0.1:3000");
    utils::WriteRegistryString(kSettings, "pageport", std::to_string(pages.GetPort()));
    CChild program;
    ASSERT_TRUE(StartScribant(program, {"http://127.0.0.1/gone.html"}));
    EXPECT_EQ(program.Wait(), 1);
}

TEST_F(ScribantEndToEnd, ARefusedServerPathSendsNoJob)
{
    CFakeJobServer pages(JobScript{});
    utils::WriteRegistryString(kSettings, "address", "127.0.0.1:3000");
    utils::WriteRegistryString(kSettings, "pageport", std::to_string(pages.GetPort()));
    CChild program;
    ASSERT_TRUE(StartScribant(program, {"http://127.0.0.1/a;touch", "x.html"}));
    EXPECT_EQ(program.Wait(), 1);
    // Status 1 would also fit a failed download, so the empty script is the real check.
    // OpenServerPage turns the address into a server path before it starts the download, and a
    // rejection there leaves the server without a single command.
    EXPECT_TRUE(pages.GetScript().empty());
}

TEST_F(ScribantEndToEnd, AReadOnlyPageIsAskedAboutAndANoSavesNothing)
{
    const fs::path page = fs::path(m_folders.Folder("pages")) / "fixed.html";
    WriteFile(page, "<p>fixed</p>\n");
    // Reading stays allowed, so the page can be opened; the owner's write permission is the one
    // checked again after opening and after saving.
    fs::permissions(page, fs::perms::owner_read | fs::perms::group_read);
    CChild program;
    ASSERT_TRUE(StartScribant(program, {page.string()}));
    // The edit question took its first button, Yes; the page is read-only
    // again once it is open, so the save asks too.
    std::string state = AskUntil([&] { return StateOf(program); }, "fixed.html - scribant", 50,
                                 std::chrono::milliseconds(100));
    // Style 36 combines the yes/no and question-icon flags that AskYesNo passes, and 6 is the Yes
    // the box was given.
    EXPECT_TRUE(Contains(state, "is read only, edit anyway?\",\"style\":36,\"answer\":6")) << state;
    EXPECT_EQ(fs::status(page).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(program.Ask("caret 0 3"), "0 3");
    EXPECT_EQ(program.Ask("type new "), "ok");
    // An answer is set before the command that raises the question, because the box takes it when
    // it appears. 7 is No.
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("cmd 57603"), "ok");
    // The text and the file are judged only once the question is known to have been asked; before
    // that, an unchanged file would prove nothing.
    state = AskUntil([&] { return StateOf(program); }, "is read only, save anyway?", 50,
                     std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(state, "\"modified\":true")) << state;
    EXPECT_EQ(ReadText(page), "<p>fixed</p>\n");
    // Yes writes it and leaves it read-only.
    EXPECT_EQ(program.Ask("answer 6"), "ok");
    EXPECT_EQ(program.Ask("cmd 57603"), "ok");
    AskUntil([&] { return StateOf(program); }, "\"modified\":false", 50, std::chrono::milliseconds(100));
    // Column 3 is behind the opening p tag, so "new " stands in front of "fixed". The single \n of
    // the first content is kept and not turned into \r\n.
    EXPECT_EQ(ReadText(page), "<p>new fixed</p>\n");
    EXPECT_EQ(fs::status(page).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(ScribantEndToEnd, LatexSourceTakesTheMenusInsertsAndAsksBeforeClosing)
{
    const fs::path source = fs::path(m_folders.Folder("doc")) / "model.tex";
    WriteFile(source, "\\section{Model}\n");
    CChild program;
    ASSERT_TRUE(StartScribant(program, {source.string()}));
    const std::string state = AskUntil([&] { return StateOf(program); }, "model.tex - scribant", 50,
                                       std::chrono::milliseconds(100));
    // The build command that was disabled for the HTML page is enabled for a LaTeX source, beside
    // the inserts for LaTeX.
    for (const char* item : {"{\"id\":32773,\"text\":\"Create &PostScript Output\",\"enabled\":true}",
                             "{\"id\":32781,\"text\":\"Inline m&ath\\tCtrl+M\",\"enabled\":true}",
                             "{\"id\":32796,\"text\":\"Code\\tCtrl+Shift+C\",\"enabled\":true}"})
        EXPECT_TRUE(Contains(state, item)) << item << "\n" << state;
    EXPECT_EQ(program.Ask("caret 1 0"), "1 0");
    // This number is Bold in the HTML view too, where it inserts a pair of tags; the LaTeX view
    // answers it with a \bf group.
    EXPECT_EQ(program.Ask("cmd 32776"), "ok");
    // The text comes back as a JSON string, which doubles each backslash, and the C++ literal
    // doubles them once more. Line ends are given as \r\n although the file holds \n.
    EXPECT_EQ(program.Ask("doctext"), "\"\\\\section{Model}\\r\\n{\\\\bf }\"");
    // Closing a changed text asks; Cancel keeps the window and the text.
    EXPECT_EQ(program.Ask("answer 2"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    const std::string after = AskUntil([&] { return StateOf(program); }, "Save changes to model.tex?", 50,
                                       std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(after, "\"windows\":[{\"title\":\"model.tex\"")) << after;
    EXPECT_TRUE(Contains(after, "\"modified\":true")) << after;
    // No lets the window close and drops the change, so the file below still lacks the \bf group.
    EXPECT_EQ(program.Ask("answer 7"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(ReadText(source), "\\section{Model}\n");
}

// A document opened by its bare name goes into the recent-file list by its
// absolute path, so that the list opens it from any folder.
TEST_F(ScribantEndToEnd, RecentFileListKeepsTheAbsolutePath)
{
    const fs::path folder = m_folders.Folder("doc");
    WriteFile(folder / "broken.tex", "\\section{Broken}\n");
    CChild program;
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    // The bare name is meant relative to the document's folder, so the program has to start there.
    // StartScribant takes no folder, which is why the command is put together here.
    ASSERT_TRUE(program.Start({VIRTUAL_DISPLAY_PROGRAM, SCRIBANT_PROGRAM, "broken.tex"}, folder.string()));
    AskUntil([&] { return StateOf(program); }, "broken.tex - scribant", 50, std::chrono::milliseconds(100));
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    // Read after the program has ended, so that anything it stores on the way out is included.
    // With a single document opened, its path is expected in the first entry.
    EXPECT_EQ(utils::ReadRegistryString("Software\\QOR\\scribant\\Recent File List", "File1", ""),
              (folder / "broken.tex").string());
}

TEST_F(ScribantEndToEnd, CreatePdfOutputBuildsTheExampleLocally)
{
    if (utils::FindProgramOnPath("pdflatex").empty())
        GTEST_SKIP() << "pdflatex is not installed (scripts/setup.sh installs texlive-latex-base)";
    const fs::path folder = m_folders.Folder("doc");
    // The build writes its results beside the source, so a copy is built and the examples folder
    // stays as it is.
    fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "examples" / "doc" / "rc_lowpass.tex", folder / "rc_lowpass.tex");
    CChild program;
    ASSERT_TRUE(StartScribant(program, {(folder / "rc_lowpass.tex").string()}));
    AskUntil([&] { return StateOf(program); }, "rc_lowpass.tex - scribant", 50, std::chrono::milliseconds(100));
    EXPECT_EQ(program.Ask("cmd 32774"), "ok");
    // A real LaTeX run has to finish here, hence the limit of 600 against 50 for changes in the
    // window.
    const std::string state =
        AskUntil([&] { return StateOf(program); }, "\"status\":[\"Finished\"", 600, std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(state, "\"status\":[\"Finished\",\"\"")) << state;
    EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;
    // Searching backwards from position 0 can match at the very start only, so 0 means that the
    // file begins with %PDF, and an empty text gives npos instead.
    EXPECT_EQ(ReadText(folder / "rc_lowpass.pdf").rfind("%PDF", 0), 0u);
    // The build may run again once it has finished.
    EXPECT_EQ(program.Ask("cmd 32773"), "ok");
    // The status may still read Finished from the first build, so the wait is for the new file:
    // the function answers "ps" once it exists and the state until then.
    AskUntil([&] { return fs::exists(folder / "rc_lowpass.ps") ? std::string("ps") : StateOf(program); }, "ps", 600,
             std::chrono::milliseconds(100));
    EXPECT_TRUE(fs::exists(folder / "rc_lowpass.ps"));
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(ScribantEndToEnd, CreatePdfOutputOnTheServerStoresTheResult)
{
    JobScript job;
    job.phase1 = "commit\n";
    // Two results are announced with their lengths, and their bytes follow the commit back to
    // back: 8 for "%PDF-1.4" and 3 for "bad". The second name leads out of the document folder.
    job.phase2 = "file report.pdf:8\nfile ../escape.log:3\ncommit\n%PDF-1.4" "bad";
    CFakeJobServer server(job, "Morvex server test\n");
    utils::WriteRegistryString(kSettings, "address", server.GetAddress());
    // 0 sends the build to the server at the address just stored; the other PDF test leaves this
    // setting alone and builds locally.
    utils::WriteRegistryString(kSettings, "localbuild", "0");
    const fs::path folder = m_folders.Folder("doc");
    WriteFile(folder / "Report.tex", "\\documentclass{article}\n");
    CChild program;
    ASSERT_TRUE(StartScribant(program, {(folder / "Report.tex").string()}));
    AskUntil([&] { return StateOf(program); }, "Report.tex - scribant", 50, std::chrono::milliseconds(100));
    EXPECT_EQ(program.Ask("cmd 32774"), "ok");
    const std::string state =
        AskUntil([&] { return StateOf(program); }, "\"status\":[\"Finished\"", 100, std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(state, "\"status\":[\"Finished\",\"\"")) << state;
    // The result the server named outside the folder is refused and named.
    EXPECT_TRUE(Contains(state, "refused result names that leave the document folder:\\n../escape.log")) << state;
    EXPECT_EQ(ReadText(folder / "report.pdf"), "%PDF-1.4");
    // This is where ../escape.log would land, counted from the document folder. Refusing it does
    // not spoil the job, as the PDF is stored and the status still reads Finished.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.log"));
    const auto script = server.GetScript();
    // The document is Report.tex, but the job names it in lower case, and so does the result
    // report.pdf.
    EXPECT_NE(std::find(script.begin(), script.end(), "run tex2pdf report.tex"), script.end());
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(ScribantEndToEnd, OptionsOkWritesTheSettings)
{
    CChild program;
    // Without arguments the program opens a new, unnamed document, which gets the title Scribo1.
    ASSERT_TRUE(StartScribant(program));
    AskUntil([&] { return StateOf(program); }, "Scribo1 - scribant", 50, std::chrono::milliseconds(100));
    EXPECT_EQ(program.Ask("cmd 32797"), "ok");
    const std::string dialog = AskUntil([&] { return StateOf(program); }, "\"Settings\"", 50,
                                        std::chrono::milliseconds(100));
    // No address was stored before the start, so the field shows the default.
    EXPECT_TRUE(Contains(dialog, "\"1000\":{\"text\":\"localhost:3000\"")) << dialog;
    // Each pair is a line for the hook and the answer it should get. Controls 1000, 1013 and 1007
    // end up as address, cmdline and htmlviewer. Pressing 1 is OK and closes the dialog, so it has
    // to come last.
    for (const auto& [line, answer] :
         std::vector<std::pair<std::string, std::string>>{{"set 1000 docs:4000", "ok"},
                                                          {"set 1013 -split 1", "ok"},
                                                          {"set 1007 /usr/bin/true", "ok"},
                                                          {"press 1", "ok"}})
        EXPECT_EQ(program.Ask(line), answer) << line;
    AskUntil([&] { return StateOf(program); }, "\"dialogs\":[]", 50, std::chrono::milliseconds(100));
    const std::string ini = ReadText(utils::GetSettingsFilePath(kSettings));
    EXPECT_TRUE(Contains(ini, "\"address\"=\"docs:4000\"")) << ini;
    EXPECT_TRUE(Contains(ini, "\"cmdline\"=\"-split 1\"")) << ini;
    EXPECT_TRUE(Contains(ini, "\"htmlviewer\"=\"/usr/bin/true\"")) << ini;
    // None of the lines above touched this setting: OK stores the values left alone as well.
    EXPECT_TRUE(Contains(ini, "\"localbuild\"=\"1\"")) << ini;

    // Help Contents shows the program's page; About its version.
    EXPECT_EQ(program.Ask("cmd 32802"), "ok");
    EXPECT_TRUE(Contains(AskUntil([&] { return StateOf(program); }, "scribant.html", 50, std::chrono::milliseconds(100)),
                         "\"help\":\"scribant.html\""));
    EXPECT_EQ(program.Ask("cmd 57664"), "ok");
    const std::string about = AskUntil([&] { return StateOf(program); }, "About scribant", 50,
                                       std::chrono::milliseconds(100));
    EXPECT_TRUE(Contains(about, "scribant Version 1.0")) << about;
    EXPECT_EQ(program.Ask("press 1"), "ok");
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(ScribantEndToEnd, FindTakesTheDesktopsDefaultProgram)
{
    // The desktop's tools, faked on the path: an application for HTML only.
    const fs::path tools = m_folders.Folder("tools");
    // The type asked about is the third argument, as in "xdg-mime query default text/html". Other
    // types print nothing, and the last line turns the failed comparison into status 0, so an
    // empty output is what says that there is no default.
    WriteFile(tools / "xdg-mime", "#!/bin/sh\n[ \"$3\" = text/html ] && echo browser.desktop\nexit 0\n");
    WriteFile(tools / "xdg-open", "#!/bin/sh\nexit 0\n");
    // Files written through a stream are not executable, and a search of the path for programs
    // would pass them by.
    for (const char* name : {"xdg-mime", "xdg-open"})
        fs::permissions(tools / name, fs::perms::owner_all);
    // Copied into a string because setenv may invalidate what getenv points to. The old folders
    // stay behind the fake one, so other programs are still found.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (tools.string() + ":" + oldPath).c_str(), 1);
    CChild program;
    // The result is kept and asserted only after PATH is restored, because a failed ASSERT_TRUE
    // leaves the test at once. The child already has its own copy of the environment by then.
    const bool started = StartScribant(program);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    AskUntil([&] { return StateOf(program); }, "Scribo1 - scribant", 50, std::chrono::milliseconds(100));
    EXPECT_EQ(program.Ask("cmd 32797"), "ok");
    AskUntil([&] { return StateOf(program); }, "\"Settings\"", 50, std::chrono::milliseconds(100));
    EXPECT_EQ(program.Ask("press 1009"), "ok");
    EXPECT_EQ(program.Ask("press 1003"), "ok");
    // The second button's message is waited for; by then the one for HTML is in the state too.
    const std::string state = AskUntil([&] { return StateOf(program); }, "'ps' was not found", 50,
                                       std::chrono::milliseconds(100));
    const std::string opener = (tools / "xdg-open").string();
    EXPECT_TRUE(Contains(state, "Default application for extension 'html' was found:\\n" + opener)) << state;
    EXPECT_TRUE(Contains(state, "Default application for extension 'ps' was not found")) << state;
    // The field gets the opener's full path and not the name browser.desktop that xdg-mime
    // printed, while the field for PostScript stays empty.
    EXPECT_EQ(program.Ask("text 1007"), "\"" + opener + "\"");
    EXPECT_EQ(program.Ask("text 1001"), "\"\"");
    // Cancel writes nothing.
    EXPECT_EQ(program.Ask("press 2"), "ok");
    AskUntil([&] { return StateOf(program); }, "\"dialogs\":[]", 50, std::chrono::milliseconds(100));
    // This test stores no settings itself, so a file here could only come from the program.
    EXPECT_FALSE(fs::exists(utils::GetSettingsFilePath(kSettings)));
    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// scribant writes no automatic copies: a file beside the page or text named
// like one is the user's, and neither opening, saving nor closing without
// saving touches it.
TEST_F(ScribantEndToEnd, AUsersBackupNamedFileBesideTheDocumentStays)
{
    const fs::path folder = m_folders.Folder("kept");
    // One row saves before closing and the other answers No to the save question, which covers
    // both ways of ending with a changed text.
    const struct {
        const char* file;
        const char* backup;
        int closing;  // the answer to saving on close, 0 when saved before
    } rows[] = {{"page.html", "page.backup.html", 0}, {"report.tex", "report.backup.tex", 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        WriteFile(folder / row.file, "first line\n");
        WriteFile(folder / row.backup, "the user's own\n");
        CChild program;
        ASSERT_TRUE(StartScribant(program, {(folder / row.file).string()}));
        AskUntil([&] { return StateOf(program); }, std::string(row.file) + " - scribant", 50,
                 std::chrono::milliseconds(100));
        EXPECT_EQ(program.Ask("caret 0 0"), "0 0");
        EXPECT_EQ(program.Ask("type typed "), "ok");
        // The change has to have arrived before the close, or there would be nothing to ask about.
        AskUntil([&] { return StateOf(program); }, std::string(row.file) + "*", 50, std::chrono::milliseconds(100));
        if (row.closing == 0) {
            EXPECT_EQ(program.Ask("cmd 57603"), "ok");
            AskUntil([&] { return StateOf(program); }, "\"modified\":false", 50, std::chrono::milliseconds(100));
            EXPECT_EQ(ReadText(folder / row.file), "typed first line\n");
        } else {
            EXPECT_EQ(program.Ask("answer " + std::to_string(row.closing)), "ok");
        }
        EXPECT_EQ(program.Ask("close"), "ok");
        EXPECT_EQ(program.Wait(), 0);
        EXPECT_EQ(ReadText(folder / row.backup), "the user's own\n");
    }
}

}  // namespace
