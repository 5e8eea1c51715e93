/*
 * Checks the style settings below the widgets: the page model, the drawing of list items and
 * buttons, and the exchange with the settings store. The model tests build pages from the default
 * sets, select elements, and read merged group states or write values back into the current tab's
 * record. The drawing tests send one item at a time to a recording device and compare the
 * operations it kept. The store tests write preferences, reset the sets in memory and load them
 * again, so that what comes back can only be what was stored.
 */
#include "platform/gdc/RecordingGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "platform/gdc/styles/PlotStyles.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/StyleItemDrawing.h"
#include "vexdesk/shell/StylePageModel.h"
#include "vexdesk/shell/StylePrefs.h"
#include "vexdesk/shell/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

using gdc::MakeStyleEntry;

// A plot page over the default sets.
CStylePageModel PlotPage(int tab = gdc::OutputDisplay)
{
    CStylePageModel page(CStylePageModel::Kind::Plot);
    for (int k = 0; k < gdc::OutputKindCount; ++k) {
        // The defaults are asked for directly rather than read from the sets in memory, so these
        // tests need no fixture to reset globals.
        const auto set = gdc::DefaultPlotPropertySet(k);
        page.SetRecord(k, {"Arial", 8, std::vector<int>(set.begin(), set.end())});
    }
    page.SetCurrentTab(tab);
    return page;
}

CStylePageModel DiagramPage(int tab = gdc::OutputDisplay)
{
    CStylePageModel page(CStylePageModel::Kind::Diagram);
    for (int k = 0; k < gdc::OutputKindCount; ++k) {
        const auto set = gdc::DefaultDiagramPropertySet(k);
        page.SetRecord(k, {"Arial", 8, std::vector<int>(set.begin(), set.end())});
    }
    page.SetCurrentTab(tab);
    return page;
}

// The three group states of one selection side by side, so that a table row can give its whole
// expected outcome. Each state is an enabled flag and a common value, with -1 when the elements
// share none.
struct Merged {
    StyleGroupState colour;
    StyleGroupState width;
    StyleGroupState mark;
};

Merged Groups(const CStylePageModel& page)
{
    return {page.Group(StyleGroup::Colour), page.Group(StyleGroup::Width), page.Group(StyleGroup::Mark)};
}

TEST(StylePageModel, PlotSelectionMergesIntoTheGroups)
{
    struct Row {
        const char* what;
        std::vector<int> selection;
        Merged expected;
    };
    // A group is enabled only if every selected element has that property, and a disabled group
    // may still carry a value, as width 2 does for Background with Frame. Curves 1 and 6 differ in
    // colour, hence -1, but share width 2 and mark 0. Indices -1 and 25 lie just outside the 25
    // elements and are dropped, which leaves curve 2 alone.
    const std::vector<Row> rows = {
        {"nothing", {}, {{false, -1}, {false, -1}, {false, -1}}},
        // Point Mark with Curve #1: no colour, no mark; both widths are 2.
        {"point mark and curve 1", {gdc::PlotPointMark, gdc::PlotCurve1}, {{false, 0}, {true, 2}, {false, 0}}},
        // Background 8 and Frame 0 differ in colour; neither has a mark, Background no width.
        {"background and frame", {gdc::PlotBackground, gdc::PlotFrame}, {{true, -1}, {false, 2}, {false, -1}}},
        {"frame and axis", {gdc::PlotFrame, gdc::PlotAxis}, {{true, 0}, {true, 2}, {false, -1}}},
        {"curves 1 and 6", {gdc::PlotCurve1, gdc::PlotCurve1 + 5}, {{true, -1}, {true, 2}, {true, 0}}},
        {"curve 16", {gdc::PlotCurve1 + 15}, {{true, 7}, {true, 2}, {true, 0}}},
        {"out of range dropped", {-1, 25, gdc::PlotCurve1 + 1}, {{true, 1}, {true, 2}, {true, 1}}},
    };
    for (const Row& row : rows) {
        CStylePageModel page = PlotPage();
        page.SetSelection(row.selection);
        const Merged got = Groups(page);
        EXPECT_EQ(got.colour.enabled, row.expected.colour.enabled) << row.what;
        EXPECT_EQ(got.width, row.expected.width) << row.what;
        EXPECT_EQ(got.mark, row.expected.mark) << row.what;
        // The colour value counts only while the group is enabled; width and mark are compared
        // whole, disabled or not.
        if (got.colour.enabled) {
            EXPECT_EQ(got.colour.value, row.expected.colour.value) << row.what;
        }
    }
}

