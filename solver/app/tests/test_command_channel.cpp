// The link to a peer: reply texts, the debugger's and the optimiser's command
// loops over a loopback connection, and the UDP progress poll.

#include "solver/app/CommandChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/SectionCommands.h"
#include "solver/app/ProgressSink.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/app/tests/NullProgressSink.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/tests/GeneratedProblems.h"
#include "utils/BufferedSocket.h"
#include "utils/StringUtils.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "utils/tests/TempFolderTest.h"

extern char** environ;

using namespace qor_solver;

namespace {

// A port that was free a moment ago.
int FreePort(qor_utils::SocketType type)
{
    qor_utils::CSocket probe;
    qor_utils::SocketCreate(probe, 0, type, "127.0.0.1");
    return probe.GetLocalPort();
}

// The peer's end: connects while the solver side is still starting.
class Peer {
public:
    // The bound only ends a hang: a solver on a busy machine may take long to listen.
    explicit Peer(int port, const std::string& host = "127.0.0.1")
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            if (m_socket.Connect(host, port))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < limit);
        ADD_FAILURE() << "no connection on port " << port;
    }
    void Send(const std::string& line) { qor_utils::SocketSendString(m_socket, line + "\n"); }
    std::string Read() { return m_socket.ReadLine(); }
    // The replies to the commands, one line each.
    std::vector<std::string> Exchange(const std::vector<std::string>& commands, std::size_t replies)
    {
        for (const std::string& command : commands)
            Send(command);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < replies; ++i)
            lines.push_back(Read());
        return lines;
    }
    void Close() { m_socket.Close(); }

private:
    qor_utils::CBufferedSocket m_socket;
};

class LinkUnderTest : public CCommunicator {
public:
    using CCommunicator::CCommunicator;
    using CCommunicator::m_desiredOutputs;
    using CCommunicator::m_recordedOutputs;
};

// Solved variables in, a, b and the through variable of E1; k and m are
// parameters, time is the independent variable.
const std::string kModel = R"(*:command channel fixture
*SYSTEM;
E1 in = 1;
R1 in, a = 1k;
R2 a, b = 1k;
C1 b = 1u;
R3 b = 2k;
k = 2;
m = 5;
)";

class Channel : public ::testing::Test {
protected:
    void Build(const std::string& sections = "*TR;\nRUN;")
    {
        m_problem = ParseProblemText(kModel + sections + "\n*END;\n", "/tmp/p.prb");
        for (const MessageRecord& message : m_problem->system->messages)
            ADD_FAILURE() << "line " << message.position.line << ": " << message.text;
        m_database = std::make_unique<CSolverDatabase>(&m_output, m_problem);
        ASSERT_TRUE(m_database->Build());
        ASSERT_TRUE(m_database->EvaluateParameters());
        link = std::make_unique<LinkUnderTest>(&options, &m_output, m_database.get(), progress.get());
    }
    void TearDown() override
    {
        if (m_server.joinable())
            m_server.join();
        link.reset();
        m_database.reset();
        if (m_problem)
            m_problem->SafeDelete();
    }

    // Runs the solver's side on its own thread: it accepts the peer first.
    void Serve(const std::function<void()>& afterConnect)
    {
        port = FreePort(qor_utils::SocketType::Stream);
        m_server = std::thread([this, afterConnect] {
            link->Connect(true, port, &m_output);
            afterConnect();
        });
    }
    void Finish() { m_server.join(); }

    ICommDataInterface& Data() { return static_cast<INonlinearInterface&>(*m_database); }
    CSolverDatabase& Database() { return *m_database; }
    const IOptimCommand& Optimisation()
    {
        for (const CSectionCommand* command : m_problem->commands)
            if (const auto* optimise = dynamic_cast<const IOptimCommand*>(command))
                return *optimise;
        throw std::runtime_error("no OPTIMIZE");
    }
    void SetNode(const std::string& name, double value)
    {
        const SymbolRef node = m_problem->system->ResolveVariable(name, 0x7fffffff, {}, nullptr);
        m_database->GetNodeRecord(m_database->ResolveReference(node, 0)).value = value;
    }
    std::string Listing()
    {
        m_output.WriteText("");
        return m_stream.str();
    }

    SolverOptions options;
    std::unique_ptr<CProgressChannel> progress;
    std::unique_ptr<LinkUnderTest> link;
    std::ostringstream m_stream;
    COutput m_output{m_stream, false};
    int port = 0;

private:
    CProblemInfo* m_problem = nullptr;
    std::unique_ptr<CSolverDatabase> m_database;
    std::thread m_server;
};

