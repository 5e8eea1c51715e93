// qorStart's problem preparation: submodels embedded from the model folders,
// the interface line, and the command's own argument checks.

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "matlab/StartCommand.h"
#include "matlab/tests/FakeArrays.h"
#include "matlab/tests/StoreTest.h"

using namespace qor_mex;
using qor_mex::testing::FakeArray;
using qor_mex::testing::RecordingConsole;
using qor_mex::testing::Views;

namespace {

// Gives each test a console and helpers that write model files below StoreTest's Path and expand a
// problem text against them.
class Embedding : public StoreTest {
protected:
    // Makes the parent folders first, so a test can name a file several folders deep. Binary mode
    // matters: the tests compare line ends such as "\r\n" and "\n\r" byte for byte. The stream is
    // a temporary and closes at the end of its statement, so the file is complete before an
    // expansion reads it.
    void Write(const std::string& relative, const std::string& text)
    {
        const std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // An empty list stands for the single folder "models". The utilities and the index are made
    // anew for each call, after the test has written its files; two calls share no object but the
    // console.
    std::string Include(const std::string& text, std::vector<std::string> folders = {})
    {
        if (folders.empty())
            folders = {Path("models")};
        CMorvexUtils utilities(console);
        CModelIndex index(folders);
        return utilities.IncludeMacros(text, false, index);
    }

    // Turns the failure into text, so that a test compares one string. When nothing is thrown it
    // returns "(no error)", which differs from every message expected here. An exception that is
    // not a std::runtime_error passes through and fails the test.
    std::string ErrorOf(const std::string& text, std::vector<std::string> folders = {})
    {
        try {
            Include(text, std::move(folders));
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "(no error)";
    }

    RecordingConsole console;
};

}  // namespace

// R1 is referenced twice but embedded once, and definitions stand in the order of first reference.
// A definition is "defmac ", the file's text and one more newline, so a file that ends in a
// newline leaves a blank line. @C2 also shows that c2.mod is found in a subfolder and in another
// case.
TEST_F(Embedding, EachReferenceOnceAfterTheSystemLine)
{
    Write("models/R1.mod", "R1 a, b;\nR a, b = 1k;\n");
    Write("models/sub/c2.mod", "C2 a, b;\nC a, b = 1u;\n");
    EXPECT_EQ(Include("*:t\r\n*system;\r\nX1 1, 0 = @R1;\nX2 1, 0 = @R1;\nX3 1, 0 = @C2;\n*END;\n"),
              "*:t\r\n*system;\r\n"
              "defmac R1 a, b;\nR a, b = 1k;\n\n"
              "defmac C2 a, b;\nC a, b = 1u;\n\n"
              "X1 1, 0 = @R1;\nX2 1, 0 = @R1;\nX3 1, 0 = @C2;\n*END;\n");
    // Nothing referenced: the text stays as it is, without a system line too.
    EXPECT_EQ(Include("no system @ here, @_x, @ R1\n"), "no system @ here, @_x, @ R1\n");
}

// The insertion point is behind the first semicolon and the line end that follows it, here the odd
// pair "\n\r". OUTER's text is therefore cut in two, with INNER's definition ahead of the line
// that uses it. After "*SYSTEM;" there is no line end to pass, so the definition follows at once.
TEST_F(Embedding, NestedReferencesGoAfterTheSubmodelsFirstSemicolon)
{
    Write("models/outer.mod", "OUTER a, b;\n\rX a, b = @inner;\n");
    Write("models/inner.mod", "INNER a, b;R a, b = 1;\n");
    EXPECT_EQ(Include("*SYSTEM;Y 1, 0 = @outer;"),
              "*SYSTEM;defmac OUTER a, b;\n\rdefmac INNER a, b;R a, b = 1;\n\nX a, b = @inner;\n\nY 1, 0 = @outer;");
}

// The order of the folders decides, not depth or case: @LAMP takes first/deep/er/Lamp.MOD although
// second/lamp.mod lies nearer the top, and @Pump takes the file of "second" before that of
// "third". The empty folder name at the head of the list must do no harm.
TEST_F(Embedding, FilesAreFoundIgnoringCaseInTheFirstFolderThatHasThem)
{
    Write("first/deep/er/Lamp.MOD", "LAMP a;first\n");
    Write("second/lamp.mod", "LAMP a;second\n");
    Write("second/pump.mod", "PUMP a;second\n");
    Write("third/pump.mod", "PUMP a;third\n");
    const std::string result = Include("*SYSTEM;\n@LAMP @Pump", {"", Path("first"), Path("second"), Path("third")});
    EXPECT_NE(result.find("LAMP a;first"), std::string::npos);
    EXPECT_NE(result.find("PUMP a;second"), std::string::npos);
}

// The link leads to a folder that does hold hidden.mod, so following it would make the search
// succeed. The error then shows that links are passed over, not that the file is absent.
TEST_F(Embedding, FolderLinksAreNotFollowed)
{
    Write("elsewhere/hidden.mod", "HIDDEN a;\n");
    std::filesystem::create_directories(Path("models"));
    std::filesystem::create_directory_symlink(Path("elsewhere"), Path("models/link"));
    EXPECT_EQ(ErrorOf("*SYSTEM;\n@hidden"),
              "failed to find model 'hidden'\nModel path is:\n" + Path("models"));
}

// A and B refer to each other, and self.mod to itself. plain.mod has a reference but no semicolon,
// so there is no place for the nested definition. The folder dir.mod has a model's name without
// being a file; no text refers to it, it just has to leave the other lookups undisturbed.
TEST_F(Embedding, Failures)
{
    Write("models/A.mod", "A x;\nB1 x = @B;\n");
    Write("models/B.mod", "B x;\nA1 x = @A;\n");
    Write("models/self.mod", "SELF x;\nS x = @self;\n");
    Write("models/plain.mod", "no semicolon, @nothing2\n");
    Write("models/nothing2.mod", "N;\n");
    ::mkdir(Path("models/dir.mod").c_str(), 0700);
    struct Case {
        std::string text;
        std::vector<std::string> folders;
        std::string error;
    };
    // The first case lists a folder that this test never makes: it still appears in the message,
    // one folder to a line. A loop is named by the submodel where it closes, so A, B, A reports
    // 'A'. A submodel without a semicolon gives the same message as a problem text without a
    // system line.
    const std::vector<Case> cases{
        {"*SYSTEM;\n@missing", {Path("a"), Path("models")},
         "failed to find model 'missing'\nModel path is:\n" + Path("a") + "\n" + Path("models")},
        {"*SYSTEM;\n@A", {}, "submodel 'A' refers to itself"},
        {"*SYSTEM;\n@self", {}, "submodel 'self' refers to itself"},
        {"@nothing2", {}, "cannot find the beginning of *SYSTEM section"},
        {"*SYSTEM;\n@plain", {}, "cannot find the beginning of *SYSTEM section"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.text, c.folders), c.error) << c.text;
}

TEST_F(Embedding, DepthAndSizeAreBounded)
{
    // A chain of 300 submodels, each using the next.
    for (int i = 0; i < 300; ++i)
        Write("models/m" + std::to_string(i) + ".mod", "M x;@m" + std::to_string(i + 1) + "\n");
    // The last link refers to nothing, so the chain ends by itself and depth is the one thing that
    // can fail.
    Write("models/m300.mod", "M x;\n");
    // m0 to m255 fill the 256 levels, so m256 is the first one too deep.
    EXPECT_EQ(ErrorOf("*SYSTEM;\n@m0"), "submodel 'm256' nests deeper than 256 levels");
    // From m60 to m300 there are 241 levels, which is within the limit.
    EXPECT_NO_THROW(Include("*SYSTEM;\n@m60"));

    // Each level uses the one below twice: the text doubles at every level.
    for (int i = 0; i < 40; ++i)
        Write("models/d" + std::to_string(i) + ".mod",
              "D x;@d" + std::to_string(i + 1) + " @e" + std::to_string(i + 1) + "\n");
    // Each d uses the next d directly and once more through the next e, so d39 holds the text of
    // d40 twice, d38 four times, and so on. With 1000 characters in d40, 17 doublings give over
    // 131 million, past 64 MiB, while the nesting stays far below 256 levels.
    for (int i = 1; i <= 40; ++i)
        Write("models/e" + std::to_string(i) + ".mod", "E x;@d" + std::to_string(i) + "\n");
    Write("models/d40.mod", "D x; " + std::string(1000, 'x') + "\n");
    EXPECT_EQ(ErrorOf("*SYSTEM;\n@d0"), "the problem text with its submodels is longer than 64 MiB");
}

// References count once per text, not once overall: b and c already stand inside a's expansion,
// yet the outer text's own @b and @c get their definitions again, with everything nested in them.
TEST_F(Embedding, ASecondReferenceRepeatsTheFirstExpansion)
{
    Write("models/a.mod", "A x;B1 x = @b;\n");
    Write("models/b.mod", "B x;C1 x = @c;\n");
    Write("models/c.mod", "C x;\n");
    EXPECT_EQ(Include("*SYSTEM;@a @b @c"), "*SYSTEM;"
                                           "defmac A x;defmac B x;defmac C x;\n\nC1 x = @c;\n\nB1 x = @b;\n\n"
                                           "defmac B x;defmac C x;\n\nC1 x = @c;\n\n"
                                           "defmac C x;\n\n"
                                           "@a @b @c");
}

TEST_F(Embedding, DeepNestingKeepsNoTextPerLevel)
{
    constexpr int Levels = 40;
    for (int i = 0; i < Levels; ++i)
        Write("models/n" + std::to_string(i) + ".mod", "N x;@n" + std::to_string(i + 1) + "\n");
    // The 2 MiB sit in the innermost submodel, so the text of every level contains them. Keeping a
    // copy for each of the 40 levels would hold about 80 MiB, against a limit of roughly 8 MiB
    // below.
    Write("models/n" + std::to_string(Levels) + ".mod", "N x;" + std::string(std::size_t{2} << 20, 'x') + "\n");
    // glibc counts blocks it maps separately in hblkhd and not in uordblks. Large strings can be
    // mapped that way, so both numbers are needed.
    const auto inUse = [] {
        const struct mallinfo2 heap = ::mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    CMorvexUtils utilities(console);
    CModelIndex index({Path("models")});
    // Taken after the utilities and the index are built, so the difference covers the expansion
    // alone.
    const std::size_t before = inUse();
    const std::string result = utilities.IncludeMacros("*SYSTEM;\n@n0", false, index);
    ASSERT_GT(result.size(), std::size_t{2} << 20);
    // What stays allocated with the utilities alive is the result (with its
    // spare capacity), not a copy per level.
    EXPECT_LT(inUse() - before, 4 * result.size());
}

// The cases fix the rules: the phrase is case-sensitive, may stand on any line and behind other
// text, and both quoted lists must be on its line. Names keep their spaces, a list counts its
// commas plus one ('a, b' is 2) and an empty list counts 0. A missing last quote is accepted.
TEST(InterfaceSpec, Lines)
{
    struct Case {
        const char* text;
        bool found;
        const char* inputs;
        int inputCount;
        const char* outputs;
        int outputCount;
    };
    for (const Case& c : {
             Case{":: MATLAB interface spec 'p1,p2,p3' 'y'\n*SYSTEM;", true, "p1,p2,p3", 3, "y", 1},
             Case{"x\r\n:: MATLAB interface spec 'a, b' ' y '\r\nmore 'c' 'd'", true, "a, b", 2, " y ", 1},
             Case{"MATLAB interface spec '' 'y'", true, "", 0, "y", 1},
             Case{"MATLAB interface spec 'a' 'y", true, "a", 1, "y", 1},
             Case{"MATLAB interface spec 'a'\n 'y'", false, "", 0, "", 0},
             Case{"matlab interface spec 'a' 'y'", false, "", 0, "", 0},
             Case{"no interface here", false, "", 0, "", 0},
         }) {
        InterfaceSpec spec;
        EXPECT_EQ(ReadInterfaceSpec(c.text, spec), c.found) << c.text;
        // Without an interface line the fields of spec are left unchecked; the return value is the
        // whole answer.
        if (!c.found)
            continue;
        EXPECT_EQ(spec.inputNames, c.inputs) << c.text;
        EXPECT_EQ(spec.inputCount, c.inputCount) << c.text;
        EXPECT_EQ(spec.outputNames, c.outputs) << c.text;
        EXPECT_EQ(spec.outputCount, c.outputCount) << c.text;
    }
}

// r.mod exists in two folders with different texts, so the result tells which folder was searched
// first.
TEST_F(Embedding, FileSpecificationsSearchTheirOwnFoldersFirst)
{
    SetText("Runtime", "Path", Path("install"));
    Write("install/submodels/r.mod", "R a;configured\n");
    Write("own/r.mod", "R a;own\n");
    Write("problems/p.prb", "*SYSTEM;\n@r\n");
    CMorvexUtils utilities(console);
    // The part behind the semicolon names the specification's own folder, which goes ahead of the
    // configured submodels folder.
    EXPECT_NE(utilities.GetFile(Path("problems/p.prb") + ";" + Path("own")).find("R a;own"), std::string::npos);
    // %MORVEX% becomes the configured path, so "install/../problems/p.prb" is the same problem
    // file. With no folder given, r comes from install/submodels.
    EXPECT_NE(utilities.GetFile("%MORVEX%/../problems/p.prb").find("R a;configured"), std::string::npos);
    EXPECT_EQ(console.printed, "") << "no trace below level 10";

    SetNumber("Runtime", "VerbosityLevel", 10);
    // A second object, made after the level is set, does the tracing; the console is the same one,
    // checked to be empty above.
    CMorvexUtils tracing(console);
    tracing.GetFile(Path("problems/p.prb"));
    EXPECT_NE(console.printed.find("Calling CMorvexUtils::GetFile(" + Path("problems/p.prb") + ")\n"),
              std::string::npos);
    EXPECT_NE(console.printed.find("processing macro r\n"), std::string::npos);
    try {
        tracing.GetFile(Path("problems/none.prb"));
        // Without this line a call that throws nothing would pass unnoticed.
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot open input file");
    }
}

// Every case must stop at an argument check. The socket handle has to be taken, so 0 outputs are
// refused just as 2 are, and a lower-case 'l' is not 'L'. A 2 by 1 character array is text but not
// a row.
TEST(StartCommand, ArgumentsAreChecked)
{
    using Arrays = std::vector<FakeArray>;
    struct Case {
        int nlhs;
        Arrays arguments;
        const char* error;
    };
    const std::vector<Case> cases{
        {1, {FakeArray::Text("L")}, "invalid arguments; try HELP qorStart"},
        {2, {FakeArray::Text("L"), FakeArray::Text("p.prb")}, "returns one argument (socket handle); try HELP qorStart"},
        {0, {FakeArray::Text("L"), FakeArray::Text("p.prb")}, "returns one argument (socket handle); try HELP qorStart"},
        {1, {FakeArray::Text("l"), FakeArray::Text("p.prb")},
         "first argument should be either 'L' or 'R'; try HELP qorStart"},
        {1, {FakeArray::Doubles({1}), FakeArray::Text("p.prb")},
         "1st argument must be a string (a row vector of characters)"},
        {1, {FakeArray::Text("L"), FakeArray(ArrayClass::Char, 2, 1)}, "2nd argument must be a row vector"},
    };
    for (const Case& c : cases) {
        RecordingConsole console;
        std::string error = "(none)";
        try {
            DispatchStartCommand(c.nlhs, Views(c.arguments), console);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}