TEST(StylePageModel, BackgroundAndFrameShowOneColourOnlyWhenEqual)
{
    CStylePageModel page = PlotPage(gdc::OutputPrint);
    // On Print these two elements share colour 15. Swapping the second for Frame, whose colour
    // differs, keeps the group enabled but turns the value to -1.
    page.SetSelection({gdc::PlotBackground, gdc::PlotBack});
    EXPECT_EQ(page.Group(StyleGroup::Colour), (StyleGroupState{true, 15}));
    page.SetSelection({gdc::PlotBackground, gdc::PlotFrame});
    EXPECT_EQ(page.Group(StyleGroup::Colour), (StyleGroupState{true, -1}));
    EXPECT_FALSE(page.Group(StyleGroup::Width).enabled);
    EXPECT_FALSE(page.Group(StyleGroup::Mark).enabled);
}

TEST(StylePageModel, PickedValuesChangeOnlyTheirFieldOfTheSelectedElements)
{
    CStylePageModel page = PlotPage(gdc::OutputExport);
    page.SetSelection({gdc::PlotCurve1, gdc::PlotCurve1 + 2});
    // Width 13 and mark 4 are the last rows of their lists, so the upper limits are accepted.
    page.SetValue(StyleGroup::Colour, 12);
    page.SetValue(StyleGroup::Mark, 4);
    page.SetValue(StyleGroup::Width, 13);
    const std::vector<int>& entries = page.Current().entries;
    EXPECT_EQ(entries[gdc::PlotCurve1], MakeStyleEntry(12, 13, 4));
    EXPECT_EQ(entries[gdc::PlotCurve1 + 2], MakeStyleEntry(12, 13, 4));
    // Curve 2 lies between the two selected curves and must keep its default, and the Display
    // record must not follow an edit made on Export.
    EXPECT_EQ(entries[gdc::PlotCurve1 + 1], gdc::DefaultPlotPropertySet(gdc::OutputExport)[gdc::PlotCurve1 + 1]);
    EXPECT_EQ(page.Records()[gdc::OutputDisplay].entries[gdc::PlotCurve1], MakeStyleEntry(0, 2, 0));
    EXPECT_EQ(page.Group(StyleGroup::Colour).value, 12);

    // A disabled group and a value beyond the list write nothing.
    page.SetSelection({gdc::PlotPointMark});
    // Point Mark has no colour, so 3 is ignored. Widths run from 0 to 13, so 14 and -1 are each
    // one step outside, and the entry stays 0/2/0.
    page.SetValue(StyleGroup::Colour, 3);
    page.SetValue(StyleGroup::Width, 14);
    page.SetValue(StyleGroup::Width, -1);
    EXPECT_EQ(page.Current().entries[gdc::PlotPointMark], MakeStyleEntry(0, 2, 0));
}

TEST(StylePageModel, TabsShowTheirOwnRecord)
{
    CStylePageModel page = PlotPage();
    page.SetSelection({gdc::PlotCurve1 + 3});
    EXPECT_EQ(page.Group(StyleGroup::Colour).value, 3);
    EXPECT_FALSE(page.WidthsForPrinting());
    // The selection survives the change of tab. The same curve that has colour 3 on Display shows
    // 0 with width 4 on Print, because the group now reads the other record.
    page.SetCurrentTab(gdc::OutputPrint);
    EXPECT_EQ(page.Group(StyleGroup::Colour).value, 0);
    EXPECT_EQ(page.Group(StyleGroup::Width).value, 4);
    EXPECT_TRUE(page.WidthsForPrinting());
    // A tab number past the end settles on Export, the last tab, instead of being refused or kept.
    page.SetCurrentTab(9);
    EXPECT_EQ(page.CurrentTab(), gdc::OutputExport);
}

