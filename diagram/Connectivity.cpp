#include "diagram/Connectivity.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "diagram/Diagram.h"
#include "utils/StringUtils.h"

namespace diagram {

namespace {

const utils::StringTableEntry ConnectivityStrings[] = {
    {IDS_INCOMPATIBLE_MULTILINKS, "Interconnection of incompatible multilinks: "},
    {IDS_BLOCK_OUTPUTS_JOINED, "Forbiden interconnection of block outputs"},
    {IDS_INCOMPATIBLE_LINKS, "Interconnection of incompatible links - '{}' vs. '{}'"},
    {IDS_NODE_ALREADY_NAMED, "The node has been already named as '{}'"},
    {IDS_LINK_COUNTS_DIFFER, "Different number of links in the multilinks - {} vs. {}"},
    {IDS_INVALID_MULTILINK_LINK, "Invalid link in the multilink"},
    {IDS_REFERENCE_USED_TWICE, "Reference '{}' is used more than once"},
    {IDS_LINK_NOT_IN_MULTILINK, "Link '{}' has not been found in the second multilink"},
    {IDS_MULTILINK_COMPONENT, "Component {}: "},
};

// How far a node's marker reaches on each side, and how far beyond its body
// the marker of a name used twice.
constexpr int NodeMarkerReach = 50;
constexpr int DuplicateNameReach = 100;
// Link records and attribute lists from this size on are searched by key
// through a hash instead of a walk, so that wide multilinks stay linear.
constexpr std::size_t KeyedSearchSize = 8;

// The message with its "{}" filled left to right; a "{}" inside a value is
// kept as it is, so that one odd kind word cannot take the other's place.
std::string ConnectivityText(unsigned int id, std::initializer_list<std::string> values = {})
{
    RegisterConnectivityStrings();
    const std::string text = utils::LoadStringResource(id);
    std::string filled;
    std::size_t at = 0;
    for (const std::string& value : values) {
        const std::size_t found = text.find("{}", at);
        if (found == std::string::npos)
            break;
        filled.append(text, at, found - at);
        filled += value;
        at = found + 2;
    }
    filled.append(text, at, std::string::npos);
    return filled;
}

Rect NodeMarkerRect(const CDNode* node)
{
    const Point p = node->GetPosition();
    return Rect{p.x, p.y, p.x, p.y}.Inflated(NodeMarkerReach);
}

// The first attribute of the list keyed by key (exact), else null.
const PinAttribute* FindKeyedAttribute(const std::vector<PinAttribute>& list, const std::string& key)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const PinAttribute& a) { return a.key == key; });
    return it == list.end() ? nullptr : &*it;
}

// Per node, the walk that last stamped it and what that walk brought it:
// open addressing in one table, so that stamping costs no allocation.
class NodeWalkStamps {
public:
    NodeWalkStamps() { Resize(16); }

    void Set(const CDNode* node, std::uint64_t walk, const void* source)
    {
        if (2 * (m_used + 1) > m_slots.size())
            Resize(2 * m_slots.size());
        Slot& slot = m_slots[Place(node)];
        if (!slot.node) {
            slot.node = node;
            ++m_used;
        }
        slot.walk = walk;
        slot.source = source;
    }

    bool Has(const CDNode* node, std::uint64_t walk, const void* source) const
    {
        const Slot& slot = m_slots[Place(node)];
        return slot.node == node && slot.walk == walk && slot.source == source;
    }

private:
    struct Slot {
        const CDNode* node = nullptr;
        std::uint64_t walk = 0;
        const void* source = nullptr;
    };

    // Where the node is, or the empty slot where it would go.
    std::size_t Place(const CDNode* node) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = (reinterpret_cast<std::uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (m_slots[i].node && m_slots[i].node != node)
            i = (i + 1) & mask;
        return i;
    }

    void Resize(std::size_t wanted)
    {
        std::size_t size = 16;
        while (size < wanted)
            size *= 2;
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.node)
                m_slots[Place(slot.node)] = slot;
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

// The naming walks: AssignLinks, AddLinkToMultilink, SetNodeName and
// SetLinkName call one another through the ends of each node they reach.
// They run depth first on a stack of frames of their own, each frame the
// node being visited and the next of its ends to follow, so that a wire of
// any length is walked in the same order without growing the call stack.
class NodeNamingWalk {
public:
    explicit NodeNamingWalk(CDDiagram& diagram) : m_diagram(diagram) {}

    // stable: the attributes stay as they are while the walk runs (a
    // symbol's pin), so they need no copy.
    void Assign(CDNode* node, const std::vector<PinAttribute>& attributes, bool stable)
    {
        ++m_walk;
        EnterAssign(IndexOf(node), node, stable ? &attributes : &m_lists.emplace_back(attributes));
        Run();
    }
    void AddLink(CDNode* node, const PinAttribute& record)
    {
        ++m_walk;
        EnterAddLink(IndexOf(node), node, &m_lists.emplace_back(1, record).front());
        Run();
    }
    void NodeName(CDNode* node, const std::string& name) { NodeName(IndexOf(node), node, name); }
    void NodeName(std::uint32_t index, CDNode* node, const std::string& name)
    {
        ++m_walk;
        EnterNodeName(index, node, &m_names.emplace_back(name));
        Run();
    }
    void LinkName(CDNode* node, const std::string& key, const std::string& name)
    {
        ++m_walk;
        const std::string* keyCopy = &m_names.emplace_back(key);
        EnterLinkName(IndexOf(node), node, keyCopy, &m_names.emplace_back(name));
        Run();
    }

    // Empties the names and records of every node for a naming of all of
    // them (with the table, when each is first written). With noteSteps the walks that follow, over nodes whose ends stay
    // as they are until Finish, use a table: where each end of each node
    // leads is noted in the same pass, in one flat table of node numbers in
    // the ends' order, and what the walks give a node is kept in flat tables
    // by its number and written into it once, in list order, by Finish. A
    // walk then reads and writes small tables instead of the node and end
    // objects: in a large diagram each of those is a cache miss, and one
    // node after another on a wire they cannot overlap.
    void Start(bool noteSteps)
    {
        ObjectList<CDNode>& nodes = m_diagram.GetNodes();
        m_noted = noteSteps;
        if (noteSteps) {
            const std::size_t space = nodes.NumberSpace();
            m_table.assign(space, NodeEntry{});
            m_order.clear();
            m_order.reserve(nodes.size());
            m_steps.clear();
            m_stepEntries.clear();
        }
        for (CDNode& node : nodes) {
            if (!noteSteps) {
                node.SetName(std::string());
                node.GetLinkRecords().clear();
                node.SetLinksAssigned(false);
                continue;
            }
            // With the table a node is emptied when it is first written.
            const auto index = static_cast<std::uint32_t>(nodes.NumberOf(&node));
            m_table[index].node = &node;
            m_order.push_back(index);
            m_table[index].stepBegin = static_cast<std::uint32_t>(m_steps.size());
            for (IDConnectable* end : node.GetEnds()) {
                if (end->GetKind() == KindConnector) {
                    if (CDNode* other = static_cast<CDConnector*>(end)->GetOtherEnd(&node))
                        m_steps.push_back(static_cast<std::uint32_t>(nodes.NumberOf(other)));
                } else if (end->GetKind() == KindBusEntry) {
                    m_steps.push_back(EntryStep | static_cast<std::uint32_t>(m_stepEntries.size()));
                    m_stepEntries.push_back(static_cast<CDBusEntry*>(end));
                }
            }
            m_table[index].stepEnd = static_cast<std::uint32_t>(m_steps.size());
        }
    }

