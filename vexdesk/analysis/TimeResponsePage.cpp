/*
 * Holds the state of the time-domain responses page and turns it into data for the writers.
 * OnInitDialog loads the responses and time points from the TIME, PRINT and SYMB commands before
 * the analysis; after that the handlers copy the controls into the current response through
 * UpdateCurrentResponse, and Data hands out the result. The vectors responses and rows run in
 * parallel, and current indexes both, so they must grow and shrink together. While updating is
 * set, write-backs and selection changes are ignored, which lets code set controls without
 * altering a response. Transforms are followed by record id where one is known, so a response
 * survives a rename on the transforms page.
 */
#include "vexdesk/analysis/TimeResponsePage.h"

#include <algorithm>

#include "language/ParserNames.h"
#include "language/SectionCommands.h"
#include "utils/StringUtils.h"

namespace vexdesk {

namespace {

// An ambiguous reference counts as none, because it cannot pick one variable.
bool NoReference(const SymbolRef& ref)
{
    return ref.kind == skNone || ref.kind == skAmbiguous;
}

// The transforms the response names, followed from before to after; false
// when one of them is gone.
bool FollowTransforms(TimeResponse& response, const std::vector<OfferedTransform>& before,
                      const std::vector<OfferedTransform>& after)
{
    // Pointers into the response, so both parts are followed in place by one loop. On a false
    // result the first part may already be rewritten; both callers drop the response then.
    const std::pair<std::string*, int*> names[] = {{&response.transferFunction, &response.transferFunctionId},
                                                   {&response.initialStateTransform, &response.initialStateTransformId}};
    for (const auto& [name, id] : names) {
        // An empty name means the response lacks this part. Its id is reset so that a stale one
        // cannot match a record later.
        if (name->empty()) {
            *id = -1;
            continue;
        }
        // Only the first word is looked up, so text behind the name, such as " = V.out/E1", does
        // not matter.
        const OfferedTransform* now = FollowTransform(FirstWord(*name), *id, before, after);
        if (!now)
            return false;
        // This comparison minds case while the lookup by name does not, so "h1" takes on the
        // page's spelling "H1".
        if (now->name != FirstWord(*name))
            *name = now->name;
        *id = now->id;
    }
    return true;
}

}  // namespace

// The values must not be those of into itself, which is cleared first. Each item is newly
// allocated and handed to into; only texts are taken over, so values "1m" and "2m" give two items
// without numbers and the text "1m,2m".
void CopyValueTexts(const SourceValueList& values, SourceValueList& into)
{
    into.Clear();
    into.text.clear();
    for (const SourceValue* value : values.items) {
        into.items.push_back(new SourceValue(MakeSourceValue(value->text)));
        into.text += value->text + ",";
    }
    // Drops the comma behind the last value. Without values the text is empty, and pop_back must
    // not be called on it.
    if (!into.text.empty())
        into.text.pop_back();
}

// The ids and the numerical and semisymbolic flags are left out on purpose: OnInitDialog uses this
// to recognise one response listed by both PRINT and SYMB, which differ in just those flags.
bool TimeResponse::SameAs(const TimeResponse& other) const
{
    return excitation == other.excitation && utils::EqualsNoCase(transferFunction, other.transferFunction) &&
           utils::EqualsNoCase(initialStateTransform, other.initialStateTransform);
}

// A part that the item does not have gets an empty name, which the rest of the page reads as "not
// used". The record ids are not filled in here.
TimeResponse TimeResponse::FromOutputItem(const TraPrintItem& item, const CSystemInfo& system)
{
    TimeResponse response;
    response.transferFunction = system.GetSymbolName(item.function, true, "");
    response.initialStateTransform = system.GetSymbolName(item.cascade, true, "");
    response.excitation = item.input;
    return response;
}

// The id decides when there is one, the name only otherwise. With name "H1", id -1, H1 as record 3
// in before and record 3 called "G1" in after, the result is G1, even if another transform in
// after is now called H1.
const OfferedTransform* FollowTransform(const std::string& name, int id, const std::vector<OfferedTransform>& before,
                                        const std::vector<OfferedTransform>& after)
{
    const auto named = [&name](const OfferedTransform& transform) { return utils::EqualsNoCase(transform.name, name); };
    // A record found here may itself have id -1; the search in after then still goes by name.
    if (id < 0)
        if (const auto was = std::find_if(before.begin(), before.end(), named); was != before.end())
            id = was->id;
    const auto now = id >= 0 ? std::find_if(after.begin(), after.end(),
                                            [id](const OfferedTransform& transform) { return transform.id == id; })
                             : std::find_if(after.begin(), after.end(), named);
    // The pointer leads into after and is valid only as long as that vector is not changed.
    return now == after.end() ? nullptr : &*now;
}

// The id stays -1, since a record of the system is not tied to a record of the transforms page.
// Names that cannot be given become "?", and the initial state takes the place of a source as
// "INIT".
OfferedTransform OfferOperatorFunction(const OperatorFunctionRecord& function, const CSystemInfo& system)
{
    OfferedTransform offered;
    offered.name = function.name;
    offered.response = function.output;
    offered.responseName = system.GetSymbolName(function.output, true, "?");
    offered.initialState = function.input.kind == skInputInit;
    offered.sourceName = offered.initialState ? "INIT" : system.GetSymbolName(function.input, true, "?");
    return offered;
}

std::string TransferFunctionText(const OfferedTransform* transform)
{
    return transform ? transform->name + " = " + transform->responseName + "/" + transform->sourceName : "?";
}

std::string InitialStateTransformText(const OfferedTransform* transform)
{
    return transform ? transform->name + " = " + transform->responseName + "/INIT" : "?";
}

// The number stays unset and the position is -1 throughout, as the text comes from no place in the
// source. Whoever needs the value has to work from the text.
SourceValue MakeSourceValue(const std::string& text)
{
    SourceValue value;
    value.text = text;
    value.position = TextPosition{-1, -1, -1, -1};
    value.value = UnsetValue;
    value.isNumeric = false;
    value.isConstant = true;
    return value;
}

// A list wins over a user range: mode 1 with userRange 1 still gives tmList, and SetFromTimeCode
// turns that back into mode 1 with userRange 0.
int GetTimeCode(int evaluationMode, int userRange)
{
    return evaluationMode == 1 ? tmList : userRange != 0 ? tmRange : tmNone;
}

// An unknown code leaves both fields as they were.
void SetFromTimeCode(int code, int& evaluationMode, int& userRange)
{
    switch (code) {
    case tmNone: evaluationMode = 0; userRange = 0; break;
    case tmRange: evaluationMode = 0; userRange = 1; break;
    case tmList: evaluationMode = 1; userRange = 0; break;
    default: break;
    }
}

// Builds an excitation prefix and then the transform names. A step with H1 and H2 gives "STEP."
// and "H1 + H2"; an impulse, skInputNone, has no prefix, so H1 alone stays "H1".
std::string ResponseText(const TimeResponse& response, const CSystemInfo* system)
{
    const std::string& t = response.transferFunction;
    const std::string& s = response.initialStateTransform;
    // Without an excitation only the initial state can contribute, so the text may be empty here
    // rather than "?".
    if (response.excitation.kind == skNone)
        return s;
    std::string text;
    if (response.excitation.kind == skInputStep)
        text = "STEP.";
    else if (response.excitation.kind == skBlock)
        text = (system ? system->GetSymbolName(response.excitation, true, "?") : std::string("?")) + ".";
    else if (response.excitation.kind != skInputNone)
        text = "?.";
    // Names are cut to their first word only when two are joined; a single one is shown as it is
    // held.
    if (!t.empty() && !s.empty())
        text += FirstWord(t) + " + " + FirstWord(s);
    else if (!t.empty())
        text += t;
    else if (!s.empty())
        text += s;
    else
        text += "?";
    return text;
}

// Data falls back to the same count of 501 when the value is unset, so the two places have to
// agree.
CSemisymbTimeState::CSemisymbTimeState()
{
    points.value = 501;
}

// Only stores the context; nothing is loaded until OnInitDialog. The problem is kept as a pointer
// and must outlive its use here.
void CSemisymbTimeState::SetContext(const CProblemInfo* problem, int position)
{
    m_problem = problem;
    m_position = position;
}

std::string CSemisymbTimeState::Name(const SymbolRef& ref) const
{
    return m_problem && m_problem->system ? m_problem->system->GetSymbolName(ref, true, "?") : "?";
}

// The radio handlers only enable and disable controls. A click reaches the two fields, and through
// them Data, only when this has run.
void CSemisymbTimeState::SaveRadios()
{
    using namespace timepage;
    evaluationMode = controls.IsChecked(ListRadio) ? 1 : 0;
    userRange = controls.IsChecked(UserRangeRadio) ? 1 : 0;
}

void CSemisymbTimeState::LoadRadios()
{
    using namespace timepage;
    controls.CheckRadio(PointsRadio, ListRadio, evaluationMode == 1 ? ListRadio : PointsRadio);
    controls.CheckRadio(DeterminedRadio, UserRangeRadio, userRange != 0 ? UserRangeRadio : DeterminedRadio);
}

// The order matters: responses are loaded first, then get their rows, then are matched against the
// offered transforms, and only then is one selected and shown.
void CSemisymbTimeState::OnInitDialog()
{
    // With this set, UpdateCurrentResponse returns at once, so filling the combos and checks
    // cannot overwrite the responses being loaded.
    updating = true;
    if (!m_problem) {
        LoadRadios();
        OnEvaluationModeChange();
        return;
    }
    const CProblemInfo& problem = *m_problem;
    // For the group the run of the TRA section stands in for the position. If p is -1 no command
    // is read and the fields keep their defaults.
    int p = m_position == -2 ? problem.FindSingleRunOfSection(ckSectionTra) : m_position;
    if (p != -1) {
        const int time = problem.FindPreviousCommand(p, ckTime, 2);
        if (time >= 0) {
            const auto& command = static_cast<const CListCommand&>(*problem.commands[time]);
            // Sets only the mode fields; LoadRadios below carries them to the controls.
            SetFromTimeCode(command.mode, evaluationMode, userRange);
            // Just the texts of the limits are taken over; from.value and to.value are not
            // touched.
            if (command.mode == tmRange) {
                from.text = command.from.text;
                to.text = command.to.text;
            } else if (command.mode == tmList) {
                CopyValueTexts(command.values, list);
            }
        }
        const int print = problem.FindPreviousCommand(p, ckPrint, 1);
        // The nearest PRINT may belong to another section. The section is checked before the cast,
        // which holds only for a PRINT of TRA.
        if (print >= 0 && problem.GetSectionKindAt(print) == ckSectionTra) {
            const auto& command = static_cast<const CTraPrintCommand&>(*problem.commands[print]);
            // A PRINT without a count keeps the default set by the constructor.
            if (command.pointCount.value != UnsetValue)
                points.value = command.pointCount.value;
            for (const TraPrintItem& item : command.items) {
                TimeResponse response = TimeResponse::FromOutputItem(item, *problem.system);
                response.numerical = true;
                responses.push_back(response);
            }
        }
        const int symb = problem.FindPreviousCommand(p, ckSymb, 1);
        if (symb >= 0) {
            const auto& command = static_cast<const CTraPrintCommand&>(*problem.commands[symb]);
            for (const TraPrintItem& item : command.items) {
                TimeResponse response = TimeResponse::FromOutputItem(item, *problem.system);
                bool met = false;
                // Merges the two commands. If PRINT lists H1 and STEP.H1 and SYMB lists STEP.H1
                // and H2, three responses result: H1 numerical, STEP.H1 both, and H2 semisymbolic
                // only.
                for (TimeResponse& loaded : responses)
                    if (loaded.SameAs(response)) {
                        loaded.semisymbolic = met = true;
                        break;
                    }
                if (!met) {
                    response.semisymbolic = true;
                    responses.push_back(response);
                }
            }
        }
    }
    // Must come before OnEvaluationModeChange, which reads the radios and not the fields.
    LoadRadios();
    UpdateCurrentResponse(Cause::Show);
    OnEvaluationModeChange();
    // SetResponseRow writes into an existing row, so the rows are made first.
    rows.resize(responses.size());
    for (int row = 0; row < static_cast<int>(responses.size()); ++row)
        SetResponseRow(row);
    RefreshTransforms();
    // RefreshTransforms may have removed every response. With updating still set this only moves
    // current; the response is shown below once the flag is cleared.
    if (!rows.empty())
        SelectRow(0, true);
    updating = false;
    if (current >= 0)
        ShowCurrentResponse();
}

// Rebuilds the combos from the transforms page and brings the responses in line with it. It runs
// each time the page turns current, so it must keep the selection and the user's responses.
void CSemisymbTimeState::RefreshTransforms()
{
    using namespace timepage;
    // Outside the group the combos stay empty, and UpdateCurrentResponse relies on that to leave
    // loaded names alone.
    if (m_position != -2)
        return;
    // OnInitDialog calls this with the flag already set, so the earlier value is restored at the
    // end instead of plain false.
    const bool wasUpdating = updating;
    updating = true;
    ComboState& variables = controls.Combo(ResponseVariableCombo);
    const std::string remembered = variables.Text();
    variables.Clear();
    responseVariables.clear();
    transferFunctions.clear();
    initialStateTransforms.clear();
    // The old snapshot links names without an id to their records; it has to be taken before the
    // new one replaces it.
    const std::vector<OfferedTransform> before = std::move(m_pageTransforms);
    m_pageTransforms = pageTransforms ? pageTransforms() : std::vector<OfferedTransform>();
    // A response follows its transform: renamed on the transforms page, it
    // names the new name; removed there, it would name nothing, or be shown
    // as another's, and goes with it.
    for (int row = static_cast<int>(responses.size()) - 1; row >= 0; --row)
        if (FollowTransforms(responses[row], before, m_pageTransforms)) {
            SetResponseRow(row);
        } else {
            // The loop runs from the end, so an erased row does not shift those still to be
            // visited.
            responses.erase(responses.begin() + row);
            rows.erase(rows.begin() + row);
            // Keeps current on the same response when a row above it goes: with current 2,
            // removing row 0 gives 1. If the current row itself goes, the next one takes its
            // place, or the previous one if it was last; the only row leaves -1.
            if (current > row || current == static_cast<int>(rows.size()))
                --current;
        }
    for (const OfferedTransform& transform : m_pageTransforms) {
        const SymbolRef& key = transform.response;
        // A variable is listed when its first transform is met, so it appears once, in the page's
        // order.
        if (!transferFunctions.count(key) && !initialStateTransforms.count(key))
            responseVariables.push_back(key);
        // A variable has one initial-state transform, the last one met, but any number of transfer
        // functions.
        if (transform.initialState)
            initialStateTransforms[key] = transform;
        else
            transferFunctions[key].push_back(transform);
    }
    // Items are added in the order of responseVariables, because the combo's selection is used as
    // an index into that vector.
    for (const SymbolRef& key : responseVariables)
        variables.Add(Name(key));
    if (!variables.items.empty()) {
        variables.selection = 0;
        if (!remembered.empty())
            variables.SelectPrefix(remembered);
    }
    // The combos follow the new transforms without a write-back: the current
    // response keeps what it holds and is shown again below.
    OnResponseVariableChange();
    // Must be restored before SelectRow, as OnTreeSelChange shows nothing while the flag is set.
    updating = wasUpdating;
    if (current >= 0)
        SelectRow(current, true);
}

// Refills the two transform combos for the chosen variable and forces the check boxes where only
// one kind is offered. If both kinds exist, the checks stay as they were.
void CSemisymbTimeState::OnResponseVariableChange()
{
    using namespace timepage;
    const ComboState& variables = controls.Combo(ResponseVariableCombo);
    const SymbolRef key = variables.selection >= 0 && variables.selection < static_cast<int>(responseVariables.size())
                              ? responseVariables[variables.selection]
                              : SymbolRef(skNone, -1);
    ComboState& functions = controls.Combo(TransferFunctionCombo);
    ComboState& initial = controls.Combo(InitialStateCombo);
    functions.Clear();
    initial.Clear();

    auto transfer = transferFunctions.find(key);
    // No transfer function for this variable: the initial state is the only choice left, so it is
    // checked here.
    if (transfer == transferFunctions.end()) {
        functions.enabled = false;
        controls.Enable({TransferFunctionCheck, ImpulseRadio, StepRadio, ToLabel}, false);
        controls.Check(TransferFunctionCheck, false);
        controls.Check(InitialStateCheck, true);
    } else {
        for (const OfferedTransform& transform : transfer->second)
            functions.Add(TransferFunctionText(&transform));
        functions.enabled = true;
        controls.Enable({ImpulseRadio, StepRadio, ToLabel, TransferFunctionCheck}, true);
        functions.selection = 0;
    }
    auto state = initialStateTransforms.find(key);
    // Runs after the block above, so with neither kind offered the transfer function check ends up
    // checked but disabled, the state that OnResponseKindCheck treats separately.
    if (state == initialStateTransforms.end()) {
        initial.enabled = false;
        controls.Enable(InitialStateCheck, false);
        controls.Check(InitialStateCheck, false);
        controls.Check(TransferFunctionCheck, true);
    } else {
        // This combo holds at most one item, and ChosenTransformId counts on its index being 0.
        initial.selection = initial.Add(InitialStateTransformText(&state->second));
        initial.enabled = true;
        controls.Enable(InitialStateCheck, true);
    }
    UpdateCurrentResponse();
}

// Unchecking the transfer function resets the radios to impulse before the write-back, so a step
// does not linger in the response. A block excitation is still kept by UpdateCurrentResponse.
void CSemisymbTimeState::OnResponseKindCheck()
{
    using namespace timepage;
    const bool enabled = controls.IsEnabled(TransferFunctionCheck);
    const bool checked = controls.IsChecked(TransferFunctionCheck);
    if (!enabled || !checked) {
        // Disabled but checked: nothing to choose from, the response shown
        // keeps its excitation.
        if (!checked)
            controls.CheckRadio(ImpulseRadio, StepRadio, ImpulseRadio);
        controls.Enable({ImpulseRadio, StepRadio, ToLabel}, false);
    } else {
        controls.Enable({ImpulseRadio, StepRadio, ToLabel}, true);
    }
    UpdateCurrentResponse();
}

// Copies the controls into the current response and renews its row. The cause decides whether the
// response becomes semisymbolic and whether a block excitation may be replaced.
void CSemisymbTimeState::UpdateCurrentResponse(Cause cause)
{
    using namespace timepage;
    // Stops re-entry as well: the steps below select rows and set controls themselves.
    if (updating)
        return;
    updating = true;
    // A write-back needs a response to go to, so the first one is made here. The check is set
    // before it is read below, which makes that response numerical.
    if (rows.empty()) {
        responses.push_back(TimeResponse{});
        rows.emplace_back();
        SetResponseRow(0);
        SelectRow(0, true);
        controls.Check(NumericalCheck, true);
    }
    if (current >= 0 && current < static_cast<int>(responses.size())) {
        TimeResponse& response = responses[current];
        // Empty combos (an existing analysis) offer nothing to choose: the
        // response keeps its names and its excitation.
        const ComboState& functions = controls.Combo(TransferFunctionCombo);
        const ComboState& initial = controls.Combo(InitialStateCombo);
        // A name that stays keeps its record: the combos show it by name.
        const auto take = [this](std::string& name, int& id, bool checked, const ComboState& combo, int comboId) {
            // An unchecked box gives an empty name, which removes that part from the response.
            const std::string chosen = checked ? FirstWord(combo.Text()) : std::string();
            // Has to be tested before name is overwritten. With name "H1" and id 4, choosing "H1"
            // keeps 4, while choosing "H2", or having no id yet, takes the id of the selected
            // item.
            if (chosen.empty() || id < 0 || !utils::EqualsNoCase(chosen, name))
                id = chosen.empty() ? -1 : ChosenTransformId(comboId);
            name = chosen;
        };
        if (!functions.items.empty())
            take(response.transferFunction, response.transferFunctionId, controls.IsChecked(TransferFunctionCheck),
                 functions, TransferFunctionCombo);
        if (!initial.items.empty())
            take(response.initialStateTransform, response.initialStateTransformId,
                 controls.IsChecked(InitialStateCheck), initial, InitialStateCombo);
        // The radios cannot express a block excitation, so only a click on a radio replaces it.
        // With no functions offered, an excitation already there is kept as well.
        const bool keepExcitation = (response.excitation.kind == skBlock && cause != Cause::Radio) ||
                                    (functions.items.empty() && response.excitation.kind != skNone);
        if (!keepExcitation)
            response.excitation = SymbolRef(controls.IsChecked(StepRadio) ? skInputStep : skInputNone, -1);
        response.numerical = controls.IsChecked(NumericalCheck);
        // Showing a response is no choice of the user's.
        if (cause != Cause::Show)
            response.semisymbolic = true;
        SetResponseRow(current);
    }
    updating = false;
}

// Sets every control from the response and then writes back once, which renews the row and looks
// up missing ids.
void CSemisymbTimeState::ShowCurrentResponse()
{
    using namespace timepage;
    if (current < 0 || current >= static_cast<int>(responses.size()))
        return;
    updating = true;
    const TimeResponse response = responses[current];
    const std::string& t = response.transferFunction;
    const std::string& s = response.initialStateTransform;
    controls.Combo(TransferFunctionCombo).SelectPrefix(t);
    controls.Combo(InitialStateCombo).SelectPrefix(s);
    // A block excitation has no radio of its own, so the radios stay as they are.
    if (response.excitation.kind != skBlock)
        controls.CheckRadio(ImpulseRadio, StepRadio,
                            response.excitation.kind == skInputStep ? StepRadio : ImpulseRadio);

    // The first variable is the fallback. If the response names transforms, the variable of its
    // initial-state transform is chosen before that of its transfer function.
    SymbolRef key = responseVariables.empty() ? SymbolRef(skNone, -1) : responseVariables.front();
    if (!t.empty() || !s.empty()) {
        const OfferedTransform* transform = FindTransform(FirstWord(s.empty() ? t : s));
        if (transform && !NoReference(transform->response))
            key = transform->response;
    }
    controls.Combo(ResponseVariableCombo).SelectPrefix(Name(key));
    // Refills both combos and may force the checks, so the selections and checks for this response
    // can only be set after it.
    OnResponseVariableChange();

    ComboState& initial = controls.Combo(InitialStateCombo);
    // The full text is matched because a bare "H1" is also a prefix of "H10 = ...".
    if (!s.empty())
        initial.SelectPrefix(InitialStateTransformText(FindTransform(FirstWord(s))));
    else
        initial.selection = -1;
    controls.Check(InitialStateCheck, !s.empty());
    ComboState& functions = controls.Combo(TransferFunctionCombo);
    if (!t.empty())
        functions.SelectPrefix(TransferFunctionText(FindTransform(FirstWord(t))));
    else
        functions.selection = -1;
    controls.Check(TransferFunctionCheck, !t.empty());
    controls.Check(NumericalCheck, response.numerical);
    UpdateCurrentResponse(Cause::Show);
    updating = false;
    // Takes effect only because updating has just been cleared. Cause::Show keeps a response that
    // is merely looked at from being marked semisymbolic.
    UpdateCurrentResponse(Cause::Show);
}

void CSemisymbTimeState::OnTreeSelChange(int controlId)
{
    using namespace timepage;
    if (!updating && current >= 0 && controlId == ResponseList)
        ShowCurrentResponse();
}

// Adds to responses and rows together before anything is selected, since the handlers index both.
void CSemisymbTimeState::OnNewResponse()
{
    responses.push_back(TimeResponse{});
    rows.emplace_back();
    const int row = static_cast<int>(rows.size()) - 1;
    SetResponseRow(row);
    SelectRow(row, true);
    UpdateCurrentResponse();
    // Refilling selects the first transfer function and checks the kind if only one is offered, so
    // the new response then starts with a transform's name.
    OnResponseVariableChange();
}

// Selects the row that moves into the gap, or the one before it when the last was removed: of
// three rows, removing 2 selects 1 and removing 0 selects the new 0. After the only row goes,
// nothing is selected.
void CSemisymbTimeState::OnRemoveResponse()
{
    if (rows.empty() || current < 0 || current >= static_cast<int>(rows.size()))
        return;
    const int removed = current;
    const bool last = removed == static_cast<int>(rows.size()) - 1;
    responses.erase(responses.begin() + removed);
    rows.erase(rows.begin() + removed);
    current = -1;
    if (!rows.empty())
        SelectRow(last ? removed - 1 : removed, true);
}

// Ends with the range handler because the range fields depend on this choice too.
void CSemisymbTimeState::OnEvaluationModeChange()
{
    using namespace timepage;
    const bool points = controls.IsChecked(PointsRadio);
    const bool list = controls.IsChecked(ListRadio);
    controls.Enable({PointsLabel, PointsEdit, DeterminedRadio, UserRangeRadio}, points);
    controls.Enable({ListEdit, ListUnit}, list);
    OnRangeModeChange();
}

// In list mode the range fields are off even if the user range is still checked.
void CSemisymbTimeState::OnRangeModeChange()
{
    using namespace timepage;
    controls.Enable({FromLabel, FromEdit, ToRangeLabel, ToEdit, ToUnit},
                    controls.IsChecked(PointsRadio) && controls.IsChecked(UserRangeRadio));
}

// Asks the system first and the page's snapshot second. The result must be used before the next
// call or refresh: it leads either to m_found, which a later call overwrites, or into
// m_pageTransforms.
const OfferedTransform* CSemisymbTimeState::FindTransform(const std::string& name) const
{
    if (m_problem && m_problem->system) {
        const CSystemInfo& system = *m_problem->system;
        const SymbolRef ref = ResolveOperatorFunctionRef(system, name, TextPosition{}, nullptr);
        if (const OperatorFunctionRecord* function = ref.HasKind() ? system.GetOperatorFunction(ref) : nullptr) {
            m_found = OfferOperatorFunction(*function, system);
            return &m_found;
        }
    }
    for (const OfferedTransform& transform : m_pageTransforms)
        if (utils::EqualsNoCase(transform.name, name))
            return &transform;
    return nullptr;
}

// Turns combo indexes back into records, so it depends on OnResponseVariableChange adding items in
// the order of the stored vectors. Any index out of range gives -1.
int CSemisymbTimeState::ChosenTransformId(int combo) const
{
    using namespace timepage;
    const ComboState& variables = controls.Combo(ResponseVariableCombo);
    if (variables.selection < 0 || variables.selection >= static_cast<int>(responseVariables.size()))
        return -1;
    const SymbolRef& key = responseVariables[variables.selection];
    const int selection = controls.Combo(combo).selection;
    if (combo == InitialStateCombo) {
        const auto state = initialStateTransforms.find(key);
        return state != initialStateTransforms.end() && selection == 0 ? state->second.id : -1;
    }
    const auto functions = transferFunctions.find(key);
    if (functions == transferFunctions.end() || selection < 0 ||
        selection >= static_cast<int>(functions->second.size()))
        return -1;
    return functions->second[selection].id;
}

// The row must already exist. Call this after each change to a response, as the row holds copies
// of its texts.
void CSemisymbTimeState::SetResponseRow(int row)
{
    const TimeResponse& response = responses[row];
    rows[row] = {ResponseText(response, m_problem ? m_problem->system : nullptr),
                 response.semisymbolic ? "yes" : "", response.numerical ? "yes" : ""};
}

// With notify, the response is also shown, unless updating is set.
void CSemisymbTimeState::SelectRow(int row, bool notify)
{
    using namespace timepage;
    current = row;
    if (notify)
        OnTreeSelChange(ResponseList);
}

// Reads the fields, not the controls, and leaves the page as it is: responses are followed on
// copies.
TimeResponsesData CSemisymbTimeState::Data() const
{
    TimeResponsesData data;
    data.timeCode = GetTimeCode(evaluationMode, userRange);
    data.from = from;
    data.to = to;
    data.list = list.text;
    data.points = points.value == UnsetValue ? 501 : points.value;
    // The transforms page may have changed since this page last turned current.
    const bool group = m_position == -2 && pageTransforms;
    const std::vector<OfferedTransform> offered = group ? pageTransforms() : std::vector<OfferedTransform>();
    // A response whose transform has since been removed is left out of both vectors, so data.rows
    // and data.responses stay in step.
    for (std::size_t row = 0; row < responses.size() && row < rows.size(); ++row) {
        TimeResponse response = responses[row];
        if (!group) {
            data.responses.push_back(response);
            data.rows.push_back(rows[row][0]);
        } else if (FollowTransforms(response, m_pageTransforms, offered)) {
            data.rows.push_back(ResponseText(response, m_problem ? m_problem->system : nullptr));
            data.responses.push_back(std::move(response));
        }
    }
    return data;
}

}  // namespace vexdesk
