/*
 * Drives the run controller inside the test process, on sections appended to one small circuit,
 * and checks the state it leaves behind. A helper parses the text, builds the database and makes
 * the controller; a test then runs the whole command list or a range of it and reads the run
 * state, the database and the listing. Commands act on what earlier ones left, so ranges are
 * executed in the order of the text unless a test repeats one on purpose.
 */
#include "solver/app/RunController.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/SectionCommands.h"
#include "solver/app/SolverOptions.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

using namespace qor_solver;

namespace {

// Five solved variables: the nodes in, a, b and the through variables of E1
// and R1 (R2 and R3 become conductances).
const std::string kModel = R"(*:run controller fixture
*SYSTEM;
E1 in = 1;
R1 in, a = 1k;
R2 a, b = 1k;
C1 b = 1u;
R3 b = 2k;
k = 2;
)";

// Holds all that a CCommunicator points to. The output writes to the stream and the database uses
// the output and the problem, so these members are declared in that order.
class Controller {
public:
    // The path is only a name given to the parsed text; SolutionFilesLieBesideTheProblem relies on
    // its folder. Command 0 is the first one in the sections passed, as the circuit adds none to
    // the list. Any parse message, a warning too, fails the test.
    explicit Controller(const std::string& sections, int maxvars = -1)
        : m_problem(ParseProblemText(kModel + sections + "\n*END;\n", "/tmp/models/p.prb")),
          m_output(m_stream, false),
          m_database(&m_output, m_problem)
    {
        m_options.maxvars = maxvars;
        for (const MessageRecord& message : m_problem->system->messages)
            ADD_FAILURE() << "line " << message.position.line << ": " << message.text;
        // The result is kept for the tests to assert, since the ASSERT macros return from the
        // function and cannot be used in a constructor.
        built = m_database.Build();
        controller = std::make_unique<CCommunicator>(&m_options, &m_output, &m_database, nullptr);
    }
    ~Controller()
    {
        // The controller is declared before the members it points to and would by default be
        // destroyed after them, so it goes first. The problem is held by a plain pointer and is
        // released by hand.
        controller.reset();
        m_problem->SafeDelete();
    }

    void Run() { controller->Run(); }
    // Executes the commands [from, to) only.
    void Execute(std::size_t from, std::size_t to)
    {
        // A range that reaches past the last command is cut off there.
        for (std::size_t i = from; i < to && i < m_problem->commands.size(); ++i)
            controller->ExecuteCommand(*m_problem->commands[i]);
    }
    std::size_t CommandCount() const { return m_problem->commands.size(); }
    const RunState& State() const { return controller->GetRunState(); }
    CSolverDatabase& Database() { return m_database; }
    CProblemInfo& Problem() { return *m_problem; }
    std::string Listing()
    {
        m_output.WriteText("");
        return m_stream.str();
    }

    bool built = false;
    std::unique_ptr<CCommunicator> controller;

private:
    CProblemInfo* m_problem;
    std::ostringstream m_stream;
    COutput m_output;
    CSolverDatabase m_database;
    SolverOptions m_options;
};

std::vector<int> Kinds(const std::vector<DesiredVariable>& desired)
{
    std::vector<int> kinds;
    for (const DesiredVariable& variable : desired)
        kinds.push_back(variable.kind);
    return kinds;
}

TEST(RunController, CountsTheAnalysisRuns)
{
    struct Case {
        const char* sections;
        int total;
    };
    // Without a RUN the total is 0. Five values of R1 make each RUN count five: 5 + 5 = 10, but 5
    // + 1 = 6 once FREQ has come between, and 1 when TR follows the DC command.
    const Case cases[] = {
        {"*TR;\nTR 0 1;\nPRINT a;", 0},
        {"*TR;\nTR 0 1;\nRUN;\nRUN;", 2},
        // A stepped second variable repeats each RUN; the AC section's RUN
        // repeats as well, as no AC, TRAN, TIME, FREQ or TR came between.
        {"*TR;\nDC k 1 2 R1 (5) 1 10;\nRUN;\n*AC;\nPRINT MOD.a;\nRUN;", 10},
        {"*TR;\nDC k 1 2 R1 (5) 1 10;\nRUN;\n*AC;\nFREQ 1 10;\nRUN;", 6},
        {"*TR;\nDC k 1 2 R1 (5) 1 10;\nTR 0 1;\nRUN;", 1},
    };
    for (const Case& c : cases) {
        Controller run(c.sections);
        ASSERT_TRUE(run.built) << run.Listing();
        run.Run();
        EXPECT_EQ(run.controller->GetProgressTotal(), c.total) << c.sections;
    }
}

