#pragma once

// A stand-in for the modelling server: one user, files by name, answers to
// "load:" as "count:" and the lines, and a record of every line received.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "utils/testsupport/LoopbackServer.h"

namespace qor_testsupport {

class CFakeModelServer : public CLoopbackServer {
public:
    CFakeModelServer(std::string user, std::string password, std::map<std::string, std::string> files);
    ~CFakeModelServer() override { Stop(); }

    // The raw answer to a load of this name in place of the file's lines.
    void SetLoadAnswer(const std::string& name, const std::string& answer);
    // Every line received, in order, over all connections.
    std::vector<std::string> GetLines();
    // The names loaded, in order.
    std::vector<std::string> GetLoads();

private:
    void Serve(qor_utils::CBufferedSocket& connection);

    std::string m_user;
    std::string m_password;
    std::map<std::string, std::string> m_files;
    std::map<std::string, std::string> m_answers;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}  // namespace qor_testsupport
