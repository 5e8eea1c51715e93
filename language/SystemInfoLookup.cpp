/*
 * Turns symbol references and text offsets into records across a tree of nested systems. For a
 * reference, GetSubsystem follows the instance tree down from this system by submodel name, and
 * the kind then selects the list that the index applies to. For an offset, FindItemAt uses the
 * spans prepared by IndexItemPositions and falls back to a plain walk when they are absent or the
 * list sizes have changed. In both forms of the offset search, local submodels are asked before
 * the system's own items.
 */
#include "language/ParseResults.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "language/ParseResultsExternal.h"
#include "language/ParserSupport.h"
#include "utils/StringUtils.h"

namespace {

// The two source kinds are tested separately from the range but refer to the same element list.
bool IsElementKind(int kind) { return InRange(kind, skElement, skElementThroughIm) || kind == skSourceE || kind == skSourceJ; }

// The record of a reference in the given system, without instance resolution.
const ItemRecord* ItemOf(const CSystemInfo& system, const SymbolRef& ref)
{
    // Only kind and index are used, so the caller must pass the system that the reference's
    // instance stands for. The range tests rely on related kinds being neighbours in the enum; a
    // derived kind in a range leads to the same record as its base kind.
    const int kind = ref.kind;
    const int i = ref.index;
    if (InRange(kind, skNode, skNodeIm) || kind == skBsNode)
        return At(system.nodes, i);
    if (InRange(kind, skPole, skBranchThroughDiff))
        return At(system.pins, i);
    if (IsElementKind(kind))
        return At(system.elements, i);
    if (InRange(kind, skUserFunction, skUserFunction3))
        return At(system.functions, i);
    if (InRange(kind, skOperatorFunction, skOperatorFunctionSlo))
        return At(system.operatorFunctions, i);
    switch (kind) {
    case skLocalSubmodel: return At(system.localSubmodelDeclarations, i);
    case skFormalParameter: return At(system.formalParameters, i);
    case skCoupling: return At(system.couplings, i);
    case skBlock:
    case skBtState: return At(system.blocks, i);
    case skDefinition: return At(system.definitions, i);
    case skEvent: return At(system.events, i);
    case skInterval: return At(system.intervals, i);
    case skInstance: return At(system.instances, i);
    case skDelayBlock: return At(system.delayBlocks, i);
    case skSampleHold: return At(system.sampleHoldBlocks, i);
    default: return nullptr;
    }
}

}  // namespace

// ---- Submodels and instances ---------------------------------------------------------

namespace {

const std::string& SystemNameOf(const CSystemInfo& system) { return system.systemName; }

// The first submodel of that name (ignoring case) in a list: found through
// the list's index when there is one, else scanned.
template <class List>
CSystemInfo* FindSubmodelIn(const List& list, NameIndex* index, std::uint64_t modifications,
                            std::uint64_t rewrites, const std::string& name)
{
    // A null index makes this a scan. The two counters let the index notice that the list has
    // changed since it was filled.
    const int found = FindIndexedNameNoCase(list, name, SystemNameOf, index, modifications, rewrites);
    return found < 0 ? nullptr : list[static_cast<std::size_t>(found)];
}

}  // namespace

CSystemInfo::SubmodelNames* CSystemInfo::SubmodelIndexes(std::size_t listSize) const
{
    // Shorter lists are scanned.
    if (listSize < NameIndexMinSize)
        return nullptr;
    // Created on first need, by whichever list first reaches the minimum size. One object serves
    // both the local and the external list, with a separate index for each.
    if (!m_submodelNames)
        m_submodelNames = std::make_unique<SubmodelNames>();
    return m_submodelNames.get();
}

CSystemInfo* CSystemInfo::FindLocalSubmodel(const std::string& submodelName) const
{
    SubmodelNames* names = SubmodelIndexes(localSubmodels.size());
    return FindSubmodelIn(localSubmodels, names ? &names->locals : nullptr, localSubmodels.modification_count(),
                          localSubmodels.rewrite_count(), submodelName);
}

