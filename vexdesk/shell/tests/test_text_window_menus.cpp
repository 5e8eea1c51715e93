/*
 * Checks the menu tables of the document windows as plain data, with no program started. Each test
 * picks a window's menu, finds a popup in it by caption and compares the popup's flattened ids, so
 * a moved item or separator fails as much as a missing one.
 */
#include "vexdesk/shell/MainFrameTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Searches one level only, so nested popups need a second call on the found item's list. The
// caption must match exactly, ampersand included. The result points into the given menu, which
// must outlive it; null means no match.
const platform::MenuItem* FindPopup(const std::vector<platform::MenuItem>& menu, const std::string& text)
{
    for (const platform::MenuItem& item : menu)
        if (item.id == 0 && item.text == text)
            return &item;
    return nullptr;
}

std::vector<int> Ids(const platform::MenuItem& popup)
{
    std::vector<int> ids;
    // An item with children becomes -1 whatever its id, which keeps a nested popup apart from a
    // separator's 0.
    for (const platform::MenuItem& item : popup.items)
        ids.push_back(item.items.empty() ? item.id : -1);
    return ids;
}

TEST(TextWindowMenus, ProblemsHaveInsertAndAnalysisSubmodelsInsertOnly)
{
    const auto& problem = vexdesk::TextWindowMenu(true);
    const auto& submodel = vexdesk::TextWindowMenu(false);
    const platform::MenuItem* insert = FindPopup(problem, "&Insert");
    ASSERT_NE(insert, nullptr);
    // -1: the "&Polynomial" popup; 0: separators.
    const std::vector<int> expected = {6187, 6186, 6238, 6241, 6185, 6191, 0, 6188, 6192, -1, 6184, 0, 6182, 6193};
    EXPECT_EQ(Ids(*insert), expected);
    const platform::MenuItem* polynomial = FindPopup(insert->items, "&Polynomial");
    ASSERT_NE(polynomial, nullptr);
    EXPECT_EQ(Ids(*polynomial), (std::vector<int>{6189, 6190}));
    ASSERT_NE(FindPopup(problem, "&Analysis"), nullptr);
    EXPECT_EQ(Ids(*FindPopup(problem, "&Analysis")), (std::vector<int>{6003, 6002, 6005, 6001}));

    ASSERT_NE(FindPopup(submodel, "&Insert"), nullptr);
    // The same list as for problems: the two kinds of window differ in Analysis, not in Insert.
    EXPECT_EQ(Ids(*FindPopup(submodel, "&Insert")), expected);
    EXPECT_EQ(FindPopup(submodel, "&Analysis"), nullptr);
}

TEST(TextWindowMenus, ProblemsAndSubmodelsImportFromOrcadWithoutTheDosImport)
{
    for (const bool problem : {true, false}) {
        const platform::MenuItem* file = FindPopup(vexdesk::TextWindowMenu(problem), "&File");
        ASSERT_NE(file, nullptr);
        const platform::MenuItem* orcad = FindPopup(file->items, "&Import from OrCAD");
        ASSERT_NE(orcad, nullptr) << problem;
        EXPECT_EQ(Ids(*orcad), (std::vector<int>{6103, 6101})) << problem;
        EXPECT_EQ(orcad->items[0].text, "OrCAD for &Windows");
    }
}

TEST(TextWindowMenus, EveryDocumentWindowsFileMenuLoadsAndSavesTheScreenLayout)
{
    const std::vector<std::pair<std::string, const std::vector<platform::MenuItem>*>> windows = {
        {"problem", &vexdesk::TextWindowMenu(true)}, {"submodel", &vexdesk::TextWindowMenu(false)},
        {"LaTeX", &vexdesk::LatexWindowMenu()},       {"result text", &vexdesk::ResultWindowMenu()},
        {"plot", &vexdesk::PlotWindowMenu()},          {"empty shell", &vexdesk::MainFrameTables().menu},
    };
    for (const auto& [kind, menu] : windows) {
        const platform::MenuItem* file = FindPopup(*menu, "&File");
        ASSERT_NE(file, nullptr) << kind;
        const std::vector<int> ids = Ids(*file);
        const auto load = std::find(ids.begin(), ids.end(), vexdesk::cmd::LoadScreenLayout);
        ASSERT_NE(load, ids.end()) << kind;
        // Save must directly follow Load. If Load is last, 0 is compared instead of reading past
        // the end.
        EXPECT_EQ(load + 1 == ids.end() ? 0 : *(load + 1), vexdesk::cmd::SaveScreenLayout) << kind;
    }
}

}  // namespace
