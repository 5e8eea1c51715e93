#include "vexdesk/shell/BugReport.h"

#include "ShellTestSupport.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/SettingsTable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

using vexdesk::test::ReadAll;
using vexdesk::test::TempFolder;

constexpr std::chrono::milliseconds kBugShortLimit{300};

// A program folder with an executable "solver" of the shell text given.
std::string WriteBugFakeSolver(const TempFolder& folder, const std::string& body, const std::string& name = "solver")
{
    const std::string path = folder / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(BugReport, SolverVersionFromFakeSolvers)
{
    const std::string longAnswer(300, 'v');
    const struct {
        const char* what;
        std::string body;
        bool ok;
        std::string text;
    } rows[] = {
        {"version", "printf 'MORVEX Solver v4\\n' > \"$3\"", true, "MORVEX Solver v4\n"},
        {"switches", "printf '%s %s' \"$1\" \"$2\" > \"$3\"", true, "-v -o"},
        {"error answer", "printf 'error licence expired' > \"$3\"", false, "licence expired"},
        {"error needs its blank", "printf 'errors: none' > \"$3\"", true, "errors: none"},
        {"300 bytes", "printf '" + longAnswer + "' > \"$3\"", true, longAnswer.substr(0, 255)},
        {"zero byte ends", "printf 'v1\\000tail' > \"$3\"", true, "v1"},
        {"no answer", "exit 3", true, ""},
        {"output removed", "rm -f \"$3\"", false, "failed to get version info"},
    };
    for (const auto& row : rows) {
        TempFolder folder;
        const vexdesk::SolverVersion version = vexdesk::GetSolverVersion(WriteBugFakeSolver(folder, row.body));
        EXPECT_EQ(version.ok, row.ok) << row.what;
        EXPECT_EQ(version.text, row.text) << row.what;
    }
}

TEST(BugReport, SolverThatCannotRunOrIsMissing)
{
    TempFolder folder;
    EXPECT_EQ(vexdesk::GetSolverVersion(folder / "solver").text, "solver is not installed");
    EXPECT_EQ(vexdesk::GetSolverVersion("").text, "solver is not installed");
    const std::string path = folder / "solver";
    std::ofstream(path) << "not a program";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const vexdesk::SolverVersion version = vexdesk::GetSolverVersion(path);
    EXPECT_FALSE(version.ok);
    EXPECT_EQ(version.text, "failed to get version info");
}

TEST(BugReport, HungSolverIsKilledAfterTheLimit)
{
    TempFolder folder;
    const std::string pidFile = folder / "pid";
    const std::string solver = WriteBugFakeSolver(folder, "echo $$ > '" + pidFile + "'\nexec sleep 600");
    const vexdesk::SolverVersion version = vexdesk::GetSolverVersion(solver, kBugShortLimit);
    EXPECT_FALSE(version.ok);
    EXPECT_EQ(version.text, "failed to get version info");
    const std::string pid = ReadAll(pidFile);
    ASSERT_FALSE(pid.empty());
    // Killed and reaped: the process is gone.
    EXPECT_NE(::kill(std::stoi(pid), 0), 0);
}

TEST(BugReport, MemoryRoundsToTheNearestMegabyte)
{
    const struct {
        std::string meminfo;
        std::string text;
    } rows[] = {
        {"MemTotal:       16384000 kB\nMemFree: 1 kB\nMemAvailable:    1048576 kB\nSwapTotal:             0 kB\n",
         "16000/1024/0"},
        // 511 kB rounds down, 512 kB up.
        {"MemTotal: 1535 kB\nMemAvailable: 1536 kB\nSwapTotal: 511 kB\n", "1/2/0"},
        {"MemTotal: 2048 kB\n", "2/?/?"},
        {"", "?/?/?"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(vexdesk::MemoryText(row.meminfo), row.text) << row.meminfo;
}

TEST(BugReport, SolverChoiceFollowsTheStoredKind)
{
    TempFolder folder;
    const std::string key = std::string(vexdesk::ProgramKey) + "\\Settings\\Solver";
    EXPECT_EQ(vexdesk::StoredSolverKind(), -1);
    EXPECT_EQ(vexdesk::SolverChoiceWord(vexdesk::StoredSolverKind()), "none");
    const char* const words[] = {"remote", "client", "local", "local2", "local3", "none"};
    for (int kind = 0; kind <= 5; ++kind) {
        utils::WriteRegistryDword(key, "Type", static_cast<std::uint32_t>(kind));
        EXPECT_EQ(vexdesk::SolverChoiceWord(vexdesk::StoredSolverKind()), words[kind]) << kind;
    }
    utils::WriteRegistryDword(key, "Type", 0xffffffffu);
    EXPECT_EQ(vexdesk::SolverChoiceWord(vexdesk::StoredSolverKind()), "none");
    // A hand-edited text counts when it is a whole number.
    utils::WriteRegistryString(key, "Type", "2");
    EXPECT_EQ(vexdesk::StoredSolverKind(), 2);
    utils::WriteRegistryString(key, "Type", "2x");
    EXPECT_EQ(vexdesk::StoredSolverKind(), -1);
}

TEST(BugReport, EscapesEveryValueInOnePass)
{
    vexdesk::BugReportFacts facts;
    facts.system = "Linux 6";
    facts.remoteServer = "<script>";
    // A value holding another placeholder's name stays as it is.
    facts.configuration = "\"Note\"=\"_SOLVER_VERSION_\"";
    facts.solverVersion = "v4";
    EXPECT_EQ(vexdesk::FillBugReport("_WINDOWS_VERSION_|_REMOTE_SERVER_|_VEXDESK_CONFIGURATION_|_SOLVER_VERSION_|"
                                     "_UNKNOWN_|_",
                                     facts),
              "Linux 6|&lt;script&gt;|&quot;Note&quot;=&quot;_SOLVER_VERSION_&quot;|v4|_UNKNOWN_|_");
    // Control characters a page may not hold are written out; line breaks
    // and tabs stay.
    facts.configuration = std::string("\"A\"=\"x\x01y\x02\x1f\x7f\"\n\"B\"=\"t\tu\r\"\n");
    EXPECT_EQ(vexdesk::FillBugReport("_VEXDESK_CONFIGURATION_", facts),
              "&quot;A&quot;=&quot;x\\x01y\\x02\\x1F\\x7F&quot;\n&quot;B&quot;=&quot;t\tu\r&quot;\n");
}

// A program folder with the real template and a fake solver, and a data
// folder.
struct BugReportFolders {
    TempFolder root;
    std::string program = root / "program";
    std::string data = root / "data";
    BugReportFolders()
    {
        std::filesystem::create_directories(program + "/template");
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/vexdesk/shell/template/BugReportTemplate.html",
                                   program + "/template/BugReportTemplate.html");
        std::ofstream(program + "/solver") << "#!/bin/sh\nprintf 'MORVEX Solver v4 <beta>' > \"$3\"\n";
        std::filesystem::permissions(program + "/solver", std::filesystem::perms::owner_all);
    }
};

TEST(BugReport, ReportHoldsTheFactsButNoProxyCredentials)
{
    BugReportFolders folders;
    const std::string solverKey = std::string(vexdesk::ProgramKey) + "\\Settings\\Solver";
    utils::WriteRegistryString(solverKey + "\\Proxy", "Password", "pw-3xQ9");
    // Hand-edited as a number, the user name is still left out.
    utils::WriteRegistryDword(solverKey + "\\Proxy", "UserName", 0x5eC2e7u);
    utils::WriteRegistryString(solverKey, "Address", "host&co:3000");
    utils::WriteRegistryDword(solverKey, "Type", 2);
    vexdesk::WriteSetting(vexdesk::setting::RuntimeVersion, "4.0.1");
    // A setting holding control characters is quoted with them written out.
    utils::WriteRegistryString(solverKey, "Note", "a\x01" "b\x02" "c");

    const std::string path = vexdesk::WriteBugReport(folders.program, folders.data, kBugShortLimit);
    EXPECT_EQ(path, folders.data + "/BugReport.html");
    const std::string report = ReadAll(path);
    EXPECT_EQ(report.find("pw-3xQ9"), std::string::npos);
    EXPECT_EQ(report.find("5ec2e7"), std::string::npos);
    EXPECT_NE(report.find("&quot;Password&quot;=&quot;&quot;"), std::string::npos);
    EXPECT_NE(report.find("&quot;UserName&quot;=&quot;&quot;"), std::string::npos);
    EXPECT_NE(report.find("MORVEX Solver v4 &lt;beta&gt;"), std::string::npos) << report;
    EXPECT_NE(report.find("host&amp;co:3000"), std::string::npos);
    EXPECT_NE(report.find(">local<"), std::string::npos);
    EXPECT_NE(report.find(">4.0.1<"), std::string::npos);
    EXPECT_NE(report.find("[HKEY_CURRENT_USER\\Software\\QOR\\vexdesk\\Settings\\Solver\\Proxy]"),
              std::string::npos);
    EXPECT_EQ(report.find("_SOLVER_VERSION_"), std::string::npos);
    EXPECT_EQ(report.find("_SYSTEM_MEMORY_"), std::string::npos);
    EXPECT_NE(report.find("&quot;Note&quot;=&quot;a\\x01b\\x02c&quot;"), std::string::npos) << report;
    EXPECT_EQ(std::count_if(report.begin(), report.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t'; }),
              0);
    // Nothing left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folders.data))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(BugReport, FailuresAreReportedAndOpenNothing)
{
    BugReportFolders folders;
    // The data folder is missing: no report, the reason says where.
    EXPECT_THROW(
        try { vexdesk::WriteBugReport(folders.program, folders.root / "missing", kBugShortLimit); } catch (
            const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("failed to write the bug report"), std::string::npos);
            throw;
        },
        std::runtime_error);
    std::filesystem::remove(folders.program + "/template/BugReportTemplate.html");
    EXPECT_THROW(vexdesk::WriteBugReport(folders.program, folders.data, kBugShortLimit), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(folders.data + "/BugReport.html"));

    // The command shows the failure and starts no viewer.
    const std::string marker = folders.root / "viewed";
    const std::string viewer = folders.root / "viewer";
    std::ofstream(viewer) << "#!/bin/sh\necho \"$1\" > '" << marker << "'\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    vexdesk::WriteSetting(35, viewer);
    vexdesk::WriteSetting(vexdesk::setting::DataDir, folders.data);
    vexdesk::test::RecordedBoxes boxes;
    vexdesk::CreateBugReport(folders.program);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Error:\nfailed to read the bug report template", 0), 0u) << boxes.texts[0];
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// No secret of any setting reaches the report: an address keeps its host
// but not the user name and password written into it.
TEST(BugReport, AddressesLoseTheirUserInformation)
{
    const struct {
        const char* text;
        const char* shown;
    } rows[] = {
        {"http://bob:hunter2@proxy.example:3128", "http://proxy.example:3128"},
        {"https://bob@proxy.example/path?q=a@b", "https://proxy.example/path?q=a@b"},
        {"socks5://a%40b:p@ss@h:1080", "socks5://h:1080"},
        {"http://proxy.example:3128", "http://proxy.example:3128"},
        {"via http://u:p@one and ftp://u2:p2@two/", "via http://one and ftp://two/"},
        {"bob:hunter2@proxy.example:3128", "proxy.example:3128"},
        {"bob@proxy.example:3128", "proxy.example:3128"},
        {"someone@example.org", "someone@example.org"},
        {"host&co:3000", "host&co:3000"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(vexdesk::WithoutAddressUserInfo(row.text), row.shown) << row.text;

    BugReportFolders folders;
    const std::string solverKey = std::string(vexdesk::ProgramKey) + "\\Settings\\Solver";
    utils::WriteRegistryString(solverKey + "\\Proxy", "Uri", "http://bob:hunter2@proxy.example:3128");
    utils::WriteRegistryString(solverKey, "Address", "carol:s3cret@solver.example:8000");
    const std::string report = ReadAll(vexdesk::WriteBugReport(folders.program, folders.data, kBugShortLimit));
    for (const char* secret : {"hunter2", "bob", "s3cret", "carol"})
        EXPECT_EQ(report.find(secret), std::string::npos) << secret;
    EXPECT_NE(report.find("&quot;Uri&quot;=&quot;http://proxy.example:3128&quot;"), std::string::npos) << report;
    EXPECT_NE(report.find(">solver.example:8000<"), std::string::npos) << report;
}

// Restores PATH when the test is done with it.
class BugPathGuard {
public:
    explicit BugPathGuard(const std::string& path)
    {
        const char* old = std::getenv("PATH");
        m_had = old != nullptr;
        m_old = old ? old : "";
        ::setenv("PATH", path.c_str(), 1);
    }
    ~BugPathGuard()
    {
        if (m_had)
            ::setenv("PATH", m_old.c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    BugPathGuard(const BugPathGuard&) = delete;
    BugPathGuard& operator=(const BugPathGuard&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// With no viewer, or one that fails as the desktop's opener does when it
// finds no browser, the user is told where the report was written; a viewer
// that shows it draws no word.
TEST(BugReport, ReportThatNoViewerShowsIsNamed)
{
    const struct {
        const char* what;
        // The viewer's shell text; none: no viewer set and no opener on PATH.
        const char* viewer;
        bool said;
    } rows[] = {
        {"no viewer at all", nullptr, true},
        {"opener without a browser", "echo 'xdg-open: no method available for opening' >&2; exit 3", true},
        {"viewer killed", "kill -9 $$", true},
        {"viewer that shows it", "exit 0", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BugReportFolders folders;
        const std::string marker = folders.root / "viewed";
        std::string viewer;
        if (row.viewer) {
            viewer = folders.root / "viewer";
            std::ofstream(viewer) << "#!/bin/sh\necho \"$1\" > '" << marker << "'\n" << row.viewer << "\n";
            std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
        }
        vexdesk::WriteSetting(35, viewer);
        vexdesk::WriteSetting(vexdesk::setting::DataDir, folders.data);
        // A PATH without the desktop's opener.
        const BugPathGuard path(folders.root / "empty");
        vexdesk::test::RecordedBoxes boxes;
        vexdesk::CreateBugReport(folders.program);
        const std::string report = folders.data + "/BugReport.html";
        EXPECT_TRUE(std::filesystem::exists(report));
        // The viewer's end is noticed while events are handled: until then
        // its watch runs.
        const auto watching = [] {
            for (const QTimer* watch :
                 QCoreApplication::instance()->findChildren<QTimer*>(vexdesk::BugReportViewerWatch))
                if (watch->isActive())
                    return true;
            return false;
        };
        for (int i = 0; i < 6000 && watching(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            QCoreApplication::processEvents();
        }
        if (row.said) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], "The bug report was written to\n" + report +
                                          "\nbut no HTML viewer showed it. Name one on the Tools page of Tools > "
                                          "Options, or open the file in a web browser.");
        } else {
            EXPECT_TRUE(boxes.texts.empty());
        }
        if (row.viewer) {
            EXPECT_EQ(ReadAll(marker), report + "\n");
        }
    }
}

}  // namespace
