/*
 * Wraps POSIX sockets in descriptor-owning objects and translates each system error into a Windows
 * Sockets code. A failing member stores its code in a per-thread variable and answers false or -1;
 * the free functions further down turn that answer into a socket_error whose text comes from the
 * table below. Descriptors enter an object through Adopt and leave through Close or Detach, and
 * all three announce the change through ConnectionChanged, where CBufferedSocket empties its
 * read-ahead. Line reads and exact reads share that buffer, so they can be mixed freely on one
 * connection. A blocked call is ended from another thread by a flag plus a shutdown, which the
 * woken call reports as 10004.
 */
#include "utils/BufferedSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "utils/StringUtils.h"

namespace qor_utils {

namespace {

// Upper limit for one Send made by SocketSendAll, and so for the distance between two progress
// reports. It is an int64_t so that std::min can compare it with the remaining length without a
// cast.
constexpr int64_t SendPieceSize = 8192;

// Message ids and error codes share one table and are looked up the same way, so a new entry must
// not reuse a number from either range. The "{}" in the first seven texts is where the error
// description goes.
const utils::StringTableEntry kSocketTexts[] = {
    {smSendFailed, "Failed to send data: {}"},
    {smReceiveFailed, "Failed to receive data: {}"},
    {smCreateFailed, "Failed to create socket: {}"},
    {smAttachFailed, "Failed to attach socket: {}"},
    {smListenFailed, "Failed to listen on socket: {}"},
    {smConnectFailed, "Failed to connect to remote host: {}"},
    {smStartupFailed, "Windows sockets initialization failed: {}"},
    {10004, "Interrupted function call"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Resource temporarily unavailable"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10067, "Too many processes"},
    {10091, "Network subsystem is unavailable"},
    {10092, "WINSOCK.DLL version out of range"},
    {10093, "Successful WSAStartup not yet performed"},
    {10101, "Graceful shutdown in progress"},
    {11001, "Host not found"},
};

// The socket texts are the library's own; they are registered on first use.
void RegisterSocketTexts()
{
    // Threads that arrive together wait here until the registration has finished, so no lookup can
    // run against a half-registered table.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kSocketTexts); });
}

// Lookups of these texts go through here because this is where the registration is ensured;
// calling LoadStringResource directly could come too early.
std::string MessageText(unsigned int id)
{
    RegisterSocketTexts();
    return utils::LoadStringResource(id);
}

// Written by failing calls and never reset by a successful one, so it has a meaning only right
// after a failure, and only on the thread where the call failed.
thread_local int t_lastSocketError = 0;

// Fills an IPv4 or IPv6 address; false (with the last error set) when the
// host cannot be resolved.
bool ResolveAddress(const std::string& host, int port, int type, bool passive, sockaddr_storage& address,
                    socklen_t& length)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = type;
    if (passive)
        hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // A null host with AI_PASSIVE gives the wildcard address for binding; without the flag it
    // gives the loopback address. An empty host therefore means "any interface" for Create and
    // "this machine" for Connect.
    const int result = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
    if (result != 0 || !found) {
        // getaddrinfo has its own error numbers, and errno has a meaning only with EAI_SYSTEM.
        // Other failures are all reported as 11001.
        SetLastSocketError(result == EAI_SYSTEM ? SocketErrorFromErrno(errno) : seHostNotFound);
        return false;
    }
    // Any local address means IPv4's: the peers of the system speak IPv4.
    const addrinfo* chosen = found;
    // The resolver may list IPv6 entries first, so the whole list is searched for an IPv4 one; the
    // first entry is kept only if there is none.
    for (const addrinfo* entry = found; entry; entry = entry->ai_next)
        if (entry->ai_family == AF_INET) {
            chosen = entry;
            break;
        }
    // The address is copied out because the list it belongs to is freed just below.
    std::memcpy(&address, chosen->ai_addr, chosen->ai_addrlen);
    length = chosen->ai_addrlen;
    ::freeaddrinfo(found);
    return true;
}

}  // namespace

// ---- Errors ----------------------------------------------------------------------

std::string GetSocketErrorText(int code)
{
    // Zero and negative codes skip the lookup, since the table is keyed by unsigned ids: 0 gives
    // "error #0" and -1 gives "error #-1".
    const std::string text = code > 0 ? MessageText(static_cast<unsigned int>(code)) : std::string();
    return text.empty() ? "error #" + std::to_string(code) : text;
}

int GetLastSocketError() { return t_lastSocketError; }

void SetLastSocketError(int code) { t_lastSocketError = code; }

int SocketErrorFromErrno(int error)
{
    // Several system errors may share one code, as EMFILE and ENFILE both become 10024, so the
    // mapping cannot be reversed. EWOULDBLOCK has no case of its own because on Linux it equals
    // EAGAIN and would be a duplicate label.
    switch (error) {
    case EINTR: return 10004;
    case EPERM:
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK:
    case EBADF: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // A send to a peer that has gone.
    case EPIPE:
    case ECONNRESET: return 10054;
    case ENOMEM:
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // An error without a counterpart keeps its system number, so callers can also meet codes
    // outside the Windows range.
    default: return error;
    }
}

// The base class gets an empty string because what() is overridden to return m_message.
socket_error::socket_error(const std::string& message, int code) : std::runtime_error("")
{
    if (code == seInterrupted)
        return;
    m_message = message;
    // For example, "Failed to connect to remote host: {}" with code 10061 becomes "Failed to
    // connect to remote host: Connection refused".
    utils::FormatPlaceholder(m_message, GetSocketErrorText(code));
}

void ThrowSocketError(unsigned int messageId)
{
    // The code is read before the text is loaded, so nothing done while loading can replace it.
    const int code = GetLastSocketError();
    throw socket_error(MessageText(messageId), code);
}

// For failures where no system call failed, such as the peer closing in the middle of a message;
// the thread's last error is neither read nor changed.
void ThrowSocketErrorCode(unsigned int messageId, int code) { throw socket_error(MessageText(messageId), code); }

// ---- CSocket ---------------------------------------------------------------------

CSocket::~CSocket() { Close(); }

void CSocket::Adopt(int handle)
{
    // The old descriptor is closed before the new one is stored, and a cancel meant for the old
    // connection is cleared so that it cannot fail the first call on the new one.
    Close();
    m_cancelled = false;
    m_handle = handle;
    // With no limit set the descriptor's own time-outs are left alone, which matters for one
    // opened elsewhere and passed to Attach.
    if (m_timeoutMs > 0)
        ApplyTimeout();
    ConnectionChanged();
}

void CSocket::Close()
{
    // The exchange hands the descriptor to exactly one caller, so two threads closing at once
    // cannot close the same number twice. Closing an empty socket does nothing but announce the
    // change.
    const int handle = m_handle.exchange(-1);
    if (handle >= 0)
        ::close(handle);
    // When the destructor gets here the derived part is already gone, so the call reaches
    // CSocket's own empty version.
    ConnectionChanged();
}

int CSocket::Detach()
{
    const int handle = m_handle.exchange(-1);
    // In a CBufferedSocket this drops the read-ahead: bytes already received but not yet consumed
    // do not travel with the descriptor.
    ConnectionChanged();
    return handle;
}

namespace {

bool SetSocketTimeout(int handle, int option, int milliseconds)
{
    // The limit is split into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs. A limit
    // of 0 gives an all-zero timeval, which the system takes as no limit.
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    if (::setsockopt(handle, SOL_SOCKET, option, &limit, sizeof limit) != 0) {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return false;
    }
    return true;
}

// A connect that gives up after the limit: the descriptor waits
// non-blocking meanwhile and blocks again afterwards.
bool ConnectWithin(int handle, const sockaddr* remote, socklen_t length, int milliseconds)
{
    // The previous flags are kept so that they can be put back on success and on failure alike;
    // the later sends and receives rely on a blocking descriptor.
    const int flags = ::fcntl(handle, F_GETFL);
    ::fcntl(handle, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(handle, remote, length) != 0) {
        error = errno;
        // Neither error means the attempt has failed: it goes on in the background and poll waits
        // for its outcome.
        if (error == EINPROGRESS || error == EINTR) {
            pollfd wait{handle, POLLOUT, 0};
            int ready = 0;
            do
                ready = ::poll(&wait, 1, milliseconds);
            while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                // poll answers 0 when the limit has run out; ETIMEDOUT is then reported as 10060.
                error = ETIMEDOUT;
            } else {
                // A descriptor becomes writable when the connect succeeds and also when it fails,
                // so SO_ERROR has to tell which. It overwrites the EINPROGRESS in error, with 0 on
                // success.
                socklen_t size = sizeof error;
                if (ready < 0 || ::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    ::fcntl(handle, F_SETFL, flags);
    if (error != 0) {
        SetLastSocketError(SocketErrorFromErrno(error));
        return false;
    }
    return true;
}

}  // namespace

bool CSocket::SetReceiveTimeout(int milliseconds)
{
    // Unlike SetTimeout this does not remember the value: it holds for the present descriptor
    // only, and a later SetTimeout replaces it. Without a descriptor it fails with 10038.
    return SetSocketTimeout(m_handle.load(), SO_RCVTIMEO, milliseconds);
}

bool CSocket::SetTimeout(int milliseconds)
{
    m_timeoutMs = std::max(milliseconds, 0);
    // Without a descriptor the limit is only remembered and the answer is true; Adopt applies it
    // once there is one.
    return m_handle.load() < 0 || ApplyTimeout();
}

bool CSocket::ApplyTimeout()
{
    const int handle = m_handle.load();
    return SetSocketTimeout(handle, SO_RCVTIMEO, m_timeoutMs) && SetSocketTimeout(handle, SO_SNDTIMEO, m_timeoutMs);
}

void CSocket::CancelBlockingCall()
{
    // The flag must be set before the shutdown. In the other order the woken call could find it
    // still clear and report an ordinary close by the peer.
    m_cancelled = true;
    // The descriptor is shut down but not closed, so its number cannot be given to another file
    // while the blocked thread still uses it. It stays held until Close.
    const int handle = m_handle.load();
    if (handle >= 0)
        ::shutdown(handle, SHUT_RDWR);
}

int CSocket::FailureCode(int error)
{
    // Reading the flag also clears it, so one cancel is reported by one failing call.
    if (m_cancelled.exchange(false))
        return seInterrupted;
    return SocketErrorFromErrno(error);
}

bool CSocket::Create(int port, SocketType type, const std::string& address)
{
    const int kind = type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM;
    sockaddr_storage local{};
    socklen_t length = 0;
    if (!ResolveAddress(address, port, kind, true, local, length))
        return false;
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs the process starts.
    const int handle = ::socket(local.ss_family, kind | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return false;
    }
    if (type == SocketType::Stream) {
        // A solver started right after another one may reuse its port.
        const int on = 1;
        ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&local), length) != 0) {
        // The error is saved before the close, which may change errno.
        SetLastSocketError(SocketErrorFromErrno(errno));
        ::close(handle);
        return false;
    }
    // Adopted only once bound, so a failed Create leaves the socket held before untouched.
    Adopt(handle);
    return true;
}

bool CSocket::Connect(const std::string& host, int port)
{
    sockaddr_storage remote{};
    socklen_t length = 0;
    if (!ResolveAddress(host, port, SOCK_STREAM, false, remote, length))
        return false;
    int handle = m_handle.load();
    if (handle < 0 || remote.ss_family != AF_INET) {
        // Not created yet, or created for another address family.
        handle = ::socket(remote.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (handle < 0) {
            SetLastSocketError(SocketErrorFromErrno(errno));
            return false;
        }
        Adopt(handle);
    }
    if (m_timeoutMs > 0) {
        if (!ConnectWithin(handle, reinterpret_cast<const sockaddr*>(&remote), length, m_timeoutMs))
            return false;
        ConnectionChanged();
        return true;
    }
    while (::connect(handle, reinterpret_cast<const sockaddr*>(&remote), length) != 0) {
        if (errno == EINTR && !m_cancelled)
            continue;
        // The descriptor stays held after a failed connect; it goes with the next Adopt or Close.
        SetLastSocketError(FailureCode(errno));
        return false;
    }
    ConnectionChanged();
    return true;
}

bool CSocket::Listen(int backlog)
{
    if (::listen(m_handle.load(), backlog) != 0) {
        SetLastSocketError(FailureCode(errno));
        return false;
    }
    return true;
}

bool CSocket::Accept(CSocket& connected)
{
    for (;;) {
        const int handle = ::accept4(m_handle.load(), nullptr, nullptr, SOCK_CLOEXEC);
        if (handle >= 0) {
            // The accepted connection gets the time limit set on the target object, not that of
            // the listening one.
            connected.Adopt(handle);
            return true;
        }
        if (errno == EINTR && !m_cancelled)
            continue;
        SetLastSocketError(FailureCode(errno));
        return false;
    }
}

int64_t CSocket::Send(const void* data, std::size_t length)
{
    for (;;) {
        // May send less than asked; SocketSendAll loops for that reason. MSG_NOSIGNAL turns a
        // vanished peer into EPIPE, reported as 10054.
        const ssize_t sent = ::send(m_handle.load(), data, length, MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno == EINTR && !m_cancelled)
            continue;
        // Only a send time-out makes a blocking socket answer so.
        SetLastSocketError(errno == EAGAIN || errno == EWOULDBLOCK ? seTimedOut : FailureCode(errno));
        return -1;
    }
}

int64_t CSocket::Receive(void* data, std::size_t length)
{
    for (;;) {
        // The length must be above 0: a request for no bytes also answers 0 and would look like
        // the peer's close.
        const ssize_t received = ::recv(m_handle.load(), data, length, 0);
        if (received > 0)
            return received;
        if (received == 0) {
            // A cancel shuts the socket down, which reads like the peer's close.
            if (m_cancelled.exchange(false)) {
                SetLastSocketError(seInterrupted);
                return -1;
            }
            return 0;
        }
        if (errno == EINTR && !m_cancelled)
            continue;
        // A blocking socket answers so only when its receive time-out ran out.
        SetLastSocketError(errno == EAGAIN || errno == EWOULDBLOCK ? seTimedOut : FailureCode(errno));
        return -1;
    }
}

int64_t CSocket::ReceiveFromNow(void* data, std::size_t length, SocketAddress& from)
{
    sockaddr_storage sender{};
    socklen_t senderLength = sizeof sender;
    // MSG_TRUNC makes the answer the datagram's real size: 1500 bytes arriving for a length of
    // 1000 return 1500 with 1000 stored. Callers must compare the two before using the data. An
    // answer of 0 is an empty datagram, not a close.
    const ssize_t received = ::recvfrom(m_handle.load(), data, length, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received < 0) {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return -1;
    }
    // The length tells SendTo how many of the bytes form the address, since IPv4 and IPv6
    // addresses differ in size.
    from.length = std::min<uint32_t>(senderLength, sizeof from.bytes);
    std::memcpy(from.bytes, &sender, from.length);
    return received;
}

int64_t CSocket::SendTo(const void* data, std::size_t length, const SocketAddress& to)
{
    const ssize_t sent = ::sendto(m_handle.load(), data, length, MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(to.bytes), to.length);
    if (sent < 0) {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return -1;
    }
    return sent;
}

int CSocket::GetLocalPort() const
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (m_handle.load() < 0 || ::getsockname(m_handle.load(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return -1;
    // The family decides which structure the bytes hold; ports are stored in network byte order.
    // Any other family, possible with an attached descriptor, has no port and gives -1.
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    return -1;
}

// ---- Operations that throw --------------------------------------------------------

void SocketCreate(CSocket& socket, int port, SocketType type, const std::string& address)
{
    // The failed member has left its code in the thread's last error, so no other socket call may
    // come between it and the throw.
    if (!socket.Create(port, type, address))
        ThrowSocketError(smCreateFailed);
}

void SocketConnect(CSocket& socket, const std::string& host, int port)
{
    if (!socket.Connect(host, port))
        ThrowSocketError(smConnectFailed);
}

void SocketListen(CSocket& socket, int backlog)
{
    if (!socket.Listen(backlog))
        ThrowSocketError(smListenFailed);
}

void SocketSendAll(CSocket& socket, const void* data, int64_t length, SocketProgress progress, void* user)
{
    const char* next = static_cast<const char*>(data);
    int64_t total = 0;
    while (total < length) {
        const int64_t sent = socket.Send(next, static_cast<std::size_t>(std::min(length - total, SendPieceSize)));
        if (sent < 0)
            ThrowSocketError(smSendFailed);
        total += sent;
        next += sent;
        if (sent > 0 && progress)
            progress(total, user);
    }
    // With 20000 bytes and full pieces the reports are 8192, 16384, 20000 and again 20000. An
    // empty send still gives one report, of 0.
    if (progress)
        progress(total, user);
}

void SocketSendString(CSocket& socket, const std::string& text)
{
    SocketSendAll(socket, text.data(), static_cast<int64_t>(text.size()));
}

void ReceiveExact(CSocket& socket, void* destination, int64_t length, SocketProgress progress, void* user)
{
    // Bytes without a destination are dropped piece by piece: the peer says
    // how many there are.
    char discard[8192];
    char* next = static_cast<char*>(destination);
    int64_t total = 0;
    while (total < length) {
        const int64_t received =
            next ? socket.Receive(next, static_cast<std::size_t>(length - total))
                 : socket.Receive(discard, static_cast<std::size_t>(std::min<int64_t>(length - total, sizeof discard)));
        if (received < 0)
            ThrowSocketError(smReceiveFailed);
        // A close by the peer is no failed call and sets no last error, so the code is given
        // explicitly.
        if (received == 0)
            ThrowSocketErrorCode(smReceiveFailed, seConnectionReset);
        total += received;
        if (next)
            next += received;
        if (progress)
            progress(total, user);
    }
}

// ---- CBufferedSocket ----------------------------------------------------------------

void CBufferedSocket::ReceiveExact(void* destination, int64_t length, SocketProgress progress, void* user)
{
    char* target = static_cast<char*>(destination);
    int64_t taken = 0;
    if (m_fill > 0) {
        // Read-ahead bytes are older than anything still in the network and must be handed out
        // first.
        taken = std::min<int64_t>(length, m_fill);
        if (target)
            std::memcpy(target, m_buffer, static_cast<std::size_t>(taken));
        // What is left moves to the front, as readers expect unread data to start at m_buffer; the
        // ranges may overlap, hence memmove.
        std::memmove(m_buffer, m_buffer + taken, static_cast<std::size_t>(m_fill - taken));
        m_fill -= static_cast<int>(taken);
        if (progress)
            progress(taken, user);
        if (taken == length)
            return;
    }
    // The rest comes from the network, reported on from what was buffered.
    struct Offset {
        SocketProgress progress;
        void* user;
        int64_t base;
    } offset{progress, user, taken};
    // A plain function pointer cannot carry captures, so the state travels through the user
    // pointer. The struct lives on this stack frame, which outlasts the call.
    const SocketProgress shifted = [](int64_t transferred, void* data) {
        const auto* o = static_cast<const Offset*>(data);
        o->progress(o->base + transferred, o->user);
    };
    // The qualified name is needed to reach the free function, which the member of the same name
    // hides. Without a callback null is passed on, so the lambda never calls a null pointer.
    qor_utils::ReceiveExact(*this, target ? target + taken : nullptr, length - taken, progress ? shifted : nullptr,
                            &offset);
}

std::string CBufferedSocket::ReadLine()
{
    std::string line;
    if (!ReadLine(line, MaxLineLength))
        ThrowSocketErrorCode(smReceiveFailed, seMessageTooLong);
    return line;
}

bool CBufferedSocket::ReadLine(std::string& line, std::size_t maxLength)
{
    line.clear();
    for (;;) {
        if (m_fill > 0) {
            const char* end = static_cast<const char*>(std::memchr(m_buffer, '\n', static_cast<std::size_t>(m_fill)));
            const std::size_t used = end ? static_cast<std::size_t>(end - m_buffer) : static_cast<std::size_t>(m_fill);
            // One more byte may be the "\r" that the line loses.
            if (line.size() + used > maxLength + 1) {
                Close();
                return false;
            }
            line.append(m_buffer, used);
            if (end) {
                // The extra byte is the "\n" itself. With "ab\r\ncd" buffered, used is 3, the two
                // bytes "cd" move to the front and m_fill drops from 6 to 2.
                std::memmove(m_buffer, m_buffer + used + 1, static_cast<std::size_t>(m_fill) - used - 1);
                m_fill -= static_cast<int>(used) + 1;
                // Tested on the collected line and not on the buffer, because the "\r" may have
                // come with an earlier receive than its "\n".
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // Settles the extra byte allowed above: with a maxLength of 10, ten characters
                // plus "\r" pass, while eleven characters without one are refused.
                if (line.size() > maxLength) {
                    Close();
                    return false;
                }
                return true;
            }
            // No line end so far: all buffered bytes are now in the line, and the next receive may
            // overwrite the buffer from its start.
            m_fill = 0;
        }
        WaitForData();
        const int64_t received = Receive(m_buffer, BufferSize);
        if (received < 0)
            ThrowSocketError(smReceiveFailed);
        // A close by the peer throws even when part of a line has been collected; an unfinished
        // last line is not delivered.
        if (received == 0)
            ThrowSocketErrorCode(smReceiveFailed, seConnectionReset);
        m_fill = static_cast<int>(received);
    }
}

// ---- Addresses ------------------------------------------------------------------------

std::pair<std::string, int> ParseHostPort(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return {text, 0};
    // A number too large for any port is kept from overflowing and refused by the connect.
    int64_t port = 0;
    // Digits are read up to the first other character, so "host:80/x" gives 80 and "host:" gives
    // 0. The cap keeps the value within int: "host:99999999" gives 1000000.
    for (std::size_t i = colon + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        port = std::min<int64_t>(port * 10 + (text[i] - '0'), 1000000);
    return {text.substr(0, colon), static_cast<int>(port)};
}

std::string GetLocalAddressText()
{
    char name[1000] = {};
    // One byte less than the array is offered, so the last one stays zero and ends the name even
    // if it was cut short.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // Converted before the list is freed, because address points into it.
    const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return ok ? std::string(text) : std::string();
}

}  // namespace qor_utils
