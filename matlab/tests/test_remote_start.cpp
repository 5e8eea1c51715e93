// The remote solver job and the modelling-server download against loopback
// stand-ins of the two services.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "matlab/MexSettings.h"
#include "matlab/RemoteSolver.h"
#include "matlab/ServerProblem.h"
#include "matlab/SolverConnection.h"
#include "matlab/tests/FakeArrays.h"
#include "matlab/tests/StoreTest.h"
#include "utils/testsupport/FakeJobServer.h"
#include "utils/testsupport/FakeModelServer.h"

using namespace qor_mex;
using qor_mex::testing::RecordingConsole;
using qor_testsupport::CFakeJobServer;
using qor_testsupport::CFakeModelServer;
using qor_testsupport::CLoopbackServer;
using qor_testsupport::JobScript;

namespace {

// Its byte count appears in the upload command, so the expected script is computed from it and not
// written out.
const std::string Problem = "*SYSTEM;\nR1 a, 0 = 1k;\n*END;\n";

// Catches std::exception and not just runtime_error, so the rows can compare the text whatever
// standard type is thrown.
std::string RemoteErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

// A solver stand-in that greets with the given line.
class FakeRemoteSolver : public CLoopbackServer {
public:
    // The handler keeps its own copy of the greeting, because it runs on a later connection, when
    // the constructor's parameter is gone.
    explicit FakeRemoteSolver(std::string greeting)
        : CLoopbackServer([greeting](qor_utils::CBufferedSocket& connection) {
              qor_utils::SocketSendString(connection, greeting);
          })
    {
    }
    // Serving stops while the object is still whole, before its base part is destroyed.
    ~FakeRemoteSolver() override { Stop(); }
};

class RemoteStart : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Set after the base SetUp, which prepares the store. The low value keeps the rows with a
        // silent peer short; a test that must not run into the timeout raises it.
        SetNumber("Settings\\Solver", "ServerTimeout", 1);
    }
    RecordingConsole console;
};

}  // namespace

TEST_F(RemoteStart, ScriptPortAndUploadThenTheSolver)
{
    FakeRemoteSolver solver("ok\n");
    JobScript job;
    // The blank line and the note are passed over, and of the two port lines the later one counts:
    // nothing useful listens on port 1, so the connection succeeds only with the second.
    job.phase1 = "Morvex server 2.0\n\nnote queued\nport 1\nport " + std::to_string(solver.GetPort()) + "\ncommit\n";
    CFakeJobServer service(job);
    // The configured address stands for an empty one.
    SetText("Settings\\Solver", "Address", service.GetAddress());

    // An empty address argument makes the call use the stored setting.
    const SolverConnectionHandle handle = RunRemoteSolver(Problem, "", console);
    EXPECT_TRUE(IsConnectedStream(static_cast<int>(handle)));
    ::close(static_cast<int>(handle));
    EXPECT_TRUE(service.WaitForClosed(1, 30000));
    // The upload is announced with its exact size. _PORT0_ goes out literally, since the client
    // does not know the allocated port when it sends the script.
    EXPECT_EQ(service.GetScript(), (std::vector<std::string>{"service solver", "client Morvex MEX file 3.9.17",
                                                             "put in:" + std::to_string(Problem.size()) + ":",
                                                             "get out:", "allocate port",
                                                             "run solver in -o out -c -p _PORT0_", "commit"}));
    // The problem text arrives byte for byte.
    EXPECT_EQ(service.GetUploads().at("in"), Problem);
    EXPECT_TRUE(console.printed.empty());
    EXPECT_TRUE(console.warnings.empty());
}

TEST_F(RemoteStart, BytesAfterTheGreetingAreWarnedOf)
{
    FakeRemoteSolver solver("ok\nmore\n");
    CFakeJobServer service({"port " + std::to_string(solver.GetPort()) + "\ncommit\n"});
    // Surplus text behind the greeting does not refuse the solver: the handle is returned, and the
    // warning is the only trace.
    const SolverConnectionHandle handle = RunRemoteSolver(Problem, service.GetAddress(), console);
    ::close(static_cast<int>(handle));
    EXPECT_EQ(console.warnings, (std::vector<std::string>{"qorStart: accidentaly read data :-("}));
}

