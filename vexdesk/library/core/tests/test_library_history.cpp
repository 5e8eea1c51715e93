/*
 * Checks the undo history of a symbol library and the text composed for saving it. Reset fills a
 * history; from then on edits of one symbol are kept as states of that symbol, while insertions,
 * deletions and moves are kept as actions of the library, and each kind has its own undo and redo.
 * PushSymbolState has to come before the edit, since it is the new copy that gets changed. A
 * callback reports whether the whole differs from the last saved point. The saving tests cover how
 * symbols are moved towards the origin and which ones are left out of the text.
 */
#include "vexdesk/library/core/LibraryHistory.h"
#include "vexdesk/library/core/LibrarySaving.h"

#include "diagram/Library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vexdesk::library;

// Symbols named after their order, each with a rectangle border.
std::vector<SymbolPointer> NamedSymbols(const std::vector<std::string>& names)
{
    std::vector<SymbolPointer> symbols;
    for (const std::string& name : names) {
        SymbolPointer symbol(new diagram::CDSymbol("lib"));
        symbol->SetName(name);
        symbol->SetBorder({0, 0, 200, 100});
        // The vector takes over the symbol, and Reset later takes over the vector, so tests reach
        // the symbols through the history afterwards.
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

std::vector<std::string> Names(const CLibraryHistory& history)
{
    std::vector<std::string> names;
    for (int i = 0; i < history.GetSymbolCount(); ++i)
        names.push_back(history.GetSymbol(i)->GetName());
    return names;
}

// The history with a record of its modified flag.
struct Tracked {
    // Declared before the history because members are initialised in this order, and the callback
    // may then write to the flag at once. The callback holds this, so a Tracked is to stay where
    // it was made.
    bool modified = false;
    CLibraryHistory history{[this](bool m) { modified = m; }};
};

TEST(LibraryHistory, SeventeenEditsLeaveSixteenStatesAndUndoRestoresEachEdit)
{
    Tracked t;
    t.history.Reset(NamedSymbols({"A"}));
    for (int edit = 1; edit <= 17; ++edit) {
        // The push copies the current state and makes the copy current; the rename below then
        // leaves the state before it untouched.
        t.history.PushSymbolState(0);
        t.history.GetSymbol(0)->SetName("A" + std::to_string(edit));
    }
    // The first state and 17 pushes make 18, and the limit of 16 drops the two oldest, "A" and
    // "A1". From "A17" there are 15 steps back to "A2".
    EXPECT_EQ(t.history.GetHistory(0).states.size(), 16u);
    EXPECT_TRUE(t.modified);
    int undos = 0;
    while (t.history.UndoSymbol(0))
        ++undos;
    EXPECT_EQ(undos, 15);
    EXPECT_EQ(t.history.GetSymbol(0)->GetName(), "A2");
    // The oldest states are gone: the document does not come back clean.
    EXPECT_TRUE(t.modified);
    EXPECT_FALSE(t.history.CanUndoSymbol(0));
    EXPECT_TRUE(t.history.RedoSymbol(0));
    EXPECT_EQ(t.history.GetSymbol(0)->GetName(), "A3");
}

TEST(LibraryHistory, AnEditAfterUndoDropsTheRedoTailAndKeepsTheSelection)
{
    Tracked t;
    std::vector<SymbolPointer> symbols = NamedSymbols({"A"});
    // The primitive and the pin are added before Reset so that the history's first state already
    // has something to select.
    symbols[0]->GetPrimitives().push_back(std::make_unique<diagram::CDPRectangle>(diagram::Rect{0, 0, 10, 10}, false));
    symbols[0]->GetPins().push_back({});
    t.history.Reset(std::move(symbols));
    t.history.GetSelection(0).insert(t.history.GetSymbol(0)->GetPrimitives()[0].get());
    // The selection consists of plain pointers into one state's symbol. After a push they have to
    // be translated to the copy, or an edit would change the state that undo returns to.
    t.history.GetSelectedPin(0) = &t.history.GetSymbol(0)->GetPins()[0];
    t.history.PushSymbolState(0);
    // The new state's selection points into its own copy.
    diagram::CDSymbol* copy = t.history.GetSymbol(0);
    ASSERT_EQ(t.history.GetSelection(0).size(), 1u);
    EXPECT_EQ(*t.history.GetSelection(0).begin(), copy->GetPrimitives()[0].get());
    EXPECT_EQ(t.history.GetSelectedPin(0), &copy->GetPins()[0]);
    t.history.PushSymbolState(0);
    EXPECT_TRUE(t.history.UndoSymbol(0));
    // Two pushes made three states and the undo went back to the second. This push discards the
    // third and adds a new one, so the count is three again with nothing left to redo.
    t.history.PushSymbolState(0);
    EXPECT_FALSE(t.history.CanRedoSymbol(0));
    EXPECT_EQ(t.history.GetHistory(0).states.size(), 3u);
}

TEST(LibraryHistory, ThirtyThreeActionsDropTheBaseAndUndoStopsBelowTheOldest)
{
    Tracked t;
    t.history.Reset(NamedSymbols({"A"}));
    for (int i = 0; i < 33; ++i)
        t.history.InsertSymbol(-1, -1);
    // The base entry and 33 insertions make 34 entries, and the limit of 32 drops the base and the
    // first insertion. The symbols are not affected: 1 + 33 = 34.
    EXPECT_EQ(t.history.GetActionCount(), 32);
    EXPECT_EQ(t.history.GetSymbolCount(), 34);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(t.history.GetAction(i).kind, LibraryActionKind::Insert) << i;
    int undos = 0;
    while (t.history.UndoLibrary() != -1)
        ++undos;
    // With the base gone even the oldest action left can be undone, which takes the current action
    // to -1. Since 34 - 32 = 2, the symbol of the dropped insertion stays for good and the library
    // cannot become clean by undo.
    EXPECT_EQ(undos, 32);
    EXPECT_EQ(t.history.GetCurrentAction(), -1);
    EXPECT_FALSE(t.history.CanUndoLibrary());
    EXPECT_EQ(t.history.GetSymbolCount(), 2);
    EXPECT_TRUE(t.modified);
    // Redo from there applies the oldest action left.
    EXPECT_EQ(t.history.RedoLibrary(), 2);
    EXPECT_EQ(t.history.GetSymbolCount(), 3);
}

TEST(LibraryHistory, BaseEntryAndNewestActionRefuseUndoAndRedo)
{
    // Both calls return -1 when there is nothing to do. After Reset the base entry is also the
    // newest, so neither direction is open.
    Tracked t;
    t.history.Reset(NamedSymbols({"A", "B"}));
    EXPECT_EQ(t.history.UndoLibrary(), -1);
    EXPECT_EQ(t.history.RedoLibrary(), -1);
    t.history.MoveSymbol(0, 1);
    EXPECT_EQ(t.history.RedoLibrary(), -1);
    EXPECT_EQ(Names(t.history), (std::vector<std::string>{"B", "A"}));
}

TEST(LibraryHistory, ActionsUndoAndRedoToTheIndexTheCallerMakesCurrent)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. InsertSymbol
        // takes the place first and the symbol to copy second; -1 stands for the end and for an
        // empty symbol.
        void (*act)(CLibraryHistory&);
        std::vector<std::string> after;
        int undoIndex;
        int redoIndex;
    };
    const Case cases[] = {
        {"insert copy", [](CLibraryHistory& h) { h.InsertSymbol(1, 2); }, {"A", "C", "B", "C"}, 1, 1},
        {"insert at end", [](CLibraryHistory& h) { h.InsertSymbol(-1, -1); }, {"A", "B", "C", ""}, 3, 3},
        {"delete", [](CLibraryHistory& h) { h.DeleteSymbol(1); }, {"A", "C"}, 1, 1},
        {"move down", [](CLibraryHistory& h) { h.MoveSymbol(0, 2); }, {"B", "C", "A"}, 0, 2},
        {"move up", [](CLibraryHistory& h) { h.MoveSymbol(2, 0); }, {"C", "A", "B"}, 2, 0},
    };
    for (const Case& c : cases) {
        Tracked t;
        t.history.Reset(NamedSymbols({"A", "B", "C"}));
        c.act(t.history);
        EXPECT_EQ(Names(t.history), c.after) << c.what;
        EXPECT_TRUE(t.modified) << c.what;
        // The index is where the action took place, or where the moved symbol now is. Undoing the
        // insertion at the end gives 3, one past the last of the three symbols that remain.
        EXPECT_EQ(t.history.UndoLibrary(), c.undoIndex) << c.what;
        EXPECT_EQ(Names(t.history), (std::vector<std::string>{"A", "B", "C"})) << c.what;
        // Back at the state given to Reset the library counts as unmodified, although a redo is
        // still possible.
        EXPECT_FALSE(t.modified) << c.what;
        EXPECT_EQ(t.history.RedoLibrary(), c.redoIndex) << c.what;
        EXPECT_EQ(Names(t.history), c.after) << c.what;
    }
}

