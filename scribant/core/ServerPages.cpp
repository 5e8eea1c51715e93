/*
 * Fetches and stores web pages by sending the server a short job script and reading its replies
 * line by line. ServerPathOf turns an address into a server path, and DownloadPage and UploadPage
 * check that path again before they connect. Each job has its own CJobConnection, and both sides
 * must follow the same order: script, greeting, "commit", the file's part, "commit". CPageTransfer
 * is shared with another thread, which reads the progress and may cancel.
 */
#include "scribant/core/ServerPages.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "utils/StringUtils.h"

namespace scribant {

namespace {

// The path becomes part of a script line, where a line break would start a further command; the
// test for control characters covers that.
void RefuseUnsafe(const std::string& path)
{
    static const std::string shellCharacters = "|&;<>()$`\\\"'*?[]{}#~!^";
    for (const char c : path) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character; unsigned, it passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == ' ' || shellCharacters.find(c) != std::string::npos)
            throw std::runtime_error("refused server path with blanks, control or shell characters: " +
                                     qor_utils::CleanPeerText(path));
    }
    std::size_t begin = 0;
    // Compares whole components, so "/a/../b" is refused at its third one while "a..b" passes. The
    // <= lets an empty last component be looked at too, and end + 1 then ends the loop.
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(begin, end - begin, "..") == 0)
            throw std::runtime_error("refused server path with a \"..\" component: " + path);
        begin = end + 1;
    }
}

std::string ReadLine(qor_utils::CBufferedSocket& socket)
{
    std::string line;
    if (!socket.ReadLine(line, qor_utils::MaxReplyLineLength))
        throw std::runtime_error("invalid server response: a line longer than 64 KiB");
    // Callers compare the line with "commit" exactly, so the line ending has to go.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

class CJobConnection {
public:
    // The script goes out at once; the greeting that the server sends
    // first is read after it and not looked at.
    CJobConnection(const qor_utils::ServerAddress& endpoint, int timeoutMs, const std::string& script,
                   CPageTransfer* transfer = nullptr)
        : m_transfer(transfer)
    {
        if (m_transfer)
            m_transfer->Attach(&m_socket);
        qor_utils::ConnectJob(m_socket, endpoint, timeoutMs);
        // Again once connected: a cancel that came before the connect began
        // could not shut the socket down.
        if (m_transfer)
            m_transfer->Attach(&m_socket);
        qor_utils::SocketSendString(m_socket, script);
        ReadLine(m_socket);
    }
    ~CJobConnection()
    {
        // Detached before the close, under the transfer's lock, so that a Cancel from then on
        // finds no socket to act on.
        if (m_transfer)
            m_transfer->Attach(nullptr);
        m_socket.Close();
    }
    CJobConnection(const CJobConnection&) = delete;
    CJobConnection& operator=(const CJobConnection&) = delete;
    qor_utils::CBufferedSocket& Socket() { return m_socket; }

private:
    CPageTransfer* m_transfer;
    qor_utils::CBufferedSocket m_socket;
};

void ExpectCommit(qor_utils::CBufferedSocket& socket, const char* phase)
{
    if (ReadLine(socket) != "commit")
        throw std::runtime_error(std::string("invalid server response in ") + phase + " protocol phase");
}

void ReportReceived(uint64_t received, void* transfer)
{
    static_cast<CPageTransfer*>(transfer)->SetReceived(received);
}

void ReceivePage(const qor_utils::ServerAddress& endpoint, const std::string& serverPath,
                 const std::string& localFile, int timeoutMs, CPageTransfer* transfer)
{
    CJobConnection job(endpoint, timeoutMs, OpenPageScript(serverPath), transfer);
    auto& socket = job.Socket();
    ExpectCommit(socket, "1st");
    const std::string fileLine = ReadLine(socket);
    // A "commit" in place of the file's line means that the server announced no file.
    if (fileLine == "commit")
        throw std::runtime_error("failed to download file from server: file probably doesnt exist");
    const std::size_t colon = fileLine.find(':');
    // In a line such as "file:1234:dos" the colons are at 4 and 9, which gives the four characters
    // from 5. Without a second colon the length becomes huge and substr stops at the end of the
    // line.
    const std::string sizeText =
        colon == std::string::npos ? std::string() : fileLine.substr(colon + 1, fileLine.find(':', colon + 1) - colon - 1);
    uint64_t size = 0;
    try {
        size = qor_utils::ParseTransferSize(utils::Trim(sizeText, " \r\n\t"));
    } catch (const std::runtime_error&) {
        // An unreadable size is treated like a size of zero and refused below.
        size = 0;
    }
    if (size == 0)
        throw std::runtime_error("file has zero length, or is corrupted");
    if (size > MaxPageSize)
        throw std::runtime_error("the page is larger than 64 MiB (" + std::to_string(size) + " bytes)");
    // Set only after the checks, so Size() stays 0 for a refused page.
    if (transfer)
        transfer->SetSize(size);
    ExpectCommit(socket, "2nd");
    qor_utils::ReceiveFile(socket, localFile, size, transfer ? ReportReceived : nullptr, transfer);
}

}  // namespace

