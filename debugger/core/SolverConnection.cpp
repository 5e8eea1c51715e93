#include "debugger/core/SolverConnection.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace debugger {

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";

// A failure of the start whose text the box shows.
struct StartError {
    std::string text;
};

}  // namespace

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
    try {
        const int port = PickFreePort();
        if (port == 0)
            qor_utils::ThrowSocketError(qor_utils::smCreateFailed);
        m_process = utils::RunProcess(SolverCommand(arguments, port), 0, 0, SolverFolder(arguments[0]));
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
            std::this_thread::sleep_for(ConnectPause);
            return;
        }
        // A failed attempt leaves the socket unusable for the next one.
        m_socket.Close();
        if (m_pump)
            m_pump();
        std::this_thread::sleep_for(ConnectRetry);
    }
}

bool CSolverConnection::WaitForEnd(std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    while (m_process->IsRunning()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (m_pump)
            m_pump();
        std::this_thread::sleep_for(ConnectRetry);
    }
    return true;
}

void CSolverConnection::Shutdown(std::chrono::milliseconds wait)
{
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
