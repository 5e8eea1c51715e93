#include "matlab/SolverConnection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "matlab/MexSettings.h"
#include "utils/FileUtils.h"
#include "utils/Process.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

namespace qor_mex {

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr const char* ConnectionFailure = "failed to establish connection with Morvex solver";
// Why a problem that ran without errors gave the optimiser no connection.
constexpr const char* NoOptimizeReason = "the problem has no OPTIMIZE command before a RUN";
// A solver left without its peer is stopped; this long it may take to go.
constexpr int StopWaitMs = 5000;

// How often a waiting command looks whether the user stopped it.
constexpr int InterruptPollMs = 50;

using Clock = std::chrono::steady_clock;

std::atomic<InterruptCheck> g_interruptCheck{nullptr};

bool InterruptRequested()
{
    const InterruptCheck check = g_interruptCheck.load();
    return check && check();
}

// A loopback port that nothing listens on at the moment.
int FreeLoopbackPort()
{
    qor_utils::CSocket probe;
    qor_utils::SocketCreate(probe, 0, qor_utils::SocketType::Stream, LoopbackAddress);
    return probe.GetLocalPort();
}

// The private folder of one start and the input file in it; both go when the
// start is over (the solver removes the input itself once it has read it).
class CInputFolder {
public:
    CInputFolder()
    {
        std::string pattern = utils::GetTempFolder() + "/morvex-mex-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            utils::ThrowSystemError("Failed to create temporary file in\n" + utils::GetTempFolder() + "\n{}");
        m_folder = pattern;
    }
    ~CInputFolder()
    {
        if (!m_input.empty())
            ::unlink(m_input.c_str());
        // Stays when the listing was put beside the input.
        ::rmdir(m_folder.c_str());
    }
    CInputFolder(const CInputFolder&) = delete;
    CInputFolder& operator=(const CInputFolder&) = delete;

    const std::string& Write(const std::string& text)
    {
        m_input = utils::CreateTempFile(m_folder);
        const utils::FileDescriptor file(::open(m_input.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (file.Get() < 0 || utils::WriteAll(file.Get(), text.data(), text.size()) != 0)
            throw std::runtime_error("Cannot open input file");
        return m_input;
    }

private:
    std::string m_folder;
    std::string m_input;
};

bool WaitForEnd(utils::CProcess& process, int milliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (process.IsRunning()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(ConnectRetryMs));
    }
    return true;
}

// Nobody will connect to it any more: it would wait for a peer for ever.
void StopSolver(utils::CProcess& process)
{
    if (!process.IsRunning())
        return;
    ::kill(process.GetId(), SIGTERM);
    if (!WaitForEnd(process, StopWaitMs)) {
        ::kill(process.GetId(), SIGKILL);
        process.Wait();
    }
}

std::string ReadListing(const std::string& path)
{
    utils::CTextFile listing;
    if (!listing.Load(path, true))
        return {};
    return std::string(listing.GetData(), static_cast<std::size_t>(listing.GetLength()));
}

}  // namespace

void SetInterruptCheck(InterruptCheck check) { g_interruptCheck = check; }

// ---- CInterruptWatch --------------------------------------------------------------------

CInterruptWatch::CInterruptWatch(qor_utils::CSocket& socket) : m_socket(socket)
{
    if (g_interruptCheck.load())
        m_thread = std::thread([this] { Watch(); });
}

CInterruptWatch::~CInterruptWatch()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CInterruptWatch::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_done) {
        if (m_fired || InterruptRequested()) {
            m_fired = true;
            // Again at every poll: a call begun after the last cancel (a
            // socket created anew, a connect under way) is ended too.
            m_socket.CancelBlockingCall();
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(InterruptPollMs));
    }
}

