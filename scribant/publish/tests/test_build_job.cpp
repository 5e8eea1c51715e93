// The server build against the loopback fake job server: the script of each
// kind, the upload and its progress, where results go and what is refused,
// the log check, the external images and how failures end.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BuildFixture.h"
#include "utils/testsupport/FakeJobServer.h"

using namespace scribant;
using qor_testsupport::CFakeJobServer;
using qor_testsupport::JobScript;
using Lines = std::vector<std::string>;

namespace {

// Makes a server script that agrees to both phases. The second phase holds "file name:size" lines,
// a "commit" line and then the bytes of those files run together in the same order. With the
// default the build succeeds but receives no files.
JobScript Accepting(std::string phase2 = "commit\n")
{
    JobScript script;
    script.phase1 = "commit\n";
    script.phase2 = std::move(phase2);
    return script;
}

// Runs builds in the test's own thread against a fake server that is replaced by each call of
// Serve.
class ServerBuild : public BuildTest {
protected:
    // Replaces the server and points the address setting at the new one, so it must come before
    // the build it is meant for. What GetScript and GetUploads return afterwards belongs to the
    // new server.
    void Serve(const JobScript& script, const std::string& greeting = "Morvex server test\n")
    {
        server = std::make_unique<CFakeJobServer>(script, greeting);
        record->settings[SettingAddress] = server->GetAddress();
    }
    // The script from "documentation client" to "commit".
    Lines Script() { return server->GetScript(); }

    std::unique_ptr<CFakeJobServer> server;
    // A small complete document; tests append setting lines such as "%htmldir www" after it.
    const std::string text = "\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n";
};

}  // namespace

// The document is Report.TEX, yet the job and the results use report.tex and report.ps. The same
// lowering turns Fig.EPS into fig.eps.
TEST_F(ServerBuild, PostScriptScriptUploadsAndResultsOfAnUpperCaseDocument)
{
    const std::string source = text + "%putfile data.bib\n";
    const std::string path = Write("doc/Report.TEX", source);
    Write("doc/data.bib", "@x{}\n");
    // The second file does not exist. The expected script has no put line for it, and the build
    // still reports no error.
    const std::vector<std::string> extra = {Write("doc/Fig.EPS", "%!PS"), doc + "/missing.eps"};
    Write("program/template/html.sty", "html\n");
    const std::string postprocess = Read(program + "/template/postprocess.txt");
    // The unknown "note" line is skipped. After "commit" come 3 bytes for report.ps, "%PS", and 4
    // bytes for report.log, "log" with its line break; the sizes alone separate them.
    Serve(Accepting("note ignored\nfile report.ps:3\nfile report.log:4\ncommit\n%PSlog\n"));

    Build(false, 1, path, &extra);

    EXPECT_EQ(ErrorText(), "");
    // The order is part of the check: main source, style file, postprocess table, extra files,
    // then files named by %putfile. Each put line carries the byte count, and the EPS file goes
    // without the "dos" mode that the text files have.
    EXPECT_EQ(Script(), (Lines{"documentation client", "service tex2ps",
                               "put report.tex:" + std::to_string(source.size()) + ":dos", "put html.sty:5:dos",
                               "put postprocess.txt:" + std::to_string(postprocess.size()) + ":dos",
                               "put fig.eps:4:", "put data.bib:5:dos", "mget *.log:dos", "mget *.bin:",
                               "run tex2ps report.tex", "get report.ps:dos", "commit"}));
    const auto uploads = server->GetUploads();
    EXPECT_EQ(uploads.at("report.tex"), source);
    EXPECT_EQ(uploads.at("fig.eps"), "%!PS");
    EXPECT_EQ(uploads.at("data.bib"), "@x{}\n");
    EXPECT_EQ(Read(doc + "/report.ps"), "%PS");
    ASSERT_EQ(record->logs.size(), 1u);
    // The flag is false because the log text "log" holds no error line.
    EXPECT_EQ(record->logs[0], std::make_pair(doc + "/report.log", false));
    EXPECT_TRUE(record->opened.empty());
    // Synchronous builds notify nobody.
    EXPECT_EQ(record->finished, 0);
}

