#include "debugger/core/SolverConnection.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "utils/SolverOptionNames.h"
#include "utils/StringUtils.h"

namespace debugger {

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";

// A failure of the start whose text the box shows.
struct StartError {
    std::string text;
};

// What follows an option of the solver's command line.
enum class OptionValue { None, Text, Path, Folders };

// The kind of value of the option an argument names, as the solver reads
// it; nothing when the argument names no option.
std::optional<OptionValue> SolverOptionValue(const std::string& argument)
{
    if (argument.empty() || (argument[0] != '-' && argument[0] != '/'))
        return std::nullopt;
    const utils::SolverOptionName* name = utils::FindSolverOptionName(std::string_view(argument).substr(1));
    if (!name)
        return std::nullopt;
    if (name->option == utils::SolverOption::Output)
        return OptionValue::Path;
    if (name->option == utils::SolverOption::Models)
        return OptionValue::Folders;
    return utils::SolverOptionTakesValue(name->option) ? OptionValue::Text : OptionValue::None;
}

std::string AbsolutePath(const std::string& path, const std::string& startFolder)
{
    if (path.empty() || path[0] == '/' || startFolder.empty())
        return path;
    return startFolder + (startFolder.back() == '/' ? "" : "/") + path;
}

// The solver splits the list at ";" (double quotes group) and reads "\" as
// "/"; an empty entry stays its own folder. A list without a relative entry
// is kept as written.
std::string AbsoluteFolders(const std::string& list, const std::string& startFolder)
{
    std::vector<std::string> folders;
    utils::SplitString(folders, list, ';');
    bool changed = false;
    std::string joined;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::string folder = folders[i];
        if (!folder.empty() && folder[0] != '/' && folder[0] != '\\') {
            folder = AbsolutePath(folder, startFolder);
            changed = true;
        }
        // A quote cannot be written into the list.
        if (folder.find('"') != std::string::npos)
            return list;
        if (folder.find(';') != std::string::npos)
            folder = '"' + folder + '"';
        joined += (i ? ";" : "") + folder;
    }
    return changed ? joined : list;
}

}  // namespace

std::vector<std::string> AbsoluteCommandPaths(const std::vector<std::string>& arguments,
                                              const std::string& startFolder)
{
    std::vector<std::string> result = arguments;
    if (result.empty())
        return result;
    if (result[0].find('/') != std::string::npos)
        result[0] = AbsolutePath(result[0], startFolder);
    bool problemSeen = false;
    for (std::size_t i = 1; i < result.size(); ++i) {
        const std::optional<OptionValue> option = SolverOptionValue(result[i]);
        if (!option) {
            // An unknown "-" option is refused by the solver; a second
            // problem too. A "/" that names no option is a path.
            if (!problemSeen && (result[i].empty() || result[i][0] != '-')) {
                problemSeen = true;
                result[i] = AbsolutePath(result[i], startFolder);
            }
            continue;
        }
        if (*option == OptionValue::None || i + 1 >= result.size())
            continue;
        std::string& value = result[++i];
        if (*option == OptionValue::Path)
            value = AbsolutePath(value, startFolder);
        else if (*option == OptionValue::Folders)
            value = AbsoluteFolders(value, startFolder);
    }
    return result;
}

std::vector<std::string> SolverCommand(const std::vector<std::string>& arguments, int port)
{
    std::vector<std::string> command = arguments;
    command.insert(command.end(), {"-c", "-p", std::to_string(port), "--debug"});
    return command;
}

std::string SolverFolder(const std::string& solverPath)
{
    const std::size_t slash = solverPath.rfind('/');
    return slash == std::string::npos ? std::string() : solverPath.substr(0, slash);
}

int PickFreePort()
{
    qor_utils::CSocket probe;
    if (!probe.Create(0, qor_utils::SocketType::Stream, LoopbackAddress))
        return 0;
    const int port = probe.GetLocalPort();
    return port > 0 ? port : 0;
}

void CPumpedSocket::SetPump(Pump pump, Pump waitEnded)
{
    m_pump = std::move(pump);
    m_waitEnded = std::move(waitEnded);
    m_owner = std::this_thread::get_id();
}

void CPumpedSocket::WaitForData()
{
    // Other threads (the run's worker) block as any socket does.
    if (!m_pump || std::this_thread::get_id() != m_owner)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeoutMs);
    bool pumped = false;
    for (;;) {
        if (m_cancelled) {
            if (pumped && m_waitEnded)
                m_waitEnded();
            throw std::runtime_error(WaitCancelledText);
        }
        pollfd watched{GetHandle(), POLLIN, 0};
        // Readable, closed or failed: the receive tells which.
        if (::poll(&watched, 1, static_cast<int>(WaitSlice.count())) != 0)
            break;
        if (std::chrono::steady_clock::now() >= until)
            break;
        m_pump();
        pumped = true;
    }
    if (pumped && m_waitEnded)
        m_waitEnded();
}