CSystemInfo* CSystemInfo::FindSubmodel(const std::string& submodelName) const
{
    // Tested before the lists and with exact case, so a submodel of that name cannot take the
    // place of the system itself.
    if (submodelName == "#main")
        return const_cast<CSystemInfo*>(this);
    // Local submodels come first, so one hides an external submodel of the same name.
    if (CSystemInfo* local = FindLocalSubmodel(submodelName))
        return local;
    // The list only grows: its size counts its changes.
    SubmodelNames* names = SubmodelIndexes(externalSubmodels.size());
    return FindSubmodelIn(externalSubmodels, names ? &names->externals : nullptr, externalSubmodels.size(), 0,
                          submodelName);
}

// Climbs from an entry to the root, entry 0, and collects the submodel names innermost first. If
// entry 3 is "B" under entry 1, and entry 1 is "A" under the root, instance 3 gives "B", "A".
// Instance 0 gives an empty path and true. The path points at strings inside the tree, so it must
// not outlive the entries, and after a false result it may hold only part of the way.
bool CSystemInfo::GetInstancePath(int instance, std::vector<const std::string*>& path) const
{
    path.clear();
    for (int entry = instance; entry != 0;) {
        const InstanceTreeEntry* found = At(instanceTree, entry);
        // Entries follow their parents; anything else would not end.
        if (!found || found->parent < 0 || found->parent >= entry)
            return false;
        path.push_back(&found->submodelName);
        entry = found->parent;
    }
    return true;
}

CSystemInfo* CSystemInfo::GetSubsystem(int instance) const
{
    std::vector<const std::string*> path;
    if (!GetInstancePath(instance, path))
        return nullptr;
    CSystemInfo* system = const_cast<CSystemInfo*>(this);
    // The path is read backwards to go from the root inwards: "B", "A" means find "A" here, then
    // "B" inside "A". Each name is looked up in the system just found, because the same name can
    // mean another submodel at another level. A failed lookup ends the loop with null, and an
    // empty path returns this system.
    for (auto name = path.rbegin(); name != path.rend() && system; ++name)
        system = system->FindSubmodel(**name);
    return system;
}

// Resolves the whole tree in one pass. Each entry needs a single name lookup in its parent's
// system, where calling GetSubsystem for each would repeat the way down from the root.
std::vector<CSystemInfo*> CSystemInfo::GetSubsystems() const
{
    std::vector<CSystemInfo*> systems(instanceTree.size(), nullptr);
    if (systems.empty())
        return systems;
    systems[0] = const_cast<CSystemInfo*>(this);
    for (std::size_t i = 1; i < systems.size(); ++i) {
        const InstanceTreeEntry* entry = instanceTree[i];
        // A parent must stand before its child, since only then is its slot already filled.
        // Entries that break this stay null, matching the rule in GetInstancePath.
        if (!entry || entry->parent < 0 || static_cast<std::size_t>(entry->parent) >= i)
            continue;
        // A parent that was not resolved leaves its children null as well.
        if (CSystemInfo* parentSystem = systems[static_cast<std::size_t>(entry->parent)])
            systems[i] = parentSystem->FindSubmodel(entry->submodelName);
    }
    return systems;
}

int CSystemInfo::IndexOfLocalSubmodel(const CSystemInfo* system) const
{
    // Compares addresses, not names, so a different object with the same name is not found.
    for (size_t i = 0; i < localSubmodels.size(); ++i)
        if (localSubmodels[i] == system)
            return static_cast<int>(i);
    return -1;
}

// Gives the position of an entry among the direct children of the root, or -1 if it is not one.
// With parents -1, 0, 1, 0, 0 for entries 0-4, entry 4 has ordinal 2, since entries 1 and 3 come
// before it. TopLevelInstanceIndex is the reverse and leads from 2 back to 4.
int CSystemInfo::TopLevelInstanceOrdinal(int entry) const
{
    const InstanceTreeEntry* found = At(instanceTree, entry);
    if (!found || found->parent != 0)
        return -1;
    int ordinal = 0;
    for (int i = 0; i < entry; ++i)
        if (instanceTree[i] && instanceTree[i]->parent == 0)
            ++ordinal;
    return ordinal;
}

