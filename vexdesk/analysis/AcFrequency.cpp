/*
 * Moves the frequency analysis settings between the parsed problem and the pages. LoadAcScale and
 * LoadAcSelection read the FREQ and PRINT commands before a position, CheckAcScale judges the
 * fields, ToAcScaleData packs them, and FillAcOutputTree builds the rows with the selected ones
 * marked. Limits and list points are loaded as text only, while the check reads their numeric
 * values, so the texts must be evaluated in between.
 */
#include "vexdesk/analysis/AcFrequency.h"

#include <memory>

#include "language/SectionCommands.h"
#include "utils/StringUtils.h"
#include "vexdesk/analysis/AcTransformStrings.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/ui/TreeListModel.h"

namespace vexdesk {

namespace {

SourceValue TextValue(const std::string& text)
{
    SourceValue value;
    value.text = text;
    return value;
}

// Makes new items so that the two lists share no pointers. A null entry becomes a default
// SourceValue, which keeps the positions. The target is cleared first, so both arguments must not
// be the same list.
void CopyList(const SourceValueList& from, SourceValueList& to)
{
    to.Clear();
    to.text = from.text;
    for (const SourceValue* item : from.items)
        to.items.push_back(new SourceValue(item ? *item : SourceValue()));
}

bool IsClassY(int type) { return !IsClassZElementType(type); }

bool IsSet(const SourceValue& value) { return value.value != UnsetValue; }

// The rows of one system; instance 0 is the top system itself.
void AddSystemVariables(CTreeListModel& tree, const std::string& nodeName, const CSystemInfo& top,
                        const CSystemInfo& system, CTreeListItem* parent, int instance,
                        const OutputSelection& selection)
{
    // The top system's rows go straight under the parent; an instance gets a node of its own.
    CTreeListItem* holder = parent;
    if (instance != 0)
        holder = tree.AppendItem(TreeListNewNode(nodeName), parent);

    // The name is looked up in the subsystem with instance 0, as it is local there. The
    // description, the marker and the stored reference use the instance number within the top
    // system.
    auto leaf = [&](int kind, std::size_t i) {
        const SymbolRef ref(kind, static_cast<int32_t>(i), instance, 0);
        const std::string name = system.GetSymbolName(SymbolRef(kind, static_cast<int32_t>(i), 0, 0), true, "?");
        const std::string description = top.GetSymbolDescription(ref);
        TreeListItemPtr item =
            TreeListNewItemWithObject(std::make_unique<SymbolRef>(ref), name, description.c_str());
        item->image = OutputMarkerImage(selection, ref);
        tree.AppendItem(std::move(item), holder);
    };

    if (!system.nodes.empty()) {
        tree.AppendItem(TreeListNewHeading(AnalysisString(analysisstr::SolvedVariables)), holder);
        for (std::size_t i = 0; i < system.nodes.size(); ++i)
            leaf(skNode, i);
    }

    const auto& elements = system.elements;
    // Remembers the last row before adding leaves, so the heading is inserted ahead of them only
    // when at least one was taken. noted is null when the holder has no rows yet.
    auto elementGroup = [&](unsigned heading, int kind, auto take) {
        CTreeListItem* noted = holder->lastChild;
        bool any = false;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i] && take(*elements[i], i)) {
                leaf(kind, i);
                any = true;
            }
        if (any)
            tree.InsertItemAfter(noted, TreeListNewHeading(AnalysisString(heading)), holder);
    };
    // The series relation is keyed by the plain skElement kind and the instance number, not by the
    // skElementAcross kind that the leaf carries.
    elementGroup(analysisstr::ElementAcross, skElementAcross, [&](const ElementRecord& e, std::size_t i) {
        return IsClassY(e.type) ||
               top.seriesRelation.count(SymbolRef(skElement, static_cast<int32_t>(i), instance, 0)) == 0;
    });
    elementGroup(analysisstr::ElementThrough, skElementThrough,
                 [](const ElementRecord& e, std::size_t) { return !IsClassY(e.type); });

    // Instances are as deep as submodels nest, which the parser bounds.
    CTreeListItem* noted = holder->lastChild;
    for (std::size_t k = 0; k < system.instances.size(); ++k) {
        const InstanceRecord* record = system.instances[k];
        if (!record || record->name.empty())
            continue;
        const int entry = system.TopLevelInstanceIndex(static_cast<int>(k));
        const CSystemInfo* sub = entry > 0 ? system.GetSubsystem(entry) : nullptr;
        // Instance numbers add up on the way down: entry 2 inside instance 3 becomes 5, and under
        // the top system the entry is used as it is.
        if (sub)
            AddSystemVariables(tree, record->name, top, *sub, holder, instance + entry, selection);
    }
    // An instance that came out empty has removed its node by now, so the heading appears only
    // when some submodel left rows.
    if (holder->lastChild != noted)
        tree.InsertItemAfter(noted, TreeListNewHeading(AnalysisString(analysisstr::Submodels)), holder);

    // Runs after the nested instances, so empty nodes vanish from the bottom up. For the top
    // system the holder is the caller's parent, which must stay.
    if (instance != 0 && !holder->firstChild)
        tree.RemoveItem(holder, true);
}

}  // namespace

