/*
 * Lets a second start pass its requests to a running instance over a local socket, or become the
 * listening instance itself. StartHandOver drives the client side: it derives the folder and
 * socket path, then connects or listens under a file lock, and sends its requests one at a time,
 * waiting for each answer. Parsing, path checking and refusal texts work on single requests and
 * codes and keep no state. Failures come back as -1, an empty string or a code rather than as
 * exceptions, so a start that cannot hand over can still go on.
 */
#include "utils/HandOver.h"

#include "utils/FileUtils.h"
#include "utils/Process.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace utils {

namespace {

// A folder that only this user can reach: not a link, owned by us, no access
// for group or others.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat info {};
    // lstat looks at the name itself, so a link fails S_ISDIR even when it leads to a private
    // folder. Mode 0700 passes the mask; 0750 leaves 050 and fails.
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Fills address for bind or connect and answers false when the path is empty or too long. The size
// test keeps one byte of sun_path for the terminating zero: with the 108 bytes Linux gives it, the
// longest path is 107 bytes.
bool MakeAddress(const std::string& socketPath, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    return true;
}

// Loops because send may take only part of the text; done marks where the next call goes on.
// MSG_NOSIGNAL turns writing to a closed peer into an error, where SIGPIPE would by default end
// the process.
bool SendAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::string HandOverFolder()
{
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        folder = std::string(runtime) + "/QOR";
    else
        folder = GetTempFolder() + "/QOR-" + std::to_string(::getuid());
    // An existing entry is accepted here because the ownership and mode test below decides for new
    // and old folders alike. A relative XDG_RUNTIME_DIR is passed over in favour of the temporary
    // folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

std::string HandOverDisplay()
{
    std::string display;
    if (const char* x = std::getenv("DISPLAY"); x && x[0]) {
        display = x;
        // The last colon is used because a host part may hold colons itself, and the search for
        // the dot begins there so that dots in a host name stay. "unix:0.1" has its colon at 4,
        // loses ".1", and then loses "unix", leaving ":0".
        const std::size_t colon = display.rfind(':');
        if (colon != std::string::npos) {
            const std::size_t screen = display.find('.', colon);
            if (screen != std::string::npos)
                display.erase(screen);
            // Xlib reads "unix:0" as the local display ":0".
            if (display.compare(0, colon, "unix") == 0)
                display.erase(0, colon);
        }
    } else if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && wayland[0]) {
        display = wayland;
    }
    // The name must stay one file name and fit a socket address.
    for (char& c : display)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '_' && c != '-')
            c = '_';
    if (display.size() > 64)
        display.resize(64);
    return display;
}

// Server and client must both get their path from here, since equal names are how they meet. An
// empty folder gives an empty path, which MakeAddress refuses.
std::string HandOverSocketPath(const std::string& folder)
{
    if (folder.empty())
        return {};
    const std::string display = HandOverDisplay();
    return folder + "/Morvex Shell" + (display.empty() ? std::string() : " " + display);
}

bool IsActivationToken(const std::string& token)
{
    // Bytes above 127 fail either way: as negative values where char is signed, by the upper bound
    // where it is not.
    return !token.empty() && token.size() <= 256 &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; });
}

std::string HandOverActivationToken()
{
    // A malformed first variable does not end the search; the second one is still tried.
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
        if (const char* token = std::getenv(name); token && IsActivationToken(token))
            return token;
    return {};
}

std::string FormatHandOverRequest(const HandOverRequest& request)
{
    return request.message + " " + request.path;
}

std::optional<HandOverRequest> ParseHandOverRequest(const std::string& line)
{
    // Only the first blank separates, so "NAME /a b.txt" keeps "/a b.txt" whole. Without a blank
    // the whole line is the name and the path stays empty.
    const std::size_t blank = line.find(' ');
    HandOverRequest request{line.substr(0, blank), blank == std::string::npos ? std::string() : line.substr(blank + 1)};
    if (request.message != HandOverOpenDocument && request.message != HandOverRefreshDocument &&
        request.message != HandOverSolveFile && request.message != HandOverShowWindow)
        return std::nullopt;
    if (!request.path.empty() && request.path.back() == '\r')
        request.path.pop_back();
    return request;
}

HandOverRefusal CheckHandOverPath(const HandOverRequest& request)
{
    const std::string& path = request.path;
    // An embedded zero byte is refused because c_str() would end there, and stat would look at a
    // different path from the one the string holds.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return HandOverRefusal::NotAbsolute;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return HandOverRefusal::NotFound;
        return errno == EACCES ? HandOverRefusal::NoAccess : HandOverRefusal::Unreadable;
    }
    if (!S_ISREG(info.st_mode))
        return HandOverRefusal::NotAFile;
    if (request.message == HandOverSolveFile) {
        const std::size_t dot = path.rfind('.');
        const std::size_t slash = path.rfind('/');
        // The dot must come after the last slash: in "/a.prb/file" it belongs to a folder and the
        // file has no extension. Case is ignored, so "/x.PRB" passes.
        if (dot == std::string::npos || dot < slash || strcasecmp(path.c_str() + dot, ".prb") != 0)
            return HandOverRefusal::NotAProblem;
    }
    return HandOverRefusal::None;
}