TEST(LibraryHistory, UndoOfADeletionBringsTheSymbolBackWithItsOwnHistory)
{
    Tracked t;
    t.history.Reset(NamedSymbols({"A", "B"}));
    t.history.PushSymbolState(1);
    t.history.GetSymbol(1)->SetName("B2");
    // The action keeps the removed symbol with all its states. That is why undo brings back "B2"
    // and UndoSymbol can still go on to "B".
    t.history.DeleteSymbol(1);
    EXPECT_EQ(t.history.GetSymbolCount(), 1);
    EXPECT_EQ(t.history.UndoLibrary(), 1);
    EXPECT_EQ(t.history.GetSymbol(1)->GetName(), "B2");
    EXPECT_TRUE(t.history.UndoSymbol(1));
    EXPECT_EQ(t.history.GetSymbol(1)->GetName(), "B");
    EXPECT_FALSE(t.modified);
}

TEST(LibraryHistory, SaveThenUndoThenRedoComesBackClean)
{
    Tracked t;
    t.history.Reset(NamedSymbols({"A", "B"}));
    t.history.PushSymbolState(0);
    t.history.DeleteSymbol(1);
    // The saved point covers both the library's current action and the current state of each
    // symbol. The steps below leave and return to it first by the one and then by the other, and
    // the flag follows each time.
    t.history.MarkSaved();
    t.history.UpdateModifiedFlag();
    EXPECT_FALSE(t.modified);
    t.history.UndoLibrary();
    EXPECT_TRUE(t.modified);
    t.history.RedoLibrary();
    EXPECT_FALSE(t.modified);
    t.history.UndoSymbol(0);
    EXPECT_TRUE(t.modified);
    t.history.RedoSymbol(0);
    EXPECT_FALSE(t.modified);
}