int CSystemInfo::TopLevelInstanceIndex(int ordinal) const
{
    if (ordinal < 0)
        return -1;
    // The decrement stands last in the condition so that it runs only for top-level entries. With
    // the parents above, ordinal 2 drops at entries 1 and 3 and is zero at entry 4.
    for (size_t i = 0; i < instanceTree.size(); ++i)
        if (instanceTree[i] && instanceTree[i]->parent == 0 && ordinal-- == 0)
            return static_cast<int>(i);
    return -1;
}

// ---- Records by reference ---------------------------------------------------------------

ElementRecord* CSystemInfo::GetElement(const SymbolRef& ref) const
{
    // The kind is checked before anything else because an index has meaning only in its own kind's
    // list: node 3 is not element 3. A wrong kind, an instance that cannot be resolved and an
    // index outside the list all end in null, and the getters below follow the same pattern.
    CSystemInfo* system = IsElementKind(ref.kind) ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->elements, ref.index) : nullptr;
}

BlockRecord* CSystemInfo::GetBlock(const SymbolRef& ref) const
{
    // Both kinds carry an index into the block list.
    const bool kindOk = ref.kind == skBlock || ref.kind == skBtState;
    CSystemInfo* system = kindOk ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->blocks, ref.index) : nullptr;
}

CouplingRecord* CSystemInfo::GetCoupling(const SymbolRef& ref) const
{
    CSystemInfo* system = ref.kind == skCoupling ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->couplings, ref.index) : nullptr;
}

EventRecord* CSystemInfo::GetEvent(const SymbolRef& ref) const
{
    CSystemInfo* system = ref.kind == skEvent ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->events, ref.index) : nullptr;
}

InstanceRecord* CSystemInfo::GetSubmodelInstance(const SymbolRef& ref) const
{
    CSystemInfo* system = ref.kind == skInstance ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->instances, ref.index) : nullptr;
}

FunctionRecord* CSystemInfo::GetFunction(const SymbolRef& ref) const
{
    CSystemInfo* system =
        InRange(ref.kind, skUserFunction, skUserFunction3) ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->functions, ref.index) : nullptr;
}

OperatorFunctionRecord* CSystemInfo::GetOperatorFunction(const SymbolRef& ref) const
{
    CSystemInfo* system = InRange(ref.kind, skOperatorFunction, skOperatorFunctionSlo)
                              ? GetSubsystem(ref.instance)
                              : nullptr;
    return system ? At(system->operatorFunctions, ref.index) : nullptr;
}

TimedBlockRecord* CSystemInfo::GetAfterDefinition(const SymbolRef& ref) const
{
    CSystemInfo* system = ref.kind == skDelayBlock ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->delayBlocks, ref.index) : nullptr;
}

TimedBlockRecord* CSystemInfo::GetPeriodDefinition(const SymbolRef& ref) const
{
    CSystemInfo* system = ref.kind == skSampleHold ? GetSubsystem(ref.instance) : nullptr;
    return system ? At(system->sampleHoldBlocks, ref.index) : nullptr;
}

NodeRecord* CSystemInfo::GetNodeRecord(const SymbolRef& ref) const
{
    // Narrower than ItemOf: just the plain and Diff kinds are accepted here, so other node kinds
    // return null although ItemOf would find their record.
    const bool node = ref.kind == skNode || ref.kind == skNodeDiff;
    const bool pin = ref.kind == skPole || ref.kind == skPoleDiff;
    CSystemInfo* system = node || pin ? GetSubsystem(ref.instance) : nullptr;
    if (!system)
        return nullptr;
    // At this point exactly one of the two flags is set, so not being a node means being a pin.
    return node ? At(system->nodes, ref.index) : At(system->pins, ref.index);
}

