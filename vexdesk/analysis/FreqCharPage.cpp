/*
 * Holds the state behind a page that picks transfer functions, their output forms and the
 * frequencies to evaluate. OnInitDialog fills the fields from the problem's commands, so
 * SetContext has to come first. The event handlers then move choices between the controls and the
 * fields, and FillData hands everything to the command writers. The forms map, keyed by transform
 * name, is the shared centre: row images and form check boxes are derived from it. At position -2,
 * a new group, the rows follow the pageTransforms callback, and CarryForms keeps the chosen forms
 * attached to transforms that are renamed there.
 */
#include "vexdesk/analysis/FreqCharPage.h"

#include <algorithm>

#include "language/SectionCommands.h"
#include "utils/StringUtils.h"

namespace vexdesk {

namespace {

// The forms chosen for a transform renamed between before and after move to
// its new name; a name that after still offers keeps its own.
void CarryForms(utils::StringHashMap<int>& forms, const std::vector<OfferedTransform>& before,
                const std::vector<OfferedTransform>& after)
{
    // A rename still to be applied. It carries its own copy of the mask, because the entry it came
    // from may be removed or overwritten before the mask is stored again.
    struct Move {
        std::string from, to;
        int mask;
    };
    std::vector<Move> moves;
    for (const OfferedTransform& transform : before) {
        const int slot = forms.Find(transform.name);
        if (slot < 0)
            continue;
        // When no successor is found, no move is made and the forms stay under the old name, so a
        // transform offered later under that name picks them up again.
        const OfferedTransform* now = FollowTransform(transform.name, transform.id, before, after);
        if (now && !utils::EqualsNoCase(now->name, transform.name))
            moves.push_back({transform.name, now->name, forms.GetValue(slot)});
    }
    const auto offered = [&after](const std::string& name) {
        return std::any_of(after.begin(), after.end(),
                           [&name](const OfferedTransform& transform) { return utils::EqualsNoCase(transform.name, name); });
    };
    // All taken before any is stored: two transforms may swap their names.
    for (const Move& move : moves)
        if (!offered(move.from))
            forms.Remove(move.from);
    // If A with mask 1 and B with mask 4 swap names, the moves are A to B with 1 and B to A with
    // 4. Both names are still offered, so neither is removed, and the inserts leave A with 4 and B
    // with 1.
    for (const Move& move : moves)
        forms.Insert(move.to, move.mask);
}

}  // namespace

void SetFromFreqCode(int code, int& mode, int& userRange, int& scale)
{
    // Each known code sets all three values, so nothing from an earlier FREQ shows through:
    // fmLinRange gives 0, 1, 0 and fmList gives 1, 1, 1.
    switch (code) {
    case fmNone: mode = 0; userRange = 0; scale = 1; break;
    case fmLin: mode = 0; userRange = 0; scale = 0; break;
    case fmRange: mode = 0; userRange = 1; scale = 1; break;
    case fmLinRange: mode = 0; userRange = 1; scale = 0; break;
    case fmList: mode = 1; userRange = 1; scale = 1; break;
    default: break;
    }
}

int FormBitOf(int kind)
{
    // The mask wraps kinds just below skOperatorFunctionMod to the top bits: -1 & 31 is 31 and -2
    // & 31 is 30. The result is therefore a valid shift count for any kind.
    return (kind - skOperatorFunctionMod) & 31;
}

CSemisymbFreqState::CSemisymbFreqState()
{
    // The text and the parsed items must describe the same list, so the default is entered in
    // both.
    list.text = "1";
    list.items.push_back(new SourceValue(MakeSourceValue("1")));
    points.value = 501;
    from.text = "1E-1";
    to.text = "1E1";
}

void CSemisymbFreqState::SetContext(const CProblemInfo* problem, int position)
{
    // The problem is not copied, so it has to outlive the use OnInitDialog makes of it.
    m_problem = problem;
    m_position = position;
}

int CSemisymbFreqState::MaskOf(const std::string& name) const
{
    const int slot = forms.Find(name);
    // A name without an entry has no forms chosen, which reads as mask 0.
    return slot < 0 ? 0 : forms.GetValue(slot);
}

void CSemisymbFreqState::AddRow(const std::string& name)
{
    rows.push_back(name);
    // The image is looked up at this moment, so forms must be complete before rows are added. Both
    // vectors grow together and share their index.
    images.push_back(forms.Find(name) >= 0 ? 0 : -1);
}

void CSemisymbFreqState::SaveRadios()
{
    using namespace freqpage;
    // With no button of a pair checked, these fall back to the point range, the determined range
    // and the logarithmic scale.
    mode = controls.IsChecked(ListRadio) ? 1 : 0;
    userRange = controls.IsChecked(UserRangeRadio) ? 1 : 0;
    scale = controls.IsChecked(LinearRadio) ? 0 : 1;
}

void CSemisymbFreqState::LoadRadios()
{
    using namespace freqpage;
    controls.CheckRadio(PointsRadio, ListRadio, mode == 1 ? ListRadio : PointsRadio);
    controls.CheckRadio(DeterminedRadio, UserRangeRadio, userRange != 0 ? UserRangeRadio : DeterminedRadio);
    controls.CheckRadio(LinearRadio, LogarithmicRadio, scale == 0 ? LinearRadio : LogarithmicRadio);
}

void CSemisymbFreqState::OnInitDialog()
{
    // Without a problem there is nothing to load, and the page shows the constructor's defaults.
    if (!m_problem) {
        LoadRadios();
        OnEvaluationModeChange();
        return;
    }
    const CProblemInfo& problem = *m_problem;
    const CSystemInfo& system = *problem.system;
    // A new group has no position of its own and borrows the settings of the section's single run,
    // if one is found; p = -1 skips all loading from commands.
    int p = m_position == -2 ? problem.FindSingleRunOfSection(ckSectionFre) : m_position;
    if (p != -1) {
        const int freq = problem.FindPreviousCommand(p, ckFreq, 1);
        if (freq >= 0) {
            const auto& command = static_cast<const CListCommand&>(*problem.commands[freq]);
            SetFromFreqCode(command.mode, mode, userRange, scale);
            // The limits are copied only when the command states its own range; otherwise the
            // default limits stay in the fields for a later switch to a user range.
            if (mode == 0 && userRange == 1) {
                from.text = command.from.text;
                to.text = command.to.text;
            } else if (mode == 1) {
                CopyValueTexts(command.values, list);
            }
        }
        const int print = problem.FindPreviousCommand(p, ckPrint, 1);
        if (print >= 0) {
            const auto& command = static_cast<const CPrintCommand&>(*problem.commands[print]);
            if (command.pointCount.value != UnsetValue)
                points.value = command.pointCount.value;
            // The point count above is taken from whichever PRINT was found, but the variables
            // count as forms only when that PRINT belongs to a FRE section.
            if (problem.GetSectionKindAt(print) == ckSectionFre)
                for (const PositionedRef& variable : command.variables) {
                    if (variable.ref.kind == skNone || variable.ref.kind == skAmbiguous)
                        continue;
                    const OperatorFunctionRecord* function = system.GetOperatorFunction(variable.ref);
                    if (!function)
                        continue;
                    // A function printed in several forms collects its bits in one entry: bits 0
                    // and 2 together give mask 5.
                    const int bit = 1 << FormBitOf(variable.ref.kind);
                    const int slot = forms.Find(function->name);
                    if (slot >= 0)
                        forms.GetValue(slot) |= bit;
                    else
                        forms.Insert(function->name, bit);
                }
        }
        // For an existing position the rows come from the TRAN commands ahead of it. This runs
        // after the forms are loaded, because AddRow marks a row by looking them up.
        if (m_position != -2)
            for (int i = 0; i < p && i < problem.GetCommandCount(); ++i) {
                if (problem.commands[i]->kind != ckTran)
                    continue;
                for (const SymbolRef& ref : static_cast<const CTranCommand&>(*problem.commands[i]).functions) {
                    const OperatorFunctionRecord* function = system.GetOperatorFunction(ref);
                    if (function && function->input.kind != skInputInit)
                        AddRow(function->name);
                }
            }
    }
    // A new group lists the transforms of the response-transforms page as
    // soon as it loads, so OK without a visit keeps what the section prints.
    if (m_position == -2)
        RefreshTransferFunctions();
    if (!rows.empty())
        SelectRow(0, true);
    else
        EnableFormChecks(false);
    // The enabling code reads the radio buttons rather than the fields, so the buttons have to be
    // set first.
    LoadRadios();
    OnEvaluationModeChange();
}

void CSemisymbFreqState::RefreshTransferFunctions()
{
    if (m_position != -2)
        return;
    // The selected name is copied out now, because the rows are rebuilt below and the index may
    // then mean another transform.
    std::string remembered = current >= 0 && current < static_cast<int>(rows.size()) ? rows[current] : "";
    const std::vector<OfferedTransform> before = std::move(m_pageTransforms);
    m_pageTransforms = pageTransforms ? pageTransforms() : std::vector<OfferedTransform>();
    // A transform renamed on the transforms page keeps its row and its forms.
    if (!remembered.empty()) {
        const OfferedTransform* now = FollowTransform(remembered, -1, before, m_pageTransforms);
        remembered = now ? now->name : std::string();
    }
    // The masks must sit under the new names before AddRow looks them up, or a renamed transform
    // would lose its mark.
    CarryForms(forms, before, m_pageTransforms);
    rows.clear();
    images.clear();
    current = -1;
    int kept = -1;
    for (const OfferedTransform& transform : m_pageTransforms) {
        if (transform.initialState)
            continue;
        AddRow(transform.name);
        if (!remembered.empty() && transform.name == remembered)
            kept = static_cast<int>(rows.size()) - 1;
    }
    // If the selected transform is gone, no row is current and the check boxes are disabled, so a
    // click cannot change another transform's forms.
    if (kept >= 0)
        SelectRow(kept, true);
    else
        EnableFormChecks(false);
}

void CSemisymbFreqState::SelectRow(int row, bool notify)
{
    current = row;
    // Without notify the check boxes keep showing the previous row's forms.
    if (notify)
        OnTreeSelChange();
}

void CSemisymbFreqState::OnTreeSelChange()
{
    using namespace freqpage;
    if (current < 0 || current >= static_cast<int>(rows.size()))
        return;
    EnableFormChecks(true);
    const int mask = MaskOf(rows[current]);
    // Mask 5, for instance, checks boxes 1039 and 1041 and clears the other six.
    for (int i = 0; i < FormCount; ++i)
        controls.Check(FirstFormCheck + i, (mask >> i) & 1);
}

void CSemisymbFreqState::OnFormCheck()
{
    using namespace freqpage;
    if (current < 0 || current >= static_cast<int>(rows.size()))
        return;
    // The mask is rebuilt from the eight boxes alone, so the first click on a row drops any loaded
    // bit 30 or 31.
    int mask = 0;
    for (int i = 0; i < FormCount; ++i)
        if (controls.IsChecked(FirstFormCheck + i))
            mask |= 1 << i;
    images[current] = mask != 0 ? 0 : -1;
    const std::string& name = rows[current];
    // A cleared mask removes the entry instead of storing 0, since AddRow treats any entry as a
    // marked row.
    if (mask != 0)
        forms.Insert(name, mask);
    else
        forms.Remove(name);
}

void CSemisymbFreqState::OnEvaluationModeChange()
{
    using namespace freqpage;
    const bool points = controls.IsChecked(PointsRadio);
    const bool list = controls.IsChecked(ListRadio);
    controls.Enable({DeterminedRadio, UserRangeRadio, LinearRadio, LogarithmicRadio, ScaleLabel, PointsLabel,
                     PointsEdit},
                    points);
    controls.Enable({ListEdit, ListUnit}, list);
    // The range fields depend on both the mode and the range buttons, so they are settled again
    // after each mode change.
    OnRangeModeChange();
}

void CSemisymbFreqState::OnRangeModeChange()
{
    using namespace freqpage;
    controls.Enable({FromLabel, FromEdit, ToLabel, ToEdit, ToUnit},
                    controls.IsChecked(PointsRadio) && controls.IsChecked(UserRangeRadio));
}

void CSemisymbFreqState::EnableFormChecks(bool enable)
{
    using namespace freqpage;
    for (int i = 0; i < FormCount; ++i)
        controls.Enable(FirstFormCheck + i, enable);
}

void CSemisymbFreqState::FillData(FrequencyCharacteristicsData& data) const
{
    data.mode = mode;
    data.userRange = userRange;
    data.scale = scale;
    data.from = from;
    data.to = to;
    data.list = list.text;
    data.points = points.value == UnsetValue ? 501 : points.value;
    data.rows = rows;
    // Cleared first so that entries from an earlier fill do not remain; slots that are not live
    // hold no entry and are skipped.
    data.forms.Clear();
    for (unsigned slot = 0; slot < forms.Size(); ++slot)
        if (forms.IsLive(static_cast<int>(slot)))
            data.forms.Insert(forms.GetKey(static_cast<int>(slot)), forms.GetValue(static_cast<int>(slot)));
    // The transforms page may have changed since this page last turned
    // current: the rows are its transfer functions now.
    if (m_position == -2 && pageTransforms) {
        const std::vector<OfferedTransform> after = pageTransforms();
        // The renames are applied to the copy only. The page's own forms still match
        // m_pageTransforms, so the next refresh can carry them over itself.
        CarryForms(data.forms, m_pageTransforms, after);
        data.rows.clear();
        for (const OfferedTransform& transform : after)
            if (!transform.initialState)
                data.rows.push_back(transform.name);
    }
}

}  // namespace vexdesk
