#pragma once

// A problem text downloaded from the modelling server, with the submodels it
// references downloaded over the same connection and embedded.

#include <cstddef>
#include <string>

#include "utils/BufferedSocket.h"

namespace qor_mex {

// What a "count:" answer may announce.
inline constexpr long MaxServerFileLines = 1000000;
inline constexpr std::size_t MaxServerFileSize = std::size_t{64} << 20;

// authorisation "user;password;model"; serverAddress "host:port", empty: the
// configured server. The connection ends with "exit" on every path after it
// was made; the password is sent once and named in no message.
std::string LoadServerProblem(const std::string& authorisation, const std::string& serverAddress);

// The file's lines, each with "\n"; empty when the answer announces none.
std::string DownloadServerFile(qor_utils::CBufferedSocket& connection, const std::string& name);

// The text with the definitions of the submodels it references, each
// downloaded as its lower-case name + ".mod".
std::string EmbedServerMacros(qor_utils::CBufferedSocket& connection, const std::string& text, bool nested);

}  // namespace qor_mex
