/*
 * Runs a documentation build on a remote server and stores the results beside the document.
 * RunDocumentationJob puts one CServerBuild inside RunToTheEnd, which turns a thrown error into an
 * error box and then gives the end notice if the job asks for it. The build prepares the sources
 * in memory, sends a command script followed by the files it announces, then receives the results
 * in the order the server lists them. The sources' settings must be read before the script is
 * written, because they choose its service, options and files. Stored files are written under a
 * temporary name and then renamed.
 */
#include "scribant/publish/BuildJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "scribant/publish/Entities.h"
#include "scribant/publish/HtmlPostprocess.h"
#include "scribant/publish/Paths.h"
#include "utils/FileUtils.h"
#include "utils/JobProtocol.h"
#include "utils/StringUtils.h"

namespace scribant {

namespace {

// Works on the text alone: "/docs/a.tex" gives "/docs", "/a.tex" gives "/", and "a.tex" gives ".",
// so the result can be put before another "/" and a name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Cuts at the last dot, so "guide.v2.tex" gives "guide.v2".
std::string StemOf(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Follows links, as stat does, so a link to a regular file counts. size is left as it was when the
// answer is false.
bool IsRegularFile(const std::string& path, uint64_t& size)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// A path that RealPath cannot resolve counts as outside, so callers must pass something that
// exists.
bool SameOrInside(const std::string& path, const std::string& root)
{
    const std::string real = RealPath(path);
    return !real.empty() && (real == RealPath(root) || IsInsideTree(path, root));
}

// Components of a relative name that stays below its folder.
bool IsConfinedName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || utils::HasControlCharacter(name))
        return false;
    // Goes by components and resolves nothing: "img/../a.png" is refused for its "..", although it
    // would end inside the folder. Links are a matter for SameOrInside.
    std::vector<std::string> parts;
    utils::SplitString(parts, name, '/');
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// The whole setting must be a number from 1 to 86400: "45" gives 45000, while "45s" stops before
// the end of the text and falls back to the default 30 seconds, 30000. The upper limit also keeps
// the product at 86400000, well within an int.
int ReadTimeoutMs(IDocumentationHost& host)
{
    const std::string text = host.GetSetting(SettingReadTimeout);
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0 || seconds > 24 * 3600)
        seconds = DefaultReadTimeoutSeconds;
    return seconds * 1000;
}

bool IsOn(const std::string& setting) { return std::atoi(setting.c_str()) != 0; }

// A new file beside target, named so that nothing else uses it, with the
// permissions of a new output file.
std::string CreateTemporaryBeside(const std::string& target)
{
    // Shared by the whole process and atomic, so builds on several worker threads draw different
    // numbers.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    const std::string name = FileNameOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "/docs/a.pdf" in process 812 with the counter at 5 this is
        // "/docs/.a.pdf.812.5.part". Being in the target's own folder, it can be renamed onto the
        // target without crossing file systems.
        const std::string temporary = folder + "/." + name + "." + std::to_string(::getpid()) + "." +
                                      std::to_string(counter++) + ".part";
        // O_EXCL makes the call fail on a name that exists, even as a link, so a file of someone
        // else is never opened here. The umask narrows 0666.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return temporary;
        }
        // Only a name already taken is worth another try; a missing folder or a full disk would
        // fail the same way a hundred times.
        if (errno != EEXIST)
            throw std::runtime_error("failed to create file\n" + target + "\n" + std::strerror(errno));
    }
    throw std::runtime_error("failed to create file\n" + target);
}

