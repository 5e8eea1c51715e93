/*
 * Speaks the client's half of a line-based job protocol over a CBufferedSocket and moves file or
 * memory contents in bounded pieces. A phase is read either tolerantly by ReadPhase or strictly by
 * the two strict readers; all three take their lines from ReadBoundedLine, which charges them
 * against a byte budget. The transfer functions need the exact size up front, such as one
 * announced in a file line. Apart from the socket nothing is kept between calls, so they must
 * follow the order of the conversation.
 */
#include "utils/JobProtocol.h"

#include <algorithm>
#include <tuple>
#include <stdexcept>

#include "utils/CheckedStream.h"
#include "utils/StringUtils.h"

namespace qor_utils {

namespace {

constexpr const char* ReplyBlanks = " \r\n\t";

// The sockets count in signed bytes; one piece never comes near the limit.
int64_t PieceOf(uint64_t left) { return static_cast<int64_t>(std::min<uint64_t>(left, TransferPieceSize)); }

// A file line's rest of exactly two fields, name and size.
bool SplitFileLine(const std::string& rest, AnnouncedFile& file)
{
    const std::size_t colon = rest.find(':');
    // Exactly one colon is accepted: "a.txt:12" gives the name "a.txt" and the size 12, while
    // "a:b:12" fails and leaves file as it was.
    if (colon == std::string::npos || rest.find(':', colon + 1) != std::string::npos)
        return false;
    file = {rest.substr(0, colon), ParseTransferSize(rest.substr(colon + 1))};
    return true;
}

std::string SizeText(std::size_t bytes)
{
    return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                                 : std::to_string(bytes >> 10) + " KiB";
}

// The next reply line within the phase's remaining bytes, which it uses up
// (its line end included).
std::string ReadBoundedLine(CBufferedSocket& socket, std::size_t& budget)
{
    const std::size_t limit = std::min(MaxReplyLineLength, budget);
    std::string line;
    // The line end counts too, so when the budget is the tighter limit one byte is kept back for
    // it: with 10 bytes left, a line may have 9. Otherwise the limit is already below the budget,
    // and the subtraction after the read cannot wrap.
    if (budget == 0 || !socket.ReadLine(line, limit - (limit == budget ? 1 : 0))) {
        // The rest of an overlong line is still unread and would pass for the next reply, so the
        // connection cannot be used further.
        socket.Close();
        if (limit == budget)
            throw std::runtime_error("server reply phase is longer than " + SizeText(MaxPhaseLength));
        throw std::runtime_error("server reply line is longer than " + SizeText(MaxReplyLineLength));
    }
    budget -= line.size() + 1;
    return line;
}

}  // namespace

ServerAddress::ServerAddress(const std::string& text)
{
    std::tie(host, port) = ParseHostPort(text);
}

void ConnectJob(CBufferedSocket& socket, const ServerAddress& address, int timeoutMs)
{
    // Set first so that the limit already covers the connect.
    socket.SetTimeout(timeoutMs);
    SocketCreate(socket, 0, SocketType::Stream);
    SocketConnect(socket, address.host, address.port);
}

bool IsServerGreeting(const std::string& line) { return line.rfind("Morvex server", 0) == 0; }

void SplitReply(const std::string& line, std::string& word, std::string& rest)
{
    // Without a space, npos makes substr take the whole line as the word. "file a.txt:12\r" gives
    // "file" and "a.txt:12"; a line starting with a space gives an empty word.
    const std::size_t space = line.find(' ');
    word = utils::Trim(line.substr(0, space), ReplyBlanks);
    rest = space == std::string::npos ? std::string() : utils::Trim(line.substr(space + 1), ReplyBlanks);
}

void ReadReply(CBufferedSocket& socket, std::string& word, std::string& rest)
{
    SplitReply(socket.ReadLine(), word, rest);
}

std::string CleanPeerText(const std::string& text)
{
    std::string clean;
    const std::size_t length = std::min(text.size(), MaxPeerTextLength);
    clean.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes from 0x80 up, such as those of UTF-8 letters, pass the test
        // below instead of counting as negative.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7f)
            clean += text[i];
        else if (c == '\n' || c == '\t')
            clean += text[i];
    }
    return clean;
}

uint64_t ParseTransferSize(const std::string& text)
{
    const std::string digits = utils::Trim(text, ReplyBlanks);
    uint64_t size = 0;
    bool valid = !digits.empty() && digits.size() <= 20;
    for (char c : digits) {
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying that size * 10 + digit still fits. At 1844674407370955161 a
        // next digit 5 passes, giving the largest uint64_t, and 6 fails. For a non-digit the
        // wrapped digit is never used, as the character tests come first.
        if (c < '0' || c > '9' || size > (~uint64_t{0} - digit) / 10) {
            valid = false;
            break;
        }
        size = size * 10 + digit;
    }
    if (!valid)
        throw std::runtime_error("invalid file size in server reply: '" + CleanPeerText(text) + "'");
    return size;
}

