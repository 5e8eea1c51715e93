/*
 * Runs the time-domain page as a thin layer over m_state. Clicks, combo choices, push buttons and
 * row changes end in Act, which reads the checks, calls one state handler and shows the state
 * again. Act does not read combos or the list, so their handlers store the new index in the state
 * beforehand. Number fields pass through DoDataExchange instead. The constructor connects buttons
 * and combos, while the list is created and connected in OnInitDialog, after which the state is
 * initialised and shown.
 */
#include "vexdesk/analysis/SemisymbTimePage.h"

#include <QAbstractButton>
#include <QComboBox>

#include "vexdesk/analysis/PageControls.h"
#include "vexdesk/analysis/PageStateView.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;

platform::DialogTemplate TimeTemplate()
{
    using namespace timepage;
    return {376,
            "Time-Domain Responses",
            {
                {-1, ControlKind::Label, "List of time-domain responses", 5, 5, 150, 10},
                {ResponseList, ControlKind::Placeholder, "", 5, 17, 310, 70},
                {NewButton, ControlKind::Button, "&New Response", 5, 91, 70, 14},
                {RemoveButton, ControlKind::Button, "&Remove", 80, 91, 50, 14},
                {-1, ControlKind::Label, "Response variable:", 5, 111, 90, 10},
                {ResponseVariableCombo, ControlKind::DropDownList, "", 100, 110, 120, 12},
                {TransferFunctionCheck, ControlKind::CheckBox, "Response of transfer function", 5, 127, 120, 10},
                {TransferFunctionCombo, ControlKind::DropDownList, "", 130, 126, 120, 12},
                {ToLabel, ControlKind::Label, "to", 20, 142, 15, 10},
                {ImpulseRadio, ControlKind::RadioButton, "unit impulse", 40, 142, 70, 10, true},
                {StepRadio, ControlKind::RadioButton, "unit step", 115, 142, 70, 10},
                {InitialStateCheck, ControlKind::CheckBox, "Transform of response to initial state", 5, 157, 140,
                 10, true},
                {InitialStateCombo, ControlKind::DropDownList, "", 150, 156, 120, 12},
                {NumericalCheck, ControlKind::CheckBox, "Numerical form of results", 5, 173, 120, 10},
                {PointsRadio, ControlKind::RadioButton, "Evaluation at:", 5, 191, 60, 10, true},
                {PointsEdit, ControlKind::Edit, "", 70, 190, 40, 12},
                {PointsLabel, ControlKind::Label, "equidistant points within the time interval", 115, 191, 170, 10},
                {DeterminedRadio, ControlKind::RadioButton, "determined by Morvex", 20, 206, 100, 10, true},
                {UserRangeRadio, ControlKind::RadioButton, "user-defined", 20, 221, 60, 10},
                {FromLabel, ControlKind::Label, "from:", 85, 221, 20, 10},
                {FromEdit, ControlKind::Edit, "", 110, 220, 50, 12},
                {ToRangeLabel, ControlKind::Label, "&to:", 165, 221, 15, 10},
                {ToEdit, ControlKind::Edit, "", 185, 220, 50, 12},
                {ToUnit, ControlKind::Label, "[s]", 240, 221, 15, 10},
                {ListRadio, ControlKind::RadioButton, "Evaluation at individual points (comma separated)", 5, 239,
                 200, 10, true},
                {ListEdit, ControlKind::Edit, "", 20, 253, 215, 12},
                {ListUnit, ControlKind::Label, "[s]", 240, 254, 15, 10},
            }};
}

}  // namespace