AcScaleFields::AcScaleFields() : to(TextValue("1E1")), from(TextValue("1E-1"))
{
    // The default list entry is set both as an item, which CheckAcScale reads, and as text, which
    // ToAcScaleData passes on.
    points.value = 501.0;
    list.items.push_back(new SourceValue(TextValue("1")));
    list.text = "1";
}

AcScaleFields::AcScaleFields(const AcScaleFields& other)
    : mode(other.mode), points(other.points), to(other.to), from(other.from), linear(other.linear)
{
    // The list holds raw pointers, so it is copied item by item and not in the initializer list.
    CopyList(other.list, list);
}

AcScaleFields& AcScaleFields::operator=(const AcScaleFields& other)
{
    // Without this test, assigning an object to itself would clear its list before copying it.
    if (this != &other) {
        mode = other.mode;
        points = other.points;
        to = other.to;
        from = other.from;
        linear = other.linear;
        CopyList(other.list, list);
    }
    return *this;
}

void LoadAcScale(const CProblemInfo& problem, int position, AcScaleFields& fields)
{
    // With no FREQ found the fields keep what they had, so the caller passes fresh ones to get the
    // defaults.
    const int freq = problem.FindPreviousCommand(position, ckFreq, 1);
    if (freq >= 0) {
        const auto& command = static_cast<const CListCommand&>(*problem.commands[freq]);
        if (command.mode == fmRange || command.mode == fmLinRange)
            fields.mode = 0;
        else if (command.mode == fmList)
            fields.mode = 1;
        fields.linear = command.mode == fmLinRange ? 1 : 0;
        // Only the side that the mode uses is loaded; the other keeps its earlier content.
        if (fields.mode == 0) {
            fields.from.text = command.from.text;
            fields.to.text = command.to.text;
        } else {
            fields.list.Clear();
            for (const SourceValue* point : command.values.items)
                fields.list.items.push_back(new SourceValue(TextValue(point ? point->text : std::string())));
        }
    }
    // The point count is taken only in an AC section and only when the PRINT gives one.
    if (problem.GetSectionKindAt(position) == ckSectionAc) {
        const int print = problem.FindPreviousCommand(position, ckPrint, 1);
        if (print >= 0) {
            const auto& command = static_cast<const CPrintCommand&>(*problem.commands[print]);
            if (IsSet(command.pointCount))
                fields.points.value = command.pointCount.value;
        }
    }
}

OutputSelection LoadAcSelection(const CProblemInfo& problem, int position)
{
    // Stays empty outside an AC section or without a PRINT; a variable named twice is added once.
    OutputSelection selection;
    if (problem.GetSectionKindAt(position) != ckSectionAc)
        return selection;
    const int print = problem.FindPreviousCommand(position, ckPrint, 1);
    if (print < 0)
        return selection;
    for (const PositionedRef& variable : static_cast<const CPrintCommand&>(*problem.commands[print]).variables)
        selection.AddIfAbsent(variable.ref);
    return selection;
}

// The first failure is returned, so the order of the checks decides which message appears.
// Controls that are not usable are skipped, which keeps fields not in use from blocking the save.
AcScaleCheck CheckAcScale(const AcScaleFields& fields, const std::function<bool(int)>& usable)
{
    using namespace acctl;
    const double from = fields.from.value;
    if (usable(From)) {
        // A linear range may start at 0, but a logarithmic one may not, as 0 has no logarithm.
        if (fields.linear == 1 && !(IsSet(fields.from) && from >= 0))
            return {analysisstr::LinearLowerLimitNegative, From};
        if (fields.linear == 0 && !(IsSet(fields.from) && from > 0))
            return {analysisstr::LogarithmicLowerLimitNotPositive, From};
    }
    // Equal limits fail too: 10 to 10 is reported.
    if (usable(From) && usable(To) && IsSet(fields.from) && IsSet(fields.to) && !(from < fields.to.value))
        return {analysisstr::RangeOrder, From};
    // 0 is allowed as a point; a null or unset item fails with the same message as a negative one.
    if (usable(PointList))
        for (const SourceValue* item : fields.list.items)
            if (!item || !IsSet(*item) || !(item->value >= 0))
                return {analysisstr::FrequencyPointsNegative, PointList};
    if (usable(Points) && !(IsSet(fields.points) && fields.points.value >= 2))
        return {analysisstr::TooFewPoints, Points};
    return {};
}

AcScaleData ToAcScaleData(const AcScaleFields& fields)
{
    AcScaleData data;
    data.mode = fields.mode;
    data.linear = fields.linear;
    data.from = fields.from;
    data.to = fields.to;
    data.list = fields.list.text;
    data.points = fields.points.value;
    return data;
}

void FillAcOutputTree(CTreeListModel& tree, const CSystemInfo& top, const OutputSelection& selection)
{
    // Instance 0 puts the rows directly under the root, which is not emptied first.
    AddSystemVariables(tree, std::string(), top, top, tree.GetRootItem(), 0, selection);
}

}  // namespace vexdesk