    // Calls visit(index, node) for each node in list order, reading no node
    // for it with the table; the index is for the calls below that take one.
    template <class Visit>
    void ForEachNode(Visit&& visit)
    {
        if (!m_noted) {
            for (CDNode& node : m_diagram.GetNodes())
                visit(std::uint32_t{0}, &node);
            return;
        }
        for (const std::uint32_t index : m_order)
            visit(index, m_table[index].node);
    }

    // Writes what the walks kept aside into the nodes, in list order, then
    // names each record still unnamed after its node.
    void Finish()
    {
        const auto finish = [](CDNode& node) {
            for (PinAttribute& record : node.GetLinkRecords())
                if (record.name.empty())
                    record.name = node.GetName() == "0" ? node.GetName() : node.GetName() + record.key;
        };
        if (!m_noted) {
            for (CDNode& node : m_diagram.GetNodes())
                finish(node);
            return;
        }
        for (const std::uint32_t index : m_order) {
            Write(index);
            finish(*m_table[index].node);
        }
    }

    // Nodes whose links-assigned flag the walks set go there, when given.
    void RecordAssigned(std::vector<CDNode*>* into) { m_assigned = into; }

    // The node's state as the walks left it, kept aside or written.
    bool IsAssigned(const CDNode* node) const { return IsAssigned(IndexOf(node), node); }
    const std::string& NameOf(const CDNode* node) const { return NameOf(IndexOf(node), node); }
    const std::vector<PinAttribute>& RecordsOf(const CDNode* node) const { return RecordsOf(IndexOf(node), node); }

    // The node's first record keyed by key (exact), else null.
    PinAttribute* FindRecord(CDNode* node, const std::string& key) { return FindRecord(IndexOf(node), node, key); }

    bool HasName(std::uint32_t index, const CDNode* node) const
    {
        return m_noted ? (m_table[index].flags & FlagNamed) != 0 : !node->GetName().empty();
    }
    std::size_t RecordCount(std::uint32_t index, const CDNode* node) const { return RecordsOf(index, node).size(); }

private:
    enum class Step { Assign, AddLink, NodeName, LinkName };
    struct Frame {
        Step step;
        std::uint32_t index;
        CDNode* node;
        const std::vector<PinAttribute>* attributes;
        const PinAttribute* record;
        const std::string* name;
        const std::string* key;
        std::size_t next;
    };
    // A node of the table: where its steps are, its state, and what it was
    // given and not yet written (its records are a copy of the list, its
    // name the string; both live as long as the walk object). One entry
    // holds all that a step to the node reads.
    struct NodeEntry {
        CDNode* node = nullptr;
        const std::vector<PinAttribute>* records = nullptr;
        const std::string* name = nullptr;
        std::uint32_t stepBegin = 0;
        std::uint32_t stepEnd = 0;
        std::uint8_t flags = 0;
    };
    enum : std::uint8_t {
        FlagAssigned = 1,
        FlagNamed = 2,
        // The name also goes to the single record, once written: the
        // records were still the list's copy when the name came.
        FlagNameToRecord = 4,
        // The node holds what it was given; until then it holds what an
        // earlier naming gave it.
        FlagWritten = 8,
    };
    static constexpr std::uint32_t EntryStep = 0x80000000u;

    std::uint32_t IndexOf(const CDNode* node) const
    {
        return m_noted ? static_cast<std::uint32_t>(m_diagram.GetNodes().NumberOf(node)) : 0;
    }

    bool IsAssigned(std::uint32_t index, const CDNode* node) const
    {
        return m_noted ? (m_table[index].flags & FlagAssigned) != 0 : node->AreLinksAssigned();
    }
    // With the table a node not yet written holds what an earlier naming
    // gave it: what it holds now is kept aside, or nothing.
    const std::string& NameOf(std::uint32_t index, const CDNode* node) const
    {
        static const std::string none;
        if (!m_noted)
            return node->GetName();
        const NodeEntry& entry = m_table[index];
        return entry.name ? *entry.name : entry.flags & FlagWritten ? node->GetName() : none;
    }
    const std::vector<PinAttribute>& RecordsOf(std::uint32_t index, const CDNode* node) const
    {
        static const std::vector<PinAttribute> none;
        if (!m_noted)
            return node->GetLinkRecords();
        const NodeEntry& entry = m_table[index];
        return entry.records ? *entry.records : entry.flags & FlagWritten ? node->GetLinkRecords() : none;
    }

    // What was kept aside for the node goes into it: records, then name. A
    // node first written is emptied first.
    void Write(std::uint32_t index)
    {
        NodeEntry& entry = m_table[index];
        CDNode* node = entry.node;
        if (!(entry.flags & FlagWritten)) {
            entry.flags |= FlagWritten;
            node->SetName(std::string());
            node->GetLinkRecords().clear();
            node->SetLinksAssigned(false);
        }
        if (!entry.records && !entry.name)
            return;
        if (entry.records) {
            node->GetLinkRecords() = *entry.records;
            node->SetLinksAssigned(true);
        }
        if (entry.name) {
            node->SetName(*entry.name);
            std::vector<PinAttribute>& records = node->GetLinkRecords();
            if ((entry.flags & FlagNameToRecord) && records.size() == 1 && records.front().name.empty())
                records.front().name = *entry.name;
        }
        entry.records = nullptr;
        entry.name = nullptr;
        entry.flags &= static_cast<std::uint8_t>(~FlagNameToRecord);
    }

    PinAttribute* FindRecord(std::uint32_t index, CDNode* node, const std::string& key)
    {
        if (m_noted)
            Write(index);
        std::vector<PinAttribute>& records = node->GetLinkRecords();
        if (records.size() < KeyedSearchSize) {
            const auto it =
                std::find_if(records.begin(), records.end(), [&](const PinAttribute& r) { return r.key == key; });
            return it == records.end() ? nullptr : &*it;
        }
        auto [cache, made] = m_recordKeys.try_emplace(node);
        if (made)
            for (std::size_t i = 0; i < records.size(); ++i)
                cache->second.try_emplace(records[i].key, i);
        const auto found = cache->second.find(key);
        return found == cache->second.end() ? nullptr : &records[found->second];
    }

    void Marker(const CDNode* node, std::string text) { m_diagram.AddMarker(NodeMarkerRect(node), std::move(text)); }

    // Only after Write: the node holds its records itself.
    void AppendRecord(CDNode* node, const PinAttribute& record)
    {
        std::vector<PinAttribute>& records = node->GetLinkRecords();
        records.push_back(record);
        const auto cache = m_recordKeys.find(node);
        if (cache != m_recordKeys.end())
            cache->second.try_emplace(record.key, records.size() - 1);
    }