CSemisymbTimePage::CSemisymbTimePage(CAnalysisSheet* sheet) : CAnalysisPage(TimeTemplate(), sheet)
{
    using namespace timepage;
    // Impulse or step, points or list, and determined or user-defined range are separate pairs; a
    // click in one must not clear another.
    GroupFormRadios(*this, this, {ImpulseRadio, StepRadio});
    GroupFormRadios(*this, this, {PointsRadio, ListRadio});
    GroupFormRadios(*this, this, {DeterminedRadio, UserRangeRadio});
    // Without a sheet the state gets a null problem and position 0.
    m_state.SetContext(sheet ? sheet->GetProblemInfo() : nullptr, sheet ? sheet->GetPosition() : 0);
    // Clicks and choices come from the user only: clicked and activated.
    auto onClick = [this](int id, std::function<void()> handler) {
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(button, &QAbstractButton::clicked, this, [this, handler] { Act(handler); });
    };
    for (int id : {ImpulseRadio, StepRadio})
        onClick(id, [this] { m_state.UpdateCurrentResponse(CSemisymbTimeState::Cause::Radio); });
    // The three kind checks share one handler, which gets no id; it has to work from the checks
    // that Act has read.
    for (int id : {NumericalCheck, InitialStateCheck, TransferFunctionCheck})
        onClick(id, [this] { m_state.OnResponseKindCheck(); });
    for (int id : {PointsRadio, ListRadio})
        onClick(id, [this] { m_state.OnEvaluationModeChange(); });
    for (int id : {DeterminedRadio, UserRangeRadio})
        onClick(id, [this] { m_state.OnRangeModeChange(); });
    // The activated signal also fires when the user picks the item already selected, but not on
    // setCurrentIndex, so showing the state does not come back here.
    for (int id : {ResponseVariableCombo, InitialStateCombo, TransferFunctionCombo})
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id)))
            connect(combo, &QComboBox::activated, this, [this, id](int index) {
                // Stored before Act, which reads buttons alone. If the state still held 0 after
                // the user chose item 2, ShowCombo would set the box back to 0.
                m_state.controls.Combo(id).selection = index;
                Act([this, id] {
                    if (id == ResponseVariableCombo)
                        m_state.OnResponseVariableChange();
                    else
                        m_state.UpdateCurrentResponse();
                });
            });
}

void CSemisymbTimePage::SetTransformSource(std::function<std::vector<OfferedTransform>()> source)
{
    m_state.pageTransforms = std::move(source);
}

bool CSemisymbTimePage::OnInitDialog()
{
    using namespace timepage;
    const bool result = CAnalysisPage::OnInitDialog();
    m_list = MakeFormTree(*this, this, ResponseList, TLS_HEADER,
                          "Layout\\HeaderTabs\\SemisymbolicLinearDlg\\TimecharPage");
    m_list->AddColumnRelative("Response transform", 0.4);
    m_list->AddColumnRelative("Semisymbolic form", 0.3);
    m_list->AddColumnRelative("Numerical form", 0);
    connect(m_list, &CTreeListCtrl::selChange, this, [this](int, CTreeListItem* row) {
        // A null row gives -1 and is ignored, so clearing the selection leaves the state's current
        // row alone.
        const int index = row ? m_list->Model().GetItemIndex(row) : -1;
        if (index < 0)
            return;
        // Set before the handler, which is passed only the list's id, and before ShowState, which
        // selects the row at m_state.current.
        m_state.current = index;
        Act([this] { m_state.OnTreeSelChange(ResponseList); });
    });
    // The list is there by now, so this ShowState fills the rows too. The tab handler comes last
    // and finds the state initialised.
    m_state.OnInitDialog();
    UpdateData(false);
    ShowState();
    OnPageTurnedCurrent(*this, [this] { OnChildActivate(); });
    return result;
}

void CSemisymbTimePage::OnChildActivate()
{
    Act([this] { m_state.OnChildActivate(); });
}

void CSemisymbTimePage::OnButton(int id)
{
    using namespace timepage;
    // Any other id does nothing here.
    if (id == NewButton)
        Act([this] { m_state.OnNewResponse(); });
    else if (id == RemoveButton)
        Act([this] { m_state.OnRemoveResponse(); });
}

// Checks are read before the handler so that it works on what the user has just clicked, and
// ShowState follows to bring changed enabled flags or rows to the screen.
void CSemisymbTimePage::Act(const std::function<void()>& handler)
{
    ReadPageButtons(*this, m_state.controls);
    handler();
    ShowState();
}

void CSemisymbTimePage::ShowState()
{
    ShowPageControls(*this, m_state.controls);
    if (!m_list)
        return;
    // Copies each state row's cells into a vector of column texts. The empty image list makes
    // ShowTreeRows give each row image -1.
    std::vector<std::vector<std::string>> rows;
    rows.reserve(m_state.rows.size());
    for (const auto& row : m_state.rows)
        rows.emplace_back(row.begin(), row.end());
    ShowTreeRows(*m_list, rows, {}, m_state.current);
}

void CSemisymbTimePage::DoDataExchange(platform::CDataExchange& dx)
{
    using namespace timepage;
    CAnalysisPage::DoDataExchange(dx);
    // One call serves both directions: a save reads the buttons and then runs SaveRadios, a load
    // runs LoadRadios and then shows the controls.
    ExchangeRadios(dx, *this, m_state);
    DDX_Value(dx, FromEdit, m_state.from);
    DDX_Value(dx, ToEdit, m_state.to);
    DDX_Integer(dx, PointsEdit, m_state.points);
    DDX_NumberList(dx, ListEdit, m_state.list);
}

}  // namespace vexdesk
