/*
 * Plays a line-based login and load dialogue with a client and keeps a record of each line it
 * gets. The base class runs Serve on its own thread, while a test calls the setters and getters
 * from another, so the answers and the record are shared under m_mutex.
 */
#include "utils/testsupport/FakeModelServer.h"

namespace qor_testsupport {

using qor_utils::CBufferedSocket;

CFakeModelServer::CFakeModelServer(std::string user, std::string password, std::map<std::string, std::string> files)
    : CLoopbackServer([this](CBufferedSocket& connection) { Serve(connection); }),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_files(std::move(files))
{
}

void CFakeModelServer::SetLoadAnswer(const std::string& name, const std::string& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[name] = answer;
}

std::vector<std::string> CFakeModelServer::GetLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::vector<std::string> CFakeModelServer::GetLoads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> loads;
    for (const std::string& line : m_lines)
        if (line.rfind("load:", 0) == 0)
            loads.push_back(line.substr(5));
    return loads;
}

// The login state is local, so each connection starts logged out. The loop ends on "exit" or when
// a socket call throws.
void CFakeModelServer::Serve(CBufferedSocket& connection)
{
    std::string user;
    bool loggedIn = false;
    for (;;) {
        const std::string line = connection.ReadLine();
        std::string answer;
        {
            // Covers the record and the lookups but ends before the send, so a slow client can't
            // hold up GetLines or SetLoadAnswer.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
            if (line == "exit")
                return;
            if (line.rfind("user:", 0) == 0) {
                user = line.substr(5);
                // A user line gets no reply; the name is judged together with the password.
                continue;
            }
            if (line.rfind("password:", 0) == 0) {
                loggedIn = user == m_user && line.substr(9) == m_password;
                answer = loggedIn ? "ok\n" : "denied\n";
            } else if (line.rfind("load:", 0) == 0) {
                const std::string name = line.substr(5);
                const auto special = m_answers.find(name);
                const auto file = m_files.find(name);
                // A set answer comes first, even without a login, and goes out exactly as given.
                if (special != m_answers.end()) {
                    answer = special->second;
                } else if (!loggedIn || file == m_files.end()) {
                    answer = "count:0\n";
                } else {
                    std::string lines;
                    int count = 0;
                    // "a\nb" gives count:2 and "a\nb\n"; a final newline adds no further line, and
                    // an empty file gives count:0, like an unknown name.
                    for (std::size_t at = 0; at < file->second.size(); ++count) {
                        std::size_t end = file->second.find('\n', at);
                        if (end == std::string::npos)
                            end = file->second.size();
                        lines += file->second.substr(at, end - at) + "\n";
                        at = end + 1;
                    }
                    answer = "count:" + std::to_string(count) + "\n" + lines;
                }
            } else {
                answer = "error\n";
            }
        }
        qor_utils::SocketSendString(connection, answer);
    }
}

}  // namespace qor_testsupport
