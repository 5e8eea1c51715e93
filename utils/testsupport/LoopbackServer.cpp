/*
 * Accepts connections one after another on a background thread, hands each to the handler and then
 * reads until the client closes. m_current points to the connection being served so that Stop can
 * cancel a call blocked on it, and m_changed wakes WaitForClosed.
 */
#include "utils/testsupport/LoopbackServer.h"

#include <chrono>

namespace qor_testsupport {

using qor_utils::CBufferedSocket;

CLoopbackServer::CLoopbackServer(Handler handler) : m_handler(std::move(handler))
{
    qor_utils::SocketCreate(m_listener, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    qor_utils::SocketListen(m_listener, 8);
    m_port = m_listener.GetLocalPort();
    // Started last, because Run uses the listener at once.
    m_thread = std::thread([this] { Run(); });
}

CLoopbackServer::~CLoopbackServer() { Stop(); }

void CLoopbackServer::Stop()
{
    // Derived destructors call Stop and the base destructor calls it again; the second call ends
    // here.
    if (!m_thread.joinable())
        return;
    {
        // Run checks the flag and sets m_current under this same mutex, so either it sees the stop
        // or the connection is cancelled here.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        if (m_current)
            m_current->CancelBlockingCall();
    }
    m_changed.notify_all();
    m_listener.CancelBlockingCall();
    m_thread.join();
}

void CLoopbackServer::KeepSilent()
{
    qor_utils::CBufferedSocket* connection = nullptr;
    {
        // Only the pointer is read under the lock; holding it during Receive would keep Stop from
        // cancelling the read.
        std::lock_guard<std::mutex> lock(m_mutex);
        connection = m_current;
    }
    // Reads nothing but the client's close; a stop cancels the read.
    char rest[4096];
    if (connection)
        while (connection->Receive(rest, sizeof rest) > 0) {
        }
}

bool CLoopbackServer::WaitForClosed(int count, int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_closed >= count; });
}

void CLoopbackServer::Run()
{
    while (!m_stopping) {
        CBufferedSocket connection;
        if (!m_listener.Accept(connection))
            return;
        // Clears an old error so that it is not taken for a timeout of this connection below.
        qor_utils::SetLastSocketError(0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            m_current = &connection;
        }
        ++m_connections;
        try {
            m_handler(connection);
            // Whatever the client still sends is read until it closes; a
            // reset (it left replies unread) is a close too.
            connection.SetReceiveTimeout(20000);
            char rest[4096];
            while (connection.IsOpen() && connection.Receive(rest, sizeof rest) > 0) {
            }
            // A client still connected after the 20 seconds is not counted as closed.
            if (!m_stopping && qor_utils::GetLastSocketError() != qor_utils::seTimedOut)
                ++m_closed;
        } catch (const std::exception&) {
            // The client went away in the middle: that is a close too.
            if (!m_stopping)
                ++m_closed;
        }
        {
            // Clears the pointer before the connection is destroyed. Taking the mutex between the
            // count and the notify also keeps a waiter from missing the change.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_current = nullptr;
        }
        m_changed.notify_all();
    }
}

int FreeLoopbackPort()
{
    qor_utils::CSocket probe;
    qor_utils::SocketCreate(probe, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    return probe.GetLocalPort();
}

}  // namespace qor_testsupport