    void MarkAssigned(std::uint32_t index, CDNode* node, bool written)
    {
        if (m_noted)
            m_table[index].flags |= FlagAssigned;
        if (written)
            node->SetLinksAssigned(true);
        if (m_assigned)
            m_assigned->push_back(node);
    }

    const PinAttribute* FindAttribute(const std::vector<PinAttribute>& list, const std::string& key)
    {
        if (list.size() < KeyedSearchSize)
            return FindKeyedAttribute(list, key);
        // Lists of earlier walks may have had this address.
        auto& [walk, keys] = m_attributeKeys[&list];
        if (walk != m_walk || keys.empty()) {
            walk = m_walk;
            keys.clear();
            for (std::size_t i = 0; i < list.size(); ++i)
                keys.try_emplace(list[i].key, i);
        }
        const auto found = keys.find(key);
        return found == keys.end() ? nullptr : &list[found->second];
    }

    // What is wrong with the attributes meeting the records of a node whose
    // links are assigned already; empty when nothing is.
    std::string AssignedConflict(const std::vector<PinAttribute>& records, const std::vector<PinAttribute>& attributes)
    {
        if (attributes.size() != records.size())
            return ConnectivityText(IDS_INCOMPATIBLE_MULTILINKS) +
                   ConnectivityText(IDS_LINK_COUNTS_DIFFER,
                                    {std::to_string(attributes.size()), std::to_string(records.size())});
        if (records.size() == 1)
            return CheckLinkKinds(attributes.front().kind, records.front().kind);
        for (const PinAttribute& record : records) {
            const PinAttribute* attribute = FindAttribute(attributes, record.key);
            if (!attribute)
                return ConnectivityText(IDS_INCOMPATIBLE_MULTILINKS) +
                       ConnectivityText(IDS_LINK_NOT_IN_MULTILINK, {record.key});
            const std::string kinds = CheckLinkKinds(attribute->kind, record.kind);
            if (!kinds.empty())
                return ConnectivityText(IDS_INCOMPATIBLE_MULTILINKS) +
                       ConnectivityText(IDS_MULTILINK_COMPONENT, {record.key}) + kinds;
        }
        return {};
    }

    // Whether a list can conflict with a copy of itself: only an output, or
    // a key given twice, can. Nodes that took such a list are stamped. The
    // answer for the last list asked holds for the rest of its walk, which
    // passes the same list to every node it reaches.
    bool MayConflictWithItself(const std::vector<PinAttribute>& list)
    {
        if (m_selfConflictWalk == m_walk && m_selfConflictList == &list)
            return m_selfConflict;
        bool may = false;
        for (std::size_t i = 0; i < list.size() && !may; ++i)
            may = list[i].kind == "output" || FindAttribute(list, list[i].key) != &list[i];
        m_selfConflictWalk = m_walk;
        m_selfConflictList = &list;
        m_selfConflict = may;
        return may;
    }

    // Each Enter does what its step does on arriving at a node, and pushes
    // a frame when the step goes on through the node's ends.
    void EnterAssign(std::uint32_t index, CDNode* node, const std::vector<PinAttribute>* attributes)
    {
        if (IsAssigned(index, node)) {
            // The same links arriving again, back along the link they came
            // by or round a loop, meet only themselves: an output pin on a
            // wire is not two outputs joined.
            std::string text = AssignedConflict(RecordsOf(index, node), *attributes);
            if (!text.empty() && !m_assignedBy.Has(node, m_walk, attributes))
                Marker(node, std::move(text));
            return;
        }
        // A node not assigned holds no records: with the table they become
        // the list, kept aside, unless a name came first.
        if (m_noted && !m_table[index].name) {
            m_table[index].records = attributes;
            MarkAssigned(index, node, false);
        } else {
            if (m_noted)
                Write(index);
            for (const PinAttribute& attribute : *attributes)
                AppendRecord(node, attribute);
            MarkAssigned(index, node, true);
        }
        if (MayConflictWithItself(*attributes))
            m_assignedBy.Set(node, m_walk, attributes);
        m_stack.push_back({Step::Assign, index, node, attributes, nullptr, nullptr, nullptr, 0});
    }

    void EnterAddLink(std::uint32_t index, CDNode* node, const PinAttribute* record)
    {
        if (const PinAttribute* existing = FindRecord(index, node, record->key)) {
            std::string text = CheckLinkKinds(existing->kind, record->kind);
            if (!text.empty() && !m_addedBy.Has(node, m_walk, record))
                Marker(node, std::move(text));
            return;
        }
        AppendRecord(node, *record);
        MarkAssigned(index, node, true);
        if (record->kind == "output")
            m_addedBy.Set(node, m_walk, record);
        m_stack.push_back({Step::AddLink, index, node, nullptr, record, nullptr, nullptr, 0});
    }

    void EnterNodeName(std::uint32_t index, CDNode* node, const std::string* name)
    {
        // An empty name would leave the node unnamed and walk round a loop for ever.
        if (name->empty())
            return;
        if (HasName(index, node)) {
            const std::string& had = NameOf(index, node);
            if (utils::DiffersNoCase(had, *name))
                Marker(node, ConnectivityText(IDS_NODE_ALREADY_NAMED, {had}));
            return;
        }
        // With the table the name is kept aside while the node's records
        // are too, or while it has none.
        if (m_noted && (m_table[index].records || !(m_table[index].flags & FlagAssigned))) {
            m_table[index].name = name;
            m_table[index].flags |= FlagNamed;
            if (m_table[index].records)
                m_table[index].flags |= FlagNameToRecord;
        } else {
            if (m_noted) {
                Write(index);
                m_table[index].flags |= FlagNamed;
            }
            node->SetName(*name);
            std::vector<PinAttribute>& records = node->GetLinkRecords();
            if (records.size() == 1 && records.front().name.empty())
                records.front().name = *name;
        }
        m_stack.push_back({Step::NodeName, index, node, nullptr, nullptr, name, nullptr, 0});
    }

    void EnterLinkName(std::uint32_t index, CDNode* node, const std::string* key, const std::string* name)
    {
        if (name->empty())
            return;
        PinAttribute* record = FindRecord(index, node, *key);
        if (!record)
            return;
        if (!record->name.empty()) {
            if (utils::DiffersNoCase(record->name, *name))
                Marker(node, ConnectivityText(IDS_NODE_ALREADY_NAMED, {record->name}));
            return;
        }
        record->name = *name;
        m_stack.push_back({Step::LinkName, index, node, nullptr, nullptr, name, key, 0});
    }

    // One end of the frame's node: the step it leads to, if any.
    void Follow(const Frame& frame, IDConnectable* end)
    {
        if (end->GetKind() == KindConnector) {
            if (CDNode* other = static_cast<CDConnector*>(end)->GetOtherEnd(frame.node))
                FollowLink(frame, 0, other);
            return;
        }
        if (end->GetKind() == KindBusEntry)
            FollowEntry(frame, static_cast<CDBusEntry*>(end));
    }

