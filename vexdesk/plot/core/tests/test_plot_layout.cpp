/*
 * Writes the view states of a document's plots to a section of keys and values, reads them back,
 * and checks what is stored, restored or refused. Only differences from the defaults are stored,
 * each key carrying the number of its plot. Variables are numbered through the plot's own list and
 * then through each imported plot in turn, so the imports must be in place, and the states
 * synchronized with them, before curve numbers or ranges of imported variables mean anything. The
 * last tests cover range texts and copying the data as text.
 */
#include "vexdesk/plot/core/PlotLayout.h"

#include <gtest/gtest.h>

#include <map>

#include "PlotStateSupport.h"

namespace vexdesk {
namespace {

using test::MakePlot;

// The keys and values written, in order.
std::string Keys(const CPlotLayoutSection& section)
{
    std::string text;
    for (const auto& [key, value] : section.Values())
        text += (text.empty() ? "" : " ") + key + "=" + value;
    return text;
}

// Two plots: "A" with t, x, y, z and "B" with t, u.
struct Fixture {
    Fixture()
    {
        plots.reset(new CPlots);
        plots->push_back(MakePlot("A", {{"t", {0, 1, 2}}, {"x", {1, 2, 3}}, {"y", {-1, 0, 1}}, {"z", {5, 6, 7}}})
                             .release());
        plots->push_back(MakePlot("B", {{"t", {0, 1}}, {"u", {4, 8}}}).release());
        Sync();
    }
    // Must be called again after a change to a plot's imports, so that the states cover the added
    // variables.
    void Sync() { SynchronizeStates(states, *plots, active); }
    // Declared before the states, so it is destroyed after them.
    PlotsPtr plots;
    std::vector<std::unique_ptr<PlotViewState>> states;
    int active = 0;
};

// An untouched document stores no keys at all, so "Plots=0" is what tells a document without plots
// from one with default settings.
TEST(PlotLayout, DefaultsWriteNothingAndNoPlotsWritePlotsZero)
{
    Fixture f;
    CPlotLayoutSection store;
    WritePlotLayout(store, f.states, f.active);
    EXPECT_EQ(Keys(store), "");

    CPlotLayoutSection empty;
    WritePlotLayout(empty, {}, 0);
    EXPECT_EQ(Keys(empty), "Plots=0");
}

TEST(PlotLayout, WritesEveryKeyThatDiffersFromItsDefault)
{
    Fixture f;
    f.active = 1;
    PlotViewState& s = *f.states[0];
    s.dependents = {1, 3};
    s.grid = false;
    s.logX = true;
    s.showMarks = true;
    s.markOccurrence = 4;
    s.multipleY = true;
    s.CurrentLevel()[2] = {-0.5, 2.25, true};
    auto note = std::make_unique<PlotNote>();
    *note = {"peak, at last", "Arial", 12, 4, 3, 1.5, 6.25};
    s.notes.push_back(std::move(note));
    // An empty curve list is not the default, so it is stored as a key with an empty value.
    // Without the key, reading would show variable 1.
    f.states[1]->dependents.clear();
    CPlotLayoutSection store;
    WritePlotLayout(store, f.states, f.active);
    EXPECT_EQ(Keys(store),
              "ActivePlot=1 CustomRange0_0=2,-0.5,2.25 CustomRanges0=1 Dependents0=1,3 Grid0=0 LogX0=1 ShowMarks0=1 "
              "MultipleY0=1 MarkOccurrence0=4 Notes0=1 Note0_0=Arial,12,3,4,1.5,6.25,peak, at last Dependents1=");
}

TEST(PlotLayout, RoundTripKeepsImportsRangesVariablesSwitchesAndNotes)
{
    Fixture f;
    // Plot 0 imports plot 1 of its own listing and plot 0 of another one.
    (*f.plots)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(false, "/w/a.o", 1, (*f.plots)[1]));
    CPlot* other = MakePlot("C", {{"s", {0, 10}}, {"p", {1, 3}}, {"q", {2, 2}}}).release();
    (*f.plots)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(true, "/w/other, b.o", 0, other));
    f.Sync();
    PlotViewState& s = *f.states[0];
    // One x variable for each group, numbered within the group: t of A, u of B and q of C. The
    // curves are numbered through all groups: A has 0 to 3, B has 4 and 5, C has 6 to 8, so 2, 5
    // and 8 are y, u and q.
    s.independents = {0, 1, 2};
    s.dependents = {2, 5, 8};
    s.CurrentLevel()[8] = {1.5, 2.5, true};
    s.CurrentLevel()[1] = {1.25, 2.75, true};
    for (const std::string text : {"a, b, c", "plain"}) {
        auto note = std::make_unique<PlotNote>();
        *note = {text, "Sans", 10, 8, 5, 0.123456789, -4.5};
        s.notes.push_back(std::move(note));
    }
    s.zeroOffsetY = true;
    s.commonY = true;
    s.discreteX = true;
    CPlotLayoutSection store;
    WritePlotLayout(store, f.states, 0);