TEST(LibraryHistory, ASymbolLeftOutOfTheSaveKeepsTheLibraryModified)
{
    Tracked t;
    t.history.Reset(NamedSymbols({"A", ""}));
    t.history.PushSymbolState(0);
    // One flag for each symbol, true where the symbol was left out of the file. The edit of "A"
    // counts as saved, so it is the unnamed second symbol that keeps the library modified.
    t.history.MarkSaved({false, true});
    t.history.UpdateModifiedFlag();
    EXPECT_TRUE(t.modified);
}

TEST(LibraryHistory, NewLibraryHasOneEmptySymbolAndNothingToUndo)
{
    Tracked t;
    // A new library counts as modified from the start, although its single action is the base
    // entry and cannot be undone.
    t.history.ResetNew();
    EXPECT_EQ(t.history.GetSymbolCount(), 1);
    EXPECT_EQ(t.history.GetActionCount(), 1);
    EXPECT_FALSE(t.history.CanUndoLibrary());
    EXPECT_TRUE(t.modified);
    Tracked opened;
    // An empty list also yields one unnamed symbol, so index 0 exists after either kind of reset.
    opened.history.Reset({});
    EXPECT_EQ(opened.history.GetSymbolCount(), 1);
    EXPECT_EQ(opened.history.GetSymbol(0)->GetName(), "");
    EXPECT_EQ(opened.history.FindSymbolIndex("x"), -1);
}