TEST(ChannelText, NumbersListsAndCommands)
{
    EXPECT_EQ(JoinNumbers({1.58113883}, ","), "1.58114");
    EXPECT_EQ(JoinNumbers({1e-100}, ","), "1e-100");
    EXPECT_EQ(JoinNumbers({20, 3, 0.5}, ","), "20,3,0.5");
    EXPECT_EQ(JoinNumbers({}, ","), "");
    EXPECT_EQ(JoinTexts({"R1", "k"}, ","), "R1,k");
    EXPECT_EQ(ParseNumberList("2,3,-1e-3", ','), (std::vector<double>{2, 3, -1e-3}));
    EXPECT_EQ(StringToDouble(" 2.5x"), 2.5);
    EXPECT_EQ(StringToDouble("x"), 0.0);
    EXPECT_EQ(TextToDouble(" 0.5abc"), 0.5);
    EXPECT_EQ(TextToDouble("-1"), -1.0);
    EXPECT_EQ(TextToDouble("abc"), 0.0);

    const struct {
        const char* line;
        const char* word;
        const char* argument;
    } rows[] = {
        {"debug", "debug", ""},       {"get  x \r", "get", "x"},   {"set a 1", "set", "a 1"},
        {"\tstep\t", "step", ""},     {"run 0.5\r", "run", "0.5"}, {"", "", ""},
        {" exit", "", "exit"},
    };
    for (const auto& row : rows) {
        const PeerCommand command = SplitCommand(row.line);
        EXPECT_EQ(command.word, row.word) << row.line;
        EXPECT_EQ(command.argument, row.argument) << row.line;
    }
}

TEST(ChannelText, ErrorsAreRelativeAndWeighted)
{
    const ErrorSummary summary = ComputeErrors({2, 0}, {0, 3}, {3, 0.5});
    EXPECT_EQ(summary.errors, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(utils::ToString(summary.norm), "1.58114");
    // Only what was recorded is paired.
    EXPECT_EQ(ComputeErrors({2, 0}, {0, 3}, {3}).errors, (std::vector<double>{0.5}));
    EXPECT_TRUE(ComputeErrors({2, 0}, {0, 3}, {}).errors.empty());
}

TEST_F(Channel, DebugLoopRepliesAndTargets)
{
    Build();
    Database().TimeRef() = 1.23456789;
    std::vector<std::string> names = Database().GetVariableNames();
    // As they read after the peer's set.
    std::replace(names.begin(), names.end(), std::string("k:s:2"), std::string("k:s:5"));
    std::vector<double> targets;
    Serve([&] {
        for (bool finished : {false, false, false, false, false, true, true})
            targets.push_back(link->DebugCommandLoop(Data(), m_output, finished));
    });
    Peer peer(port);
    EXPECT_EQ(peer.Read(), "ok");
    const std::vector<std::string> replies = peer.Exchange(
        {"debug", "get nothing", "getw time", "get time", "set x", "set x 1 2", "help", "set k 5", "set a 1",
         "set k", "getw k", "run -1", "run abc", "Debug", "run 0.5"},
        12);
    EXPECT_EQ(replies, (std::vector<std::string>{"yes", "error", "1.23457", "1.2346", "error", "5", "error", "5",
                                                 "0.0", "0.0", "error", "0.0"}));
    EXPECT_EQ(peer.Exchange({"step", "iter", "run"}, 3), (std::vector<std::string>{"0.0", "0.0", "0.0"}));
    EXPECT_EQ(peer.Exchange({"varlist"}, 1), (std::vector<std::string>{std::to_string(names.size())}));
    for (const std::string& name : names)
        EXPECT_EQ(peer.Read(), name);
    EXPECT_EQ(peer.Exchange({"primaries"}, 1), (std::vector<std::string>{"4"}));
    for (int i = 0; i < 4; ++i)
        peer.Read();
    EXPECT_EQ(peer.Exchange({"run 2"}, 1), (std::vector<std::string>{"0.0"}));
    // Finished: the stepping commands are refused and exit stops the run.
    EXPECT_EQ(peer.Exchange({"step", "run 3", "exit"}, 3), (std::vector<std::string>{"-1.0", "-1.0", "0.0"}));
    // The peer leaves: the loop lets the run go on freely.
    peer.Close();
    Finish();
    EXPECT_EQ(targets, (std::vector<double>{0.5, 1e-100, 1e-101, 0.0, 2.0, -1.0, 0.0}));
    EXPECT_EQ(Database().GetValueByName("k"), 5.0);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("setting k to 5\nsetting a to 1\n"), std::string::npos) << listing;
    // A later call fails at once.
    EXPECT_EQ(link->DebugCommandLoop(Data(), m_output, false), 0.0);
}

