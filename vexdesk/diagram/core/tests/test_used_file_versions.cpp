// What a diagram saved beside other versions of its libraries and submodels
// would take from them, and the question that says so.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "vexdesk/diagram/core/UsedFileVersions.h"

namespace used_file_versions_test {
namespace {

using vexdesk::OtherFileVersion;

// The stream is a temporary, closed at the end of the statement, so the text is on disk before a
// comparison reads it. Opening it again replaces the old content, which lets each case reuse one
// path. Binary mode keeps the line ends as given.
void WriteLibraryText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Each symbol ends with an empty line, so the texts can be joined in any order to make a library.
constexpr const char* kResistor = "symbol Resistor\nborder -100 -50 200 100\nrect -100 -50 200 100\n\n";
constexpr const char* kGround = "symbol Ground\nborder -100 0 200 100\nline -100 0 100 0\n\n";
constexpr const char* kSource = "symbol Source\nborder -100 -100 200 200\ncircle 0 0 100\n\n";

class UsedSymbolsTest : public TempFolderTest {};

// Our library stays the same while theirs is rewritten for each case. Order in the file does not
// count, and names match without regard to case.
TEST_F(UsedSymbolsTest, SymbolsMissingThereAndDrawnOtherwiseThereAreTold)
{
    WriteLibraryText(Path("ours.lbr"), std::string(kResistor) + kGround + kSource);
    struct Case {
        const char* name;
        std::string theirs;
        std::vector<std::string> missing;
        std::vector<std::string> changed;
    };
    // In the third case the border is the same but a line replaces the rectangle, so the symbol
    // counts as changed and is told in our spelling, "Resistor". Text that is no library counts as
    // one without symbols: all three are missing and none is changed.
    const Case cases[] = {
        {"the same symbols", std::string(kSource) + kGround + kResistor, {}, {}},
        {"two missing", kSource, {"Ground", "Resistor"}, {}},
        {"one drawn otherwise, names in another case",
         std::string("symbol resistor\nborder -100 -50 200 100\nline -100 0 100 0\n\n") + kGround + kSource,
         {},
         {"Resistor"}},
        {"a file that is no library", "not a library at all", {"Ground", "Resistor", "Source"}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WriteLibraryText(Path("theirs.lbr"), row.theirs);
        // A fresh result for each case, so that names found in one do not carry over to the next.
        OtherFileVersion version{Path("theirs.lbr"), {}, {}, {}};
        vexdesk::CompareUsedSymbols(Path("ours.lbr"), {"Ground", "Resistor", "Source"}, version);
        EXPECT_EQ(version.missingSymbols, row.missing);
        EXPECT_EQ(version.changedSymbols, row.changed);
    }
    // Only the symbols the diagram uses count.
    WriteLibraryText(Path("theirs.lbr"), kSource);
    // Their library now lacks Ground and Resistor, but only Source is asked about, so nothing is
    // missing.
    OtherFileVersion version{Path("theirs.lbr"), {}, {}, {}};
    vexdesk::CompareUsedSymbols(Path("ours.lbr"), {"Source"}, version);
    EXPECT_TRUE(version.missingSymbols.empty());
}

TEST(OtherVersionsQuestion, NamesWhatEachFileWouldChangeAndWhatEachAnswerDoes)
{
    // Has no full stop, because the text goes on with the clause about lost parts when a symbol is
    // missing and ends there otherwise.
    const std::string answers =
        "\n\nYes saves the diagram there and leaves those files as they are: the diagram saved there takes its "
        "symbols and submodels from them";
    const std::string no = "\nNo saves nothing, and the diagram stays whole where it is.";
    // One file with missing symbols is enough to bring in the clause about a diagram that cannot
    // be run. A file with three empty lists is still named, with no lines below it.
    EXPECT_EQ(vexdesk::ComposeOtherVersionsQuestion(
                  {{"/b/rc.lbr", {"Capacitor", "Ground"}, {"Resistor"}, {}},
                   {"/b/filter.mod", {}, {}, {"Filter", "Stage"}},
                   {"/b/table.cat", {}, {}, {}}}),
              "The folder the diagram is saved to holds other versions of files it uses:\n/b/rc.lbr\n"
              "    symbols missing there: Capacitor, Ground\n    symbols drawn otherwise there: Resistor\n"
              "/b/filter.mod\n    submodels taken from it there: Filter, Stage\n/b/table.cat" +
                  answers + ", and the parts whose symbols are missing lose them, so that it cannot be run." + no);
    // Nothing missing: no word of a run that cannot be made.
    EXPECT_EQ(vexdesk::ComposeOtherVersionsQuestion({{"/b/rc.lbr", {}, {"Resistor"}, {}}}),
              "The folder the diagram is saved to holds other versions of files it uses:\n/b/rc.lbr\n"
              "    symbols drawn otherwise there: Resistor" +
                  answers + "." + no);
}

}  // namespace
}  // namespace used_file_versions_test
