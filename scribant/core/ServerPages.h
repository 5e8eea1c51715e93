#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

#include "utils/JobProtocol.h"

// Pages of the documentation server's web site, fetched and stored with
// short maintenance jobs: the page is copied on the server into the job's
// folder and downloaded, or uploaded and copied back over the page.

namespace scribant {

inline constexpr int PageJobPort = 8000;
inline constexpr int PageJobTimeoutMs = 30000;
inline constexpr const char* WebRoot = "/var/www/html";
// A page announced larger is refused before any of it is written.
inline constexpr uint64_t MaxPageSize = uint64_t{64} << 20;

// What a download that the user cancelled throws.
class CPageJobCancelled : public std::runtime_error {
public:
    CPageJobCancelled() : std::runtime_error("cancelled by the user") {}
};

// Lets another thread follow a download and cancel it: the blocking call
// under way ends at once.
class CPageTransfer {
public:
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }
    // 0 until the server has announced the page.
    uint64_t Size() const { return m_size.load(); }
    uint64_t Received() const { return m_received.load(); }

    // For the download: the socket its blocking calls wait on (null when
    // done) and the progress.
    void Attach(qor_utils::CSocket* socket);
    void SetSize(uint64_t size) { m_size = size; }
    void SetReceived(uint64_t received) { m_received = received; }

private:
    std::mutex m_mutex;
    qor_utils::CSocket* m_socket = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::atomic<uint64_t> m_size{0};
    std::atomic<uint64_t> m_received{0};
};

// True for an "http://" or "ftp://" address (case-sensitive).
bool IsServerPage(const std::string& address);

// The page's path on the server. An http address on the documentation
// server's host loses the host; a folder gets "index.html"; http pages lie
// under the web root, ftp paths are taken as they are. The path goes into
// a command line on the server, so one holding a blank, a control or shell
// character or a ".." component throws std::runtime_error.
std::string ServerPathOf(const std::string& address, const std::string& documentationHost);

std::string OpenPageScript(const std::string& serverPath);
std::string SavePageScript(const std::string& serverPath, uint64_t size);

// The two jobs; failures throw std::runtime_error (socket errors
// included) with the text shown after "failed to open <page>: ". A page
// over MaxPageSize is refused; a download cancelled through the transfer
// throws CPageJobCancelled.
void DownloadPage(const qor_utils::ServerAddress& endpoint, const std::string& serverPath,
                  const std::string& localFile, int timeoutMs = PageJobTimeoutMs, CPageTransfer* transfer = nullptr);
void UploadPage(const qor_utils::ServerAddress& endpoint, const std::string& serverPath,
                const std::string& localFile, int timeoutMs = PageJobTimeoutMs);

}  // namespace scribant
