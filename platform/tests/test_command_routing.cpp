#include "platform/CommandTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using platform::CCommandTarget;
using platform::CmdUI;

constexpr int kId = 4000;
constexpr int kLinks = 5;  // view, document, child frame, main frame, application

// Per link: 'c' a command handler, 'u' an update handler that enables,
// 'd' an update handler that disables, 'b' both a command and an enabling
// update handler, '.' nothing.
struct RouteRow {
    const char* links;
    int handledBy;  // -1: nobody
    bool enabled;
};

TEST(CommandRouting, FirstHandlerWinsAndUnhandledIsDisabled)
{
    const RouteRow rows[] = {
        {".....", -1, false},  // nobody handles: disabled
        {"c....", 0, true},    // the view first
        {".c..c", 1, true},    // the document before the application
        {"..c.c", 2, true},    // the child frame
        {"...cc", 3, true},    // the main frame before the application
        {"....c", 4, true},    // the application last
        {"c.d..", 0, false},   // an update handler decides over a command handler elsewhere
        {"d...c", 4, false},   // disabled by the view's update handler
        {"u....", -1, true},   // enabled by update alone, though nobody executes it
        {".u..d", -1, true},   // the first update handler wins
        {"b...c", 0, true},
        {"...d.", -1, false},
    };
    for (const RouteRow& row : rows) {
        std::array<CCommandTarget, kLinks> targets;
        std::array<CCommandTarget*, kLinks + 1> chain{};
        int ran = -1;
        for (int link = 0; link < kLinks; ++link) {
            chain[link] = &targets[link];
            const char kind = row.links[link];
            if (kind == 'c' || kind == 'b')
                targets[link].OnCommand(kId, [&ran, link] { ran = link; });
            if (kind == 'u' || kind == 'b')
                targets[link].OnUpdate(kId, [](CmdUI& ui) { ui.Enable(true); });
            if (kind == 'd')
                targets[link].OnUpdate(kId, [](CmdUI& ui) { ui.Enable(false); });
        }
        // A null link (no active view, say) is skipped.
        chain[kLinks] = nullptr;
        CmdUI ui(kId);
        platform::RouteUpdate(chain, ui);
        EXPECT_EQ(ui.IsEnabled(), row.enabled) << row.links;
        EXPECT_EQ(platform::RouteCommand(chain, kId), row.handledBy >= 0) << row.links;
        EXPECT_EQ(ran, row.handledBy) << row.links;
    }
}

TEST(CommandRouting, RangesPassTheIdAndLaterEntriesOverride)
{
    CCommandTarget target;
    int got = 0;
    target.OnCommandRange(6159, 6168, [&got](int id) { got = id; });
    target.OnUpdateRange(6159, 6168, [](CmdUI& ui) {
        ui.Enable(ui.Id() != 6160);
        ui.SetText("Tool " + std::to_string(ui.Id() - 6158));
    });
    target.OnCommand(6160, [&got] { got = -1; });

    CCommandTarget* chain[] = {&target};
    EXPECT_TRUE(platform::RouteCommand(chain, 6165));
    EXPECT_EQ(got, 6165);
    EXPECT_TRUE(platform::RouteCommand(chain, 6160));
    EXPECT_EQ(got, -1);
    EXPECT_FALSE(platform::RouteCommand(chain, 6169));

    CmdUI tool3(6161);
    platform::RouteUpdate(chain, tool3);
    EXPECT_TRUE(tool3.IsEnabled());
    EXPECT_EQ(tool3.Text(), "Tool 3");
    CmdUI tool2(6160);
    platform::RouteUpdate(chain, tool2);
    EXPECT_FALSE(tool2.IsEnabled());
}

}  // namespace
