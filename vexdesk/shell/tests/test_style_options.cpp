/*
 * Runs the options sheet without a user: the last argument of ShowOptions is a callback that takes
 * the place of the modal loop, works the pages and returns the button that closes the sheet. OK
 * must carry the edits into the style sets in memory and into the settings store, while Cancel
 * must leave both as they were and undo a palette edit. The style sets are global, so the fixture
 * resets them around each test. Its two step callbacks note in call order which windows were told
 * to draw again.
 */
#include "platform/gdc/styles/DiagramStyles.h"
#include "platform/gdc/styles/PlotStyles.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/PrefsSheet.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTabBar>

#include <string>
#include <vector>

namespace vexdesk {
namespace {

// The options' Plot and Diagram pages in the sheet: what OK and Cancel do.
class StyleOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdc::ResetStyleSets();
        steps.invalidatePlots = [this] { ran.push_back("plots"); };
        steps.invalidateDiagrams = [this] { ran.push_back("diagrams"); };
    }
    void TearDown() override { gdc::ResetStyleSets(); }

    // On the Plot tab of Print: Curve #1 and #2 in colour 12; on the Diagram
    // tab of Display: Link at width 9; palette colour 3 changed as the colour
    // chooser would.
    static void Edit(CPrefsSheet& sheet)
    {
        sheet.show();
        sheet.SetActivePageIndex(prefspage::Plot);
        CPrefsPlotPage& plot = *sheet.PlotPage();
        // The tab is switched before anything is selected, so the edits land in the Print set.
        qobject_cast<QTabBar*>(plot.GetDlgItem(styleid::Tabs))->setCurrentIndex(gdc::OutputPrint);
        plot.ElementList()->item(gdc::PlotCurve1)->setSelected(true);
        plot.ElementList()->item(gdc::PlotCurve1 + 1)->setSelected(true);
        // The row number is the value itself, and it goes to both selected curves at once.
        plot.ValueList(StyleGroup::Colour)->setCurrentRow(12);
        sheet.SetActivePageIndex(prefspage::Diagram);
        CPrefsDiagramPage& diagram = *sheet.DiagramPage();
        diagram.ElementList()->item(gdc::DiagramLink)->setSelected(true);
        diagram.ValueList(StyleGroup::Width)->setCurrentRow(9);
        // Written straight into the global palette, past the sheet, which has to find the change
        // by itself when it closes.
        gdc::ColourTable[3] = gdc::Rgb(1, 2, 3);
    }

    // The settings file as a whole, so that comparing two readings shows a write to whatever key.
    std::string Stored() const { return test::ReadAll(utils::GetSettingsFilePath(ProgramKey)); }

    test::TempFolder home;
    OptionsSteps steps;
    std::vector<std::string> ran;
};

TEST_F(StyleOptionsTest, OkWritesEveryEntryAndTheSetsInMemory)
{
    WriteSettingInt(0, prefspage::Plot);
    WriteSettingInt(9, gdc::OutputExport);
    const bool ok = ShowOptions(nullptr, "/prog", steps, [](CPrefsSheet& sheet) {
        sheet.show();
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Plot);
        EXPECT_EQ(sheet.PlotPage()->Model().CurrentTab(), gdc::OutputExport);
        Edit(sheet);
        return platform::IDOK;
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(ran, (std::vector<std::string>{"plots", "diagrams"}));
    // Only the colour was edited, so the other two parts of each entry keep what they had: 4 and 0
    // for the first curve, 4 and 1 for the second.
    EXPECT_EQ(gdc::PlotPropertySet[gdc::OutputPrint][gdc::PlotCurve1], gdc::MakeStyleEntry(12, 4, 0));
    EXPECT_EQ(gdc::PlotPropertySet[gdc::OutputPrint][gdc::PlotCurve1 + 1], gdc::MakeStyleEntry(12, 4, 1));
    EXPECT_EQ(gdc::DiagramPropertySets[gdc::OutputDisplay][gdc::DiagramLink], gdc::MakeStyleEntry(3, 9));
    // OK also stores where the user was: the page shown last, and the tab of each of the two
    // pages.
    EXPECT_EQ(GetSettingInt(0), prefspage::Diagram);
    EXPECT_EQ(GetSettingInt(9), gdc::OutputPrint);
    EXPECT_EQ(GetSettingInt(23), gdc::OutputDisplay);
    // A missing value reads as 0xDEAD, so an entry that was not written cannot pass for a stored
    // one.
    const auto read = [](const std::string& section, const std::string& name) {
        return utils::ReadRegistryDword(std::string(ProgramKey) + "\\" + section, name, 0xDEAD);
    };
    // All outputs are checked, not just the edited ones, since OK writes each entry of each set.
    for (int k = 0; k < gdc::OutputKindCount; ++k) {
        for (int i = 0; i < gdc::PlotElementCount; ++i)
            EXPECT_EQ(read(gdc::PlotPropertiesSection(k), "E" + std::to_string(i)),
                      static_cast<std::uint32_t>(gdc::PlotPropertySet[k][static_cast<std::size_t>(i)]));
        for (int i = 0; i < gdc::DiagramElementCount; ++i)
            EXPECT_EQ(read(gdc::DiagramPropertiesSection(k), "E" + std::to_string(i)),
                      static_cast<std::uint32_t>(gdc::DiagramPropertySets[k][static_cast<std::size_t>(i)]));
        EXPECT_EQ(GetStyleSetting(k, 0), "Arial");
        EXPECT_EQ(GetStyleSettingInt(4 + k, 1), 8);
    }
    EXPECT_EQ(read("Settings\\Colors", "E3"), gdc::Rgb(1, 2, 3));
    EXPECT_EQ(read("Settings\\Colors", "E15"), gdc::Rgb(255, 255, 255));
    // The palette has sixteen entries, E0 to E15, and nothing may be written past them.
    EXPECT_EQ(read("Settings\\Colors", "E16"), 0xDEADu);
}

TEST_F(StyleOptionsTest, CancelWritesNothingAndPutsThePaletteBack)
{
    const std::string before = Stored();
    const bool ok = ShowOptions(nullptr, "/prog", steps, [](CPrefsSheet& sheet) {
        // The same edits as in the OK test, so only the button makes the difference.
        Edit(sheet);
        return platform::IDCANCEL;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Stored(), before);
    // Compared with the defaults, because SetUp had reset the sets and nothing but Edit changed
    // them.
    EXPECT_EQ(gdc::ColourTable, gdc::DefaultColourTable);
    EXPECT_EQ(gdc::PlotPropertySet[gdc::OutputPrint], gdc::DefaultPlotPropertySet(gdc::OutputPrint));
    EXPECT_EQ(gdc::DiagramPropertySets[gdc::OutputDisplay], gdc::DefaultDiagramPropertySet(gdc::OutputDisplay));
    // The windows drew with the edited palette meanwhile.
    EXPECT_EQ(ran, (std::vector<std::string>{"plots", "diagrams"}));

    // Without a palette edit Cancel leaves the windows alone.
    ran.clear();
    ShowOptions(nullptr, "/prog", steps, [](CPrefsSheet&) { return platform::IDCANCEL; });
    EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace vexdesk
