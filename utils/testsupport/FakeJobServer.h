#pragma once

// Stand-ins for the job services: one that follows a script, and one that
// runs a real solver program the way the remote solver service does.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "utils/Process.h"
#include "utils/testsupport/LoopbackServer.h"

namespace qor_testsupport {

struct JobScript {
    // Where the server stops answering or hangs up.
    enum class End { Complete, SilentBeforePhase1, SilentAfterUploads, CloseAfterScript };

    // Raw lines sent for phase 1 (each ends with "\n" as given).
    std::string phase1 = "Morvex server test\ncommit\n";
    // Sent after the uploads: phase 2 lines and then the file contents.
    std::string phase2 = "commit\n";
    End end = End::Complete;
};

// Reads the client's script up to "commit", answers phase 1, receives the
// contents of the put lines when phase 1 committed, and sends phase 2.
class CFakeJobServer : public CLoopbackServer {
public:
    // greeting, when given, is sent as soon as the client connects, before
    // its script is read: clients that check the greeting wait for it.
    explicit CFakeJobServer(JobScript script, std::string greeting = {});
    ~CFakeJobServer() override { Stop(); }

    // Of the last job.
    std::vector<std::string> GetScript();
    std::map<std::string, std::string> GetUploads();

private:
    void Serve(qor_utils::CBufferedSocket& connection);

    JobScript m_job;
    std::string m_greeting;
    std::mutex m_mutex;
    std::vector<std::string> m_script;
    std::map<std::string, std::string> m_uploads;
};

// The solver service: stores the upload "in" in a folder of its own,
// allocates a free port for "_PORT0_", runs the "run" line with its program
// word replaced by the solver's path, and sends "out" in phase 2 when the
// solver ends before the client lets the job go.
class CFakeSolverService : public CLoopbackServer {
public:
    explicit CFakeSolverService(std::string solverProgram);
    ~CFakeSolverService() override;

private:
    void Serve(qor_utils::CBufferedSocket& connection);

    std::string m_program;
    std::string m_folder;
    int m_jobs = 0;
    std::vector<std::unique_ptr<utils::CProcess>> m_running;
};

}  // namespace qor_testsupport
