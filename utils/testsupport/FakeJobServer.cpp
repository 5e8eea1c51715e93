/*
 * Two loopback servers that play a job service for tests. Both read the client's script up to its
 * "commit" line and take the files announced by "put" lines as raw bytes. CFakeJobServer answers
 * with prepared text and can break off or fall silent at chosen points, keeping script and uploads
 * under a mutex for the test to fetch. CFakeSolverService starts a program for a job it accepts
 * and either returns the output or, once the client leaves, keeps the process until destruction.
 */
#include "utils/testsupport/FakeJobServer.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "utils/JobProtocol.h"
#include "utils/StringUtils.h"

namespace qor_testsupport {

using qor_utils::CBufferedSocket;

namespace {

std::vector<std::string> ReadScript(CBufferedSocket& connection)
{
    std::vector<std::string> lines;
    do
        lines.push_back(connection.ReadLine());
    while (lines.back() != "commit");
    return lines;
}

// "put name:size:mode" lines in order.
std::vector<qor_utils::AnnouncedFile> PutFiles(const std::vector<std::string>& script)
{
    std::vector<qor_utils::AnnouncedFile> files;
    for (const std::string& line : script) {
        if (line.rfind("put ", 0) != 0)
            continue;
        // "put in:120:0644" splits into name, size and mode; the mode is not used.
        std::vector<std::string> fields;
        utils::SplitString(fields, line.substr(4), ':');
        if (fields.size() >= 2)
            files.push_back({fields[0], qor_utils::ParseTransferSize(fields[1])});
    }
    return files;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// True when the peer has closed (or reset) the connection.
bool PeerClosed(CBufferedSocket& connection)
{
    // The zero timeout keeps this from waiting. A closed connection is readable too, so recv tells
    // the cases apart: 0 is a close, -1 an error such as a reset, and 1 a waiting byte, which
    // MSG_PEEK leaves for later readers.
    pollfd wait{connection.GetHandle(), POLLIN, 0};
    if (::poll(&wait, 1, 0) <= 0)
        return false;
    char byte = 0;
    return ::recv(connection.GetHandle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

}  // namespace

// ---- CFakeJobServer --------------------------------------------------------------

CFakeJobServer::CFakeJobServer(JobScript script, std::string greeting)
    : CLoopbackServer([this](CBufferedSocket& connection) { Serve(connection); }),
      m_job(std::move(script)),
      m_greeting(std::move(greeting))
{
}

std::vector<std::string> CFakeJobServer::GetScript()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_script;
}

std::map<std::string, std::string> CFakeJobServer::GetUploads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploads;
}

void CFakeJobServer::Serve(CBufferedSocket& connection)
{
    if (!m_greeting.empty())
        qor_utils::SocketSendString(connection, m_greeting);
    const std::vector<std::string> script = ReadScript(connection);
    {
        // Uploads belong to the script just read, so those of an earlier connection go. The lock
        // ends before any further traffic and does not hold up GetScript.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = script;
        m_uploads.clear();
    }
    using End = JobScript::End;
    if (m_job.end == End::CloseAfterScript)
        return connection.Close();
    if (m_job.end == End::SilentBeforePhase1)
        return KeepSilent();
    qor_utils::SocketSendString(connection, m_job.phase1);
    // Files follow only if phase1 has a line starting with "commit", be it the first or a later
    // one; an answer with just an "abort" line ends the conversation here.
    if (m_job.phase1.find("\ncommit") == std::string::npos && m_job.phase1.rfind("commit", 0) != 0)
        return;
    for (const qor_utils::AnnouncedFile& file : PutFiles(script)) {
        std::string content(file.size, '\0');
        connection.ReceiveExact(content.data(), static_cast<int64_t>(file.size));
        // Taken after the receive, so a slow client does not block GetUploads.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uploads[file.name] = std::move(content);
    }
    if (m_job.end == End::SilentAfterUploads)
        return KeepSilent();
    qor_utils::SocketSendString(connection, m_job.phase2);
}

// ---- CFakeSolverService --------------------------------------------------------------

CFakeSolverService::CFakeSolverService(std::string solverProgram)
    : CLoopbackServer([this](CBufferedSocket& connection) { Serve(connection); }), m_program(std::move(solverProgram))
{
    std::string pattern = "/tmp/morvex-service-XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_folder = pattern;
}

CFakeSolverService::~CFakeSolverService()
{
    // Serve adds to m_running without a lock, so serving has to end before the list is walked.
    Stop();
    // All are signalled before any is waited for, so they shut down side by side.
    for (auto& process : m_running)
        if (process->IsRunning())
            ::kill(process->GetId(), SIGTERM);
    for (auto& process : m_running)
        process->Wait();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void CFakeSolverService::Serve(CBufferedSocket& connection)
{
    const std::vector<std::string> script = ReadScript(connection);
    std::string command;
    for (const std::string& line : script)
        if (line.rfind("run ", 0) == 0)
            command = line.substr(4);
    const std::vector<qor_utils::AnnouncedFile> puts = PutFiles(script);
    if (command.empty() || puts.size() != 1 || puts.front().name != "in")
        return qor_utils::SocketSendString(connection, "abort unexpected job\n");
    const int port = FreeLoopbackPort();
    qor_utils::SocketSendString(connection, "Morvex server fake\nport " + std::to_string(port) + "\ncommit\n");

    const std::string folder = m_folder + "/job" + std::to_string(++m_jobs);
    std::filesystem::create_directories(folder);
    {
        std::string input(puts.front().size, '\0');
        connection.ReceiveExact(input.data(), static_cast<int64_t>(input.size()));
        // The temporary stream closes at the end of the statement, so the solver finds its input
        // complete.
        std::ofstream(folder + "/in", std::ios::binary) << input;
    }
    // With port 40123, "solver _PORT0_" becomes "solver" and "40123"; the first word is then
    // exchanged for the program to run.
    std::vector<std::string> arguments;
    utils::SplitString(arguments, utils::ReplaceAll(command, "_PORT0_", std::to_string(port)), ' ');
    if (arguments.empty() || arguments.front() != "solver")
        return qor_utils::SocketSendString(connection, "abort unknown program\n");
    arguments.front() = m_program;
    std::unique_ptr<utils::CProcess> process = utils::RunProcess(arguments, 0, 0, folder);
    if (!process)
        return qor_utils::SocketSendString(connection, "abort cannot run solver\n");

    // The client lets the job go once it reaches the solver; the solver then
    // lives on until its own peer leaves.
    while (process->IsRunning()) {
        if (PeerClosed(connection)) {
            m_running.push_back(std::move(process));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The size goes ahead of the bytes: an output of "ok\n" is sent as "file out:3\ncommit\nok\n".
    const std::string output = ReadFileText(folder + "/out");
    qor_utils::SocketSendString(connection, "file out:" + std::to_string(output.size()) + "\ncommit\n" + output);
}

}  // namespace qor_testsupport
