#pragma once

#include <string>

// Handing a file to the running vexdesk of this user through its hand-over
// socket. Paths are made absolute first, since vexdesk runs elsewhere.
namespace kbtlink {

enum class HandOverResult {
    Taken,        // vexdesk answered that it handled the request
    NotRunning,   // no vexdesk of this user serves the socket
    NotSent,      // the path cannot travel in one request line
    NoAnswer,     // vexdesk did not answer (it ended, or the wait ran out)
    Refused,      // vexdesk checked the path and refused it
};

// The message is one of utils' hand-over names. limitMs < 0 waits for the
// answer without a limit (a solver run takes as long as it takes).
// A refusal's code (utils::HandOverRefusal) goes to *refusal when given.
HandOverResult HandFileToShell(const char* message, const std::string& path, int limitMs, int* refusal = nullptr);

// The Java natives' three requests: solving waits until vexdesk has run the
// solver and throws "Cannot run solver: Morvex Shell is not running." when
// none runs; opening and reloading return once vexdesk took the file and are
// silent without one. A request vexdesk refuses throws with the path and the
// reason.
void SolveFile(const std::string& path);
void OpenFile(const std::string& path);
void ReloadFile(const std::string& path);

}  // namespace kbtlink
