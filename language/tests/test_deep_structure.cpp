// Deep and wide generated structure: nesting limits, messages of nested
// submodels, and the lookups over long submodel chains and lists.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "language/MemoryParserHost.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/tests/GeneratedModels.h"
#include "language/tests/ParserTestSupport.h"

namespace {

constexpr int Limit = CMorvexParser::MaxSubmodelNesting;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t SmallStack = 4 << 20;  // the sanitizer's frames are several times larger
#else
constexpr std::size_t SmallStack = 1 << 20;
#endif

// Runs work on a thread with a 1 MB stack, on which recursion as deep as the
// input would end the test program.
void RunOnSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, SmallStack), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

// Nesting depth of the local submodels under system, following the first one.
int LocalDepth(const CSystemInfo& system)
{
    int depth = 0;
    for (const CSystemInfo* s = &system; !s->localSubmodels.empty(); s = s->localSubmodels[0])
        ++depth;
    return depth;
}

const CSystemInfo& Innermost(const CSystemInfo& system)
{
    const CSystemInfo* s = &system;
    while (!s->localSubmodels.empty())
        s = s->localSubmodels[0];
    return *s;
}

std::string Levels(int from, int to)
{
    std::string text;
    for (int i = from; i < to; ++i)
        text += "DEFMAC L" + generated::Number(i) + " a, b;\n";
    return text;
}

std::string Closes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "EO@;\n";
    return text;
}

TEST(DeepStructure, LocalSubmodelNestedTooDeepIsRefused)
{
    struct Row {
        const char* what;
        std::string text;
        std::string refused;     // the refused DEFMAC token, right after the levels kept
        int innermostElements;   // in the last level kept
        std::vector<int> after;  // the codes of the messages that follow
    };
    const std::string deep = Levels(0, Limit);
    // Unclosed, each level misses its "EO@" and the problem its end.
    const std::vector<int> unclosed = Codes(Problem("*SYSTEM;\n" + deep + "R1 a = 1;\n").System());
    ASSERT_EQ(unclosed.size(), static_cast<std::size_t>(Limit + 1));
    const std::vector<Row> rows = {
        {"one level too many", generated::NestedLocals(Limit + 1), "DEFMAC", 0, {}},
        {"far too many", generated::NestedLocals(17000), "DEFMAC", 0, {}},
        // The refused submodel is read over up to its own "EO@;": the level
        // holding it goes on with its next statement.
        {"statements after it", "*SYSTEM;\n" + deep + "defmac Deep a;\nDEFMAC Deeper a;\nR1 a = 1;\nEO@;\n" +
                                    "R2 a = 1;\nEO@;\nR3 a = 1;\n" + Closes(Limit) + "R9 x = 1;\n*END;\n",
         "defmac", 1, {}},
        {"unclosed", "*SYSTEM;\n" + Levels(0, Limit + 40) + "R1 a = 1;\n", "DEFMAC", 0, unclosed},
    };
    // Nesting read without a limit would overflow this stack.
    RunOnSmallStack([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            Problem problem(row.text);
            const CSystemInfo& system = problem.System();
            const std::vector<int> codes = Codes(system);
            if (codes.empty()) {
                ADD_FAILURE() << "nothing refused";
                continue;
            }
            EXPECT_EQ(std::vector<int>(codes.begin() + 1, codes.end()), row.after);
            const MessageRecord& message = system.messages[0];
            EXPECT_EQ(message.code, msg::NestingTooDeep);
            EXPECT_EQ(message.text, "Submodels nest deeper than 256 levels");
            const int at = static_cast<int>(std::string("*SYSTEM;\n").size() + deep.size());
            ASSERT_EQ(row.text.compare(at, 6, row.refused), 0);
            EXPECT_EQ(message.position, TextPosition(at, at + 6, Limit + 2, 0));
            EXPECT_EQ(SeverityOfCode(message.code), SeverityFatal);
            EXPECT_EQ(system.GetFatalCount(), 1 + static_cast<int>(row.after.size()));
            EXPECT_EQ(LocalDepth(system), Limit);
            EXPECT_EQ(Innermost(system).elements.size(), static_cast<std::size_t>(row.innermostElements));
            // Parsing went on after the nesting.
            const bool closed = row.text.find("R9") != std::string::npos;
            EXPECT_EQ(system.elements.size(), closed ? 1u : 0u);
        }
    });
}