TEST(LibraryHistory, FindSymbolIndexIgnoresCase)
{
    CLibraryHistory history;
    history.Reset(NamedSymbols({"Resistor", "Gain", "gain"}));
    // "Gain" and "gain" both match, and the first of them is returned.
    EXPECT_EQ(history.FindSymbolIndex("GAIN"), 1);
    EXPECT_EQ(history.FindSymbolIndex("resistor"), 0);
    EXPECT_EQ(history.FindSymbolIndex("Motor"), -1);
}

TEST(LibrarySaving, RecentringMovesTheBorderCentreOntoZeroOrFifty)
{
    struct Case {
        diagram::Rect border;
        diagram::Point shift;
    };
    // The shift is the multiple of 100 that brings the centre into -49..50. For 0..300 the centre
    // 150 moves by -100 to 50. For -301..0 the integer centre is -150, and since -50 is outside
    // the range it moves by 200 to 50, not by 100.
    const Case cases[] = {
        {{0, 0, 300, 200}, {-100, -100}},
        {{-150, -100, 150, 100}, {0, 0}},
        {{100, 100, 300, 300}, {-200, -200}},
        {{-301, -1, 0, 0}, {200, 0}},
        {{-400, -300, -100, 0}, {300, 200}},
        // Off the grid: whole steps only, so the pins keep their grid.
        {{-250, 0, 0, 100}, {100, 0}},
        {{-60, 0, 60, 60}, {0, 0}},        // the ground symbol's body
        {{-100, -50, 100, 0}, {0, 0}},     // the inductor's
        {{-100, -50, 100, -49}, {0, 0}},   // a border one unit high
        {{230, 170, 470, 230}, {-300, -200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecentringOffset(c.border), c.shift) << c.border.left << " " << c.border.top;
        // Halves the sum with integer division, which cuts towards zero, so an odd sum such as
        // -301 gives -150.
        const int cx = (c.border.left + c.border.right) / 2 + c.shift.x;
        const int cy = (c.border.top + c.border.bottom) / 2 + c.shift.y;
        EXPECT_TRUE(cx > -50 && cx <= 50 && cy > -50 && cy <= 50) << cx << " " << cy;
    }
}

TEST(LibrarySaving, RecentringMovesByWholeGridStepsAndOnlyOnce)
{
    // Every border edge from -260 to 260 in steps of 7 and sizes of 1 to 301:
    // the shift is whole grid steps and the moved border is not moved again.
    for (int low = -260; low <= 260; low += 7) {
        for (int size = 1; size <= 301; size += 15) {
            // The vertical side starts at the opposite sign and is one unit longer, so each pass
            // tries an odd and an even size together.
            const diagram::Rect border{low, -low, low + size, -low + size + 1};
            const diagram::Point shift = RecentringOffset(border);
            ASSERT_EQ(shift.x % 100, 0) << low << " " << size;
            ASSERT_EQ(shift.y % 100, 0) << low << " " << size;
            const diagram::Rect moved{border.left + shift.x, border.top + shift.y, border.right + shift.x,
                                      border.bottom + shift.y};
            // A second shift other than zero would make a symbol wander a little further with
            // every save.
            ASSERT_EQ(RecentringOffset(moved), (diagram::Point{0, 0})) << low << " " << size;
        }
    }
}

TEST(LibrarySaving, ACopyIsWrittenRecentredWithoutMovingTheShownSymbols)
{
    CLibraryHistory history;
    std::vector<SymbolPointer> symbols = NamedSymbols({"A", ""});
    symbols[0]->SetBorder({0, 0, 300, 200});
    history.Reset(std::move(symbols));
    const LibraryText copy = ComposeLibraryText(history);
    EXPECT_EQ(history.GetSymbol(0)->GetBorder(), (diagram::Rect{0, 0, 300, 200}));
    // The file holds left, top, width and height, so a border of -100, -100, 200, 100 appears with
    // 300 and 200 at its end.
    EXPECT_NE(copy.text.find("border -100 -100 300 200"), std::string::npos) << copy.text;
    // One entry for each symbol in the history, in the same form that MarkSaved takes.
    EXPECT_EQ(copy.leftOut, (std::vector<bool>{false, true}));
    ASSERT_EQ(copy.messages.size(), 1u);
    EXPECT_EQ(copy.messages[0], "symbol '' was not saved because it is invalid:\nSymbol has an empty name");

    RecentreShownSymbols(history);
    const LibraryText own = ComposeLibraryText(history);
    // Symbols that are already centred get a shift of zero, so the text is the same whether or not
    // they were moved before.
    EXPECT_EQ(own.text, copy.text);
    EXPECT_EQ(history.GetSymbol(0)->GetBorder(), (diagram::Rect{-100, -100, 200, 100}));
    // What was written reads back as the shown symbol.
    diagram::CDLibrary again;
    again.ReadSymbols(own.text);
    // Only "A" is read back, since the unnamed symbol never went into the text.
    ASSERT_EQ(again.GetSymbols().size(), 1u);
    EXPECT_EQ(again.GetSymbols()[0]->GetBorder(), (diagram::Rect{-100, -100, 200, 100}));
}

TEST(LibrarySaving, InvalidBorderIsNamedWithItsReason)
{
    // For a name that is not empty the reason given is the bounding box; the test above has the
    // text for an empty name.
    EXPECT_EQ(InvalidSymbolText("R1"), "symbol 'R1' was not saved because it is invalid:\nSymbol has an invalid bounding box");
}

}  // namespace