ParameterItem* CSystemInfo::GetVariableDefinition(const SymbolRef& ref) const
{
    const bool formal = ref.kind == skFormalParameter;
    CSystemInfo* system = formal || ref.kind == skDefinition ? GetSubsystem(ref.instance) : nullptr;
    if (!system)
        return nullptr;
    return formal ? At(system->formalParameters, ref.index) : At(system->definitions, ref.index);
}

std::string CSystemInfo::GetLocalItemName(const SymbolRef& ref) const
{
    // Works on this system's own lists and ignores the reference's instance. Only base kinds are
    // listed, so a derived element kind gives an empty name even though its record exists.
    switch (ref.kind) {
    case skElement:
    case skCoupling:
    case skBlock:
    case skDefinition:
    case skEvent:
    case skUserFunction:
    case skInstance:
    case skDelayBlock:
    case skSampleHold: {
        const ItemRecord* item = ItemOf(*this, ref);
        return item ? item->name : std::string();
    }
    default:
        return {};
    }
}

TextPosition CSystemInfo::GetItemPosition(const SymbolRef& ref) const
{
    // The instance is resolved here, so the position refers to the text in which that submodel was
    // written.
    const CSystemInfo* system = GetSubsystem(ref.instance);
    const ItemRecord* item = system ? ItemOf(*system, ref) : nullptr;
    return item ? item->position : TextPosition();
}

ItemAt CSystemInfo::WalkItemsAt(int offset) const
{
    // Going into the locals first makes the innermost system win when an item of this system
    // covers the same text.
    for (CSystemInfo* local : localSubmodels) {
        if (!local)
            continue;
        ItemAt found = local->WalkItemsAt(offset);
        if (found.ref.kind != skNone)
            return found;
    }
    // Items are tried in declaration order, and the first whose position holds the offset is
    // taken.
    for (const SymbolRef& ref : declarationOrder) {
        const ItemRecord* item = ItemOf(*this, ref);
        if (item && item->position.Holds(offset))
            return {ref, const_cast<CSystemInfo*>(this)};
    }
    return {};
}

// Sorts the spans by start when none overlaps another; keeps list order otherwise.
void CSystemInfo::ArrangeSpans(std::vector<ItemSpan>&& spans, SpanList& list)
{
    // Sorting is done on a copy so that the original order is still there if an overlap turns up.
    // Each span carries its list index in order, so sorting does not lose track of the item.
    std::vector<CSystemInfo::ItemSpan> sorted = spans;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.from < b.from; });
    bool disjoint = true;
    // Ends are exclusive, so spans that touch do not overlap: 0-5 and 5-9 pass, 0-6 and 5-9 do
    // not. After sorting by start, comparing neighbours is enough.
    for (std::size_t i = 1; i < sorted.size() && disjoint; ++i)
        disjoint = sorted[i - 1].to <= sorted[i].from;
    list.sorted = disjoint;
    list.spans = disjoint ? std::move(sorted) : std::move(spans);
    list.spans.shrink_to_fit();
}

// The span holding the offset: by binary search in a sorted list, else the
// first from `next` on in list order; null when none. `next` is where a walk
// goes on after a candidate that found nothing.
const CSystemInfo::ItemSpan* CSystemInfo::SpanAt(const SpanList& list, int offset, std::size_t& next)
{
    const std::vector<CSystemInfo::ItemSpan>& spans = list.spans;
    if (list.sorted) {
        // A sorted list has at most one candidate for an offset, so a second call has nothing more
        // to offer.
        if (next > 0)
            return nullptr;
        next = spans.size();
        // This finds the first span starting after the offset, so only the one before it can hold
        // the offset. With spans 0-5 and 8-12, offset 6 leads to 8-12; its predecessor 0-5 ends
        // too early and the result is null.
        auto after = std::upper_bound(spans.begin(), spans.end(), offset,
                                      [](int value, const auto& span) { return value < span.from; });
        if (after == spans.begin())
            return nullptr;
        const CSystemInfo::ItemSpan& span = *(after - 1);
        return offset < span.to ? &span : nullptr;
    }
    for (; next < spans.size(); ++next)
        if (spans[next].from <= offset && offset < spans[next].to)
            return &spans[next++];
    return nullptr;
}

