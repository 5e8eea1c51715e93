// The program's caches as the diagram library's symbol and submodel sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DiagramTestWindow.h"
#include "TempFolderTest.h"
#include "diagram/Part.h"
#include "diagram/PartModelText.h"
#include "diagram/SymbolLocator.h"
#include "language/ParserHost.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/text/InfoCaches.h"

namespace {

using CFolderOnlyEnvironment = diagram_test::CModelFolderEnvironment;

class DiagramSourcesTest : public TempFolderTest {};

// The shipped submodels as the one model folder and a copy of the examples
// in work/, with the program's caches as the diagrams' sources; the finder
// knows the one diagram open.
class ExampleDiagramsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        TempFolderTest::SetUp();
        fs::create_directories(Path("program/submodels"));
        for (const auto& entry : fs::directory_iterator(MORVEX_SOURCE_DIR "/vexdesk/submodels"))
            fs::copy_file(entry.path(), Path("program/submodels/" + entry.path().filename().string()));
        fs::create_directory(Path("work"));
        for (const auto& entry : fs::directory_iterator(MORVEX_SOURCE_DIR "/examples"))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), Path("work/" + entry.path().filename().string()));
        environment = std::make_unique<CFolderOnlyEnvironment>(Path("program/submodels"));
        caches = std::make_unique<vexdesk::CInfoCaches>(*environment);
        // Texts parsed find their submodels and catalogues as the program's do.
        host = std::make_unique<CParserHostScope>(caches.get());
        sources = std::make_unique<vexdesk::CDiagramSources>(*caches, *environment, [this](const std::string& path) {
            return open && open->GetPathName() == path ? open : nullptr;
        });
    }
    void TearDown() override
    {
        sources.reset();
        host.reset();
        caches.reset();
        TempFolderTest::TearDown();
    }

    std::unique_ptr<CFolderOnlyEnvironment> environment;
    std::unique_ptr<vexdesk::CInfoCaches> caches;
    std::unique_ptr<CParserHostScope> host;
    std::unique_ptr<vexdesk::CDiagramSources> sources;
    vexdesk::CDiagramDoc* open = nullptr;
};

// Records the missing-symbol questions and takes no library.
class CAskedChooser : public diagram::IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string& symbol, const std::string&, const std::vector<std::string>&,
                       std::string&) override
    {
        asked.push_back(symbol);
        return false;
    }
    void ReportNotFound(const std::string& message) override { asked.push_back(message); }
    std::vector<std::string> asked;
};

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

// A part bound to a submodel asks, while an undo step rebuilds the diagram,
// for the submodel as the open diagram's related text sees it: that must
// not rebuild the diagram once more. Undo and redo bring each state back
// with its parts bound, in the examples' drawings as the program opens them.
TEST_F(ExampleDiagramsTest, UndoAndRedoRebuildDiagramsWhosePartsAreBoundToSubmodels)
{
    namespace fs = std::filesystem;
    for (const char* name : {"ce_amplifier.dia", "rc_filter_ac.dia", "rc_lowpass.dia"}) {
        SCOPED_TRACE(name);
        vexdesk::CDiagramDoc doc;
        open = &doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path(std::string("work/") + name)));
        const std::string before = doc.GetDiagram()->WriteText();
        const std::size_t parts = doc.GetDiagram()->GetParts().size();
        for (diagram::CDPart& part : doc.GetDiagram()->GetParts())
            EXPECT_EQ(part.GetBindingMessage(), "") << part.GetName();
        doc.PushUndoState();
        doc.GetDiagram()->GetParts().begin()->SetPosition({-7000, -7000});
        const std::string after = doc.GetDiagram()->WriteText();
        doc.Undo();
        EXPECT_EQ(doc.GetDiagram()->WriteText(), before);
        EXPECT_EQ(doc.GetDiagram()->GetParts().size(), parts);
        for (diagram::CDPart& part : doc.GetDiagram()->GetParts())
            EXPECT_EQ(part.GetBindingMessage(), "") << part.GetName();
        doc.Redo();
        EXPECT_EQ(doc.GetDiagram()->WriteText(), after);
        EXPECT_EQ(doc.GetTextPath(), Path(std::string("work/") + fs::path(name).stem().string() + ".prb"));
        open = nullptr;
    }
}

