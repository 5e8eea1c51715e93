/*
 * Runs the Java tools from the program folder and reports how they ended. CJavaTools builds the
 * command line, gives each run a temporary error file and waits for the process, either in the
 * caller's thread or in a background one. CDocumentConversions runs the converter through it on
 * job threads and posts each outcome, so callers are not blocked. Both join their threads on
 * destruction, and Stop is what cuts the waits short; after it CJavaTools starts no further tool.
 */
#include "vexdesk/shell/JavaTools.h"

#include "utils/FileUtils.h"
#include "utils/Process.h"

#include <chrono>
#include <memory>
#include <filesystem>
#include <fstream>

namespace vexdesk {

namespace {

namespace fs = std::filesystem;

}  // namespace

std::string JavaArchiveFolder(const std::string& programDir) { return programDir + "/jars"; }

std::vector<std::string> JavaToolArguments(const std::string& java, const std::string& programDir,
                                           const std::string& errorFile, const std::string& archive,
                                           const std::vector<std::string>& arguments)
{
    const std::string j = JavaArchiveFolder(programDir);
    // Order matters: Java takes what stands before the archive as its own options and passes what
    // follows it to the tool, so the caller's arguments are appended last.
    std::vector<std::string> line = {java,
                                     "-cp",
                                     j + "/fablet.jar:" + j + "/i18n.jar:" + j + "/utils.jar",
                                     "-Djava.library.path=" + j,
                                     "-DlaunchPath=" + j + "/jars",
                                     "-Dorg.prenta.errorFile=" + errorFile,
                                     "-Xmx500M",
                                     "-jar",
                                     j + "/" + archive};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

std::vector<std::string> ConverterArguments(int mode, const std::string& path)
{
    // Only mode 3 selects html; every other number gives pdf.
    return {"-mode", mode == 3 ? "html" : "pdf", path};
}

std::string JavaToolFailureText(const std::string& reason)
{
    return "Failed to run documentation system.\r\n\r\n" + reason;
}

// Hands the text over once: the file is deleted afterwards, even when it could not be read, so a
// second call for the same path returns nothing.
std::string TakeJavaErrorText(const std::string& errorFile)
{
    if (errorFile.empty())
        return {};
    std::string text;
    {
        std::ifstream file(errorFile, std::ios::binary);
        if (file) {
            // Grows to the limit first, then shrinks to the bytes really read: with a limit above
            // 120, a 120-byte file leaves 120 characters. Anything beyond the limit is dropped.
            text.resize(JavaErrorTextLimit);
            file.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(file.gcount()));
        }
    }
    std::error_code ignored;
    fs::remove(errorFile, ignored);
    return text;
}

CJavaTools::CJavaTools(Environment environment) : m_env(std::move(environment)) {}

CJavaTools::~CJavaTools() { Stop(); }

// May be called more than once, as the destructors do. The flag is set under the mutex, so a
// waiter cannot test it, miss the signal and then go to sleep. It is never cleared.
void CJavaTools::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_stopSignal.notify_all();
    m_waiters.JoinAll();
}

int CJavaTools::Waiting() { return m_waiters.Running(); }

// True when the process has ended, false when Stop came while it was still running. The end of a
// process does not wake the condition variable, hence the polling; it is noticed up to
// JavaToolPollMs late. The mutex is free during each sleep, so Stop and other waiters can take it.
bool CJavaTools::WaitFor(utils::CProcess& process)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (process.IsRunning()) {
        if (m_stop)
            return false;
        m_stopSignal.wait_for(lock, std::chrono::milliseconds(JavaToolPollMs));
    }
    return true;
}

