#include <gtest/gtest.h>

#include <vector>

#include "vexdesk/analysis/OutputSelection.h"

namespace vexdesk {
namespace {

TEST(OutputSelection, MakeFormRefOverEveryKindAndCode)
{
    const SymbolRef empty(skNone, -1, 0, 0);
    // The first form kind of each base kind; codes 5-10 count up from it.
    const std::vector<std::pair<int, int>> bases = {{skNode, 5}, {skElementAcross, 24}, {skElementThrough, 30}};
    for (const auto& [base, first] : bases)
        for (int code = 4; code <= 11; ++code) {
            const SymbolRef made = MakeFormRef(SymbolRef(base, 7, 3, 9), code);
            if (code < 5 || code > 10)
                EXPECT_EQ(made, empty) << base << " " << code;
            else
                EXPECT_EQ(made, SymbolRef(first + code - 5, 7, 3, 0)) << base << " " << code;
        }
    // Every other kind has no output forms, forms themselves included.
    for (int kind = skNone; kind <= skAmbiguous; ++kind) {
        if (kind == skNode || kind == skElementAcross || kind == skElementThrough)
            continue;
        for (int code = 4; code <= 11; ++code)
            EXPECT_EQ(MakeFormRef(SymbolRef(kind, 1, 0, 0), code), empty) << kind << " " << code;
    }
}

TEST(OutputSelection, KeepsOrderAndFindsFirstEqual)
{
    const SymbolRef db(skElementAcrossDb, 2, 0, 0);
    const SymbolRef mod(skNodeMod, 1, 0, 0);
    const SymbolRef im(skNodeIm, 1, 0, 0);
    OutputSelection selection({db, mod});
    EXPECT_EQ(selection.Find(db), 0u);
    EXPECT_EQ(selection.Find(mod), 1u);
    EXPECT_EQ(selection.Find(im), selection.End());
    // All four fields count: another extra is another entry.
    EXPECT_EQ(selection.Find(SymbolRef(skNodeMod, 1, 0, 1)), selection.End());

    EXPECT_EQ(selection.AddIfAbsent(mod), 1u);
    EXPECT_EQ(selection.AddIfAbsent(im), 2u);
    selection.Add(db);  // no test for presence
    EXPECT_EQ(selection.Entries(), (std::vector<SymbolRef>{db, mod, im, db}));

    selection.Remove(db);  // the first one; the rest move up
    EXPECT_EQ(selection.Entries(), (std::vector<SymbolRef>{mod, im, db}));
    EXPECT_EQ(selection.Find(db), 2u);
    selection.Remove(SymbolRef(skNodeRe, 1, 0, 0));  // none equal: no effect
    EXPECT_EQ(selection.Size(), 3u);
}

TEST(OutputSelection, HasVariableAndMarkerFollowTheForms)
{
    const SymbolRef node(skNode, 1, 2, 0);
    const SymbolRef across(skElementAcross, 1, 2, 0);
    const SymbolRef through(skElementThrough, 1, 2, 0);
    OutputSelection selection;
    selection.Add(MakeFormRef(node, 10));
    selection.Add(SymbolRef(skElementAcrossMod, 1, 2, 5));  // extra is not compared
    struct Case {
        SymbolRef ref;
        bool has;
    };
    const std::vector<Case> cases = {
        {node, true},
        {SymbolRef(skNode, 1, 2, 4), true},
        {across, true},
        {through, false},                  // same index, another base kind
        {SymbolRef(skNode, 1, 0, 0), false},  // another instance
        {SymbolRef(skNode, 2, 2, 0), false},
        {SymbolRef(skNodeIm, 1, 2, 0), false},  // only base kinds ask
        {SymbolRef(skElement, 1, 2, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selection.HasVariable(c.ref), c.has) << c.ref.kind << " " << c.ref.index << " " << c.ref.instance;
        EXPECT_EQ(OutputMarkerImage(selection, c.ref), c.has ? 0 : -1);
    }
    EXPECT_EQ(SelectedFormBits(selection, node), 1 << 5);
    EXPECT_EQ(SelectedFormBits(selection, across), 0);  // the entry's extra differs
    selection.Add(MakeFormRef(node, 6));
    EXPECT_EQ(SelectedFormBits(selection, node), (1 << 5) | (1 << 1));

    // Removing the last form of a variable takes its marker away.
    selection.Remove(MakeFormRef(node, 10));
    EXPECT_TRUE(selection.HasVariable(node));
    selection.Remove(MakeFormRef(node, 6));
    EXPECT_FALSE(selection.HasVariable(node));
    EXPECT_EQ(OutputMarkerImage(selection, node), -1);
}

}  // namespace
}  // namespace vexdesk