// Kind 1 makes PostScript, 2 PDF and 3 HTML. The cases show which setting line counts where:
// %processor changes the service of kind 1 but not of kind 2, %language must be "czech" in lower
// case to select cstex2html, and %cmdline replaces the default "-split 0".
TEST_F(ServerBuild, ServiceAndCommandLinesOfEachKind)
{
    struct Case {
        int kind;
        const char* settingLine;
        // The service line, followed by the lines that come after "mget *.bin:" and before
        // "commit". These are the parts that differ between kinds.
        Lines tail;
    } cases[] = {
        {1, "%processor mytool\n", {"service mytool", "run mytool report.tex", "get report.ps:dos"}},
        {2, "%processor mytool\n", {"service tex2pdf", "run tex2pdf report.tex", "get report.pdf:"}},
        {3, "%language czech\n",
         {"service cstex2html", "run cstex2html report.tex -split 0", "mget report/*.html:dos",
          "mget report/*.gif:", "mget report/*.png:"}},
        {3, "%language Czech\n",
         {"service tex2html", "run tex2html report.tex -split 0", "mget report/*.html:dos", "mget report/*.gif:",
          "mget report/*.png:"}},
        {3, "%cmdline -split 2\n",
         {"service tex2html", "run tex2html report.tex -split 2", "mget report/*.html:dos", "mget report/*.gif:",
          "mget report/*.png:"}},
    };
    for (const Case& c : cases) {
        const std::string path = Write("doc/report.tex", text + c.settingLine);
        Serve(Accepting());
        Build(false, c.kind, path);
        EXPECT_EQ(ErrorText(), "") << c.settingLine;
        const Lines script = Script();
        // Stops the test before script[1] and the iterator arithmetic below could run past a short
        // script.
        ASSERT_GE(script.size(), 5u);
        Lines tail = {script[1]};
        // The upload lines are left out of the comparison; the end position minus one drops the
        // closing "commit".
        for (std::size_t i = 0; i < script.size(); ++i)
            if (script[i] == "mget *.bin:")
                tail.insert(tail.end(), script.begin() + i + 1, script.end() - 1);
        EXPECT_EQ(tail, c.tail) << c.kind << " " << c.settingLine;
    }
}

// The uploads total 1000 + 2000 + 500 = 3500 bytes, or 3.4 kB, shown as 3. The result has 10000
// bytes, or 9.8 kB, shown as 10, so sizes are rounded to the nearest kilobyte.
TEST_F(ServerBuild, ProgressCountsWholeKilobytesOverAllFilesOfADirection)
{
    const std::string path = Write("doc/report.tex", std::string(1000, 'x'));
    const std::vector<std::string> extra = {Write("doc/a.dat", std::string(2000, 'a')),
                                            Write("doc/b.dat", std::string(500, 'b'))};
    // The table would be uploaded too and its size would change the expected total of 3500 bytes.
    std::filesystem::remove(program + "/template/postprocess.txt");
    Serve(Accepting("file report.ps:10000\ncommit\n" + std::string(10000, 'p')));

    Build(false, 1, path, &extra);

    EXPECT_EQ(ErrorText(), "");
    const Lines& statuses = record->statuses;
    // Gives the position of the first equal status, or the list's size if it never came. A missing
    // text therefore fails when it stands on the left of a comparison below.
    const auto at = [&](const std::string& status) {
        return std::find(statuses.begin(), statuses.end(), status) - statuses.begin();
    };
    EXPECT_LT(at("Generating LaTeX source..."), at("Connecting..."));
    EXPECT_LT(at("Connecting..."), at("Sending files"));
    EXPECT_LT(at("Sending files"), at("Sending files: 3 of 3kB"));
    // The last figure must come directly before the waiting text, so the total is shown even if
    // the figures before it were held back.
    EXPECT_EQ(at("Sending files: 3 of 3kB") + 1, at("Waiting for reply..."));
    // 8192 bytes, then the rest.
    EXPECT_EQ(at("Receiving files: 8 of 10kB") + 1, at("Receiving files: 10 of 10kB"));
    EXPECT_EQ(Read(doc + "/report.ps"), std::string(10000, 'p'));
}

