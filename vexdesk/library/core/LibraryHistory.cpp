/*
 * Keeps a library's symbols in order, with two separate kinds of undo. Each symbol has its own
 * list of states, one of them current, and the library has a list of actions for inserting,
 * deleting and moving symbols. An edit first calls PushSymbolState and then changes the fresh
 * copy. A symbol taken out by a library action waits, with its states, in that action's stash.
 * Marks on states and actions tell whether they differ from the last save, and a callback passes
 * the result on.
 */
#include "vexdesk/library/core/LibraryHistory.h"

#include "utils/StringUtils.h"

#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vexdesk::library {

void SymbolReleaser::operator()(diagram::CDSymbol* symbol) const
{
    if (symbol)
        symbol->SafeDelete();
}

std::unique_ptr<SymbolHistory> MakeSymbolHistory(SymbolPointer symbol)
{
    auto history = std::make_unique<SymbolHistory>();
    auto state = std::make_unique<SymbolState>();
    state->symbol = std::move(symbol);
    history->states.push_back(std::move(state));
    return history;
}

// Hands the copying constructor the source's selection and pin, and the new state's places for
// them, so that the copy's selection can refer to its own parts. The modified mark is left to the
// caller.
std::unique_ptr<SymbolState> CopyCurrentState(const SymbolHistory& history)
{
    const SymbolState& source = history.Current();
    const std::set<const diagram::CDDrawingPrimitive*> selected(source.selection.begin(), source.selection.end());
    auto state = std::make_unique<SymbolState>();
    state->symbol.reset(new diagram::CDSymbol(*source.symbol, selected, state->selection, source.selectedPin,
                                              state->selectedPin));
    return state;
}

CLibraryHistory::CLibraryHistory(std::function<void(bool)> setModified) : m_setModified(std::move(setModified)) {}

void CLibraryHistory::SetModified(bool modified)
{
    if (m_setModified)
        m_setModified(modified);
}

// Drops all undo data. An empty list gives a library of one new symbol. The one action pushed is
// the base that the position starts from.
void CLibraryHistory::Reset(std::vector<SymbolPointer> symbols)
{
    m_histories.clear();
    m_actions.clear();
    if (symbols.empty())
        symbols.emplace_back(new diagram::CDSymbol());
    m_histories.reserve(symbols.size());
    for (SymbolPointer& symbol : symbols)
        m_histories.push_back(MakeSymbolHistory(std::move(symbol)));
    m_actions.push_back(std::make_unique<LibraryAction>());
    m_currentAction = 0;
    m_belowOldestModified = 0;
}

void CLibraryHistory::ResetNew()
{
    m_histories.clear();
    m_actions.clear();
    m_currentAction = -1;
    m_belowOldestModified = 0;
    // From position -1 this insertion becomes action 0. It is then rewritten as the base entry, so
    // that undo cannot take the first symbol away.
    InsertSymbol(-1, -1);
    LibraryAction& base = *m_actions.front();
    base.kind = LibraryActionKind::None;
    base.modified = 0;
    base.index = 0;
    base.stash.reset();
    m_currentAction = 0;
}

diagram::CDSymbol* CLibraryHistory::GetSymbol(int index) const
{
    return ValidIndex(index) ? m_histories[static_cast<std::size_t>(index)]->Current().symbol.get() : nullptr;
}

// The index must be valid; it is not checked as in GetSymbol. The reference belongs to the state
// that is current now, so fetch it again after a push, undo or redo.
std::set<diagram::CDDrawingPrimitive*>& CLibraryHistory::GetSelection(int index)
{
    return m_histories[static_cast<std::size_t>(index)]->Current().selection;
}

diagram::CDSymbolPin*& CLibraryHistory::GetSelectedPin(int index)
{
    return m_histories[static_cast<std::size_t>(index)]->Current().selectedPin;
}

int CLibraryHistory::FindSymbolIndex(std::string_view name) const
{
    const std::string wanted(name);
    for (std::size_t i = 0; i < m_histories.size(); ++i)
        if (utils::EqualsNoCase(m_histories[i]->Current().symbol->GetName(), wanted))
            return static_cast<int>(i);
    return -1;
}

// Call this before an edit: the old state stays for undo and the copy becomes current, so a
// pointer from GetSymbol must be fetched again.
void CLibraryHistory::PushSymbolState(int index)
{
    if (!ValidIndex(index))
        return;
    SymbolHistory& history = *m_histories[static_cast<std::size_t>(index)];
    std::unique_ptr<SymbolState> state = CopyCurrentState(history);
    state->modified = 1;
    // Cuts off the states that could be redone: with 4 states and current 1, two remain and the
    // copy becomes number 2.
    history.states.resize(static_cast<std::size_t>(history.current) + 1);
    SetModified(true);
    history.states.push_back(std::move(state));
    ++history.current;
    if (static_cast<int>(history.states.size()) > SymbolHistory::MostStates) {
        history.states.erase(history.states.begin());
        --history.current;
    }
}