    // A fresh document of the same listing.
    Fixture g;
    int loads = 0;
    const auto load = [&](const std::string& path) -> PlotsPtr {
        ++loads;
        EXPECT_EQ(path, "/w/other, b.o");
        PlotsPtr read(new CPlots);
        read->push_back(MakePlot("C", {{"s", {0, 10}}, {"p", {1, 3}}, {"q", {2, 2}}}).release());
        return read;
    };
    // The document's own path differs from the stored one in case only and still counts as the
    // same listing. The first import is therefore taken from g's own plots, and the loader runs
    // once, for the other file.
    ReadPlotLayout(store, g.states, g.active, *g.plots, "/W/A.o", load);
    EXPECT_EQ(loads, 1);
    const CPlot& plot = *(*g.plots)[0];
    ASSERT_EQ(plot.imported.size(), 2u);
    // A plot of the same listing is borrowed from the document's list; one from another file
    // belongs to the reference.
    EXPECT_FALSE(plot.imported[0]->owned);
    EXPECT_EQ(plot.imported[0]->plot, (*g.plots)[1]);
    EXPECT_TRUE(plot.imported[1]->owned);
    EXPECT_EQ(plot.imported[1]->plot->title, "C");
    // The imports have only now been added to the plot, so the states are synchronized before
    // their ranges are checked.
    g.Sync();
    const PlotViewState& r = *g.states[0];
    EXPECT_EQ(r.independents, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(r.dependents, (std::vector<unsigned>{2, 5, 8}));
    EXPECT_EQ(r.RangeOf(8), (RangeEntry{1.5, 2.5, true}));
    EXPECT_EQ(r.RangeOf(1), (RangeEntry{1.25, 2.75, true}));
    // Nothing was stored for variable 6, so it has the range of its data, 0..10, and is not marked
    // custom.
    EXPECT_EQ(r.RangeOf(6), (RangeEntry{0, 10, false}));
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0]->text, "a, b, c");
    EXPECT_EQ(r.notes[0]->face, "Sans");
    EXPECT_EQ(r.notes[0]->anchor, 8);
    EXPECT_EQ(r.notes[0]->curve, 5);
    // Coordinates are stored with six significant digits: 0.123456789 comes back as 0.123457.
    EXPECT_DOUBLE_EQ(r.notes[0]->x, 0.123457);
    EXPECT_TRUE(r.zeroOffsetY && r.commonY && r.discreteX && r.grid && !r.logX);
    EXPECT_EQ(r.activeCurve, -1);
    EXPECT_EQ(r.zoomLevels.size(), 1u);
}

TEST(PlotLayout, RestoreKeepsOnlyTheCurrentZoomLevel)
{
    Fixture f;
    PlotViewState& s = *f.states[0];
    // Two pushes and one undo leave three levels with the middle one current. Reading keeps that
    // level alone, as level 0, with the range set on it.
    PushZoomLevel(s);
    s.CurrentLevel()[0] = {0.5, 1.5, true};
    PushZoomLevel(s);
    UndoZoom(s);
    CPlotLayoutSection store;
    ReadPlotLayout(store, f.states, f.active, *f.plots, "/w/a.o", {});
    EXPECT_EQ(s.zoomLevels.size(), 1u);
    EXPECT_EQ(s.zoomIndex, 0);
    EXPECT_EQ(s.RangeOf(0), (RangeEntry{0.5, 1.5, true}));
    // Nothing stored: the defaults, and an emptied curve list shows variable 1.
    EXPECT_EQ(s.dependents, std::vector<unsigned>{1});
}