// Fills a temporary file beside target and renames it onto target, so that
// target never holds half a file and a link there is replaced, not followed.
template <typename Fill>
void WriteThroughTemporary(const std::string& target, Fill fill)
{
    const std::string temporary = CreateTemporaryBeside(target);
    // Covers both the filling and the rename: if either throws, the temporary file is removed, the
    // old target stays, and the caller gets the error.
    try {
        fill(temporary);
        utils::ReplaceFile(temporary, target);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// Script joins its lines with line breaks, so a line break inside a name or an option would become
// a command of its own.
void CheckScriptLine(const std::string& line)
{
    if (utils::HasControlCharacter(line))
        throw std::runtime_error("refused a job line with control characters: " + qor_utils::CleanPeerText(line));
}

// The output folder of an HTML build: "%htmldir" below the document folder,
// else the folder named like the document.
std::string OutputFolderOf(const OutputJob& job, const std::string& folder, const std::string& base)
{
    const std::string& htmldir = job.settings.htmldir;
    if (htmldir.empty())
        return folder + "/" + base;
    // With htmldir "out/html" and only "out" present, the loop climbs from "out/html" to "out" and
    // tests that. A folder still to be created cannot be resolved, so its nearest existing parent
    // stands for it.
    std::string nearest = folder + "/" + htmldir;
    if (!IsConfinedName(htmldir))
        throw std::runtime_error("refused %htmldir outside the document folder: " + qor_utils::CleanPeerText(htmldir));
    while (::access(nearest.c_str(), F_OK) != 0)
        nearest = FolderOf(nearest);
    // Catches what the name alone does not show: an existing part of the path that is a link
    // leading out of the document folder.
    if (!SameOrInside(nearest, folder))
        throw std::runtime_error("refused %htmldir outside the document folder: " + htmldir);
    return folder + "/" + htmldir;
}

// One file the script has announced. For Memory, text points into m_sources and is not owned; for
// File, path is read when its turn to be sent comes.
struct Upload {
    enum class From { Memory, File } from;
    const std::string* text = nullptr;
    std::string path;
    uint64_t size = 0;
};

// Lives for one build and keeps references to the job and its host, so the job must outlive it.
// Run is called once, as the uploads and image names gathered on the way are not cleared.
class CServerBuild {
public:
    explicit CServerBuild(OutputJob& job) : m_job(job), m_host(*job.host) {}
    void Run();

private:
    void PrepareSources();
    std::string Script();
    void Download(const std::vector<qor_utils::AnnouncedFile>& results);

    OutputJob& m_job;
    IDocumentationHost& m_host;
    qor_utils::CBufferedSocket m_socket;
    std::string m_folder;
    // The document's name without extension, in lower case. It names the main file in the script
    // as well as the results, the log and the default HTML folder.
    std::string m_base;
    std::string m_programFolder;
    // Must not change between Script and the end of the sending, because m_uploads points at the
    // texts in it.
    SourceFileMap m_sources;
    std::vector<Upload> m_uploads;
    // Handed to PostProcessHtmlFile for each page in Download; the images named here are copied
    // from the template folder at the end of Run.
    std::vector<std::string> m_externalImages;
    BuildProgress m_progress;
};

// The settings and the name are checked first, so a bad one fails before a connection is made.
// After that the two sides take turns: greeting, script, acceptance, uploads, list of results,
// results. Errors leave as exceptions for RunToTheEnd.
void CServerBuild::Run()
{
    m_host.SetStatus(TextGenerating);
    const std::string& path = m_job.documentPath;
    m_folder = FolderOf(path);
    // Lower case goes only into the names the server sees and gives back.
    m_base = utils::ToLower(StemOf(FileNameOf(path)));
    m_programFolder = m_host.GetSetting(SettingProgramFolder);
    CheckScriptLine(m_base);
    const std::string options = m_host.GetSetting(SettingLatex2HtmlOptions);
    if (m_job.kind == 3 || m_job.kind < 1 || m_job.kind > 3)
        CheckScriptLine(options);
    const qor_utils::ServerAddress address(m_host.GetSetting(SettingAddress));

    m_host.SetStatus(TextConnecting);
    qor_utils::ConnectJob(m_socket, address, ReadTimeoutMs(m_host));
    m_host.SetStatus(TextSendingFiles);
    // The server speaks first. Without its greeting nothing is sent, so a wrong service never gets
    // the document.
    if (!qor_utils::IsServerGreeting(m_socket.ReadLine()))
        throw std::runtime_error(TextInvalidResponse);

    // Must come before Script, which adds the size of each announced file to total.
    m_progress = {&m_host, TextSendingFiles, 0, 0, {}, {}};
    qor_utils::SocketSendString(m_socket, "documentation client\n");
    PrepareSources();
    qor_utils::SocketSendString(m_socket, Script());

    qor_utils::PhaseResult accepted = qor_utils::ReadPhase(m_socket);
    // An uncommitted answer means the script was not accepted; the server's message goes into the
    // error and no file is sent.
    if (!accepted.committed)
        throw std::runtime_error(FillText(TextConnectionAborted, accepted.message));
    // Goes through the files in the order of the script's put lines and with the sizes given
    // there.
    for (const Upload& upload : m_uploads) {
        if (upload.from == Upload::From::Memory)
            qor_utils::SendData(m_socket, upload.text->data(), upload.size, ReportBuildProgress, &m_progress);
        else
            qor_utils::SendFile(m_socket, upload.path, upload.size, ReportBuildProgress, &m_progress);
        // Raised only after the file is through, because ReportBuildProgress adds the bytes of the
        // current file to done itself.
        m_progress.done += upload.size;
    }

    m_host.SetStatus(TextWaitingForReply);
    // Starts the other direction from zero. The cleared time also lets its first figure appear at
    // once.
    m_progress = {&m_host, TextReceivingFiles, 0, 0, {}, {}};
    const qor_utils::PhaseResult done = qor_utils::ReadPhase(m_socket);
    if (!done.committed)
        throw std::runtime_error(FillText(TextConnectionAborted, done.message));
    // The sizes are known before the first result arrives, so the progress has its final total
    // from the start.
    for (const qor_utils::AnnouncedFile& result : done.files)
        m_progress.total += result.size;
    Download(done.files);
    m_socket.Close();

    if (m_job.kind == 1 && IsOn(m_host.GetSetting(SettingResultNotice)))
        m_host.OpenResult(2, m_folder + "/" + m_base + ".ps");
    const std::string log = m_folder + "/" + m_base + ".log";
    m_host.ShowLog(log, LogHasErrors(log));

    if (m_externalImages.empty())
        return;
    const std::string outputFolder = OutputFolderOf(m_job, m_folder, m_base);
    for (const std::string& image : m_externalImages) {
        const std::string source = m_programFolder + "/template/extimages/" + image;
        uint64_t size = 0;
        // An image the template folder does not have is skipped and the build goes on.
        if (!IsConfinedName(image) || !IsRegularFile(source, size))
            continue;
        const std::string target = outputFolder + "/" + image;
        // The name itself has passed by now, so an empty answer means that the image's parent
        // folder resolves out of the output folder. Otherwise the answer is the same path as
        // target.
        if (ConfinedResultPath(outputFolder, image).empty())
            throw std::runtime_error("refused image name outside the output folder: " + image);
        WriteThroughTemporary(target, [&source](const std::string& temporary) {
            std::ifstream in(source, std::ios::binary);
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!(out << in.rdbuf()) || !out.flush())
                throw std::runtime_error("failed to copy file\n" + source);
        });
    }
}

// Each source text is changed in place, in memory; the files on disk stay as they are.
void CServerBuild::PrepareSources()
{
    DocumentSettings& settings = m_job.settings;
    settings.documentFolder = RealPath(m_folder);
    if (settings.documentFolder.empty())
        throw std::runtime_error("failed to open " + m_job.documentPath);
    const std::string templateFolder = m_programFolder + "/template";
    CollectSourceFiles(m_folder, m_job.documentPath, &settings.extraFiles, m_sources, templateFolder,
                       settings.refused, m_base + ".tex");
    // The order matters: settings are read from text that has been filtered for this kind of
    // output and had its entities replaced, and the translation table is applied after the file's
    // own settings lines were read.
    for (auto& [name, source] : m_sources) {
        FilterOutputBlocks(source.text, m_job.kind);
        ReplaceEntities(source.text, templateFolder);
        ReadDocumentSettings(source.text, settings);
        if (m_job.kind != 3)
            ApplyTranslationTable(source.text, settings.translationTable);
    }
    // Called only for its exception: a refused %htmldir ends the build before the script and the
    // sources are sent.
    if (m_job.kind == 3)
        OutputFolderOf(m_job, m_folder, m_base);
}

// Writes the command script and fills m_uploads alongside. For "Guide.tex" and kind 2 it begins
// with "service tex2pdf" and ends with "run tex2pdf guide.tex", "get guide.pdf:" and "commit".
std::string CServerBuild::Script()
{
    const DocumentSettings& settings = m_job.settings;
    std::string service;
    switch (m_job.kind) {
    case 1:
        service = settings.processor.empty() ? "tex2ps" : settings.processor;
        break;
    case 2:
        service = "tex2pdf";
        break;
    case 3:
        service = settings.language == "czech" ? "cstex2html" : "tex2html";
        break;
    default:
        break;
    }
    std::vector<std::string> lines = {"service " + service};
    // Keeps three things in step: the put line, the upload and the progress total. A file of 900
    // bytes named html.sty gives "put html.sty:900:dos", and the same 900 is what is sent later.
    const auto announce = [&](const std::string& name, uint64_t size, const char* mode, Upload upload) {
        // A ':' would shift the fields of the line.
        if (name.find(':') != std::string::npos)
            throw std::runtime_error("refused a file name with ':' for the server: " + name);
        lines.push_back("put " + name + ":" + std::to_string(size) + ":" + mode);
        upload.size = size;
        m_uploads.push_back(std::move(upload));
        m_progress.total += size;
    };
    for (const auto& [name, source] : m_sources)
        announce(name, source.text.size(), "dos", {Upload::From::Memory, &source.text, {}, 0});
    for (const char* name : {"html.sty", "postprocess.txt"}) {
        const std::string path = m_programFolder + "/template/" + name;
        uint64_t size = 0;
        if (IsRegularFile(path, size))
            announce(name, size, "dos", {Upload::From::File, nullptr, path, 0});
    }
    for (const std::string& path : settings.extraFiles) {
        uint64_t size = 0;
        // Extra files that are gone or are no regular files are left out without an error.
        if (!IsRegularFile(path, size))
            continue;
        const std::string extension = ExtensionOf(path);
        // The last field of the put line: a 2048 byte fig.eps gives "put fig.eps:2048:dos", a
        // photo.png of that size "put photo.png:2048:".
        const char* mode = extension == "eps" || extension == "bib" ? "dos" : "";
        // The server's name is lower case; the file is read where it is.
        announce(utils::ToLower(FileNameOf(path)), size, mode, {Upload::From::File, nullptr, path, 0});
    }
    lines.push_back("mget *.log:dos");
    lines.push_back("mget *.bin:");
    const std::string run = "run " + service + " " + m_base + ".tex";
    switch (m_job.kind) {
    case 1:
        lines.push_back(run);
        lines.push_back("get " + m_base + ".ps:dos");
        break;
    case 2:
        lines.push_back(run);
        lines.push_back("get " + m_base + ".pdf:");
        break;
    default: {
        // Options from the document take the place of the host's setting. They have not been
        // checked yet; the loop over all lines below does that.
        const std::string options =
            settings.cmdline.empty() ? m_host.GetSetting(SettingLatex2HtmlOptions) : settings.cmdline;
        lines.push_back(run + " " + options);
        lines.push_back("mget " + m_base + "/*.html:dos");
        lines.push_back("mget " + m_base + "/*.gif:");
        lines.push_back("mget " + m_base + "/*.png:");
        break;
    }
    }
    lines.push_back("commit");
    std::string script;
    // The one place each line passes through, whether its parts come from the document, a setting
    // or a file name. One bad line throws and nothing of the script is sent.
    for (const std::string& line : lines) {
        CheckScriptLine(line);
        script += line + "\n";
    }
    return script;
}

// Takes the results off the socket in the announced order. The bytes of a result must be read even
// when it is not stored, or the next file would start in the middle of this one.
void CServerBuild::Download(const std::vector<qor_utils::AnnouncedFile>& results)
{
    const bool html = m_job.kind == 3 || m_job.kind < 1 || m_job.kind > 3;
    std::string outputFolder;
    if (html) {
        // Only the last folder of the path is created and a failure is not reported here, as the
        // folder may exist already. If it is missing, the first page or image throws.
        outputFolder = OutputFolderOf(m_job, m_folder, m_base);
        ::mkdir(outputFolder.c_str(), 0777);
    }
    const PageSettings page{m_job.settings.stylesheet, m_job.settings.encoding, m_job.settings.headCommands,
                            m_job.settings.footer};
    std::vector<std::string> refused;
    for (const qor_utils::AnnouncedFile& result : results) {
        const std::string extension = ExtensionOf(result.name);
        const std::string file = FileNameOf(result.name);
        std::string target;
        bool isPage = false;
        if (extension == "ps" || extension == "log" || extension == "bin" || extension == "pdf") {
            // These go beside the document under the full name the server gave, subfolders
            // included.
            target = ConfinedResultPath(m_folder, result.name);
            if (target.empty())
                refused.push_back(result.name);
        } else if ((extension == "html" || extension == "gif" || extension == "png") &&
                   !utils::EqualsNoCase(file, m_base + ".html")) {
            // Reached when the build is not for HTML but the server still sends a page or an
            // image. No folder is created then, so one must exist.
            if (outputFolder.empty())
                outputFolder = OutputFolderOf(m_job, m_folder, m_base);
            if (::access(outputFolder.c_str(), F_OK) != 0)
                throw std::runtime_error("failed to create folder\n" + outputFolder);
            // ConfinedResultPath checks against the output folder, which may itself be a link to
            // elsewhere, so that folder is first checked against the document's. Just the last
            // component is used: "guide/img1.png" is stored as "img1.png".
            target = SameOrInside(outputFolder, m_folder) ? ConfinedResultPath(outputFolder, file) : std::string();
            if (target.empty())
                refused.push_back(result.name);
            isPage = extension == "html";
        }
        // Also the way for results nobody wants: the page named like the document and unknown
        // extensions are read and dropped without being listed as refused.
        if (target.empty()) {
            qor_utils::ReceiveData(m_socket, nullptr, result.size, ReportBuildProgress, &m_progress);
        } else {
            WriteThroughTemporary(target, [&](const std::string& temporary) {
                qor_utils::ReceiveFile(m_socket, temporary, result.size, ReportBuildProgress, &m_progress);
                // The page is rewritten while it still has its temporary name, so a failure here
                // leaves the previous page in place.
                if (isPage)
                    PostProcessHtmlFile(temporary, page, ProcessPostprocessTable(), m_base, m_externalImages,
                                        file);
            });
        }
        m_progress.done += result.size;
    }
    // Reported after the loop, so one refused name does not keep the other results from being
    // stored.
    if (!refused.empty()) {
        std::string names;
        for (const std::string& name : refused)
            names += "\n" + qor_utils::CleanPeerText(name);
        throw std::runtime_error("refused result names that leave the document folder:" + names);
    }
}

}  // namespace

