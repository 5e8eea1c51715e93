/*
 * Checks the rules for document windows in an MDI desk: edges pulled to a grid, toolbar sets
 * swapped as windows come and go, and tool windows shown, hidden and first placed. Except for the
 * last, the tests feed literal tables straight to free functions, so they need no widget. The last
 * one puts a real sub-window in a QMdiArea and drives the snapper with a faked key state.
 */
#include "vexdesk/ui/MdiFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using namespace vexdesk::ui;

// The four edges round separately to the nearest multiple of 50, so a window can change size as
// well as place. 25 goes up to 50 while 24 falls to 0, and the expected values fit (v + 25) / 50 *
// 50: for 126 that is 151 / 50 = 3, giving 150.
TEST(MdiFrames, SnapToTheFiftyPixelGrid)
{
    // The negative rows pin the rounding left of and above the origin. -26 becomes -1 / 50 = 0,
    // not -50, and -76 becomes -51 / 50 = -1, so -50. Rounding with floor would break both.
    const struct {
        GridRect in;
        GridRect out;
    } rows[] = {
        {{0, 0, 100, 50}, {0, 0, 100, 50}},
        {{24, 25, 74, 126}, {0, 50, 50, 150}},
        {{-24, -26, 1, 49}, {0, 0, 0, 50}},  // integer division truncates toward zero
        {{-76, 0, 0, 0}, {-50, 0, 0, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SnapToGrid(row.in), row.out);
}

// Bar set 0 belongs to the state without a document; the other numbers are window kinds.
TEST(MdiFrames, ActivationSwitchesTheBarsOfTheKind)
{
    using Steps = std::vector<BarStep>;
    // First document window: the no-document set is saved, then the kind's bars.
    EXPECT_EQ(ActivationSteps(4, true, false), (Steps{{BarStep::Save, 0}, {BarStep::Restore, 4}}));
    // With the last argument true another document window is involved, so set 0 is neither saved
    // nor restored.
    EXPECT_EQ(ActivationSteps(2, true, true), (Steps{{BarStep::Restore, 2}}));
    // The last window going away brings the no-document bars back.
    EXPECT_EQ(ActivationSteps(1, false, false), (Steps{{BarStep::Save, 1}, {BarStep::Restore, 0}}));
    // One window leaves while another stays: its own set is saved and nothing is restored here.
    EXPECT_EQ(ActivationSteps(7, false, true), (Steps{{BarStep::Save, 7}}));
    // A window of no known kind changes nothing.
    EXPECT_TRUE(ActivationSteps(0, true, false).empty());
    // 0 and 8 are refused whether the window comes or goes, so neither can save over set 0.
    EXPECT_TRUE(ActivationSteps(8, false, false).empty());
}

TEST(MdiFrames, ToolWindowsFollowTheActiveKind)
{
    // A tool window shows when its own flag is set, its kind matches and the window is being
    // activated; failing one of the three hides it. Kind 9 is the exception that shows on kind 7.
    const struct {
        ToolWindowState window;
        int kind;
        bool activated;
        bool visible;
    } rows[] = {
        {{true, 1}, 1, true, true},  {{true, 1}, 7, true, false},  // a file list hides the editor's
        {{true, 9}, 7, true, true},  {{false, 1}, 1, true, false}, {{true, 1}, 1, false, false},
        {{true, 4}, 4, true, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ToolWindowVisible(row.window, row.kind, row.activated), row.visible)
            << row.window.kind << " on " << row.kind;
}

TEST(MdiFrames, ToolWindowsFirstShowBesideTheView)
{
    // The places are tried in order, with a gap of 8: right of the view, left of it, then inside
    // its top right corner. For the view ending at 800 the right side works, as 808 + 360 = 1168
    // is within 1280. For the one ending at 1280 the left does, at 500 - 8 - 360 = 132.
    const GridRect screen{0, 0, 1280, 900};
    const struct {
        const char* what;
        GridRect view;
        GridRect expected;
    } rows[] = {
        {"room on the right", {0, 100, 800, 700}, {808, 100, 1168, 400}},
        {"room on the left", {500, 100, 1280, 700}, {132, 100, 492, 400}},
        {"a view over the screen: its top right corner", {0, 50, 1280, 900}, {912, 58, 1272, 358}},
        {"a wide low view: its corner is right of the middle", {100, 100, 1180, 400}, {812, 108, 1172, 408}},
        {"a small view: no place leaves its middle free", {300, 100, 1000, 250}, {632, 108, 992, 408}},
    };
    for (const auto& row : rows) {
        const GridRect place = ToolWindowBeside(row.view, 360, 300, screen);
        EXPECT_EQ(place, row.expected) << row.what;
    }
}

TEST(MdiFrames, WindowSnapsOnlyWithCtrlAndShift)
{
    QMdiArea area;
    area.resize(800, 600);
    auto* window = area.addSubWindow(new QWidget);
    // The edges are 37, 61, 250 and 199, which snap to 50, 50, 250 and 200. QRect's two-point
    // constructor takes inclusive corners, so that result is written below as (249, 199).
    window->setGeometry(37, 61, 213, 138);
    area.show();
    CGridSnapper snapper;
    bool held = false;
    // The probe holds a reference to the flag, so changing it later counts without setting the
    // probe again, and the real keyboard plays no part.
    snapper.SetModifierProbe([&held] { return held; });
    snapper.Watch(window);
    snapper.Snap(window);
    EXPECT_EQ(window->geometry(), QRect(37, 61, 213, 138));
    held = true;
    snapper.Snap(window);
    EXPECT_EQ(window->geometry(), QRect(QPoint(50, 50), QPoint(249, 199)));
}

}  // namespace
