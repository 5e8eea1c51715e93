/*
 * Checks how the solver host finds submodel, catalogue and function files on disk and hands them
 * to the parser. The fixture writes small files below a temporary folder, and the tests compare
 * the path the host picked, relative to that folder. The search starts in the folder of the
 * referring file and goes on through the model folders in the order given to the constructor. The
 * last tests go through the parsing services, first directly and then from a problem text with the
 * host installed.
 */
#include "language/SolverHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/Parser.h"
#include "utils/tests/TempFolderTest.h"

namespace solver_host_tests {
using namespace qor_solver;

namespace {

// The header names the submodel AMP, in line with the file name amp.mod that most tests give it;
// it has two pins and one parameter.
const char* const kAmp = ":: amplifier\nAMP in, out / K = 2;\nR1 in, out = K;\nEO@;\n";

class SolverHostTest : public TempFolderTest {
protected:
    void Write(const std::string& relative, const std::string& text = kAmp)
    {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the host looks for it.
        std::ofstream(path) << text;
    }

    // The path of the device the host reads, relative to the test folder.
    std::string Found(const CSolverHost& host, const char* extension, const std::string& name,
                      const std::string& referring)
    {
        const auto device = host.ReadReferencedFile(extension, name, Path(referring));
        if (!device)
            return "";
        // Cuts off the test folder and the separator after it: with dir "/t" and the name
        // "/t/p/amp.mod" the result is "p/amp.mod". This relies on the host returning names that
        // start with the folder as it was passed in.
        return device->GetName().substr(dir.size() + 1);
    }
};

TEST(SolverHostFolders, SplitsTheModelsOption)
{
    // An empty entry between separators means the current folder. Quotes keep a semicolon inside
    // one entry, and backslashes come out as slashes. A wholly empty option is different from an
    // empty entry: it gives no folders.
    EXPECT_EQ(SplitModelFolders("a;;b"), (std::vector<std::string>{"a", ".", "b"}));
    EXPECT_EQ(SplitModelFolders("\"x;y\";c:\\models\\lib"), (std::vector<std::string>{"x;y", "c:/models/lib"}));
    EXPECT_EQ(SplitModelFolders("."), (std::vector<std::string>{"."}));
    EXPECT_TRUE(SplitModelFolders("").empty());
}

TEST_F(SolverHostTest, SearchesReferringFolderThenModelFoldersInOrder)
{
    Write("m1/other.mod");
    Write("m2/z/amp.mod");
    Write("m2/sub/amp.mod");
    Write("m3/amp.mod");
    CSolverHost host({Path("m1"), Path("m2"), Path("m3")});
    // Sub-folders of the second model folder, in sorted order, before the third folder.
    EXPECT_EQ(Found(host, "mod", "Amp", "problem"), "m2/sub/amp.mod");

    // The referring file's folder wins.
    Write("problem/amp.mod");
    EXPECT_EQ(Found(host, "mod", "Amp", "problem"), "problem/amp.mod");
    EXPECT_EQ(Found(host, "cat", "Amp", "problem"), "");
}

TEST_F(SolverHostTest, MatchesFileNamesIgnoringCase)
{
    Write("p/Lib/AMP.MOD");
    // This name and the next differ in case alone, so the test needs a file system that keeps them
    // as two files.
    Write("q/amp.mod");
    Write("q/Amp.mod");
    CSolverHost host({});
    EXPECT_EQ(Found(host, "mod", "amp", "p"), "p/Lib/AMP.MOD");
    // An exact spelling is preferred to one differing in case.
    EXPECT_EQ(Found(host, "mod", "AMP", "q"), "q/amp.mod");
    // "\" in a name separates folders; each part matches ignoring case.
    EXPECT_EQ(Found(host, "mod", "lib\\Amp", "p"), "p/Lib/AMP.MOD");
    // A folder part that matches nothing ends in no result; the search does not drop it and fall
    // back to p/Lib/AMP.MOD.
    EXPECT_EQ(Found(host, "mod", "nolib\\Amp", "p"), "");
}

TEST_F(SolverHostTest, DoesNotFollowFolderLinksOrReadFolders)
{
    Write("elsewhere/amp.mod");
    std::filesystem::create_directories(Path("p"));
    std::filesystem::create_directory_symlink(Path("elsewhere"), Path("p/link"));
    // A folder bearing the wanted file name must be passed over too, so both places end without a
    // result.
    std::filesystem::create_directories(Path("q/amp.mod"));
    CSolverHost host({Path("q")});
    EXPECT_EQ(Found(host, "mod", "amp", "p"), "");
}

TEST_F(SolverHostTest, ServicesParseWhatTheyFind)
{
    Write("p/amp.mod");
    Write("lib/parts.cat", "BC547B  BF = 290, IS = 7f;\n");
    CSolverHost host({Path("lib")});

    CSystemInfo* system = host.FindSubmodelInfo("Amp", Path("p"), 1);
    ASSERT_NE(system, nullptr);
    // The caller receives one reference of its own and gives it back with Release, as for the
    // catalogue below.
    EXPECT_EQ(system->GetRefCount(), 1);
    EXPECT_EQ(system->GetPath(), Path("p/amp.mod"));
    EXPECT_EQ(system->GetErrorCount(), 0);
    system->Release();

    CCatalog* catalog = host.FindCatalog("PARTS", Path("p"), 1);
    ASSERT_NE(catalog, nullptr);
    catalog->Release();
    EXPECT_EQ(host.FindCatalog("missing", Path("p"), 1), nullptr);
    EXPECT_EQ(host.LoadFunctionInfo("missing", Path("p"), 1), nullptr);
    EXPECT_EQ(host.FindSubmodelInfo("missing", Path("p"), 1), nullptr);
}

TEST_F(SolverHostTest, ProblemReachesSubmodelThroughInstalledHost)
{
    Write("lib/deep/amp.mod");
    CSolverHost host({Path("lib")});
    CParserHostScope scope(&host);
    // The problem text comes from memory and its path is never written to disk; the path serves as
    // the referring location. The submodel is then found two levels down in the model folder.
    CProblemInfo* problem =
        ParseProblemText("*SYSTEM;\nE1 a = 1;\nX1 > @AMP a, b;\n*END;\n", Path("prb/problem.prb").c_str());
    EXPECT_EQ(problem->system->GetErrorCount(), 0);
    EXPECT_EQ(problem->system->instances.size(), 1u);
    problem->SafeDelete();
}

}  // namespace

}  // namespace solver_host_tests
