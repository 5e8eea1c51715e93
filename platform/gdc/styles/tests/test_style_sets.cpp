/*
 * Checks the default style sets, the repair of entries and the loading of stored settings against
 * expected values written out by hand. The fixture resets the global palette and sets around each
 * of its tests, because loading overwrites them and a later test would otherwise see the changes.
 * Packed entries are split into fields where a failure should name the wrong one, and compared
 * whole elsewhere. Loading runs against a map in memory that plays the reader. A last test outside
 * the fixture samples the pen-width label tables.
 */
#include "platform/gdc/GDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "platform/gdc/styles/PlotStyles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gdc {
namespace {

// An unpacked entry, in the order of the arguments of MakeStyleEntry, so that expected rows read
// as colour, width, mark.
struct Fields {
    int colour;
    int width;
    int mark;
};

Fields Split(int entry)
{
    return {EntryColour(entry), EntryWidth(entry), EntryMark(entry)};
}

class StyleSetsTest : public ::testing::Test {
protected:
    // Resetting before a test makes it independent of what ran earlier in the same process;
    // resetting afterwards protects tests that do not use this fixture.
    void SetUp() override { ResetStyleSets(); }
    void TearDown() override { ResetStyleSets(); }
};

TEST_F(StyleSetsTest, PlotDefaultsFollowTheTable)
{
    struct Row {
        int kind;
        int element;
        Fields expected;
    };
    const std::vector<Row> rows = {
        {OutputDisplay, PlotBackground, {8, 2, 0}}, {OutputClip, PlotBackground, {15, 2, 0}},
        {OutputPrint, PlotFrame, {0, 3, 0}},        {OutputClip, PlotAxis, {0, 1, 0}},
        {OutputDisplay, PlotGrid, {8, 2, 0}},       {OutputExport, PlotGrid, {0, 1, 0}},
        {OutputClip, PlotCursor, {3, 1, 0}},        {OutputPrint, PlotCursor, {0, 3, 0}},
        // Curve #1 .. #16: colours 0..14 and 7, marks j mod 5.
        {OutputDisplay, PlotCurve1, {0, 2, 0}},     {OutputDisplay, PlotCurve1 + 14, {14, 2, 4}},
        {OutputDisplay, PlotCurve1 + 15, {7, 2, 0}}, {OutputClip, PlotCurve1 + 15, {7, 2, 0}},
        // Print: every curve black at step 4, told apart by the mark.
        {OutputPrint, PlotCurve1 + 3, {0, 4, 3}},   {OutputPrint, PlotCurve1 + 15, {0, 4, 0}},
        {OutputExport, PlotCurve1 + 12, {12, 4, 2}},
    };
    // The fields are compared one by one and labelled with kind and element, since a mismatch of
    // packed integers would not tell which field is wrong.
    for (const Row& row : rows) {
        const Fields got = Split(PlotPropertySet[row.kind][row.element]);
        EXPECT_EQ(got.colour, row.expected.colour) << row.kind << " " << PlotElementText(row.element);
        EXPECT_EQ(got.width, row.expected.width) << row.kind << " " << PlotElementText(row.element);
        EXPECT_EQ(got.mark, row.expected.mark) << row.kind << " " << PlotElementText(row.element);
    }
    EXPECT_EQ(PlotElementText(PlotPointMark), "Point Mark");
    EXPECT_EQ(PlotElementText(PlotCurve1 + 15), "Curve #16");
}

TEST_F(StyleSetsTest, DiagramDefaultsAndPaletteFollowTheTables)
{
    EXPECT_EQ(DiagramPropertySets[OutputDisplay][DiagramSelected], MakeStyleEntry(13, 3));
    // Print and export are both checked for the junction because their steps differ, 10 against 9;
    // most other rows have equal values for the two.
    EXPECT_EQ(DiagramPropertySets[OutputPrint][DiagramJunction], MakeStyleEntry(0, 10));
    EXPECT_EQ(DiagramPropertySets[OutputExport][DiagramJunction], MakeStyleEntry(0, 9));
    EXPECT_EQ(DiagramPropertySets[OutputPrint][DiagramGrid], MakeStyleEntry(15, 0));
    EXPECT_EQ(DiagramPropertySets[OutputExport][DiagramRectangle], MakeStyleEntry(0, 5));
    EXPECT_EQ(DiagramPropertySets[OutputExport][DiagramBackground], MakeStyleEntry(0, 0));
    EXPECT_EQ(DiagramElementText(DiagramMultilinkEntry), "Multilink entry");
    EXPECT_EQ(ColourTable[1], Rgb(0, 0, 160));
    EXPECT_EQ(ColourTable[7], Rgb(128, 128, 128));
    EXPECT_EQ(ColourTable[15], Rgb(255, 255, 255));
    // Follows an entry through to its colour: the display background holds index 8, and palette
    // entry 8 is light grey.
    EXPECT_EQ(StyleColour(PlotPropertySet[OutputDisplay][PlotBackground]), Rgb(192, 192, 192));
}

TEST_F(StyleSetsTest, ApplicableFieldsOfPlotElements)
{
    EXPECT_FALSE(PlotElementHasColour(PlotPointMark));
    EXPECT_TRUE(PlotElementHasColour(PlotCursor));
    for (int element : {+PlotBackground, +PlotBack, +PlotText, +PlotTitle})
        EXPECT_FALSE(PlotElementHasWidth(element)) << element;
    // The unary plus turns the enumerators into ints. Without it the list would mix PlotElement
    // with the int PlotCurve1 + 15, and its element type could not be deduced.
    for (int element : {+PlotFrame, +PlotAxis, +PlotGrid, +PlotPointMark, +PlotCursor, PlotCurve1 + 15})
        EXPECT_TRUE(PlotElementHasWidth(element)) << element;
    EXPECT_FALSE(PlotElementHasMark(PlotCursor));
    EXPECT_TRUE(PlotElementHasMark(PlotCurve1));
}

TEST_F(StyleSetsTest, FieldsOutOfRangeReadAsTheDefaults)
{
    // The three default fields differ from each other, so a repair that took the wrong one would
    // show.
    const int defaults = MakeStyleEntry(3, 2, 1);
    struct Row {
        int stored;
        bool hasMark;
        int expected;
    };
    // The first row holds the highest valid value of each field; the next three go one above it in
    // a single field, which alone falls back. In -1 each field reads as 255, so the whole default
    // results. The last row shows that bits 24-31 are dropped.
    const std::vector<Row> rows = {
        {MakeStyleEntry(15, 13, 4), true, MakeStyleEntry(15, 13, 4)},
        {MakeStyleEntry(16, 5, 2), true, MakeStyleEntry(3, 5, 2)},
        {MakeStyleEntry(9, 14, 2), true, MakeStyleEntry(9, 2, 2)},
        {MakeStyleEntry(9, 5, 5), true, MakeStyleEntry(9, 5, 1)},
        {MakeStyleEntry(9, 5, 4), false, MakeStyleEntry(9, 5, 0)},
        {-1, true, defaults},
        {0x7F000000 | MakeStyleEntry(4, 4, 4), true, MakeStyleEntry(4, 4, 4)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RepairStyleEntry(row.stored, defaults, row.hasMark), row.expected) << std::hex << row.stored;
    EXPECT_EQ(RepairColour(-1), Rgb(255, 255, 255));
}

TEST_F(StyleSetsTest, LoadTakesWhatIsStoredAndRepairsBadFields)
{
    // Section name, then element index, then stored value.
    std::map<std::string, std::map<int, int>> stored;
    stored["Settings\\Colors"][3] = static_cast<int>(Rgb(1, 2, 3));
    stored["Settings\\Plot\\Print\\Properties"][PlotCurve1] = MakeStyleEntry(12, 7, 3);
    // Colour, width and mark are all out of range, so the whole entry has to come back as the
    // default of that curve.
    stored["Settings\\Plot\\Print\\Properties"][PlotCurve1 + 1] = MakeStyleEntry(200, 99, 9);
    stored["Settings\\Diagram\\Export\\Properties"][DiagramLink] = MakeStyleEntry(16, 1);
    std::vector<std::string> sections;
    // Writes only the indexes it has, as the reader's contract demands, and logs each request.
    // Looking up a section that is not stored creates an empty map, so its values stay as passed
    // in.
    LoadStyleSets([&](const std::string& section, int* values, int n) {
        sections.push_back(section + "/" + std::to_string(n));
        for (const auto& [index, value] : stored[section])
            if (index < n)
                values[index] = value;
    });
    // Fixes the order of the requests, the palette first and then plot before diagram for each
    // kind, together with the number of values asked for.
    EXPECT_EQ(sections, (std::vector<std::string>{
                            "Settings\\Colors/16",
                            "Settings\\Plot\\Display\\Properties/25",
                            "Settings\\Diagram\\Display\\Properties/12",
                            "Settings\\Plot\\Clip\\Properties/25",
                            "Settings\\Diagram\\Clip\\Properties/12",
                            "Settings\\Plot\\Print\\Properties/25",
                            "Settings\\Diagram\\Print\\Properties/12",
                            "Settings\\Plot\\Export\\Properties/25",
                            "Settings\\Diagram\\Export\\Properties/12",
                        }));
    EXPECT_EQ(ColourTable[3], Rgb(1, 2, 3));
    // The neighbour of the stored colour was not delivered and keeps its default.
    EXPECT_EQ(ColourTable[4], Rgb(0, 160, 160));
    EXPECT_EQ(PlotPropertySet[OutputPrint][PlotCurve1], MakeStyleEntry(12, 7, 3));
    // Curve #2 on Print: black, step 4, mark 1 by default.
    EXPECT_EQ(PlotPropertySet[OutputPrint][PlotCurve1 + 1], MakeStyleEntry(0, 4, 1));
    // Only colour 16 is replaced, by the default 0; the stored width 1 stays although the default
    // is 5.
    EXPECT_EQ(DiagramPropertySets[OutputExport][DiagramLink], MakeStyleEntry(0, 1));
    EXPECT_EQ(PlotPropertySet[OutputDisplay], DefaultPlotPropertySet(OutputDisplay));
}

// The same step reads differently on the two media: step 3 is "0.5 pt" on paper and "2 px" on
// screen. Steps 0 and 13 are the ends of the range.
TEST(PenWidthLabels, StepsShowTheirLabelsAndPreviewWidths)
{
    EXPECT_STREQ(PrintPenWidthLabels[3].label, "0.5 pt");
    EXPECT_EQ(PrintPenWidthLabels[0].previewWidth, -9);
    EXPECT_EQ(PrintPenWidthLabels[13].previewWidth, 12);
    EXPECT_STREQ(ScreenPenWidthLabels[3].label, "2 px");
    EXPECT_EQ(ScreenPenWidthLabels[1].previewWidth, -5);
    EXPECT_STREQ(ScreenPenWidthLabels[13].label, "12 px");
}

}  // namespace
}  // namespace gdc
