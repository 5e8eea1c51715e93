#pragma once

// Runs the real vexdesk program and talks to its test hook on standard input
// and output.

#include <gtest/gtest.h>

#include "utils/Process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexdesk_e2e {


// A child process with pipes on its standard input and output.
class CChild {
public:
    // Lines in input wait in the program's standard input before it starts,
    // read by its first turn of events that reads input at all.
    bool Start(const std::vector<std::string>& arguments, const std::string& workingFolder = {},
               const std::string& input = {})
    {
        int inputPipe[2];
        int output[2];
        if (::pipe(inputPipe) != 0 || ::pipe(output) != 0)
            return false;
        if (!input.empty() && ::write(inputPipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::dup2(inputPipe[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(inputPipe[0]);
            ::close(inputPipe[1]);
            ::close(output[0]);
            ::close(output[1]);
            if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0)
                ::_exit(126);
            ::setenv("VEXDESK_TEST_HOOKS", "1", 1);
            // The program shows on the virtual display, not off screen.
            ::unsetenv("QT_QPA_PLATFORM");
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(inputPipe[0]);
        ::close(output[1]);
        m_input = inputPipe[1];
        m_output = output[0];
        return true;
    }

    ~CChild()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_output >= 0)
            ::close(m_output);
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    void Send(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // One line of output; empty when none came within the limit.
    std::string ReadLine(int limitMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd descriptor{m_output, POLLIN, 0};
            if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[4096];
            const ssize_t got = ::read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                return {};
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    std::string Ask(const std::string& line)
    {
        Send(line);
        return ReadLine();
    }

    pid_t Pid() const { return m_pid; }

    // The exit code, or -1 when the process did not end within the limit.
    int Wait(int limitMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(20000);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    bool m_reaped = false;
    std::string m_buffer;
};

struct NoDisplayRun {
    int code = -1;
    std::string errors;
};

// Runs vexdesk in folder with no display, no platform named and no test
// hook; standard error goes to a file of the folder.
inline NoDisplayRun RunWithoutDisplay(const std::vector<std::string>& arguments, const std::string& folder)
{
    const std::string errorFile = folder + "/stderr.txt";
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (error < 0 || nothing < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(error, STDERR_FILENO);
        ::dup2(nothing, STDIN_FILENO);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VEXDESK_TEST_HOOKS"})
            ::unsetenv(name);
        std::vector<char*> argv{const_cast<char*>(VEXDESK_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    NoDisplayRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream file(errorFile);
    std::ostringstream text;
    text << file.rdbuf();
    run.errors = text.str();
    return run;
}

// Why a test that needs the virtual display is skipped.
inline constexpr const char* kNoVirtualDisplay = "Xvfb is not installed (scripts/setup.sh installs the xvfb package)";

inline bool HaveVirtualDisplay()
{
    return !utils::FindProgramOnPath("Xvfb").empty();
}

// The command that runs a program on a virtual display of its own, which
// ends with it, or with the test when the test dies first.
inline std::vector<std::string> OnVirtualDisplay(std::vector<std::string> command)
{
    command.insert(command.begin(), VIRTUAL_DISPLAY_PROGRAM);
    return command;
}

// Starts the vexdesk under test on a virtual display, the files as its
// arguments; false when Xvfb is missing or the start fails.
inline bool StartVexdesk(CChild& program, const std::vector<std::string>& files = {})
{
    if (!HaveVirtualDisplay())
        return false;
    std::vector<std::string> arguments = {VEXDESK_PROGRAM};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return program.Start(OnVirtualDisplay(arguments));
}

// The parent of a process; 0 when it is gone.
inline pid_t ParentOf(pid_t id)
{
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold blanks: the fields follow its end.
    const std::size_t end = line.rfind(')');
    std::istringstream fields(end == std::string::npos ? std::string() : line.substr(end + 1));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// Sends the signal to the vexdesk that the child runs (on its virtual
// display); false when none was found.
inline bool SignalVexdesk(const CChild& child, int signal)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical(VEXDESK_PROGRAM, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path() / "exe", ignored) != program)
            continue;
        // Only the one started under this child.
        for (pid_t up = ParentOf(static_cast<pid_t>(std::stol(pid))); up > 1; up = ParentOf(up))
            if (up == child.Pid())
                return ::kill(static_cast<pid_t>(std::stol(pid)), signal) == 0;
    }
    return false;
}

// Ends the vexdesk that the child runs (on its virtual display) with SIGKILL,
// as a crash would: nothing of it runs after. False when none was found.
inline bool KillVexdesk(const CChild& child) { return SignalVexdesk(child, SIGKILL); }

// Writes the file with the text as bytes, its folders made as needed.
inline void PutFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Waits for the file to be there, as an autosave tick writes it: polls of
// 100 ms for two minutes end early only on a fault. False when it did not
// come.
inline bool WaitForFile(const std::filesystem::path& path)
{
    for (int i = 0; i < 1200; ++i) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A file's whole content, as bytes; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Asks each line in turn and expects its answer.
inline void ExpectAnswers(CChild& program, const std::vector<std::pair<std::string, std::string>>& dialogue)
{
    for (const auto& [line, answer] : dialogue)
        EXPECT_EQ(program.Ask(line), answer) << line;
}

// Asks until the answer holds part or the tries run out, pausing between
// tries; answers the last answer.
template <typename Ask>
std::string AskUntil(Ask ask, const std::string& part, int tries, std::chrono::milliseconds pause)
{
    std::string answer;
    for (int i = 0; i < tries; ++i) {
        answer = ask();
        if (Contains(answer, part))
            break;
        std::this_thread::sleep_for(pause);
    }
    return answer;
}

// Polls of 50 ms for two minutes: a wait so bounded ends early only on a
// fault, never on a slow or loaded machine.
inline constexpr int kPatientTries = 2400;

// After a verb that activates the frame (mouse, caret), asks for the state
// until the frame is the active window: a key goes to the window with the
// input focus, which the display gives in its own time. True once it is.
inline bool WaitForActiveFrame(CChild& program)
{
    const std::string active = "\"frameActive\":true";
    return Contains(AskUntil([&program] { return program.Ask("state"); }, active, kPatientTries,
                             std::chrono::milliseconds(50)),
                    active);
}

// Prints the milliseconds since start as a timing line of the test's output.
inline void PrintTiming(const std::string& what, std::chrono::steady_clock::time_point start)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ timing ] " << what << ": " << ms << " ms\n";
}

// A fresh settings store and socket folder for the programs this test starts;
// the old environment comes back afterwards.
class CIsolatedFolders {
public:
    CIsolatedFolders()
    {
        std::string pattern = "/tmp/vexdesk-e2e-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_root = pattern;
        std::filesystem::create_directory(m_root + "/config");
        std::filesystem::create_directory(m_root + "/runtime");
        std::filesystem::permissions(m_root + "/runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        Set("XDG_CONFIG_HOME", m_root + "/config");
        Set("XDG_RUNTIME_DIR", m_root + "/runtime");
        Set("XDG_DATA_HOME", m_root + "/share");
    }
    ~CIsolatedFolders()
    {
        for (const auto& [name, value] : m_old) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    CIsolatedFolders(const CIsolatedFolders&) = delete;
    CIsolatedFolders& operator=(const CIsolatedFolders&) = delete;

    std::string StoreFile() const { return m_root + "/config/QOR/vexdesk.ini"; }
    // The hand-over socket of a vexdesk on the display (its name carries
    // the display, as utils::HandOverSocketPath makes it).
    std::string SocketPath(const std::string& display) const
    {
        return m_root + "/runtime/QOR/Morvex Shell " + display;
    }
    // The displays of the vexdesks serving in these folders, read from
    // their sockets' names, sorted.
    std::vector<std::string> ServedDisplays() const
    {
        const std::string prefix = "Morvex Shell ";
        std::vector<std::string> displays;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_root + "/runtime/QOR", error)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_socket(error) && name.rfind(prefix, 0) == 0)
                displays.push_back(name.substr(prefix.size()));
        }
        std::sort(displays.begin(), displays.end());
        return displays;
    }
    // The socket of the one vexdesk serving in these folders; empty when
    // none or several serve.
    std::string SocketPath() const
    {
        const std::vector<std::string> displays = ServedDisplays();
        return displays.size() == 1 ? SocketPath(displays[0]) : std::string();
    }
    // The default data folder of the programs started.
    std::string DataFolder() const { return m_root + "/share/QOR"; }
    // A folder of the test's own files beside the store, made on first use;
    // it goes with the rest.
    std::string Folder(const std::string& name) const
    {
        const std::string folder = m_root + "/" + name;
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    void Set(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        m_old.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::string m_root;
    std::vector<std::pair<std::string, std::string>> m_old;
};

// A folder of the test's own with a copy of an example problem; answers the
// folder.
inline std::filesystem::path CopyExample(const CIsolatedFolders& folders,
                                         const std::string& name = "rc_lowpass.prb")
{
    const std::filesystem::path work = folders.Folder("models");
    std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/" + name, work / name);
    return work;
}

// Starts vexdesk on a copy of an example problem; answers its folder, empty
// when the start fails.
inline std::filesystem::path StartOnExampleCopy(CChild& program, const CIsolatedFolders& folders,
                                                const std::string& name = "rc_lowpass.prb")
{
    const std::filesystem::path work = CopyExample(folders, name);
    return StartVexdesk(program, {(work / name).string()}) ? work : std::filesystem::path();
}

// Asks for the plot until it is drawn (no message left), pausing between
// tries; answers the last answer.
inline std::string AskUntilDrawn(CChild& program, int tries)
{
    return AskUntil([&program] { return program.Ask("plot"); }, "\"message\":\"\"", tries,
                    std::chrono::milliseconds(50));
}

}  // namespace vexdesk_e2e
