/*
 * Checks the lookup from a view kind through its toolbar set to the one bar shown, the table of
 * bars, and the menu behind the Open arrow. The tests compare tables only and create no window.
 */
#include "vexdesk/shell/ToolbarSets.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace vexdesk;

TEST(ToolbarSets, EachViewKindShowsItsOneBar)
{
    const struct {
        int viewKind;
        int bar;
    } rows[] = {
        {0, bar::Basic},      {1, bar::TextEditor}, {2, bar::Latex},         {3, bar::Results},
        {4, bar::Plotting},   {5, bar::Diagram},    {6, bar::SymbolLibrary}, {7, bar::Basic},  // file lists
        {8, bar::Basic},      {9, bar::Basic},      {-1, bar::Basic},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ShownBarOfSet(ToolbarSetOfViewKind(row.viewKind)), row.bar) << row.viewKind;
    // Sets 8 and 9 are not bars' sets.
    EXPECT_EQ(ShownBarOfSet(ActiveViewSet), 0);
    EXPECT_EQ(ShownBarOfSet(EverySet), 0);
}

TEST(ToolbarSets, BarsInCreationOrderWithOpenOnEach)
{
    const auto& table = ToolBarTable();
    std::vector<std::string> captions;
    std::vector<std::size_t> buttons;
    for (const auto& spec : table) {
        captions.push_back(spec.title);
        std::size_t count = 0;
        bool open = false;
        for (const auto& button : spec.buttons) {
            // An entry with id 0 is not counted as a button; any other adds one, the comparison
            // counting as 0 or 1.
            count += button.id != 0;
            open = open || button.id == 57601;
        }
        buttons.push_back(count);
        EXPECT_TRUE(open) << spec.title;
        EXPECT_EQ(spec.buttons.front().id, 57600) << spec.title;
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Basic", "Text Editor", "Textual Results/Log Files", "LaTeX",
                                                  "Plotting", "Diagram", "Symbol Library"}));
    // Counts stand in the order of the captions above: Basic has 4, Text Editor 25, the results
    // bar 14.
    EXPECT_EQ(buttons, (std::vector<std::size_t>{4, 25, 14, 26, 23, 30, 26}));
}

TEST(ToolbarSets, FileOpenMenuOfTheOpenArrow)
{
    std::vector<int> ids;
    for (const auto& item : FileOpenMenu())
        ids.push_back(item.id);
    // The order counts as well as the set: 6077 is expected after 6079, so a sorted menu would
    // fail.
    EXPECT_EQ(ids, (std::vector<int>{6073, 6074, 6076, 6078, 6079, 6077, 6080}));
}

}  // namespace
