#pragma once

// The string-table texts that only the numerical frequency pages, the
// response-transforms page and the initial-state dialog use; the shared ones
// are in AnalysisStrings.h.

#include <string>

namespace vexdesk {

namespace analysisstr {
inline constexpr unsigned Response = 401;
inline constexpr unsigned TransformNameUsed = 3160;
inline constexpr unsigned InvalidTransformOutput = 3169;
inline constexpr unsigned InvalidTransformInput = 3170;
inline constexpr unsigned FrequencyPointsNegative = 3172;
inline constexpr unsigned LinearLowerLimitNegative = 3173;
inline constexpr unsigned LogarithmicLowerLimitNotPositive = 3176;
inline constexpr unsigned Coef = 3181;
inline constexpr unsigned Identifier = 3186;
inline constexpr unsigned Yes = 3228;
}  // namespace analysisstr

// The registered text of the id, these and the shared ones.
std::string AcTransformString(unsigned id);

}  // namespace vexdesk