PhaseResult ReadPhase(CBufferedSocket& socket, IReplyObserver* observer)
{
    PhaseResult result;
    std::string word;
    std::string rest;
    std::size_t budget = MaxPhaseLength;
    for (;;) {
        SplitReply(ReadBoundedLine(socket, budget), word, rest);
        if (word == "commit") {
            result.committed = true;
            return result;
        }
        if (word == "abort") {
            result.message = CleanPeerText(rest);
            return result;
        }
        if (word == "file") {
            AnnouncedFile file;
            // A wrong number of fields only skips the line, but a bad size throws from
            // ParseTransferSize and ends the read.
            if (!SplitFileLine(rest, file))
                continue;
            if (result.files.size() >= MaxAnnouncedFiles) {
                socket.Close();
                throw std::runtime_error("server announced more than " + std::to_string(MaxAnnouncedFiles) +
                                         " files");
            }
            result.files.push_back(std::move(file));
        } else if (observer && !word.empty()) {
            observer->Reply(word, rest);
        }
    }
}

bool ReadStrictCommit(CBufferedSocket& socket)
{
    std::size_t budget = MaxPhaseLength;
    // Compared untrimmed, unlike in ReadPhase: a trailing space already gives false.
    return ReadBoundedLine(socket, budget) == "commit";
}

bool ReadStrictSingleFile(CBufferedSocket& socket, AnnouncedFile& file)
{
    std::string word;
    std::string rest;
    std::size_t budget = MaxPhaseLength;
    SplitReply(ReadBoundedLine(socket, budget), word, rest);
    // file may already be filled when the commit line then fails, so its contents count only after
    // true.
    if (word != "file" || !SplitFileLine(rest, file))
        return false;
    return ReadStrictCommit(socket);
}

void ReceiveFile(CBufferedSocket& socket, const std::string& path, uint64_t size, TransferProgress progress,
                 void* context)
{
    utils::sofstream file(path, std::ios_base::binary | std::ios_base::trunc);
    char piece[TransferPieceSize];
    uint64_t count = 0;
    while (count < size) {
        const int64_t length = PieceOf(size - count);
        socket.ReceiveExact(piece, length);
        count += static_cast<uint64_t>(length);
        // Reports bytes received, before they are written, so the callback may count a piece whose
        // write then fails.
        if (progress)
            progress(count, context);
        if (!file.write(piece, length))
            throw std::runtime_error("failed to write file\n" + path);
    }
    // Pushes out buffered bytes here, where a failure can still be thrown.
    if (!file.flush())
        throw std::runtime_error("failed to write file\n" + path);
}

void SendFile(CBufferedSocket& socket, const std::string& path, uint64_t size, TransferProgress progress,
              void* context)
{
    utils::sifstream file(path, std::ios_base::binary);
    if (size == WholeFile) {
        file.seekg(0, std::ios_base::end);
        // tellg gives -1 on failure, which the cast alone would turn into a huge size.
        size = static_cast<uint64_t>(std::max<std::streamoff>(file.tellg(), 0));
        file.seekg(0);
    }
    char piece[TransferPieceSize];
    uint64_t count = 0;
    while (count < size) {
        const int64_t length = PieceOf(size - count);
        // A file shorter than announced would leave the peer waiting.
        if (!file.read(piece, length))
            throw std::runtime_error("failed to read file\n" + path);
        SocketSendAll(socket, piece, length);
        count += static_cast<uint64_t>(length);
        if (progress)
            progress(count, context);
    }
}

void ReceiveData(CBufferedSocket& socket, void* buffer, uint64_t size, TransferProgress progress, void* context)
{
    char* next = static_cast<char*>(buffer);
    uint64_t count = 0;
    while (count < size) {
        const int64_t length = PieceOf(size - count);
        socket.ReceiveExact(next, length);
        count += static_cast<uint64_t>(length);
        // A null buffer must stay null, or the next piece would go to a made-up address.
        if (next)
            next += length;
        if (progress)
            progress(count, context);
    }
}

void SendData(CBufferedSocket& socket, const void* buffer, uint64_t size, TransferProgress progress, void* context)
{
    const char* next = static_cast<const char*>(buffer);
    uint64_t count = 0;
    while (count < size) {
        const int64_t length = PieceOf(size - count);
        SocketSendAll(socket, next, length);
        count += static_cast<uint64_t>(length);
        next += length;
        if (progress)
            progress(count, context);
    }
}

}  // namespace qor_utils
