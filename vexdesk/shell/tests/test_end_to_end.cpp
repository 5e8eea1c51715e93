// Runs the real vexdesk program under xvfb-run and drives it through its test
// hook on standard input and output.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// A child process with pipes on its standard input and output.
class CChild {
public:
    bool Start(const std::vector<std::string>& arguments)
    {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[0]);
            ::close(input[1]);
            ::close(output[0]);
            ::close(output[1]);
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
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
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

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(EndToEnd, MainFrameThroughTheTestHook)
{
    const std::string xvfbRun = FindOnPath("xvfb-run");
    if (xvfbRun.empty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs the xvfb package)";

    CChild program;
    ASSERT_TRUE(program.Start({xvfbRun, "-a", "-s", "-screen 0 1280x1024x24", VEXDESK_PROGRAM}));

    const std::string state = program.Ask("state");
    ASSERT_FALSE(state.empty()) << "no answer from vexdesk";
    EXPECT_TRUE(Contains(state, "\"title\":\"Morvex Shell\"")) << state;
    EXPECT_TRUE(Contains(state, "\"menus\":[\"&File\",\"&View\",\"&Tools\",\"&Window\",\"&Help\"]")) << state;
    EXPECT_TRUE(Contains(state, "\"toolbars\":[{\"title\":\"Basic\",\"visible\":true,\"buttons\":4,")) << state;
    EXPECT_TRUE(Contains(state, "\"status\":[\"Ready\",")) << state;
    EXPECT_TRUE(Contains(state, "\"windows\":[],\"activeViewKind\":0")) << state;
    EXPECT_TRUE(Contains(state, "\"boxes\":[]")) << state;

    // A command nobody handles yet is refused.
    EXPECT_EQ(program.Ask("cmd 6211"), "error disabled 6211");

    EXPECT_EQ(program.Ask("throw"), "ok");
    const std::string after = program.Ask("state");
    EXPECT_TRUE(Contains(after, "\"boxes\":[{\"text\":\"Error:\\ntest hook: a handler failed\",\"style\":0,"))
        << after;
    EXPECT_TRUE(Contains(after, "\"enabled\":true")) << after;
    // The frame's own commands still run after the failure: View Toolbar.
    EXPECT_EQ(program.Ask("cmd 59392"), "ok");
    const std::string hidden = program.Ask("state");
    EXPECT_TRUE(Contains(hidden, "{\"title\":\"Basic\",\"visible\":false,")) << hidden;

    const std::size_t paint = after.find("\"firstPaintMs\":");
    ASSERT_NE(paint, std::string::npos);
    std::cout << "[ timing ] vexdesk start to first paint: " << after.substr(paint + 15, after.size() - paint - 16)
              << " ms\n";

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
