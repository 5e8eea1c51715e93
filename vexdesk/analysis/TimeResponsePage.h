#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "vexdesk/analysis/AnalysisData.h"
#include "vexdesk/analysis/PageState.h"

// The logic of the time-domain responses page of the semisymbolic sheet: the
// responses of the TRA section and the time points of their evaluation. The
// page widget shows this state and hands the user's clicks and choices to
// its handlers.

namespace vexdesk {

// A response transform as the time and frequency pages offer it, named in
// the problem's system.
struct OfferedTransform {
    std::string name;
    SymbolRef response;        // the variable whose response is transformed
    std::string responseName;  // "?" when it cannot be named
    std::string sourceName;
    bool initialState = false;  // the response to the initial state
    int id = -1;  // the record's on the transforms page; -1 when not known
};

OfferedTransform OfferOperatorFunction(const OperatorFunctionRecord& function, const CSystemInfo& system);

// The transform of after that a name of before (the record of the id, when
// known) is now: a renamed transform under its new name, none for a removed
// one. A name before does not tell apart is looked up in after.
const OfferedTransform* FollowTransform(const std::string& name, int id, const std::vector<OfferedTransform>& before,
                                        const std::vector<OfferedTransform>& after);

// "FV = V.R2/E1"; "?" without a transform.
std::string TransferFunctionText(const OfferedTransform* transform);
// "H2 = V.out/INIT"; "?" without a transform.
std::string InitialStateTransformText(const OfferedTransform* transform);

// A value made from a text alone, as the pages make list items and values.
SourceValue MakeSourceValue(const std::string& text);
// into holds a value made from each value's text, its text those joined by ",".
void CopyValueTexts(const SourceValueList& values, SourceValueList& into);

// The TIME command's form: 0 no interval, 1 a user interval, 2 a list.
int GetTimeCode(int evaluationMode, int userRange);
void SetFromTimeCode(int code, int& evaluationMode, int& userRange);

// What a response prints as: "STEP.H1 + H2", "H1", "BT1.H", "?" ...
// system names the block of a BT prefix; without it the prefix is "?.".
std::string ResponseText(const TimeResponse& response, const CSystemInfo* system);

namespace timepage {
inline constexpr int ResponseVariableCombo = 1059;
inline constexpr int InitialStateCombo = 1060;
inline constexpr int TransferFunctionCombo = 1061;
inline constexpr int NumericalCheck = 1050;
inline constexpr int InitialStateCheck = 1051;
inline constexpr int TransferFunctionCheck = 1052;
inline constexpr int ImpulseRadio = 1228;
inline constexpr int StepRadio = 1229;
inline constexpr int ToLabel = 1385;
inline constexpr int PointsRadio = 1230;  // evaluationMode 0
inline constexpr int ListRadio = 1231;    // evaluationMode 1
inline constexpr int DeterminedRadio = 1232;  // userRange 0
inline constexpr int UserRangeRadio = 1233;   // userRange 1
inline constexpr int PointsLabel = 1352;
inline constexpr int PointsEdit = 1128;
inline constexpr int ListEdit = 1094;
inline constexpr int ListUnit = 1296;
inline constexpr int FromLabel = 1353;
inline constexpr int FromEdit = 1130;
inline constexpr int ToRangeLabel = 1354;
inline constexpr int ToEdit = 1131;
inline constexpr int ToUnit = 1295;
inline constexpr int ResponseList = 1195;
inline constexpr int NewButton = 1206;
inline constexpr int RemoveButton = 1240;
}  // namespace timepage

class CSemisymbTimeState {
public:
    // What started a write-back of the controls into the current response.
    enum class Cause { Show, User, Radio };

    CSemisymbTimeState();

    // The page's context: the problem (null for a page without a sheet) and
    // the sheet's analysis position (-2 for the semisymbolic group).
    void SetContext(const CProblemInfo* problem, int position);
    // The transforms of the response-transforms page, asked for on refresh.
    std::function<std::vector<OfferedTransform>()> pageTransforms;

    // Loads the page from the problem and fills its controls.
    void OnInitDialog();
    // The page turned current.
    void OnChildActivate() { RefreshTransforms(); }
    void RefreshTransforms();

    // Handlers.
    void OnResponseVariableChange();
    void OnResponseKindCheck();
    void UpdateCurrentResponse(Cause cause = Cause::User);
    void ShowCurrentResponse();
    void OnTreeSelChange(int controlId);
    void OnNewResponse();
    void OnRemoveResponse();
    void OnEvaluationModeChange();
    void OnRangeModeChange();

    // The radio groups into the fields and back (the exchange's radio part).
    void SaveRadios();
    void LoadRadios();

    const OfferedTransform* FindTransform(const std::string& name) const;
    // The writers' data; call SaveRadios first when the controls changed.
    TimeResponsesData Data() const;

    // Fields.
    int evaluationMode = 0;
    int userRange = 0;
    SourceValue from;
    SourceValue to;
    SourceValue points;
    SourceValueList list;
    std::vector<TimeResponse> responses;
    bool updating = false;
    std::vector<SymbolRef> responseVariables;
    std::map<SymbolRef, std::vector<OfferedTransform>> transferFunctions;
    std::map<SymbolRef, OfferedTransform> initialStateTransforms;

    // The response list: three columns per row, one row per response.
    std::vector<std::array<std::string, 3>> rows;
    int current = -1;
    CPageControls controls;

private:
    void SetResponseRow(int row);
    void SelectRow(int row, bool notify);
    // The id of the transform that the combo's chosen item offers; -1 when none.
    int ChosenTransformId(int combo) const;
    std::string Name(const SymbolRef& ref) const;

    const CProblemInfo* m_problem = nullptr;
    int m_position = -1;
    std::vector<OfferedTransform> m_pageTransforms;  // as last refreshed
    mutable OfferedTransform m_found;
};

}  // namespace vexdesk
