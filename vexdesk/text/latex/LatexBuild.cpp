/*
 * Runs the programs that turn a LaTeX source into its output and reports the outcome through a
 * callback. Start hands Build to the thread set; Build takes the steps of the mode in order and
 * ends at the first that is missing, does not start, overruns the limit or exits with an error.
 * The stop flag, guarded by the mutex, links the destructor to the build threads: it ends their
 * waiting and suppresses their callbacks.
 */
#include "vexdesk/text/latex/LatexBuild.h"

#include "utils/FileUtils.h"
#include "utils/Process.h"
#include "utils/TexLive.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vexdesk {

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::vector<std::vector<std::string>> LatexBuildCommands(int mode, const std::string& texPath)
{
    return utils::TexLiveCommands(mode, texPath);
}

std::string LatexHtmlFolder(const std::string& texPath) { return utils::TexLiveHtmlFolder(texPath); }

std::string LatexLogErrors(const std::string& log, std::size_t limit)
{
    std::string errors;
    std::istringstream lines(log);
    bool inError = false;
    // The limit is tested before a line is taken, so the last one may overshoot and the text is
    // cut afterwards. Of "! Undefined control sequence.", "l.12 \foo" and "Output written" the
    // first two are kept, because the "l." line is added before it ends the error.
    for (std::string line; std::getline(lines, line) && errors.size() < limit;) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("!"))
            inError = true;
        if (!inError)
            continue;
        errors += line + "\n";
        if (line.starts_with("l."))
            inError = false;
    }
    if (errors.size() > limit)
        errors.resize(limit);
    return errors;
}

CLatexBuilds::CLatexBuilds(int limitMs) : m_limitMs(limitMs) {}

// Joining comes last and with the lock released: the build threads need the mutex to see the flag,
// and they use members that must outlive them.
CLatexBuilds::~CLatexBuilds()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_stopSignal.notify_all();
    m_jobs.JoinAll();
}

int CLatexBuilds::Running() { return m_jobs.Running(); }

void CLatexBuilds::Start(const std::string& texPath, int mode, Done done)
{
    m_jobs.Start([this, texPath, mode, done = std::move(done)] {
        LatexBuildResult result = Build(texPath, mode);
        bool stopped = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            stopped = m_stop;
        }
        // Called outside the lock, so a slow callback does not hold up the polling of other
        // builds.
        if (!stopped && done)
            done(std::move(result));
    });
}

LatexBuildResult CLatexBuilds::Build(const std::string& texPath, int mode)
{
    LatexBuildResult result;
    result.path = texPath;
    result.mode = mode;
    const fs::path path(texPath);
    const std::string folder = path.parent_path().string();
    const std::vector<std::vector<std::string>> steps = LatexBuildCommands(mode, texPath);
    if (steps.empty()) {
        result.errors = "Unknown kind of document: " + std::to_string(mode);
        return result;
    }
    for (const std::vector<std::string>& step : steps) {
        const std::string& program = step.front();
        if (utils::FindProgramOnPath(program).empty()) {
            result.errors = "'" + program + "' was not found: install texlive (and latex2html for HTML).";
            return result;
        }
        std::unique_ptr<utils::CProcess> process = utils::RunProcess(step, 0, utils::RunProcessQuiet, folder);
        if (!process) {
            result.errors = "Failed to run '" + program + "'.";
            return result;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limitMs);
        bool timedOut = false;
        bool stopped = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (process->IsRunning()) {
                if (m_stop) {
                    stopped = true;
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    timedOut = true;
                    break;
                }
                // The wait releases the mutex between polls, so several builds and the destructor
                // can share it. The 50 ms bound is what notices a program's normal end, as nothing
                // signals that.
                m_stopSignal.wait_for(lock, std::chrono::milliseconds(50));
            }
        }
        if (timedOut || stopped) {
            ::kill(process->GetId(), SIGKILL);
            process->Wait();
            result.errors = "'" + program + "' was stopped after " + std::to_string(m_limitMs / 1000) + " s.";
            return result;
        }
        const int code = process->Wait();
        if (code != 0) {
            // For /d/report.tex the log is /d/report.log. A log that cannot be opened reads as
            // empty text, and the message then ends with a full stop.
            const std::string log = ReadWhole((path.parent_path() / path.stem()).string() + ".log");
            const std::string errors = LatexLogErrors(log);
            result.errors = "'" + program + "' failed (exit code " + std::to_string(code) + ")" +
                            (errors.empty() ? std::string(".") : ":\n" + errors);
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace vexdesk
