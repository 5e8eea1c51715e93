#include "scribant/publish/BuildJob.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "utils/Process.h"
#include "utils/StringUtils.h"
#include "utils/TexLive.h"

namespace scribant {

namespace {

const char* KindName(int kind)
{
    switch (kind) {
    case 1:
        return "ps";
    case 2:
        return "pdf";
    case 3:
        return "html";
    default:
        return "";
    }
}

// Runs the steps one after another in folder; all of them together may take
// limitMs, after which the running one is killed.
void RunSteps(const std::vector<std::vector<std::string>>& steps, const std::string& folder, bool hide, int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (const std::vector<std::string>& step : steps) {
        const unsigned flags = utils::RunProcessQuiet | (hide ? utils::RunProcessHidden : 0);
        std::unique_ptr<utils::CProcess> process = utils::RunProcess(step, 0, flags, folder);
        if (!process)
            throw std::runtime_error(FillText(TextCannotExecute, step.front() + ": " + std::strerror(errno)));
        auto pause = std::chrono::milliseconds(1);
        while (process->IsRunning()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(process->GetId(), SIGKILL);
                process->Wait();
                throw std::runtime_error(std::string(TextLatexFailed) + ": '" + step.front() + "' was stopped after " +
                                         std::to_string((limitMs + 999) / 1000) + " s");
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
        if (process->Wait() != 0)
            throw std::runtime_error(TextLatexFailed);
    }
}

void BuildHere(OutputJob& job)
{
    IDocumentationHost& host = *job.host;
    const std::filesystem::path document(job.documentPath);
    const std::string folder = document.parent_path().string();
    const std::string base = document.stem().string();
    const bool hide = std::atoi(host.GetSetting(SettingHideScript).c_str()) != 0;
    host.SetStatus(TextRunningLatex);

    std::vector<std::vector<std::string>> steps;
    std::string script = host.GetSetting(SettingLocalScript);
    if (!script.empty()) {
        script = std::filesystem::absolute(script).string();
        struct stat st {};
        if (::stat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw std::runtime_error(TextScriptMissing);
        steps = {{script, host.GetSetting(SettingProgramFolder), base, KindName(job.kind)}};
    } else {
        steps = utils::TexLiveCommands(job.kind, job.documentPath);
        if (steps.empty())
            throw std::runtime_error("unknown kind of output: " + std::to_string(job.kind));
    }
    RunSteps(steps, folder, hide, job.localLimitMs);

    if (std::atoi(host.GetSetting(SettingResultNotice).c_str()) != 0)
        host.OpenResult(2, folder + "/" + base + ".ps");
    const std::string log = folder + "/" + base + ".log";
    host.ShowLog(log, LogHasErrors(log));
}

}  // namespace

unsigned RunLocalLatex(std::unique_ptr<OutputJob> job)
{
    RunToTheEnd(*job, BuildHere);
    return 1;
}

}  // namespace scribant