// Only a whole finite number is a value: the rest is refused like a name
// that cannot be set, and the value stays.
TEST_F(Channel, SetRefusesWhatIsNotAFiniteNumber)
{
    Build();
    Serve([&] { link->DebugCommandLoop(Data(), m_output, false); });
    Peer peer(port);
    EXPECT_EQ(peer.Read(), "ok");
    EXPECT_EQ(peer.Exchange({"set k nan", "set k inf", "set k -1e999", "set k 5x", "set k abc", "set k 7", "getw k",
                             "run"},
                            8),
              (std::vector<std::string>{"error", "error", "error", "error", "error", "7", "7", "0.0"}));
    peer.Close();
    Finish();
    EXPECT_EQ(Database().GetValueByName("k"), 7.0);
}

TEST_F(Channel, OptimisationLoop)
{
    Build("*TR;\nOPTIMIZE k (10), m / (V.b)(2m) = 2, (V.a)(1m) = 0 (3);\nRUN;");
    const IOptimCommand& command = Optimisation();
    Database().SetIndependentVariable(TimeVariable());
    // The outputs the TR run builds from the goals, sorted by argument.
    link->m_desiredOutputs = {{0.001, 0.0, 3.0, command.GetGoal(1), 1}, {0.002, 2.0, 0.0, command.GetGoal(0), 0}};
    std::vector<bool> results;
    std::vector<double> steps;
    Serve([&] {
        results.push_back(link->OptimisationCommandLoop(Data(), m_output, command));
        // One evaluation: the run stops at the desired times.
        Database().TimeRef() = 0.0;
        steps.push_back(link->DebugCommandLoop(Data(), m_output, false));
        SetNode("a", 0.5);
        Database().TimeRef() = 0.001;
        steps.push_back(link->DebugCommandLoop(Data(), m_output, false));
        SetNode("b", 3.0);
        Database().TimeRef() = 0.002;
        steps.push_back(link->DebugCommandLoop(Data(), m_output, false));
        steps.push_back(link->DebugCommandLoop(Data(), m_output, false));
        results.push_back(link->OptimisationCommandLoop(Data(), m_output, command));
    });
    Peer peer(port);
    const std::vector<std::string> before = peer.Exchange(
        {"getParameterScales", "setParameters 2,3", "getParameters", "getParameterNames", "getIndependentValues",
         "getDesired", "getOutputNames", "help", "run"},
        10);
    EXPECT_EQ(before, (std::vector<std::string>{"ok", "10,1", "ok", "20,3", "k,m", "0.001,0.002", "0,2",
                                                "(V.a),(V.b)", "error", "ok"}));
    const std::vector<std::string> after = peer.Exchange({"getOutputs", "getErrors", "exit"}, 3);
    Finish();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(steps, (std::vector<double>{0.001, 0.001, 1e60, 1e60}));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], "0.5,3");
    EXPECT_EQ(after[1], "1.5,0.5");
    EXPECT_EQ(after[2], "ok");
    EXPECT_EQ(link->GetActiveOptimisation(), nullptr);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("Setting parameters to 20,3\nEvaluation #1\nError norm is 1.58114\n"), std::string::npos)
        << listing;
}

TEST_F(Channel, UnusedLinkAnswersErrorOnce)
{
    Build();
    Serve([&] {
        link->SendErrorOnce();
        link->SendErrorOnce();
        link.reset();  // the run controller's end closes the link
    });
    Peer peer(port);
    EXPECT_EQ(peer.Read(), "error");
    Finish();
    EXPECT_THROW(peer.Read(), qor_utils::socket_error);
}

TEST_F(Channel, AddressOptionNamesWhereTheLinkListens)
{
    options.address = "127.0.0.2";
    Build();
    Serve([&] { link->SendErrorOnce(); });
    Peer peer(port, "127.0.0.2");
    EXPECT_EQ(peer.Read(), "error");
    Finish();
    EXPECT_TRUE(link->IsConnected());
}

