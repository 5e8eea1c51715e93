#pragma once

// The solver process that the debugger starts and the connection to its
// debug command loop: the start, the handshake and the shutdown.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "utils/BufferedSocket.h"
#include "utils/Process.h"

namespace debugger {

// Texts of the start and of the About box.
inline constexpr const char* MissingArgumentsText = "Missing command line arguments.";
inline constexpr const char* CheckOutputText = "Check output file for details.";
inline constexpr const char* NoDebuggingText =
    "Your solver does not support debugging.\nPlease obtain Morvex solver version 3.6.2 or higher.";
inline constexpr const char* ConnectFailedFormat = "Failed to establish connection with Morvex solver:\n%s";
inline constexpr const char* DebuggerVersion = "3.6.7";
inline constexpr const char* DebuggerReleaseDate = "August 1, 2002";

// Between two connection attempts while the solver starts.
inline constexpr std::chrono::milliseconds ConnectRetry{20};
// After connecting, before the first line is read.
inline constexpr std::chrono::milliseconds ConnectPause{100};
// The solver's time to end after "exit".
inline constexpr std::chrono::milliseconds SolverEndWait{20000};
// A solver whose start failed, before it is ended.
inline constexpr std::chrono::milliseconds FailedStartGrace{1000};
// A solver asked to end (SIGTERM) before it is killed.
inline constexpr std::chrono::milliseconds TerminateWait{2000};
// A solver that sends nothing for this long has hung. Its first line may
// wait for the set-up of its first analysis, and a reply for a long step.
inline constexpr int ReplyTimeoutMs = 600000;

// A start that failed: the text the box shows after the format above; an
// empty text shows no box. The About box comes first for missing arguments.
struct StartFailure {
    std::string text;
    bool missingArguments = false;
};

// The solver's argument vector: the debugger's arguments and the options of
// the debug command loop on the port.
std::vector<std::string> SolverCommand(const std::vector<std::string>& arguments, int port);
// The debugger's arguments with the paths in them made absolute against the
// folder the user started from, since the solver runs in its own folder: the
// solver's path when it names a folder (a bare name is looked up on PATH),
// the problem, the listing after -o and each model folder after -m. Nothing
// changes when the start folder is empty.
std::vector<std::string> AbsoluteCommandPaths(const std::vector<std::string>& arguments,
                                              const std::string& startFolder);
// The folder of the solver program: the path before its last "/", empty
// when it has none.
std::string SolverFolder(const std::string& solverPath);
// A loopback port that was free a moment ago; 0 when none could be had.
int PickFreePort();

// What a wait that the user cancelled throws.
inline constexpr const char* WaitCancelledText = "Waiting for the solver was cancelled.";
// How often a pumped wait looks at the socket between pumps.
inline constexpr std::chrono::milliseconds WaitSlice{50};

// A socket whose line reads on the thread that made it call the pump while
// they wait, and give up when cancelled.
class CPumpedSocket : public qor_utils::CBufferedSocket {
public:
    using Pump = std::function<void()>;

    void SetPump(Pump pump, Pump waitEnded);
    // From the pump: the wait under way, and every later one, throws
    // WaitCancelledText.
    void CancelWaits() { m_cancelled = true; }
    bool WaitsCancelled() const { return m_cancelled.load(); }

protected:
    void WaitForData() override;

private:
    Pump m_pump;
    Pump m_waitEnded;
    std::thread::id m_owner;
    std::atomic<bool> m_cancelled{false};
};

class CSolverConnection {
public:
    // Called while the start, the replies and the shutdown wait, so that
    // windows stay alive; waitEnded once such a wait is over. Null for none.
    using Pump = std::function<void()>;

    explicit CSolverConnection(Pump pump = {}, Pump waitEnded = {});
    // A solver still running is ended.
    ~CSolverConnection();
    CSolverConnection(const CSolverConnection&) = delete;
    CSolverConnection& operator=(const CSolverConnection&) = delete;

    // Starts the solver on the debugger's arguments (solver path first) and
    // connects to its debug loop. On failure the failure's text; the solver,
    // when one was started, has been ended.
    bool Start(const std::vector<std::string>& arguments, StartFailure& failure);

    qor_utils::CBufferedSocket& Socket() { return m_socket; }
    // The wait under way and every later one give up: the start fails, a
    // reply read throws WaitCancelledText, a shutdown ends the solver at once.
    void CancelWaits() { m_socket.CancelWaits(); }
    // Null until started and after the solver has been waited for.
    utils::CProcess* Process() { return m_process.get(); }

    // "exit" (a failure to send is ignored), then waits for the solver to
    // end; one that has not ended in time is ended. Called from the pump while
    // the start waits (the window closed), it cancels the start instead, which
    // then ends the solver itself.
    void Shutdown(std::chrono::milliseconds wait = SolverEndWait);
    // Ends the solver now (SIGTERM, SIGKILL when that is ignored) and reaps it.
    void EndSolver();

private:
    void Connect(int port);
    bool WaitForEnd(std::chrono::milliseconds wait);

    void WaitEnded();

    Pump m_pump;
    Pump m_waitEnded;
    CPumpedSocket m_socket;
    std::unique_ptr<utils::CProcess> m_process;
    bool m_starting = false;
};

}  // namespace debugger
