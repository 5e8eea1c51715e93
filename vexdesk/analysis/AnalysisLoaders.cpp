/*
 * Fills the data of the analysis pages from the parsed command list and builds the trees in which
 * targets are ticked or given values. The loaders search back from a position and keep most values
 * as source text, so that the page shows what was written. The tree functions set up a
 * CTargetTree, whose Fill adds the rows of one system and then calls itself for the instances
 * inside it. Target rows own a SymbolRef; after an edit RowTarget reads it back and the update
 * functions bring the edited list into line, so that a target or control code keeps a single
 * entry.
 */
#include "vexdesk/analysis/AnalysisLoaders.h"

#include <algorithm>
#include <memory>
#include <set>

#include "language/MessageTable.h"
#include "language/SectionCommands.h"
#include "language/Vocabulary.h"
#include "vexdesk/analysis/AnalysisRewrite.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/statements/FieldChecks.h"

namespace vexdesk {

namespace {

// FindPreviousCommand modes.
constexpr int WithinSection = 1;
constexpr int WholeProblem = 2;

// Sets the text alone; the other members keep their defaults, so code that receives such a value
// has to work from the text and not from a number.
SourceValue ValueOfText(const std::string& text)
{
    SourceValue value;
    value.text = text;
    return value;
}

// Turns a search result into a typed command. An index of -1 from a failed search, an empty slot
// and another kind all give null, so callers need no check of their own. The kind must be compared
// as well as the class, because CInitCommand serves both ckInit and ckModify.
template <class Command>
const Command* CommandAt(const CProblemInfo& problem, int index, int kind)
{
    if (index < 0 || index >= problem.GetCommandCount() || !problem.commands[index] ||
        problem.commands[index]->kind != kind)
        return nullptr;
    return dynamic_cast<const Command*>(problem.commands[index]);
}

// Appends a copy of each assignment; a target met again takes the later
// value in its first place.
void MergeAssignments(const CInitCommand& command, std::vector<InitialValueEntry>& list)
{
    for (const InitRecord* record : command.items) {
        if (!record)
            continue;
        // The list may already hold entries from earlier commands, so a later command overrides
        // them too. Assignments A=1, B=2, A=3 leave A=3, B=2: the order of first appearance with
        // the last values.
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const InitialValueEntry& entry) { return entry.variable == record->variable; });
        if (found != list.end())
            found->value = ValueOfText(record->value.text);
        else
            list.push_back({record->variable, ValueOfText(record->value.text)});
    }
}

// The run block of the position: first command and the RUN (exclusive end);
// empty for a new analysis.
bool RunBlock(const CProblemInfo& problem, int position, int& first, int& end)
{
    // A negative start means there is no block. Callers must then leave without looping, since
    // first is not a usable index.
    first = problem.FindRunBlockStart(position);
    end = position;
    return first >= 0;
}

}  // namespace

bool HasRunBefore(const CProblemInfo& problem, int position)
{
    return problem.FindPreviousCommand(position, ckRun, WholeProblem) >= 0;
}

