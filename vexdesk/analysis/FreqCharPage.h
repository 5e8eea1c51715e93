#pragma once

#include <functional>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "utils/StringHashMap.h"
#include "vexdesk/analysis/AnalysisData.h"
#include "vexdesk/analysis/PageState.h"
#include "vexdesk/analysis/TimeResponsePage.h"

// The logic of the frequency-characteristics page of the semisymbolic sheet:
// which transfer functions the FRE section evaluates, in which forms and at
// which frequencies.

namespace vexdesk {

// mode (0 range, 1 list), userRange and scale (0 linear, 1 logarithmic) from
// a FREQ command's form code; other codes change nothing.
void SetFromFreqCode(int code, int& mode, int& userRange, int& scale);

// The form bit of an operator-function reference in a FRE PRINT: 0-7 for
// MOD ... SLO; the plain and STEP kinds give bits 30 and 31, which nothing
// shows or prints.
int FormBitOf(int kind);

namespace freqpage {
inline constexpr int FirstFormCheck = 1039;  // bit i: 1039 + i
inline constexpr int LastFormCheck = 1046;
inline constexpr int FormCount = 8;
inline constexpr int ListEdit = 1094;
inline constexpr int ListUnit = 1296;
inline constexpr int PointsEdit = 1128;
inline constexpr int FromEdit = 1130;
inline constexpr int ToEdit = 1131;
inline constexpr int PointsRadio = 1228;  // mode 0
inline constexpr int ListRadio = 1229;    // mode 1
inline constexpr int DeterminedRadio = 1230;  // userRange 0
inline constexpr int UserRangeRadio = 1231;   // userRange 1
inline constexpr int LinearRadio = 1232;      // scale 0
inline constexpr int LogarithmicRadio = 1233;  // scale 1
inline constexpr int ScaleLabel = 1352;
inline constexpr int PointsLabel = 1360;
inline constexpr int FromLabel = 1353;
inline constexpr int ToLabel = 1354;
inline constexpr int ToUnit = 1295;
inline constexpr int FunctionList = 1188;
}  // namespace freqpage

class CSemisymbFreqState {
public:
    CSemisymbFreqState();

    void SetContext(const CProblemInfo* problem, int position);
    std::function<std::vector<OfferedTransform>()> pageTransforms;

    void OnInitDialog();
    void OnChildActivate() { RefreshTransferFunctions(); }
    void RefreshTransferFunctions();
    void SelectRow(int row, bool notify);
    void OnTreeSelChange();
    void OnFormCheck();
    void OnEvaluationModeChange();
    void OnRangeModeChange();
    void EnableFormChecks(bool enable);

    void SaveRadios();
    void LoadRadios();
    // The writers' data: every field, the rows and a copy of forms.
    void FillData(FrequencyCharacteristicsData& data) const;

    int MaskOf(const std::string& name) const;

    // Fields.
    SourceValueList list;
    SourceValue points;
    SourceValue from;
    SourceValue to;
    int mode = 0;
    int userRange = 0;
    int scale = 1;
    utils::StringHashMap<int> forms;

    // The transfer-function list: names and marker images (0 marked, -1 not).
    std::vector<std::string> rows;
    std::vector<int> images;
    int current = -1;
    CPageControls controls;

private:
    void AddRow(const std::string& name);

    const CProblemInfo* m_problem = nullptr;
    int m_position = -1;
    std::vector<OfferedTransform> m_pageTransforms;  // as last refreshed
};

}  // namespace vexdesk