// An empty result means that no failure is known: the tool ended well, was started without
// waiting, or its wait was stopped. Any other result is a message for the user.
std::string CJavaTools::RunJavaTool(const std::string& archive, bool wait, const std::vector<std::string>& arguments)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return "The program is closing.";
    }
    const std::string java = m_env.runtime ? m_env.runtime() : std::string();
    if (java.empty())
        return "Java Runtime Environment not found.\nInstall a Java runtime, for example the package "
               "default-jre-headless.";
    // Without its archive Java would end at once without an error file, and
    // the caller would take that for success.
    std::error_code error;
    if (!fs::is_regular_file(JavaArchiveFolder(m_env.programDir) + "/" + archive, error))
        return "Java tool '" + archive + "' is not installed";

    std::string errorFile;
    try {
        const std::string folder = m_env.errorFolder ? m_env.errorFolder() : std::string();
        // Created before the start because its path is part of the command line. A failure here
        // becomes the returned message, not an exception.
        errorFile = utils::CreateTempFile(folder);
    } catch (const std::exception& failure) {
        return failure.what();
    }
    std::unique_ptr<utils::CProcess> process =
        utils::RunProcess(JavaToolArguments(java, m_env.programDir, errorFile, archive, arguments), 0,
                          utils::RunProcessQuiet, m_env.programDir);
    if (!process) {
        // No tool will write to the file and nobody is told its path, so it is removed here.
        fs::remove(errorFile, error);
        return "Failed to start " + java;
    }
    if (wait) {
        // A stopped wait skips both postFinished and the exit status, since the tool may still be
        // running.
        if (!WaitFor(*process))
            return {};
        // Called before the status is examined, so the error file is also reported for a tool that
        // failed.
        if (m_env.postFinished)
            m_env.postFinished(errorFile);
        // A tool that started and then failed is no success.
        const int status = process->Wait();
        // Statuses above 128 stand for a signal: 137 is reported as signal 9, while 1 to 128 are
        // given as plain exit statuses.
        if (status > 128)
            return "Java tool '" + archive + "' was ended by signal " + std::to_string(status - 128) + ".";
        // Below 0: the status could not be told.
        if (status > 0)
            return "Java tool '" + archive + "' failed with exit status " + std::to_string(status) + ".";
        return {};
    }
    // A stopped wait leaves the tool running; its child is reaped in the
    // background.
    m_waiters.Start([this, errorFile, process = std::shared_ptr<utils::CProcess>(std::move(process))] {
        // Runs on a background thread and uses this object, which is why Stop joins the waiters
        // before the members go. The exit status is not looked at here; only the error file is
        // passed on.
        if (WaitFor(*process) && m_env.postFinished)
            m_env.postFinished(errorFile);
    });
    return {};
}

CDocumentConversions::CDocumentConversions(Environment environment) : m_env(std::move(environment)) {}

CDocumentConversions::~CDocumentConversions()
{
    // Must come before the join: a job blocked in RunJavaTool returns only when its tool ends or
    // the wait is stopped. The tools object refuses further runs afterwards.
    if (m_env.tools)
        m_env.tools->Stop();
    m_jobs.JoinAll();
}

int CDocumentConversions::Running() { return m_jobs.Running(); }

void CDocumentConversions::Start(int mode, const std::string& path, std::function<void(const std::string&)> done)
{
    // The job blocks for the whole conversion, so it has a thread of its own. Exceptions are
    // turned into failure text, and without a post function the outcome is dropped.
    m_jobs.Start([this, mode, path, done = std::move(done)] {
        std::string failure;
        try {
            failure = m_env.tools ? m_env.tools->RunJavaTool(ConverterArchive, true, ConverterArguments(mode, path))
                                  : std::string("No Java tools.");
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (m_env.post) {
            // Boxes open on the interface thread, never here.
            // The call may run after this object is gone: it carries copies.
            if (done) {
                // A caller's own callback replaces showFailure and finished. Success arrives as an
                // empty text, so the heading is added only to a real failure.
                m_env.post([done, failure] { done(failure.empty() ? failure : JavaToolFailureText(failure)); });
                return;
            }
            m_env.post([showFailure = m_env.showFailure, finished = m_env.finished, failure, path, mode] {
                if (!failure.empty() && showFailure)
                    showFailure(JavaToolFailureText(failure));
                // Called after a failure as well, once the message has been shown.
                if (finished)
                    finished(path, mode);
            });
        }
    });
}

}  // namespace vexdesk