// Sends a page, an index, a node, an image and two logs, along with names that must not be stored,
// and checks the fate of each.
TEST_F(ServerBuild, HtmlResultsAreStoredRewrittenOrDropped)
{
    const std::string path = Write("doc/report.tex", text);
    Write("program/template/extimages/logo.gif", "GIF89a");
    // The marker carries number 9, which counts entries in the template's postprocess table.
    // Adding an entry ahead of it there means changing the number here.
    const std::string index = "<A HREF=\"report.html#s1\">1</A> 888888870009.\n";
    const std::string node = "<P>node</P>\n";
    Serve(Accepting("file report/report.html:5\n"
                    "file report/index.html:" + std::to_string(index.size()) + "\n"
                    "file report/node1.html:" + std::to_string(node.size()) + "\n"
                    "file report/img1.png:3\n"
                    "file report/extra.log:2\n"
                    "file report.log:3\n"
                    "file report/a:b:1\n"
                    "file report/notes.txt:4\n"
                    "commit\n"
                    "HTML5" + index + node + "PNG" + "xx" + "\nlg" + "skip"));

    Build(false, 3, path);

    EXPECT_EQ(ErrorText(), "");
    // The page named after the document is not kept, but its five bytes are read, otherwise the
    // index after it would begin with "HTML5".
    EXPECT_FALSE(std::filesystem::exists(doc + "/report/report.html"));
    // In the index, the link to report.html#s1 becomes a link within the page, and the marker
    // turns into the image tag of its table entry.
    EXPECT_EQ(Read(doc + "/report/index.html"), "<A HREF=\"#s1\">1</A> <img src=\"logo.gif\">\n");
    EXPECT_EQ(Read(doc + "/report/node1.html"), node);
    EXPECT_EQ(Read(doc + "/report/img1.png"), "PNG");
    EXPECT_EQ(Read(doc + "/report/extra.log"), "xx");
    // The log begins with a line break on purpose: contents are cut by size, so no separator may
    // be swallowed.
    EXPECT_EQ(Read(doc + "/report.log"), "\nlg");
    EXPECT_FALSE(std::filesystem::exists(doc + "/report/notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(doc + "/notes.txt"));
    // The image that the page's marker names comes from the template.
    EXPECT_EQ(Read(doc + "/report/logo.gif"), "GIF89a");
    // Nothing but the results is left in the folders.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(doc))
        ++entries;
    // The eight are report.tex, report.log and the folder report, plus index.html, node1.html,
    // img1.png, extra.log and logo.gif inside it. A leftover temporary file would raise the count.
    EXPECT_EQ(entries, 8);
}

// The bang must directly follow a line break. One inside a line does not count, nor does one at
// the first byte of the log. An empty log is still shown, without errors.
TEST_F(ServerBuild, LogCheckNeedsALineThatBeginsWithABang)
{
    struct Case {
        const char* log;
        bool hasErrors;
    } cases[] = {
        {"This is TeX\n! Undefined control sequence.\nl.3\n", true},
        {"! only at the very start\nfine\n", false},
        {"a line with ! inside\n", false},
        {"", false},
    };
    const std::string path = Write("doc/report.tex", text);
    for (const Case& c : cases) {
        const std::string log = c.log;
        Serve(Accepting("file report.log:" + std::to_string(log.size()) + "\ncommit\n" + log));
        // The record outlives each build, so old entries must go before the count of one is
        // checked.
        record->logs.clear();
        Build(false, 2, path);
        ASSERT_EQ(record->logs.size(), 1u) << c.log;
        EXPECT_EQ(record->logs[0], std::make_pair(doc + "/report.log", c.hasErrors)) << c.log;
    }
}

// Both builds run with the notice on, and just the PostScript one adds an entry.
TEST_F(ServerBuild, ResultNoticeOpensThePostScriptOnlyWhenOn)
{
    const std::string path = Write("doc/report.tex", text);
    record->settings[SettingResultNotice] = "1";
    Serve(Accepting());
    Build(false, 1, path);
    Serve(Accepting());
    Build(false, 2, path);
    // The 2 is the kind passed to OpenResult, which differs from the build kind 1 used above. The
    // path is handed over although this server sent no report.ps.
    EXPECT_EQ(record->opened, (std::vector<std::pair<int, std::string>>{{2, doc + "/report.ps"}}));
}

// Mixes names that must be refused with two good ones at the end of the same reply, so the test
// covers both the refusal and the reading that goes on after it.
TEST_F(ServerBuild, ResultNamesThatLeaveTheFolderAreReadIntoNothing)
{
    const std::string path = Write("doc/report.tex", text);
    std::filesystem::create_directories(root + "/outside");
    // A folder link that leads out of the document folder, used by the name "link/in.log".
    std::filesystem::create_symlink(root + "/outside", doc + "/link");
    // A link where a result goes is replaced, not written through.
    Write("outside/victim.log", "keep");
    std::filesystem::create_symlink(root + "/outside/victim.log", doc + "/report.log");
    // In turn: an absolute path, a step to the parent, an empty part, a single-dot part, a control
    // character, a path through a linked folder, and a control character below the result folder.
    const std::vector<std::string> refused = {
        root + "/outside/abs.log", "../up.log", "report//twice.log", "./dot.pdf", "bad\x01name.ps", "link/in.log",
        "report/ctl\x02.png"};
    std::string phase2;
    std::string contents;
    for (const std::string& name : refused) {
        phase2 += "file " + name + ":4\n";
        contents += "EVIL";
    }
    // The good files come last: seven times the four bytes "EVIL" must be consumed before "ok" and
    // "PNG" line up with their names.
    phase2 += "file report.log:2\nfile report/good.png:3\ncommit\n" + contents + "okPNG";
    Serve(Accepting(phase2));

    Build(false, 3, path);

    const std::string error = ErrorText();
    // A position argument of 0 makes rfind test the start of the text alone, so this checks the
    // prefix.
    EXPECT_EQ(error.rfind("Documentation system error:\nrefused result names that leave the document folder:", 0),
              0u)
        << error;
    // Control characters are dropped from the names in the message: "bad\x01name.ps" is shown as
    // "badname.ps".
    for (const char* shown : {"/outside/abs.log", "../up.log", "report//twice.log", "./dot.pdf", "badname.ps",
                              "link/in.log", "report/ctl.png"})
        EXPECT_NE(error.find(shown), std::string::npos) << shown;
    // The bytes of the refused ones were read, so the good ones follow intact.
    EXPECT_EQ(Read(doc + "/report.log"), "ok");
    // The link itself gave way to a plain file, while the file it pointed to keeps its text, as
    // checked below.
    EXPECT_FALSE(std::filesystem::is_symlink(doc + "/report.log"));
    EXPECT_EQ(Read(doc + "/report/good.png"), "PNG");
    EXPECT_EQ(Read(root + "/outside/victim.log"), "keep");
    // Had abs.log or in.log been written, it would show up in this folder.
    for (const auto& entry : std::filesystem::directory_iterator(root + "/outside"))
        EXPECT_EQ(entry.path().filename(), "victim.log");
    EXPECT_FALSE(std::filesystem::exists(root + "/up.log"));
    // A refusal fails the build: its log is not shown.
    EXPECT_TRUE(record->logs.empty());
}

// %htmldir names the folder that takes the place of "report" for HTML results: with "www",
// report/index.html is stored as www/index.html. Relative folders inside the document folder are
// accepted even if they do not exist yet. Parent steps, absolute paths and links that lead outside
// are refused.
TEST_F(ServerBuild, HtmlFolderSettingStaysInsideTheDocumentFolder)
{
    std::filesystem::create_directories(root + "/outside");
    std::filesystem::create_symlink(root + "/outside", doc + "/link");
    std::filesystem::create_directories(doc + "/site");
    struct Case {
        const char* htmldir;
        const char* stored;  // null: refused before the script
    } cases[] = {
        {"www", "www/index.html"},
        {"site/www", "site/www/index.html"},
        {"../www", nullptr},
        {"/tmp", nullptr},
        {"link", nullptr},
        {"link/www", nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = Write("doc/report.tex", text + "%htmldir " + c.htmldir + "\n");
        Serve(Accepting("file report/index.html:3\ncommit\nidx"));
        record->errors.clear();
        Build(false, 3, path);
        if (c.stored) {
            EXPECT_EQ(ErrorText(), "") << c.htmldir;
            EXPECT_EQ(Read(doc + "/" + c.stored), "idx") << c.htmldir;
        } else {
            EXPECT_NE(ErrorText().find("refused %htmldir outside the document folder"), std::string::npos)
                << c.htmldir << ": " << ErrorText();
            // The refusal comes before a single job line is sent.
            EXPECT_TRUE(server->GetScript().empty()) << c.htmldir;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(root + "/outside"));
}

TEST_F(ServerBuild, ControlCharactersNeverReachAJobLine)
{
    // In the document's name: refused before connecting.
    Serve(Accepting());
    // A carriage return in a file name would split a job line in two.
    Build(false, 2, Write("doc/a\rb.tex", text));
    EXPECT_NE(ErrorText().find("refused a job line with control characters"), std::string::npos) << ErrorText();
    // In the default LaTeX2HTML options of an HTML build: the same.
    record->settings[SettingLatex2HtmlOptions] = "-split\t0";
    Build(false, 3, Write("doc/report.tex", text));
    EXPECT_NE(ErrorText().find("control characters"), std::string::npos) << ErrorText();
    // Both builds above were refused without opening a connection, because the name and the
    // default options are known beforehand.
    EXPECT_EQ(server->GetConnectionCount(), 0);
    // In a setting line of the sources: no script goes out.
    record->settings[SettingLatex2HtmlOptions] = "-split 0";
    // The literal is split after "\x0b" because the following 2 would otherwise be read as another
    // hex digit.
    for (const char* line : {"%processor my\x01tool\n", "%cmdline -split\x0b" "2\n"}) {
        record->errors.clear();
        // The second letter of the line picks the kind: %processor is tried with kind 1 and
        // %cmdline with kind 3, the kinds that use them.
        Build(false, line[1] == 'p' ? 1 : 3, Write("doc/report.tex", text + line));
        EXPECT_NE(ErrorText().find("control characters"), std::string::npos) << ErrorText();
    }
    EXPECT_TRUE(server->GetScript().empty());
}

// The greeting must begin with "Morvex server" in exactly this case, and the rest of the line is
// free. An abort is accepted in either phase, and its reason is trimmed of blanks and of the
// carriage return.
TEST_F(ServerBuild, RefusedGreetingsAndAborts)
{
    const std::string path = Write("doc/report.tex", text);
    const std::string invalid = std::string("Documentation system error:\n") + TextInvalidResponse;
    struct Case {
        const char* greeting;
        const char* phase1;
        const char* phase2;
        // Empty means that the build succeeds.
        std::string error;
    } cases[] = {
        {"Morvex server 2.0 ready\n", "commit\n", "commit\n", ""},
        {"morvex server\n", "commit\n", "commit\n", invalid},
        {"Morvex serve\n", "commit\n", "commit\n", invalid},
        {"Morvex server\n", "info\nabort   no such service \r\n", "",
         "Documentation system error:\nConnection aborted: no such service"},
        {"Morvex server\n", "commit\n", "file report.log:3\nabort LaTeX crashed\n",
         "Documentation system error:\nConnection aborted: LaTeX crashed"},
    };
    for (const Case& c : cases) {
        JobScript script = Accepting(c.phase2);
        script.phase1 = c.phase1;
        Serve(script, c.greeting);
        record->errors.clear();
        record->logs.clear();
        Build(false, 2, path);
        EXPECT_EQ(ErrorText(), c.error) << c.greeting << c.phase1 << c.phase2;
        // A successful build reports its log path even though this server sent no log file; a
        // failed one reports none.
        EXPECT_EQ(record->logs.size(), c.error.empty() ? 1u : 0u);
        // In the last case the log is announced, but the abort comes before "commit", so no file
        // may be created.
        EXPECT_FALSE(std::filesystem::exists(doc + "/report.log"));
    }
}

// The first server stops answering before the first phase and the read must give up. The second
// announces a size of -5.
TEST_F(ServerBuild, SilentServerTimesOutAndNegativeSizesAreRefused)
{
    const std::string path = Write("doc/report.tex", text);
    // One second keeps the test short; the setting stays in force for the second build as well.
    record->settings[SettingReadTimeout] = "1";
    JobScript silent = Accepting();
    silent.end = JobScript::End::SilentBeforePhase1;
    Serve(silent);
    Build(false, 2, path);
    EXPECT_EQ(ErrorText().rfind("Documentation system error:\nFailed to receive data", 0), 0u) << ErrorText();

    Serve(Accepting("file report.pdf:-5\ncommit\n"));
    Build(false, 2, path);
    EXPECT_NE(ErrorText().find("invalid file size in server reply: '-5'"), std::string::npos) << ErrorText();
    EXPECT_FALSE(std::filesystem::exists(doc + "/report.pdf"));
}

// An absent source is noticed once the server has greeted, hence the one connection. An empty path
// is refused earlier.
TEST_F(ServerBuild, MissingMainSourceIsReportedAfterTheGreeting)
{
    Serve(Accepting());
    Build(false, 2, doc + "/absent.tex");
    EXPECT_EQ(ErrorText(), "Documentation system error:\nfailed to open " + doc + "/absent.tex");
    EXPECT_EQ(server->GetConnectionCount(), 1);
    // A document never saved has nothing to send, nor to build here.
    for (bool local : {false, true}) {
        record->errors.clear();
        Build(local, 2, "");
        EXPECT_EQ(ErrorText(), "Documentation system error:\nthe document has no file yet: save it first");
    }
    // The count is still 1, so neither build with an empty path connected.
    EXPECT_EQ(server->GetConnectionCount(), 1);
}

TEST(ReportBuildProgress, RoundsToWholeKilobytesAndShowsTheFirstAndLastFigures)
{
    auto record = std::make_shared<HostRecord>();
    FakeHost host(record);
    // Describes a direction of 40 kB in total, of which 10 kB belong to files already sent. The
    // byte counts passed below are added to those 10 kB.
    BuildProgress progress{&host, "Sending files", 40 * 1024, 10 * 1024, {}, {}};
    // 10240 + 2047 = 12287 bytes, one byte short of 12 kB, which rounds to 12.
    ReportBuildProgress(2 * 1024 - 1, &progress);
    // Right after a text only the last figure of the direction is shown.
    ReportBuildProgress(20 * 1024, &progress);
    ReportBuildProgress(30 * 1024, &progress);
    // Repeating the last figure adds no second status.
    ReportBuildProgress(30 * 1024, &progress);
    // 511 bytes lie below half a kilobyte, so the total rounds to 0, and the first figure is shown
    // even so.
    BuildProgress small{&host, "Receiving files", 511, 0, {}, {}};
    ReportBuildProgress(0, &small);
    EXPECT_EQ(record->statuses,
              (Lines{"Sending files: 12 of 40kB", "Sending files: 40 of 40kB", "Receiving files: 0 of 0kB"}));
}