void LoadNonlinearAnalysis(const CProblemInfo& problem, int position, NonlinearAnalysisData& page)
{
    // The page is changed just where a command supplies something, so whatever the caller put into
    // it beforehand acts as the default.
    const int trIndex = problem.FindPreviousCommand(position, ckTr, WithinSection);
    if (const auto* tr = CommandAt<CTrCommand>(problem, trIndex, ckTr)) {
        switch (tr->mode) {
        case trDc:
            page.mode = nmStatic;
            break;
        // A sweep is a static analysis with a range: the mode is the same as for trDc and the
        // sweeping flag tells them apart. The swept variable is stored by name, which needs the
        // system; without one it becomes "?".
        case trDcSweep:
            page.mode = nmStatic;
            page.sweeping = true;
            page.sweptFrom = ValueOfText(tr->firstFrom.text);
            page.sweptTo = ValueOfText(tr->firstTo.text);
            page.sweptName = problem.system ? problem.system->GetSymbolName(tr->sweptVariable.ref, true, "?") : "?";
            break;
        case trFour:
            page.mode = nmFourier;
            page.period = ValueOfText(tr->fourValue.text);
            // A count missing from the command is marked by UnsetValue, and copying that marker
            // would overwrite the page's default with a meaningless number.
            if (tr->fourSecondValue.value != UnsetValue)
                page.harmonics = tr->fourSecondValue.value;
            if (tr->fourThirdValue.value != UnsetValue)
                page.samples = tr->fourThirdValue.value;
            break;
        // Both modes look the same on the page. What sets trDcTr apart, its starting point, is
        // reported by LoadInitialValues as ivQuiescentPoint.
        case trTr:
        case trDcTr:
            page.mode = nmTransient;
            page.timeFrom = ValueOfText(tr->firstFrom.text);
            page.timeTo = ValueOfText(tr->firstTo.text);
            page.infinite = tr->infinite;
            break;
        default:
            break;
        }
        // Carries along the parts of the TR command gathered by CarriedPartsOf, so that they are
        // in the page data when the command is written again. Their names need a system to resolve
        // in.
        if (problem.system)
            page.carried = CarriedPartsOf(*tr, *problem.system);
    }
    // The point count and HOLD are read for TR sections alone; elsewhere equidistant and
    // holdResults stay as the caller set them.
    if (problem.GetSectionKindAt(position) != ckSectionTr)
        return;
    const int printIndex = problem.FindPreviousCommand(position, ckPrint, WithinSection);
    if (const auto* print = CommandAt<CPrintCommand>(problem, printIndex, ckPrint);
        print && print->pointCount.value != UnsetValue) {
        page.equidistant = true;
        page.equidistantPoints = print->pointCount.value;
    }
    // For a new analysis the position equals the command count and is no valid index, so the
    // search goes back to the last RUN. With 12 commands, position 12 searches back, while
    // position 11 is read directly.
    const int runIndex =
        position < problem.GetCommandCount() ? position : problem.FindPreviousCommand(position, ckRun, WholeProblem);
    if (const auto* run = CommandAt<CRunCommand>(problem, runIndex, ckRun))
        for (const RunParameter* parameter : run->parameters)
            if (parameter && parameter->index == HoldParameterIndex)
                page.holdResults = true;
}

void LoadControlParameters(const CProblemInfo& problem, int position, std::vector<IndexedValue>& list)
{
    // The position is used directly only when a RUN stands there. Any other command, an empty slot
    // or the end of the list starts the walk at the nearest earlier RUN.
    int run =
        position < problem.GetCommandCount() && problem.commands[position] && problem.commands[position]->kind == ckRun
            ? position
            : problem.FindPreviousCommand(position, ckRun, WholeProblem);
    // Two sets of flags are needed: taken marks parameters settled by this RUN or a nearer one,
    // ownTaken those met in the RUN being read. Suppose the analysis's RUN assigns 5=2, 3=4, 5=7
    // and an earlier one 3=1. Code 5 is added with 2 and then changed to 7, code 3 is added with
    // 4, and the earlier 3=1 is skipped because a nearer RUN has settled it.
    std::vector<bool> taken(ControlParameterNameCount, false);
    // Each search starts from the RUN just read and has to yield an earlier one; the loop ends
    // when none is left.
    for (; run >= 0; run = problem.FindPreviousCommand(run, ckRun, WholeProblem)) {
        const auto* command = CommandAt<CRunCommand>(problem, run, ckRun);
        if (!command)
            continue;
        std::vector<bool> ownTaken(ControlParameterNameCount, false);
        for (const RunParameter* parameter : command->parameters) {
            // HOLD is left out here because LoadNonlinearAnalysis loads it as a page flag. The
            // check also bounds the subscripts below, which relies on HoldParameterIndex being no
            // larger than ControlParameterNameCount.
            if (!parameter || parameter->index < 0 || parameter->index >= HoldParameterIndex)
                continue;
            const auto code = static_cast<std::size_t>(parameter->index);
            // This test must come before the one on taken, which is also set for the RUN's own
            // parameters and would discard a repeated assignment instead of letting it win.
            if (ownTaken[code]) {
                for (IndexedValue& value : list)
                    if (value.index == parameter->index)
                        value.value = ValueOfText(parameter->value.text);
                continue;
            }
            if (taken[code])
                continue;
            taken[code] = ownTaken[code] = true;
            IndexedValue value;
            value.index = parameter->index;
            value.value = ValueOfText(parameter->value.text);
            list.push_back(value);
        }
    }
}

