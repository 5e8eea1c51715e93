#pragma once

#include <cstddef>
#include <map>
#include <tuple>
#include <vector>

#include "language/ParseResults.h"

// The desired variables of an output page: each entry one variable in one
// output form, in the order added, which is the order PRINT names them.
// Entries the page does not show stay and are written back unchanged.

namespace vexdesk {

// Output form codes of the frequency output pages: magnitude, magnitude in
// dB, phase in radians, phase in degrees, real part, imaginary part. The
// check box of a form is the code + 1034.
inline constexpr int FirstFormCode = 5;
inline constexpr int LastFormCode = 10;
inline constexpr int FormCheckOffset = 1034;

// The variable in its base kind (3 solved, 20 element across, 21 element
// through) made into the form; the empty reference {-1, -1, 0, 0} for any
// other kind or code.
SymbolRef MakeFormRef(const SymbolRef& ref, int formCode);

class OutputSelection {
public:
    OutputSelection() = default;
    explicit OutputSelection(std::vector<SymbolRef> entries);

    const std::vector<SymbolRef>& Entries() const noexcept { return m_entries; }
    std::size_t Size() const noexcept { return m_entries.size(); }
    std::size_t End() const noexcept { return m_entries.size(); }

    // The position of the first entry equal in all four fields, or End().
    std::size_t Find(const SymbolRef& ref) const;
    void Add(const SymbolRef& ref);
    std::size_t AddIfAbsent(const SymbolRef& ref);
    // Erases the first equal entry; later ones move up.
    void Remove(const SymbolRef& ref);
    // Some entry names the variable of ref (a base kind 3, 20 or 21) in any
    // of its six forms; extra is not compared.
    bool HasVariable(const SymbolRef& ref) const;

private:
    using VariableKey = std::tuple<int32_t, int32_t, int32_t>;  // base kind, index, instance
    static bool KeyOf(const SymbolRef& entry, VariableKey& key);
    void Count(const SymbolRef& ref, int delta);

    std::vector<SymbolRef> m_entries;
    std::map<SymbolRef, int> m_exact;
    std::map<VariableKey, int> m_variables;
};

// The row's item image: 0 (the marker) when the selection names the
// variable, -1 (none) otherwise.
int OutputMarkerImage(const OutputSelection& selection, const SymbolRef& ref);
// Which form boxes a row shows checked: bit (code - 5) for each form code
// 5-10 whose form of the row's variable is selected.
int SelectedFormBits(const OutputSelection& selection, const SymbolRef& ref);

}  // namespace vexdesk