TEST(DeepStructure, SubmodelChainTooDeepIsRefused)
{
    CMemoryParserHost host;
    generated::AddSubmodelChain(host, Limit + 1);
    CParserHostScope scope(&host);
    Problem problem(generated::ChainProblem());
    // The last submodel read refuses to read one more; each one above it
    // says why at its instance, up to the problem's.
    EXPECT_EQ(Codes(problem.System()), (std::vector<int>{msg::NestingTooDeep}));
    EXPECT_EQ(problem.System().messages[0].text, "Submodels nest deeper than 256 levels");
    const CSystemInfo* last = problem.System().externalSubmodels[0];
    for (int i = 1; i < Limit; ++i)
        last = last->externalSubmodels[0];
    ASSERT_EQ(last->systemName, "S" + generated::Number(Limit - 1));
    ASSERT_EQ(last->messages.size(), 1u);
    EXPECT_EQ(last->messages[0].code, msg::NestingTooDeep);
    EXPECT_EQ(last->messages[0].position, TextPosition(44, 48, 4, 6));
    EXPECT_TRUE(last->instances.empty());
    EXPECT_EQ(host.GetSubmodelRequests("S" + generated::Number(Limit)), 0);

    // The limit counts local submodels and submodels read through the host
    // together: the stack holds both.
    host.AddSubmodel("Host", "Host a, b;\n" + Levels(0, Limit) + Closes(Limit) + "EO@;\n");
    Problem local("*SYSTEM;\n@Host a, b;\n*END;\n");
    EXPECT_EQ(Codes(local.System()), (std::vector<int>{msg::NestingTooDeep}));
    const CSystemInfo& hosted = *local.System().externalSubmodels[0];
    EXPECT_EQ(LocalDepth(hosted), Limit - 1);
    EXPECT_EQ(Codes(hosted), (std::vector<int>{msg::NestingTooDeep}));
}

TEST(DeepStructure, NestingUpToTheLimitParsesOnASmallStack)
{
    RunOnSmallStack([] {
        Problem locals(generated::NestedLocals(Limit));
        EXPECT_TRUE(locals.System().messages.empty());
        EXPECT_EQ(LocalDepth(locals.System()), Limit);
        EXPECT_EQ(Innermost(locals.System()).elements.size(), 1u);

        CMemoryParserHost host;
        generated::AddSubmodelChain(host, Limit);
        CParserHostScope scope(&host);
        Problem chain(generated::ChainProblem());
        EXPECT_TRUE(chain.System().messages.empty());
        EXPECT_EQ(chain.System().instanceTree.size(), static_cast<std::size_t>(Limit + 1));
    });
}

TEST(DeepStructure, LongChainsAreWalkedAndReleasedWithoutRecursion)
{
    // Longer than any parse nests: the instance tree can still grow this
    // deep when a host hands out results parsed earlier.
    constexpr int Depth = 20000;
    RunOnSmallStack([] {
        std::vector<CSystemInfo*> chain;
        for (int i = 0; i < Depth; ++i)
            chain.push_back(new CSystemInfo("S" + generated::Number(i)));
        CSystemInfo& top = *chain[0];
        top.instanceTree.push_back(new InstanceTreeEntry{"#main", "S0", -1});
        for (int i = 1; i < Depth; ++i) {
            chain[i]->AddRef();
            chain[i - 1]->externalSubmodels.push_back(chain[i]);
            top.instanceTree.push_back(new InstanceTreeEntry{"X", "S" + generated::Number(i), i - 1});
        }
        EXPECT_EQ(top.GetSubsystem(Depth - 1), chain.back());
        EXPECT_EQ(top.ResolveSubsystem(Depth - 1), chain.back());
        EXPECT_EQ(top.GetSubsystems(), chain);
        for (int i = 1; i < Depth; ++i)
            chain[i]->SafeDelete();  // the holder above ends each
        top.SafeDelete();
    });
}

// Everything the lookups make of a system's instances, and its messages.
std::string Digest(const CSystemInfo& system)
{
    auto refText = [](const SymbolRef& r) {
        return std::to_string(r.kind) + ":" + std::to_string(r.index) + ":" + std::to_string(r.instance);
    };
    std::string out = "tree";
    for (std::size_t i = 0; i < system.instanceTree.size(); ++i) {
        const InstanceTreeEntry& e = *system.instanceTree[i];
        const CSystemInfo* sub = system.GetSubsystem(static_cast<int>(i));
        out += " " + e.instanceName + "/" + e.submodelName + "/" + std::to_string(e.parent) + "=" +
               (sub ? sub->systemName + (sub->parent ? "(local)" : "") : std::string("?"));
    }
    out += "\nseries";
    for (const auto& [element, series] : system.seriesRelation)
        out += " " + refText(element) + ">" + refText(series);
    out += "\nmessages " + std::to_string(system.GetErrorCount()) + "/" + std::to_string(system.GetWarningCount()) +
           "/" + std::to_string(system.GetFatalCount());
    for (const MessageRecord& m : system.messages)
        out += " " + std::to_string(m.code) + "@" + std::to_string(m.position.from);
    out += "\ninstances " + std::to_string(system.instances.size()) + " locals " +
           std::to_string(system.localSubmodels.size()) + " externals " +
           std::to_string(system.externalSubmodels.size()) + "\n";
    return out;
}