CSolverConnection::CSolverConnection(Pump pump, Pump waitEnded)
    : m_pump(std::move(pump)), m_waitEnded(waitEnded)
{
    if (m_pump)
        m_socket.SetPump(m_pump, std::move(waitEnded));
}

void CSolverConnection::WaitEnded()
{
    if (m_waitEnded)
        m_waitEnded();
}

CSolverConnection::~CSolverConnection()
{
    EndSolver();
}

bool CSolverConnection::Start(const std::vector<std::string>& arguments, StartFailure& failure)
{
    failure = {};
    if (arguments.empty() || arguments[0].empty()) {
        failure.text = MissingArgumentsText;
        failure.missingArguments = true;
        return false;
    }
    // The start's waits pump the window's events, and a close among them
    // must not take the process from under the wait.
    m_starting = true;
    const struct StartingEnds {
        bool& starting;
        ~StartingEnds() { starting = false; }
    } startingEnds{m_starting};
    try {
        const int port = PickFreePort();
        if (port == 0)
            qor_utils::ThrowSocketError(qor_utils::smCreateFailed);
        // The solver starts in its own folder; the paths the user gave are
        // meant from the folder the debugger was started in.
        std::error_code noFolder;
        const std::vector<std::string> command =
            AbsoluteCommandPaths(arguments, std::filesystem::current_path(noFolder).string());
        m_process = utils::RunProcess(SolverCommand(command, port), 0, 0, SolverFolder(command[0]));
        if (!m_process) {
            const int error = errno;
            const char* reason = error ? std::strerror(error) : nullptr;
            throw StartError{"Failed to run solver\n" + arguments[0] + "\n" + (reason ? reason : "unknown error")};
        }
        Connect(port);
        m_socket.SetReceiveTimeout(ReplyTimeoutMs);
        if (m_socket.ReadLine() != "ok")
            throw StartError{CheckOutputText};
        qor_utils::SocketSendString(m_socket, "debug\n");
        if (m_socket.ReadLine() != "yes") {
            qor_utils::SocketSendString(m_socket, "exit\n");
            throw StartError{NoDebuggingText};
        }
        return true;
    } catch (const StartError& error) {
        failure.text = error.text;
    } catch (const std::exception& error) {
        failure.text = error.what();
    }
    // A solver told to exit, or left without its peer, gets a moment to end
    // by itself.
    m_socket.Close();
    if (m_process && !WaitForEnd(FailedStartGrace))
        EndSolver();
    m_process.reset();
    return false;
}

void CSolverConnection::Connect(int port)
{
    for (;;) {
        if (!m_process->IsRunning())
            throw StartError{CheckOutputText};
        if (m_socket.Connect(LoopbackAddress, port)) {
            WaitEnded();
            std::this_thread::sleep_for(ConnectPause);
            return;
        }
        // A failed attempt leaves the socket unusable for the next one.
        m_socket.Close();
        if (m_socket.WaitsCancelled()) {
            WaitEnded();
            throw StartError{WaitCancelledText};
        }
        if (m_pump)
            m_pump();
        std::this_thread::sleep_for(ConnectRetry);
    }
}

bool CSolverConnection::WaitForEnd(std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    while (m_process->IsRunning()) {
        if (std::chrono::steady_clock::now() >= until || m_socket.WaitsCancelled()) {
            WaitEnded();
            return false;
        }
        if (m_pump)
            m_pump();
        std::this_thread::sleep_for(ConnectRetry);
    }
    WaitEnded();
    return true;
}

void CSolverConnection::Shutdown(std::chrono::milliseconds wait)
{
    if (m_starting) {
        CancelWaits();
        return;
    }
    try {
        qor_utils::SocketSendString(m_socket, "exit\n");
    } catch (const std::exception&) {
        // The solver has gone already; it is waited for all the same.
    }
    if (m_process && !WaitForEnd(wait))
        EndSolver();
    m_process.reset();
    m_socket.Close();
}

void CSolverConnection::EndSolver()
{
    if (!m_process)
        return;
    if (m_process->IsRunning()) {
        ::kill(m_process->GetId(), SIGTERM);
        // A program that ignores the request is not waited for without end.
        const auto until = std::chrono::steady_clock::now() + TerminateWait;
        while (m_process->IsRunning() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(ConnectRetry);
        if (m_process->IsRunning())
            ::kill(m_process->GetId(), SIGKILL);
        m_process->Wait();
    }
    m_process.reset();
}

}  // namespace debugger
