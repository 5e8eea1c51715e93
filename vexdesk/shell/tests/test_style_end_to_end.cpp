// The options' Plot page in the real program on a virtual display: opened where a
// caller asked for it, a selection that greys the fields that do not apply,
// OK, and the sets in memory after a restart.

#include "EndToEnd.h"
#include "ShellTestSupport.h"

#include "platform/gdc/styles/PlotStyles.h"
#include "vexdesk/shell/SettingsTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using vexdesk_e2e::CChild;
using vexdesk_e2e::Contains;

// Writes a set without spaces, as the program's "styles" answer holds it, so that it can be looked
// for as plain text. The comma is left out while json is still just the bracket: 1 and 2 give
// "[1,2]".
std::string JsonArray(const gdc::PlotStyleEntries& set)
{
    std::string json = "[";
    for (const int entry : set)
        json += (json.size() > 1 ? "," : "") + std::to_string(entry);
    return json + "]";
}

TEST(StyleEndToEnd, PlotPageOnPostScriptGreysFieldsAndTheSetsSurviveARestart)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    // Created before the first setting is written, so that this process and both runs of the
    // program share one set of folders.
    vexdesk_e2e::CIsolatedFolders folders;
    const auto pause = std::chrono::milliseconds(100);
    // A caller wants the Plot page on PostScript; Curve #1 of Display was
    // stored with a colour past the palette.
    vexdesk::WriteSettingInt(0, 1);
    // Setting 0 picks the page and setting 9 the tab on it. Both must be stored before the program
    // starts.
    vexdesk::WriteSettingInt(9, 3);
    const int badCurve = gdc::MakeStyleEntry(99, 5, 2);
    // The temporary vector lives until the call has returned, so the pointer into it stays valid
    // that long.
    vexdesk::WriteIntArray("Settings\\Plot\\Display\\Properties", std::vector<int>(10, badCurve).data(), 10);

    // What the program should report after loading: each of the ten stored entries repaired
    // against its own default, and the remaining ones untouched.
    gdc::PlotStyleEntries display = gdc::DefaultPlotPropertySet(gdc::OutputDisplay);
    for (int i = 0; i < 10; ++i)
        display[static_cast<std::size_t>(i)] = gdc::RepairStyleEntry(badCurve, display[static_cast<std::size_t>(i)], true);
    // Nothing is stored for this output, so its defaults are the base, and only the two widths
    // picked in the dialog change to 7.
    gdc::PlotStyleEntries exported = gdc::DefaultPlotPropertySet(gdc::OutputExport);
    exported[gdc::PlotPointMark] = gdc::WithEntryWidth(exported[gdc::PlotPointMark], 7);
    exported[gdc::PlotCurve1] = gdc::WithEntryWidth(exported[gdc::PlotCurve1], 7);

    std::string styles;
    {
        CChild program;
        ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program));
        ASSERT_FALSE(program.Ask("state").empty()) << "no answer from vexdesk";
        const std::string started = program.Ask("styles");
        // The repair shows up before any dialog is opened, so it belongs to loading and not to the
        // page.
        EXPECT_TRUE(Contains(started, JsonArray(display))) << started;

        EXPECT_EQ(program.Ask("cmd 6155"), "ok");
        const std::string sheet = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); },
                                                        "\"title\":\"Morvex options\"", 50, pause);
        EXPECT_TRUE(Contains(sheet, "\"template\":367,\"modal\":true")) << sheet;
        EXPECT_TRUE(Contains(sheet, "\"1258\":{\"text\":\"PostScript\"")) << sheet;
        EXPECT_TRUE(Contains(sheet, "\"1012\":")) << sheet;
        EXPECT_FALSE(Contains(sheet, "\"1011\":")) << sheet;

        // "Point Mark" with Curve #1: no colour, no mark, a common width.
        EXPECT_EQ(program.Ask("select 1254 5 9"), "ok");
        // Fields that do not fit both elements are blank and disabled. The width field 1398 is
        // blank too but stays enabled, as one width can be set for both.
        const std::string picked = program.Ask("state");
        EXPECT_TRUE(Contains(picked, "\"1057\":{\"text\":\"\",\"enabled\":false")) << picked;
        EXPECT_TRUE(Contains(picked, "\"1021\":{\"text\":\"\",\"enabled\":false")) << picked;
        EXPECT_TRUE(Contains(picked, "\"1220\":{\"text\":\"\",\"enabled\":false")) << picked;
        EXPECT_TRUE(Contains(picked, "\"1398\":{\"text\":\"\",\"enabled\":true")) << picked;
        // A disabled list refuses the choice, so the colours of the two elements stay as they
        // were.
        EXPECT_EQ(program.Ask("select 1057 3"), "error disabled 1057");
        EXPECT_EQ(program.Ask("select 1398 7"), "ok");

        EXPECT_EQ(program.Ask("press 1"), "ok");
        const std::string closed = vexdesk_e2e::AskUntil([&] { return program.Ask("state"); }, "\"dialogs\":[]", 50,
                                                         pause);
        EXPECT_TRUE(Contains(closed, "\"dialogs\":[]")) << closed;
        styles = program.Ask("styles");
        EXPECT_TRUE(Contains(styles, JsonArray(exported))) << styles;
        EXPECT_EQ(program.Ask("close"), "ok");
        // The first run has ended before the settings are read and the program is started again.
        EXPECT_EQ(program.Wait(), 0);
    }
    EXPECT_EQ(vexdesk::GetSettingInt(0), 1);
    EXPECT_EQ(vexdesk::GetSettingInt(9), 3);

    CChild again;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(again));
    ASSERT_FALSE(again.Ask("state").empty()) << "no answer from vexdesk";
    // The second run has only the store to go by, so an equal answer shows that OK saved all the
    // sets it reports.
    EXPECT_EQ(again.Ask("styles"), styles);
    EXPECT_EQ(again.Ask("close"), "ok");
    EXPECT_EQ(again.Wait(), 0);
}

}  // namespace
