#include "vexdesk/tutor/core/TutorListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vexdesk::tutor {

namespace {

using Clock = std::chrono::steady_clock;

struct Dropped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads one connection against a deadline for all of it.
class DeadlineReader {
public:
    DeadlineReader(qor_utils::CSocket& socket, Clock::time_point deadline) : m_socket(socket), m_deadline(deadline) {}

    std::string ReadLine(std::size_t maxLine)
    {
        for (;;) {
            const std::size_t end = m_buffer.find('\n', m_used);
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(m_used, end - m_used);
                m_used = end + 1;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.size() > maxLine)
                    throw Dropped("line too long");
                return line;
            }
            if (m_buffer.size() - m_used > maxLine + 1)
                throw Dropped("line too long");
            Fill();
        }
    }

    std::string ReadExact(std::size_t length)
    {
        while (m_buffer.size() - m_used < length)
            Fill();
        std::string bytes = m_buffer.substr(m_used, length);
        m_used += length;
        return bytes;
    }

private:
    void Fill()
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        if (left <= 0)
            throw Dropped("deadline passed");
        pollfd wait{m_socket.GetHandle(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready == 0)
            throw Dropped("deadline passed");
        if (ready < 0)
            throw Dropped("poll failed");
        char chunk[4096];
        const int64_t got = m_socket.Receive(chunk, sizeof chunk);
        if (got <= 0)
            throw Dropped("closed early");
        if (m_used > 0 && m_used == m_buffer.size()) {
            m_buffer.clear();
            m_used = 0;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }

    qor_utils::CSocket& m_socket;
    Clock::time_point m_deadline;
    std::string m_buffer;
    std::size_t m_used = 0;
};

std::string PeerHost(int handle)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CTutorListener::CTutorListener(ITutorSink& sink, TutorListenerOptions options)
    : m_sink(sink), m_options(std::move(options))
{
}

CTutorListener::~CTutorListener() { Stop(); }

bool CTutorListener::Start()
{
    // A port the socket layer would silently wrap around is refused.
    if (m_options.port < 0 || m_options.port > 65535) {
        m_sink.ListenerFailed("Port " + std::to_string(m_options.port) + " is not a TCP port.");
        return false;
    }
    try {
        qor_utils::SocketCreate(m_listening, m_options.port, qor_utils::SocketType::Stream, m_options.address);
        qor_utils::SocketListen(m_listening, 5);
    } catch (const std::exception& error) {
        m_listening.Close();
        m_sink.ListenerFailed(error.what());
        return false;
    }
    m_port = m_listening.GetLocalPort();
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CTutorListener::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_listening.CancelBlockingCall();
        if (m_connection)
            m_connection->CancelBlockingCall();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_listening.Close();
    m_port = -1;
}

void CTutorListener::Run()
{
    for (;;) {
        qor_utils::CSocket connection;
        if (!m_listening.Accept(connection)) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_stopping)
                    return;
            }
            // A peer that reset before it was taken, or descriptors running
            // out for a moment, is no reason to stop listening.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
            m_connection = &connection;
        }
        try {
            Serve(connection, PeerHost(connection.GetHandle()));
        } catch (const std::exception& error) {
            m_sink.ConnectionDropped(error.what());
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_connection = nullptr;
        if (m_stopping)
            return;
    }
}

void CTutorListener::Serve(qor_utils::CSocket& connection, const std::string& peerHost)
{
    DeadlineReader reader(connection, Clock::now() + std::chrono::milliseconds(m_options.deadlineMs));
    std::string sender = reader.ReadLine(m_options.maxLine);
    std::string second = reader.ReadLine(m_options.maxLine);
    switch (ClassifySecondLine(second)) {
    case LineKind::Ping:
        return;
    case LineKind::Enter:
    case LineKind::Leave:
        m_sink.PresenceChanged(RetargetTutorText(PresenceText(second), peerHost),
                               ClassifySecondLine(second) == LineKind::Enter);
        return;
    case LineKind::Subject:
        break;
    }
    const auto length = ParseBodyLength(reader.ReadLine(m_options.maxLine), m_options.maxBody);
    if (!length)
        throw Dropped("bad body length");
    std::string body = reader.ReadExact(static_cast<std::size_t>(*length));
    if (const std::size_t zero = body.find('\0'); zero != std::string::npos)
        body.resize(zero);
    TutorMessage message;
    message.time = m_options.clock ? m_options.clock() : SystemSeconds();
    if (const auto parts = SplitTutorText(sender))
        message.replyAddress = RetargetAddress(parts->second, peerHost);
    message.sender = std::move(sender);
    message.subject = std::move(second);
    message.body = std::move(body);
    m_sink.MessageReceived(std::move(message));
}

}  // namespace vexdesk::tutor
