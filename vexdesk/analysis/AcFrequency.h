#pragma once

#include <functional>
#include <string>

#include "language/ParseResults.h"
#include "vexdesk/analysis/AnalysisData.h"
#include "vexdesk/analysis/OutputSelection.h"

// The numerical frequency analysis without a window: what its two pages load
// from the parsed problem, the rows of the desired-variables tree and the
// checks of the frequency page on OK.

namespace vexdesk {

class CTreeListItem;
class CTreeListModel;

// Control ids of the frequency page.
namespace acctl {
inline constexpr int Range = 1228;
inline constexpr int List = 1229;
inline constexpr int Logarithmic = 1230;
inline constexpr int Linear = 1231;
inline constexpr int Points = 1128;
inline constexpr int From = 1130;
inline constexpr int To = 1131;
inline constexpr int PointList = 1094;
}  // namespace acctl

// The frequency page's fields, with their defaults.
struct AcScaleFields {
    int mode = 0;  // 0 range, 1 list of points
    SourceValue points;
    SourceValue to;
    SourceValueList list;
    SourceValue from;
    int linear = 0;

    AcScaleFields();
    AcScaleFields(const AcScaleFields& other);
    AcScaleFields& operator=(const AcScaleFields& other);
};

// The FREQ and PRINT before the analysis position, in its section.
void LoadAcScale(const CProblemInfo& problem, int position, AcScaleFields& fields);
// The variables the PRINT before the position names, when the position lies
// in an AC section.
OutputSelection LoadAcSelection(const CProblemInfo& problem, int position);

// The first failed check on saving: the message id and its control; 0 when
// every check passed. usable(id): the control exists, is shown and enabled.
struct AcScaleCheck {
    unsigned messageId = 0;
    int control = 0;
};
AcScaleCheck CheckAcScale(const AcScaleFields& fields, const std::function<bool(int)>& usable);

AcScaleData ToAcScaleData(const AcScaleFields& fields);

// The desired-variables tree of the system under parent: solved variables,
// element across variables (not of an element written in series unless it
// is of class Y), element through variables (class Z), and the submodel
// instances as nodes; each leaf owns its SymbolRef in the base kind and
// shows the marker image when the selection names it.
void FillAcOutputTree(CTreeListModel& tree, const CSystemInfo& top, const OutputSelection& selection);

}  // namespace vexdesk
