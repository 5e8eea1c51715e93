#pragma once

#include <functional>
#include <vector>

#include "language/ParseResults.h"

// The rules of the nonlinear analysis page without its window: which
// controls the mode enables and the checks of its values when it is left.

namespace vexdesk {

// Controls of the analysis page.
namespace nlctl {
inline constexpr int Transient = 1228;
inline constexpr int Static = 1229;
inline constexpr int Fourier = 1230;
inline constexpr int Equidistant = 1153;
inline constexpr int Hold = 1175;
inline constexpr int Sweeping = 1406;
inline constexpr int TimeFrom = 1130;
inline constexpr int TimeTo = 1131;
inline constexpr int SweptFrom = 1132;
inline constexpr int SweptTo = 1133;
inline constexpr int Points = 1128;
inline constexpr int Harmonics = 1103;
inline constexpr int Period = 1126;
inline constexpr int Parameter = 1124;
inline constexpr int Infinite = 1183;
inline constexpr int Samples = 1101;
// Labels that follow their fields.
inline constexpr int TimeFromLabel = 1341;
inline constexpr int TimeToLabel = 1342;
inline constexpr int TimeUnit = 1343;
inline constexpr int ParameterLabel = 1350;
inline constexpr int SweptFromLabel = 1355;
inline constexpr int SweptToLabel = 1356;
inline constexpr int PeriodLabel = 1345;
inline constexpr int PeriodUnit = 1346;
inline constexpr int HarmonicsLabel = 1347;
inline constexpr int SamplesLabel = 1348;
inline constexpr int AtLabel = 1351;
inline constexpr int PointsLabel = 1352;
}  // namespace nlctl

// The controls enabled by the mode (0 transient, 1 static, 2 Fourier) and
// the two boxes; every other control of the list below is disabled.
std::vector<int> EnabledNonlinearControls(int mode, bool sweeping, bool equidistant);
// Every control whose state EnabledNonlinearControls decides.
const std::vector<int>& SwitchedNonlinearControls();

// The values the page checks when it is left.
struct NonlinearPageValues {
    SourceValue timeFrom;
    SourceValue timeTo;
    SourceValue sweptFrom;
    SourceValue sweptTo;
    SourceValue points;
    SourceValue period;
    SourceValue harmonics;
    SourceValue samples;
};

// The first failing check among the usable controls, in order: the two
// ranges (3168), the points (3162), the period (3166), the harmonics (3165)
// and the samples (3167). Message 0 when all pass; focus is the control.
struct NonlinearCheck {
    unsigned message = 0;
    int focus = 0;
};
NonlinearCheck CheckNonlinearValues(const NonlinearPageValues& values, const std::function<bool(int id)>& usable);

}  // namespace vexdesk
