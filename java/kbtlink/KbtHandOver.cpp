#include "java/kbtlink/KbtHandOver.h"

#include <stdexcept>

#include "utils/FileUtils.h"
#include "utils/HandOver.h"

namespace kbtlink {

namespace {

// How long opening or reloading waits for vexdesk to take the file.
constexpr int kTakeLimitMs = 60000;

}  // namespace

HandOverResult HandFileToShell(const char* message, const std::string& path, int limitMs)
{
    const utils::HandOverRequest request{message, utils::MakeAbsolutePath(path)};
    const std::string line = utils::FormatHandOverRequest(request);
    const bool sendable = !request.path.empty() && line.size() < utils::HandOverMaxRequest &&
                          line.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
    const int socket = utils::ConnectHandOver(utils::HandOverSocketPath(utils::HandOverFolder()));
    if (socket < 0)
        return HandOverResult::NotRunning;
    if (!sendable) {
        utils::FileDescriptor closing(socket);
        return HandOverResult::NotSent;
    }
    return utils::SendHandOverRequest(socket, request, limitMs) ? HandOverResult::Taken : HandOverResult::NoAnswer;
}

void SolveFile(const std::string& path)
{
    if (HandFileToShell(utils::HandOverSolveFile, path, -1) == HandOverResult::NotRunning)
        throw std::runtime_error("Cannot run solver: Morvex Shell is not running.");
}

void OpenFile(const std::string& path) { HandFileToShell(utils::HandOverOpenDocument, path, kTakeLimitMs); }

void ReloadFile(const std::string& path) { HandFileToShell(utils::HandOverRefreshDocument, path, kTakeLimitMs); }

}  // namespace kbtlink