TEST_F(RemoteStart, FailuresCloseTheJob)
{
    // A solver that can be reached but greets with something other than "ok". The rows that
    // allocate its port therefore get past the upload, fail at the greeting and go on to read the
    // output of the job.
    FakeRemoteSolver refusing("busy\n");
    const std::string port = "port " + std::to_string(refusing.GetPort()) + "\n";
    // uploaded tells how far the row gets: the problem is sent only after a usable port has been
    // received, so a row that fails before that must leave no upload behind. The first text of a
    // job comes before the upload, the second after it.
    const struct {
        const char* name;
        JobScript job;
        std::string error;
        bool uploaded;
        std::string printed;
    } rows[] = {
        {"no port", {"commit\n"}, "server did not allocate port", false, ""},
        {"port 0", {"port 0\ncommit\n"}, "server did not allocate port", false, ""},
        {"refused", {"info x\nabort   queue full \r\n"}, "morvex server error: queue full", false, ""},
        {"refused with control text", {"abort \x1b[2Jgone\x07\n"}, "morvex server error: [2Jgone", false, ""},
        {"listing", {port + "commit\n", "note\nfile out:13\ncommit\nline 1\nline 2"},
         "failed to establish connection with Morvex solver", true, "line 1\nline 2"},
        {"empty output", {port + "commit\n", "file out:0\ncommit\n"}, "morvex server produced no output file", true, ""},
        {"two files", {port + "commit\n", "file out:3\nfile err:2\ncommit\nabcde"},
         "morvex server produced more than one file", true, ""},
        {"three fields", {port + "commit\n", "file out:x:3\ncommit\n"}, "morvex server produced no output file", true,
         ""},
        {"negative size", {port + "commit\n", "file out:-3\ncommit\n"}, "invalid file size in server reply: '-3'", true,
         ""},
        {"failed job", {port + "commit\n", "file out:0\nabort solver crashed\n"}, "morvex server error: solver crashed",
         true, ""},
        {"huge listing", {port + "commit\n", "file out:67108865\ncommit\n"}, "morvex server output is larger than 64 MiB",
         true, ""},
        {"silent", {"", "", JobScript::End::SilentBeforePhase1}, "Failed to receive data: Connection timed out", false,
         ""},
        {"silent after upload", {port + "commit\n", "", JobScript::End::SilentAfterUploads},
         "Failed to receive data: Connection timed out", true, ""},
        {"hung up", {"", "", JobScript::End::CloseAfterScript}, "Failed to receive data: Connection reset by peer",
         false, ""},
    };
    for (const auto& row : rows) {
        CFakeJobServer service(row.job);
        RecordingConsole out;
        EXPECT_EQ(RemoteErrorOf([&] { RunRemoteSolver(Problem, service.GetAddress(), out); }), row.error) << row.name;
        // Whatever the failure, the client has to end its connection to the service, or the job
        // would linger there.
        EXPECT_TRUE(service.WaitForClosed(1, 30000)) << row.name;
        EXPECT_EQ(service.GetUploads().count("in"), row.uploaded ? 1u : 0u) << row.name;
        if (!row.printed.empty()) {
            // Searched for and not compared as a whole, since the listing is printed with other
            // text around it.
            EXPECT_NE(out.printed.find(row.printed), std::string::npos) << row.name << "\n" << out.printed;
        }
    }
}

namespace {

// The peer whose first connection stands for the user's Ctrl-C.
std::atomic<CLoopbackServer*> g_remoteWaitedOn{nullptr};

bool StopOnceTheRemotePeerIsReached()
{
    // A null pointer means that no stop is wanted. A connection count above zero shows that the
    // call has reached this peer, so the stop falls into the wait on it and not before.
    const CLoopbackServer* peer = g_remoteWaitedOn.load();
    return peer && peer->GetConnectionCount() > 0;
}

}  // namespace

