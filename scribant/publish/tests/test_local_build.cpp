// The local build: the user's script from its argument vector, its
// failures and time limit, and the TeX Live programs on a small document.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BuildFixture.h"
#include "utils/Process.h"

using namespace scribant;

namespace {

// Adds the script and TeX Live helpers to BuildTest. The script tests put a path in
// record->settings[SettingLocalScript] before they build; the TeX Live tests leave it alone.
// Outcomes are read afterwards from ErrorText(), from record and from the files left beside the
// document.
class LocalBuild : public BuildTest {
protected:
    // The shebang line lets the script be executed directly. The mode is set by chmod after the
    // file exists, so the umask cannot alter it; passing 0644 gives a script that exists but
    // cannot be run.
    std::string Script(const std::string& name, const std::string& body, mode_t mode = 0755)
    {
        const std::string path = Write("program/" + name, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), mode);
        return path;
    }

    // Fills an OutputJob by hand because Build takes no time limit. RunLocalLatex is expected to
    // return 1 even for a run that gets stopped, so a caller has to judge the outcome by
    // ErrorText().
    void RunWithLimit(const std::string& path, int kind, int limitMs)
    {
        auto job = std::make_unique<OutputJob>();
        job->kind = kind;
        job->documentPath = path;
        job->host = Host();
        job->localLimitMs = limitMs;
        EXPECT_EQ(RunLocalLatex(std::move(job)), 1u);
    }

    // One missing program is enough for false. Callers then skip, so a machine without TeX Live
    // reports no failure.
    static bool HasTexLive(std::initializer_list<const char*> programs)
    {
        for (const char* program : programs)
            if (utils::FindProgramOnPath(program).empty())
                return false;
        return true;
    }

    // Builds the document by its bare name from inside its folder, as
    // scribant does when started there with only the file name.
    void BuildByBareName(int kind, const std::string& path)
    {
        // The current folder belongs to the whole process, so it is saved here and put back once
        // Build has returned; otherwise later relative paths would resolve inside this test's
        // document folder.
        const std::filesystem::path before = std::filesystem::current_path();
        const std::filesystem::path document(path);
        std::filesystem::current_path(document.parent_path());
        Build(true, kind, document.filename().string());
        std::filesystem::current_path(before);
    }

    // A complete document that compiles without errors. The script tests need it merely as a file
    // to name, while the TeX Live tests really typeset it.
    const std::string good = "\\documentclass{article}\n\\begin{document}\n\\section{RC}\nHello $x^2$.\n\\end{document}\n";
};

}  // namespace

TEST_F(LocalBuild, ScriptRunsInTheDocumentFolderWithItsArguments)
{
    // printf repeats its format for each argument, giving one line apiece: the working folder,
    // then the program folder, the base name without its extension, and "pdf" for kind 2. The
    // relative args.txt also lands in the working folder, and the space in "My Docs" would show up
    // any splitting of paths.
    record->settings[SettingLocalScript] = Script("build.sh", "printf '%s\\n' \"$PWD\" \"$@\" > args.txt\n");
    const std::string path = Write("doc/My Docs/Report.tex", good);

    Build(true, 2, path);

    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(Read(doc + "/My Docs/args.txt"), doc + "/My Docs\n" + program + "\nReport\npdf\n");
    EXPECT_EQ(record->statuses, (std::vector<std::string>{"Running LaTeX..."}));
    ASSERT_EQ(record->logs.size(), 1u);
    // The script writes no Report.log, yet the path derived from the document is still handed over
    // after a successful run.
    EXPECT_EQ(record->logs[0], std::make_pair(doc + "/My Docs/Report.log", false));
}

TEST_F(LocalBuild, ABareNameBuildsInTheCurrentFolder)
{
    record->settings[SettingLocalScript] = Script("build.sh", "printf '%s\\n' \"$PWD\" \"$@\" > args.txt\n");
    // A bare name has no parent path, so the build must take the current folder instead; the
    // script's folder and the log's path are both expected in full.
    BuildByBareName(2, Write("doc/Report.tex", good));

    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(Read(doc + "/args.txt"), doc + "\n" + program + "\nReport\npdf\n");
    ASSERT_EQ(record->logs.size(), 1u);
    EXPECT_EQ(record->logs[0], std::make_pair(doc + "/Report.log", false));
}