TEST_F(Channel, LinkFailuresAreWarnings)
{
    Build();
    qor_utils::CSocket taken;
    qor_utils::SocketCreate(taken, 0, qor_utils::SocketType::Datagram, "127.0.0.1");
    const int datagramPort = taken.GetLocalPort();
    link->Connect(false, datagramPort, &m_output);
    EXPECT_FALSE(link->IsDatagramOpen());

    qor_utils::CSocket listening;
    qor_utils::SocketCreate(listening, 0, qor_utils::SocketType::Stream, "127.0.0.1");
    qor_utils::SocketListen(listening, 1);
    link->Connect(true, listening.GetLocalPort(), &m_output);
    EXPECT_FALSE(link->IsConnected());
    EXPECT_EQ(link->DebugCommandLoop(Data(), m_output, false), -1.0);

    EXPECT_EQ(Listing(), "?Warning: Attempt to establish TCP/IP connection failed: Address already in use\n"
                         "error no: 10048, socket port: " +
                             std::to_string(datagramPort) +
                             "\n"
                             "?Warning: Attempt to establish TCP/IP connection failed: Address already in use\n");
}

class Poller {
public:
    Poller()
    {
        qor_utils::SocketCreate(m_socket, 0, qor_utils::SocketType::Datagram, "127.0.0.1");
    }
    void Request(int port, const std::vector<unsigned char>& bytes)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        qor_utils::SocketAddress to;
        std::memcpy(to.bytes, &address, sizeof address);
        to.length = sizeof address;
        ASSERT_EQ(m_socket.SendTo(bytes.data(), bytes.size(), to), static_cast<int64_t>(bytes.size()));
    }
    // The next reply, waiting for it; the default bound only ends a hang,
    // as a solver on a busy machine may be slow to poll.
    std::vector<unsigned char> Reply(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        unsigned char buffer[64];
        qor_utils::SocketAddress from;
        const auto until = std::chrono::steady_clock::now() + limit;
        do {
            const int64_t n = m_socket.ReceiveFromNow(buffer, sizeof buffer, from);
            if (n >= 0)
                return std::vector<unsigned char>(buffer, buffer + n);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < until);
        return {};
    }

private:
    qor_utils::CSocket m_socket;
};

