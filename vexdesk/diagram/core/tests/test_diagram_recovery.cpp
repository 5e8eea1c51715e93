// What an automatic copy of a diagram changes, told by parts and links.

#include "vexdesk/diagram/core/DiagramRecovery.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The saved side of every comparison. The number after a name or value tells whether its tag is
// shown, and the two after that are the tag's offset. Ground has neither name nor value, so
// reports call it by its symbol alone.
const std::string kSaved = "title \"RC\"\n"
                           "part \"basic\" Resistor 1000 -1000 0 \"R1\" 1 -100 -165 \"R\" 1 -100 65\n"
                           "part \"basic\" Capacitor 2000 0 1 \"C1\" 1 150 -100 \"C\" 1 150 0\n"
                           "part \"basic\" Ground 0 1000 0\n"
                           "connector 0 -1000 800 -1000\n"
                           "connector 1200 -1000 2000 -1000\n"
                           "label 400 -1000 0 \"in\" 1 0 -160\n";

// Changes are listed as "~" for objects kept but altered, then "+" for added and "-" for removed
// ones, under a first line that counts them by kind. An empty result means that nothing differs,
// whatever the order of the lines or their line ends.
TEST(DiagramRecovery, TellsPartsAndLinksNotLines)
{
    const struct {
        const char* name;
        std::string copy;
        // A link is known by its two end points, so one whose end follows a moved part counts as
        // one added and one removed: moving R1 by 200 gives 2 and 2. A part with the same name is
        // matched instead and told as moved. A changed title counts as two other lines, the new
        // one and the old one.
        std::string expected;
    } rows[] = {
        {"the same", kSaved, ""},
        {"the same lines in another order, with CR LF",
         "connector 1200 -1000 2000 -1000\r\n" + kSaved.substr(0, kSaved.find("connector")) +
             "connector 0 -1000 800 -1000\r\nlabel 400 -1000 0 \"in\" 1 0 -160\r\n",
         ""},
        {"one part moved with its links",
         "title \"RC\"\n"
         "part \"basic\" Resistor 1200 -1000 0 \"R1\" 1 -100 -165 \"R\" 1 -100 65\n"
         "part \"basic\" Capacitor 2000 0 1 \"C1\" 1 150 -100 \"C\" 1 150 0\n"
         "part \"basic\" Ground 0 1000 0\n"
         "connector 0 -1000 1000 -1000\n"
         "connector 1400 -1000 2000 -1000\n"
         "label 400 -1000 0 \"in\" 1 0 -160\n",
         "Recovering it changes the diagram: 1 part moved, 2 links added and 2 links removed:\n"
         "~ part R1 (Resistor) moved from 1000 -1000 to 1200 -1000\n"
         "+ link from 0 -1000 to 1000 -1000\n"
         "+ link from 1400 -1000 to 2000 -1000\n"
         "- link from 0 -1000 to 800 -1000\n"
         "- link from 1200 -1000 to 2000 -1000"},
        {"a value changed, a part added and one removed, the title changed",
         "title \"RC stage\"\n"
         "part \"basic\" Resistor 1000 -1000 0 \"R1\" 1 -100 -165 \"2k\" 1 -100 65\n"
         "part \"basic\" Capacitor 2000 0 1 \"C1\" 1 150 -100 \"C\" 1 150 0\n"
         "part \"basic\" Inductor 3000 0 0 \"L1\" 1 150 -100 \"L\" 1 150 0\n"
         "connector 0 -1000 800 -1000\n"
         "connector 1200 -1000 2000 -1000\n"
         "label 400 -1000 0 \"in\" 1 0 -160\n",
         "Recovering it changes the diagram: 1 part changed, 1 part added, 1 part removed and 2 other lines "
         "changed:\n"
         "~ part R1 (Resistor) changed: value \"R\" to \"2k\"\n"
         "+ title \"RC stage\"\n"
         "+ part L1 (Inductor) at 3000 0\n"
         "- title \"RC\"\n"
         "- part Ground at 0 1000"},
        // Tags' offsets are never told: a copy written with every tag on the
        // 20 grid and one value edited names that value alone.
        {"one value edited, every tag a few units away",
         "title \"RC\"\n"
         "part \"basic\" Resistor 1000 -1000 0 \"R1\" 1 -100 -160 \"2k\" 1 -100 60\n"
         "part \"basic\" Capacitor 2000 0 1 \"C1\" 1 160 -100 \"C\" 1 160 0\n"
         "part \"basic\" Ground 0 1000 0\n"
         "connector 0 -1000 800 -1000\n"
         "connector 1200 -1000 2000 -1000\n"
         "label 400 -1000 0 \"in\" 1 20 -180\n",
         "Recovering it changes the diagram: 1 part changed:\n"
         "~ part R1 (Resistor) changed: value \"R\" to \"2k\""},
        {"tags moved and nothing else",
         "title \"RC\"\n"
         "part \"basic\" Resistor 1000 -1000 0 \"R1\" 1 -100 -160 \"R\" 1 -100 60\n"
         "part \"basic\" Capacitor 2000 0 1 \"C1\" 1 150 -100 \"C\" 1 150 0\n"
         "part \"basic\" Ground 0 1000 0\n"
         "connector 0 -1000 800 -1000\n"
         "connector 1200 -1000 2000 -1000\n"
         "label 400 -1000 0 \"in\" 1 0 -200\n",
         "Recovering it changes only where name and value tags stand."},
        {"turned, its name hidden and its value shown",
         "title \"RC\"\n"
         "part \"basic\" Resistor 1000 -1000 1 \"R1\" 0 -100 -165 \"R\" 1 -100 65\n"
         "part \"basic\" Capacitor 2000 0 1 \"C1\" 1 150 -100 \"C\" 0 150 0\n"
         "part \"basic\" Ground 0 1000 0\n"
         "connector 0 -1000 800 -1000\n"
         "connector 1200 -1000 2000 -1000\n"
         "label 400 -1000 0 \"in\" 1 0 -160\n",
         "Recovering it changes the diagram: 2 parts changed:\n"
         "~ part R1 (Resistor) changed: turned or mirrored, name hidden\n"
         "~ part C1 (Capacitor) changed: value hidden"},
    };
    // The saved text goes first and the copy second; swapped, added objects would be told as
    // removed and values would read backwards.
    for (const auto& row : rows)
        EXPECT_EQ(vexdesk::DescribeDiagramRecovery(kSaved, row.copy), row.expected) << row.name;
}

// A copy that changes many objects names a few and counts the rest.
TEST(DiagramRecovery, ManyChangesAreCounted)
{
    std::string copy = kSaved;
    // The thirty links stand 100 apart and none has the ends of a link in kSaved, so each counts
    // as added: the first from 0 0 to 0 500, the last from 2900 0 to 2900 500.
    for (int i = 0; i < 30; ++i)
        copy += "connector " + std::to_string(i * 100) + " 0 " + std::to_string(i * 100) + " 500\n";
    const std::string text = vexdesk::DescribeDiagramRecovery(kSaved, copy);
    // Searching backwards from position 0 can match at the very start alone, so this tests how the
    // text begins.
    EXPECT_EQ(text.rfind("Recovering it changes the diagram: 30 links added:\n+ link from 0 0 to 0 500\n", 0), 0u)
        << text;
    // The last line has no line end after it, so what follows the last "\n" is the count of the
    // rest: 30 changes less 18 leaves 12 that are named.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "(18 more changes)");
}

}  // namespace
