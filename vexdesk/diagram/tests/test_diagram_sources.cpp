// The program's caches as the diagram library's symbol and submodel sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DiagramTestWindow.h"
#include "TempFolderTest.h"
#include "diagram/PartModelText.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/text/InfoCaches.h"

namespace {

using CFolderOnlyEnvironment = diagram_test::CModelFolderEnvironment;

class DiagramSourcesTest : public TempFolderTest {};

TEST_F(DiagramSourcesTest, DiagramsFindModelFolderSymbolsThroughTheCachesWhileInstalled)
{
    // Model folder 0 holds the basic library; the diagram lies elsewhere.
    std::filesystem::create_directories(Path("program/submodels"));
    std::filesystem::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", Path("program/submodels/basic.lbr"));
    std::filesystem::create_directory(Path("work"));
    std::ofstream(Path("work/rc.dia")) << "title \"\"\npart \"basic\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n";

    CFolderOnlyEnvironment environment(Path("program/submodels"));
    vexdesk::CInfoCaches caches(environment);
    diagram::ILibrarySymbols* const before = &vexdesk::GetDiagramSymbols();
    diagram::ISubmodelProvider* const providerBefore = &diagram::GetSubmodelProvider();
    {
        vexdesk::CDiagramSources sources(caches, environment);
        EXPECT_NE(&diagram::GetSubmodelProvider(), providerBefore);
        vexdesk::CDiagramDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("work/rc.dia")));
        ASSERT_EQ(doc.GetDiagram()->GetParts().size(), 1u);
        // The caches keep the library they read: the part holds its symbol.
        diagram::CDSymbol* symbol = caches.FindLibrarySymbol("basic", "Resistor", Path("work"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(&doc.GetDiagram()->GetParts().begin()->GetSymbol(), symbol);
        symbol->Release();
    }
    EXPECT_EQ(&vexdesk::GetDiagramSymbols(), before);
    EXPECT_EQ(&diagram::GetSubmodelProvider(), providerBefore);
    // Without the caches the library beside nothing is not found: the part
    // stays, with a placeholder for its symbol.
    vexdesk::CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("work/rc.dia")));
    ASSERT_EQ(doc.GetDiagram()->GetParts().size(), 1u);
    EXPECT_TRUE(doc.GetDiagram()->GetParts().begin()->GetSymbol().IsPlaceholder());
}

// The open diagrams are the window thread's: a lookup from another thread
// (the file list's background check) never walks them.
TEST(OpenDiagramSubmodelProviderTest, OnlyTheThreadThatMadeItAsksTheOpenDiagrams)
{
    struct CountingFallback : diagram::ISubmodelProvider {
        CSystemInfo* GetSubmodelInfo(const std::string&, const std::string&) override
        {
            ++asked;
            return nullptr;
        }
        int asked = 0;
    } fallback;
    int finderCalls = 0;
    vexdesk::COpenDiagramSubmodelProvider provider(fallback, [&finderCalls](const std::string&) {
        ++finderCalls;
        return static_cast<vexdesk::CDiagramDoc*>(nullptr);
    });
    struct Row {
        const char* name;
        bool otherThread;
        int finderCalls;
        int fallbackAsked;
    };
    const Row rows[] = {{"owner thread", false, 1, 1}, {"other thread", true, 1, 2}};
    for (const Row& row : rows) {
        if (row.otherThread)
            std::thread([&provider] { EXPECT_EQ(provider.GetSubmodelInfo("AMP", "/tmp/x.dia"), nullptr); }).join();
        else
            EXPECT_EQ(provider.GetSubmodelInfo("AMP", "/tmp/x.dia"), nullptr);
        EXPECT_EQ(finderCalls, row.finderCalls) << row.name;
        EXPECT_EQ(fallback.asked, row.fallbackAsked) << row.name;
    }
}

}  // namespace
