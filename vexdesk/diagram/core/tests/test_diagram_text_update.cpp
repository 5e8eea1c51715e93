// The diagram brought in line with its parsed text: which parts stay, the
// values they show, the title, a submodel sheet's ports, and what the
// diagram lacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "diagram/Part.h"
#include "diagram/SimpleObjects.h"
#include "vexdesk/diagram/core/DiagramTextUpdate.h"

namespace {

using namespace generator_test;
using vexdesk::modeltext::DiagramUpdateReport;
using vexdesk::modeltext::OneLineValue;
using vexdesk::modeltext::UpdateDiagramFromInfo;

// What the tests look at after an update, copied out as strings because the drawing and the parse
// end with UpdateFrom.
struct UpdatedDiagram {
    DiagramUpdateReport report;
    std::vector<std::string> parts;  // name=value in list order
    // Ports are listed here too, since the drawing keeps them among its labels.
    std::vector<std::string> labels;
    std::string title;
};

// Runs one update as the open document would: read the lines, build the connectivity, parse the
// text, then update the drawing from the parse. The selection is checked on the way, so every case
// tests it as well.
UpdatedDiagram UpdateFrom(const std::string& diagramLines, const std::string& text, bool submodel,
                          const std::string& diagramName = "upd.dia")
{
    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram drawing;
    drawing.Read(diagramLines, DiagramPath(diagramName), libraries, nullptr);
    // As in the open document: the pins know their nodes.
    drawing.BuildConnectivity();
    ParsedText parsed(text, submodel);
    // A failed expectation does not end the function, so the null check below is still needed
    // before the parse is dereferenced.
    EXPECT_TRUE(parsed.System() && !parsed.System()->HasFatalErrors()) << text;
    UpdatedDiagram out;
    if (!parsed.System())
        return out;
    // Every part starts out selected. The update may delete parts, and the selection holds plain
    // pointers to them, so a deleted part has to leave the selection too.
    diagram::Selection selection;
    for (diagram::CDPart& part : drawing.GetParts())
        selection.insert(&part);
    out.report = UpdateDiagramFromInfo(drawing, &selection, *parsed.System());
    for (diagram::CDPart& part : drawing.GetParts()) {
        out.parts.push_back(part.GetName() + "=" + part.GetValueTag().GetText());
        EXPECT_TRUE(selection.count(&part));
    }
    // Together with the check in the loop this proves that the selection holds exactly the parts
    // still there: each of them is in it, and no pointer to a deleted one remains.
    EXPECT_EQ(selection.size(), out.parts.size());
    for (diagram::CDNodeLabel& label : drawing.GetLabels())
        out.labels.push_back(label.GetName());
    out.title = drawing.GetTitle();
    return out;
}

// One part line at height 0 with both tags shown. Name and value go between the quotes as they
// are, so neither may contain a quote. At x = 0, pin 1 meets the label "in" at -200 and pin 2 the
// label "out" at 200.
std::string UpdPart(const char* symbol, const char* name, const char* value, int x)
{
    return std::string("part \"gen\" ") + symbol + " " + std::to_string(x) + " 0 0 \"" + name +
           "\" 1 0 -120 \"" + value + "\" 1 0 100\n";
}

// Parts are matched to statements by name. A part whose name has no statement, or one of another
// type, is deleted and reported in changes. A statement without a part is reported in missing, and
// nothing is drawn for it.
TEST(DiagramTextUpdateTest, ProblemCases)
{
    struct Row {
        const char* name;
        std::string diagram;
        std::string text;
        // One line for each change made to the drawing, in the report's exact words; empty when
        // text and drawing agree.
        std::string changes;
        std::string missing;
        // The parts left after the update, with the values they then show.
        std::vector<std::string> parts;
    };
    // The same title as in most of the texts below, so that a row reports a title change just
    // where it is meant to.
    const std::string head = "title \"Chain\"\n";
    const std::string labels = "label -200 0 0 \"in\" 1 0 -160\nlabel 200 0 0 \"out\" 1 0 -160\n";
    // Both blocks stand at the same place and so share the nodes "in" and "out"; that is why \1
    // reads as in and \2 as out in the row with pin references.
    const std::string timed = UpdPart("Delay", "D1", "in AFTER 1m DEFAULT 0", 0) +
                              UpdPart("Hold", "H1", "out PERIOD 2m", 0);
    // Two parameters with defaults. Against a drawn "56k, 12k", the text "56k" leaves Rb at 10k,
    // which is a change, while "rb = 12k, Rt = 56k" means the same as "56k,12k", whatever the
    // order or case of the names. A value taken over from the text is written by name, as in
    // Rt=56k,Rb=15k.
    const std::string divider = "DEFMAC DIV top, mid / Rt = 47k, Rb = 10k;\nR1 top, mid = Rt;\nR2 mid = Rb;\nEO@;\n";
    const std::string sensor = "DEFMAC SENS a, b / r = 1;\nR1 a, b = r;\nEO@;\n";
    const std::string timedText = "D1 > BX out = in AFTER 1m DEFAULT 0;\nH1 > BH in = out PERIOD 2m;\n";
    // A value that means the same keeps the user's spelling, and one that differs is replaced by
    // the text's, joined into one line: "2*", "k" and "+x" become 2*k+x. A meter keeps what it
    // shows even when a source in the text bears its name. A text with no statement for any drawn
    // part changes nothing, not even the title, but a single match, as with C1 in the last row, is
    // enough for the others to be deleted.
    const std::vector<Row> rows = {
        {"in step", head + UpdPart("Resistor", "R1", "1k", 0) + labels, "*: Chain\n*SYSTEM;\nR1 in-out = 1k;\n*END;\n",
         "", "", {"R1=1k"}},
        {"value changed", head + UpdPart("Resistor", "R1", "1k", 0) + labels,
         "*: Chain\n*SYSTEM;\nR1 in-out = 2k;\n*END;\n", "Value of 'R1' has changed: '1k' --> '2k'\n", "",
         {"R1=2k"}},
        {"value over two lines", head + UpdPart("Resistor", "R1", "1k", 0) + labels,
         "*: Chain\n*SYSTEM;\nR1 in-out = 2*\r\n   k\r\n  +x;\n*END;\n",
         "Value of 'R1' has changed: '1k' --> '2*k+x'\n", "", {"R1=2*k+x"}},
        {"named like a node", head + UpdPart("Resistor", "in", "1k", 0) + UpdPart("Resistor", "R1", "1k", 400) + labels,
         "*: Chain\n*SYSTEM;\nR1 in-out = 1k;\n*END;\n", "Part 'in' not found in text file\n", "", {"R1=1k"}},
        {"other type", head + UpdPart("Resistor", "C1", "1k", 0) + labels, "*: Chain\n*SYSTEM;\nC1 in-out = 1u;\n*END;\n",
         "The type of part 'C1' does not correspond to the statement type in the text file - 'C' in text vs. 'R' in "
         "diagram\n",
         "", {}},
        {"meter on a source", head + UpdPart("Voltmeter", "E1", "old", 0) + labels,
         "*: Chain\n*SYSTEM;\nE1 in-out = 5;\n*END;\n", "", "", {"E1=old"}},
        {"missing element only", head + UpdPart("Resistor", "R1", "1k", 0) + labels,
         "*: Chain\n*SYSTEM;\nR1 in-out = 1k;\nC2 out = 1u;\n*END;\n", "", "element 'C2' not found in the diagram\n",
         {"R1=1k"}},
        {"title", "title \"Old\"\n" + UpdPart("Resistor", "R1", "1k", 0) + labels,
         "*: New title\n*SYSTEM;\nR1 in-out = 1k;\n*END;\n", "The title has changed\n", "", {"R1=1k"}},
        // Delay and sample-and-hold blocks: the parse lists them apart.
        {"timed blocks in step", head + timed + labels, "*: Chain\n*SYSTEM;\n" + timedText + "*END;\n", "", "",
         {"D1=in AFTER 1m DEFAULT 0", "H1=out PERIOD 2m"}},
        {"timed block values changed", head + timed + labels,
         "*: Chain\n*SYSTEM;\nD1 > BX out = in AFTER 3m;\nH1 > BH in = out SHIFT 1m;\n*END;\n",
         "Value of 'D1' has changed: 'in AFTER 1m DEFAULT 0' --> 'in AFTER 3m'\n"
         "Value of 'H1' has changed: 'out PERIOD 2m' --> 'out SHIFT 1m'\n",
         "", {"D1=in AFTER 3m", "H1=out SHIFT 1m"}},
        {"timed block in the text only", head + UpdPart("Delay", "D1", "in AFTER 1m DEFAULT 0", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + timedText + "*END;\n", "", "sample&hold block 'H1' not found in the diagram\n",
         {"D1=in AFTER 1m DEFAULT 0"}},
        // Pin references read as the pins' nodes: nothing changed, the
        // value stays as the user wrote it.
        {"timed blocks by pin references", head + UpdPart("Delay", "D1", "\\1 AFTER 1m DEFAULT 0", 0) +
                                               UpdPart("Hold", "H1", "\\2 PERIOD 2m", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + timedText + "*END;\n", "", "",
         {"D1=\\1 AFTER 1m DEFAULT 0", "H1=\\2 PERIOD 2m"}},
        {"delay drawn as a hold", head + UpdPart("Hold", "D1", "in", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + timedText + "*END;\n",
         "The type of part 'D1' does not correspond to the statement type in the text file - 'BX' in text vs. 'BH' in "
         "diagram\n",
         "sample&hold block 'H1' not found in the diagram\n", {}},
        // A text that holds none of the drawing's parts never held the
        // drawing (a fresh template): nothing of the drawing goes for it.
        {"fresh template", head + UpdPart("Resistor", "R1", "1k", 0) + UpdPart("Capacitor", "C1", "1u", 400) + labels,
         "*SYSTEM;\n*END;\n", "", "", {"R1=1k", "C1=1u"}},
        {"template with other statements",
         head + UpdPart("Resistor", "R1", "1k", 0) + UpdPart("Capacitor", "C1", "1u", 400) + labels,
         "*: Other\n*SYSTEM;\nA = 1;\nE9 in = 1;\n*END;\n", "", "", {"R1=1k", "C1=1u"}},
        // One value spelled another way is no change: blanks, and a
        // submodel's parameters by position or by name, in any order.
        {"blanks", head + UpdPart("Source", "E1", "10m * SIN(2PI * 1k * time)", 0) + labels,
         "*: Chain\n*SYSTEM;\nE1 in-out = 10m*SIN(2PI*1k*time);\n*END;\n", "", "",
         {"E1=10m * SIN(2PI * 1k * time)"}},
        {"blanks that part two names", head + UpdPart("Source", "E1", "a b", 0) + labels,
         "*: Chain\n*SYSTEM;\nE1 in-out = ab;\n*END;\n", "Value of 'E1' has changed: 'a b' --> 'ab'\n", "",
         {"E1=ab"}},
        {"parameters by position", head + UpdPart("Divider", "X1", "56k, 12k", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + divider + "X1 > @DIV in, out / 56k, 12k;\n*END;\n", "", "", {"X1=56k, 12k"}},
        {"parameters by name", head + UpdPart("Divider", "X1", "rb = 12k, Rt = 56k", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + divider + "X1 > @DIV in, out / 56k,12k;\n*END;\n", "", "",
         {"X1=rb = 12k, Rt = 56k"}},
        {"one parameter by name", head + UpdPart("Sensor", "Y1", "r = 1k", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + sensor + "Y1 > @SENS in, out / 1k;\n*END;\n", "", "", {"Y1=r = 1k"}},
        {"parameter changed", head + UpdPart("Divider", "X1", "56k, 12k", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + divider + "X1 > @DIV in, out / 56k, 15k;\n*END;\n",
         "Value of 'X1' has changed: '56k, 12k' --> 'Rt=56k,Rb=15k'\n", "", {"X1=Rt=56k,Rb=15k"}},
        {"parameter left to its default", head + UpdPart("Divider", "X1", "56k, 12k", 0) + labels,
         "*: Chain\n*SYSTEM;\n" + divider + "X1 > @DIV in, out / 56k;\n*END;\n",
         "Value of 'X1' has changed: '56k, 12k' --> 'Rt=56k'\n", "", {"X1=Rt=56k"}},
        // One part it held: the others are gone from it.
        {"one part left", head + UpdPart("Resistor", "R1", "1k", 0) + UpdPart("Capacitor", "C1", "1u", 400) + labels,
         "*: Chain\n*SYSTEM;\nC1 out = 1u;\n*END;\n", "Part 'R1' not found in text file\n", "", {"C1=1u"}},
    };
    // Every row gets a drawing and a parse of its own, so no update sees what an earlier one
    // changed.
    for (const Row& row : rows) {
        const UpdatedDiagram updated = UpdateFrom(row.diagram, row.text, false);
        EXPECT_EQ(updated.report.changes, row.changes) << row.name;
        EXPECT_EQ(updated.report.missing, row.missing) << row.name;
        EXPECT_EQ(updated.parts, row.parts) << row.name;
    }
}

// The ports follow the list of poles at the head of the submodel text: OLD is not in it and goes,
// while the plain label "mid" stays.
TEST(DiagramTextUpdateTest, SubmodelPortsFollowTheTextsPoles)
{
    const std::string sheet = "title \"Amp\"\nmodel\n" + UpdPart("Resistor", "R1", "1k", 0) +
                              "port -200 0 0 \"IN\" 1 0 -160\nport 200 0 0 \"OUT\" 1 0 -160\n"
                              "port 600 0 0 \"OLD\" 1 0 -160\nlabel 800 0 0 \"mid\" 1 0 -160\n";
    const UpdatedDiagram updated = UpdateFrom(sheet, ":: Amp\nAMP\nOUT, IN;\nR1 IN-OUT = 1k;\nEO@;\n", true, "amp.dia");
    EXPECT_EQ(updated.report.changes, "The interface has changed\n");
    // The ports come after the plain labels, in the order of the text's poles: OUT before IN,
    // although the sheet listed IN first.
    EXPECT_EQ(updated.labels, (std::vector<std::string>{"mid", "OUT", "IN"}));
    // The counterpart: the same poles in the same order must not be reported as a change.
    const UpdatedDiagram same =
        UpdateFrom("title \"Amp\"\nmodel\n" + UpdPart("Resistor", "R1", "1k", 0) +
                       "port -200 0 0 \"IN\" 1 0 -160\nport 200 0 0 \"OUT\" 1 0 -160\n",
                   ":: Amp\nAMP\nIN, OUT;\nR1 IN-OUT = 1k;\nEO@;\n", true, "amp.dia");
    EXPECT_EQ(same.report.changes, "");
}

TEST(DiagramTextUpdateTest, OneLineValues)
{
    // A line break and the blanks around it become one blank where two names would otherwise run
    // together, as in "a b", and nothing next to an operator, as in "a+b" or "f(x)*2". Blanks
    // before the first line's text stay, and a break at the end is dropped.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"1k", "1k"},           {"a\r\n  b", "a b"},     {"a+\r\n b", "a+b"},
        {"  a \r\n\tb \r\n", "  a b"}, {"f(x)\r\n*2", "f(x)*2"},
    };
    for (const auto& [text, line] : rows)
        EXPECT_EQ(OneLineValue(text), line) << text;
}

}  // namespace