    // Along a link to the node at its other end.
    void FollowLink(const Frame& frame, std::uint32_t index, CDNode* other)
    {
        switch (frame.step) {
        case Step::Assign:
            EnterAssign(index, other, frame.attributes);
            break;
        case Step::AddLink:
            EnterAddLink(index, other, frame.record);
            break;
        case Step::NodeName:
            EnterNodeName(index, other, frame.name);
            break;
        case Step::LinkName:
            EnterLinkName(index, other, frame.key, frame.name);
            break;
        }
    }

    void FollowEntry(const Frame& frame, const CDBusEntry* entry)
    {
        const std::string& entryName = entry->GetNameTag().GetText();
        CDNode* multilinkSide = entry->GetNode(0);
        CDNode* singleSide = entry->GetNode(1);
        const bool fromMultilink = multilinkSide == frame.node;
        switch (frame.step) {
        case Step::Assign:
            if (!fromMultilink || !singleSide)
                return;
            if (const PinAttribute* attribute = FindAttribute(*frame.attributes, entryName))
                EnterAssign(IndexOf(singleSide), singleSide,
                            &m_lists.emplace_back(1, PinAttribute(std::string(), attribute->kind)));
            else
                Marker(frame.node, ConnectivityText(IDS_INVALID_MULTILINK_LINK));
            return;
        case Step::AddLink:
            if (fromMultilink && singleSide && utils::EqualsNoCase(entryName, frame.record->key))
                EnterAssign(IndexOf(singleSide), singleSide,
                            &m_lists.emplace_back(1, PinAttribute(std::string(), frame.record->kind)));
            return;
        case Step::NodeName:
            if (fromMultilink) {
                const PinAttribute* record = FindRecord(frame.index, frame.node, entryName);
                if (record && !record->name.empty() && singleSide)
                    EnterNodeName(IndexOf(singleSide), singleSide, &m_names.emplace_back(record->name));
            } else if (singleSide == frame.node && multilinkSide) {
                EnterLinkName(IndexOf(multilinkSide), multilinkSide, &entryName, frame.name);
            }
            return;
        case Step::LinkName:
            if (fromMultilink && singleSide && utils::EqualsNoCase(entryName, *frame.key))
                EnterNodeName(IndexOf(singleSide), singleSide, frame.name);
            return;
        }
    }

    void Run()
    {
        while (!m_stack.empty()) {
            Frame& top = m_stack.back();
            if (m_noted) {
                const std::size_t at = m_table[top.index].stepBegin + top.next;
                if (at >= m_table[top.index].stepEnd) {
                    m_stack.pop_back();
                    continue;
                }
                ++top.next;
                // Follow may push and so move the frames.
                const Frame frame = top;
                const std::uint32_t step = m_steps[at];
                if (step & EntryStep)
                    FollowEntry(frame, m_stepEntries[step & ~EntryStep]);
                else
                    FollowLink(frame, step, m_table[step].node);
                continue;
            }
            const AttachedEnds& ends = top.node->GetEnds();
            if (top.next >= ends.size()) {
                m_stack.pop_back();
                continue;
            }
            IDConnectable* end = ends.begin()[top.next++];
            const Frame frame = top;
            Follow(frame, end);
        }
        // With the table, nodes keep pointing at the lists and names until
        // Finish writes them.
        if (!m_noted) {
            m_lists.clear();
            m_names.clear();
        }
    }

    CDDiagram& m_diagram;
    std::vector<Frame> m_stack;
    // The table, when noted: the nodes by number and their numbers in list
    // order, and the steps of all nodes (the other node's number, or
    // EntryStep and the entry's place among m_stepEntries).
    bool m_noted = false;
    std::vector<NodeEntry> m_table;
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint32_t> m_steps;
    std::vector<const CDBusEntry*> m_stepEntries;
    // What the frames of one walk point at; deques keep addresses.
    std::deque<std::vector<PinAttribute>> m_lists;
    std::deque<std::string> m_names;
    // The walk under way; what each node took and the keys of long lists are
    // stamped with it, so that the tables need no emptying between walks.
    std::uint64_t m_walk = 0;
    std::unordered_map<const std::vector<PinAttribute>*,
                       std::pair<std::uint64_t, std::unordered_map<std::string, std::size_t>>>
        m_attributeKeys;
    std::unordered_map<const CDNode*, std::unordered_map<std::string, std::size_t>> m_recordKeys;
    // Which list or record each node took, and in which walk.
    NodeWalkStamps m_assignedBy;
    NodeWalkStamps m_addedBy;
    std::vector<CDNode*>* m_assigned = nullptr;
    std::uint64_t m_selfConflictWalk = 0;
    const std::vector<PinAttribute>* m_selfConflictList = nullptr;
    bool m_selfConflict = false;
};

// The coordinate that runs along a line of the direction.
std::int64_t AlongConnectorLine(const LineDirection& d, Point p) { return d.x != 0 ? p.x : p.y; }

// The merge step's view of the connector list: each connector's place in
// list order, its line and the interval it covers along the line. Places of
// one line that follow one another form a run; a tree over the places keeps
// the smallest start and the largest end below each branch, so that the first
// later connector of a run that overlaps a given one is found without looking
// at every connector in between.
class ConnectorOverlapTree {
public:
    static constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

    explicit ConnectorOverlapTree(ObjectList<CDConnector>& connectors)
    {
        m_places.reserve(connectors.size());
        for (CDConnector& connector : connectors)
            Append(&connector);
    }

    std::size_t Count() const { return m_places.size(); }
    bool Alive(std::size_t place) const { return m_places[place].alive; }
    CDConnector* At(std::size_t place) const { return m_places[place].connector; }

    // The first live place after this one, in its run, whose interval
    // overlaps this one's (their open intervals meet); None when none does.
    std::size_t FindOverlap(std::size_t place) const
    {
        const Place& a = m_places[place];
        return First(1, 0, m_capacity, place + 1, m_runs[a.run].end, a.start, a.end);
    }

    void Kill(std::size_t place)
    {
        m_places[place].alive = false;
        SetLeaf(place);
    }

    // After the connector of the place got new ends on its line.
    void Refresh(std::size_t place)
    {
        Measure(m_places[place]);
        SetLeaf(place);
    }

    void Append(CDConnector* connector)
    {
        Place place{connector, 0, 0, 0, true};
        Measure(place);
        const LineDirection d = connector->GetDirection();
        const std::int64_t offset = connector->GetLineOffset();
        // Every run keeps its first place (only later ones are merged away),
        // so the last run holds the last live connector.
        if (m_runs.empty() || !(m_runs.back().direction == d) || m_runs.back().offset != offset)
            m_runs.push_back({d, offset, m_places.size()});
        place.run = m_runs.size() - 1;
        m_places.push_back(place);
        m_runs.back().end = m_places.size();
        if (m_places.size() > m_capacity)
            Grow();
        else
            SetLeaf(m_places.size() - 1);
    }

private:
    struct Place {
        CDConnector* connector;
        std::size_t run;
        std::int64_t start;
        std::int64_t end;
        bool alive;
    };
    struct Run {
        LineDirection direction;
        std::int64_t offset;
        std::size_t end;  // one past its last place
    };

