#pragma once

#include "diagram/Symbol.h"

#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace vexdesk::library {

// Symbols are shared by reference count: a discarded state leaves its symbol
// to whoever still holds it.
struct SymbolReleaser {
    void operator()(diagram::CDSymbol* symbol) const;
};
using SymbolPointer = std::unique_ptr<diagram::CDSymbol, SymbolReleaser>;

// One undo step of a symbol: the whole symbol with the selection that went
// with it.
struct SymbolState {
    int modified = 0;
    SymbolPointer symbol;
    std::set<diagram::CDDrawingPrimitive*> selection;
    diagram::CDSymbolPin* selectedPin = nullptr;
};

// A symbol's own undo history; the state at the current index is shown.
struct SymbolHistory {
    static constexpr int MostStates = 16;

    std::vector<std::unique_ptr<SymbolState>> states;
    int current = 0;

    SymbolState& Current() { return *states[static_cast<std::size_t>(current)]; }
    const SymbolState& Current() const { return *states[static_cast<std::size_t>(current)]; }
};

enum class LibraryActionKind { None = -1, Insert = 0, Delete = 1, Move = 2 };

// One step of the library's own history (insert, delete, move); None is the
// base entry.
struct LibraryAction {
    int modified = 0;
    LibraryActionKind kind = LibraryActionKind::None;
    int index = 0;
    int index2 = -1;
    // The history of a deleted symbol while the deletion holds, and of an
    // inserted one while the insertion is undone.
    std::unique_ptr<SymbolHistory> stash;
};

// The symbols of one library in order, each with its history, and the
// history of library actions, with the rules of the modified state. The
// document wraps it; the callback receives every change of the modified flag.
class CLibraryHistory {
public:
    static constexpr int MostActions = 32;

    explicit CLibraryHistory(std::function<void(bool)> setModified = {});

    // One clean state per symbol (ownership taken) and a clean base action;
    // an empty list gets one empty symbol.
    void Reset(std::vector<SymbolPointer> symbols);
    // A new library: one empty symbol, inserted and then made the base.
    void ResetNew();

    int GetSymbolCount() const { return static_cast<int>(m_histories.size()); }
    // Null for an index out of range.
    diagram::CDSymbol* GetSymbol(int index) const;
    std::set<diagram::CDDrawingPrimitive*>& GetSelection(int index);
    diagram::CDSymbolPin*& GetSelectedPin(int index);
    int FindSymbolIndex(std::string_view name) const;
    const SymbolHistory& GetHistory(int index) const { return *m_histories[static_cast<std::size_t>(index)]; }

    void PushSymbolState(int index);
    // False when there was nothing to undo or redo.
    bool UndoSymbol(int index);
    bool RedoSymbol(int index);
    bool CanUndoSymbol(int index) const;
    bool CanRedoSymbol(int index) const;

    // at -1: after the last symbol; copyOf -1: an empty symbol.
    void InsertSymbol(int at, int copyOf);
    void DeleteSymbol(int index);
    void MoveSymbol(int from, int to);
    // The index to make current, -1 when nothing was done.
    int UndoLibrary();
    int RedoLibrary();
    bool CanUndoLibrary() const;
    bool CanRedoLibrary() const;
    int GetActionCount() const { return static_cast<int>(m_actions.size()); }
    int GetCurrentAction() const { return m_currentAction; }
    const LibraryAction& GetAction(int index) const { return *m_actions[static_cast<std::size_t>(index)]; }

    // Takes another version of the library as edits Undo takes back: a
    // symbol whose block differs from the version's symbol of its name gets
    // that symbol as a new state, one the version lacks is deleted and one
    // only the version has is added at the end. Ownership of the symbols is
    // taken.
    void TakeVersion(std::vector<SymbolPointer> symbols);

    // Whether any current state or the current action differs from the save.
    bool ComputeModified() const;
    void UpdateModifiedFlag();
    // The current states and action become the saved ones. A symbol that
    // was left out of the file (unsaved) keeps its current state modified.
    void MarkSaved(const std::vector<bool>& unsaved = {});

private:
    void SetModified(bool modified);
    void PushLibraryAction(LibraryActionKind kind, int index, int index2);
    std::unique_ptr<SymbolHistory> TakeHistory(int index);
    void PutHistory(int index, std::unique_ptr<SymbolHistory> history);
    bool ValidIndex(int index) const { return index >= 0 && index < GetSymbolCount(); }

    std::function<void(bool)> m_setModified;
    std::vector<std::unique_ptr<SymbolHistory>> m_histories;
    std::vector<std::unique_ptr<LibraryAction>> m_actions;
    int m_currentAction = 0;
    // Once the oldest actions are gone, the flag of the state below the
    // oldest one left (current index -1).
    int m_belowOldestModified = 0;
};

// A history of one state holding the symbol.
std::unique_ptr<SymbolHistory> MakeSymbolHistory(SymbolPointer symbol);
// A copy of the history's current symbol whose selection is mapped onto the
// copy.
std::unique_ptr<SymbolState> CopyCurrentState(const SymbolHistory& history);

}  // namespace vexdesk::library