void LoadInitialValues(const CProblemInfo& problem, int sectionKind, int position, std::vector<InitialValueEntry>& list,
                       int& mode)
{
    // Set before the early returns, so that the caller gets a defined mode even when the section
    // does not match or there is no block.
    mode = ivKeepLastSolution;
    if (problem.GetSectionKindAt(position) != sectionKind)
        return;
    int first = 0;
    int end = 0;
    if (!RunBlock(problem, position, first, end))
        return;
    // The block is read forwards because order decides twice: a later INIT overrides an earlier
    // one, and of RESET and a trDcTr command the last one met determines the mode. RESET followed
    // by such a TR gives ivQuiescentPoint, the reverse order ivClearLastSolution. A TR of another
    // mode leaves the mode alone.
    for (int i = first; i < end; ++i) {
        const CSectionCommand* command = problem.commands[i];
        if (!command)
            continue;
        if (command->kind == ckInit) {
            if (const auto* init = dynamic_cast<const CInitCommand*>(command))
                MergeAssignments(*init, list);
        } else if (command->kind == ckReset) {
            mode = ivClearLastSolution;
        } else if (command->kind == ckTr && static_cast<const CTrCommand*>(command)->mode == trDcTr) {
            mode = ivQuiescentPoint;
        }
    }
}

void LoadParameterChanges(const CProblemInfo& problem, int position, std::vector<InitialValueEntry>& list)
{
    // Unlike LoadInitialValues this does not look at the section kind; a MODIFY in the block
    // counts in whatever section it stands.
    int first = 0;
    int end = 0;
    if (!RunBlock(problem, position, first, end))
        return;
    for (int i = first; i < end; ++i)
        if (const auto* modify = CommandAt<CInitCommand>(problem, i, ckModify))
            MergeAssignments(*modify, list);
}

void LoadOutputSelection(const CProblemInfo& problem, int position, std::vector<SymbolRef>& selection)
{
    if (problem.GetSectionKindAt(position) != ckSectionTr)
        return;
    const int printIndex = problem.FindPreviousCommand(position, ckPrint, WithinSection);
    const auto* print = CommandAt<CPrintCommand>(problem, printIndex, ckPrint);
    if (!print)
        return;
    // The set answers whether a variable is already present, while the vector keeps the order. A
    // selection of X and a PRINT of Y, X, Y end as X, Y.
    std::set<SymbolRef> held(selection.begin(), selection.end());
    for (const PositionedRef& variable : print->variables)
        if (held.insert(variable.ref).second)
            selection.push_back(variable.ref);
}

void UpdateEntry(std::vector<InitialValueEntry>& list, const SymbolRef& target, const std::string& text)
{
    // An edited target moves to the end: with A, B in the list, a new value for A gives B, A.
    // Neither argument may refer into the list, because entries are erased before the text is
    // read.
    std::erase_if(list, [&](const InitialValueEntry& entry) { return entry.variable == target; });
    if (!text.empty())
        list.push_back({target, ValueOfText(text)});
}

std::string ControlDefaultText(int code)
{
    // Out-of-range codes are answered rather than refused, so UpdateControlValue can ask for the
    // default of a code without checking it first.
    return code >= 0 && code < ControlParameterRecordCount ? ControlParameterTable[code].text : "";
}

int FirstUnreadableValue(const std::vector<InitialValueEntry>& list, std::string& message)
{
    // The scan stops at the first failure, so the message belongs to the returned index. When
    // everything reads, message keeps its former content.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const FieldParse parse = ParseExpressionTextResult(list[i].value.text, nullptr); !parse.ok) {
            message = parse.message;
            return static_cast<int>(i);
        }
    return -1;
}