bool IsServerPage(const std::string& address)
{
    return address.starts_with("http://") || address.starts_with("ftp://");
}

std::string ServerPathOf(const std::string& address, const std::string& documentationHost)
{
    std::string path;
    if (address.starts_with("http://")) {
        path = address.substr(6);
        const std::string hostPrefix = "/" + documentationHost + "/";
        if (!documentationHost.empty() && path.starts_with(hostPrefix))
            path.erase(0, hostPrefix.size() - 1);
        if (path.ends_with('/'))
            path += "index.html";
        path = WebRoot + path;
    } else if (address.starts_with("ftp://")) {
        path = address.substr(5);
    } else {
        throw std::runtime_error("not a server page: " + address);
    }
    RefuseUnsafe(path);
    return path;
}

std::string OpenPageScript(const std::string& serverPath)
{
    // The path goes in unquoted and unchecked, so it must have passed RefuseUnsafe.
    return "client scribant\nservice maintenance\nrun cp " + serverPath + " ./file\nget file:dos\ncommit\n";
}

std::string SavePageScript(const std::string& serverPath, uint64_t size)
{
    // The size announced here must be the number of bytes sent afterwards; UploadPage uses one
    // value for both.
    return "client scribant\nservice maintenance\nput file:" + std::to_string(size) + ":dos\nrun cp file " +
           serverPath + "\ncommit\n";
}

void CPageTransfer::Cancel()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The flag is never cleared, so a cancelled transfer object cannot serve another download. The
    // lock keeps Attach from changing the socket during the call.
    m_cancelled = true;
    if (m_socket)
        m_socket->CancelBlockingCall();
}

void CPageTransfer::Attach(qor_utils::CSocket* socket)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = socket;
    // Catches up on a cancel that came while no socket was attached.
    if (m_socket && m_cancelled)
        m_socket->CancelBlockingCall();
}

void DownloadPage(const qor_utils::ServerAddress& endpoint, const std::string& serverPath,
                  const std::string& localFile, int timeoutMs, CPageTransfer* transfer)
{
    RefuseUnsafe(serverPath);
    try {
        ReceivePage(endpoint, serverPath, localFile, timeoutMs, transfer);
    } catch (const std::exception&) {
        // A cancel surfaces as an ordinary failure of the blocking call; only the flag tells the
        // two apart.
        if (transfer && transfer->Cancelled())
            throw CPageJobCancelled();
        throw;
    }
    // A cancel that came as the last piece arrived keeps the page all the same.
}

void UploadPage(const qor_utils::ServerAddress& endpoint, const std::string& serverPath,
                const std::string& localFile, int timeoutMs)
{
    RefuseUnsafe(serverPath);
    std::error_code error;
    // The error_code form does not throw for a missing file, so the user gets the text below
    // instead.
    const auto size = std::filesystem::file_size(localFile, error);
    if (error)
        throw std::runtime_error("failed to get size of the temp file");
    CJobConnection job(endpoint, timeoutMs, SavePageScript(serverPath, size));
    auto& socket = job.Socket();
    ExpectCommit(socket, "1st");
    qor_utils::SendFile(socket, localFile, size);
    // Waited for before returning, so any other answer after the upload makes the save fail.
    ExpectCommit(socket, "2nd");
}

}  // namespace scribant