// Sections written by hand.
TEST(PlotLayout, HandWrittenValuesAreCheckedAndCapped)
{
    // Each row gives the stored keys and a summary of the state after reading. An anchor out of
    // range becomes 8, while a note on a missing curve or with too few fields is dropped. Text
    // that is not a number reads as 0. The stored range 5..2 is normalised: it collapses to 2 and
    // widens to 0..4. Variable 99 is left out of the curves, x variable 7 becomes the last one, 3,
    // and plot indices are limited to the plots there are. Huge counts yield only the entries that
    // exist.
    const struct {
        std::map<std::string, std::string> keys;
        std::string expect;
    } cases[] = {
        {{{"Notes0", "1"}, {"Note0_0", "F,9,1,12,1,2,t"}}, "notes=1 anchor=8"},
        {{{"Notes0", "1"}, {"Note0_0", "F,9,1,-3,1,2,t"}}, "notes=1 anchor=8"},
        {{{"Notes0", "1"}, {"Note0_0", "F,9,7,0,1,2,t"}}, "notes=0"},
        {{{"Notes0", "1"}, {"Note0_0", "F,9,1,0,1"}}, "notes=0"},
        {{{"Notes0", "1"}, {"Note0_0", "F,9,1,0,abc,2,t"}}, "notes=1 anchor=0 x=0"},
        {{{"Notes0", "2147483647"}, {"Note0_0", "F,9,1,0,1,2,t"}}, "notes=1 anchor=0 x=1"},
        {{{"CustomRanges0", "2"}, {"CustomRange0_0", "1,5,2"}, {"CustomRange0_1", "9,0,1"}}, "custom=1:0..4"},
        {{{"CustomRanges0", "1"}, {"CustomRange0_0", "2,x,3"}}, "custom=2:0..3"},
        {{{"CustomRanges0", "1"}, {"CustomRange0_0", "-1,0,3"}}, "custom="},
        {{{"Dependents0", "3,99,2"}, {"Independents0", "7"}}, "deps=3,2 x=3"},
        {{{"ImportedPlots0", "2147483647"}, {"ImportedPlot0_0", "\"/w/a.o\",9"}, {"ImportedPlot0_1", "bad"}},
         "imported=1 ownIndex=1"},
        {{{"ActivePlot", "-5"}, {"Grid0", "2"}, {"LogX0", "7"}}, "active=0 grid=0 logX=0"},
        {{{"ActivePlot", "99"}}, "active=1"},
    };
    for (const auto& c : cases) {
        Fixture f;
        CPlotLayoutSection store;
        for (const auto& [key, value] : c.keys)
            store.WriteString(key, value);
        ReadPlotLayout(store, f.states, f.active, *f.plots, "/w/a.o", {});
        const PlotViewState& s = *f.states[0];
        std::string got;
        const auto add = [&got](const std::string& text) { got += (got.empty() ? "" : " ") + text; };
        // The first name in the expected text selects which part of the state is put into the
        // summary.
        const std::string first = c.expect.substr(0, c.expect.find('='));
        if (first == "notes") {
            add("notes=" + std::to_string(s.notes.size()));
            if (!s.notes.empty()) {
                add("anchor=" + std::to_string(s.notes[0]->anchor));
                if (c.expect.find("x=") != std::string::npos)
                    add("x=" + std::to_string(static_cast<int>(s.notes[0]->x)));
            }
        } else if (first == "custom") {
            std::string ranges;
            // Lists only the variables marked custom, so a refused entry shows as a missing one.
            for (std::size_t k = 0; k < s.CurrentLevel().size(); ++k)
                if (s.CurrentLevel()[k].custom)
                    ranges += std::to_string(k) + ":" + std::to_string(static_cast<int>(s.CurrentLevel()[k].min)) +
                              ".." + std::to_string(static_cast<int>(s.CurrentLevel()[k].max));
            add("custom=" + ranges);
        } else if (first == "deps") {
            add("deps=" + JoinStringsWithChar({std::to_string(s.dependents[0]), std::to_string(s.dependents[1])}, ','));
            add("x=" + std::to_string(s.independents[0]));
        } else if (first == "imported") {
            const CPlot& plot = *(*f.plots)[0];
            add("imported=" + std::to_string(plot.imported.size()));
            add("ownIndex=" + std::to_string(plot.imported[0]->index));
        } else {
            add("active=" + std::to_string(f.active));
            if (c.expect.find("grid") != std::string::npos) {
                add("grid=" + std::to_string(s.grid));
                add("logX=" + std::to_string(s.logX));
            }
        }
        EXPECT_EQ(got, c.expect) << c.keys.begin()->first;
    }
}

