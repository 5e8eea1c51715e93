#pragma once

// The connection between a MATLAB command and a solver's command channel:
// starting a local solver on a problem text, and the handle MATLAB keeps
// between calls, which later calls take up again for one exchange each.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "matlab/MexArguments.h"
#include "utils/BufferedSocket.h"

namespace qor_mex {

// The descriptor of the open connection, as MATLAB holds it.
using SolverConnectionHandle = std::uint32_t;
inline constexpr SolverConnectionHandle NoConnection = 0xffffffffu;

// A solver that answers nothing for this long is taken for stuck.
inline constexpr int ReplyTimeoutMs = 3600 * 1000;
// How long a started solver may take to build its equations and listen.
inline constexpr int ListenWaitMs = 60 * 1000;
inline constexpr int ConnectRetryMs = 20;

// Whether the user asked the running command to stop (Ctrl-C). While a
// command waits on a solver it asks this from a thread of its own, so a
// stuck solver never holds the user's session; null asks nothing.
using InterruptCheck = bool (*)();
void SetInterruptCheck(InterruptCheck check);
// What a wait that the user stopped throws.
inline constexpr const char* InterruptedText = "interrupted by the user";

// While it lives, a stop asked by the user cancels the socket's blocking
// calls, and keeps cancelling those begun later; the connection is shut down
// then. Without an interrupt check it does nothing.
class CInterruptWatch {
public:
    explicit CInterruptWatch(qor_utils::CSocket& socket);
    ~CInterruptWatch();
    CInterruptWatch(const CInterruptWatch&) = delete;
    CInterruptWatch& operator=(const CInterruptWatch&) = delete;

    bool Fired() const { return m_fired.load(); }

private:
    void Watch();

    qor_utils::CSocket& m_socket;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

// True when the descriptor is a connected TCP stream: a number from MATLAB
// may name anything, and a protocol line must never reach the console, a
// file or a listening socket.
bool IsConnectedStream(int handle);

// A handle taken up for one exchange. It is closed when the object goes
// unless Detach was called, so a failed exchange ends the connection.
class CSolverChannel {
public:
    // Throws "failed to attach to communication channel " + the handle.
    explicit CSolverChannel(SolverConnectionHandle handle);
    // Sends the command and a line end; the reply line. Throws
    // InterruptedText when the user stops the wait, which ends the connection.
    std::string Exchange(const std::string& command);
    // Sends the command; throws "failed to execute command " + command + ": "
    // + reply unless the reply is exactly "ok".
    void SendOptCommand(const std::string& command);
    void Detach();

private:
    qor_utils::CBufferedSocket m_socket;
};

// The two commands start the solver alike but for these.
struct SolverStartStyle {
    // qorOpt passes the model folders and runs hidden; qorStart's texts carry
    // their submodels.
    bool withModelFolders = false;
    // Where the "accidentaly read data" notice goes: a warning, or printed.
    bool noticeAsWarning = false;
    int listenWaitMs = ListenWaitMs;
};

// Starts the installation's solver on the text in communication mode and
// connects to it; the listing goes to the expanded outputSpec (empty: beside
// the input). When no connection comes about, the listing is printed and
// "failed to establish connection with Morvex solver" thrown; no solver is
// left running then, nor when the user stops the start (InterruptedText).
SolverConnectionHandle StartLocalSolver(const std::string& problemText, const std::string& outputSpec,
                                        const SolverStartStyle& style, IMexConsole& console);

// The process's own standard output, where qorOpt's start reports go.
class CStdoutConsole : public IMexConsole {
public:
    void Print(const std::string& text) override;
    void Warn(const std::string& text) override { Print(text); }
};

// Prints the listing after the reason and throws.
[[noreturn]] void ReportSolverConnectionFailure(const std::string& listingText, IMexConsole& console,
                                                const std::string& reason = "probably error in input file");

}  // namespace qor_mex
