#pragma once

// The client side of the job protocol of the remote services: one job per
// connection, a script of lines, two reply phases, and files moved in pieces
// of 8192 bytes. Qt-free: the MEX files link it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/BufferedSocket.h"

namespace qor_utils {

struct ServerAddress {
    ServerAddress() = default;
    ServerAddress(std::string host, int port) : host(std::move(host)), port(port) {}
    // "host:port" split like ParseHostPort; without ":" the port is 0.
    explicit ServerAddress(const std::string& text);

    std::string host;
    int port = 0;
};

// Called after every piece with the bytes of this transfer moved so far.
using TransferProgress = void (*)(uint64_t transferred, void* context);

// SendFile's size that stands for the file's own length.
inline constexpr uint64_t WholeFile = ~uint64_t{0};
inline constexpr std::size_t TransferPieceSize = 8192;
// What a reply may put into a message: longer texts are cut.
inline constexpr std::size_t MaxPeerTextLength = 4096;
// A phase read stops with an error at any of these: a server cannot make the
// client collect without end.
inline constexpr std::size_t MaxReplyLineLength = std::size_t{64} << 10;
inline constexpr std::size_t MaxPhaseLength = std::size_t{4} << 20;
inline constexpr std::size_t MaxAnnouncedFiles = 10000;

// Creates the stream socket (port 0), sets the limit for connect, sends and
// each receive (0: none) and connects; throws socket_error.
void ConnectJob(CBufferedSocket& socket, const ServerAddress& address, int timeoutMs);

// True when the greeting begins with "Morvex server", case-sensitively;
// whatever follows is not looked at.
bool IsServerGreeting(const std::string& line);

// A line split at its first space, both parts trimmed of " \r\n\t".
void SplitReply(const std::string& line, std::string& word, std::string& rest);
void ReadReply(CBufferedSocket& socket, std::string& word, std::string& rest);

// The peer's text made fit for a message: cut at 4 KiB, control characters
// but line end and tab dropped.
std::string CleanPeerText(const std::string& text);

// An unsigned decimal size; a negative, empty, non-numeric or overflowing
// one throws std::runtime_error naming the (cleaned) text.
uint64_t ParseTransferSize(const std::string& text);

struct AnnouncedFile {
    std::string name;
    uint64_t size = 0;
};

// How a phase read tolerantly ended.
struct PhaseResult {
    bool committed = false;
    // The rest of the "abort" line, cleaned.
    std::string message;
    // Phase 2's file lines of exactly two fields, in order.
    std::vector<AnnouncedFile> files;
};

// Sees the replies a tolerant read skips.
class IReplyObserver {
public:
    virtual ~IReplyObserver() = default;
    virtual void Reply(const std::string& word, const std::string& rest) = 0;
};

// Reads replies up to "commit" or "abort", skipping every other line; lines
// with the word "file" are collected, and the observer, when given, sees
// every other skipped reply with a non-empty word. A line over
// MaxReplyLineLength, a phase over MaxPhaseLength bytes or more than
// MaxAnnouncedFiles files close the connection and throw std::runtime_error.
PhaseResult ReadPhase(CBufferedSocket& socket, IReplyObserver* observer = nullptr);

// Strict readers: the line must be exactly "commit"; phase 2 must be one
// file line of two fields followed by exactly "commit". False otherwise; a
// line over MaxReplyLineLength throws as in ReadPhase.
bool ReadStrictCommit(CBufferedSocket& socket);
bool ReadStrictSingleFile(CBufferedSocket& socket, AnnouncedFile& file);

// Transfers in pieces of at most 8192 bytes, progress after each piece.
void ReceiveFile(CBufferedSocket& socket, const std::string& path, uint64_t size, TransferProgress progress = nullptr,
                 void* context = nullptr);
void SendFile(CBufferedSocket& socket, const std::string& path, uint64_t size, TransferProgress progress = nullptr,
              void* context = nullptr);
// A null buffer reads the bytes into nothing.
void ReceiveData(CBufferedSocket& socket, void* buffer, uint64_t size, TransferProgress progress = nullptr,
                 void* context = nullptr);
void SendData(CBufferedSocket& socket, const void* buffer, uint64_t size, TransferProgress progress = nullptr,
              void* context = nullptr);

}  // namespace qor_utils
