#pragma once

// The string-table texts of the numerical frequency sheet, the response
// transforms page and the initial-state dialog; registered once, on first use.

namespace vexdesk {

namespace acstr {
inline constexpr unsigned Submodels = 397;
inline constexpr unsigned Response = 401;
inline constexpr unsigned NumericalFrequencyAnalysis = 3150;
inline constexpr unsigned SemisymbolicAnalysis = 3153;
inline constexpr unsigned Coef = 3181;
inline constexpr unsigned Description = 3184;
inline constexpr unsigned Identifier = 3186;
inline constexpr unsigned Value = 3202;
inline constexpr unsigned ElementAcrossVariables = 3207;
inline constexpr unsigned ElementThroughVariables = 3210;
inline constexpr unsigned SolvedVariables = 3218;
inline constexpr unsigned Yes = 3228;
inline constexpr unsigned Variable = 3286;
}  // namespace acstr

void RegisterAcTransformStrings();

}  // namespace vexdesk
