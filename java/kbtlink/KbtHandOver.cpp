/*
 * Sends one request line about a file to the running vexdesk and turns the outcome into a result
 * or an exception. SolveFile, OpenFile and ReloadFile all go through HandFileToShell and differ in
 * the message, the time they wait and which outcomes they report. Nothing is kept between calls:
 * each one connects anew.
 */
#include "java/kbtlink/KbtHandOver.h"

#include <stdexcept>

#include "utils/FileUtils.h"
#include "utils/HandOver.h"

namespace kbtlink {

namespace {

// How long opening or reloading waits for vexdesk to take the file.
constexpr int kTakeLimitMs = 60000;

}  // namespace

HandOverResult HandFileToShell(const char* message, const std::string& path, int limitMs, int* refusal)
{
    const utils::HandOverRequest request{message, utils::MakeAbsolutePath(path)};
    const std::string line = utils::FormatHandOverRequest(request);
    // A line break or NUL inside the path would break up the request line. The explicit length 3
    // is needed, as the string would otherwise end before its NUL.
    const bool sendable = !request.path.empty() && line.size() < utils::HandOverMaxRequest &&
                          line.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
    // Connecting comes before the check of the path, so without a running vexdesk the answer is
    // NotRunning even for a path that cannot be sent.
    const int socket = utils::ConnectHandOver(utils::HandOverSocketPath(utils::HandOverFolder()));
    if (socket < 0)
        return HandOverResult::NotRunning;
    if (!sendable) {
        utils::FileDescriptor closing(socket);
        return HandOverResult::NotSent;
    }
    // Negative means no answer came, 0 that the request was handled, and any other value is the
    // refusal code passed on to the caller.
    const int code = utils::ExchangeHandOverRequest(socket, request, limitMs);
    if (code < 0)
        return HandOverResult::NoAnswer;
    if (code == 0)
        return HandOverResult::Taken;
    if (refusal)
        *refusal = code;
    return HandOverResult::Refused;
}

void SolveFile(const std::string& path)
{
    int refusal = 0;
    // The limit of -1 waits as long as the solver runs, so the calling thread is held until then.
    const HandOverResult result = HandFileToShell(utils::HandOverSolveFile, path, -1, &refusal);
    if (result == HandOverResult::NotRunning)
        throw std::runtime_error("Cannot run solver: Morvex Shell is not running.");
    if (result == HandOverResult::Refused)
        throw std::runtime_error("Cannot run solver on " + path + ": " + utils::HandOverRefusalText(refusal) + ".");
}

void OpenFile(const std::string& path)
{
    int refusal = 0;
    // Unlike solving, this waits at most 60 seconds, and a vexdesk that is not running raises no
    // error.
    if (HandFileToShell(utils::HandOverOpenDocument, path, kTakeLimitMs, &refusal) == HandOverResult::Refused)
        throw std::runtime_error("Cannot open " + path + ": " + utils::HandOverRefusalText(refusal) + ".");
}

void ReloadFile(const std::string& path)
{
    int refusal = 0;
    if (HandFileToShell(utils::HandOverRefreshDocument, path, kTakeLimitMs, &refusal) == HandOverResult::Refused)
        throw std::runtime_error("Cannot reload " + path + ": " + utils::HandOverRefusalText(refusal) + ".");
}

}  // namespace kbtlink