// transferred counts the bytes of the current file, done those of the files before it. With done
// 2048, transferred 1000 and total 10240 the text ends in "3 of 10kB".
void ReportBuildProgress(uint64_t transferred, void* context)
{
    auto& progress = *static_cast<BuildProgress*>(context);
    // Adding 512 rounds to the nearest kilobyte: 1535 bytes give 1, 1536 give 2.
    const uint64_t k = (progress.done + transferred + 512) / 1024;
    const uint64_t n = (progress.total + 512) / 1024;
    // Each text waits for the interface, and a large file comes in many
    // thousands of pieces: the figures a user could not read are left out.
    const auto now = std::chrono::steady_clock::now();
    // The last figure skips the time limit, otherwise a quick end could leave the status short of
    // the total.
    const bool last = progress.done + transferred >= progress.total;
    if (!last && progress.shownAt != std::chrono::steady_clock::time_point{} &&
        now - progress.shownAt < ProgressInterval)
        return;
    std::string text = progress.text + ": " + std::to_string(k) + " of " + std::to_string(n) + "kB";
    // Small pieces often round to the same figure; they neither reach the host nor restart the
    // interval.
    if (text == progress.shown)
        return;
    progress.shown = text;
    progress.shownAt = now;
    progress.host->SetStatus(progress.shown);
}