TEST_F(RemoteStart, TheUserStopsTheWaits)
{
    // Far longer than the stop takes: only the stop ends the waits.
    SetNumber("Settings\\Solver", "ServerTimeout", 60);
    // The handler refers to the server it is being passed to. That works because it runs only on a
    // connection, which comes after the construction.
    CLoopbackServer silentSolver([&](qor_utils::CBufferedSocket&) { silentSolver.KeepSilent(); });
    const std::string port = "port " + std::to_string(silentSolver.GetPort()) + "\n";
    const struct {
        const char* name;
        JobScript job;
        bool stopAtSolver;
    } rows[] = {
        {"service silent", {"", "", JobScript::End::SilentBeforePhase1}, false},
        {"line never ended", {"Morvex server 2.0\nno", ""}, false},
        {"solver silent", {port + "commit\n", "", JobScript::End::SilentAfterUploads}, true},
    };
    for (const auto& row : rows) {
        CFakeJobServer service(row.job);
        // In the last row the service is reached first as well. Watching it there would stop the
        // call too early, and the wait for the solver's greeting would not be tested.
        g_remoteWaitedOn = row.stopAtSolver ? static_cast<CLoopbackServer*>(&silentSolver) : &service;
        SetInterruptCheck(StopOnceTheRemotePeerIsReached);
        RecordingConsole out;
        const std::string error = RemoteErrorOf([&] { RunRemoteSolver(Problem, service.GetAddress(), out); });
        SetInterruptCheck(nullptr);
        // Cleared while the service still exists; it is destroyed at the end of the row, and the
        // pointer must not outlive it.
        g_remoteWaitedOn = nullptr;
        EXPECT_EQ(error, "interrupted by the user") << row.name;
        EXPECT_TRUE(service.WaitForClosed(1, 30000)) << row.name;
    }
}

TEST_F(RemoteStart, RealSolverThroughTheService)
{
    qor_testsupport::CFakeSolverService service(MORVEX_SOLVER_PROGRAM);
    const std::string text = "*SYSTEM;\nE1 a = 1;\nR1 a, 0 = 1k;\n*TR;\nTR 0 1m;\nPRINT (3) V.R1;\nRUN;\n*END;\n";
    // The whole path with a real solver program: upload, port, connection and greeting.
    const SolverConnectionHandle handle = RunRemoteSolver(text, service.GetAddress(), console);
    {
        // The inner braces end the channel before the wait below, which needs the job to be over.
        CSolverChannel channel(handle);
        EXPECT_NE(channel.Exchange("exit"), "error");
    }
    EXPECT_TRUE(service.WaitForClosed(1, 30000));

    // A broken text: the solver's listing comes back through the job.
    RecordingConsole failed;
    EXPECT_EQ(RemoteErrorOf([&] { RunRemoteSolver("*SYSTEM;\nR1 a, b = ;\n*END;\n", service.GetAddress(), failed); }),
              "failed to establish connection with Morvex solver");
    // The listing quotes the faulty line, so finding it shows that the solver's own output was
    // fetched and printed.
    EXPECT_NE(failed.printed.find("R1 a, b = ;"), std::string::npos) << failed.printed;
    // Two, because the service counts the job above as well.
    EXPECT_TRUE(service.WaitForClosed(2, 30000));
}

TEST_F(RemoteStart, DefaultAddressesStayOnThisMachine)
{
    // Nothing is stored for either address in this test, so the built-in values show.
    EXPECT_EQ(GetSolverServiceAddress(), "localhost:3000");
    EXPECT_EQ(GetModelServerAddress(), "localhost:1010");
}

// ---- The modelling server ---------------------------------------------------------

namespace {

// Only a line that is exactly "text" marks the start of the code: "text locked" does not, and all
// before the marker is dropped. @R1 and @r1 name the same submodel in different case.
const std::string Document = "schematic 1\ntext locked\nnot this\ntext\n*SYSTEM;\nX1 > @R1 a;\nX2 > @r1 b;\n*END;\n";

class ServerDownload : public RemoteStart {
protected:
    // User, password and files. a.mod refers to itself, and nomarker.sch has no marker line.
    CFakeModelServer server{"u", "secret", {{"rc.sch", Document}, {"r1.mod", "R1 x;\nR x, 0 = 1;\n"},
                                            {"loop.sch", "\ntext\n*SYSTEM;\n@a;\n"},
                                            {"a.mod", "A;\n@a;\n"}, {"nomarker.sch", "just lines\n"}}};