namespace {

// Another version of the library (an automatic copy) comes in as edits:
// only the symbols that differ change, and Undo takes each change back.
TEST(LibraryHistory, TakingAnotherVersionChangesOnlyWhatDiffersAndUndoesBack)
{
    Tracked t;
    t.history.Reset(NamedSymbols({"A", "B", "C"}));
    std::vector<SymbolPointer> version = NamedSymbols({"A", "B", "D"});
    version[1]->SetBorder({0, 0, 400, 100});
    // Kept to show that an unchanged symbol remains the very same object and is not replaced by an
    // equal one.
    diagram::CDSymbol* const a = t.history.GetSymbol(0);
    t.history.TakeVersion(std::move(version));
    EXPECT_TRUE(t.modified);
    // A, the same, is left as it was.
    EXPECT_EQ(Names(t.history), (std::vector<std::string>{"A", "B", "D"}));
    // No state was pushed for it either, so there is nothing to undo on this symbol.
    EXPECT_EQ(t.history.GetSymbol(0), a);
    EXPECT_FALSE(t.history.CanUndoSymbol(0));
    EXPECT_EQ(t.history.GetSymbol(1)->GetBorder().right, 400);
    ASSERT_TRUE(t.history.UndoSymbol(1));
    EXPECT_EQ(t.history.GetSymbol(1)->GetBorder().right, 200);
    // The insertion of D and the deletion of C.
    EXPECT_NE(t.history.UndoLibrary(), -1);
    EXPECT_NE(t.history.UndoLibrary(), -1);
    EXPECT_EQ(Names(t.history), (std::vector<std::string>{"A", "B", "C"}));
    // Clean only because the change of B and both library actions have been taken back.
    EXPECT_FALSE(t.modified);
}

}  // namespace