TEST(RunController, SectionStartsResetOnlyTheirFields)
{
    // The commands are numbered 0 *TR, 1 TR, 2 FOUR, 3 PRINT, 4 *AC, 5 FREQ, 6 PRINT and 7 *TR;
    // the ranges below rely on this.
    Controller run("*TR;\nTR 2 3;\nFOUR 1m, 5, 64 SYNTH;\nPRINT a;\n*AC;\nFREQ 5 50;\nPRINT (7) MOD.a;\n*TR;");
    ASSERT_TRUE(run.built) << run.Listing();
    run.Execute(0, 4);
    EXPECT_EQ(run.State().analysis, akTr);
    EXPECT_EQ(run.State().start, 2.0);
    EXPECT_EQ(run.State().end, 3.0);
    EXPECT_EQ(run.State().trMode, trFour);
    EXPECT_EQ(run.State().period, 1e-3);
    EXPECT_EQ(run.State().harmonics, 5);
    EXPECT_EQ(run.State().fourierPointCount, 64);
    EXPECT_TRUE(run.State().synthesis);
    EXPECT_EQ(run.State().desired.size(), 1u);

    // Only the *AC line itself is executed, so what follows are the defaults of the section: the
    // range and the desired variables of *TR must be gone.
    run.Execute(4, 5);
    EXPECT_EQ(run.State().analysis, akAc);
    EXPECT_EQ(run.State().start, 0.1);
    EXPECT_EQ(run.State().end, 10.0);
    EXPECT_EQ(run.State().pointCount, 501);
    EXPECT_EQ(run.State().frequencyMode, fmRange);
    EXPECT_TRUE(run.State().desired.empty());
    EXPECT_EQ(run.Database().GetIndependentVariable().kind, ikFrequency);

    run.Execute(5, 7);
    EXPECT_EQ(run.State().start, 5.0);
    EXPECT_EQ(run.State().end, 50.0);
    // The count in PRINT (7) replaces the default of 501.
    EXPECT_EQ(run.State().pointCount, 7);

    // The second *TR brings back its own defaults, not the range 2 to 3 given in the first one.
    run.Execute(7, 8);
    EXPECT_EQ(run.State().analysis, akTr);
    EXPECT_EQ(run.State().start, 0.0);
    EXPECT_EQ(run.State().end, 1.0);
    EXPECT_EQ(run.State().pointCount, 0);
    EXPECT_EQ(run.Database().GetIndependentVariable().kind, ikTime);
    // The Fourier settings carry over.
    EXPECT_EQ(run.State().harmonics, 5);
    // The frequency mode set by the AC section is likewise left alone.
    EXPECT_EQ(run.State().frequencyMode, fmRange);
}

TEST(RunController, PrintListsVariablesUpToMaxvars)
{
    {
        Controller run("*TR;\nPRINT !XALL;", 3);
        ASSERT_TRUE(run.built) << run.Listing();
        const int solved = run.Database().GetSolvedVariableCount();
        ASSERT_GT(solved, 3);
        run.Run();
        EXPECT_EQ(Kinds(run.State().desired), (std::vector<int>{ikVariable, ikVariable, ikVariable}));
        // The index of a desired variable counts from 1, while GetSolvedVariable counts from 0.
        EXPECT_EQ(run.State().desired[0].index, 1);
        EXPECT_EQ(run.State().desired[0].symbol, run.Database().GetSolvedVariable(0).symbol);
        EXPECT_NE(run.Listing().find("?Warning: Too many variables to print, their number is truncated to 3\n"),
                  std::string::npos)
            << run.Listing();
    }
    {
        Controller run("*TR;\nPRINT !XALL, a;");
        ASSERT_TRUE(run.built);
        run.Run();
        // A variable named again is listed again: !XALL gives all solved variables, and a is added
        // to them although it is one of them.
        EXPECT_EQ(run.State().desired.size(), static_cast<std::size_t>(run.Database().GetSolvedVariableCount() + 1));
        EXPECT_EQ(run.Listing().find("truncated"), std::string::npos);
    }
    {
        // A PRINT without a count in the AC section sets the count to 0.
        Controller run("*AC;\nPRINT DB.a;");
        ASSERT_TRUE(run.built);
        run.Run();
        EXPECT_EQ(run.State().pointCount, 0);
        ASSERT_EQ(run.State().desired.size(), 1u);
        // The decibel form is the kind that follows ikVariableMod.
        EXPECT_EQ(run.State().desired[0].kind, ikVariableMod + 1);
    }
}