    static void Measure(Place& place)
    {
        const LineDirection d = place.connector->GetDirection();
        const std::int64_t a = AlongConnectorLine(d, place.connector->GetPoint(0));
        const std::int64_t b = AlongConnectorLine(d, place.connector->GetPoint(1));
        place.start = std::min(a, b);
        place.end = std::max(a, b);
    }

    void Grow()
    {
        m_capacity = std::max<std::size_t>(1, m_capacity);
        while (m_capacity < m_places.size())
            m_capacity *= 2;
        m_minStart.assign(2 * m_capacity, std::numeric_limits<std::int64_t>::max());
        m_maxEnd.assign(2 * m_capacity, std::numeric_limits<std::int64_t>::min());
        for (std::size_t i = 0; i < m_places.size(); ++i)
            if (m_places[i].alive) {
                m_minStart[m_capacity + i] = m_places[i].start;
                m_maxEnd[m_capacity + i] = m_places[i].end;
            }
        for (std::size_t i = m_capacity; i-- > 1;)
            Combine(i);
    }

    void Combine(std::size_t branch)
    {
        m_minStart[branch] = std::min(m_minStart[2 * branch], m_minStart[2 * branch + 1]);
        m_maxEnd[branch] = std::max(m_maxEnd[2 * branch], m_maxEnd[2 * branch + 1]);
    }

    void SetLeaf(std::size_t place)
    {
        std::size_t i = m_capacity + place;
        const Place& p = m_places[place];
        m_minStart[i] = p.alive ? p.start : std::numeric_limits<std::int64_t>::max();
        m_maxEnd[i] = p.alive ? p.end : std::numeric_limits<std::int64_t>::min();
        for (i /= 2; i >= 1; i /= 2)
            Combine(i);
    }

    // The first place in [from, to) below the branch covering [low, high)
    // whose interval meets (start, end). Recursion as deep as the tree.
    std::size_t First(std::size_t branch, std::size_t low, std::size_t high, std::size_t from, std::size_t to,
                      std::int64_t start, std::int64_t end) const
    {
        if (high <= from || low >= to || m_minStart[branch] >= end || m_maxEnd[branch] <= start)
            return None;
        if (high - low == 1)
            return low;
        const std::size_t middle = low + (high - low) / 2;
        const std::size_t left = First(2 * branch, low, middle, from, to, start, end);
        return left != None ? left : First(2 * branch + 1, middle, high, from, to, start, end);
    }

    std::vector<Place> m_places;
    std::vector<Run> m_runs;
    std::size_t m_capacity = 0;
    std::vector<std::int64_t> m_minStart;
    std::vector<std::int64_t> m_maxEnd;
};

}  // namespace

void RegisterConnectivityStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(ConnectivityStrings); });
}

std::string CheckLinkKinds(const std::string& first, const std::string& second)
{
    if (first == "output" && second == "output")
        return ConnectivityText(IDS_BLOCK_OUTPUTS_JOINED);
    if (first == second || first == "generic" || first == "output" || second == "generic" || second == "output")
        return {};
    return ConnectivityText(IDS_INCOMPATIBLE_LINKS, {first, second});
}

// The steps of the pass that reach into the container's lists and indexes.
class ConnectivityPass {
public:
    ConnectivityPass(CDDiagram& diagram, Selection* selection, const ReadProgress& progress = {})
        : m_diagram(diagram), m_selection(selection), m_progress(progress ? &progress : nullptr)
    {
    }

    void Run()
    {
        m_diagram.m_markers.clear();
        BeginStep(0, AttachCount());
        AttachEnds();
        BeginStep(1, m_diagram.m_nodes.size());
        JoinNodes();
        BeginStep(2, 0);
        DropZeroLengthLinks();
        BeginStep(3, m_diagram.m_connectors.size());
        SortConnectors();
        BeginStep(4, m_diagram.m_connectors.size());
        MergeOverlaps();
        BeginStep(5, m_diagram.m_nodes.size());
        CutAtNodes();
        BeginStep(6, m_diagram.m_nodes.size());
        RemoveRedundantNodes();
        // The pieces the merges, cuts and joins made go into line order too,
        // so that a second pass changes nothing: a connected diagram reads
        // back and writes the same lines.
        BeginStep(7, m_diagram.m_connectors.size());
        SortConnectors();
        BeginStep(8, 0);
        MarkPartMessages();
        MarkDuplicateNames();
        // The naming reads the parts and then goes over the nodes twice.
        BeginStep(9, m_diagram.m_parts.size() + 2 * m_diagram.m_nodes.size());
        m_diagram.m_namingMarkerStart = m_diagram.m_markers.size();
        const std::function<void()> tick = [this] { Tick(); };
        m_diagram.NameNodes(true, m_progress ? &tick : nullptr);
        if (m_progress)
            (*m_progress)(100);
    }

    // The union of two overlapping collinear connectors between the nodes
    // that matter; the connectors made go to pieces when given.
    static void Merge(CDDiagram& diagram, CDConnector* a, CDConnector* b, Selection* selection,
                      std::vector<CDConnector*>* pieces)
    {
        CDNode* ends[4] = {b->GetNode(0), b->GetNode(1), a->GetNode(0), a->GetNode(1)};
        if (a == b || std::find(std::begin(ends), std::end(ends), nullptr) != std::end(ends))
            return;
        const bool aSelected = Contains(selection, a);
        const bool bSelected = Contains(selection, b);
        std::vector<CDNode*> sequence;
        for (int i = 0; i < 4; ++i) {
            CDNode* node = ends[i];
            if (std::find(std::begin(ends), std::begin(ends) + i, node) != std::begin(ends) + i)
                continue;
            const CDConnector* other = i < 2 ? a : b;
            const bool inner = other->ContainsPoint(node->GetPosition(), false);
            // An inner node that only the merged pair used goes with them.
            if (!inner || node->GetEnds().size() != 1)
                sequence.push_back(node);
        }
        if (sequence.size() < 2)
            return;
        if (selection)
            selection->erase(b);
        b->Detach(diagram, true);
        std::sort(sequence.begin(), sequence.end(), [](const CDNode* x, const CDNode* y) {
            const Point p = x->GetPosition();
            const Point q = y->GetPosition();
            return p.x != q.x ? p.x < q.x : p.y < q.y;
        });
        a->SetEnds(sequence[0], sequence[1]);
        if (bSelected && !aSelected)
            selection->insert(a);
        for (std::size_t i = 2; i < sequence.size(); ++i) {
            CDConnector* piece = diagram.AddConnector(sequence[i - 1]->GetPosition(), sequence[i]->GetPosition());
            if (aSelected || bSelected)
                selection->insert(piece);
            if (pieces)
                pieces->push_back(piece);
        }
    }

    static void EraseNode(CDDiagram& diagram, CDNode* node)
    {
        const std::vector<IDConnectable*> ends(node->GetEnds().begin(), node->GetEnds().end());
        for (IDConnectable* end : ends)
            end->ReplaceNode(node, nullptr);
        diagram.m_nodeIndex.Remove(node);
        diagram.m_nodes.Erase(node);
    }

private:
    // The progress: the pass in equal steps, each followed by the share of
    // its items done. The progress is asked at the start of every step and
    // after every few thousand items.
    static constexpr int ProgressSteps = 10;

