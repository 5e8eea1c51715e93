#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "utils/ThreadSet.h"

// The Java client's tools, started with the Java runtime and a class path of
// the archives in the program's "jars" folder, and the documentation
// conversion of problem and submodel texts by its command-line converter.
// Every start names the tool a new error file of its own (mode 0600, in the
// user's private runtime folder); the tool's end hands that file to the
// interface thread, which shows what the tool wrote there and deletes it.

namespace utils {
class CProcess;
}  // namespace utils

namespace vexdesk {

inline constexpr const char* JavaClientArchive = "kbt.jar";
inline constexpr const char* AnimationArchive = "kbtAnim.jar";
inline constexpr const char* ConverterArchive = "kbtCmdl.jar";
// The most of an error file that is shown.
inline constexpr std::size_t JavaErrorTextLimit = 64 * 1024;
inline constexpr int JavaToolPollMs = 100;

// The archive folder J of the program folder.
std::string JavaArchiveFolder(const std::string& programDir);
// {java, "-cp", "J/fablet.jar:J/i18n.jar:J/utils.jar", "-Djava.library.path=J",
// "-DlaunchPath=J/jars", "-Dorg.prenta.errorFile=E", "-Xmx500M", "-jar", "J/N",
// arguments...}: every argument one element, whatever it holds.
std::vector<std::string> JavaToolArguments(const std::string& java, const std::string& programDir,
                                           const std::string& errorFile, const std::string& archive,
                                           const std::vector<std::string>& arguments);
// The converter's arguments: "-mode", "html" for mode 3 and "pdf" otherwise,
// the path.
std::vector<std::string> ConverterArguments(int mode, const std::string& path);
// The box text of a failed start.
std::string JavaToolFailureText(const std::string& reason);
// The first 64 KiB of the error file, which is deleted; empty when it is
// missing or empty.
std::string TakeJavaErrorText(const std::string& errorFile);

class CJavaTools {
public:
    struct Environment {
        std::string programDir;
        // The Java runtime's program; empty when there is none.
        std::function<std::string()> runtime;
        // Where the error files go; empty: the temporary folder.
        std::function<std::string()> errorFolder;
        // A tool ended: its error file, queued to the interface thread.
        std::function<void(const std::string& errorFile)> postFinished;
    };

    explicit CJavaTools(Environment environment);
    // Stops waiting: the threads end without posting, the tools run on.
    ~CJavaTools();
    CJavaTools(const CJavaTools&) = delete;
    CJavaTools& operator=(const CJavaTools&) = delete;

    // Starts the tool; empty on success, else why it did not start (the
    // caller shows it on the interface thread). With wait the call returns
    // when the tool has ended or waiting was stopped, and a tool that ended
    // with a non-zero status or by a signal failed too.
    std::string RunJavaTool(const std::string& archive, bool wait, const std::vector<std::string>& arguments);
    void Stop();
    // Wait threads not yet ended.
    int Waiting();

private:
    // True when the process ended, false when waiting was stopped.
    bool WaitFor(utils::CProcess& process);

    Environment m_env;
    std::mutex m_mutex;
    std::condition_variable m_stopSignal;
    bool m_stop = false;
    utils::CThreadSet m_waiters;
};

// Conversions of problem and submodel texts by the converter, one thread per
// job, each waiting for its converter. The end of a job reaches the
// interface thread with the document's path, whatever became of the window
// that started it.
class CDocumentConversions {
public:
    struct Environment {
        CJavaTools* tools = nullptr;
        // Runs the call on the interface thread.
        std::function<void(std::function<void()> call)> post;
        // On the interface thread: the conversion of the path has ended.
        std::function<void(const std::string& path, int mode)> finished;
        // On the interface thread: a failure's text.
        std::function<void(const std::string& text)> showFailure;
    };

    explicit CDocumentConversions(Environment environment);
    // Stops the tools' waits, then waits for the job threads.
    ~CDocumentConversions();
    CDocumentConversions(const CDocumentConversions&) = delete;
    CDocumentConversions& operator=(const CDocumentConversions&) = delete;

    // Without done a failure is shown and the environment hears of the
    // end; with it, done alone gets the failure's text (empty on success).
    void Start(int mode, const std::string& path, std::function<void(const std::string& failure)> done = {});
    int Running();

private:
    Environment m_env;
    utils::CThreadSet m_jobs;
};

}  // namespace vexdesk