TEST_F(LocalBuild, FailuresOfTheScript)
{
    // The three cases are a script that runs and fails, a path with no file, and a file without
    // execute permission. The first leaves a TeX error in report.log, but the box for it holds
    // just the general sentence.
    const std::string path = Write("doc/report.tex", good);
    struct Case {
        std::string script;
        std::string error;
    } cases[] = {
        {Script("fails.sh", "printf 'x\\n! Undefined control sequence.\\n' > report.log\nexit 1\n"),
         "Documentation system error:\nError occured during executing LaTeX"},
        {program + "/absent.sh", "Documentation system error:\nLatex batchfile doesn't exist"},
        {Script("plain.sh", "exit 0\n", 0644),
         "Documentation system error:\nCannot execute program:\n" + program + "/plain.sh: Permission denied"},
    };
    for (const Case& c : cases) {
        record->settings[SettingLocalScript] = c.script;
        // Errors pile up in record, so each case starts from an empty list. The logs are not
        // cleared, which lets the check after the loop cover all three runs.
        record->errors.clear();
        Build(true, 1, path);
        EXPECT_EQ(ErrorText(), c.error);
    }
    // The log of a failed run is not shown.
    EXPECT_TRUE(record->logs.empty());
}

TEST_F(LocalBuild, ARunThatDoesNotEndIsStopped)
{
    // The loop has no end of its own, so the limit alone can finish this test. The message counts
    // in whole seconds and rounds up: 300 ms is reported as 1 s.
    record->settings[SettingLocalScript] = Script("loops.sh", "while :; do sleep 1; done\n");
    RunWithLimit(Write("doc/report.tex", good), 2, 300);
    EXPECT_EQ(ErrorText(), "Documentation system error:\nError occured during executing LaTeX: '" + program +
                               "/loops.sh' was stopped after 1 s");
}

TEST_F(LocalBuild, ResultNoticeNamesThePostScriptWhateverTheKind)
{
    // The script produces nothing, so the notice's path comes from the document's name and not
    // from a file found on disk. Kind 3 still leads to Report.ps.
    record->settings[SettingLocalScript] = Script("ok.sh", "exit 0\n");
    record->settings[SettingResultNotice] = "1";
    Build(true, 3, Write("doc/Report.tex", good));
    EXPECT_EQ(record->opened, (std::vector<std::pair<int, std::string>>{{2, doc + "/Report.ps"}}));
}

TEST_F(LocalBuild, TexLivePostScriptAndPdfWithCleanLogs)
{
    if (!HasTexLive({"latex", "dvips", "pdflatex"}))
        GTEST_SKIP() << "TeX Live is not installed (scripts/setup.sh installs texlive-latex-base)";
    // The space in the name checks that it survives every program in the chain. Both kinds share
    // one base name, so the two runs report the same log path.
    const std::string path = Write("doc/Rc Filter.tex", good);
    Build(true, 1, path);
    Build(true, 2, path);
    EXPECT_EQ(ErrorText(), "");
    // rfind with position 0 can match at the start alone, which makes this a prefix test for the
    // file's signature.
    EXPECT_EQ(Read(doc + "/Rc Filter.ps").rfind("%!PS", 0), 0u);
    EXPECT_EQ(Read(doc + "/Rc Filter.pdf").rfind("%PDF", 0), 0u);
    const std::pair<std::string, bool> clean{doc + "/Rc Filter.log", false};
    EXPECT_EQ(record->logs, (std::vector<std::pair<std::string, bool>>{clean, clean}));
}

TEST_F(LocalBuild, TexLiveErrorAndShellEscape)
{
    if (!HasTexLive({"latex", "dvips", "pdflatex"}))
        GTEST_SKIP() << "TeX Live is not installed (scripts/setup.sh installs texlive-latex-base)";
    Build(true, 2,
          Write("doc/bad.tex", "\\documentclass{article}\n\\begin{document}\n\\nosuchcommand\n\\end{document}\n"));
    // The box names TeX's first error and the line it stopped at.
    EXPECT_EQ(ErrorText(), "Documentation system error:\nError occured during executing LaTeX:\n"
                           "! Undefined control sequence.\nl.3 \\nosuchcommand");
    // As with a failing script, a run that ends in an error reports no log.
    EXPECT_TRUE(record->logs.empty());

    // The same box when the document was opened by its bare name.
    record->errors.clear();
    BuildByBareName(2, doc + "/bad.tex");
    EXPECT_EQ(ErrorText(), "Documentation system error:\nError occured during executing LaTeX:\n"
                           "! Undefined control sequence.\nl.3 \\nosuchcommand");

    // The previous error would otherwise still be in ErrorText() and fail the check for an empty
    // box below.
    record->errors.clear();
    // If TeX ran the \write18 command, touch would create "ran" in the document folder, where the
    // programs run. Kinds 1 and 2 are both tried since they use different TeX programs, and the
    // document must still build without an error.
    const std::string path = Write("doc/escape.tex", "\\documentclass{article}\n\\begin{document}\n"
                                                     "\\immediate\\write18{touch ran}\nx\n\\end{document}\n");
    for (int kind : {1, 2})
        Build(true, kind, path);
    EXPECT_EQ(ErrorText(), "");
    EXPECT_FALSE(std::filesystem::exists(doc + "/ran"));
}

