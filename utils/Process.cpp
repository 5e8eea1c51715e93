/*
 * Starts child programs, collects their exit codes, and finds programs and temporary files on a
 * POSIX system. RunProcess hands its arguments to Spawn and wraps the new process id in a
 * CProcess, whose Wait, IsRunning and destructor share m_reaped. That flag must be set as soon as
 * the child is collected, because the system may then give its id to another process. The folder
 * and file functions work without CProcess.
 */
#include "utils/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

extern char** environ;

namespace utils {

namespace {

// A normal exit gives its own code, death by a signal 128 plus the signal's number, as shells do:
// SIGKILL, 9, gives 137.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Fails with the spawn's own error, or its own setup's, in errno.
int Spawn(const std::vector<std::string>& arguments, const std::string& workingFolder, pid_t& id, bool quiet)
{
    // Borrows the strings' own buffers, so arguments must stay unchanged until the spawn returns;
    // the spawn does not write to them.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // A host that blocks signals in its own thread (Octave blocks SIGTERM and
    // SIGINT) must not hand that to the program: it could not be stopped.
    posix_spawnattr_t attributes;
    if (int code = ::posix_spawnattr_init(&attributes); code != 0)
        return code;
    sigset_t none;
    ::sigemptyset(&none);
    if (int code = ::posix_spawnattr_setsigmask(&attributes, &none); code != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return code;
    }
    // Without this flag the empty mask set above would be ignored.
    if (int code = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK); code != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return code;
    }
    posix_spawn_file_actions_t actions;
    if (int code = ::posix_spawn_file_actions_init(&actions); code != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return code;
    }
    // Only the standard descriptors reach the child.
    int code = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Each step runs only while code is 0, so the first failure skips the spawn and still reaches
    // the cleanup below.
    for (int fd = 0; quiet && code == 0 && fd < 3; ++fd)
        code = ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    if (code == 0 && !workingFolder.empty())
        code = ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (code == 0)
        code = ::posix_spawnp(&id, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return code;
}

}  // namespace

// Does not stop the program. If it still runs, a detached thread waits for it so that no zombie
// stays behind; the thread captures the id by value because the object is about to vanish.
CProcess::~CProcess()
{
    if (m_reaped || !IsRunning())
        return;
    // Reaped whenever it ends, without holding up the holder.
    std::thread([id = m_id] {
        int status = 0;
        while (::waitpid(id, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void CProcess::Reaped(int status)
{
    m_reaped = true;
    m_exitCode = ExitCodeOf(status);
}

// Blocks until the child ends; later calls return the stored code at once. A signal that
// interrupts waitpid only repeats the loop.
int CProcess::Wait()
{
    while (!m_reaped) {
        int status = 0;
        const pid_t result = ::waitpid(m_id, &status, 0);
        if (result == m_id)
            Reaped(status);
        else if (result < 0 && errno != EINTR)
            m_reaped = true;  // not our child any more: nothing to wait for
    }
    return m_exitCode;
}

bool CProcess::IsRunning()
{
    if (m_reaped)
        return false;
    int status = 0;
    // With WNOHANG a running child gives 0, so nothing is marked; an ended one is collected right
    // here.
    const pid_t result = ::waitpid(m_id, &status, WNOHANG);
    if (result == m_id)
        Reaped(status);
    else if (result < 0 && errno != EINTR)
        m_reaped = true;
    return !m_reaped;
}

std::unique_ptr<CProcess> RunProcess(const std::vector<std::string>& arguments, unsigned errorMessageId,
                                     unsigned flags, const std::string& workingFolder, int* exitCode)
{
    pid_t id = 0;
    const int code = arguments.empty() || arguments[0].empty() ? ENOENT : Spawn(arguments, workingFolder, id, (flags & RunProcessQuiet) != 0);
    if (code != 0) {
        // The spawn functions return their error instead of setting errno, which is where
        // ShowLastErrorById looks for it.
        errno = code;
        if (errorMessageId != 0)
            ShowLastErrorById(errorMessageId);
        return nullptr;
    }
    auto process = std::make_unique<CProcess>(id);
    if (flags & RunProcessWait) {
        const int result = process->Wait();
        if (exitCode)
            *exitCode = result;
    }
    return process;
}

std::string GetProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : program.parent_path().string();
}

std::string FindProgramOnPath(const std::string& name)
{
    const char* value = std::getenv("PATH");
    std::vector<std::string> folders;
    SplitString(folders, value ? value : "", ':');
    for (const std::string& folder : folders) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        std::error_code error;
        // A folder can pass the X_OK test too, hence the check for a regular file.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string GetTempFolder()
{
    const char* variable = std::getenv("TMPDIR");
    std::string folder = variable && *variable ? variable : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        ThrowSystemError("Failed to determine temporary directory:\n{}");
    // stat succeeded, so errno holds no reason and ENOTDIR is given explicitly.
    if (!S_ISDIR(status.st_mode))
        ThrowSystemError("Failed to determine temporary directory:\n{}", ENOTDIR);
    return folder;
}

std::string CreateTempFile(const std::string& folder)
{
    const std::string where = folder.empty() ? GetTempFolder() : folder;
    std::string path = where + (where.back() == '/' ? "" : "/") + "$XXXXXX.tmp";
    // Replaces the six X and creates the file; 4 is the length of the ".tmp" after them. The empty
    // file stays for the caller to remove.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        const int code = errno;
        ThrowWithSystemText("Failed to create temporary file in\n" + where + "\n", code);
    }
    ::close(fd);
    return path;
}

std::string GetShortPathAlias(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int code = errno;
        ThrowWithSystemText("Failed to create DOS alias for\n" + path + "\n", code);
    }
    // Only existence is checked; the path comes back unchanged.
    return path;
}

int WriteStdoutNewline(int value)
{
    const char newline = '\n';
    // Goes past the stream buffers, so output still held in them appears later.
    while (::write(STDOUT_FILENO, &newline, 1) < 0 && errno == EINTR) {
    }
    return value;
}

}  // namespace utils