TEST(RunController, InitSetsValuesTolerancesAndInitialConditions)
{
    // The items act from left to right: !XALL sets all values to 3, then a = 5 replaces one of
    // them. !XMAX sets the tolerance of every solved variable.
    Controller run("*TR;\nINIT !XALL = 3, !XMAX = 10, a = 5, V.C1 = 7;\n*PZ;\nINIT V.C1 = 1;");
    ASSERT_TRUE(run.built) << run.Listing();
    const int solved = run.Database().GetSolvedVariableCount();
    run.Execute(0, 2);
    int five = 0;
    for (int k = 0; k < solved; ++k) {
        EXPECT_EQ(run.Database().GetSolvedVariable(k).tolerance, 10.0);
        // Adds 1 for each variable that holds exactly 5; the comparison is exact because the value
        // is assigned and not computed.
        five += run.Database().GetSolvedVariable(k).value == 5.0;
    }
    EXPECT_EQ(five, 1);
    // An element's across variable becomes an initial condition even in *TR.
    ASSERT_EQ(run.Database().GetInitialConditionCount(), 1);
    EXPECT_EQ(run.Database().GetInitialCondition(0).value, 7.0);
    EXPECT_EQ(run.Database().GetInitialCondition(0).kind, skElementAcross);

    // The PZ section start clears the table; every INIT there adds a condition.
    run.Execute(2, 4);
    // The count is 1 and not 2, since the condition V.C1 = 7 from the *TR section has been
    // dropped.
    ASSERT_EQ(run.Database().GetInitialConditionCount(), 1);
    EXPECT_EQ(run.Database().GetInitialCondition(0).value, 1.0);
    EXPECT_EQ(five, 1);
}

TEST(RunController, ResetModifyAndRunParametersCarryOver)
{
    Controller run("*TR;\nINIT !XALL = 3, !XMAX = 10;\nRESET;\nMODIFY k = 7, temp = 40;\nRUN EPS = 1E-4, HOLD;\nRUN;");
    ASSERT_TRUE(run.built) << run.Listing();
    // Stops right after RESET, which must undo both settings of the INIT before it: values return
    // to 0 and tolerances to 1e-9.
    run.Execute(0, 3);
    for (int k = 0; k < run.Database().GetSolvedVariableCount(); ++k) {
        EXPECT_EQ(run.Database().GetSolvedVariable(k).value, 0.0);
        EXPECT_EQ(run.Database().GetSolvedVariable(k).tolerance, 1e-9);
    }
    run.Execute(3, run.CommandCount());
    // Command 3 is the MODIFY, and its first item tells which parameter k is. The cast to a
    // reference throws if the command list shifts and another type stands there.
    const auto& modify = dynamic_cast<const CInitCommand&>(*run.Problem().commands[3]);
    EXPECT_EQ(run.Database().GetParameter(modify.items[0]->variable), 7.0);
    // temp is not looked up like k; it goes to the database's own temperature.
    EXPECT_EQ(run.Database().TemperatureRef(), 40.0);
    // The second RUN gives no EPS, so the value of the first one must still hold.
    EXPECT_EQ(run.Database().GetControlParameterRef(cpEps), 1e-4);
    // Both RUNs ran: the second ended the HOLD series that the first began.
    EXPECT_EQ(run.State().holdState, 0);
    // The progress base has moved on by one for each RUN.
    EXPECT_EQ(run.controller->GetProgressBase(), 2);
}

