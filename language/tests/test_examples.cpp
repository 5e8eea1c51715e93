/*
 * Parses the example problems, submodels and catalogues from disk and checks that they give no
 * messages, then looks closely at the records of three problems. While a problem is parsed, the
 * parser asks the installed host for the submodels, functions and catalogues it refers to, and the
 * host answers by parsing the matching file of the same folder. The fixture keeps that host
 * installed for the length of each test. Because the tests read real files, editing an example can
 * break the exact names, indices and counts expected here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "utils/StringUtils.h"
#include "language/tests/ParserTestSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path ExamplesFolder() { return fs::path(MORVEX_SOURCE_DIR) / "examples"; }

// Answers files of the examples folder, named in lower case as the examples
// are; keeps nothing, so every answer is a fresh parse that the caller ends.
class ExamplesHost : public IParserHost {
public:
    // The name alone picks the file; the other arguments are ignored because the examples share
    // one folder. A missing file is answered with null.
    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string&, int) override
    {
        const fs::path path = File(name, "mod");
        if (!fs::exists(path))
            return nullptr;
        return HandOver(ParseSystemFile(path.string().c_str(), name.c_str()));
    }

    CFunctionInfo* LoadFunctionInfo(const std::string& fileName, const std::string&, int) override
    {
        const fs::path path = File(fileName, "ftn");
        if (!fs::exists(path))
            return nullptr;
        return HandOver(ParseFunctionFile(path.string().c_str(), fileName));
    }

    CCatalog* FindCatalog(const std::string& name, const std::string&, int) override
    {
        const fs::path path = File(name, "cat");
        if (!fs::exists(path))
            return nullptr;
        return HandOver(ParseCatalogFile(path.string().c_str(), name));
    }

private:
    // Expects the extension without its dot. Lower-casing matters on case-sensitive file systems:
    // RCSTAGE with mod becomes rcstage.mod.
    static fs::path File(const std::string& name, const char* extension)
    {
        return ExamplesFolder() / (utils::ToLower(name) + "." + extension);
    }

    template <class T>
    static T* HandOver(T* result)
    {
        // The reference is taken before SafeDelete so that the object outlives that call and can
        // still be returned; in the other order it could already be gone. A failed parse passes
        // through as null.
        if (result) {
            result->AddRef();
            result->SafeDelete();
        }
        return result;
    }
};

std::string Messages(const CSystemInfo& system)
{
    std::string all;
    for (const MessageRecord& message : system.messages)
        all += std::to_string(message.code) + " " + message.text + " @" + std::to_string(message.position.line) +
               ":" + std::to_string(message.position.column) + "\n";
    return all;
}

// Here the extension includes its dot, because path::extension returns it that way.
std::vector<fs::path> ExampleFiles(const std::string& extension)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(ExamplesFolder()))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the order of the checks stable between runs.
    std::sort(files.begin(), files.end());
    return files;
}

class ExamplesTest : public testing::Test {
protected:
    ExamplesHost host;
    // Declared after the host, so it is destroyed first and does not outlast the object it points
    // to.
    CParserHostScope scope{&host};
};

}  // namespace

TEST_F(ExamplesTest, EveryProblemParsesWithoutMessages)
{
    const std::vector<fs::path> problems = ExampleFiles(".prb");
    // Without a minimum, an empty folder would let the loop below pass without checking anything.
    EXPECT_GE(problems.size(), 5u);
    for (const fs::path& path : problems) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<CProblemInfo, SafeDeleter> problem(ParseProblemFile(path.string().c_str()));
        ASSERT_TRUE(problem);
        EXPECT_EQ(Messages(*problem->system), "");
        EXPECT_FALSE(problem->system->name.empty());
        EXPECT_GT(problem->GetCommandCount(), 0);
    }
}

TEST_F(ExamplesTest, EverySubmodelAndCatalogueParsesWithoutMessages)
{
    for (const fs::path& path : ExampleFiles(".mod")) {
        SCOPED_TRACE(path.filename().string());
        // The files are named in lower case, but the parser is given the submodel name in upper
        // case, the form the ladder test sees in RCSTAGE.
        const std::string name = utils::ToUpper(path.stem().string());
        std::unique_ptr<CSystemInfo, SafeDeleter> system(ParseSystemFile(path.string().c_str(), name.c_str()));
        ASSERT_TRUE(system);
        EXPECT_EQ(Messages(*system), "");
        EXPECT_FALSE(system->name.empty());
    }
    for (const fs::path& path : ExampleFiles(".cat")) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<CCatalog, SafeDeleter> catalog(ParseCatalogFile(path.string().c_str(), path.stem().string()));
        ASSERT_TRUE(catalog);
        EXPECT_EQ(catalog->GetErrorCount(), 0);
        EXPECT_FALSE(catalog->components.empty());
    }
}

TEST_F(ExamplesTest, LadderFlattensTwoSubmodelLevels)
{
    const fs::path path = ExamplesFolder() / "ladder.prb";
    std::unique_ptr<CProblemInfo, SafeDeleter> problem(ParseProblemFile(path.string().c_str()));
    ASSERT_TRUE(problem);
    const CSystemInfo& system = *problem->system;
    ASSERT_EQ(Messages(system), "");
    // Each entry becomes its name and the index of its parent, with -1 for the root. F2 stands at
    // index 4, so the two entries ending in :4 are its sections, at indices 5 and 6.
    std::vector<std::string> tree;
    for (const InstanceTreeEntry* entry : system.instanceTree)
        tree.push_back(entry->instanceName + ":" + std::to_string(entry->parent));
    EXPECT_EQ(tree, (std::vector<std::string>{"#main:-1", "F1:0", "S1:1", "S2:1", "F2:0", "S1:4", "S2:4"}));
    ASSERT_EQ(system.instances.size(), 2u);
    EXPECT_EQ(system.instances[0]->component, "parts.LP1k");
    EXPECT_EQ(system.instances[1]->parameterValues.size(), 1u);
    ASSERT_EQ(system.catalogs.size(), 1u);
    EXPECT_NE(system.catalogs[0]->FindComponent("lp10k"), nullptr);
    // The capacitor of the second section of F2, reached through both levels.
    const CSystemInfo* section = system.GetSubsystem(6);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->systemName, "RCSTAGE");
    // The path is built by climbing the tree: entry 6 is S2, its parent 4 is F2, and the root adds
    // no prefix.
    EXPECT_EQ(system.GetSymbolName(SymbolRef(skElement, 1, 6), false, "?"), "F2.S2.C1");
}

TEST_F(ExamplesTest, BlockLoopAndMechanicalModelRecords)
{
    const fs::path loopPath = ExamplesFolder() / "block_loop.prb";
    std::unique_ptr<CProblemInfo, SafeDeleter> loop(ParseProblemFile(loopPath.string().c_str()));
    ASSERT_TRUE(loop);
    const CSystemInfo& blocks = *loop->system;
    // Asserted because the plant is read from index 3 next.
    ASSERT_EQ(blocks.blocks.size(), 4u);
    const BlockRecord& plant = *blocks.blocks[3];
    EXPECT_EQ(plant.type, btBT);
    EXPECT_EQ(plant.numerator.ref, SymbolRef(skUserFunction, 0));
    EXPECT_EQ(plant.denominator.ref, SymbolRef(skUserFunction, 1));
    // The loop closes: y is driven by the plant and read by the error block.
    EXPECT_EQ(blocks.GetSymbolName(plant.output.ref, false, "?"), "y");
    // The output reference holds an index into the node list, and the node itself records that
    // something drives it.
    EXPECT_EQ(blocks.nodes[static_cast<std::size_t>(plant.output.ref.index)]->usage, NodeDriven);

    const fs::path massPath = ExamplesFolder() / "mass_spring_damper.prb";
    std::unique_ptr<CProblemInfo, SafeDeleter> mass(ParseProblemFile(massPath.string().c_str()));
    ASSERT_TRUE(mass);
    std::vector<int> types;
    for (const ElementRecord* element : mass->system->elements)
        types.push_back(element->type);
    EXPECT_EQ(types, (std::vector<int>{etJ, etC, etL, etG}));
    EXPECT_EQ(mass->system->definitions[1]->comment, "spring stiffness in N/m");
}
