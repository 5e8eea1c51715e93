/*
 * Tests how the parser gets submodels, function files and catalogues from one installed
 * IParserHost, and what it reports when there is no host or no answer. The installed host is
 * shared by all tests, so each test that sets one takes it away again, by a CParserHostScope or by
 * hand. RecordingHost shows which requests arrive, while CMemoryParserHost serves texts and counts
 * requests. Reference counts decide how long a parsed submodel lives between its host and the
 * problems using it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/tests/ParserTestSupport.h"

namespace {

// Records the requests it gets and answers nothing.
class RecordingHost : public IParserHost {
public:
    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag) override
    {
        // The parts are joined by single blanks behind a tag for the kind of request: "Amp",
        // "models" and 1 become "mod Amp models 1". An empty folder leaves two blanks in a row.
        requests.push_back("mod " + name + " " + folder + " " + std::to_string(flag));
        return nullptr;
    }
    CFunctionInfo* LoadFunctionInfo(const std::string& name, const std::string& folder, int flag) override
    {
        requests.push_back("ftn " + name + " " + folder + " " + std::to_string(flag));
        return nullptr;
    }
    CCatalog* FindCatalog(const std::string& name, const std::string& folder, int flag) override
    {
        requests.push_back("cat " + name + " " + folder + " " + std::to_string(flag));
        return nullptr;
    }
    std::vector<std::string> requests;
};

TEST(ParserHost, InstallAndNone)
{
    ASSERT_EQ(GetParserHost(), nullptr);
    // Without a host every service answers null.
    EXPECT_EQ(FindSubmodelInfo("Amp", "", 1), nullptr);
    EXPECT_EQ(LoadFunctionInfo("tab", "", 0), nullptr);
    EXPECT_EQ(FindCatalog("bjt", "", 0), nullptr);

    RecordingHost first;
    RecordingHost second;
    EXPECT_EQ(SetParserHost(&first), nullptr);
    {
        // The scope installs second and puts first back when the block ends, so the request made
        // inside reaches second alone.
        CParserHostScope scope(&second);
        EXPECT_EQ(GetParserHost(), &second);
        EXPECT_EQ(FindSubmodelInfo("Amp", "models", 1), nullptr);
    }
    EXPECT_EQ(GetParserHost(), &first);
    // first lives on this stack, so it has to be uninstalled before the test returns, or the next
    // test would find a dangling pointer.
    EXPECT_EQ(SetParserHost(nullptr), &first);
    EXPECT_EQ(GetParserHost(), nullptr);
    EXPECT_TRUE(first.requests.empty());
    EXPECT_EQ(second.requests, (std::vector<std::string>{"mod Amp models 1"}));
}

TEST(ParserHost, ProblemWithoutHostReportsMissingSubmodel)
{
    Problem problem("*SYSTEM;\n@Amp a, b;\n*END;\n");
    EXPECT_EQ(Codes(problem.System()), (std::vector<int>{msg::SubmodelFileNotFound}));
    EXPECT_EQ(problem.System().messages[0].text, "Cannot find the text file of submodel 'Amp.mod'");
    EXPECT_TRUE(problem.System().instances.empty());
}

TEST(ParserHost, RequestsCarryTheReferringFolder)
{
    RecordingHost host;
    CParserHostScope scope(&host);
    CProblemInfo* problem = ParseProblemText("*SYSTEM;\n@Amp a, b;\n*END;\n", "work/circuit.prb");
    EXPECT_EQ(host.requests, (std::vector<std::string>{"mod Amp work 1"}));
    problem->SafeDelete();
}

TEST(MemoryParserHost, SubmodelsAreParsedOnceAndReferenced)
{
    CMemoryParserHost host;
    host.AddSubmodel("Amp", "Amp in, out / gain = 2;\nR1 in, out = gain;\nEO@;\n");
    CParserHostScope scope(&host);
    CSystemInfo* amp = nullptr;
    {
        // Both spellings, @amp and @AMP, find the text added as "Amp". The two instances share one
        // entry in externalSubmodels, so the host is asked once and the problem holds one
        // reference, not one per instance.
        Problem problem("*SYSTEM;\nX1 > @amp a, b;\nX2 > @AMP b, c / gain = 3;\n*END;\n");
        const CSystemInfo& system = problem.System();
        EXPECT_TRUE(system.messages.empty());
        EXPECT_EQ(system.instances.size(), 2u);
        ASSERT_EQ(system.externalSubmodels.size(), 1u);
        amp = system.externalSubmodels[0];
        EXPECT_EQ(amp->GetRefCount(), 1);
        EXPECT_EQ(host.GetSubmodelRequests("Amp"), 1);

        // A second problem gets the cached result with a reference of its own.
        Problem second("*SYSTEM;\n@Amp a, b;\n*END;\n");
        ASSERT_EQ(second.System().externalSubmodels.size(), 1u);
        EXPECT_EQ(second.System().externalSubmodels[0], amp);
        EXPECT_EQ(amp->GetRefCount(), 2);
        // Requests are counted without regard to case and include those answered from the cache:
        // one for each problem makes 2.
        EXPECT_EQ(host.GetSubmodelRequests("amp"), 2);
    }
    // Both problems have released their references by now. The pointer can still be read because
    // the host keeps the submodel without counting itself as a holder.
    EXPECT_EQ(amp->GetRefCount(), 0);
    EXPECT_EQ(host.GetSubmodelRequests("Other"), 0);
}

TEST(MemoryParserHost, ResultOutlivesTheHostWhileHeld)
{
    CSystemInfo* amp = nullptr;
    {
        CMemoryParserHost host;
        host.AddSubmodel("Amp", "Amp a, b;\nR1 a, b = 1;\nEO@;\n");
        amp = host.FindSubmodelInfo("Amp", "", 1);
        ASSERT_NE(amp, nullptr);
        EXPECT_EQ(host.FindSubmodelInfo("Nothing", "", 1), nullptr);
    }
    // The one reference is the caller's, taken with the answer. The host's end only requests
    // deletion, so the elements stay readable until Release().
    EXPECT_EQ(amp->GetRefCount(), 1);
    EXPECT_TRUE(amp->IsDeleteRequested());
    EXPECT_EQ(amp->elements.size(), 1u);
    amp->Release();  // the last holder ends it
}

TEST(MemoryParserHost, SubmodelUsingItselfStops)
{
    CMemoryParserHost host;
    host.AddSubmodel("Loop", "Loop a, b;\nX1 > @Loop a, b;\nEO@;\n");
    host.AddSubmodel("Ping", "Ping a, b;\nX1 > @Pong a, b;\nEO@;\n");
    host.AddSubmodel("Pong", "Pong a, b;\nX1 > @Ping a, b;\nEO@;\n");
    CParserHostScope scope(&host);

    // Parsed directly, the repeated use is not found; the host is never asked.
    CSystemInfo* loop = ParseSystemText("Loop a, b;\nX1 > @Loop a, b;\nEO@;\n", "loop.mod", "Loop");
    EXPECT_EQ(Codes(*loop), (std::vector<int>{msg::SubmodelFileNotFound}));
    EXPECT_EQ(host.GetSubmodelRequests("Loop"), 0);
    loop->SafeDelete();

    // Through the host: the inner use is not found, the outer sees its errors.
    Problem problem("*SYSTEM;\n@Loop a, b;\n@Ping a, b;\n*END;\n");
    EXPECT_EQ(Codes(problem.System()), (std::vector<int>{msg::SubmodelSyntaxErrors, msg::SubmodelSyntaxErrors}));
    // A name that is already being parsed is refused before the host is reached, so Pong's use of
    // Ping adds no second request for Ping.
    EXPECT_EQ(host.GetSubmodelRequests("Loop"), 1);
    EXPECT_EQ(host.GetSubmodelRequests("Ping"), 1);
    EXPECT_EQ(host.GetSubmodelRequests("Pong"), 1);
    ASSERT_EQ(problem.System().externalSubmodels.size(), 2u);
    const CSystemInfo* ping = problem.System().externalSubmodels[1];
    ASSERT_EQ(ping->externalSubmodels.size(), 1u);
    const CSystemInfo* pong = ping->externalSubmodels[0];
    EXPECT_EQ(Codes(*pong), (std::vector<int>{msg::SubmodelFileNotFound}));
    // The names being parsed must all be taken off again, or a later, unrelated use of Ping would
    // be taken for a nested one.
    EXPECT_TRUE(CSubmodelChain::Names().empty());
}

TEST(MemoryParserHost, FunctionFilesAndCatalogues)
{
    CMemoryParserHost host;
    host.AddFunctionFile("tab1", "0, 0, 1, 2");
    host.AddFunctionFile("bad", "0, 0, 1");
    host.AddCatalog("bjt", "Q1 BF = 100, VA = BF * 2;\n");
    host.AddSubmodel("Amp", "Amp a, b / BF = 1, VA = 1;\nR1 a, b = BF + VA;\nEO@;\n");
    CParserHostScope scope(&host);

    // f and X1 succeed. The other four statements each fail in their own way, and the codes come
    // in statement order: g, h, X2, X3.
    Problem problem(
        "*SYSTEM;\n"
        "f / TAB / FILE = tab1;\n"
        "g / TAB / FILE = bad;\n"
        "h / TAB / FILE = none;\n"
        "X1 > @Amp a, b / &bjt.Q1;\n"
        "X2 > @Amp a, b / &bjt.Q9;\n"
        "X3 > @Amp a, b / &nocat.Q1;\n"
        "*END;\n");
    const CSystemInfo& system = problem.System();
    EXPECT_EQ(Codes(system), (std::vector<int>{msg::FunctionFileSyntaxErrors, msg::FunctionFileNotFound,
                                               msg::ComponentNotInCatalog, msg::CatalogNotFound}));
    ASSERT_GE(system.functions.size(), 1u);
    EXPECT_EQ(system.functions[0]->data, (std::vector<double>{0, 0, 1, 2}));
    EXPECT_EQ(host.GetFunctionRequests("tab1"), 1);
    // X1 and X2 both name bjt, yet it is requested once and held with one reference, although Q9
    // is not in it. The unknown nocat adds no entry.
    EXPECT_EQ(host.GetCatalogRequests("bjt"), 1);
    ASSERT_EQ(system.catalogs.size(), 1u);
    EXPECT_EQ(system.catalogs[0]->GetRefCount(), 1);
}

}  // namespace