void CSystemInfo::IndexItemPositions()
{
    auto index = std::make_unique<ItemPositionIndex>();
    // These two sizes are what CurrentItemIndex compares later. Changing positions while both
    // sizes stay the same goes unnoticed, so such a change calls for building the index again.
    index->itemCount = declarationOrder.size();
    index->localCount = localSubmodels.size();
    bool any = false;
    // The first span sets the bounds and later ones stretch them: 20-30 followed by 5-12 gives
    // 5-30. The flag keeps the initial bounds from being taken for a real span.
    const auto widen = [&](int32_t from, int32_t to) {
        index->from = any ? std::min(index->from, from) : from;
        index->to = any ? std::max(index->to, to) : to;
        any = true;
    };
    std::vector<ItemSpan> locals;
    for (std::size_t i = 0; i < localSubmodels.size(); ++i) {
        CSystemInfo* local = localSubmodels[i];
        if (!local)
            continue;
        // Inner systems must be indexed first, because their overall range becomes a span of this
        // system. An index that is still current is reused.
        if (!local->CurrentItemIndex())
            local->IndexItemPositions();
        const ItemPositionIndex& inner = *local->m_itemIndex;
        // A local with an empty range holds no offset, so it gets no span. Null locals were
        // skipped above, which is why FindItemAt can follow a span's order without a null check.
        if (inner.from < inner.to) {
            locals.push_back({inner.from, inner.to, static_cast<int32_t>(i)});
            widen(inner.from, inner.to);
        }
    }
    std::vector<ItemSpan> items;
    items.reserve(declarationOrder.size());
    for (std::size_t i = 0; i < declarationOrder.size(); ++i) {
        const ItemRecord* item = ItemOf(*this, declarationOrder[i]);
        // Records that are absent, or whose text is empty, are left out. The stored number is the
        // place in declarationOrder, not the index in the item's own list.
        if (item && item->position.IsValid() && item->position.from < item->position.to) {
            items.push_back({item->position.from, item->position.to, static_cast<int32_t>(i)});
            widen(item->position.from, item->position.to);
        }
    }
    ArrangeSpans(std::move(locals), index->locals);
    ArrangeSpans(std::move(items), index->items);
    // The new index is installed only when complete, replacing the previous one.
    m_itemIndex = std::move(index);
}

const CSystemInfo::ItemPositionIndex* CSystemInfo::CurrentItemIndex() const
{
    const ItemPositionIndex* index = m_itemIndex.get();
    // Null means that no index was built or that items or local submodels were added or removed
    // since; IndexItemPositions and FindItemAt both rely on this test.
    const bool current =
        index && index->itemCount == declarationOrder.size() && index->localCount == localSubmodels.size();
    return current ? index : nullptr;
}

ItemAt CSystemInfo::FindItemAt(int offset) const
{
    const ItemPositionIndex* index = CurrentItemIndex();
    // Without a current index the walk gives the answer, at the cost of visiting the records one
    // by one.
    if (!index)
        return WalkItemsAt(offset);
    // An early exit for offsets outside everything indexed, nested systems included; the upper
    // bound is exclusive.
    if (offset < index->from || offset >= index->to)
        return {};
    std::size_t next = 0;
    // A local's span runs from its first item to its last and may include gaps. An offset in a gap
    // finds nothing inside, so the loop tries the next overlapping local, and after that this
    // system's own items.
    while (const ItemSpan* span = SpanAt(index->locals, offset, next)) {
        ItemAt found = localSubmodels[static_cast<std::size_t>(span->order)]->FindItemAt(offset);
        if (found.ref.kind != skNone)
            return found;
    }
    next = 0;
    // One call is enough here: any span found is already an item, with no deeper search that could
    // fail.
    if (const ItemSpan* span = SpanAt(index->items, offset, next))
        return {declarationOrder[static_cast<std::size_t>(span->order)], const_cast<CSystemInfo*>(this)};
    return {};
}