TEST(StylePageModel, DiagramGroupsAndWrites)
{
    CStylePageModel page = DiagramPage(gdc::OutputPrint);
    EXPECT_EQ(page.ElementCount(), 12);
    page.SetSelection({});
    EXPECT_FALSE(page.Group(StyleGroup::Colour).enabled);
    EXPECT_FALSE(page.Group(StyleGroup::Width).enabled);
    // Background 15/0 and Grid 15/0 on Print; Link differs in width.
    page.SetSelection({gdc::DiagramBackground, gdc::DiagramLink});
    // On Print the Background is 15/0 and the Link 0/5, so both groups are enabled without a
    // common value.
    EXPECT_EQ(page.Group(StyleGroup::Colour), (StyleGroupState{true, -1}));
    EXPECT_EQ(page.Group(StyleGroup::Width), (StyleGroupState{true, -1}));
    EXPECT_FALSE(page.Group(StyleGroup::Mark).enabled);

    page.SetSelection({gdc::DiagramBackground, gdc::DiagramGrid});
    page.SetValue(StyleGroup::Colour, 5);
    // The copy is taken after the write, so the loop compares the ten elements left out of the
    // selection with the defaults, and the two checks after it cover the pair that changed.
    std::vector<int> expected(page.Records()[gdc::OutputPrint].entries);
    const auto defaults = gdc::DefaultDiagramPropertySet(gdc::OutputPrint);
    for (int i = 0; i < gdc::DiagramElementCount; ++i)
        if (i != gdc::DiagramBackground && i != gdc::DiagramGrid) {
            EXPECT_EQ(expected[static_cast<std::size_t>(i)], defaults[static_cast<std::size_t>(i)]) << i;
        }
    EXPECT_EQ(expected[gdc::DiagramBackground], MakeStyleEntry(5, 0));
    EXPECT_EQ(expected[gdc::DiagramGrid], MakeStyleEntry(5, 0));
    // Diagram elements have no mark, so the group is disabled and the write leaves 5/0 as it was.
    page.SetValue(StyleGroup::Mark, 2);
    EXPECT_EQ(page.Current().entries[gdc::DiagramGrid], MakeStyleEntry(5, 0));
}

TEST(StylePageModel, TypedSizesConvertLikeTheCLibraryButSaturate)
{
    struct Row {
        const char* text;
        int size;
    };
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and text without digits gives 0. Numbers too large for an int stop at INT_MAX or
    // INT_MIN instead of wrapping.
    const std::vector<Row> rows = {
        {"12", 12},  {"  9pt", 9}, {"abc", 0}, {"", 0}, {"-3", -3}, {"+7", 7},
        {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN}, {"2147483647", INT_MAX},
    };
    CStylePageModel page = PlotPage();
    for (const Row& row : rows) {
        page.SetSizeText(row.text);
        EXPECT_EQ(page.Current().size, row.size) << row.text;
    }
    page.SetFace("Courier");
    EXPECT_EQ(page.Current().face, "Courier");
    EXPECT_EQ(page.Records()[gdc::OutputClip].face, "Arial");
}

// DrawStyleItem through the recording device.
class StyleItemDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { gdc::ResetStyleSets(); }
    void TearDown() override { gdc::ResetStyleSets(); }

    // Draws one item on an emptied device and returns its trace. The operations stay in dc until
    // the next call, so a test can look at them through OpsNamed afterwards. An item brace list
    // gives the control id, rectangle, row, selected and disabled; the values give the tab and
    // then the common colour, width and mark.
    std::vector<std::string> Draw(const StyleItem& item, const StyleValues& values = {})
    {
        dc.Clear();
        EXPECT_TRUE(DrawStyleItem(dc, item, values, colours));
        return dc.DrawTrace();
    }

    gdc::CRecordingGDC dc;
    StyleItemColours colours;
    // The height of 20 puts the middle at y 10 and the width of 100 puts it at x 50, which the
    // line and mark tests count on.
    const gdc::Rect rect{0, 0, 100, 20};
};

// Spells the expected fill the way the device traces it, with the colour as a decimal number.
std::string Fill(const gdc::Rect& r, gdc::ColorRef colour)
{
    return "FillRect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom) + " " + std::to_string(colour);
}

TEST_F(StyleItemDrawingTest, DisabledItemsAreFilledWithTheMenuColour)
{
    // A disabled list item loses its content: one fill over the whole rectangle, although a row is
    // given.
    for (int id : {styleid::ColourList, styleid::WidthList, styleid::MarkList})
        EXPECT_EQ(Draw({id, rect, 3, false, true}), std::vector<std::string>{Fill(rect, colours.menu)}) << id;
    // A button keeps its edge when disabled, so the fill covers only the part inside it.
    for (int id : {styleid::ColourButton, styleid::WidthButton, styleid::MarkButton}) {
        const std::vector<std::string> trace = Draw({id, rect, -1, false, true});
        ASSERT_EQ(trace.size(), 2u) << id;
        EXPECT_EQ(trace[0].rfind("DrawEdge", 0), 0u);
        EXPECT_EQ(trace[1], Fill(rect.Inflated(-2), colours.menu));
    }
    // The element list is not drawn here, so the call returns false and must leave the device
    // untouched. Draw cannot be used because it expects true.
    dc.Clear();
    EXPECT_FALSE(DrawStyleItem(dc, {styleid::Elements, rect, 0}, {}, colours));
    EXPECT_TRUE(dc.Ops().empty());
}

