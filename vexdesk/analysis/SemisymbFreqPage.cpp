/*
 * Connects the frequency page's widgets to m_state, whose handlers decide what a click means. A
 * click or a row choice goes through Act: the buttons are read into the state, a state handler
 * runs, and ShowState writes the result back to controls and list. Edit fields take another path,
 * DoDataExchange, in both directions. The constructor wires the buttons, but the list exists only
 * after OnInitDialog, so ShowState has to cope with a null m_list before that.
 */
#include "vexdesk/analysis/SemisymbFreqPage.h"

#include <QAbstractButton>

#include "vexdesk/analysis/PageControls.h"
#include "vexdesk/analysis/PageStateView.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;

platform::DialogTemplate FreqTemplate()
{
    using namespace freqpage;
    return {373,
            "Frequency Characteristics",
            {
                {-1, ControlKind::Label, "Select a transfer &function", 5, 5, 120, 10},
                {FunctionList, ControlKind::Placeholder, "", 5, 17, 310, 80},
                {1039, ControlKind::CheckBox, "&Magnitude", 5, 101, 75, 10, true},
                {1040, ControlKind::CheckBox, "Magnitude in d&B", 85, 101, 75, 10},
                {1041, ControlKind::CheckBox, "Phase in r&adians", 165, 101, 75, 10},
                {1042, ControlKind::CheckBox, "&Phase in degrees", 245, 101, 75, 10},
                {1043, ControlKind::CheckBox, "&Real part", 5, 114, 75, 10},
                {1044, ControlKind::CheckBox, "&Imaginary part", 85, 114, 75, 10},
                {1045, ControlKind::CheckBox, "&Group delay", 165, 114, 75, 10},
                {1046, ControlKind::CheckBox, "Magnitude &slope", 245, 114, 75, 10},
                {PointsRadio, ControlKind::RadioButton, "Evaluation at:", 5, 136, 60, 10, true},
                {PointsEdit, ControlKind::Edit, "", 70, 135, 40, 12},
                {PointsLabel, ControlKind::Label, "equidistant points within the frequency range", 115, 136, 180, 10},
                {DeterminedRadio, ControlKind::RadioButton, "determined by Morvex", 20, 151, 100, 10, true},
                {UserRangeRadio, ControlKind::RadioButton, "user-defined", 20, 166, 60, 10},
                {FromLabel, ControlKind::Label, "from:", 85, 166, 20, 10},
                {FromEdit, ControlKind::Edit, "", 110, 165, 50, 12},
                {ToLabel, ControlKind::Label, "&to:", 165, 166, 15, 10},
                {ToEdit, ControlKind::Edit, "", 185, 165, 50, 12},
                {ToUnit, ControlKind::Label, "[Hz]", 240, 166, 20, 10},
                {ScaleLabel, ControlKind::Label, "Scale:", 20, 181, 30, 10},
                {LinearRadio, ControlKind::RadioButton, "linear", 55, 181, 50, 10, true},
                {LogarithmicRadio, ControlKind::RadioButton, "logarithmic", 110, 181, 60, 10},
                {ListRadio, ControlKind::RadioButton, "Evaluation at individual points (comma separated)", 5, 199,
                 200, 10, true},
                {ListEdit, ControlKind::Edit, "", 20, 213, 215, 12},
                {ListUnit, ControlKind::Label, "[Hz]", 240, 214, 20, 10},
            }};
}

}  // namespace

CSemisymbFreqPage::CSemisymbFreqPage(CAnalysisSheet* sheet) : CAnalysisPage(FreqTemplate(), sheet)
{
    using namespace freqpage;
    // Three separate groups, because evaluation mode, range source and scale are independent
    // choices: picking logarithmic must leave the evaluation mode as it is.
    GroupFormRadios(*this, this, {PointsRadio, ListRadio});
    GroupFormRadios(*this, this, {DeterminedRadio, UserRangeRadio});
    GroupFormRadios(*this, this, {LinearRadio, LogarithmicRadio});
    m_state.SetContext(sheet ? sheet->GetProblemInfo() : nullptr, sheet ? sheet->GetPosition() : 0);
    // Uses clicked, which setChecked does not emit, so showing the state does not start a handler
    // again. An id that has no button is skipped.
    auto onClick = [this](int id, std::function<void()> handler) {
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(button, &QAbstractButton::clicked, this, [this, handler] { Act(handler); });
    };
    for (int id = FirstFormCheck; id <= LastFormCheck; ++id)
        onClick(id, [this] { m_state.OnFormCheck(); });
    for (int id : {PointsRadio, ListRadio})
        onClick(id, [this] { m_state.OnEvaluationModeChange(); });
    // The two scale radios have no handler; their checks reach the state with the next Act or
    // save.
    for (int id : {DeterminedRadio, UserRangeRadio})
        onClick(id, [this] { m_state.OnRangeModeChange(); });
}

void CSemisymbFreqPage::SetTransformSource(std::function<std::vector<OfferedTransform>()> source)
{
    m_state.pageTransforms = std::move(source);
}

bool CSemisymbFreqPage::OnInitDialog()
{
    using namespace freqpage;
    const bool result = CAnalysisPage::OnInitDialog();
    m_list = MakeFormTree(*this, this, FunctionList, 0, "");
    m_list->AddColumnRelative("", 0);
    m_list->Model().SetItemImages(true);
    connect(m_list, &CTreeListCtrl::selChange, this, [this](int, CTreeListItem* row) {
        // Losing the selection gives a null row and index -1; the state then keeps its current
        // row.
        const int index = row ? m_list->Model().GetItemIndex(row) : -1;
        if (index < 0)
            return;
        Act([this, index] { m_state.SelectRow(index, true); });
    });
    // The state is set up first, then the load pass fills the fields from it, and ShowState adds
    // the rows. The tab handler is connected last, so it meets a page that is ready.
    m_state.OnInitDialog();
    UpdateData(false);
    ShowState();
    OnPageTurnedCurrent(*this, [this] { OnChildActivate(); });
    return result;
}

void CSemisymbFreqPage::OnChildActivate()
{
    Act([this] { m_state.OnChildActivate(); });
}

// The order matters: read first, so that the handler sees the check the user has just changed;
// otherwise ShowState would put the old check back.
void CSemisymbFreqPage::Act(const std::function<void()>& handler)
{
    ReadPageButtons(*this, m_state.controls);
    handler();
    ShowState();
}

void CSemisymbFreqPage::ShowState()
{
    ShowPageControls(*this, m_state.controls);
    if (!m_list)
        return;
    // Each name becomes a row of one column; images go along by the same index, and a row beyond
    // their end gets -1.
    std::vector<std::vector<std::string>> rows;
    rows.reserve(m_state.rows.size());
    for (const std::string& name : m_state.rows)
        rows.push_back({name});
    ShowTreeRows(*m_list, rows, m_state.images, m_state.current);
}

void CSemisymbFreqPage::DoDataExchange(platform::CDataExchange& dx)
{
    using namespace freqpage;
    CAnalysisPage::DoDataExchange(dx);
    // The radios go first, so a save has them in the state before the fields are read. The four
    // fields are exchanged whichever radio is checked.
    ExchangeRadios(dx, *this, m_state);
    DDX_NumberList(dx, ListEdit, m_state.list);
    DDX_Integer(dx, PointsEdit, m_state.points);
    DDX_Value(dx, FromEdit, m_state.from);
    DDX_Value(dx, ToEdit, m_state.to);
}

}  // namespace vexdesk
