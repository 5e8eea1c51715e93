// Both commands inside Octave, with the real solver, through a settings store
// and an installation of their own in a temporary folder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "matlab/tests/StoreTest.h"
#include "utils/Process.h"
#include "utils/tests/CapturedRun.h"
#include "utils/testsupport/FakeJobServer.h"
#include "utils/testsupport/FakeModelServer.h"

namespace {

// Tests copy this file into their temporary folder first, because the solver writes its listing,
// optimize.o, beside the problem.
const char* const OptimiseProblem = MORVEX_SOURCE_DIR "/examples/optimize.prb";

// The error norm at R = 1k: the output at 1 ms, 1 - e^-1, against its goal
// of 0.5, relative and squared.
const double NormAt1k = std::pow(2.0 * (1.0 - std::exp(-1.0)) - 1.0, 2.0);

// Each test runs a script in an Octave process of its own, which loads the built commands and
// reads settings from the temporary store. Results come back as text: the script prints
// "name=value" lines, Value picks the numbers out, and messages are searched for in the same
// output.
class OctaveBridges : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
#ifdef MORVEX_MEX_FOLDER
        // Without the built MEX files the name stays empty, and the tests are skipped just as they
        // are without Octave.
        m_octave = utils::FindProgramOnPath("octave-cli");
#endif
        if (m_octave.empty())
            GTEST_SKIP() << "octave-cli is not installed (Debian liboctave-dev)";
        // The least that counts as an installation: the default submodel folder and a solver
        // program, here a link to the one just built. Type 2 selects the local solver, which is
        // looked for as "solver" under the Runtime path.
        std::filesystem::create_directories(Path("install/submodels"));
        std::filesystem::create_symlink(MORVEX_SOLVER_PROGRAM, Path("install/solver"));
        SetText("Runtime", "Path", Path("install"));
        SetNumber("Settings\\Solver", "Type", 2);
    }

    void Write(const std::string& relative, const std::string& text)
    {
        // A name such as models/loopa.mod needs its folder before the stream can open it. Binary
        // mode writes the line ends as given.
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << text;
    }

    // Octave's standard output and error together, after the script ran in
    // the temporary folder.
    std::string RunOctave(const std::string& script)
    {
#ifdef MORVEX_MEX_FOLDER
        // addpath comes first so that the script finds qorOpt and qorStart. The -f below keeps the
        // user's startup files from changing the outcome.
        const std::string code = "addpath('" MORVEX_MEX_FOLDER "');\n" + script;
#else
        const std::string code = script;
#endif
        return RunCaptured({m_octave, "-q", "-f", "--no-history", "--eval", code}, Path("octave.log"), dir).output;
    }

    // The number printed after "name=" on a line of its own.
    static double Value(const std::string& output, const std::string& name)
    {
        // The leading newline keeps "count=" from matching inside "scalecount=". Scripts therefore
        // print a newline before each name, since a message of the commands may have left its line
        // open. The 2 added below skips that newline and the equals sign. A missing name gives NaN
        // as well, so tests that expect NaN also look for the reason in the output.
        const std::size_t at = output.find("\n" + name + "=");
        if (at == std::string::npos)
            return NAN;
        return std::stod(output.substr(at + name.size() + 2));
    }

    std::string m_octave;
};

}  // namespace