TEST_F(StyleItemDrawingTest, ColourSwatches)
{
    gdc::ColourTable[4] = gdc::Rgb(1, 2, 3);
    // Selected, the swatch is three nested fills: highlight outside, then a menu-coloured ring,
    // then the table colour.
    EXPECT_EQ(Draw({styleid::ColourList, rect, 4, true}),
              (std::vector<std::string>{Fill(rect, colours.highlight), Fill(rect.Inflated(-2), colours.menu),
                                        Fill(rect.Inflated(-3), gdc::Rgb(1, 2, 3))}));
    // Unselected, the middle operation is an edge instead of a fill, so the swatch still comes
    // last at index 2.
    const std::vector<std::string> item = Draw({styleid::ColourList, rect, 4});
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item[0], Fill(rect, colours.menu));
    EXPECT_EQ(item[2], Fill(rect.Inflated(-3), gdc::Rgb(1, 2, 3)));
    EXPECT_EQ(dc.OpsNamed("DrawEdge")[0].args[4], gdc::EdgeEtched);
    // A button has no row of its own and takes its colour from the common values, here 4. Its edge
    // is sunken where the list item's is etched.
    Draw({styleid::ColourButton, rect}, {0, 4});
    EXPECT_EQ(dc.OpsNamed("DrawEdge")[0].args[4], gdc::EdgeSunken);
    // The button with no common colour shows the empty face.
    EXPECT_EQ(Draw({styleid::ColourButton, rect}, {0, -1}), std::vector<std::string>{Fill(rect, colours.menu)});
}

TEST_F(StyleItemDrawingTest, WidthsFollowTheTabsTable)
{
    struct Row {
        int tab;
        int step;
        const char* label;
        int penWidth;
    };
    // One step means different widths on different tabs: step 3 is 2 px on Display but 0.5 pt on
    // Print. The pen is a whole number and at least 1, so 0.5 pt and 0.3 px are both drawn with 1,
    // and 12.5 pt with 12.
    const std::vector<Row> rows = {
        {gdc::OutputDisplay, 3, "2 px", 2}, {gdc::OutputPrint, 3, "0.5 pt", 1}, {gdc::OutputExport, 13, "12.5 pt", 12},
        {gdc::OutputClip, 13, "12 px", 12}, {gdc::OutputDisplay, 0, "0.3 px", 1},
    };
    for (const Row& row : rows) {
        Draw({styleid::WidthList, rect, row.step}, {row.tab});
        const auto texts = dc.OpsNamed("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, row.label);
        EXPECT_EQ(texts[0].args[0], 2);
        const auto lines = dc.OpsNamed("LineTo");
        ASSERT_EQ(lines.size(), 1u);
        // The sample line starts 4 past the label, which itself begins at x 2, and ends 2 before
        // the right side at mid height. Its start therefore moves with the label's length.
        EXPECT_EQ(lines[0].pen.width, row.penWidth) << row.label;
        EXPECT_TRUE(lines[0].pen.flatEnds);
        EXPECT_EQ(lines[0].args[0], rect.right - 2);
        EXPECT_EQ(lines[0].args[1], 10);
        const auto moves = dc.OpsNamed("MoveTo");
        EXPECT_EQ(moves[0].args[0], 2 + dc.GetTextExtent(row.label).cx + 4);
    }
    // The button shows the common width, nothing when there is none.
    Draw({styleid::WidthButton, rect}, {gdc::OutputPrint, -1, 5});
    EXPECT_EQ(dc.OpsNamed("TextOut")[0].text, "1 pt");
    // Without a common width only two operations remain, so neither label nor line is drawn.
    EXPECT_TRUE(Draw({styleid::WidthButton, rect}, {gdc::OutputPrint, -1, -1}).size() == 2u);
}

TEST_F(StyleItemDrawingTest, ThinPreviewsTakeALighterTone)
{
    // The tone starts from the second colour and goes (10 + n) tenths of the way to the first.
    // With -8 that is 255 + (0 - 255) * 2 / 10 = 255 - 51 = 204.
    EXPECT_EQ(WidthPreviewColour(gdc::Rgb(0, 0, 0), gdc::Rgb(255, 255, 255), -8), gdc::Rgb(204, 204, 204));
    // Half of 255 is truncated to 127 before it is taken off, so the result is 128 and not 127.
    EXPECT_EQ(WidthPreviewColour(gdc::Rgb(0, 0, 0), gdc::Rgb(255, 255, 255), -5), gdc::Rgb(128, 128, 128));
    // Integer arithmetic truncates towards zero on both sides.
    EXPECT_EQ(WidthPreviewColour(gdc::Rgb(255, 0, 10), gdc::Rgb(0, 255, 3), -9), gdc::Rgb(25, 230, 3));
    // A positive value is no tone: the first colour comes back unchanged.
    EXPECT_EQ(WidthPreviewColour(gdc::Rgb(1, 2, 3), gdc::Rgb(9, 9, 9), 4), gdc::Rgb(1, 2, 3));
    // A selected item takes the tone between the highlight colours.
    Draw({styleid::WidthList, rect, 1, true}, {gdc::OutputDisplay});
    // Step 1 on Display is drawn with tone -5. Only the line is toned down; the label keeps the
    // full highlight text colour.
    EXPECT_EQ(dc.OpsNamed("LineTo")[0].pen.color, WidthPreviewColour(colours.highlightText, colours.highlight, -5));
    EXPECT_EQ(dc.OpsNamed("TextOut")[0].textColor, colours.highlightText);
}

TEST_F(StyleItemDrawingTest, MarksAreCentredInTheTextColour)
{
    Draw({styleid::MarkList, rect, gdc::MarkSquare}, {});
    const auto lines = dc.OpsNamed("LineTo");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].pen.width, 1);
    EXPECT_EQ(lines[0].pen.color, colours.windowText);
    const auto move = dc.OpsNamed("MoveTo")[0];
    // The pen starts on one side of the square and the second line ends on the opposite side.
    // Centred about x 50, the two add up to 100.
    EXPECT_EQ(move.args[0] + lines[1].args[0], 100);
    EXPECT_EQ(Draw({styleid::MarkButton, rect}, {0, -1, -1, -1}).size(), 2u);
}