TEST(RunController, StaticSolutionRunsAtOnce)
{
    // A lone semicolon makes up the whole section. It gives a static solution with all solved
    // variables listed, and as there is no RUN the progress total stays 0.
    Controller run("*TR;\n;");
    ASSERT_TRUE(run.built) << run.Listing();
    run.Run();
    EXPECT_EQ(run.State().trMode, trDc);
    EXPECT_EQ(run.State().desired.size(), static_cast<std::size_t>(run.Database().GetSolvedVariableCount()));
    EXPECT_NE(run.Listing().find("$  run controller fixture\n"), std::string::npos) << run.Listing();
    EXPECT_EQ(run.controller->GetProgressTotal(), 0);
}

TEST(RunController, ResponseRequestsNeedKnownPolesAndZeros)
{
    // The three groups of commands start at 0 (*PZ), 2 and 5 (*TRA) and 7 (*FRE). F and H are the
    // functions with indices 0 and 1.
    Controller run("*PZ;\nTRAN F = V.b / E1, H = V.b / INIT;\n*TRA;\nSYMB F, STEP.F;\nPRINT (50) F + H;\n*TRA;\n"
                   "PRINT F;\n*FRE;\nPRINT (100) MOD.F;\nPRINT DB.F;");
    ASSERT_TRUE(run.built) << run.Listing();
    run.Execute(0, 2);
    EXPECT_EQ(Kinds(run.State().desired), (std::vector<int>{ikOperatorFunction, ikOperatorFunction}));
    EXPECT_EQ(run.State().desired[1].index, 1);

    // Not yet through a PZ run: message 10 and the request is skipped.
    run.Execute(2, 4);
    EXPECT_TRUE(run.State().semisymbolicRequests.empty());
    EXPECT_NE(run.Listing().find("?Warning: Evaluation of transfer function 'F' failed, expression '"),
              std::string::npos);

    // Setting the state by hand takes the place of a PZ run, so the commands refused above are
    // accepted when they are repeated, beginning with the section start.
    for (DbEntityEntry& entry : run.Database().EntityEntries())
        entry.state = 2;
    run.Execute(2, 5);
    ASSERT_EQ(run.State().semisymbolicRequests.size(), 2u);
    EXPECT_EQ(run.State().semisymbolicRequests[1].inputKind, skInputStep);
    ASSERT_EQ(run.State().responseRequests.size(), 1u);
    // F + H is one request that holds a pair of functions, not two requests.
    EXPECT_EQ(run.State().responseRequests[0].first, 0);
    EXPECT_EQ(run.State().responseRequests[0].second, 1);
    EXPECT_EQ(run.State().pointCount, 50);

    // A later TRA section without SYMB keeps the semisymbolic requests.
    run.Execute(5, 7);
    EXPECT_EQ(run.State().semisymbolicRequests.size(), 2u);
    EXPECT_EQ(run.State().responseRequests.size(), 1u);
    // The section start has put the count of 50 back to its default, and this PRINT gives none.
    EXPECT_EQ(run.State().pointCount, 501);

    // In *FRE a count given once stays for later PRINTs without one.
    run.Execute(7, 10);
    EXPECT_EQ(run.State().pointCount, 100);
    // Each PRINT replaces the list of the one before, so only DB.F is left.
    EXPECT_EQ(run.State().desired.size(), 1u);
}

// The using declarations take over the constructors and make SolutionFilePath callable from the
// test.
class PathController : public CCommunicator {
public:
    using CCommunicator::CCommunicator;
    using CCommunicator::SolutionFilePath;
};

TEST(RunController, SolutionFilesLieBesideTheProblem)
{
    Controller run("*TR;\nSAVE x;");
    ASSERT_TRUE(run.built);
    SolverOptions options;
    // The path is worked out from the problem behind the database, so the output and the channel
    // can be null.
    PathController paths(&options, nullptr, &run.Database(), nullptr);
    EXPECT_EQ(paths.SolutionFilePath("x.init"), "/tmp/models/x.init");
    run.Problem().system->path = "a.prb";
    // A problem path without a folder gives the current folder, written out as "./".
    EXPECT_EQ(paths.SolutionFilePath("x.init"), "./x.init");
}

}  // namespace
