/*
 * Checks how LOAD and SAVE move the solved variables of a problem to and from text files, and how
 * file names get their extension. The fixture works inside the test process: Build() parses a
 * small circuit with the statements under test, controller->Run() carries them out in order, and
 * Value(), Listing() and the files on disk show the result. Build() has to come before these, and
 * a file to be loaded must exist before Run(). Refused or unreadable files must be reported in the
 * listing without ending the run.
 */
#include "solver/app/InitialConditionsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/Parser.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "utils/FileUtils.h"
#include "utils/tests/FifoBound.h"
#include "utils/tests/TempFolderTest.h"

using namespace qor_solver;

namespace {

// Solved variables: the nodes in, a, averyveryverylongnodename and the
// through variables of E1 and L1; k is a parameter.
const std::string kInitialModel = R"(*:initial conditions fixture
*SYSTEM;
E1 in = 1;
R1 in, a = 1k;
L1 a, averyveryverylongnodename = 1m;
C1 averyveryverylongnodename = 1u;
k = 2;
)";

class InitFileTest : public TempFolderTest {
protected:
    // Parses and builds the problem in the test's folder; sections follow the system.
    void Build(const std::string& sections)
    {
        // The text is parsed from memory and p.prb serves only as its name; the tests look for
        // saved and loaded files in the same folder. The line break before *END lets sections stop
        // without one.
        problem = ParseProblemText(kInitialModel + sections + "\n*END;\n", Path("p.prb").c_str());
        // Any message from the parser counts as a failure, so a typing slip in a test's statements
        // cannot pass for solver behaviour.
        for (const MessageRecord& message : problem->system->messages)
            ADD_FAILURE() << "line " << message.position.line << ": " << message.text;
        output = std::make_unique<COutput>(stream, false);
        database = std::make_unique<CSolverDatabase>(output.get(), problem);
        ASSERT_TRUE(database->Build()) << stream.str();
        // The controller gets plain pointers to the objects made above, which therefore have to
        // outlive it.
        controller = std::make_unique<CCommunicator>(&options, output.get(), database.get(), nullptr);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of Build(), users before what they point to; the problem
        // goes last because the database was built on it.
        controller.reset();
        database.reset();
        output.reset();
        // Still null if a test stops before Build(), as when the pipe below cannot be made.
        if (problem)
            problem->SafeDelete();
        TempFolderTest::TearDown();
    }

    // Replaces earlier contents and closes the file at once, so one name can serve several runs.
    void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }
    double Value(const std::string& name)
    {
        // Solved variables are counted from 0 but references from 1, hence k + 1 for the name and
        // k for the value.
        for (int k = 0; k < database->GetSolvedVariableCount(); ++k)
            if (database->GetReferenceName({ikVariable, k + 1}) == name)
                return database->GetSolvedVariable(k).value;
        // The failure recorded here is what reveals a wrong name, since -1 can also be a real
        // value, as for I.E1 below.
        ADD_FAILURE() << "no solved variable " << name;
        return -1;
    }
    std::string Listing()
    {
        output->WriteText("");
        return stream.str();
    }

    // Not held by a smart pointer: TearDown() releases it through SafeDelete().
    CProblemInfo* problem = nullptr;
    std::ostringstream stream;
    std::unique_ptr<COutput> output;
    std::unique_ptr<CSolverDatabase> database;
    SolverOptions options;
    std::unique_ptr<CCommunicator> controller;
};

}  // namespace

TEST(InitFileName, AppendsTheExtensionOnlyWhenThereIsNone)
{
    // The dot in /p.d/x belongs to the folder and the one that starts ./x.init to the path, so
    // neither counts as an extension.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"x", "x.init"},
        {"/p/x", "/p/x.init"},
        {"/p/x.dat", "/p/x.dat"},
        {"/p.d/x", "/p.d/x.init"},
        {"./x.init", "./x.init"},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(MakeInitFileName(path), expected) << path;
}