    // The error of a load, after checking that the session ended properly.
    std::string Fail(const std::string& authorisation)
    {
        // The address is passed directly, so these rows do not depend on a stored setting.
        const std::string error = RemoteErrorOf([&] { LoadServerProblem(authorisation, server.GetAddress()); });
        EXPECT_TRUE(server.WaitForClosed(server.GetConnectionCount(), 30000)) << authorisation;
        // Malformed authorisation is refused before connecting, so there may be no session and no
        // last line to look at.
        if (server.GetConnectionCount() > 0) {
            EXPECT_EQ(server.GetLines().back(), "exit") << authorisation;
        }
        // The password must not turn up in an error text, which the user sees and may pass on.
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        return error;
    }
};

}  // namespace

TEST_F(ServerDownload, TextAfterTheMarkerWithSubmodelsOnce)
{
    SetText("Settings\\Solver", "ModelServer", server.GetAddress());
    // The submodel goes in once, right behind the *SYSTEM line, with "defmac " in front of its
    // first line and an empty line after it. The references in the text stay as they are.
    EXPECT_EQ(LoadServerProblem("u;secret;rc", ""), "*SYSTEM;\ndefmac R1 x;\nR x, 0 = 1;\n\nX1 > @R1 a;\nX2 > @r1 b;\n*END;\n");
    EXPECT_TRUE(server.WaitForClosed(1, 30000));
    // The second reference, in other case, causes no second download.
    EXPECT_EQ(server.GetLoads(), (std::vector<std::string>{"rc.sch", "r1.mod"}));
    const std::vector<std::string> lines = server.GetLines();
    EXPECT_EQ(lines.front(), "user:u");
    EXPECT_EQ(lines.back(), "exit");
}

TEST_F(ServerDownload, FailuresEndTheSession)
{
    server.SetLoadAnswer("bad.sch", "nothing here\n");
    // One more than the limit, and refused on the announced count, since no lines follow. The
    // negative count is treated like a file that does not exist.
    server.SetLoadAnswer("many.sch", "count:1000001\n");
    server.SetLoadAnswer("neg.sch", "count:-4\n");
    const struct {
        const char* authorisation;
        const char* error;
    } rows[] = {
        {"u;secret;rc;x", "malformed authorisation information"},
        {"u;rc", "malformed authorisation information"},
        {"u;wrong;rc", "failed to connect to Zorvel server using 'u'\n(probably wrong authorisation)"},
        {"u;secret;bad", "failed to download file 'bad.sch' from Zorvel server\n(probably file doesn't exist)"},
        {"u;secret;neg", "failed to download file 'neg.sch' from Zorvel server\n(probably file doesn't exist)"},
        {"u;secret;many", "file 'many.sch' on Zorvel server has more than 1000000 lines"},
        {"u;secret;nomarker", "failed to extract Morvex code from 'nomarker.sch'\n(probably file is corrupted)"},
        {"u;secret;loop", "submodel 'a' refers to itself"},
        {"u;secret;missing", "failed to download file 'missing.sch' from Zorvel server\n(probably file doesn't exist)"},
    };
    int connections = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(Fail(row.authorisation), row.error) << row.authorisation;
        if (std::string(row.error) == "malformed authorisation information") {
            // The count is compared with the one after the previous row, so it shows that this row
            // opened no connection of its own.
            EXPECT_EQ(server.GetConnectionCount(), connections) << "refused before connecting";
        }
        connections = server.GetConnectionCount();
    }
}

TEST_F(ServerDownload, SilentServerTimesOut)
{
    // The stored timeout from SetUp bounds this download too, and the socket's own error text
    // comes through unchanged.
    CLoopbackServer silent([&](qor_utils::CBufferedSocket&) { silent.KeepSilent(); });
    EXPECT_EQ(RemoteErrorOf([&] { LoadServerProblem("u;secret;rc", silent.GetAddress()); }),
              "Failed to receive data: Connection timed out");
}
