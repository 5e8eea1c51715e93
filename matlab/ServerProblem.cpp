/*
 * Logs in to the modelling server, downloads a problem document, cuts out the code behind its text
 * marker and embeds the submodels that the code references. One connection serves the login and
 * all downloads, one request and answer at a time, so each answer must be read to its last line
 * before the next request goes out. A session object says goodbye and closes the connection on
 * success and on error alike. Line and size limits bound what a single answer can take in memory.
 */
#include "matlab/ServerProblem.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "matlab/MexSettings.h"
#include "matlab/StartCommand.h"
#include "utils/JobProtocol.h"
#include "utils/StringUtils.h"

namespace qor_mex {

namespace {

using qor_utils::CBufferedSocket;

// Lets EmbedMacros fetch definitions on demand; it borrows the connection, which must outlive it.
class CServerMacroSource : public IMacroSource {
public:
    explicit CServerMacroSource(CBufferedSocket& connection) : m_connection(connection) {}
    // Names that differ only in case share one key.
    std::string Key(const std::string& name) override { return utils::ToLower(name); }
    std::string Load(const std::string& name) override
    {
        std::string body = DownloadServerFile(m_connection, name + ".mod");
        // An empty body stands for a missing file as well as for one announced with no lines;
        // neither can define a model.
        if (body.empty())
            throw std::runtime_error("failed to download model '" + name + "' from Zorvel server");
        return body;
    }

private:
    CBufferedSocket& m_connection;
};

// The number after "count:", read like "count:%d"; false when there is none.
bool ReadCount(const std::string& line, long& count)
{
    if (line.compare(0, 6, "count:") != 0)
        return false;
    std::size_t at = 6;
    while (at < line.size() && std::strchr(" \t\r\n\v\f", line[at]))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '-' || line[at] == '+'))
        negative = line[at++] == '-';
    const std::size_t digits = at;
    count = 0;
    // The count stops at one above the limit, so a long row of digits cannot overflow and is still
    // recognised as too many: "99999999" ends as 1000001.
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
        count = std::min(count * 10 + (line[at] - '0'), MaxServerFileLines + 1);
    if (at == digits)
        return false;
    // A negative number is still a count that was read; DownloadServerFile treats it like zero.
    if (negative)
        count = -count;
    return true;
}

std::string TextAfterMarker(const std::string& document, const std::string& name)
{
    // The marker must fill a whole line after the first one: "a\ntext\nb\n" gives "b\n". Locked
    // and unlocked documents are extracted alike.
    for (const char* marker : {"\ntext\n", "\ntext locked\n"}) {
        const std::size_t at = document.find(marker);
        if (at != std::string::npos)
            return document.substr(at + std::strlen(marker));
    }
    throw std::runtime_error("failed to extract Morvex code from '" + name + "'\n(probably file is corrupted)");
}

// Says "exit" and closes when the download ends, however it ends.
class CServerSession {
public:
    explicit CServerSession(CBufferedSocket& connection) : m_connection(connection) {}
    ~CServerSession()
    {
        // The destructor may run while another exception is under way, when a second one escaping
        // would end the process; a failed goodbye is therefore dropped.
        try {
            qor_utils::SocketSendString(m_connection, "exit\n");
        } catch (const std::exception&) {
        }
        m_connection.Close();
    }
    CServerSession(const CServerSession&) = delete;
    CServerSession& operator=(const CServerSession&) = delete;

private:
    CBufferedSocket& m_connection;
};

}  // namespace

std::string DownloadServerFile(CBufferedSocket& connection, const std::string& name)
{
    qor_utils::SocketSendString(connection, "load:" + name + "\n");
    long count = 0;
    // Returning here leaves nothing unread only because such an answer has no lines after it.
    if (!ReadCount(connection.ReadLine(), count) || count <= 0)
        return {};
    if (count > MaxServerFileLines)
        throw std::runtime_error("file '" + name + "' on Zorvel server has more than " +
                                 std::to_string(MaxServerFileLines) + " lines");
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += connection.ReadLine();
        text += '\n';
        // Checked after each line, so the text exceeds the limit by no more than the line just
        // read before the download is given up.
        if (text.size() > MaxServerFileSize)
            throw std::runtime_error("file '" + name + "' on Zorvel server is larger than 64 MiB");
    }
    return text;
}

std::string EmbedServerMacros(CBufferedSocket& connection, const std::string& text, bool nested)
{
    CServerMacroSource source(connection);
    return EmbedMacros(text, nested, source);
}

std::string LoadServerProblem(const std::string& authorisation, const std::string& serverAddress)
{
    std::vector<std::string> fields;
    // Exactly three fields are required, so the indexes 0 to 2 used below exist.
    if (utils::SplitString(fields, authorisation, ';') != 3)
        throw std::runtime_error("malformed authorisation information");
    const std::string& user = fields[0];
    const std::string model = fields[2];

    const qor_utils::ServerAddress address(serverAddress.empty() ? GetModelServerAddress() : serverAddress);
    CBufferedSocket connection;
    // Set before the socket is created and connected, so that the limit covers the connection
    // attempt too.
    connection.SetTimeout(GetServerTimeoutMs());
    qor_utils::SocketCreate(connection, 0, qor_utils::SocketType::Stream);
    qor_utils::SocketConnect(connection, address.host, address.port);
    // Made only once the connection stands, and declared after it, so that "exit" is sent while
    // the socket object still exists.
    CServerSession session(connection);

    {
        // The password lives no longer than its line takes to go out.
        std::string login = "user:" + user + "\npassword:" + fields[1] + "\n";
        ::explicit_bzero(fields[1].data(), fields[1].size());
        // Catches everything just to wipe the login line on the failing path as well;
        // explicit_bzero is used because a plain memset of a dying buffer may be optimised away.
        try {
            qor_utils::SocketSendString(connection, login);
        } catch (...) {
            ::explicit_bzero(login.data(), login.size());
            throw;
        }
        ::explicit_bzero(login.data(), login.size());
    }
    if (connection.ReadLine() != "ok")
        throw std::runtime_error("failed to connect to Zorvel server using '" + user +
                                 "'\n(probably wrong authorisation)");
    const std::string file = model + ".sch";
    const std::string document = DownloadServerFile(connection, file);
    if (document.empty())
        throw std::runtime_error("failed to download file '" + file + "' from Zorvel server\n(probably file doesn't exist)");
    // The submodels are loaded while the session is still open; its destructor runs after the
    // result has been built.
    return EmbedServerMacros(connection, TextAfterMarker(document, file), false);
}

}  // namespace qor_mex