TEST(DeepStructure, SubmodelChainRecords)
{
    CMemoryParserHost host;
    generated::AddSubmodelChain(host, 4);
    CParserHostScope scope(&host);
    Problem problem(generated::ChainProblem());
    EXPECT_EQ(Digest(problem.System()),
              "tree #main/#main/-1=#main U1/S0/0=S0 X1/S1/1=S1 X1/S2/2=S2 X1/S3/3=S3\n"
              "series 19:1:1>19:0:1 19:1:2>19:0:2 19:1:3>19:0:3 19:1:4>19:0:4\n"
              "messages 0/0/0\n"
              "instances 1 locals 0 externals 1\n");
    EXPECT_EQ(Digest(*problem.System().externalSubmodels[0]),
              "tree #main/S0/-1=S0 X1/S1/0=S1 X1/S2/1=S2 X1/S3/2=S3\n"
              "series 19:1:0>19:0:0 19:1:1>19:0:1 19:1:2>19:0:2 19:1:3>19:0:3\n"
              "messages 0/0/0\n"
              "instances 1 locals 0 externals 1\n");
}

TEST(DeepStructure, ManySubmodelsRecords)
{
    // Lists long enough to be searched through their name index: local
    // submodels (one repeated in another case, one hiding an external one),
    // external ones (one using another), used in both cases, and a missing one.
    CMemoryParserHost host;
    for (int i = 0; i < 18; ++i) {
        const std::string name = "E" + generated::Number(i);
        host.AddSubmodel(name, name + " a, b;\nR1 a, b = 1;\nL1 - R1 = 1m;\n" + (i == 3 ? "X1 > @E4 a, b;\n" : "") +
                                   "EO@;\n");
    }
    host.AddSubmodel("Amp", "Amp a, b;\nR1 a, b = 3;\nEO@;\n");
    CParserHostScope scope(&host);
    std::string text = "*SYSTEM;\n";
    for (int i = 0; i < 18; ++i)
        text += "DEFMAC L" + generated::Number(i) + " a, b;\nR1 a, b = 1;\nL1 - R1 = 1m;\nEO@;\n";
    text += "DEFMAC l5 a;\nEO@;\nDEFMAC Amp a, b;\nR1 a, b = 2;\nEO@;\n";
    for (int i = 0; i < 18; ++i) {
        const std::string n = generated::Number(i);
        text += "X" + n + " > @" + (i % 2 ? "l" : "L") + n + " n" + n + ", n" + generated::Number(i + 1) + ";\n";
    }
    for (int i = 0; i < 18; ++i)
        text += "Y" + generated::Number(i) + " > @E" + generated::Number(i) + " n" + generated::Number(i) + ", 0;\n";
    text += "Y18 > @e0 n1, 0;\nA1 > @Amp n0, 0;\nZ1 > @Nope n0, 0;\n*END;\n";

    Problem problem(text);
    std::string expected = "tree #main/#main/-1=#main";
    for (int i = 0; i < 18; ++i)
        expected += " X" + generated::Number(i) + "/" + (i % 2 ? "l" : "L") + generated::Number(i) + "/0=L" +
                    generated::Number(i) + "(local)";
    for (int i = 0; i < 18; ++i) {
        expected += " Y" + generated::Number(i) + "/E" + generated::Number(i) + "/0=E" + generated::Number(i);
        if (i == 3)
            expected += " X1/E4/22=E4";
    }
    expected += " Y18/e0/0=E0 A1/Amp/0=Amp(local)\nseries";
    for (int i = 1; i <= 38; ++i)
        expected += " 19:1:" + generated::Number(i) + ">19:0:" + generated::Number(i);
    expected += "\nmessages 2/0/0 74@888 52@1625\ninstances 38 locals 19 externals 18\n";
    EXPECT_EQ(Digest(problem.System()), expected);
    EXPECT_EQ(host.GetSubmodelRequests("Amp"), 0);
}