std::vector<unsigned char> Ints(std::initializer_list<int32_t> values)
{
    std::vector<unsigned char> bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

TEST_F(Channel, ProgressPollAnswersAndKeepsAStop)
{
    qor_solver::testing::NullProgressSink sink;
    progress = std::make_unique<CProgressChannel>(&sink);
    Build();
    const int udp = FreePort(qor_utils::SocketType::Datagram);
    link->Connect(false, udp, &m_output);
    ASSERT_TRUE(link->IsDatagramOpen());
    link->SetProgressTotal(2);

    Poller poller;
    // Nothing pending: no stop.
    EXPECT_FALSE(link->ReportProgress(10, false));
    poller.Request(udp, Ints({0, 0}));
    EXPECT_FALSE(link->ReportProgress(40, true));
    EXPECT_EQ(poller.Reply(), Ints({12, 40, 1}));

    // A datagram of another size is taken without a reply.
    poller.Request(udp, {1, 2, 3, 4});
    EXPECT_FALSE(link->ReportProgress(50, false));
    poller.Request(udp, Ints({0, 0, 0}));
    EXPECT_FALSE(link->ReportProgress(55, false));
    poller.Request(udp, Ints({7, 0}));
    EXPECT_FALSE(link->ReportProgress(60, false));
    EXPECT_EQ(poller.Reply(), Ints({12, 60, 0}));

    // A stop answered while the progress advances is kept for the next report.
    poller.Request(udp, Ints({0, 1}));
    link->AdvanceProgress(1);
    EXPECT_EQ(poller.Reply(), Ints({12, 0, 0}));
    EXPECT_TRUE(link->ReportProgress(5, false));
}

TEST_F(Channel, HiddenRunsAnswerNoPoll)
{
    Build();  // no progress channel: hidden
    const int udp = FreePort(qor_utils::SocketType::Datagram);
    link->Connect(false, udp, &m_output);
    ASSERT_TRUE(link->IsDatagramOpen());
    Poller poller;
    poller.Request(udp, Ints({0, 1}));
    EXPECT_FALSE(link->ReportProgress(40, false));
    // The request is still waiting: the poll itself would answer it.
    EXPECT_TRUE(link->PollProgressDatagram(40, false));
    EXPECT_EQ(poller.Reply(), Ints({12, 40, 0}));
}

// ---- The real solver driven by a peer -----------------------------------------------

class SolverPeer : public TempFolderTest {
protected:
    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        TempFolderTest::TearDown();
    }

    // Starts the solver on the problem with the options; the window, when
    // there is one, is drawn off screen.
    void Start(const std::string& problem, std::vector<std::string> options)
    {
        std::ofstream(Path("p.prb")) << problem;
        std::vector<std::string> all{MORVEX_SOLVER_PROGRAM, Path("p.prb")};
        all.insert(all.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables{"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"};
        for (char** v = environ; *v; ++v)
            if (std::strncmp(*v, "QT_QPA_PLATFORM=", 16) != 0)
                variables.push_back(*v);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    }

    // The solver's exit code; it is stopped after a generous bound so that a
    // hanging solver fails the test instead of the suite.
    int Wait()
    {
        int status = 0;
        for (int i = 0; i < 6000; ++i) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the solver did not end";
        return -1;
    }

    std::string Listing()
    {
        std::ifstream file(Path("p.o"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    pid_t m_pid = 0;
};

const char* const kRcCharge = R"(*:RC charge
*SYSTEM;
R = 1k;
C = 1u;
E1 in = 1;
R1 in, out = R;
C1 out = C;
*TR;
TR 0 5m;
PRINT V.C1;
)";

TEST_F(SolverPeer, DebuggerStepsATransientRunToItsEnd)
{
    const int port = FreePort(qor_utils::SocketType::Stream);
    Start(std::string(kRcCharge) + "RUN;\n*END;\n", {"--hidden", "-c", "-p", std::to_string(port), "--debug"});
    Peer peer(port);
    EXPECT_EQ(peer.Exchange({"debug"}, 2), (std::vector<std::string>{"ok", "yes"}));
    EXPECT_GT(StringToDouble(peer.Exchange({"getw time"}, 1)[0]), 0.0);
    EXPECT_EQ(peer.Exchange({"set R 2000", "getw R"}, 2), (std::vector<std::string>{"2000", "2000"}));
    int steps = 0;
    while (steps < 100000 && peer.Exchange({"step"}, 1)[0] == "0.0")
        ++steps;
    EXPECT_GT(steps, 10);
    EXPECT_EQ(peer.Exchange({"getw time"}, 1)[0], "0.005");
    // With R doubled the capacitor has charged to 1 - exp(-2.5).
    EXPECT_NEAR(StringToDouble(peer.Exchange({"getw V.C1"}, 1)[0]), 0.917915, 1e-3);
    EXPECT_EQ(peer.Exchange({"step", "exit"}, 2), (std::vector<std::string>{"-1.0", "0.0"}));
    EXPECT_EQ(Wait(), 0);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("setting R to 2000\n"), std::string::npos);
    EXPECT_NE(listing.find(" *** Execution was interrupted on user's request ***"), std::string::npos) << listing;
}

TEST_F(SolverPeer, OptimiserRunsEvaluations)
{
    const int port = FreePort(qor_utils::SocketType::Stream);
    Start(std::string(kRcCharge) + "OPTIMIZE R (1k) / (V.C1)(2m) = 0.8, (V.C1)(1m) = 0.5 (2);\nRUN;\n*END;\n",
          {"--hidden", "-c", "-p", std::to_string(port)});
    Peer peer(port);
    EXPECT_EQ(peer.Exchange({"getParameterNames", "getOutputNames", "getIndependentValues", "getParameterScales"}, 5),
              (std::vector<std::string>{"ok", "R", "(V.C1),(V.C1)", "0.001,0.002", "1000"}));
    EXPECT_EQ(peer.Exchange({"setParameters 1", "run"}, 2), (std::vector<std::string>{"ok", "ok"}));
    std::vector<double> outputs = ParseNumberList(peer.Exchange({"getOutputs"}, 1)[0], ',');
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_NEAR(outputs[0], 0.632121, 1e-3);
    EXPECT_NEAR(outputs[1], 0.864665, 1e-3);
    const std::vector<double> errors = ParseNumberList(peer.Exchange({"getErrors"}, 1)[0], ',');
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NEAR(errors[0], (0.632121 - 0.5) / 0.5 * 2, 1e-2);
    EXPECT_NEAR(errors[1], (0.864665 - 0.8) / 0.8, 1e-2);
    // Each evaluation starts from the same state: half the resistance charges faster.
    EXPECT_EQ(peer.Exchange({"setParameters 0.5", "run"}, 2), (std::vector<std::string>{"ok", "ok"}));
    outputs = ParseNumberList(peer.Exchange({"getOutputs"}, 1)[0], ',');
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_NEAR(outputs[0], 0.864665, 1e-3);
    EXPECT_NEAR(outputs[1], 0.981684, 1e-3);
    EXPECT_EQ(peer.Exchange({"exit"}, 1), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(Wait(), 0);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("Setting parameters to 1000\nEvaluation #1\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Setting parameters to 500\nEvaluation #2\n"), std::string::npos) << listing;
}

// An evaluation that fails is listed and counted, its outputs and errors are
// refused with the reason, and the optimiser goes on with the next point.
TEST_F(SolverPeer, FailedEvaluationIsReportedAndTheOptimiserGoesOn)
{
    const int port = FreePort(qor_utils::SocketType::Stream);
    Start(std::string(kRcCharge) + "OPTIMIZE R (1k) / (V.C1)(2m) = 0.8;\nRUN;\nMODIFY R = 1k;\nRUN;\n*END;\n",
          {"--hidden", "-c", "-p", std::to_string(port)});
    Peer peer(port);
    const std::string failure = "error Floating-point overflow during LU decomposition";
    EXPECT_EQ(peer.Exchange({"setParameters -1e308", "run", "getErrors", "getOutputs"}, 5),
              (std::vector<std::string>{"ok", "ok", "ok", failure, failure}));
    EXPECT_EQ(peer.Exchange({"setParameters 1", "run"}, 2), (std::vector<std::string>{"ok", "ok"}));
    const std::vector<double> outputs = ParseNumberList(peer.Exchange({"getOutputs"}, 1)[0], ',');
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_NEAR(outputs[0], 0.864665, 1e-3);
    EXPECT_EQ(peer.Exchange({"exit"}, 1), (std::vector<std::string>{"ok"}));
    // The next RUN serves the optimiser afresh: nothing of the last is left.
    EXPECT_EQ(peer.Exchange({"getOutputs", "getErrors", "exit"}, 3), (std::vector<std::string>{"", "", "ok"}));
    EXPECT_EQ(Wait(), 5);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("Evaluation #1\n!Error: Floating-point overflow during LU decomposition\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("Setting parameters to 1000\nEvaluation #2\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Number of errors: 1,"), std::string::npos) << listing;
}

// A goal that no run of the evaluation reaches has no output: the errors are
// refused with the goal and the reason, for every value of the parameter, and
// the listing counts a warning for each time. Reached goals give the hand
// figures (the charge 1 - exp(-t / RC), the magnitude 1 / sqrt(1 + (wRC)^2)).
TEST_F(SolverPeer, GoalsThatNoRunReachesLeaveTheErrorNormUndefined)
{
    const std::string circuit = "*:goals\n*SYSTEM;\nR = 1k;\nEVENT STOP = time > 2m;\nE1 in = 1;\n"
                                "R1 in, out = R;\nC1 out = 1u;\nFE1 src = 1 @ 0;\nR2 src, ac = R;\nC2 ac = 1u;\n";
    const std::string noStop = "*:goals\n*SYSTEM;\nR = 1k;\nE1 in = 1;\nR1 in, out = R;\nC1 out = 1u;\n"
                               "FE1 src = 1 @ 0;\nR2 src, ac = R;\nC2 ac = 1u;\n";
    const std::string goal = "error The OPTIMIZE goal ";
    struct Case {
        std::string problem;
        // Replies to getErrors with R = 3k and with R = 1k.
        std::string at3k;
        std::string at1k;
    };
    const double charge3k = 1 - std::exp(-1.0 / 3);
    const double magnitude3k = 1 / std::sqrt(1 + std::pow(2 * std::numbers::pi * 100 * 3e-3, 2));
    const Case cases[] = {
        // Reached: the 1k charge is met, the 3k one falls short.
        {noStop + "*TR;\nTR 0 5m;\nOPTIMIZE R / V.C1 (1m) = 0.632121;\nRUN;\n*END;\n",
         JoinNumbers({(charge3k - 0.632121) / 0.632121}, ","), "0"},
        {noStop + "*AC;\nFREQ 10, 1k;\nOPTIMIZE R / MOD.ac (100) = 0.846733;\nRUN;\n*END;\n",
         JoinNumbers({(magnitude3k - 0.846733) / 0.846733}, ","), "0"},
        // After the end of the transient, beside a goal that is reached.
        {noStop + "*TR;\nTR 0 5m;\nOPTIMIZE R / V.C1 (1m) = 0.632121, V.C1 (10m) = 1;\nRUN;\n*END;\n",
         goal + "V.C1 = 1 at 0.01 s is not reached: it lies after the end of the run, 0.005 s; "
                "the error norm is undefined", ""},
        {noStop + "*TR;\nTR 1m 5m;\nOPTIMIZE R / V.C1 (0.5m) = 0.5;\nRUN;\n*END;\n",
         goal + "V.C1 = 0.5 at 0.0005 s is not reached: it lies before the start of the run, 0.001 s; "
                "the error norm is undefined", ""},
        // Above and below the sweep.
        {noStop + "*AC;\nFREQ 10, 1k;\nOPTIMIZE R / MOD.ac (10k) = 0.5;\nRUN;\n*END;\n",
         goal + "MOD.ac = 0.5 at 10000 Hz is not reached: it lies outside the sweep, 10 Hz to 1000 Hz; "
                "the error norm is undefined", ""},
        {noStop + "*AC;\nFREQ 10, 1k;\nOPTIMIZE R / MOD.ac (1) = 0.5;\nRUN;\n*END;\n",
         goal + "MOD.ac = 0.5 at 1 Hz is not reached: it lies outside the sweep, 10 Hz to 1000 Hz; "
                "the error norm is undefined", ""},
        // A static solution has no time.
        {noStop + "*TR;\nDC;\nPRINT V.C1;\nOPTIMIZE R / V.C1 (1m) = 0.5;\nRUN;\n*END;\n",
         goal + "V.C1 = 0.5 at 0.001 s is not reached: DC; computes a static solution, at no time; "
                "the error norm is undefined", ""},
        // A STOP event ends the run before the goal.
        {circuit + "*TR;\nTR 0 5m;\nOPTIMIZE R / V.C1 (3m) = 0.5;\nRUN;\n*END;\n",
         goal + "V.C1 = 0.5 at 0.003 s is not reached: the run ended at 0.002 s, before it; "
                "the error norm is undefined", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const int port = FreePort(qor_utils::SocketType::Stream);
        Start(c.problem, {"--hidden", "-c", "-p", std::to_string(port)});
        Peer peer(port);
        const std::vector<std::string> replies = peer.Exchange(
            {"setParameters 3000", "run", "getErrors", "getOutputs", "setParameters 1000", "run", "getErrors", "exit"},
            9);
        ASSERT_EQ(replies.size(), 9u);
        const bool reached = c.at1k != "";
        if (reached) {
            EXPECT_NEAR(StringToDouble(replies[3]), StringToDouble(c.at3k), 1e-3);
            EXPECT_NEAR(StringToDouble(replies[7]), 0.0, 1e-3);
        } else {
            const std::size_t ended = c.at3k.find("ended at ");
            if (ended == std::string::npos) {
                EXPECT_EQ(replies[3], c.at3k);
            } else {
                // The time the STOP event ended the run at is found to within its tolerance.
                const std::size_t number = ended + 9;
                const std::size_t tail = c.at3k.size() - c.at3k.find(' ', number);
                EXPECT_EQ(replies[3].substr(0, number), c.at3k.substr(0, number));
                EXPECT_NEAR(StringToDouble(replies[3].substr(number)), StringToDouble(c.at3k.substr(number)), 1e-6);
                ASSERT_GE(replies[3].size(), tail);
                EXPECT_EQ(replies[3].substr(replies[3].size() - tail), c.at3k.substr(c.at3k.size() - tail));
            }
            EXPECT_EQ(replies[4], replies[3]);
            EXPECT_EQ(replies[7], replies[3]);
        }
        EXPECT_EQ(Wait(), reached ? 0 : 2);
        const std::string listing = Listing();
        if (reached)
            continue;
        // Once for each evaluation, after what the run lists.
        const std::string warning = "?Warning: " + replies[3].substr(6) + "\nError norm is undefined\n";
        const std::size_t first = listing.find(warning);
        EXPECT_GT(first, listing.find("Evaluation #1\n")) << listing;
        EXPECT_LT(first, listing.find("Evaluation #2\n")) << listing;
        EXPECT_GT(listing.find(warning, first + 1), listing.find("Evaluation #2\n")) << listing;
        EXPECT_NE(listing.find(warning, first + 1), std::string::npos) << listing;
        EXPECT_EQ(listing.find("Error norm is 0"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Number of errors: 0, Number of warnings: 2"), std::string::npos) << listing;
    }
}

TEST_F(SolverPeer, PeerOfAProblemWithoutRunsHearsError)
{
    const int port = FreePort(qor_utils::SocketType::Stream);
    Start(std::string(kRcCharge) + "*END;\n", {"--hidden", "-c", "-p", std::to_string(port), "--debug"});
    Peer peer(port);
    EXPECT_EQ(peer.Read(), "error");
    EXPECT_THROW(peer.Read(), qor_utils::socket_error);
    EXPECT_EQ(Wait(), 0);
}

// Requests sent before the solver listens are lost: asks again after a short
// wait until one is answered. The overall bound only ends a hang.
std::vector<unsigned char> FirstReply(Poller& poller, int port)
{
    std::vector<unsigned char> reply;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reply.empty() && std::chrono::steady_clock::now() < limit) {
        poller.Request(port, Ints({0, 0}));
        reply = poller.Reply(std::chrono::milliseconds(200));
    }
    return reply;
}

TEST_F(SolverPeer, ProgressPollAnswersAndStopsAnInfiniteRun)
{
    const int port = FreePort(qor_utils::SocketType::Datagram);
    Start(std::string(kRcCharge) + "RUN;\n*END;\n", {"-p", std::to_string(port), "--infinite"});
    Poller poller;
    const std::vector<unsigned char> reply = FirstReply(poller, port);
    ASSERT_EQ(reply.size(), 12u);
    EXPECT_EQ(std::vector<unsigned char>(reply.begin(), reply.begin() + 4), Ints({12}));
    EXPECT_LE(reply[4], 100);
    EXPECT_LE(reply[8], 1);
    poller.Request(port, Ints({0, 1}));
    EXPECT_EQ(poller.Reply().size(), 12u);
    EXPECT_EQ(Wait(), 0);
    EXPECT_NE(Listing().find(" *** Execution was interrupted on user's request ***"), std::string::npos);
}

// The poles and zeros of a long ladder report no progress of their own:
// the poll is answered from inside the pencil reduction and the
// eigenvalues, and its stop ends the run there, before anything is listed.
TEST_F(SolverPeer, ProgressPollStopsThePolesAndZerosOfALongLadder)
{
    const int port = FreePort(qor_utils::SocketType::Datagram);
    Start(generated::RcLadderPolesZeros(1500), {"-p", std::to_string(port)});
    Poller poller;
    const std::vector<unsigned char> reply = FirstReply(poller, port);
    ASSERT_EQ(reply.size(), 12u);
    poller.Request(port, Ints({0, 1}));
    EXPECT_EQ(poller.Reply().size(), 12u);
    EXPECT_EQ(Wait(), 0);
    const std::string listing = Listing();
    EXPECT_NE(listing.find(" *** Execution was interrupted on user's request ***"), std::string::npos);
    EXPECT_EQ(listing.find("Poles of the operator function"), std::string::npos);
}

}  // namespace

namespace {

// The libraries mapped into a running process, one path a line.
std::string MappedFiles(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string text;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos)
            text += line.substr(slash) + "\n";
    }
    return text;
}

// A hidden run, such as each evaluation of an optimiser, maps no Qt library;
// a run with a window opens the window's plugin and Qt with it. Both are
// checked while the solver waits for its peer's commands.
TEST_F(SolverPeer, OnlyARunWithAWindowMapsQt)
{
    const struct {
        bool hidden;
        bool mapsQt;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden ? "hidden" : "with a window");
        const int port = FreePort(qor_utils::SocketType::Stream);
        std::vector<std::string> options{"-c", "-p", std::to_string(port)};
        if (c.hidden)
            options.push_back("--hidden");
        Start(std::string(kRcCharge) + "OPTIMIZE R (1k) / (V.C1)(2m) = 0.8;\nRUN;\n*END;\n", options);
        Peer peer(port);
        EXPECT_EQ(peer.Exchange({"getParameterNames"}, 2), (std::vector<std::string>{"ok", "R"}));
        const std::string mapped = MappedFiles(m_pid);
        EXPECT_NE(mapped.find("libc.so"), std::string::npos) << mapped;
        EXPECT_EQ(mapped.find("libQt6") != std::string::npos, c.mapsQt) << mapped;
        EXPECT_EQ(mapped.find("libsolverwindow") != std::string::npos, c.mapsQt) << mapped;
        EXPECT_EQ(peer.Exchange({"exit"}, 1), (std::vector<std::string>{"ok"}));
        EXPECT_EQ(Wait(), 0);
    }
}

}  // namespace
