// The files an export collects beside a model text: its diagram and the
// symbol libraries the diagram's parts name, wherever they are found.

#include "vexdesk/shell/ProjectExportDlg.h"

#include "ShellTestSupport.h"
#include "diagram/DiagramFile.h"
#include "vexdesk/diagram/DiagramDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

// One symbol block per name, enough for a library file.
void WriteLibrary(const std::string& path, const std::vector<std::string>& symbols)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    for (const std::string& symbol : symbols)
        out << "symbol " << symbol << "\nborder -100 -50 200 100\npin -200 0 -100 0 a generic\n\n";
}

// Counts the questions about missing symbols; there must be none.
class CCountingChooser : public diagram::IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string&, const std::string&, const std::vector<std::string>&,
                       std::string&) override
    {
        ++asked;
        return false;
    }
    void ReportNotFound(const std::string&) override { ++asked; }
    int asked = 0;
};

class ProjectExportFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        modelFolder = folder / "models";
        fs::create_directories(modelFolder);
        fs::create_directories(folder / "work");
        symbols = std::make_unique<diagram::CFileLibrarySymbols>(std::vector<std::string>{"", modelFolder});
        previousSymbols = SetDiagramSymbols(symbols.get());
        previousChooser = SetMissingSymbolChooser(&chooser);
    }
    void TearDown() override
    {
        SetMissingSymbolChooser(previousChooser);
        SetDiagramSymbols(previousSymbols);
    }
    // The names and folders (relative to the temp folder) the set holds.
    std::vector<std::string> Collected(const std::string& path)
    {
        CExportSet set;
        std::string error;
        EXPECT_TRUE(CollectDocumentFiles(set, path, false, nullptr, error)) << error;
        std::vector<std::string> files;
        for (const auto& [name, file] : set.Files())
            files.push_back(fs::relative(file, folder.Path()).string());
        return files;
    }

    test::TempFolder folder;
    std::string modelFolder;
    CCountingChooser chooser;
    std::unique_ptr<diagram::CFileLibrarySymbols> symbols;
    diagram::ILibrarySymbols* previousSymbols = nullptr;
    diagram::IMissingSymbolChooser* previousChooser = nullptr;
};

TEST_F(ProjectExportFiles, DiagramBringsEveryLibraryItsPartsNameOnce)
{
    const std::string problem = folder / "work/rc.prb";
    std::ofstream(problem) << "*SYSTEM;\nR1 a, 0 = 1k;\n*END;\n";
    // Beside the diagram in a sub-folder, in a model folder, named in
    // another case, with ".lbr" in the file, and one found nowhere.
    WriteLibrary(folder / "work/lib/rc.lbr", {"Resistor", "Ground"});
    WriteLibrary(modelFolder + "/Electric.lbr", {"Motor"});
    std::ofstream(folder / "work/rc.dia", std::ios::binary)
        << "title \"rc\"\n"
           "part \"rc\" Resistor 0 0 0 \"R1\" 1 150 0 \"1k\" 1 150 100\n"
           "part \"RC\" Ground 0 1000 0\n"
           "part \"Electric.lbr\" Motor 2000 0 0 \"M1\" 1 150 0 \"\" 1 150 100\n"
           "part \"gone\" Lamp 4000 0 0 \"L1\" 1 150 0 \"\" 1 150 100\n"
           "part \"rc\" NotInRc 6000 0 0 \"N1\" 1 150 0 \"\" 1 150 100\n"
           "connector 0 -200 0 -1000\n";
    EXPECT_EQ(Collected(problem),
              (std::vector<std::string>{"models/Electric.lbr", "work/rc.dia", "work/lib/rc.lbr", "work/rc.prb"}));
    // Reading for the export asks nothing about the symbols it lacks.
    EXPECT_EQ(chooser.asked, 0);
}

TEST_F(ProjectExportFiles, ATextWithoutDiagramTakesNoLibrary)
{
    const std::string problem = folder / "work/plain.prb";
    std::ofstream(problem) << "*SYSTEM;\nR1 a, 0 = 1k;\n*END;\n";
    WriteLibrary(folder / "work/plain.lbr", {"Resistor"});
    EXPECT_EQ(Collected(problem), std::vector<std::string>{"work/plain.prb"});
}

TEST_F(ProjectExportFiles, ALibraryNamedLikeAnotherExportedFileConflicts)
{
    const std::string problem = folder / "work/two.prb";
    std::ofstream(problem) << "*SYSTEM;\nR1 a, 0 = 1k;\n*END;\n";
    WriteLibrary(folder / "work/sub/parts.lbr", {"Resistor"});
    std::ofstream(folder / "work/two.dia", std::ios::binary)
        << "title \"two\"\npart \"parts\" Resistor 0 0 0 \"R1\" 1 150 0 \"1k\" 1 150 100\n";
    WriteLibrary(modelFolder + "/parts.lbr", {"Resistor"});
    CExportSet set;
    std::string error;
    ASSERT_TRUE(set.Add(modelFolder + "/parts.lbr", error));
    EXPECT_FALSE(CollectDiagramFiles(set, problem, error));
    EXPECT_EQ(error, "Conflicting files:\n" + modelFolder + "/parts.lbr\nand\n" + (folder / "work/sub/parts.lbr"));
}

}  // namespace
}  // namespace vexdesk