TEST_F(InitFileTest, SaveWritesHeaderAndPaddedSixDigitValues)
{
    // No analysis is asked for, so the values saved are those INIT has just set. The two SAVE
    // names cover a missing and a given extension.
    Build("*TR;\nINIT in = 3.14159265, a = 1.5, averyveryverylongnodename = 0.001;\nSAVE s;\nSAVE t.dat;");
    controller->Run();
    // The second line repeats the title from the model's first line. The five equations are three
    // nodes and the currents of E1 and L1.
    std::string expected = ": Initial conditions file for problem\n:  initial conditions fixture\n"
                           ": Number of equations: 5\n";
    // PadRight fills short names up to 20 characters and substr cuts longer ones: the 25
    // characters of averyveryverylongnodename become averyveryverylongnod.
    for (int k = 0; k < database->GetSolvedVariableCount(); ++k)
        expected += utils::PadRight(database->GetReferenceName({ikVariable, k + 1}), 20).substr(0, 20) + " " +
                    utils::ToString(database->GetSolvedVariable(k).value) + "\n";
    EXPECT_EQ(utils::ReadWholeFile(Path("s.init")), expected);
    EXPECT_EQ(utils::ReadWholeFile(Path("t.dat")), expected);
    // The lines of the values set above, as the file shows them.
    EXPECT_NE(expected.find("\nin                   3.14159\n"), std::string::npos) << expected;
    // Written out by hand, because the expected text above comes from helper functions and would
    // follow a change in their format.
    EXPECT_NE(expected.find("\na                    1.5\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("\naveryveryverylongnod 0.001\n"), std::string::npos) << expected;
}

TEST_F(InitFileTest, LoadSetsTheNamedSolvedVariablesUpToTheFirstBadPair)
{
    struct Row {
        std::string text;
        double in, a, longNode;
    };
    // In the second row "=" stands where a number is due: in keeps the 5 read before it, and a and
    // the long node stay 0. The fourth row ends with a name that has no number, which changes
    // nothing.
    const std::vector<Row> rows = {
        {": hand written\nin -2\na +1e-3\n", -2, 0.001, 0},
        {"in 5\na = 4\naveryveryverylongnodename 7\n", 5, 0, 0},
        // Unknown names and names of other things are skipped; a cut name no
        // longer resolves.
        {"zz 5\nk 9\nR1 3\naveryveryverylongnod 8\na 1\n", 0, 1, 0},
        {"averyveryverylongnodename 6 in", 0, 0, 6},
        {"", 0, 0, 0},
    };
    Build("*TR;\nLOAD f;");
    for (const Row& row : rows) {
        // Without this, values of the row before would remain, such as the 5 of in where the third
        // row expects 0.
        controller->ResetSolvedVariables();
        Write("f.init", row.text);
        controller->Run();
        EXPECT_EQ(Value("in"), row.in) << row.text;
        EXPECT_EQ(Value("a"), row.a) << row.text;
        EXPECT_EQ(Value("averyveryverylongnodename"), row.longNode) << row.text;
    }
    // The third row offers k the value 9; as a parameter it must keep the 2 of the model.
    EXPECT_EQ(database->GetParameterValue(database->FindParameter(problem->system->ResolveVariable(
                  "k", CMorvexParser::AllVisible, {}, nullptr), 0)),
              2.0);
    // Reading stops at a bad pair without a message; only a file that cannot be read is reported
    // as failed.
    EXPECT_EQ(Listing().find("Failed"), std::string::npos) << Listing();
}

TEST_F(InitFileTest, ThroughVariablesOfClassZElementsAreInitialisable)
{
    Build("*TR;\nLOAD f;");
    // E1 and L1 have their currents among the solved variables. I.R1 and V.C1 are not solved for
    // and are skipped, so the node of C1 stays at 0 rather than 3.
    Write("f.init", "I.L1 0.25\nI.E1 -1\nI.R1 4\nV.C1 3\n");
    controller->Run();
    EXPECT_EQ(Value("I.L1"), 0.25);
    EXPECT_EQ(Value("I.E1"), -1);
    EXPECT_EQ(Value("averyveryverylongnodename"), 0);
}

TEST_F(InitFileTest, SaveThenLoadRestoresTheSolution)
{
    // RESET clears the values between SAVE and LOAD; otherwise the checks would see what INIT had
    // set and pass without the file.
    Build("*TR;\nINIT in = 1.25, a = -7e-5, I.L1 = 12345.6;\nSAVE keep;\nRESET;\nLOAD keep;");
    controller->Run();
    EXPECT_EQ(Value("in"), 1.25);
    // Six significant digits and the scanner's own number reading.
    EXPECT_DOUBLE_EQ(Value("a"), -7e-5);
    // 12345.6 has exactly the six digits that the file keeps, so nothing is lost on the way.
    EXPECT_DOUBLE_EQ(Value("I.L1"), 12345.6);
}

TEST_F(InitFileTest, FailuresAreListedAndTheRunGoesOn)
{
    Build("*TR;\nLOAD missing;\nSAVE out;\nINIT a = 2;");
    // The folder can still be read and entered, but no file can be created in it, so SAVE has to
    // fail. The rights are given back after the run so that the folder can be cleared.
    ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
    controller->Run();
    ::chmod(dir.c_str(), 0700);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("Failed to load the last solution"), std::string::npos) << listing;
    EXPECT_NE(listing.find(Path("missing.init")), std::string::npos) << listing;
    // Root is not bound by the folder's permissions, so its SAVE succeeds and there is no message
    // to look for.
    if (::geteuid() != 0) {
        EXPECT_NE(listing.find("Failed to save the last solution"), std::string::npos) << listing;
    }
    // INIT stands after both failing statements, so its value shows that they did not end the run.
    EXPECT_EQ(Value("a"), 2.0);
}

// A pipe would hold LOAD and SAVE for ever and a huge file would be read
// whole: both are refused with the file's reason, and the run goes on.
TEST_F(InitFileTest, PipesAndHugeFilesAreRefusedAndTheRunGoesOn)
{
    ASSERT_EQ(::mkfifo(Path("pipe.init").c_str(), 0600), 0);
    std::ofstream(Path("huge.init")) << "in 5\n";
    // One byte above the limit, 67108865 in all. Extending the file this way writes no data, and
    // its start remains a valid pair.
    ASSERT_EQ(::truncate(Path("huge.init").c_str(), (off_t{64} << 20) + 1), 0);
    Build("*TR;\nLOAD pipe;\nSAVE pipe;\nLOAD huge;\nINIT a = 2;");
    EXPECT_TRUE(EndsBesidePipe(Path("pipe.init"), [&] { controller->Run(); }));
    const std::string listing = Listing();
    for (const std::string& expected :
         {"Failed to load the last solution\nfailed to open file\n" + Path("pipe.init") + "\nnot a regular file",
          "Failed to save the last solution\nfailed to create file\n" + Path("pipe.init") + "\nnot a regular file",
          "Failed to load the last solution\nfailed to open file\n" + Path("huge.init") + "\nlarger than 64 MiB"})
        EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
    // Had any of the huge file been used, its first line would have made this 5.
    EXPECT_EQ(Value("in"), 0.0);
    EXPECT_EQ(Value("a"), 2.0);
}