TEST_F(LocalBuild, TexLiveHtml)
{
    if (!HasTexLive({"latex", "latex2html"}))
        GTEST_SKIP() << "latex2html is not installed (scripts/setup.sh installs it)";
    // The footer comes from an included file, as it may for the server.
    Write("doc/common.tex", "%footer <p class=\"footer\">Morvex guide</p>\n");
    const std::string withFooter = "\\documentclass{article}\n\\input{common}\n\\begin{document}\n"
                                   "\\section{RC}\nHello.\n\\section{RL}\nAgain.\n\\end{document}\n";
    Build(true, 3, Write("doc/guide.tex", withFooter));
    EXPECT_EQ(ErrorText(), "");
    // This has to be fatal: iterating over a missing folder would throw.
    ASSERT_TRUE(std::filesystem::exists(doc + "/guide/index.html"));
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(doc + "/guide")) {
        if (entry.path().extension() != ".html")
            continue;
        ++pages;
        const std::string page = Read(entry.path().string());
        // The second search starts one character past the first hit, so it finds a repeated footer
        // and not the same one again.
        const std::size_t footer = page.find("<p class=\"footer\">Morvex guide</p>");
        EXPECT_NE(footer, std::string::npos) << entry.path();
        EXPECT_EQ(page.find("<p class=\"footer\">", footer + 1), std::string::npos) << entry.path();
    }
    EXPECT_GT(pages, 0);

    // A second build rewrites the pages: still one footer each.
    Build(true, 3, doc + "/guide.tex");
    const std::string index = Read(doc + "/guide/index.html");
    // A second footer would make the first and last positions differ.
    EXPECT_EQ(index.find("Morvex guide"), index.rfind("Morvex guide"));
}

// A local build takes in only the output blocks of its own kind, in the
// document and in the files it includes, as the server build does; the
// sources stay as they are. The labels a block defines show what TeX read.
TEST_F(LocalBuild, TexLiveKeepsOnlyTheBlocksOfItsKind)
{
    if (!HasTexLive({"latex", "dvips", "pdflatex", "latex2html"}))
        GTEST_SKIP() << "TeX Live or latex2html is not installed (scripts/setup.sh installs them)";
    // A block is recognised below a line of its own, never on the first.
    const std::string part = "% a part of the guide\n%begin{html}\n\\section{Web}\\label{webonly}\n%end\n"
                             "%begin{ps,pdf}\n\\section{Print}\\label{printonly}\n%end\n";
    // The pdf block sits in the main file and the other two in the included one, so filtering must
    // reach both files.
    const std::string main = "\\documentclass{article}\n\\begin{document}\n\\section{RC}\\label{always}\n"
                             "\\input{part}\n%begin{pdf}\n\\section{Pdf}\\label{pdfonly}\n%end\n\\end{document}\n";
    Write("doc/part.tex", part);
    const std::string path = Write("doc/Rc Guide.tex", main);
    const struct {
        int kind;
        // Where the labels TeX read are listed.
        std::string labels;
        // Labels that must be listed after this kind's build. They are looked up as plain
        // substrings, so no label may be part of another.
        std::vector<std::string> read;
        // Labels from blocks of other kinds, which must be absent. For kind 1 the {ps,pdf} block
        // stays, while the html and pdf blocks go.
        std::vector<std::string> left;
    } rows[] = {
        {1, doc + "/Rc Guide.aux", {"always", "printonly"}, {"webonly", "pdfonly"}},
        {2, doc + "/Rc Guide.aux", {"always", "printonly", "pdfonly"}, {"webonly"}},
        {3, doc + "/Rc Guide/labels.pl", {"always", "webonly"}, {"printonly", "pdfonly"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        record->errors.clear();
        Build(true, row.kind, path);
        EXPECT_EQ(ErrorText(), "");
        // Kinds 1 and 2 write the same .aux file, so it is read before the next pass replaces it.
        const std::string labels = Read(row.labels);
        for (const std::string& label : row.read)
            EXPECT_NE(labels.find(label), std::string::npos) << label << "\n" << labels;
        for (const std::string& label : row.left)
            EXPECT_EQ(labels.find(label), std::string::npos) << label << "\n" << labels;
    }
    EXPECT_EQ(Read(doc + "/part.tex"), part);
    EXPECT_EQ(Read(path), main);
    // These outputs come from the first two passes and must still be there after the HTML pass.
    EXPECT_EQ(Read(doc + "/Rc Guide.ps").rfind("%!PS", 0), 0u);
    EXPECT_EQ(Read(doc + "/Rc Guide.pdf").rfind("%PDF", 0), 0u);
}
