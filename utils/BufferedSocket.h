#pragma once

// Blocking TCP and UDP sockets over POSIX. Operations either complete or
// throw qor_utils::socket_error; failures are reported with the Windows
// Sockets error codes (10004, 10054, 10061, ...) so that every program and
// peer of the system sees the same codes and texts on every platform.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace qor_utils {

// Socket error codes as the peers know them.
enum SocketErrorCode : int {
    seInterrupted = 10004,
    seWouldBlock = 10035,
    seMessageTooLong = 10040,
    seAddressInUse = 10048,
    seConnectionReset = 10054,
    seNotConnected = 10057,
    seTimedOut = 10060,
    seConnectionRefused = 10061,
    seHostNotFound = 11001,
};

// Message ids of the socket failures; each text has one "{}" for the
// description of the error code.
enum SocketMessage : unsigned int {
    smSendFailed = 20000,
    smReceiveFailed = 20001,
    smCreateFailed = 20002,
    smAttachFailed = 20003,
    smListenFailed = 20004,
    smConnectFailed = 20005,
    smStartupFailed = 20006,
};

enum class SocketType { Stream, Datagram };

// Called with the bytes transferred so far; null means no reports.
using SocketProgress = void (*)(int64_t transferred, void* user);

// The description of an error code; "error #" and the code when it has none.
std::string GetSocketErrorText(int code);
// The calling thread's last socket error; 0 before any failure.
int GetLastSocketError();
void SetLastSocketError(int code);
// The socket error code of a system error number.
int SocketErrorFromErrno(int error);

// The message text is composed at construction; the code is not kept. An
// interrupted (cancelled) call has an empty text.
class socket_error : public std::runtime_error {
public:
    socket_error(const std::string& message, int code);
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// The text of the message id with the calling thread's last socket error.
[[noreturn]] void ThrowSocketError(unsigned int messageId);
[[noreturn]] void ThrowSocketErrorCode(unsigned int messageId, int code);

// The sender of a datagram, to reply to.
struct SocketAddress {
    unsigned char bytes[128] = {};
    uint32_t length = 0;
};

// One socket descriptor, owned. Every operation blocks unless named
// otherwise and answers failure through the last socket error. Sends never
// raise SIGPIPE: the library lives in host processes that cannot ignore it.
class CSocket {
public:
    CSocket() = default;
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Bound to the address (empty: any local address) and port (0: any).
    bool Create(int port, SocketType type, const std::string& address = {});
    bool Connect(const std::string& host, int port);
    bool Listen(int backlog);
    // The accepted connection replaces whatever the target held.
    bool Accept(CSocket& connected);
    // Bytes transferred; -1 on failure. A receive of 0 is the peer's close.
    int64_t Send(const void* data, std::size_t length);
    int64_t Receive(void* data, std::size_t length);
    // Without waiting: the datagram's full size (it may exceed length), or
    // -1 when none is pending (code 10035) or on failure.
    int64_t ReceiveFromNow(void* data, std::size_t length, SocketAddress& from);
    int64_t SendTo(const void* data, std::size_t length, const SocketAddress& to);
    void Close();
    // Ends a blocking call made by another thread; that call fails with 10004.
    void CancelBlockingCall();
    // Takes over a descriptor opened elsewhere; whatever was held is closed.
    void Attach(int handle) { Adopt(handle); }
    // Lets the descriptor go without closing it; -1 when none was held.
    int Detach();
    // A receive that waits longer than this fails with 10060; 0: no limit.
    bool SetReceiveTimeout(int milliseconds);
    // One limit for the connect, each send and each receive of this socket,
    // kept across Close and Create; each fails with 10060 when it runs out.
    // 0: no limit.
    bool SetTimeout(int milliseconds);

    bool IsOpen() const { return m_handle.load() >= 0; }
    int GetHandle() const { return m_handle.load(); }
    // The bound port; -1 when not bound.
    int GetLocalPort() const;

protected:
    // A new connection or none: state kept for the old one goes.
    virtual void ConnectionChanged() {}

private:
    void Adopt(int handle);
    // The code of a failed call: 10004 when it was cancelled.
    int FailureCode(int error);

    bool ApplyTimeout();

    std::atomic<int> m_handle{-1};
    std::atomic<bool> m_cancelled{false};
    int m_timeoutMs = 0;
};

// Thrown on failure (message ids above).
void SocketCreate(CSocket& socket, int port, SocketType type, const std::string& address = {});
void SocketConnect(CSocket& socket, const std::string& host, int port);
void SocketListen(CSocket& socket, int backlog);
// In pieces of at most 8192 bytes; the callback sees the running total after
// each piece and once more at the end.
void SocketSendAll(CSocket& socket, const void* data, int64_t length, SocketProgress progress = nullptr,
                   void* user = nullptr);
void SocketSendString(CSocket& socket, const std::string& text);
// Exactly length bytes; a null destination discards them. The peer closing
// early is 10054.
void ReceiveExact(CSocket& socket, void* destination, int64_t length, SocketProgress progress = nullptr,
                  void* user = nullptr);

// A stream socket with a read-ahead buffer shared by line and exact reads.
class CBufferedSocket : public CSocket {
public:
    static constexpr int BufferSize = 1000;
    // A longer line closes the connection: a peer cannot make the reader
    // collect without end.
    static constexpr std::size_t MaxLineLength = std::size_t{1} << 20;

    // The read-ahead first.
    void ReceiveExact(void* destination, int64_t length, SocketProgress progress = nullptr, void* user = nullptr);
    // The next line without its "\n" and without one "\r" right before it.
    std::string ReadLine();
    // The same, but a line longer than maxLength closes the connection and
    // answers false; socket failures throw.
    bool ReadLine(std::string& line, std::size_t maxLength);

    int GetFillCount() const { return m_fill; }

protected:
    void ConnectionChanged() override { m_fill = 0; }
    // Called before each receive of a line read that has to wait for the
    // peer: a derived socket may wait its own way, and throw to give up.
    virtual void WaitForData() {}

private:
    char m_buffer[BufferSize] = {};
    int m_fill = 0;
};

// "host:port": the port is the number at the start of the text after the
// first ":", 0 when there is none.
std::pair<std::string, int> ParseHostPort(const std::string& text);
// The first IPv4 address of the local host name; empty when it has none.
std::string GetLocalAddressText();

}  // namespace qor_utils