// Returns the innermost system whose body holds the offset and moves the offset to the start of
// the item found there. If no item is found the offset stays as it was, and it is also unchanged
// when the result is null.
CSystemInfo* CSystemInfo::FindSystemAtPosition(int& offset) const
{
    for (CSystemInfo* local : localSubmodels)
        if (local)
            if (CSystemInfo* found = local->FindSystemAtPosition(offset))
                return found;
    // The end of the body counts as inside, unlike the exclusive end of item spans, so a position
    // just behind the last character still belongs to the system.
    if (!bodyPosition.IsValid() || offset < bodyPosition.from || offset > bodyPosition.to)
        return nullptr;
    ItemAt item = FindItemAt(offset);
    if (item.ref.kind != skNone && item.system)
        if (const ItemRecord* record = ItemOf(*item.system, item.ref))
            offset = record->position.from;
    return const_cast<CSystemInfo*>(this);
}

const SourceValue& CSystemInfo::GetItemValue(const SymbolRef& ref) const
{
    // Shared by all calls so that a reference can be returned even when there is no record. Other
    // results refer into the record itself and last only as long as it does.
    static const SourceValue empty;
    const int kind = ref.kind;
    if (kind == skFormalParameter || kind == skDefinition) {
        const ParameterItem* item = GetVariableDefinition(ref);
        return item ? item->value : empty;
    }
    // Kinds outside this range get the empty value, even those for which GetElement would find a
    // record.
    if (InRange(kind, skElement, skElementThroughDiff)) {
        const ElementRecord* element = GetElement(ref);
        return element ? element->value : empty;
    }
    if (kind == skCoupling) {
        const CouplingRecord* coupling = GetCoupling(ref);
        return coupling ? coupling->value : empty;
    }
    // Only skBlock has a value here; skBtState gives the empty one although GetBlock accepts it.
    if (kind == skBlock) {
        const BlockRecord* block = GetBlock(ref);
        return block ? block->expression : empty;
    }
    if (kind == skEvent) {
        const EventRecord* event = GetEvent(ref);
        return event ? event->condition : empty;
    }
    return empty;
}

// ---- Held catalogues and function specifications ---------------------------------------

CCatalog* CSystemInfo::FindHeldCatalog(const std::string& catalogName) const
{
    // Searches this system's own list only, not its submodels, and takes the first match ignoring
    // case.
    for (CCatalog* catalog : catalogs)
        if (catalog && utils::EqualsNoCase(catalog->name, catalogName))
            return catalog;
    return nullptr;
}

CFunctionInfo* CSystemInfo::FindHeldFunctionInfo(const std::string& functionName) const
{
    for (CFunctionInfo* function : functionInfos)
        if (function && utils::EqualsNoCase(function->name, functionName))
            return function;
    return nullptr;
}

std::string CSystemInfo::GetFolder() const
{
    return utils::GetFolder(path);
}

void CSystemInfo::ShrinkLists()
{
    // The fold applies shrink_to_fit to each list in turn, so a new list only has to be added to
    // the call below. Sizes do not change, which leaves a position index current, but storage may
    // move, so pointers into the lists' storage should not be kept across this call.
    const auto shrink = [](auto&... lists) { (lists.shrink_to_fit(), ...); };
    shrink(pins, formalParameters, localSubmodelDeclarations, nodes, elements, couplings, blocks, delayBlocks,
           sampleHoldBlocks, definitions, events, intervals, functions, declarationOrder, sysvars, instanceTree,
           instances, operatorFunctions, itemDescriptions, constants, code, initialValues);
}