bool CLibraryHistory::CanUndoSymbol(int index) const
{
    return ValidIndex(index) && m_histories[static_cast<std::size_t>(index)]->current != 0;
}

bool CLibraryHistory::CanRedoSymbol(int index) const
{
    if (!ValidIndex(index))
        return false;
    const SymbolHistory& history = *m_histories[static_cast<std::size_t>(index)];
    return history.current < static_cast<int>(history.states.size()) - 1;
}

bool CLibraryHistory::UndoSymbol(int index)
{
    if (!CanUndoSymbol(index))
        return false;
    --m_histories[static_cast<std::size_t>(index)]->current;
    // The step may reach the saved state or leave it, so the flag is computed anew.
    UpdateModifiedFlag();
    return true;
}

bool CLibraryHistory::RedoSymbol(int index)
{
    if (!CanRedoSymbol(index))
        return false;
    ++m_histories[static_cast<std::size_t>(index)]->current;
    UpdateModifiedFlag();
    return true;
}

// Hands over the symbol with all its states; later symbols move down by one. The index must be
// valid.
std::unique_ptr<SymbolHistory> CLibraryHistory::TakeHistory(int index)
{
    auto slot = m_histories.begin() + index;
    std::unique_ptr<SymbolHistory> history = std::move(*slot);
    m_histories.erase(slot);
    return history;
}

void CLibraryHistory::PutHistory(int index, std::unique_ptr<SymbolHistory> history)
{
    m_histories.insert(m_histories.begin() + index, std::move(history));
}

// For a delete the history is taken out here; insert and move leave the change to the caller.
// Actions that could be redone are dropped with their stashes.
void CLibraryHistory::PushLibraryAction(LibraryActionKind kind, int index, int index2)
{
    auto action = std::make_unique<LibraryAction>();
    action->modified = 1;
    action->kind = kind;
    action->index = index;
    action->index2 = kind == LibraryActionKind::Move ? index2 : -1;
    if (kind == LibraryActionKind::Delete)
        action->stash = TakeHistory(index);
    SetModified(true);
    ++m_currentAction;
    m_actions.resize(static_cast<std::size_t>(m_currentAction));
    m_actions.push_back(std::move(action));
    // The mark of the dropped action is kept, because undoing all the others now ends at position
    // -1, where there is no action to ask.
    if (static_cast<int>(m_actions.size()) > MostActions) {
        m_belowOldestModified = m_actions.front()->modified;
        m_actions.erase(m_actions.begin());
        --m_currentAction;
    }
}

void CLibraryHistory::InsertSymbol(int at, int copyOf)
{
    // Settled before the action is recorded, so that undo and redo use the real position.
    if (at < 0 || at > GetSymbolCount())
        at = GetSymbolCount();
    std::unique_ptr<SymbolHistory> history;
    if (ValidIndex(copyOf)) {
        history = std::make_unique<SymbolHistory>();
        history->states.push_back(CopyCurrentState(*m_histories[static_cast<std::size_t>(copyOf)]));
    } else {
        history = MakeSymbolHistory(SymbolPointer(new diagram::CDSymbol()));
    }
    PushLibraryAction(LibraryActionKind::Insert, at, -1);
    PutHistory(at, std::move(history));
}

// Brings the library to the given symbols, matched by name without regard to case, in steps that
// can be undone. Symbols not named are deleted, changed ones get a new state and new ones go to
// the end.
void CLibraryHistory::TakeVersion(std::vector<SymbolPointer> symbols)
{
    const auto block = [](const diagram::CDSymbol& symbol) {
        std::ostringstream out;
        symbol.Write(out);
        return out.str();
    };
    std::unordered_set<std::string> names;
    for (const SymbolPointer& symbol : symbols)
        names.insert(utils::ToLower(symbol->GetName()));
    // From the last, so that the indices still to come hold.
    for (int i = GetSymbolCount() - 1; i >= 0; --i)
        if (!names.count(utils::ToLower(GetSymbol(i)->GetName())))
            DeleteSymbol(i);
    std::unordered_map<std::string, int> shown;
    // emplace keeps the first index for a name. The indices hold during the loop below, because
    // insertions go to the end.
    for (int i = 0; i < GetSymbolCount(); ++i)
        shown.emplace(utils::ToLower(GetSymbol(i)->GetName()), i);
    for (SymbolPointer& symbol : symbols) {
        const auto found = shown.find(utils::ToLower(symbol->GetName()));
        int index = -1;
        if (found == shown.end()) {
            InsertSymbol(-1, -1);
            index = GetSymbolCount() - 1;
        } else {
            index = found->second;
            // A second symbol of the same name is added, not put over the first.
            shown.erase(found);
            // Compares the written text, so that an unchanged symbol gets no undo step.
            if (block(*GetSymbol(index)) == block(*symbol))
                continue;
            PushSymbolState(index);
        }
        SymbolState& state = m_histories[static_cast<std::size_t>(index)]->Current();
        // The selection points into the symbol about to be replaced, so it is cleared first.
        state.selection.clear();
        state.selectedPin = nullptr;
        state.symbol = std::move(symbol);
    }
}