    void BeginStep(int step, std::size_t items)
    {
        if (!m_progress)
            return;
        m_stepBase = step * 100 / ProgressSteps;
        m_stepItems = items;
        m_done = 0;
        Report(m_stepBase);
    }

    void Tick()
    {
        if (m_progress && (++m_done & 0xFFF) == 0) {
            const std::size_t done = std::min(m_done, m_stepItems);
            Report(m_stepBase + static_cast<int>(done * (100 / ProgressSteps) / std::max<std::size_t>(m_stepItems, 1)));
        }
    }

    void Report(int percent)
    {
        if (!(*m_progress)(percent))
            throw read_cancelled();
    }

    std::size_t AttachCount() const
    {
        return m_diagram.m_connectors.size() + m_diagram.m_busEntries.size() + m_diagram.m_parts.size() +
               m_diagram.m_labels.size();
    }

    // Step 2: every end on the node at its point.
    void AttachEnds()
    {
        // Connectors cut on the way are appended and so attached in turn.
        for (CDConnector& connector : m_diagram.m_connectors) {
            Tick();
            AttachEnd(connector, 0);
            AttachEnd(connector, 1);
        }
        for (CDBusEntry& entry : m_diagram.m_busEntries) {
            Tick();
            AttachEnd(entry, 0);
            AttachEnd(entry, 1);
        }
        for (CDPart& part : m_diagram.m_parts) {
            Tick();
            for (int i = 0; i < part.GetPinCount(); ++i)
                AttachEnd(part, i);
        }
        for (CDNodeLabel& label : m_diagram.m_labels) {
            Tick();
            AttachEnd(label, 0);
        }
    }

    void AttachEnd(CDSelectable& object, int pin)
    {
        const Point p = ClampPoint(object.GetPinPosition(pin));
        CDNode* old = object.GetPinConnection(pin);
        if (old && old->GetPosition() == p)
            return;
        IDConnectable* end = object.GetPin(pin);
        if (old) {
            object.GetPinConnection(pin) = nullptr;
            // Both ends of a link are the link itself: the node keeps it while
            // the other end is still there.
            const bool otherEndThere = end->GetKind() != 0 && object.GetPinConnection(1 - pin) == old;
            if (!otherEndThere)
                old->RemoveLink(end);
        }
        CDNode* node = NodeForEnd(p);
        object.GetPinConnection(pin) = node;
        node->AddLink(end);
    }

    CDNode* NodeForEnd(Point p)
    {
        if (CDNode* node = m_diagram.FindNodeExact(p))
            return node;
        CDNode* node = m_diagram.AppendNode(p);
        std::uint64_t from = 0;
        std::uint64_t sequence = 0;
        while (CDConnector* connector = m_diagram.m_linkIndex.FirstContainingFrom(p, from, &sequence)) {
            from = sequence + 1;
            CutAtNewNode(*connector, node);
        }
        return node;
    }

    // The connector's points are its geometry: a connector not attached yet
    // (moved, its nodes left behind) is cut where it lies, and the piece
    // beyond the node takes the far node only when that node is at its point.
    void CutAtNewNode(CDConnector& connector, CDNode* node)
    {
        const Point p = node->GetPosition();
        const Point far = connector.GetPoint(1);
        CDNode* farNode = connector.GetNode(1);
        CDConnector& piece = m_diagram.m_connectors.Append();
        piece.SetPoints(p, far);
        m_diagram.m_linkIndex.Add(&piece, m_diagram.m_connectors.GetSequence(&piece));
        m_diagram.Number(&piece);
        piece.GetPinConnection(0) = node;
        node->AddLink(&piece);
        if (farNode) {
            if (farNode->GetPosition() == far) {
                piece.GetPinConnection(1) = farNode;
                farNode->AddLink(&piece);
            }
            connector.GetPinConnection(1) = nullptr;
            if (connector.GetNode(0) != farNode)
                farNode->RemoveLink(&connector);
        }
        connector.SetPoints(connector.GetPoint(0), p);
        connector.GetPinConnection(1) = node;
        node->AddLink(&connector);
    }

    // Step 3: the ends of later nodes at one position go to the first. The
    // node index holds the first node at each position, unless that one was
    // erased while a later one stayed: the walk in list order puts that right.
    void JoinNodes()
    {
        NodeIndex& index = m_diagram.m_nodeIndex;
        std::vector<IDConnectable*> moving;
        for (auto it = m_diagram.m_nodes.begin(); it != m_diagram.m_nodes.end();) {
            Tick();
            CDNode* node = &*it++;
            CDNode* first = index.First(node->GetPosition());
            if (first == node)
                continue;
            if (!first || m_diagram.m_nodes.GetSequence(first) > m_diagram.m_nodes.GetSequence(node)) {
                if (first)
                    index.Remove(first);
                index.Add(node);
                continue;
            }
            moving.assign(node->GetEnds().begin(), node->GetEnds().end());
            for (IDConnectable* end : moving)
                end->ReplaceNode(node, first);
            EraseNode(m_diagram, node);
        }
        index.ForgetSharedPositions();
    }

    // Step 4.
    void DropZeroLengthLinks()
    {
        const auto drop = [&](auto& list) {
            for (auto it = list.begin(); it != list.end();) {
                auto& link = *it++;
                if (link.GetNode(0) != link.GetNode(1))
                    continue;
                if (m_selection)
                    m_selection->erase(&link);
                link.Detach(m_diagram, true);
            }
        };
        drop(m_diagram.m_connectors);
        drop(m_diagram.m_busEntries);
    }