void CStdoutConsole::Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool IsConnectedStream(int handle)
{
    struct stat status {};
    if (handle < 0 || ::fstat(handle, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(handle, SOL_SOCKET, SO_TYPE, &value, &length) != 0 || value != SOCK_STREAM)
        return false;
    length = sizeof value;
    if (::getsockopt(handle, SOL_SOCKET, SO_PROTOCOL, &value, &length) != 0 || value != IPPROTO_TCP)
        return false;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    return ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

// ---- CSolverChannel ---------------------------------------------------------------------

CSolverChannel::CSolverChannel(SolverConnectionHandle handle)
{
    if (handle > static_cast<SolverConnectionHandle>(INT_MAX) || !IsConnectedStream(static_cast<int>(handle)))
        throw std::runtime_error("failed to attach to communication channel " + std::to_string(handle));
    m_socket.Attach(static_cast<int>(handle));
    m_socket.SetReceiveTimeout(ReplyTimeoutMs);
}

std::string CSolverChannel::Exchange(const std::string& command)
{
    CInterruptWatch watch(m_socket);
    std::string reply;
    try {
        qor_utils::SocketSendString(m_socket, command + "\n");
        reply = m_socket.ReadLine();
    } catch (const qor_utils::socket_error&) {
        if (!watch.Fired())
            throw;
    }
    // A stop that came as the reply arrived has shut the connection down all the same.
    if (watch.Fired())
        throw std::runtime_error(InterruptedText);
    return reply;
}

void CSolverChannel::SendOptCommand(const std::string& command)
{
    const std::string reply = Exchange(command);
    if (reply != "ok")
        throw std::runtime_error("failed to execute command " + command + ": " + reply);
}

void CSolverChannel::Detach() { m_socket.Detach(); }

// ---- Starting a local solver ------------------------------------------------------------------

void ReportSolverConnectionFailure(const std::string& listingText, IMexConsole& console, const std::string& reason)
{
    console.Print(std::string(ConnectionFailure) + "\n(" + reason + "). The output file follows:\n\n" +
                  utils::ReplaceAll(listingText, "\r\n", "\n"));
    throw std::runtime_error(ConnectionFailure);
}

SolverConnectionHandle StartLocalSolver(const std::string& problemText, const std::string& outputSpec,
                                        const SolverStartStyle& style, IMexConsole& console)
{
    CInputFolder folder;
    const std::string input = folder.Write(problemText);
    const std::string program = GetLocalSolverPath();
    if (!utils::FileExists(program))
        throw std::runtime_error("Selected solver is not installed");
    const int port = FreeLoopbackPort();
    const std::string output = outputSpec.empty() ? utils::ChangeExtension(input, "o") : ExpandPath(outputSpec);

    std::vector<std::string> arguments{program, input};
    if (style.withModelFolders) {
        arguments.push_back("-m");
        arguments.push_back(GetModelFolders(";"));
    }
    for (const char* option : {"-r", "-o"})
        arguments.push_back(option);
    arguments.push_back(output);
    if (style.withModelFolders)
        arguments.push_back("--hidden");
    for (const char* option : {"-c", "-p"})
        arguments.push_back(option);
    arguments.push_back(std::to_string(port));

    std::unique_ptr<utils::CProcess> process = utils::RunProcess(arguments, 0, 0);
    if (!process)
        throw std::runtime_error("Failed to run solver: " + utils::GetSystemErrorText(errno));

    // The solver listens only once its equations are built, which takes
    // as long as the problem needs.
    qor_utils::CBufferedSocket socket;
    bool connected = false;
    bool interrupted = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(style.listenWaitMs);
    for (;;) {
        socket.Close();
        if (socket.Connect(LoopbackAddress, port)) {
            connected = true;
            break;
        }
        interrupted = InterruptRequested();
        if (interrupted || !process->IsRunning() || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(ConnectRetryMs));
    }
    std::string first;
    if (connected) {
        socket.SetReceiveTimeout(ReplyTimeoutMs);
        {
            CInterruptWatch watch(socket);
            try {
                first = socket.ReadLine();
            } catch (const qor_utils::socket_error&) {
                // No greeting: a failed start like any other.
            }
            interrupted = watch.Fired();
        }
        if (interrupted) {
            socket.Close();
            StopSolver(*process);
            throw std::runtime_error(InterruptedText);
        }
        if (socket.GetFillCount() > 0) {
            if (style.noticeAsWarning)
                console.Warn("qorStart: accidentaly read data :-(");
            else
                console.Print("qorStart: accidentaly read data :-(\n");
        }
        if (first == "ok")
            return static_cast<SolverConnectionHandle>(socket.Detach());
    }
    socket.Close();
    // "error" comes once the problem has run to its end: the listing is
    // complete only when the solver has closed it.
    const bool ranToEnd = first == "error" && WaitForEnd(*process, StopWaitMs);
    StopSolver(*process);
    if (interrupted)
        throw std::runtime_error(InterruptedText);
    // Exit codes 0 and 2: a problem without errors, whose runs served no optimiser.
    const int code = ranToEnd ? process->Wait() : -1;
    if (code == 0 || code == 2)
        ReportSolverConnectionFailure(ReadListing(output), console, NoOptimizeReason);
    ReportSolverConnectionFailure(ReadListing(output), console);
}

}  // namespace qor_mex