TEST(PlotLayout, ImportedEntriesWithoutAPlotAreNotWritten)
{
    Fixture f;
    (*f.plots)[0]->imported.push_back(nullptr);
    (*f.plots)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(false, "/w/a.o", 5, nullptr));
    (*f.plots)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(false, "/w/a.o", 1, (*f.plots)[1]));
    f.Sync();
    // The first value is for the plot's own variables, the other three for the imports in order.
    // The two imports without a plot are not written, so their values must go as well; otherwise
    // B's 1 would be read for the wrong group. The remaining import is numbered from 0.
    f.states[0]->independents = {0, 0, 0, 1};
    CPlotLayoutSection store;
    WritePlotLayout(store, f.states, 0);
    EXPECT_EQ(Keys(store), "ImportedPlot0_0=\"/w/a.o\",1 ImportedPlots0=1 Independents0=0,1");
}

TEST(PlotLayout, AnUnreadableListingIsSkipped)
{
    Fixture f;
    CPlotLayoutSection store;
    store.WriteString("ImportedPlots0", "2");
    store.WriteString("ImportedPlot0_0", "\"/gone.o\",0");
    store.WriteString("ImportedPlot0_1", "\"/w/a.o\",1");
    // The loader returns no plots for the first entry. That entry is skipped and the second, which
    // names the document's own listing, becomes import 0.
    ReadPlotLayout(store, f.states, f.active, *f.plots, "/w/a.o", [](const std::string&) { return PlotsPtr(); });
    ASSERT_EQ((*f.plots)[0]->imported.size(), 1u);
    EXPECT_EQ((*f.plots)[0]->imported[0]->plot, (*f.plots)[1]);
}

// In these rows plain digits serve up to 1000 and down to 0.01, while 1500 and 0.001 take the
// exponent form. The exponent has a sign and two digits, and the mantissa drops its trailing
// zeros.
TEST(PlotLayout, RangeValueTexts)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.5, "0.5"},   {1500, "1.5E+03"}, {0, "0"},          {-0.25, "-0.25"}, {1000, "1000"},
                 {0.01, "0.01"}, {2, "2"},          {0.001, "1E-03"}, {-1234567, "-1.234567E+06"}};
    for (const auto& c : cases)
        EXPECT_EQ(RangeValueText(c.value), c.text) << c.value;
}

// A maximum below the minimum is raised to it, so "3" and "2" give 3..3, unlike a stored range,
// which is widened. Text that is not a number, or is empty, counts as 0, and each edited row is
// marked custom.
TEST(PlotLayout, EditedRangeRows)
{
    const struct {
        const char *min, *max;
        RangeEntry expect;
    } cases[] = {{"1", "5", {1, 5, true}}, {"3", "2", {3, 3, true}}, {"x", "2e1", {0, 20, true}}, {"-1.5", "", {-1.5, 0, true}}};
    for (const auto& c : cases) {
        RangeEntry entry;
        ApplyRangeTexts(entry, c.min, c.max);
        EXPECT_EQ(entry, c.expect) << c.min << " " << c.max;
    }
}

// Each run of curves from one group is preceded by that group's x column. Curves 1, 5, 3 go from A
// to C and back to A, so t appears twice.
TEST(PlotLayout, CopyAsTextAddsEachGroupsXColumn)
{
    Fixture f;
    CPlot* other = MakePlot("C", {{"s", {0, 10, 20, 30}}, {"p", {1, 3, 5, 7}}}).release();
    // Entries without a plot count no variables and give no column.
    (*f.plots)[0]->imported.push_back(nullptr);
    (*f.plots)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(false, "/w/a.o", 7, nullptr));
    (*f.plots)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(true, "/o.o", 0, other));
    f.Sync();
    PlotViewState& s = *f.states[0];
    // The two imports without a plot take up no numbers, so C starts right after A's four
    // variables: s is 4 and p is 5.
    s.dependents = {1, 2};
    EXPECT_EQ(PlotDataText(s), "t\tx\ty\n0\t1\t-1\n1\t2\t0\n2\t3\t1\n");
    s.dependents = {1, 5, 3};
    // C has four rows and A three, so in the last row A's cells are empty but keep their tabs,
    // which holds 30 and 7 in their columns.
    EXPECT_EQ(PlotDataText(s), "t\tx\ts\tp\tt\tz\n0\t1\t0\t1\t0\t5\n1\t2\t10\t3\t1\t6\n2\t3\t20\t5\t2\t7\n"
                               "\t\t30\t7\t\t\n");
    s.dependents.clear();
    // Without curves only the end of the empty heading line is left.
    EXPECT_EQ(PlotDataText(s), "\n");
}

}  // namespace
}  // namespace vexdesk
