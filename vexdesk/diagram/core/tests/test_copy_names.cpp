// Copies that a diagram received (pasted, or dragged off with Ctrl) are
// named apart from what is there; the originals keep their names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "diagram/Library.h"
#include "vexdesk/diagram/core/CopyNames.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"

namespace {

using namespace generator_test;

// The names of the parts, then of the labels, in list order.
std::vector<std::string> Names(const diagram::CDDiagram& drawing)
{
    std::vector<std::string> names;
    for (const diagram::CDPart& part : drawing.GetParts())
        names.push_back(part.GetName());
    for (const diagram::CDNodeLabel& label : drawing.GetLabels())
        names.push_back(label.GetName());
    return names;
}

// Each case reads the originals, then the copies into the same drawing, as a paste does. Checking
// the whole list of names, and not just the copies, also catches an original that was renamed by
// mistake.
TEST(CopyNames, ACopyBearingATakenNameIsNumberedAnew)
{
    const char* const resistors = "part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                  "part \"gen\" Resistor 0 1000 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n"
                                  "part \"gen\" Resistor 0 2000 0 \"R3\" 1 0 -120 \"1k\" 1 0 100\n"
                                  "part \"gen\" Resistor 0 3000 0 \"R4\" 1 0 -120 \"1k\" 1 0 100\n"
                                  "part \"gen\" Resistor 0 4000 0 \"R5\" 1 0 -120 \"1k\" 1 0 100\n"
                                  "label -200 0 0 \"out\" 1 0 -160\n";
    struct Case {
        const char* what;
        // Appended to the first read, so what it draws counts as an original and not as a copy.
        const char* more;
        const char* copies;
        // Names lists parts before labels, so "out" comes after a copied part although its line
        // was read earlier.
        std::vector<std::string> names;
        bool renamed;
    };
    // A clashing copy keeps its own prefix, in its own case, and takes the next free number: with
    // R1 to R5 taken, R1 becomes R6 and r3 becomes r6. Copies are named one after another, so the
    // second copy of R2 finds R6 taken and becomes R7.
    const Case cases[] = {
        {"a copy of R1 among R1 to R5", "", "part \"gen\" Resistor 900 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n",
         {"R1", "R2", "R3", "R4", "R5", "R6", "out"}, true},
        // Names compare ignoring case, as the text's do.
        {"a copy named r3", "", "part \"gen\" Resistor 900 0 0 \"r3\" 1 0 -120 \"1k\" 1 0 100\n",
         {"R1", "R2", "R3", "R4", "R5", "r6", "out"}, true},
        {"two copies of R2", "",
         "part \"gen\" Resistor 900 0 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n"
         "part \"gen\" Resistor 900 1000 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n",
         {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "out"}, true},
        // A name of digits alone takes the symbol's shortcut.
        {"a copy of a capacitor named 7", "part \"gen\" Capacitor 900 0 0 \"7\" 1 0 -120 \"1u\" 1 0 100\n",
         "part \"gen\" Capacitor 900 1000 0 \"7\" 1 0 -120 \"1u\" 1 0 100\n",
         {"R1", "R2", "R3", "R4", "R5", "7", "C1", "out"}, true},
        {"a copy of the label out", "", "label 900 0 0 \"out\" 1 0 -160\n",
         {"R1", "R2", "R3", "R4", "R5", "out", "out1"}, true},
        {"a copy under a free name", "", "part \"gen\" Resistor 900 0 0 \"RL\" 1 0 -120 \"1k\" 1 0 100\n",
         {"R1", "R2", "R3", "R4", "R5", "RL", "out"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diagram::CFileLibrarySymbols libraries;
        const std::string path = DiagramPath("gen.dia");
        diagram::CDDiagram drawing;
        drawing.Read(std::string(resistors) + c.more, path, libraries, nullptr);
        diagram::Selection copies;
        // A zero offset leaves the copies at the coordinates in their own lines, 900 to the side
        // of the originals.
        const diagram::Point none{0, 0};
        drawing.Read(c.copies, path, libraries, nullptr, &none, &copies);
        EXPECT_EQ(vexdesk::NameClashingCopies(drawing, copies), c.renamed);
        EXPECT_EQ(Names(drawing), c.names);
    }
}

// Renamed, the copies write their statements, which two parts of one name
// do not: the text keeps both the original and the copy.
TEST(CopyNames, ANamedCopyIsWrittenWithTheOriginal)
{
    diagram::CFileLibrarySymbols libraries;
    const std::string path = DiagramPath("gen.dia");
    diagram::CDDiagram drawing;
    drawing.Read("part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                 "label -200 0 0 \"in\" 1 0 -160\nlabel 200 0 0 \"out\" 1 0 -160\n",
                 path, libraries, nullptr);
    diagram::Selection copies;
    // The copy lands at 0 1000, off the original, so the two parts share a name but no place.
    const diagram::Point offset{0, 1000};
    drawing.Read("part \"gen\" Resistor 0 0 0 \"R1\" 1 0 -120 \"2k\" 1 0 100\n", path, libraries, nullptr, &offset,
                 &copies);
    drawing.BuildConnectivity(nullptr);
    // Both bearers of the name R1 are left out, the original as well as the copy, hence 2. Without
    // this check the empty list at the end would prove nothing about the renaming.
    ASSERT_EQ(vexdesk::modeltext::LeftOutParts(drawing).size(), 2u);
    vexdesk::NameClashingCopies(drawing, copies);
    // Connectivity was built while both parts were called R1, so it is built again before the
    // parts are asked for once more.
    drawing.BuildConnectivity(nullptr);
    EXPECT_TRUE(vexdesk::modeltext::LeftOutParts(drawing).empty());
}

}  // namespace