int FirstUnreadableControlValue(const std::vector<IndexedValue>& list, std::string& message)
{
    // Follows the same contract as FirstUnreadableValue, but with the stricter number parser: a
    // text that passes there as an expression can be refused here.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const FieldParse parse = ParseNumberTextResult(list[i].value.text, false, nullptr); !parse.ok) {
            message = parse.message;
            return static_cast<int>(i);
        }
    return -1;
}

void UpdateControlValue(std::vector<IndexedValue>& list, int code, const std::string& text)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const IndexedValue& value) { return value.index == code; });
    // The default is recognised by its characters and not by its value. If the default text were
    // 0.001, an entry of 1e-3 would stay in the list as an assignment of its own.
    if (text.empty() || text == ControlDefaultText(code)) {
        if (found != list.end())
            list.erase(found);
        return;
    }
    IndexedValue value;
    value.index = code;
    value.value = ValueOfText(text);
    if (found != list.end())
        *found = value;
    else
        list.push_back(value);
}

const SymbolRef* RowTarget(const CTreeListItem* row)
{
    // The cast is unchecked and relies on leaf rows holding a SymbolRef, which is how AddRow
    // builds them. Use it on rows of these trees; the pointer refers to the row's own object and
    // lasts no longer than that.
    return row && row->kind == CTreeListItem::Leaf ? static_cast<const SymbolRef*>(row->GetObject()) : nullptr;
}

// Column 1 is the value cell in the initial-value and parameter trees. In the output tree the same
// column holds the description, so rows from there must not be passed. Headings and nodes have no
// target and change nothing.
void UpdateInitialValue(const CTreeListItem& row, std::vector<InitialValueEntry>& list)
{
    if (const SymbolRef* target = RowTarget(&row))
        UpdateEntry(list, *target, row.GetColumnText(1));
}

void UpdateParameterChange(const CTreeListItem& row, std::vector<InitialValueEntry>& list)
{
    UpdateInitialValue(row, list);
}

bool SelectionHas(const std::vector<SymbolRef>& selection, const SymbolRef& ref)
{
    return std::find(selection.begin(), selection.end(), ref) != selection.end();
}

void SelectionAdd(std::vector<SymbolRef>& selection, const SymbolRef& ref)
{
    // Keeps a variable from appearing twice, the same rule LoadOutputSelection follows when it
    // adds the variables of a PRINT.
    if (!SelectionHas(selection, ref))
        selection.push_back(ref);
}

void SelectionRemove(std::vector<SymbolRef>& selection, const SymbolRef& ref)
{
    std::erase(selection, ref);
}

namespace {

// One pass of a filler over a system and its instances.
class CTargetTree {
public:
    // The kind picks the groups that Fill adds for a system, and in AddRow whether a row gets a
    // check box or a value cell.
    enum Kind { InitialValues, Parameters, Output };

    CTargetTree(CTreeListModel& tree, const CProblemInfo& problem, Kind kind)
        : m_tree(tree), m_problem(problem), m_kind(kind)
    {
        // Has to happen before the first heading is made, since headings take their text from
        // AnalysisString.
        RegisterAnalysisStrings();
    }

    // emplace keeps the first entry when a target occurs twice, whereas MergeAssignments lets the
    // last value win. The two agree as long as the list holds each target once, as the loaders and
    // UpdateEntry leave it.
    void SetValues(const std::vector<InitialValueEntry>& list)
    {
        for (const InitialValueEntry& entry : list)
            m_values.emplace(entry.variable, entry.value.text);
    }
    void SetSelection(const std::vector<SymbolRef>& selection)
    {
        m_selection.insert(selection.begin(), selection.end());
    }

    // Read by FillInitialValues alone; set it before Fill.
    int sectionKind = 0;
    // Read by FillOutput alone, where it switches the rows to the differentiated variables; set it
    // before Fill.
    bool differentiated = false;

