/*
 * Finds and starts the program that shows a document or page. RunViewer takes the configured
 * viewer or falls back on FindDefaultApplication, which turns the extension into a MIME type and
 * lets xdg-mime say whether the desktop has an application for it. The lookups report failure as
 * an empty string, while RunViewer turns that round: its empty string means success.
 */
#include "scribant/core/Viewers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "utils/Process.h"
#include "utils/StringUtils.h"

extern char** environ;

namespace scribant {

namespace {

// Runs the program with its standard output read into the answer (at most
// 64 KiB; the rest is drained); empty when it cannot start.
std::string OutputOf(const std::vector<std::string>& arguments)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pointers borrow the memory of the strings, so the arguments must stay alive and
    // unchanged until the spawn returns.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn does not search PATH, so the first argument must be a path to the program, such
    // as one from FindProgramOnPath.
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        // A read gives 0 once every write end is closed. The parent had to close its own copy
        // above, or this loop would wait for ever.
        while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Past the limit the bytes are read but dropped: a child blocked on a full pipe would
            // not exit, and the wait below would hang.
            if (output.size() < 65536)
                output.append(buffer, static_cast<std::size_t>(n));
        }
        // The wait reaps the child. Its exit status is not looked at; callers judge by the output
        // alone.
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(fds[0]);
    return output;
}

}  // namespace

std::string ViewerSettingKey(const std::string& extension)
{
    for (const char* kind : {"ps", "pdf", "html"})
        if (utils::EqualsNoCase(extension, kind))
            return std::string(utils::ToLower(extension)) + "viewer";
    return {};
}

std::string MimeTypeOfExtension(const std::string& extension)
{
    if (utils::EqualsNoCase(extension, "ps"))
        return "application/postscript";
    if (utils::EqualsNoCase(extension, "pdf"))
        return "application/pdf";
    if (utils::EqualsNoCase(extension, "html"))
        return "text/html";
    return {};
}

std::string FindDefaultApplication(const std::string& extension)
{
    const std::string mimeType = MimeTypeOfExtension(extension);
    const std::string query = utils::FindProgramOnPath("xdg-mime");
    const std::string opener = utils::FindProgramOnPath("xdg-open");
    if (mimeType.empty() || query.empty() || opener.empty())
        return {};
    // The answer serves as a yes or no. Its text is dropped, since xdg-open picks the application
    // itself.
    if (utils::Trim(OutputOf({query, "query", "default", mimeType}), " \r\n\t").empty())
        return {};
    return opener;
}

std::string RunViewer(const std::string& configuredViewer, const std::string& extension, const std::string& file)
{
    const std::string viewer = configuredViewer.empty() ? FindDefaultApplication(extension) : configuredViewer;
    if (viewer.empty())
        return "viewer application not found";
    if (!utils::RunProcess({viewer, file}, 0, utils::RunProcessQuiet))
        return std::string("failed to run viewer:\n") + std::strerror(errno);
    return {};
}

}  // namespace scribant