// The exchange with the settings.
class StylePrefsTest : public ::testing::Test {
protected:
    void SetUp() override { gdc::ResetStyleSets(); }
    void TearDown() override { gdc::ResetStyleSets(); }
    // A member, so it is made before SetUp runs and removed only after TearDown, with a new one
    // for each test.
    test::TempFolder home;
};

TEST_F(StylePrefsTest, WriteStoresEveryValueAndTheSetsInMemory)
{
    StylePrefs prefs = ReadStylePrefs();
    EXPECT_EQ(prefs.plot[2].face, "Arial");
    EXPECT_EQ(prefs.plot[2].size, 8);
    EXPECT_EQ(prefs.plot[2].entries[gdc::PlotCurve1], MakeStyleEntry(0, 4, 0));
    EXPECT_EQ(prefs.diagram[3].entries.size(), 12u);
    // Reading with nothing stored yields the defaults and must not write them to the store as a
    // side effect.
    EXPECT_TRUE(utils::ListRegistryTree(ProgramKey).empty());

    prefs.plotTab = 3;
    prefs.diagramTab = 2;
    prefs.plot[1].face = "Courier";
    prefs.plot[1].size = 11;
    // The index works out to 24, the last plot element, so the end of the set is covered as well.
    prefs.plot[3].entries[gdc::PlotCurve1 + 24 - gdc::PlotCurve1] = MakeStyleEntry(9, 9, 4);
    prefs.diagram[0].entries[gdc::DiagramText] = MakeStyleEntry(14, 1);
    // The colours are not part of prefs; WriteStylePrefs takes them from the live table, so they
    // have to be set there before the call.
    gdc::ColourTable[2] = gdc::Rgb(7, 8, 9);
    WriteStylePrefs(prefs);

    EXPECT_EQ(GetSettingInt(9), 3);
    EXPECT_EQ(GetSettingInt(23), 2);
    EXPECT_EQ(GetStyleSetting(1, 0), "Courier");
    EXPECT_EQ(GetStyleSettingInt(1, 1), 11);
    EXPECT_EQ(gdc::PlotPropertySet[3][24], MakeStyleEntry(9, 9, 4));
    EXPECT_EQ(gdc::DiagramPropertySets[0][gdc::DiagramText], MakeStyleEntry(14, 1));
    // ReadRegistryDword needs the full path including the program key, whereas the section helpers
    // return only the part below it.
    const auto key = [](const std::string& section) { return std::string(ProgramKey) + "\\" + section; };
    for (int k = 0; k < gdc::OutputKindCount; ++k) {
        // 0xDEAD is the fallback for a missing value, so unequal means stored and equal means
        // absent. E24 with no E25 shows 25 plot entries, and E11 with no E12 shows 12 diagram
        // entries.
        EXPECT_NE(utils::ReadRegistryDword(key(gdc::PlotPropertiesSection(k)), "E24", 0xDEAD), 0xDEADu);
        EXPECT_EQ(utils::ReadRegistryDword(key(gdc::PlotPropertiesSection(k)), "E25", 0xDEAD), 0xDEADu);
        EXPECT_NE(utils::ReadRegistryDword(key(gdc::DiagramPropertiesSection(k)), "E11", 0xDEAD), 0xDEADu);
        EXPECT_EQ(utils::ReadRegistryDword(key(gdc::DiagramPropertiesSection(k)), "E12", 0xDEAD), 0xDEADu);
    }
    EXPECT_EQ(utils::ReadRegistryDword(key("Settings\\Colors"), "E2", 0), gdc::Rgb(7, 8, 9));
    EXPECT_NE(utils::ReadRegistryDword(key("Settings\\Colors"), "E15", 0xDEAD), 0xDEADu);

    // The next start reads them back.
    gdc::ResetStyleSets();
    // The reset has just put the defaults back in memory, so the edited values can only come from
    // the store.
    LoadStoredStyleSets();
    EXPECT_EQ(gdc::PlotPropertySet[3][24], MakeStyleEntry(9, 9, 4));
    EXPECT_EQ(gdc::ColourTable[2], gdc::Rgb(7, 8, 9));
    EXPECT_EQ(ReadStylePrefs(), prefs);
}

