/*
 * Gathers facts about the system, the settings and the solver, puts them into an HTML template and
 * opens the resulting page in a viewer. CreateBugReport drives the chain: WriteBugReport reads the
 * template, CollectBugReportFacts gathers the values, FillBugReport merges the two, and the page
 * is on disk before a viewer starts. A failed solver run becomes a short reason inside the page,
 * whereas an unreadable template or a failed write is thrown and ends in a message. The calling
 * thread waits for the solver, but a timer watches the viewer.
 */
#include "vexdesk/shell/BugReport.h"

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/files/core/ListExport.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/SettingsTable.h"

#include <QCoreApplication>
#include <QTimer>

#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

namespace vexdesk {

namespace {

const std::string kBugSolverKey = std::string(ProgramKey) + "\\Settings\\Solver";
const std::string kBugRuntimeKey = std::string(ProgramKey) + "\\Runtime";

// Removes the file when the holder lets go.
class CBugTempFile {
public:
    explicit CBugTempFile(std::string path) : m_path(std::move(path)) {}
    ~CBugTempFile() { ::unlink(m_path.c_str()); }
    // Two holders of one path would each unlink it, the first while the other still needs the
    // file.
    CBugTempFile(const CBugTempFile&) = delete;
    CBugTempFile& operator=(const CBugTempFile&) = delete;
    const std::string& Path() const noexcept { return m_path; }

private:
    std::string m_path;
};

bool BugWaitWithin(utils::CProcess& process, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The process is asked before the clock, so one that has already ended counts as in time even
    // with a limit of zero.
    while (process.IsRunning()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string BugMemoryField(const std::string& meminfo, const std::string& name)
{
    std::istringstream lines(meminfo);
    for (std::string line; std::getline(lines, line);) {
        // The match must start the line and take in the colon, so a name is not found inside a
        // longer one.
        if (line.rfind(name + ":", 0) != 0)
            continue;
        std::istringstream value(line.substr(name.size() + 1));
        // Adding 512 before dividing by 1024 rounds to the nearest megabyte: 1535 gives 1, 1536
        // gives 2. Extraction stops at the blank before the unit.
        unsigned long long kilobytes = 0;
        if (value >> kilobytes)
            return std::to_string((kilobytes + 512) >> 10);
        return "?";
    }
    return "?";
}

// A value as the page shows it: HTML's characters escaped, and every other
// control character but the line breaks and tabs written as "\xNN", since a
// page may not hold them.
std::string BugReportText(const std::string& value)
{
    std::string text;
    for (const char c : files::EscapeHtml(value)) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative, pass the test for control
        // characters and index digits out of range.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\r' && c != '\t') || byte == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            text += "\\x";
            // The high half comes first: 0x1B gives digits 1 and 11, written as "\x1B".
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

SolverVersion GetSolverVersion(const std::string& path, std::chrono::milliseconds limit)
{
    const SolverVersion failed{false, "failed to get version info"};
    try {
        std::error_code error;
        // The overload with an error code reports a path that cannot be examined as "not a regular
        // file" instead of throwing.
        if (path.empty() || !std::filesystem::is_regular_file(path, error))
            return {false, "solver is not installed"};
        // A local of this function, so each return below removes the file. Declared before the
        // process, it is destroyed after it.
        const CBugTempFile output(utils::CreateTempFile());
        // Quiet: the solver also prints its version, and vexdesk's own
        // standard output is not for it.
        std::unique_ptr<utils::CProcess> process =
            utils::RunProcess({path, "-v", "-o", output.Path()}, 0, utils::RunProcessQuiet,
                              std::filesystem::path(path).parent_path().string());
        if (!process)
            return failed;
        if (!BugWaitWithin(*process, limit)) {
            ::kill(process->GetId(), SIGKILL);
            // Waiting after the kill lets the child end before its output file is removed on
            // return.
            process->Wait();
            return failed;
        }
        std::ifstream file(output.Path(), std::ios::binary);
        if (!file)
            return failed;
        std::string text(SolverVersionMaxBytes, '\0');
        // A shorter answer is normal: the read then stops early and gcount tells how many bytes to
        // keep.
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(file.gcount()));
        if (const std::size_t zero = text.find('\0'); zero != std::string::npos)
            text.resize(zero);
        // The prefix has six characters, so "error no licence" becomes a failure with the text "no
        // licence".
        if (text.rfind("error ", 0) == 0)
            return {false, text.substr(6)};
        return {true, text};
    } catch (const std::exception&) {
        return failed;
    }
}

std::string SystemVersionText()
{
    utsname name{};
    if (::uname(&name) != 0)
        return "unknown";
    return std::string(name.sysname) + " " + name.release;
}

std::string MemoryText(const std::string& meminfo)
{
    return BugMemoryField(meminfo, "MemTotal") + "/" + BugMemoryField(meminfo, "MemAvailable") + "/" +
           BugMemoryField(meminfo, "SwapTotal");
}

std::string SolverChoiceWord(int kind)
{
    static const char* const words[] = {"remote", "client", "local", "local2", "local3"};
    // The range check must come first, since the kind is a stored value and StoredSolverKind
    // returns -1 for none.
    return kind >= 0 && kind < 5 ? words[kind] : "none";
}

int StoredSolverKind()
{
    const utils::RegistryRead read = utils::ReadRegistryValue(utils::SettingsScope::User, kBugSolverKey, "Type");
    if (!read.value)
        return -1;
    if (read.value->isNumber)
        return static_cast<std::int32_t>(read.value->number);
    // A hand-edited text counts only when it is a whole number.
    const std::string& text = read.value->text;
    int kind = -1;
    // Both the error and the end are checked: "3" gives 3, while "3x", " 3", an empty text and a
    // number too large for int give -1.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kind);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? kind : -1;
}

BugReportFacts CollectBugReportFacts(const std::string& programDir, std::chrono::milliseconds limit)
{
    BugReportFacts facts;
    facts.system = SystemVersionText();
    facts.memory = MemoryText(utils::ReadWholeFile("/proc/meminfo"));
    facts.selectedSolver = SolverChoiceWord(StoredSolverKind());
    facts.remoteServer = WithoutAddressUserInfo(utils::ReadRegistryString(kBugSolverKey, "Address", ""));
    facts.version = utils::ReadRegistryString(kBugRuntimeKey, "Version", "");
    facts.releaseDate = utils::ReadRegistryString(kBugRuntimeKey, "ReleaseDate", "");
    facts.configuration = ExportRegistryText(RootKey::CurrentUser, ProgramKey);
    // Only the text is taken: it holds the version or the reason there is none, and either belongs
    // in the page.
    facts.solverVersion = GetSolverVersion(programDir + "/solver", limit).text;
    return facts;
}

std::string FillBugReport(const std::string& templateText, const BugReportFacts& facts)
{
    const std::pair<const char*, const std::string*> values[] = {
        {"_WINDOWS_VERSION_", &facts.system},
        {"_SYSTEM_MEMORY_", &facts.memory},
        {"_SELECTED_SOLVER_", &facts.selectedSolver},
        {"_REMOTE_SERVER_", &facts.remoteServer},
        {"_VEXDESK_VERSION_", &facts.version},
        {"_VEXDESK_RELEASE_", &facts.releaseDate},
        {"_VEXDESK_CONFIGURATION_", &facts.configuration},
        {"_SOLVER_VERSION_", &facts.solverVersion},
    };
    // One pass: a stored value that happens to hold a placeholder's name
    // stays as it is.
    std::string filled;
    filled.reserve(templateText.size());
    std::size_t at = 0;
    // With memory "7/5/1", the template "a_b_SYSTEM_MEMORY_" gives "a", then a lone "_" that
    // starts no placeholder, then "b", then the value in place of 15 characters: "a_b7/5/1".
    while (at < templateText.size()) {
        const std::size_t mark = templateText.find('_', at);
        if (mark == std::string::npos)
            break;
        filled.append(templateText, at, mark - at);
        at = mark;
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            if (templateText.compare(at, std::strlen(placeholder), placeholder) == 0) {
                filled += BugReportText(*value);
                at += std::strlen(placeholder);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            filled += templateText[at++];
    }
    // Adds the rest after the last underscore, or nothing when the loop reached the end.
    filled.append(templateText, std::min(at, templateText.size()));
    return filled;
}

std::string BugReportPath(const std::string& dataDir) { return dataDir + "/BugReport.html"; }

std::string WriteBugReport(const std::string& programDir, const std::string& dataDir,
                           std::chrono::milliseconds limit)
{
    const std::string templatePath = programDir + "/template/BugReportTemplate.html";
    // The template is opened before the facts are collected, so an unreadable one is reported
    // without running the solver.
    std::ifstream file(templatePath, std::ios::binary);
    if (!file)
        throw std::runtime_error("failed to read the bug report template\n" + templatePath + "\n" +
                                 std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    const std::string report = FillBugReport(text.str(), CollectBugReportFacts(programDir, limit));
    const std::string path = BugReportPath(dataDir);
    // The temporary name lies in the data folder too, because a file can replace another in one
    // step only within one file system. The result is zero or an errno value.
    if (const int error = utils::WriteFileAtomically(path, report, dataDir + "/.BugReport-XXXXXX", 0,
                                                     utils::NewFileMode()))
        throw std::runtime_error("failed to write the bug report\n" + path + "\n" + std::strerror(error));
    return path;
}

void CreateBugReport(const std::string& programDir)
{
    std::string path;
    try {
        path = WriteBugReport(programDir, GetDataDir());
    } catch (const std::exception& error) {
        utils::ShowExceptionMessageText("Error:\n{}", error);
        return;
    }
    // The desktop's opener fails quietly when it finds no browser: whatever
    // does not show the report, the user learns where it is.
    const auto unseen = [path] {
        // The path is captured by value, because the timer may call this after CreateBugReport has
        // returned.
        std::string text = BugReportUnseenText;
        utils::ShowMessage(utils::FormatPlaceholder(text, path));
    };
    const std::string viewer = ViewerProgram("html");
    // Shared, so that the timer's handler keeps the process object alive after this function
    // returns.
    std::shared_ptr<utils::CProcess> process;
    if (!viewer.empty())
        process = utils::RunProcess({viewer, path}, 0, 0);
    if (!process) {
        unseen();
        return;
    }
    auto* watch = new QTimer(QCoreApplication::instance());
    watch->setObjectName(BugReportViewerWatch);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, process, unseen] {
        if (process->IsRunning())
            return;
        // deleteLater acts only once control is back in the event loop, so the timer is stopped
        // first; otherwise it could fire again while the message below is open.
        watch->stop();
        watch->deleteLater();
        if (process->Wait() != 0)
            unseen();
    });
    watch->start(100);
}

}  // namespace vexdesk