TEST(DeepStructure, LocalSubmodelDocumentation)
{
    // Only the header of each local submodel is searched for its "::" line:
    // positions stay those in the whole text, lines counted across CR LF and
    // LF CR pairs.
    struct Row {
        std::string text;
        std::vector<TextPosition> positions;  // of the local submodels, depth first
    };
    const std::vector<Row> rows = {
        {"*SYSTEM;\n:: first doc\nDEFMAC\n:: about A\n::: more A\nA a;\nEO@;\n  R1 a = 1;\r\n\r\n DEFMAC :: same line\n"
         "B a;\nEO@;\n*END;\n",
         {TextPosition(29, 39, 4, 0), TextPosition(84, 96, 10, 8)}},
        {"*SYSTEM;\r\nDEFMAC A a;\r\nR1 a = 1;\r\nEO@;\r\nDEFMAC\r\n\r\n:: doc of B\r\n\n\rB a;\r\nDEFMAC\n\r:: inner\n"
         " C a;\nEO@;\nEO@;\n*END;\n",
         {TextPosition(), TextPosition(50, 61, 7, 0), TextPosition(79, 87, 11, 0)}},
    };
    for (const Row& row : rows) {
        Problem problem(row.text);
        std::vector<TextPosition> positions;
        std::vector<const CSystemInfo*> open = {&problem.System()};
        while (!open.empty()) {
            const CSystemInfo* system = open.back();
            open.pop_back();
            for (auto local = system->localSubmodels.rbegin(); local != system->localSubmodels.rend(); ++local)
                open.push_back(*local);
            if (system != &problem.System())
                positions.push_back(system->documentation);
        }
        EXPECT_EQ(positions, row.positions) << row.text;
    }
}

TEST(DeepStructure, MessagesOfNestedSubmodelsAreHeldOnce)
{
    const std::string text =
        "*SYSTEM;\nDEFMAC L0 a, b;\nDEFMAC L1 a, b;\nDEFMAC L2 a, b;\nR1 a b 10;\nSYSVAR a;\nEO@;\n"
        "R2 a, b = q;\nEO@;\nR3 a b 10;\nEO@;\nR4 x = 1;\n*END;\n";
    Problem problem(text);
    struct Level {
        std::vector<int> codes;
        std::vector<int> at;
        int errors, warnings, fatal;
    };
    const std::vector<int> codes = {msg::Expected, msg::SolvedVariableRedeclared, msg::IdentifierNotDefined,
                                    msg::Expected};
    const std::vector<int> at = {63, 75, 93, 107};
    // Outermost first: each level holds its own messages and those of the
    // levels inside it, in the order reported.
    const std::vector<Level> levels = {
        {codes, at, 3, 1, 2},
        {codes, at, 3, 1, 2},
        {{codes.begin(), codes.begin() + 3}, {at.begin(), at.begin() + 3}, 2, 1, 1},
        {{codes.begin(), codes.begin() + 2}, {at.begin(), at.begin() + 2}, 1, 1, 1},
    };
    const CSystemInfo* system = &problem.System();
    for (std::size_t depth = 0; depth < levels.size(); ++depth) {
        SCOPED_TRACE(depth);
        ASSERT_NE(system, nullptr);
        const Level& level = levels[depth];
        EXPECT_EQ(Codes(*system), level.codes);
        std::vector<int> positions;
        for (const MessageRecord& message : system->messages)
            positions.push_back(message.position.from);
        EXPECT_EQ(positions, level.at);
        EXPECT_EQ(system->GetErrorCount(), level.errors);
        EXPECT_EQ(system->GetWarningCount(), level.warnings);
        EXPECT_EQ(system->GetFatalCount(), level.fatal);
        EXPECT_TRUE(system->HasWarnings());
        EXPECT_EQ(system->HasFatalErrors(), true);
        EXPECT_EQ(system->HasNonFatalErrors(), level.errors > level.fatal);
        EXPECT_EQ(system->GetMessageText(1),
                  "The solved variable 'a' has been declared already, the repeated declaration is ignored");
        system = system->localSubmodels.empty() ? nullptr : system->localSubmodels[0];
    }

    // One record for every level that holds it.
    const CSystemInfo& main = problem.System();
    const CSystemInfo& innermost = Innermost(main);
    EXPECT_EQ(&main.messages[0], &innermost.messages[0]);
    EXPECT_EQ(&main.messages[2], &main.localSubmodels[0]->localSubmodels[0]->messages[2]);
}

}  // namespace
