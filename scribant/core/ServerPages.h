#pragma once

#include <cstdint>
#include <string>

#include "utils/JobProtocol.h"

// Pages of the documentation server's web site, fetched and stored with
// short maintenance jobs: the page is copied on the server into the job's
// folder and downloaded, or uploaded and copied back over the page.

namespace scribant {

inline constexpr int PageJobPort = 8000;
inline constexpr int PageJobTimeoutMs = 30000;
inline constexpr const char* WebRoot = "/var/www/html";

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
// included) with the text shown after "failed to open <page>: ".
void DownloadPage(const qor_utils::ServerAddress& endpoint, const std::string& serverPath,
                  const std::string& localFile, int timeoutMs = PageJobTimeoutMs);
void UploadPage(const qor_utils::ServerAddress& endpoint, const std::string& serverPath,
                const std::string& localFile, int timeoutMs = PageJobTimeoutMs);

}  // namespace scribant