// A drawing of every symbol of each shipped library, the sources and
// devices bound to their submodel files in the model folder: an edit is
// undone and redone with every part as it was and bound again.
TEST_F(ExampleDiagramsTest, UndoAndRedoInDrawingsOfEveryShippedLibrarysParts)
{
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(Path("program/submodels"))) {
        if (entry.path().extension() != ".lbr")
            continue;
        const std::string library = entry.path().stem().string();
        SCOPED_TRACE(library);
        std::istringstream lines(utils::ReadWholeFile(entry.path().string()));
        std::string line;
        std::string drawing = "title \"\"\n";
        int x = 0;
        while (std::getline(lines, line))
            if (line.rfind("symbol ", 0) == 0) {
                std::string symbol = line.substr(7);
                if (symbol.front() != '"')
                    symbol = "\"" + symbol + "\"";
                drawing += "part \"" + library + "\" " + symbol + " " + std::to_string(x) + " 0 0\n";
                x += 1000;
            }
        const std::string path = Path("work/every_" + library + ".dia");
        std::ofstream(path, std::ios::binary) << drawing;
        vexdesk::CDiagramDoc doc;
        open = &doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        const std::string before = doc.GetDiagram()->WriteText();
        ASSERT_EQ(doc.GetDiagram()->GetParts().size(), static_cast<std::size_t>(x / 1000));
        for (diagram::CDPart& part : doc.GetDiagram()->GetParts()) {
            EXPECT_FALSE(part.GetSymbol().IsPlaceholder()) << part.GetSymbol().GetName();
            EXPECT_EQ(part.GetBindingMessage(), "") << part.GetSymbol().GetName();
        }
        doc.PushUndoState();
        for (diagram::CDPart& part : doc.GetDiagram()->GetParts())
            part.SetPosition({part.GetPosition().x, 2000});
        const std::string after = doc.GetDiagram()->WriteText();
        doc.Undo();
        EXPECT_EQ(doc.GetDiagram()->WriteText(), before);
        for (diagram::CDPart& part : doc.GetDiagram()->GetParts())
            EXPECT_EQ(part.GetBindingMessage(), "") << part.GetSymbol().GetName();
        doc.Redo();
        EXPECT_EQ(doc.GetDiagram()->WriteText(), after);
        open = nullptr;
    }
}

// Save As into another folder takes along what the diagram uses beside it
// (its library, its submodels and their catalogue), so that it opens there
// whole; files of the same names already there are kept, after asking.
TEST_F(ExampleDiagramsTest, SaveAsIntoAnotherFolderTakesAlongWhatTheDiagramUsesBesideIt)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* folder;
        const char* libraryThere;  // examples.lbr already in the folder; null: none
        std::deque<int> answers;
        bool saved;
        std::size_t questions;
    };
    const std::string library = utils::ReadWholeFile(Path("work/examples.lbr"));
    const Case cases[] = {
        {"empty folder", "saved", nullptr, {}, true, 0},
        {"sub-folder", "work/sub", nullptr, {}, true, 0},
        {"same library there", "same", library.c_str(), {}, true, 0},
        {"other library there, kept", "other", "symbol Other\n", {utils::MessageResult::Yes}, true, 1},
        {"other library there, not saved", "refused", "symbol Other\n", {utils::MessageResult::No}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Path(c.folder);
        fs::create_directories(folder);
        if (c.libraryThere)
            std::ofstream(folder + "/examples.lbr", std::ios::binary) << c.libraryThere;
        {
            vexdesk::CDiagramDoc doc;
            open = &doc;
            ASSERT_TRUE(doc.OnOpenDocument(Path("work/ce_amplifier.dia")));
            std::vector<std::string> used;
            for (const std::string& file : doc.GetFilesUsedBeside())
                used.push_back(fs::path(file).filename().string());
            std::sort(used.begin(), used.end());
            EXPECT_EQ(used, (std::vector<std::string>{"bjts.cat", "divider.mod", "examples.lbr", "npn.mod",
                                                      "sensor.mod"}));
            platform::test::ScriptedBoxes boxes(c.answers);
            EXPECT_EQ(doc.DoSave(folder + "/ce_copy.dia", true), c.saved);
            EXPECT_EQ(boxes.texts.size(), c.questions);
            if (c.questions) {
                EXPECT_NE(boxes.texts.front().find(folder + "/examples.lbr"), std::string::npos) << boxes.texts.front();
            }
            open = nullptr;
        }
        EXPECT_EQ(fs::exists(folder + "/ce_copy.dia"), c.saved);
        if (!c.saved) {
            EXPECT_FALSE(fs::exists(folder + "/npn.mod"));
            continue;
        }
        for (const char* file : {"divider.mod", "npn.mod", "sensor.mod", "bjts.cat", "ce_copy.prb"})
            EXPECT_TRUE(fs::exists(folder + "/" + file)) << file;
        EXPECT_EQ(utils::ReadWholeFile(folder + "/examples.lbr"), c.libraryThere ? c.libraryThere : library);
        // Reopened there: nothing missing, nothing asked, every part bound.
        if (c.libraryThere && std::string(c.libraryThere) != library)
            continue;
        CAskedChooser chooser;
        diagram::IMissingSymbolChooser* previous = vexdesk::SetMissingSymbolChooser(&chooser);
        {
            vexdesk::CDiagramDoc doc;
            open = &doc;
            ASSERT_TRUE(doc.OnOpenDocument(folder + "/ce_copy.dia"));
            EXPECT_FALSE(doc.IsModified());
            for (diagram::CDPart& part : doc.GetDiagram()->GetParts()) {
                EXPECT_FALSE(part.GetSymbol().IsPlaceholder()) << part.GetName();
                EXPECT_EQ(part.GetBindingMessage(), "") << part.GetName();
            }
            open = nullptr;
        }
        vexdesk::SetMissingSymbolChooser(previous);
        EXPECT_TRUE(chooser.asked.empty()) << chooser.asked.front();
    }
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
