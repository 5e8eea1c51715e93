/*
 * Submits a problem as a job to the solver service and hands back a descriptor connected straight
 * to the solver that the job started. The job connection carries the request, the problem text
 * and, if the solver cannot be reached, the listing; the solver connection is a second socket to
 * the same host on the allocated port. The exchange is strictly ordered: request, acceptance with
 * a port, problem text, connection attempts, and only after their failure the job's closing phase.
 * Both sockets are watched for a user's interrupt, which replaces whatever error the cancelled
 * call raised.
 */
#include "matlab/RemoteSolver.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "matlab/MexSettings.h"
#include "utils/JobProtocol.h"

namespace qor_mex {

namespace {

using qor_utils::CBufferedSocket;

constexpr int MaxPort = 65535;

// The last "port" reply before the phase's end.
class CPortReader : public qor_utils::IReplyObserver {
public:
    // A later "port" reply replaces an earlier one, even when it is unusable and resets the port
    // to 0.
    void Reply(const std::string& word, const std::string& rest) override
    {
        if (word != "port")
            return;
        // Leading digits like atoi; anything beyond a port number is none.
        long value = 0;
        // The bound inside the loop prevents overflow: "99999999" stops at 99999, which is above
        // MaxPort and becomes 0, while "8080 x" gives 8080.
        for (std::size_t i = 0; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && value <= MaxPort; ++i)
            value = value * 10 + (rest[i] - '0');
        port = value <= MaxPort ? static_cast<int>(value) : 0;
    }
    int port = 0;
};

// Connected to the solver and greeted with "ok": the descriptor, else -1.
int ConnectSolver(const std::string& host, int port, int timeoutMs, IMexConsole& console)
{
    CBufferedSocket solver;
    solver.SetTimeout(timeoutMs);
    std::string first;
    {
        // The inner block ends the watch, and joins its thread, before the descriptor is detached
        // below; a watch still running could cancel calls on a socket being handed over.
        CInterruptWatch watch(solver);
        bool connected = false;
        // The solver may not be listening yet, so each attempt is preceded by a pause: ten
        // attempts of 100 ms add one second to the time the connects take.
        for (int attempt = 0; attempt < SolverConnectAttempts && !connected && !watch.Fired(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(SolverConnectPauseMs));
            // A socket whose connect failed is not reliably usable again, so each attempt gets a
            // new one.
            solver.Close();
            connected = solver.Create(0, qor_utils::SocketType::Stream) && solver.Connect(host, port);
        }
        try {
            if (connected)
                first = solver.ReadLine();
        } catch (const qor_utils::socket_error&) {
            // No greeting: a failed start like any other.
        }
        // Tested before the other outcomes, since a cancelled connect or read looks just like a
        // solver that did not answer.
        if (watch.Fired())
            throw std::runtime_error(InterruptedText);
        if (!connected)
            return -1;
    }
    if (solver.GetFillCount() > 0)
        console.Warn("qorStart: accidentaly read data :-(");
    if (first != "ok")
        return -1;
    // Runs may take as long as they need: the commands set their own limit.
    solver.SetTimeout(0);
    // From here the caller owns the descriptor, and this socket object no longer closes it.
    return solver.Detach();
}

SolverConnectionHandle RunJob(CBufferedSocket& job, const std::string& problemText,
                              const qor_utils::ServerAddress& address, int timeoutMs, IMexConsole& console)
{
    qor_utils::ConnectJob(job, address, timeoutMs);
    // The size announced for "in" must equal the number of bytes sent after acceptance, as the
    // problem text follows without any terminator.
    qor_utils::SocketSendString(job, "service solver\n"
                                     "client Morvex MEX file 3.9.17\n"
                                     "put in:" +
                                         std::to_string(problemText.size()) +
                                         ":\n"
                                         "get out:\n"
                                         "allocate port\n"
                                         "run solver in -o out -c -p _PORT0_\n"
                                         "commit\n");
    CPortReader port;
    const qor_utils::PhaseResult accepted = qor_utils::ReadPhase(job, &port);
    if (!accepted.committed)
        throw std::runtime_error("morvex server error: " + accepted.message);
    // Zero covers both a missing "port" reply and one without a usable number.
    if (port.port == 0)
        throw std::runtime_error("server did not allocate port");
    qor_utils::SendData(job, problemText.data(), problemText.size());

    const int solver = ConnectSolver(address.host, port.port, timeoutMs, console);
    if (solver >= 0)
        return static_cast<SolverConnectionHandle>(solver);

    // Without a solver connection the job is followed to its end, to fetch the listing that
    // explains the failure.
    const qor_utils::PhaseResult done = qor_utils::ReadPhase(job);
    const qor_utils::AnnouncedFile* output = nullptr;
    for (const qor_utils::AnnouncedFile& file : done.files) {
        if (output)
            throw std::runtime_error("morvex server produced more than one file");
        // Empty files are passed over, so a job that announces only those counts as having no
        // output.
        if (file.size != 0)
            output = &file;
    }
    if (!done.committed)
        throw std::runtime_error("morvex server error: " + done.message);
    if (!output)
        throw std::runtime_error("morvex server produced no output file");
    // The announced size is checked before the buffer is allocated from it.
    if (output->size > MaxRemoteListing)
        throw std::runtime_error("morvex server output is larger than 64 MiB");
    std::string listing(static_cast<std::size_t>(output->size), '\0');
    qor_utils::ReceiveData(job, listing.data(), output->size);
    job.Close();
    // This call always throws, which is why no return follows.
    ReportSolverConnectionFailure(qor_utils::CleanPeerText(listing), console);
}

}  // namespace

SolverConnectionHandle RunRemoteSolver(const std::string& problemText, const std::string& serviceAddress,
                                       IMexConsole& console)
{
    const qor_utils::ServerAddress address(serviceAddress.empty() ? GetSolverServiceAddress() : serviceAddress);
    const int timeoutMs = GetServerTimeoutMs();
    // Declared before the watch so that it is destroyed after it: the watch's thread uses this
    // socket until it is joined.
    CBufferedSocket job;
    // The service may keep the job waiting as long as it likes: the user can
    // stop it as a local start.
    CInterruptWatch watch(job);
    try {
        return RunJob(job, problemText, address, timeoutMs, console);
    } catch (const std::exception&) {
        // The watch ends a blocked call by cancelling it, which surfaces as an ordinary socket
        // error; only Fired tells the two apart.
        if (watch.Fired())
            throw std::runtime_error(InterruptedText);
        throw;
    }
}

}  // namespace qor_mex
