#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "vexdesk/analysis/AnalysisData.h"

// The response transforms of an operator-functions analysis as the
// "Response Transforms" page edits them, without a window: the records, the
// fields a record shows, the write-back of edited fields, and the checks on
// OK. The page only moves texts between its controls and this list.

namespace vexdesk {

// Control ids of the page that its checks name.
namespace transformctl {
inline constexpr int AddCoefficients = 1055;
inline constexpr int Name = 1106;
inline constexpr int Response = 1122;
inline constexpr int Source = 1108;
inline constexpr int FromSource = 1228;
inline constexpr int InitialState = 1229;
inline constexpr int Open = 1027;
inline constexpr int NewTransform = 1206;
inline constexpr int Remove = 1240;
inline constexpr int List = 1192;
inline constexpr int InitialStates = 1318;
}  // namespace transformctl

// kind -1 or 73.
bool IsEmptyRef(const SymbolRef& ref);
inline constexpr SymbolRef EmptyRef{skNone, -1, 0, 0};

// One transform: name = response / source, or name = single reference (a
// transfer block; only loaded records have one). Source kind 60 is the
// response to the initial state.
struct TransformEntry {
    std::string name;
    SymbolRef source = EmptyRef;
    SymbolRef response = EmptyRef;
    SymbolRef single = EmptyRef;
    bool coef = false;
    // Stays with the record through every edit, so that the pages offering
    // the transform can tell a renamed one from a removed one.
    int id = -1;
};

// What a transform shows in the page's fields.
enum TransformKind : int { tkFromSource = 0, tkInitialState = 1 };
struct TransformFields {
    std::string name;
    std::string response;
    std::string source;
    int kind = tkFromSource;
    bool coef = false;
};

// The first failed check on OK: the message (its "{}" filled), the control
// that takes the focus; id 0 when every check passed.
struct TransformCheck {
    unsigned messageId = 0;
    std::string message;
    int control = 0;
};

// H -> H2, H1 -> H2, H19 -> H20, "" -> 2. The first character never
// counts as a digit of the number ("7" -> 71).
std::string NextTransformName(const std::string& text);

// What TRAN accepts as the output: nodes, the reference node and pins; an
// element's across variable unless the element is written in series; an
// element's through variable of a class Z element.
bool IsValidResponse(const CSystemInfo& system, const SymbolRef& ref);
// E., J. and BS. references, E and J elements, BS blocks.
bool IsValidImpulseSource(const CSystemInfo& system, const SymbolRef& ref);

class CTransformList {
public:
    // problem may be null (a page without a sheet); position is the sheet's
    // analysis position (-2 for a new semisymbolic group).
    CTransformList(const CProblemInfo* problem, int position);

    // The transforms of the TRAN before the analysis's RUN and the initial
    // states of its run block; the index of that TRAN, -1 when none. Without
    // one the list starts with one empty record.
    int Load();

    const std::vector<TransformEntry>& Transforms() const noexcept { return m_transforms; }
    std::size_t Size() const noexcept { return m_transforms.size(); }
    std::vector<InitialValueEntry>& InitialStates() noexcept { return m_initialStates; }
    const std::vector<InitialValueEntry>& InitialStates() const noexcept { return m_initialStates; }

    TransformFields FieldsOf(std::size_t index) const;
    // The fields written back into the record: an invalid identifier becomes
    // "?", a response or source that does not fit becomes empty.
    void Update(std::size_t index, const TransformFields& fields);
    // Appends a copy of the record (an empty one without) and returns the
    // new index.
    std::size_t AddCopyOf(std::optional<std::size_t> index);
    // The neighbour to select; nothing (and no change) with fewer than two.
    std::optional<std::size_t> Remove(std::size_t index);

    // Identifier, Response, Excitation, Coef.
    std::array<std::string, 4> RowTexts(std::size_t index) const;
    std::string InitialStatesText() const;

    bool IsNameUnique(const std::string& name) const;
    bool IsComplete(std::size_t index) const;
    // The incomplete transforms in order, the names counted once for all.
    std::vector<std::size_t> IncompleteTransforms() const;
    // The checks of the shown fields on OK, in order; a usable control is
    // one shown and enabled.
    TransformCheck CheckFields(const std::string& name, const std::string& response, bool responseUsable,
                               const std::string& source, bool sourceUsable) const;

    // What the writers read.
    OperatorFunctionsData ToData() const;

private:
    SymbolRef Resolve(const std::string& text) const;
    std::string NameOf(const SymbolRef& ref, const std::string& defaultText) const;
    // Names the TRAN commands before the nearest one define, upper-cased.
    const std::map<std::string, int>& EarlierNames() const;

    const CProblemInfo* m_problem;
    CSystemInfo* m_system;
    int m_position;
    std::vector<TransformEntry> m_transforms;
    int m_nextId = 0;
    std::vector<InitialValueEntry> m_initialStates;
    mutable std::optional<std::map<std::string, int>> m_earlierNames;
};

}  // namespace vexdesk
