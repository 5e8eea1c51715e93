#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The single-instance hand-over: a running vexdesk serves a local socket
// named "Morvex Shell <display>" in a folder only its user can enter; a
// second start on the same display sends it one line "<message name> <path>"
// and waits for the answer "0". A start on another display (another seat,
// another session, a remote X) finds no server there and runs on its own.
// Both ends check that the other runs as the same user. Nothing here needs
// a window system, so the second start hands over before any is opened.

namespace utils {

inline constexpr const char* HandOverOpenDocument = "UWM_MORVEX_OPEN_DOCUMENT";
inline constexpr const char* HandOverRefreshDocument = "UWM_MORVEX_REFRESH_DOCUMENT";
inline constexpr const char* HandOverSolveFile = "UWM_MORVEX_SOLVE_FILE";
// A start without a file name: the running instance comes to the front; the
// path is the start's activation token (XDG_ACTIVATION_TOKEN, else
// DESKTOP_STARTUP_ID), empty without one.
inline constexpr const char* HandOverShowWindow = "UWM_MORVEX_SHOW_WINDOW";
// The activation token of this process's environment; empty without one,
// or with one that is no token.
std::string HandOverActivationToken();
// A token is up to 256 printable ASCII characters without blanks.
bool IsActivationToken(const std::string& token);
// The longest request a serving instance reads, its line end included.
inline constexpr std::size_t HandOverMaxRequest = 16384;

// $XDG_RUNTIME_DIR/QOR, else "QOR-<uid>" in the temporary folder; made with
// mode 0700 when missing. Empty when it is not a real folder (a link is
// refused) owned by this user with no access for others.
std::string HandOverFolder();
// The display this process shows on, as a part of a file name: DISPLAY
// without its screen number (":0.1" is display ":0", "unix:0" is ":0"),
// else WAYLAND_DISPLAY; characters other than letters, digits and ".:_-"
// become '_', and at most 64 are kept. Empty without either.
std::string HandOverDisplay();
// folder + "/Morvex Shell " + the display ("/Morvex Shell" without one).
std::string HandOverSocketPath(const std::string& folder);

struct HandOverRequest {
    std::string message;
    std::string path;
};
// The request line without its line end; the path may hold blanks.
std::string FormatHandOverRequest(const HandOverRequest& request);
// Null for a line without a known message name.
std::optional<HandOverRequest> ParseHandOverRequest(const std::string& line);
// The answer line is a decimal code: "0" when the request was taken, else why
// it was refused. Peers that know no codes take anything but "0" as failure.
enum class HandOverRefusal : int {
    None = 0,
    NotAbsolute = 1,
    NotFound = 2,
    NoAccess = 3,
    NotAFile = 4,    // a folder, a device, a pipe
    NotAProblem = 5, // solving takes ".prb" files only
    Unreadable = 6,  // any other failure to look at the path
};
// Why a request is refused; None when it acts on the absolute path of an
// existing regular file, for a solve request a ".prb" file.
HandOverRefusal CheckHandOverPath(const HandOverRequest& request);
// The reason of a refusal code for a message; a generic text for codes this
// side does not know.
std::string HandOverRefusalText(int code);

// True when the peer of a connected local socket runs as this user.
bool PeerIsSameUser(int socketFd);

// A connected socket to the serving instance; -1 when none answers or it
// runs as another user.
int ConnectHandOver(const std::string& socketPath);
// Removes a stale socket file (only a socket, never another kind of file),
// binds and listens; the listening descriptor (non-blocking, close-on-exec)
// or -1.
int ListenHandOver(const std::string& socketPath);
// Sends the request on a connected socket and waits for the answer;
// limitMs < 0 waits without a limit. The answer's code (0: taken), or -1 when
// no well-formed answer came. Closes the socket.
int ExchangeHandOverRequest(int socketFd, const HandOverRequest& request, int limitMs);
// True when "0" came back. Closes the socket.
bool SendHandOverRequest(int socketFd, const HandOverRequest& request, int limitMs);

// What a start-up found: either it handed its requests to a running
// instance, or it may serve itself (listenFd >= 0), or neither (no usable
// folder, or another instance serves and there was nothing to hand over).
struct HandOverStart {
    bool handedOver = false;
    // How many of the requests, from the first, the running instance took.
    std::size_t handed = 0;
    int listenFd = -1;
    std::string socketPath;
    // A running instance took the connection but did not answer within the
    // limit (stopped, or hung): this start goes on alone.
    bool unanswered = false;
};
// How long a start waits for a running instance's answer: one that runs
// answers at once.
inline constexpr int HandOverAnswerLimitMs = 5000;
// With requests, a running instance gets them in order on one connection
// (on further ones when it ends a connection after an answer); handedOver
// when it took them all. Without any, a running instance
// is left alone. When none runs, this start listens.
HandOverStart StartHandOver(const std::vector<HandOverRequest>& requests, int limitMs = HandOverAnswerLimitMs);

}  // namespace utils
