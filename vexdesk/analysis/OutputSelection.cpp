/*
 * Keeps the chosen output variables in order and answers whether an entry, or some form of a
 * variable, is among them. The vector holds the order; two maps beside it count entries by exact
 * reference and by base variable. Adding and removing go through Count, which keeps the maps in
 * step with the vector. The functions at the end turn these lookups into what a row displays.
 */
#include "vexdesk/analysis/OutputSelection.h"

#include <algorithm>

namespace vexdesk {

namespace {

// The first form kind of each base kind, one per form code from 5 on.
int FirstFormKind(int baseKind)
{
    switch (baseKind) {
    case skNode: return skNodeMod;
    case skElementAcross: return skElementAcrossMod;
    case skElementThrough: return skElementThroughMod;
    default: return -1;
    }
}

}  // namespace

SymbolRef MakeFormRef(const SymbolRef& ref, int formCode)
{
    const int first = FirstFormKind(ref.kind);
    if (first < 0 || formCode < FirstFormCode || formCode > LastFormCode)
        return SymbolRef(skNone, -1, 0, 0);
    // The form kinds of a base kind must be consecutive, as the code is used as an offset: 5 gives
    // the first kind itself, 10 the first plus 5.
    return SymbolRef(first + formCode - FirstFormCode, ref.index, ref.instance, 0);
}

OutputSelection::OutputSelection(std::vector<SymbolRef> entries) : m_entries(std::move(entries))
{
    for (const SymbolRef& entry : m_entries)
        Count(entry, 1);
}

bool OutputSelection::KeyOf(const SymbolRef& entry, VariableKey& key)
{
    for (const int base : {skNode, skElementAcross, skElementThrough}) {
        const int first = FirstFormKind(base);
        // Reverses MakeFormRef. An entry outside the three ranges has no variable key and is
        // counted in m_exact alone.
        if (entry.kind >= first && entry.kind <= first + LastFormCode - FirstFormCode) {
            key = {base, entry.index, entry.instance};
            return true;
        }
    }
    return false;
}

void OutputSelection::Count(const SymbolRef& ref, int delta)
{
    // Counts are needed because Add accepts duplicates and several forms share one variable: two
    // forms of a node count 2, and removing one leaves 1, so the variable is still found. A count
    // of 0 is erased since the lookups test only whether the key is present.
    auto change = [delta](auto& map, const auto& key) {
        auto it = map.try_emplace(key, 0).first;
        it->second += delta;
        if (it->second <= 0)
            map.erase(it);
    };
    change(m_exact, ref);
    VariableKey key;
    if (KeyOf(ref, key))
        change(m_variables, key);
}

std::size_t OutputSelection::Find(const SymbolRef& ref) const
{
    // The map spares the linear scan when the entry is absent.
    if (m_exact.find(ref) == m_exact.end())
        return End();
    return static_cast<std::size_t>(std::find(m_entries.begin(), m_entries.end(), ref) - m_entries.begin());
}

void OutputSelection::Add(const SymbolRef& ref)
{
    m_entries.push_back(ref);
    Count(ref, 1);
}

std::size_t OutputSelection::AddIfAbsent(const SymbolRef& ref)
{
    const std::size_t found = Find(ref);
    if (found != End())
        return found;
    Add(ref);
    return m_entries.size() - 1;
}

void OutputSelection::Remove(const SymbolRef& ref)
{
    const std::size_t found = Find(ref);
    if (found == End())
        return;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(found));
    Count(ref, -1);
}

bool OutputSelection::HasVariable(const SymbolRef& ref) const
{
    // A reference already in a form kind answers false here, even when that entry is selected.
    if (FirstFormKind(ref.kind) < 0)
        return false;
    return m_variables.count({ref.kind, ref.index, ref.instance}) != 0;
}

int OutputMarkerImage(const OutputSelection& selection, const SymbolRef& ref)
{
    return selection.HasVariable(ref) ? 0 : -1;
}

int SelectedFormBits(const OutputSelection& selection, const SymbolRef& ref)
{
    int bits = 0;
    for (int code = FirstFormCode; code <= LastFormCode; ++code) {
        const SymbolRef form = MakeFormRef(ref, code);
        // A kind without forms gives the empty reference, which is skipped so that it cannot match
        // an equal entry. Codes 5 and 10 selected give 1 + 32 = 33.
        if (form.kind != skNone && selection.Find(form) != selection.End())
            bits |= 1 << (code - FirstFormCode);
    }
    return bits;
}

}  // namespace vexdesk