    // Adds the system's own rows first, then its submodels, then the heading above them, and
    // finally drops its node if nothing was added. Because the calls for nested instances finish
    // first, a branch whose submodels are all empty disappears as a whole. A null parent stands
    // for the top level of the tree.
    void Fill(const std::string& instanceName, const CSystemInfo& system, CTreeListItem* parent, int instance,
              int depth)
    {
        CTreeListItem* node = nullptr;
        if (instance != 0) {
            node = m_tree.AppendItem(TreeListNewNode(instanceName), parent);
            parent = node;
        }
        switch (m_kind) {
        case InitialValues:
            FillInitialValues(system, parent, instance);
            break;
        case Parameters:
            FillParameters(system, parent, instance);
            break;
        case Output:
            FillOutput(system, parent, instance);
            break;
        }
        // Submodels nest as deep as the texts do; a cycle cannot be loaded,
        // but a bound keeps a damaged parse from exhausting the stack.
        if (depth < MaxDepth) {
            // Remembers the last of the system's own rows. The first submodel node, before which
            // the heading goes, is then the one after it, or the first child if there were no
            // rows.
            CTreeListItem* before = parent ? parent->lastChild : m_tree.GetRootItem()->lastChild;
            bool any = false;
            int ordinal = 0;
            std::vector<int> entries;
            // Collects the direct children, whose parent is 0, and skips entry 0. Their order has
            // to match that of system.instances: with parents 0, 1, 0 at entries 1, 2, 3 the
            // result is 1 and 3, so the second instance record belongs to entry 3.
            for (std::size_t i = 0; i < system.instanceTree.size(); ++i)
                if (i > 0 && system.instanceTree[i] && system.instanceTree[i]->parent == 0)
                    entries.push_back(static_cast<int>(i));
            for (const InstanceRecord* record : system.instances) {
                const int index = ordinal < static_cast<int>(entries.size()) ? entries[ordinal] : -1;
                // Advances for an instance that is skipped below as well; otherwise the records
                // after it would be paired with the wrong tree entries.
                ++ordinal;
                CSystemInfo* submodel = record ? system.FindSubmodel(record->submodelName) : nullptr;
                if (!submodel || index < 0)
                    continue;
                CTreeListItem* last = parent ? parent->lastChild : m_tree.GetRootItem()->lastChild;
                // Entry numbers are relative to the enclosing system, so they are added to its
                // instance number: entry 3 inside instance 4 is filled as instance 7.
                Fill(record->name, *submodel, parent, instance + index, depth + 1);
                CTreeListItem* now = parent ? parent->lastChild : m_tree.GetRootItem()->lastChild;
                // An empty submodel has removed its node again by now, which leaves the last child
                // as it was. A changed last child therefore means that a node has stayed.
                any = any || now != last;
            }
            // The heading is inserted afterwards because it is not known until here whether any
            // submodel keeps a node.
            if (any) {
                CTreeListItem* first =
                    before ? before->next : (parent ? parent->firstChild : m_tree.GetRootItem()->firstChild);
                m_tree.InsertItemBefore(first, TreeListNewHeading(AnalysisString(analysisstr::Submodels)), parent);
            }
        }
        if (node && !node->firstChild)
            m_tree.RemoveItem(node, true);
    }

private:
    // The top system is depth 0, so systems are filled down to depth 64 and no deeper.
    static constexpr int MaxDepth = 64;

    // Rows under a heading that appears only when it gets a row.
    class Group {
    public:
        Group(CTargetTree& owner, CTreeListItem* parent, unsigned heading)
            : m_owner(owner), m_parent(parent), m_heading(heading)
        {
        }
        // The heading and its rows are siblings under the same parent and are held together by
        // order alone. One group must therefore be finished before the next begins to add rows.
        void Add(const CSystemInfo& system, int kind, int index, int instance)
        {
            if (!m_started) {
                m_owner.m_tree.AppendItem(TreeListNewHeading(AnalysisString(m_heading)), m_parent);
                m_started = true;
            }
            m_owner.AddRow(system, SymbolRef(kind, index, instance), m_parent);
        }

    private:
        CTargetTree& m_owner;
        CTreeListItem* m_parent;
        unsigned m_heading;
        bool m_started = false;
    };