    // Step 5: connectors of one line come together, the greater keys first.
    void SortConnectors()
    {
        struct Keyed {
            std::array<std::int64_t, 5> key;
            CDConnector* connector;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(m_diagram.m_connectors.size());
        for (CDConnector& connector : m_diagram.m_connectors) {
            Tick();
            connector.NormalizeDirection();
            const LineDirection d = connector.GetDirection();
            const Point p = connector.GetPoint(0);
            // The line offset of CDConnector::GetLineOffset, without working
            // out the direction again.
            keyed.push_back({{d.x, d.y, p.y * d.x - p.x * d.y, p.x, p.y}, &connector});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
        std::vector<CDConnector*> order;
        order.reserve(keyed.size());
        bool moved = false;
        auto current = m_diagram.m_connectors.begin();
        for (const Keyed& k : keyed) {
            moved = moved || k.connector != &*current;
            ++current;
            order.push_back(k.connector);
        }
        if (!moved)
            return;
        m_diagram.m_connectors.Reorder(order);
        // The index of links answers in list order.
        m_diagram.m_linkIndex.Rebuild(m_diagram.m_connectors);
    }

    // Step 6.
    void MergeOverlaps()
    {
        ConnectorOverlapTree tree(m_diagram.m_connectors);
        std::vector<CDConnector*> pieces;
        for (std::size_t place = 0; place < tree.Count(); ++place) {
            Tick();
            if (!tree.Alive(place))
                continue;
            for (std::size_t other = tree.FindOverlap(place); other != ConnectorOverlapTree::None;
                 other = tree.FindOverlap(place)) {
                CDConnector* b = tree.At(other);
                tree.Kill(other);
                pieces.clear();
                Merge(m_diagram, tree.At(place), b, m_selection, &pieces);
                tree.Refresh(place);
                for (CDConnector* piece : pieces)
                    tree.Append(piece);
            }
        }
    }

    // Step 7.
    void CutAtNodes()
    {
        // Most nodes lie inside no link: a batch of nodes is asked at once,
        // and a node found inside none is passed. Once a node cuts, the
        // answers for the rest of its batch are stale and each is searched
        // on its own.
        constexpr std::size_t Batch = 16;
        CDNode* nodes[Batch];
        Point points[Batch];
        bool inside[Batch];
        for (auto it = m_diagram.m_nodes.begin(); it != m_diagram.m_nodes.end();) {
            std::size_t count = 0;
            auto last = it;
            for (std::size_t i = 0; i < Batch; ++i)
                Tick();
            for (auto at = it; count < Batch && at != m_diagram.m_nodes.end(); last = at++, ++count) {
                nodes[count] = &*at;
                points[count] = at->GetPosition();
            }
            m_diagram.m_linkIndex.AnyContaining(points, count, inside);
            bool stale = false;
            for (std::size_t i = 0; i < count; ++i) {
                if (!stale && !inside[i])
                    continue;
                std::uint64_t from = 0;
                std::uint64_t sequence = 0;
                while (CDConnector* connector = m_diagram.m_linkIndex.FirstContainingFrom(points[i], from, &sequence)) {
                    from = sequence + 1;
                    stale = true;
                    m_diagram.SplitConnectorAt(connector, nodes[i], m_selection);
                }
            }
            // From the batch's last node on: nodes made by the cuts are
            // appended and so cut at in turn.
            it = std::next(last);
        }
    }

    // Step 8.
    void RemoveRedundantNodes()
    {
        for (auto it = m_diagram.m_nodes.begin(); it != m_diagram.m_nodes.end();) {
            Tick();
            CDNode* node = &*it++;
            m_diagram.RemoveRedundantNode(node, m_selection);
        }
    }

    // Step 9.
    void MarkPartMessages()
    {
        for (CDPart& part : m_diagram.m_parts) {
            part.SetError(false);
            const std::string& text = part.GetBindingMessage().empty() ? part.GetSymbol().GetValidationMessage()
                                                                        : part.GetBindingMessage();
            if (!text.empty())
                m_diagram.AddMarker(part.GetBodyRect(), text);
        }
    }

    // Step 10: names used twice, ignoring case; placeholders and references
    // are not checked.
    void MarkDuplicateNames()
    {
        struct Named {
            std::string folded;
            CDSelectable* object;
            CDPart* part;
        };
        std::vector<Named> named;
        named.reserve(m_diagram.m_parts.size() + m_diagram.m_labels.size());
        const auto take = [&](const std::string& name, CDSelectable& object, CDPart* part) {
            if (!utils::EndsWith(name, NamePlaceholder))
                named.push_back({utils::ToUpper(name), &object, part});
        };
        for (CDPart& part : m_diagram.m_parts)
            if (!part.IsReference())
                take(part.GetNameTag().GetText(), part, &part);
        for (CDNodeLabel& label : m_diagram.m_labels)
            take(label.GetNameTag().GetText(), label, nullptr);
        // Each name's first bearer, through one flat open-addressing table of
        // places in named: no allocation per name.
        std::size_t size = 16;
        while (size < 2 * named.size())
            size *= 2;
        constexpr std::uint32_t NoPlace = std::numeric_limits<std::uint32_t>::max();
        std::vector<std::uint32_t> table(size, NoPlace);
        std::vector<std::uint32_t> firstBearer(named.size());
        std::vector<std::uint32_t> bearers(named.size(), 0);
        for (std::uint32_t i = 0; i < named.size(); ++i) {
            const std::string& folded = named[i].folded;
            std::size_t at = std::hash<std::string_view>()(folded) & (size - 1);
            while (table[at] != NoPlace && named[table[at]].folded != folded)
                at = (at + 1) & (size - 1);
            if (table[at] == NoPlace)
                table[at] = i;
            firstBearer[i] = table[at];
            ++bearers[table[at]];
        }
        std::vector<const Named*> marked;
        for (std::uint32_t i = 0; i < named.size(); ++i)
            if (bearers[firstBearer[i]] > 1)
                marked.push_back(&named[i]);
        std::stable_sort(marked.begin(), marked.end(),
                         [](const Named* a, const Named* b) { return a->folded < b->folded; });
        for (const Named* n : marked) {
            m_diagram.AddMarker(n->object->GetBodyRect().Inflated(DuplicateNameReach),
                                ConnectivityText(IDS_REFERENCE_USED_TWICE, {n->object->GetName()}));
            if (n->part)
                n->part->SetError(true);
        }
    }

    CDDiagram& m_diagram;
    Selection* m_selection;
    const ReadProgress* m_progress;
    int m_stepBase = 0;
    std::size_t m_stepItems = 0;
    std::size_t m_done = 0;
};

std::vector<std::size_t> PinNets(const CDDiagram& diagram, const Selection* skip)
{
    std::vector<std::size_t> nets;
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_map<const CDNode*, std::size_t> byNode;
    const auto take = [&](const CDNode* node) {
        const std::size_t place = nets.size();
        if (node && !node->GetName().empty())
            nets.push_back(byName.try_emplace(utils::ToUpper(node->GetName()), place).first->second);
        else if (node)
            nets.push_back(byNode.try_emplace(node, place).first->second);
        else
            nets.push_back(place);
    };
    const auto skipped = [skip](const CDSelectable& object) {
        return skip && skip->count(const_cast<CDSelectable*>(&object));
    };
    for (const CDPart& part : diagram.GetParts())
        if (!skipped(part))
            for (const CDPin& pin : part.GetPins())
                take(pin.GetNode());
    for (const CDNodeLabel& label : diagram.GetLabels())
        if (!skipped(label))
            take(const_cast<CDNodeLabel&>(label).GetPinConnection(0));
    return nets;
}

void CDDiagram::BuildConnectivity(Selection* selection, const ReadProgress& progress)
{
    ConnectivityPass(*this, selection, progress).Run();
}

void CDDiagram::SplitConnectorAt(CDConnector* connector, CDNode* node, Selection* selection)
{
    CDNode* end0 = connector->GetNode(0);
    CDNode* end1 = connector->GetNode(1);
    if (!end0 || !end1 || node == end0 || node == end1 || end1->GetPosition() == node->GetPosition())
        return;
    CDConnector* piece = AddConnector(node->GetPosition(), end1->GetPosition());
    connector->SetEnds(end0, node);
    if (Contains(selection, connector))
        selection->insert(piece);
}

void CDDiagram::MergeOverlappingConnectors(CDConnector* first, CDConnector* second, Selection* selection)
{
    ConnectivityPass::Merge(*this, first, second, selection, nullptr);
}

bool CDDiagram::RemoveRedundantNode(CDNode* node, Selection* selection)
{
    const AttachedEnds& ends = node->GetEnds();
    if (ends.empty()) {
        RemoveNode(node);
        return true;
    }
    if (ends.size() != 2 || ends.begin()[0]->GetKind() != KindConnector ||
        ends.begin()[1]->GetKind() != KindConnector)
        return false;
    auto* kept = static_cast<CDConnector*>(ends.begin()[0]);
    auto* dropped = static_cast<CDConnector*>(ends.begin()[1]);
    CDNode* far0 = kept->GetOtherEnd(node);
    CDNode* far1 = dropped->GetOtherEnd(node);
    // Only two links that continue each other through the node become one:
    // two on the same side would lose the wire between their far ends.
    if (!far0 || !far1 || !(kept->GetDirection() == dropped->GetDirection()) ||
        !PointOnSegment(node->GetPosition(), far0->GetPosition(), far1->GetPosition(), false))
        return false;
    const bool keptSelected = Contains(selection, kept);
    const bool droppedSelected = Contains(selection, dropped);
    kept->SetEnds(far0, far1);
    if (selection)
        selection->erase(dropped);
    dropped->Detach(*this, true);
    if (droppedSelected && !keptSelected)
        selection->insert(kept);
    // Erased now rather than by the next pass, so that it takes no number
    // and a second pass names every node as the first did.
    RemoveNode(node);
    return true;
}

void CDDiagram::RemoveNode(CDNode* node) { ConnectivityPass::EraseNode(*this, node); }

void CDDiagram::AssignLinks(CDNode* node, const std::vector<PinAttribute>& attributes)
{
    NodeNamingWalk(*this).Assign(node, attributes, false);
}

void CDDiagram::AddLinkToMultilink(CDNode* node, const PinAttribute& record)
{
    NodeNamingWalk(*this).AddLink(node, record);
}

void CDDiagram::SetNodeName(CDNode* node, const std::string& name) { NodeNamingWalk(*this).NodeName(node, name); }

void CDDiagram::SetLinkName(CDNode* node, const std::string& key, const std::string& name)
{
    NodeNamingWalk(*this).LinkName(node, key, name);
}

void CDDiagram::NameNodes() { NameNodes(true); }

void CDDiagram::NameNodesEndByEnd() { NameNodes(false); }

void CDDiagram::NameNodes(bool noteSteps, const std::function<void()>* tick)
{
    // The markers of an earlier naming go, those of the rest of the pass stay.
    m_namingMarkerStart = std::min(m_namingMarkerStart, m_markers.size());
    m_markers.resize(m_namingMarkerStart);
    NodeNamingWalk walk(*this);
    walk.Start(noteSteps);

    // Specific kinds reach the nodes before generic and output pins are
    // compared with them.
    // Every pin then takes its turn again; the parts are read once.
    std::vector<std::pair<CDNode*, const std::vector<PinAttribute>*>> pins;
    for (CDPart& part : m_parts) {
        if (tick)
            (*tick)();
        const std::vector<CDSymbolPin>& symbolPins = part.GetSymbol().GetPins();
        const std::size_t count = std::min(part.GetPins().size(), symbolPins.size());
        for (std::size_t i = 0; i < count; ++i) {
            CDNode* node = part.GetPins()[i].GetNode();
            if (!node)
                continue;
            pins.emplace_back(node, &symbolPins[i].attributes);
            if (!symbolPins[i].IsOutputOrGeneric())
                walk.Assign(node, symbolPins[i].attributes, true);
        }
    }
    for (const auto& [node, attributes] : pins)
        walk.Assign(node, *attributes, true);

    // Links taken out of multilinks go into them, until no entry brings a
    // new one. An entry can only qualify once its single-link node has been
    // assigned, so after the first round only entries behind nodes assigned
    // in the round before are looked at.
    std::unordered_map<const CDBusEntry*, std::size_t> entryPlace;
    std::vector<CDBusEntry*> candidates;
    for (CDBusEntry& entry : m_busEntries) {
        entryPlace.emplace(&entry, candidates.size());
        candidates.push_back(&entry);
    }
    std::vector<CDNode*> assigned;
    std::vector<CDBusEntry*> collected;
    walk.RecordAssigned(&assigned);
    for (;;) {
        collected.clear();
        for (CDBusEntry* entry : candidates) {
            CDNode* single = entry->GetNode(1);
            CDNode* multilink = entry->GetNode(0);
            if (single && multilink && walk.IsAssigned(single) && walk.RecordsOf(single).size() == 1 &&
                !walk.FindRecord(multilink, entry->GetNameTag().GetText()))
                collected.push_back(entry);
        }
        if (collected.empty())
            break;
        assigned.clear();
        for (CDBusEntry* entry : collected) {
            PinAttribute record = walk.RecordsOf(entry->GetNode(1)).front();
            record.key = entry->GetNameTag().GetText();
            walk.AddLink(entry->GetNode(0), record);
        }
        candidates.clear();
        for (CDNode* node : assigned)
            for (IDConnectable* end : node->GetEnds())
                if (end->GetKind() == KindBusEntry && static_cast<CDBusEntry*>(end)->GetNode(1) == node)
                    candidates.push_back(static_cast<CDBusEntry*>(end));
        std::sort(candidates.begin(), candidates.end(),
                  [&](const CDBusEntry* a, const CDBusEntry* b) { return entryPlace.at(a) < entryPlace.at(b); });
    }
    walk.RecordAssigned(nullptr);

    for (CDPart& part : m_parts)
        if (part.IsReference())
            for (CDPin& pin : part.GetPins())
                if (pin.GetNode())
                    walk.NodeName(pin.GetNode(), "0");
    for (CDNodeLabel& label : m_labels) {
        const std::string name = label.GetName();
        if (!name.empty() && label.GetLabelPin().GetNode())
            walk.NodeName(label.GetLabelPin().GetNode(), name);
    }

    const auto nameBehindEntries = [&] {
        for (CDBusEntry& entry : m_busEntries) {
            CDNode* multilink = entry.GetNode(0);
            CDNode* single = entry.GetNode(1);
            if (!single || !multilink || !walk.NameOf(single).empty() || walk.NameOf(multilink).empty())
                continue;
            const std::string& bus = walk.NameOf(multilink);
            walk.NodeName(single, bus == "0" ? bus : bus + entry.GetNameTag().GetText());
        }
    };
    nameBehindEntries();

    // Free numbers skip the names of labels and ports; multilink nodes are
    // numbered first.
    std::unordered_set<std::string> labelNames;
    for (const CDNodeLabel& label : m_labels)
        labelNames.insert(label.GetName());
    std::uint64_t number = 1;
    const auto numberNodes = [&](bool onlyMultilinks) {
        walk.ForEachNode([&](std::uint32_t index, CDNode* node) {
            if (tick)
                (*tick)();
            if (walk.HasName(index, node) || (onlyMultilinks && walk.RecordCount(index, node) < 2))
                return;
            while (labelNames.count(std::to_string(number)))
                ++number;
            walk.NodeName(index, node, std::to_string(number++));
        });
    };
    numberNodes(true);
    nameBehindEntries();
    numberNodes(false);
    walk.Finish();
}

}  // namespace diagram