// One session from init to exit, then the same handle again after it was closed. The exact optimum
// is known: the output reaches 0.5 at 1 ms when R is 1000 / ln 2, about 1442.695.
TEST_F(OctaveBridges, OptimiserDrivesTheSolver)
{
    std::filesystem::copy_file(OptimiseProblem, Path("optimize.prb"));
    const std::string output = RunOctave(
        "h = qorOpt('init', 'optimize.prb');\n"
        "printf('\\nclass=%s\\n', class(h));\n"
        "printf('\\ninputs=%d\\noutputs=%d\\n', qorOpt('getInputCount', h), qorOpt('getOutputCount', h));\n"
        "s = qorOpt('getParameterScales', h); printf('\\nscales=%g\\nscalecount=%d\\n', s, numel(s));\n"
        "printf('\\nat1000=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "printf('\\nbest=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1442.695, 1));\n"
        "printf('\\nstepped=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1442.695 * (1 + 1e-9), 1));\n"
        "qorOpt('exit', h);\n"
        "printf('\\nafterexit=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "qorOpt('exit', 0);\n");
    EXPECT_NE(output.find("qorOpt: Loading optimize.prb into Morvex\n"), std::string::npos) << output;
    // The handle must stay a uint32, the class the argument reader takes without rounding.
    EXPECT_NE(output.find("\nclass=uint32\n"), std::string::npos) << output;
    EXPECT_EQ(Value(output, "inputs"), 1) << output;
    EXPECT_EQ(Value(output, "outputs"), 1) << output;
    EXPECT_EQ(Value(output, "scales"), 1) << output;
    EXPECT_EQ(Value(output, "scalecount"), 1) << output;
    // (2 * 0.632121 - 1)^2 is about 0.0698.
    EXPECT_NEAR(Value(output, "at1000"), NormAt1k, 1e-6) << output;
    // Not exactly 0, because the resistance is rounded and the solver integrates in steps.
    EXPECT_LT(Value(output, "best"), 1e-8) << output;
    // Six digits would send the same value twice and the gradient read 0.
    EXPECT_NE(Value(output, "stepped"), Value(output, "best")) << output;
    // A closed connection is refused, and so is Octave's own standard input.
    EXPECT_TRUE(std::isnan(Value(output, "afterexit"))) << output;
    // The channel number is left out of the search because it differs from run to run.
    EXPECT_NE(output.find("qorOpt: qorOptEvaluate: failed to attach to communication channel "), std::string::npos)
        << output;
    EXPECT_NE(output.find("qorOpt: qorOptExit: failed to attach to communication channel 0"), std::string::npos)
        << output;
    // The listing lies beside the problem, under its name with the extension .o.
    EXPECT_TRUE(std::filesystem::exists(Path("optimize.o")));
}

// An optimiser explores points the solver cannot run: each is a NaN with the
// reason, and the session goes on; a wrong number of parameters is refused.
TEST_F(OctaveBridges, AFailedEvaluationLeavesTheSessionToTheOptimiser)
{
    std::filesystem::copy_file(OptimiseProblem, Path("optimize.prb"));
    // A problem without OPTIMIZE: init succeeds, and the missing parameters show only when their
    // names are asked for.
    Write("plain.prb", "*:no optimiser goals\n*SYSTEM;\nR1 in = 1k;\nE1 in = 1;\n*TR;\nTR 0 1m;\nRUN;\n*END;\n");
    // A negative resistance makes the first evaluation fail. The good value is sent once after
    // that failure and once after the surplus call, to show that neither disturbs the session.
    const std::string output = RunOctave(
        "h = qorOpt('init', 'optimize.prb');\n"
        "printf('\\nfailed=%.17g\\n', qorOpt('evaluateErrorNorm', h, -5, 1));\n"
        "printf('\\nafter=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "printf('\\nsurplus=%.17g\\n', qorOpt('evaluateErrorNorm', h, [1000 2], 2));\n"
        "printf('\\nagain=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "qorOpt('exit', h);\n"
        "p = qorOpt('init', 'plain.prb');\n"
        "try, n = qorOpt('getInputCount', p); printf('\\ncount=%u\\n', n);\n"
        "catch e, printf('\\ncaught=%s\\n', e.message); end\n"
        "qorOpt('exit', p);\n");
    EXPECT_TRUE(std::isnan(Value(output, "failed"))) << output;
    EXPECT_NE(output.find("qorOpt: qorOptEvaluate: Floating-point overflow during LU decomposition\r\n"),
              std::string::npos)
        << output;
    EXPECT_NEAR(Value(output, "after"), NormAt1k, 1e-6) << output;
    EXPECT_TRUE(std::isnan(Value(output, "surplus"))) << output;
    EXPECT_NE(output.find("qorOpt: qorOptEvaluate: 2 parameters given, but the problem has 1\r\n"),
              std::string::npos)
        << output;
    // Equal to the last bit: the refused call must leave no trace in the solver's state.
    EXPECT_EQ(Value(output, "again"), Value(output, "after")) << output;
    // The input count is taken from the list of names, so the error tells of getParameterNames
    // although the script called getInputCount.
    EXPECT_NE(output.find("\ncaught=qorOpt: failed to execute command getParameterNames\n"), std::string::npos)
        << output;
    // The error leaves the try block before the printf, so a count here would mean that a failure
    // was returned as a value.
    EXPECT_EQ(output.find("\ncount="), std::string::npos) << output;
    // The surplus call set nothing.
    std::ifstream listing(Path("optimize.o"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    // Four calls make three evaluations: -5, 1000 and the last 1000. Had the surplus call reached
    // the solver, the last one would be number 4.
    EXPECT_NE(text.find("Setting parameters to 1000\nEvaluation #3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Evaluation #4"), std::string::npos) << text;
}

// A valid problem whose runs serve no optimiser: both commands say what it
// lacks and show the listing as the solver completed it.
TEST_F(OctaveBridges, AProblemWithoutOptimizeIsToldWhatItLacks)
{
    // Two equal resistors divide the source of 1 in half. The run itself is valid, so the listing
    // must hold a solution and no errors.
    Write("dc.prb", "*:static only\n*SYSTEM;\nE1 in = 1;\nR1 in, out = 1k;\nR2 out = 1k;\n"
                    "*TR;\nDC;\nPRINT V.out;\nRUN;\n*END;\n");
    // The same problem goes through both commands because they fail differently: qorStart raises
    // an error, while init prints the text and returns a handle that marks failure.
    const std::string output = RunOctave(
        "try, h = qorStart('L', 'dc.prb', 'local'); catch e, printf('\\ncaught=%s\\n', e.message); end\n"
        "h = qorOpt('init', 'dc.prb'); printf('\\nhandle=%u\\n', h);\n");
    const std::string head = "failed to establish connection with Morvex solver\n(the problem has no OPTIMIZE "
                             "command before a RUN). The output file follows:\n\n";
    // The text must appear twice, once for each command, so the second search starts just past the
    // first find. Both are asserted because substr would throw on npos.
    const std::size_t first = output.find(head);
    ASSERT_NE(first, std::string::npos) << output;
    const std::size_t second = output.find(head, first + 1);
    ASSERT_NE(second, std::string::npos) << output;
    // That wording belongs to a problem with errors in it; this one has none.
    EXPECT_EQ(output.find("probably error in input file"), std::string::npos) << output;
    // Each listing is whole: the echo, the static solution V.out = 0.5 and the counts.
    for (const std::size_t at : {first, second}) {
        const std::string listing = output.substr(at + head.size());
        EXPECT_EQ(listing.find("Program MORVEX started on "), 0u) << listing;
        EXPECT_NE(listing.find("\n *:static only\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find(" 5.000000e-001"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Number of errors: 0, Number of warnings: 0\n"), std::string::npos) << listing;
    }
    EXPECT_NE(output.find("\ncaught=qorStart: failed to establish connection with Morvex solver\n"), std::string::npos)
        << output;
    // The largest uint32, -1 when read as signed, is what init returns on failure.
    EXPECT_EQ(Value(output, "handle"), 4294967295.0) << output;
}

// A goal after the end of the run has no output: the optimiser gets NaN and
// the reason for every parameter value, never a norm of 0 that would stop it.
TEST_F(OctaveBridges, AGoalNoRunReachesGivesNaN)
{
    // The goal asks for the voltage at 10 ms, but the run ends at 5 ms.
    Write("late.prb", "*:RC stage\n*SYSTEM;\nR = 1k;\nE1 in = 1;\nR1 in, out = R;\nC1 out = 1u;\n"
                      "*TR;\nTR 0 5m;\nOPTIMIZE R / V.C1 (10m) = 0.5;\nRUN;\n*END;\n");
    // Two different resistances, since no parameter value can bring the goal into the run.
    const std::string output = RunOctave(
        "h = qorOpt('init', 'late.prb');\n"
        "printf('\\nat3k=%.17g\\n', qorOpt('evaluateErrorNorm', h, 3000, 1));\n"
        "printf('\\nat1k=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "qorOpt('exit', h);\n");
    EXPECT_TRUE(std::isnan(Value(output, "at3k"))) << output;
    EXPECT_TRUE(std::isnan(Value(output, "at1k"))) << output;
    EXPECT_NE(output.find("qorOpt: qorOptEvaluate: The OPTIMIZE goal V.C1 = 0.5 at 0.01 s is not reached: it lies "
                          "after the end of the run, 0.005 s; the error norm is undefined\r\n"),
              std::string::npos)
        << output;
}

// A parameter may be called "error": the list of its name is no refusal.
TEST_F(OctaveBridges, AParameterNamedErrorIsOptimised)
{
    // The solver's reply to a request for names is then the word "error" itself, which must not be
    // taken for a failed command.
    Write("named.prb",
          "*:RC stage\n*SYSTEM;\nerror = 1k;\nE1 in = 1;\nR1 in, out = error;\nC1 out = 1u;\n"
          "*TR;\nTR 0 5m;\nPRINT (11) V.C1;\nOPTIMIZE error / V.C1 (1m) = 0.5;\nRUN;\n*END;\n");
    const std::string output = RunOctave(
        "h = qorOpt('init', 'named.prb');\n"
        "printf('\\nnorm=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "qorOpt('exit', h);\n");
    // 1k and 1u give the same time constant of 1 ms, and the goal is 0.5 at 1 ms again, so the
    // norm is the one of the example problem.
    EXPECT_NEAR(Value(output, "norm"), NormAt1k, 1e-6) << output;
}

TEST_F(OctaveBridges, StartEmbedsSubmodelsAndNamesTheInterface)
{
    // The submodel lies outside the installation, so it is found only through the folder that
    // follows the semicolon in the second argument.
    std::filesystem::create_directories(Path("models"));
    std::filesystem::copy_file(MORVEX_SOURCE_DIR "/examples/rcstage.mod", Path("models/rcstage.mod"));
    // The two quoted texts of the interface line come back as inNames and outNames, and the comma
    // in the second one separates two outputs. OPTIMIZE has one parameter and two goals to match.
    Write("p.prb",
          "*:RC stage from a submodel file, tuned by an optimiser\n"
          ":: MATLAB interface spec 'Rs' 'V.C1 at 1m,V.C1 at 2m'\n"
          "*SYSTEM;\nRs = 1k;\nE1 in = 1;\nX1 > @rcstage in, out / Rs, 1u;\nC1 out = 1u;\n\n"
          "*TR;\nTR 0 5m;\nPRINT (11) V.C1;\nOPTIMIZE Rs / V.C1 (1m) = 0.3, V.C1 (2m) = 0.4;\nRUN;\n*END;\n");
    // The handle comes from qorStart and is used by qorOpt: two separate MEX files in one process
    // share the open connection by its number.
    const std::string output = RunOctave(
        "[h, nIn, inNames, nOut, outNames] = qorStart('L', 'p.prb;" + Path("models") + "', 'local');\n"
        "printf('\\nnin=%d\\nnout=%d\\n', nIn, nOut); printf('\\nnames=%s|%s\\n', inNames, outNames);\n"
        "printf('\\ncounts=%d\\n', 10 * qorOpt('getInputCount', h) + qorOpt('getOutputCount', h));\n"
        "printf('\\nnorm=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "qorOpt('exit', h);\n");
    EXPECT_EQ(Value(output, "nin"), 1) << output;
    EXPECT_EQ(Value(output, "nout"), 2) << output;
    EXPECT_NE(output.find("\nnames=Rs|V.C1 at 1m,V.C1 at 2m\n"), std::string::npos) << output;
    // 10 * 1 input + 2 outputs. The solver's own counts agree with those qorStart returned.
    EXPECT_EQ(Value(output, "counts"), 12) << output;
    // A loose bound: at 1000 the goals are clearly missed, and a norm near 0 would mean that they
    // were not evaluated.
    EXPECT_GT(Value(output, "norm"), 0.1) << output;
    EXPECT_TRUE(std::filesystem::exists(Path("p.o")));
}

// Each failing call has its own try, so that one Octave process covers them all. The cases run
// from a syntax error in the problem to arguments refused before a solver is involved.
TEST_F(OctaveBridges, FailuresReachOctaveAsItsErrors)
{
    Write("bad.prb", "*:broken\n*SYSTEM;\nR1 a, b = ;\n*TR;\nTR 0 1m;\nRUN;\n*END;\n");
    // loopa uses loopb, which uses loopa again. Embedding must notice the circle and name the
    // submodel instead of expanding without end.
    Write("loop.prb", "*SYSTEM;\nX1 > @loopa a;\n");
    Write("models/loopa.mod", "LOOPA x;\nX > @loopb x;\n");
    Write("models/loopb.mod", "LOOPB x;\nX > @loopa x;\n");
    const std::string output = RunOctave(
        "try, h = qorStart('L', 'bad.prb', 'local'); catch e, printf('\\ncaught=%s\\n', e.message); end\n"
        "try, h = qorStart('L', 'loop.prb;" + Path("models") + "', 'local'); catch e, printf('\\ncaught=%s\\n', e.message); end\n"
        "try, qorOpt(); catch e, printf('\\ncaught=%s\\n', e.message); end\n"
        "try, n = qorOpt('getInputCount', Inf); catch e, printf('\\ncaught=%s\\n', e.message); end\n"
        "try, n = qorOpt('evaluateErrorNorm', 0, sparse([0 1500]), 2);\n"
        "catch e, printf('\\ncaught=%s\\n', e.message); end\n"
        "h = qorOpt('init', 'bad.prb'); printf('\\nhandle=%u\\n', h);\n");
    EXPECT_NE(output.find("failed to establish connection with Morvex solver\n(probably error in input file). "
                          "The output file follows:\n\n"),
              std::string::npos)
        << output;
    // The faulty line is part of the listing, so the user sees where the input is wrong.
    EXPECT_NE(output.find("R1 a, b = ;"), std::string::npos) << "the listing is shown\n" << output;
    EXPECT_NE(output.find("\ncaught=qorStart: failed to establish connection with Morvex solver\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("\ncaught=qorStart: submodel 'loopa' refers to itself\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\ncaught=qorOpt: invalid arguments; try HELP qorOpt\n"), std::string::npos) << output;
    // This is for the Inf given as handle: it is refused as a number, before it could be used as a
    // channel.
    EXPECT_NE(output.find("\ncaught=qorOpt: 2nd argument must be a 1x1 matrix with 32bit unsigned integer\n"),
              std::string::npos)
        << output;
    // A sparse row keeps only its non-zero elements.
    EXPECT_NE(output.find("\ncaught=qorOpt: 3nd argument must be a noncomplex double vector of size 2\n"),
              std::string::npos)
        << output;
    // init does not raise an error for a bad problem, so the script reaches the printf and shows
    // the failure value.
    EXPECT_EQ(Value(output, "handle"), 4294967295.0) << output;
    EXPECT_EQ(output.find("ignoring const execution_exception"), std::string::npos) << output;
}

// Problem and submodel come from a modelling server and the solver runs behind a service, both
// played by fakes inside the test process. The first qorStart succeeds and the second one fails at
// the login.
TEST_F(OctaveBridges, ServerProblemOnTheRemoteSolver)
{
    std::ifstream stage(MORVEX_SOURCE_DIR "/examples/rcstage.mod", std::ios::binary);
    const std::string submodel((std::istreambuf_iterator<char>(stage)), std::istreambuf_iterator<char>());
    // The problem asks for @RCstage, while the server holds rcstage.mod: the name is put into
    // lower case before it is requested.
    const std::string document =
        "schematic\ntext\n"
        "*:RC stage from the modelling server\n"
        ":: MATLAB interface spec 'Rs' 'V.C1 at 1m,V.C1 at 2m'\n"
        "*SYSTEM;\nRs = 1k;\nE1 in = 1;\nX1 > @RCstage in, out / Rs, 1u;\nC1 out = 1u;\n\n"
        "*TR;\nTR 0 5m;\nPRINT (11) V.C1;\nOPTIMIZE Rs / V.C1 (1m) = 0.3, V.C1 (2m) = 0.4;\nRUN;\n*END;\n";
    qor_testsupport::CFakeModelServer server("u", "s3cr3tPw", {{"rc.sch", document}, {"rcstage.mod", submodel}});
    qor_testsupport::CFakeSolverService service(MORVEX_SOLVER_PROGRAM);
    // The second argument holds user, password and problem name, separated by semicolons. The name
    // "rc" is given without its extension and is requested as rc.sch. The addresses of the solver
    // service and the modelling server follow.
    const std::string output = RunOctave(
        "[h, nIn, inNames, nOut, outNames] = qorStart('R', 'u;s3cr3tPw;rc', '" + service.GetAddress() + "', '" +
        server.GetAddress() + "');\n"
        "printf('\\nnin=%d\\nnout=%d\\n', nIn, nOut);\n"
        "printf('\\ncounts=%d\\n', 10 * qorOpt('getInputCount', h) + qorOpt('getOutputCount', h));\n"
        "printf('\\nnorm=%.17g\\n', qorOpt('evaluateErrorNorm', h, 1000, 1));\n"
        "qorOpt('exit', h);\n"
        "try, h2 = qorStart('R', 'u;Wr0ngPw;rc', '" + service.GetAddress() + "', '" + server.GetAddress() +
        "'); catch e, printf('\\ncaught=%s\\n', e.message); end\n");
    EXPECT_EQ(Value(output, "nin"), 1) << output;
    EXPECT_EQ(Value(output, "nout"), 2) << output;
    EXPECT_EQ(Value(output, "counts"), 12) << output;
    EXPECT_GT(Value(output, "norm"), 0.1) << output;
    EXPECT_NE(output.find("\ncaught=qorStart: failed to connect to Zorvel server using 'u'\n(probably wrong "
                          "authorisation)\n"),
              std::string::npos)
        << output;
    // Neither password may appear in the output, whether the login worked or was refused. The
    // error names the user alone.
    EXPECT_EQ(output.find("s3cr3tPw"), std::string::npos) << output;
    EXPECT_EQ(output.find("Wr0ngPw"), std::string::npos) << output;
    // The problem is loaded first, as it tells which submodel is needed. The refused login adds
    // nothing to the list.
    EXPECT_EQ(server.GetLoads(), (std::vector<std::string>{"rc.sch", "rcstage.mod"}));
    // Two connections to the modelling server, the accepted and the refused one, and one to the
    // solver service must end. Closing may lag behind Octave's exit, hence the wait.
    EXPECT_TRUE(server.WaitForClosed(2, 30000));
    EXPECT_TRUE(service.WaitForClosed(1, 30000));
}