    void AddRow(const CSystemInfo& system, const SymbolRef& ref, CTreeListItem* parent)
    {
        // The name is looked up with instance 0 in the system itself, which gives the local name;
        // the node above already shows the instance. The description is looked up in the main
        // system and so needs the full reference.
        const std::string name = system.GetSymbolName(SymbolRef(ref.kind, ref.index, 0, ref.extra), true, "?");
        const std::string description = m_problem.system ? m_problem.system->GetSymbolDescription(ref) : std::string();
        if (m_kind == Output) {
            m_tree.AppendItem(
                TreeListNewCheckItemWithObject(m_selection.contains(ref), std::make_unique<SymbolRef>(ref), name,
                                               description.c_str()),
                parent);
            return;
        }
        // The lookup includes the instance number, so the same element in two instances of a
        // submodel shows two independent values.
        const auto value = m_values.find(ref);
        const std::string valueText = value == m_values.end() ? std::string() : value->second;
        m_tree.AppendItem(
            TreeListNewItemWithObject(std::make_unique<SymbolRef>(ref), name, valueText.c_str(), description.c_str()),
            parent);
    }

    static int Count(const auto& list) { return static_cast<int>(list.size()); }

    // The kinds are parameters so that the plain and the differentiated lists can share this code.
    // A pin keeps its index in system.pins whether it is shown as a branch or as a pin.
    void FillNodes(const CSystemInfo& system, CTreeListItem* parent, int instance, int pinKind, int branchKind,
                   int nodeKind)
    {
        Group group(*this, parent, analysisstr::NodesBranches);
        for (int i = 0; i < Count(system.pins); ++i)
            group.Add(system, system.pins[i] && system.pins[i]->isBranch ? branchKind : pinKind, i, instance);
        for (int i = 0; i < Count(system.nodes); ++i)
            group.Add(system, nodeKind, i, instance);
    }

    void FillSolved(const CSystemInfo& system, CTreeListItem* parent, int instance, bool diff)
    {
        Group group(*this, parent, analysisstr::SolvedVariables);
        for (const SysvarRecord* sysvar : system.sysvars)
            if (sysvar)
                for (const SymbolRef& variable : sysvar->variables) {
                    int kind = variable.kind;
                    // In the differentiated list a solved variable appears only if it is a node,
                    // and then as skNodeDiff; other kinds are dropped.
                    if (diff) {
                        if (kind != skNode)
                            continue;
                        kind = skNodeDiff;
                    }
                    group.Add(system, kind, variable.index, instance);
                }
    }

    void FillInitialValues(const CSystemInfo& system, CTreeListItem* parent, int instance)
    {
        // For a ckSectionPz section the list shrinks to the across values of etC elements and the
        // through values of etL elements. Nodes, solved variables and the through values of other
        // element types are left out.
        const bool states = sectionKind == ckSectionPz;
        if (!states) {
            FillNodes(system, parent, instance, skPole, skBranchThrough, skNode);
            FillSolved(system, parent, instance, false);
        }
        {
            Group group(*this, parent, analysisstr::ElementAcross);
            for (int i = 0; i < Count(system.elements); ++i)
                if (system.elements[i] && system.elements[i]->type == etC)
                    group.Add(system, skElementAcross, i, instance);
        }
        Group group(*this, parent, analysisstr::ElementThrough);
        for (int i = 0; i < Count(system.elements); ++i) {
            const ElementRecord* element = system.elements[i];
            if (!element)
                continue;
            const int type = element->type;
            const bool through =
                type == etL || (!states && (type == etR || type == etE || type == etOA || type == etS || type == etFE));
            if (through)
                group.Add(system, skElementThrough, i, instance);
        }
    }

    // The groups do not depend on the section or on existing assignments; a parameter without a
    // value in the list still gets a row with an empty value cell.
    void FillParameters(const CSystemInfo& system, CTreeListItem* parent, int instance)
    {
        {
            Group group(*this, parent, analysisstr::ExternalParameters);
            for (int i = 0; i < Count(system.formalParameters); ++i)
                group.Add(system, skFormalParameter, i, instance);
        }
        {
            Group group(*this, parent, analysisstr::EvaluatedVariables);
            for (int i = 0; i < Count(system.definitions); ++i)
                group.Add(system, skDefinition, i, instance);
        }
        Group group(*this, parent, analysisstr::ElementParameters);
        for (int i = 0; i < Count(system.elements); ++i)
            group.Add(system, skElement, i, instance);
    }