// A log that cannot be opened counts as one without errors.
bool LogHasErrors(const std::string& logPath)
{
    std::ifstream log(logPath, std::ios::binary);
    if (!log)
        return false;
    std::ostringstream text;
    text << log.rdbuf();
    return text.str().find("\n!") != std::string::npos;
}

// Checks the name first and then the folder it leads to: below "/docs", "sub/a.log" becomes
// "/docs/sub/a.log", unless "sub" is a link to a place outside, which gives an empty answer. The
// path returned is not resolved.
std::string ConfinedResultPath(const std::string& folder, const std::string& name)
{
    if (!IsConfinedName(name))
        return {};
    const std::string target = folder + "/" + name;
    const std::string parent = FolderOf(target);
    // A parent that does not exist yet fails when the file is created.
    if (::access(parent.c_str(), F_OK) == 0 && !SameOrInside(parent, folder))
        return {};
    return target;
}

// An exception that left a worker thread would end the process, so errors derived from
// std::exception stop here. The end notice comes last, after any error has been shown.
void RunToTheEnd(OutputJob& job, void (*body)(OutputJob&))
{
    IDocumentationHost& host = *job.host;
    try {
        // A new document has no file to build until it is saved.
        if (job.documentPath.empty())
            throw std::runtime_error("the document has no file yet: save it first");
        body(job);
    } catch (const std::exception& error) {
        host.ShowError(FillText(TextSystemError, error.what()));
    }
    if (job.notify)
        host.DocFinished();
}

// Owns the job until it returns, so the host is still there for the error box and DocFinished, and
// is freed with the job afterwards.
unsigned RunDocumentationJob(std::unique_ptr<OutputJob> job)
{
    RunToTheEnd(*job, [](OutputJob& build) { CServerBuild(build).Run(); });
    return 0;
}

}  // namespace scribant