std::string HandOverRefusalText(int code)
{
    // The enum's underlying type is int, so casting an unknown code is well defined; it matches no
    // case and reaches the generic text.
    switch (static_cast<HandOverRefusal>(code)) {
    case HandOverRefusal::None:
        return "taken";
    case HandOverRefusal::NotAbsolute:
        return "the path is not absolute";
    case HandOverRefusal::NotFound:
        return "no such file";
    case HandOverRefusal::NoAccess:
        return "permission denied";
    case HandOverRefusal::NotAFile:
        return "not a regular file";
    case HandOverRefusal::NotAProblem:
        return "not a problem file (.prb)";
    case HandOverRefusal::Unreadable:
        return "the file cannot be read";
    }
    return "refused (code " + std::to_string(code) + ")";
}

bool PeerIsSameUser(int socketFd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::getuid();
}

// A socket that cannot be made, a refused connection and a peer of another user all give -1, so
// StartHandOver treats them alike and tries to listen. The caller owns the returned descriptor.
int ConnectHandOver(const std::string& socketPath)
{
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !PeerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Call this only while holding the start lock and after ConnectHandOver has failed; otherwise the
// unlink could take away the socket of a live server. The old file has to go because bind fails on
// an existing name.
int ListenHandOver(const std::string& socketPath)
{
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address))
        return -1;
    struct stat info {};
    if (::lstat(socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode))
            return -1;
        ::unlink(socketPath.c_str());  // left by an instance that ended without cleaning up
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // The mode is set before listen, and until listen succeeds no connection is accepted, so
    // clients meet the socket only with mode 0600.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// What came back for the request just sent.
constexpr int kNoAnswer = -1;
// The server ended the connection before answering.
constexpr int kEnded = -2;

// Leaves the socket open for the caller, which may send another request on it. limitMs bounds each
// poll separately, so the wait starts afresh after a partial answer or an interruption.
int SendAndReadAnswer(int socketFd, const HandOverRequest& request, int limitMs)
{
    if (!SendAll(socketFd, FormatHandOverRequest(request) + "\n"))
        return kEnded;
    // One request is outstanding: nothing follows its answer line.
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() <= 64) {
        pollfd descriptor{socketFd, POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, limitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return kNoAnswer;
        char chunk[64];
        const ssize_t got = ::read(socketFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // An end before any byte means this request got no reply and may be sent again on a new
        // connection; an end in the middle of a line counts as a malformed answer.
        if (got <= 0)
            return answer.empty() ? kEnded : kNoAnswer;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    // One line of at most a few digits.
    if (answer.size() < 2 || answer.size() > 10 || answer.back() != '\n')
        return kNoAnswer;
    // At most nine digits get here, so the largest value, 999999999, fits an int. "12\n" gives 1,
    // then 1 * 10 + 2 = 12.
    int code = 0;
    for (std::size_t i = 0; i + 1 < answer.size(); ++i) {
        if (answer[i] < '0' || answer[i] > '9')
            return kNoAnswer;
        code = code * 10 + (answer[i] - '0');
    }
    return code;
}

}  // namespace

int ExchangeHandOverRequest(int socketFd, const HandOverRequest& request, int limitMs)
{
    if (socketFd < 0)
        return -1;
    const int code = SendAndReadAnswer(socketFd, request, limitMs);
    ::close(socketFd);
    // Folds kEnded (-2) into -1, as callers of this function are told only that no proper answer
    // came.
    return std::max(code, -1);
}

bool SendHandOverRequest(int socketFd, const HandOverRequest& request, int limitMs)
{
    return ExchangeHandOverRequest(socketFd, request, limitMs) == 0;
}

HandOverStart StartHandOver(const std::vector<HandOverRequest>& requests, int limitMs)
{
    HandOverStart start;
    const std::string folder = HandOverFolder();
    if (folder.empty())
        return start;
    start.socketPath = HandOverSocketPath(folder);
    int server = -1;
    {
        // Looking for a server and becoming one is a single step between instances.
        CFileLock lock(start.socketPath + ".lock", false);
        if (!lock.IsHeld())
            return start;
        // Without the lock two starts could both find no server, and the second would unlink the
        // socket the first had just bound. The lock ends with this block, so waiting for answers
        // does not hold up other starts.
        server = ConnectHandOver(start.socketPath);
        if (server < 0)
            start.listenFd = ListenHandOver(start.socketPath);
    }
    if (server < 0)
        return start;
    if (requests.empty()) {
        ::close(server);
        return start;
    }
    // The requests go on one connection, each once the one before has been
    // answered; the server takes those of one connection together, so that
    // what it says of them comes at once. A server that ends a connection
    // after an answer gets the rest on a new one.
    while (server >= 0) {
        int code = 0;
        std::size_t taken = 0;
        // start.handed is both the count taken and the index of the next request. A refusal such
        // as 2 stops the loop with handed at the refused request, and the ones after it are not
        // sent.
        while (start.handed < requests.size() &&
               (code = SendAndReadAnswer(server, requests[start.handed], limitMs)) == 0) {
            ++start.handed;
            ++taken;
        }
        ::close(server);
        start.unanswered = code == kNoAnswer;
        // Reconnecting needs at least one request taken on the connection just closed, so each
        // round makes progress and the loop must end. With three requests and a server that closes
        // after each answer, three connections are used; one that closes without taking any is not
        // tried again.
        const bool again = start.handed < requests.size() && code == kEnded && taken > 0;
        server = again ? ConnectHandOver(start.socketPath) : -1;
    }
    start.handedOver = start.handed == requests.size();
    return start;
}

}  // namespace utils
