#pragma once

// The string-table texts of the analysis set-up: sheet captions, page
// messages, column titles and tree headings; registered once, on first use.

#include <string>

namespace vexdesk {

namespace analysisstr {
inline constexpr unsigned Submodels = 397;
inline constexpr unsigned AcCaption = 3150;
inline constexpr unsigned NonlinearCaption = 3151;
inline constexpr unsigned SemisymbolicCaption = 3153;
inline constexpr unsigned TooFewPoints = 3162;
inline constexpr unsigned NoHarmonics = 3165;
inline constexpr unsigned NoPeriod = 3166;
inline constexpr unsigned TooFewSamples = 3167;
inline constexpr unsigned RangeOrder = 3168;
inline constexpr unsigned SyntaxErrors = 3177;
inline constexpr unsigned Default = 3183;
inline constexpr unsigned Description = 3184;
inline constexpr unsigned Parameter = 3195;
inline constexpr unsigned Type = 3201;
inline constexpr unsigned Value = 3202;
inline constexpr unsigned AnalysisNumber = 3204;
inline constexpr unsigned ElementAcross = 3207;
inline constexpr unsigned ElementParameters = 3209;
inline constexpr unsigned ElementThrough = 3210;
inline constexpr unsigned NodesBranches = 3213;
inline constexpr unsigned ExternalParameters = 3214;
inline constexpr unsigned SolvedVariables = 3218;
inline constexpr unsigned OperatingPoint = 3221;
inline constexpr unsigned EvaluatedVariables = 3223;
inline constexpr unsigned Events = 3265;
inline constexpr unsigned Variable = 3286;
}  // namespace analysisstr

void RegisterAnalysisStrings();
// The registered text of the id.
std::string AnalysisString(unsigned id);

}  // namespace vexdesk