    void FillOutput(const CSystemInfo& system, CTreeListItem* parent, int instance)
    {
        const bool diff = differentiated;
        if (diff)
            FillNodes(system, parent, instance, skPoleDiff, skBranchThroughDiff, skNodeDiff);
        else
            FillNodes(system, parent, instance, skPole, skBranchThrough, skNode);
        if (!diff) {
            Group group(*this, parent, analysisstr::ExternalParameters);
            for (int i = 0; i < Count(system.formalParameters); ++i)
                group.Add(system, skFormalParameter, i, instance);
        }
        FillSolved(system, parent, instance, diff);
        // Splits the elements for the differentiated list: the types named here are offered by
        // their across variable, the others by their through variable. An etC and an etR element
        // thus give one row each, while the plain list shows both elements in both groups.
        const auto storing = [](const ElementRecord& element) {
            return element.type == etC || element.type == etG || element.type == etJ || element.type == etFJ;
        };
        {
            Group group(*this, parent, analysisstr::ElementAcross);
            for (int i = 0; i < Count(system.elements); ++i)
                if (system.elements[i] && (!diff || storing(*system.elements[i])))
                    group.Add(system, diff ? skElementAcrossDiff : skElementAcross, i, instance);
        }
        {
            Group group(*this, parent, analysisstr::ElementThrough);
            for (int i = 0; i < Count(system.elements); ++i)
                if (system.elements[i] && (!diff || !storing(*system.elements[i])))
                    group.Add(system, diff ? skElementThroughDiff : skElementThrough, i, instance);
        }
        // Element parameters, evaluated variables and events have no differentiated rows, just as
        // the external parameters were left out above.
        if (diff)
            return;
        {
            Group group(*this, parent, analysisstr::ElementParameters);
            for (int i = 0; i < Count(system.elements); ++i)
                group.Add(system, skElement, i, instance);
        }
        {
            Group group(*this, parent, analysisstr::EvaluatedVariables);
            for (int i = 0; i < Count(system.definitions); ++i)
                group.Add(system, skDefinition, i, instance);
        }
        Group group(*this, parent, analysisstr::Events);
        for (int i = 0; i < Count(system.events); ++i)
            group.Add(system, skEvent, i, instance);
    }

    CTreeListModel& m_tree;
    const CProblemInfo& m_problem;
    Kind m_kind;
    std::map<SymbolRef, std::string> m_values;
    std::set<SymbolRef> m_selection;
};

}  // namespace

void FillInitialValueTree(CTreeListModel& tree, const std::string& instanceName, const CProblemInfo& problem,
                          int sectionKind, const std::vector<InitialValueEntry>& list, const CSystemInfo& system,
                          CTreeListItem* parent, int instance)
{
    // The values and the section kind must be in place before Fill, which reads them while it
    // creates the rows. Later changes to the list do not reach the tree, because the filler and
    // its copy of the values end with this call.
    CTargetTree filler(tree, problem, CTargetTree::InitialValues);
    filler.sectionKind = sectionKind;
    filler.SetValues(list);
    filler.Fill(instanceName, system, parent, instance, 0);
}

void FillParameterTree(CTreeListModel& tree, const std::string& instanceName, const CProblemInfo& problem,
                       const std::vector<InitialValueEntry>& list, const CSystemInfo& system, CTreeListItem* parent,
                       int instance)
{
    CTargetTree filler(tree, problem, CTargetTree::Parameters);
    filler.SetValues(list);
    filler.Fill(instanceName, system, parent, instance, 0);
}

void FillOutputTree(CTreeListModel& tree, const std::vector<SymbolRef>& selection, const CProblemInfo& problem,
                    const std::string& instanceName, const CSystemInfo& system, CTreeListItem* parent, int instance,
                    bool differentiated)
{
    // The checks reflect the selection at the time of the call. Ticking a row later does not
    // change the vector here; SelectionAdd and SelectionRemove do that.
    CTargetTree filler(tree, problem, CTargetTree::Output);
    filler.differentiated = differentiated;
    filler.SetSelection(selection);
    filler.Fill(instanceName, system, parent, instance, 0);
}

}  // namespace vexdesk