TEST_F(StylePrefsTest, StartUpRepairsBadStoredFields)
{
    // Colour 40 is beyond the 16 colours and is replaced by the default 8, while width 2 and mark
    // 0 are kept. The temporary vector lives until the end of the statement, so its data() pointer
    // is valid during the call.
    WriteIntArray("Settings\\Plot\\Display\\Properties", std::vector<int>{MakeStyleEntry(40, 2, 0)}.data(), 1);
    const int curve[] = {MakeStyleEntry(1, 200, 9)};
    WriteIntArray("Settings\\Plot\\Print\\Properties", std::vector<int>(10, 0).data(), 9);
    // Ten entries reach index 9, which is Curve #1, and each one holds colour 1, width 200 and
    // mark 9. Only the colour is within its range.
    WriteIntArray("Settings\\Plot\\Print\\Properties", std::vector<int>(10, curve[0]).data(), 10);
    WriteIntArray("Settings\\Diagram\\Clip\\Properties", std::vector<int>{-1}.data(), 1);
    LoadStoredStyleSets();
    EXPECT_EQ(gdc::PlotPropertySet[0][0], MakeStyleEntry(8, 2, 0));
    // Curve #1 on Print: colour 1 kept, width and mark from the default 0/4/0.
    EXPECT_EQ(gdc::PlotPropertySet[2][gdc::PlotCurve1], MakeStyleEntry(1, 4, 0));
    // The stored -1 leaves nothing worth keeping, so the whole default entry comes back.
    EXPECT_EQ(gdc::DiagramPropertySets[1][0], gdc::DefaultDiagramPropertySet(1)[0]);
}

TEST_F(StylePrefsTest, SetsInMemoryAsJson)
{
    gdc::ColourTable[1] = gdc::Rgb(0, 1, 0);
    gdc::PlotPropertySet[3][24] = gdc::MakeStyleEntry(2, 3, 4);
    const std::string json = StyleSetsJson();
    // Rgb(0, 1, 0) is written as 256 because green sits in the second byte: 1 * 256. The colours
    // come first in the object.
    EXPECT_EQ(json.rfind("{\"colours\":[0,256,40960,", 0), 0u) << json;
    // Element 24 of kind 3 is the very last plot value, so the first bracket after it closes that
    // kind's list and the second the plot array, directly before the diagram sets.
    EXPECT_NE(json.find(std::to_string(gdc::MakeStyleEntry(2, 3, 4)) + "]],\"diagram\":[["), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 3), "]]}");
}

}  // namespace
}  // namespace vexdesk