void CLibraryHistory::DeleteSymbol(int index)
{
    if (ValidIndex(index))
        PushLibraryAction(LibraryActionKind::Delete, index, -1);
}

void CLibraryHistory::MoveSymbol(int from, int to)
{
    if (!ValidIndex(from) || to < 0 || to >= GetSymbolCount())
        return;
    PushLibraryAction(LibraryActionKind::Move, from, to);
    // The target counts after the removal: moving 1 to 3 in A B C D gives A C D, then A C D B.
    PutHistory(to, TakeHistory(from));
}

bool CLibraryHistory::CanUndoLibrary() const
{
    return m_currentAction >= 0 && m_actions[static_cast<std::size_t>(m_currentAction)]->kind != LibraryActionKind::None;
}

bool CLibraryHistory::CanRedoLibrary() const
{
    return m_currentAction < GetActionCount() - 1;
}

// Returns the action's position, or -1 when nothing can be undone. After undoing an insert at the
// end it is one past the last symbol, so check it before use.
int CLibraryHistory::UndoLibrary()
{
    if (!CanUndoLibrary())
        return -1;
    LibraryAction& action = *m_actions[static_cast<std::size_t>(m_currentAction)];
    switch (action.kind) {
    case LibraryActionKind::Insert:
        action.stash = TakeHistory(action.index);
        break;
    case LibraryActionKind::Delete:
        PutHistory(action.index, std::move(action.stash));
        break;
    case LibraryActionKind::Move:
        PutHistory(action.index, TakeHistory(action.index2));
        break;
    case LibraryActionKind::None:
        break;
    }
    --m_currentAction;
    UpdateModifiedFlag();
    return action.index;
}

int CLibraryHistory::RedoLibrary()
{
    if (!CanRedoLibrary())
        return -1;
    LibraryAction& action = *m_actions[static_cast<std::size_t>(m_currentAction + 1)];
    int current = action.index;
    switch (action.kind) {
    case LibraryActionKind::Insert:
        PutHistory(action.index, std::move(action.stash));
        break;
    case LibraryActionKind::Delete:
        action.stash = TakeHistory(action.index);
        break;
    case LibraryActionKind::Move:
        PutHistory(action.index2, TakeHistory(action.index));
        current = action.index2;
        break;
    case LibraryActionKind::None:
        break;
    }
    ++m_currentAction;
    UpdateModifiedFlag();
    return current;
}

// Asks the current action and the current state of each symbol in the library; stashed symbols do
// not count.
bool CLibraryHistory::ComputeModified() const
{
    bool modified = m_currentAction < 0 ? m_belowOldestModified != 0
                                        : m_actions[static_cast<std::size_t>(m_currentAction)]->modified != 0;
    for (const auto& history : m_histories)
        modified = modified || history->Current().modified != 0;
    return modified;
}

void CLibraryHistory::UpdateModifiedFlag()
{
    SetModified(ComputeModified());
}

// After a save the current positions match the file and the others differ: with 3 states and
// current 1 the marks become 1, 0, 1. A symbol set in unsaved has all its states marked; one
// beyond the vector's end counts as saved. The callback is not called.
void CLibraryHistory::MarkSaved(const std::vector<bool>& unsaved)
{
    for (std::size_t i = 0; i < m_histories.size(); ++i) {
        SymbolHistory& history = *m_histories[i];
        const bool leftOut = i < unsaved.size() && unsaved[i];
        for (std::size_t s = 0; s < history.states.size(); ++s)
            history.states[s]->modified = leftOut || static_cast<int>(s) != history.current ? 1 : 0;
    }
    for (std::size_t a = 0; a < m_actions.size(); ++a)
        m_actions[a]->modified = static_cast<int>(a) != m_currentAction ? 1 : 0;
    m_belowOldestModified = m_currentAction < 0 ? 0 : 1;
}

}  // namespace vexdesk::library
