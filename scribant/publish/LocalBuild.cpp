#include "scribant/publish/BuildJob.h"
#include "scribant/publish/Entities.h"
#include "scribant/publish/HtmlPostprocess.h"
#include "scribant/publish/Sources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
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

// The first error TeX wrote into the log with the source line it names
// ("l.12 ..."), so a failed build says why; empty when the log has none or
// no log is named.
std::string FirstLogError(const std::string& log)
{
    if (log.empty())
        return {};
    std::ifstream in(log);
    std::string line;
    std::string error;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (error.empty() && line.starts_with("!"))
            error = line;
        else if (!error.empty() && line.starts_with("l."))
            return error + "\n" + line;
    }
    return error;
}

// Runs the steps one after another in folder; all of them together may take
// limitMs, after which the running one is killed. A failed step names the
// first error of the log.
void RunSteps(const std::vector<std::vector<std::string>>& steps, const std::string& folder, bool hide, int limitMs,
              const std::string& log)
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
        if (process->Wait() != 0) {
            const std::string why = FirstLogError(log);
            throw std::runtime_error(why.empty() ? std::string(TextLatexFailed)
                                                 : std::string(TextLatexFailed) + ":\n" + why);
        }
    }
}

// The "%footer" line of the document and its includes, read as the server
// build reads it: from the passages of an HTML build, the last one found.
std::string HtmlFooter(const std::string& folder, const std::string& documentPath, const std::string& base,
                       const std::string& templateFolder)
{
    SourceFileMap sources;
    std::vector<std::string> refused;
    CollectSourceFiles(folder, documentPath, nullptr, sources, templateFolder, refused,
                       utils::ToLower(base) + ".tex");
    std::string footer;
    for (auto& [name, source] : sources) {
        FilterOutputBlocks(source.text, 3);
        ReplaceEntities(source.text, templateFolder);
        ReadSettingValue(source.text, "footer", footer);
    }
    return footer;
}

// The document's sources with the output blocks of other kinds taken out,
// as the server build takes them out, written into a private folder that
// goes with the object. None is written when no source has such a block:
// the document then builds from its own files.
class CFilteredSources {
public:
    CFilteredSources(const std::string& folder, const std::string& documentPath, const std::string& base,
                     const std::string& templateFolder, int kind)
    {
        std::string pattern = utils::GetTempFolder() + "/scribant-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("failed to create a folder for the filtered sources\n" + pattern + "\n" +
                                     std::strerror(errno));
        m_folder = pattern;
        SourceFileMap sources;
        std::vector<std::string> refused;
        CollectSourceFiles(folder, documentPath, nullptr, sources, templateFolder, refused, base + ".tex", m_folder);
        bool filtered = false;
        for (auto& [name, source] : sources) {
            const std::size_t size = source.text.size();
            FilterOutputBlocks(source.text, kind);
            filtered = filtered || source.text.size() != size;
        }
        if (!filtered)
            return;
        for (const auto& [name, source] : sources) {
            std::ofstream out(m_folder + "/" + name, std::ios::binary | std::ios::trunc);
            if (!(out << source.text) || !out.flush())
                throw std::runtime_error("failed to write the filtered source " + m_folder + "/" + name);
        }
        m_mainFile = m_folder + "/" + base + ".tex";
    }
    ~CFilteredSources()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CFilteredSources(const CFilteredSources&) = delete;
    CFilteredSources& operator=(const CFilteredSources&) = delete;

    // The copy of the document to build; empty when it builds as it is.
    const std::string& MainFile() const noexcept { return m_mainFile; }

private:
    std::string m_folder;
    std::string m_mainFile;
};

void BuildHere(OutputJob& job)
{
    IDocumentationHost& host = *job.host;
    // A document opened by its bare name lies in the current folder; its
    // folder must not come out empty, or the log would be looked for at "/".
    const std::filesystem::path document = std::filesystem::absolute(job.documentPath);
    const std::string folder = document.parent_path().string();
    const std::string base = document.stem().string();
    const bool hide = std::atoi(host.GetSetting(SettingHideScript).c_str()) != 0;
    host.SetStatus(TextRunningLatex);

    std::vector<std::vector<std::string>> steps;
    std::unique_ptr<CFilteredSources> filtered;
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
        // The first step reads the document, named last; its results still
        // go to the document's folder under the document's name.
        filtered = std::make_unique<CFilteredSources>(folder, document.string(), base,
                                                      host.GetSetting(SettingProgramFolder) + "/template", job.kind);
        if (!filtered->MainFile().empty())
            steps.front().back() = filtered->MainFile();
    }
    const std::string log = folder + "/" + base + ".log";
    // A batch file of the user's says nothing more than that it failed.
    RunSteps(steps, folder, hide, job.localLimitMs, script.empty() ? log : std::string());

    // The pages latex2html wrote get the document's footer as the server's
    // pages do; a script of the user's makes its pages as it likes.
    if (script.empty() && job.kind == utils::TexLiveHtml) {
        const std::string templateFolder = host.GetSetting(SettingProgramFolder) + "/template";
        const std::string footer = HtmlFooter(folder, document.string(), base, templateFolder);
        if (!footer.empty())
            PlaceFooterInPages(utils::TexLiveHtmlFolder(document.string()), footer);
    }

    if (std::atoi(host.GetSetting(SettingResultNotice).c_str()) != 0)
        host.OpenResult(2, folder + "/" + base + ".ps");
    host.ShowLog(log, LogHasErrors(log));
}

}  // namespace

unsigned RunLocalLatex(std::unique_ptr<OutputJob> job)
{
    RunToTheEnd(*job, BuildHere);
    return 1;
}

}  // namespace scribant
