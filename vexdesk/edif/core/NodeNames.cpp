/*
 * Turns net names into node names and keeps nets apart whose names would collapse into the same
 * node. NodeOf looks the net up by name, derives a node with MakeNodeName, tries numbered suffixes
 * if that node is taken, and records the net. Two hash indexes, by net name and by node, hold
 * positions in the shared list m_nets, so a net must be in that list before it is indexed.
 */
#include "vexdesk/edif/core/NodeNames.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "utils/StringUtils.h"

namespace vexdesk::edif {

namespace {

bool NodeNameIsDigit(char c) { return c >= '0' && c <= '9'; }

bool NodeNameIsWordChar(char c)
{
    return NodeNameIsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

const char* const ReferenceNode = "0";

// Names that differ just in ASCII letter case get the same hash. Find depends on this, since it
// compares hashes before text.
std::uint32_t NodeNameHashNoCase(const std::string& text)
{
    // FNV-1a over the upper-cased bytes, then mixed so that the low bits the
    // slot mask keeps depend on every byte.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
        hash *= 0x100000001b3ULL;
    }
    hash ^= hash >> 32;
    hash *= 0xd6e8feb86659fd93ULL;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

std::string MakeNodeName(const std::string& netName)
{
    if (utils::StartsWith(netName, "GND", false) || utils::StartsWithChar(netName, '0'))
        return ReferenceNode;
    // "N00123" gives "123": first moves from 1 to 3 and the rest is returned. For "N000" it stops
    // on the last zero, and the name goes on to the copying below. A lower-case "n" is not treated
    // this way.
    if (netName.size() >= 2 && netName[0] == 'N') {
        std::size_t first = 1;
        bool digits = true;
        for (std::size_t i = 1; i < netName.size() && digits; ++i)
            digits = NodeNameIsDigit(netName[i]);
        while (digits && first + 1 < netName.size() && netName[first] == '0')
            ++first;
        // All zeros would tie the net to the reference node: it keeps its name.
        if (digits && netName[first] != '0')
            return netName.substr(first);
    }
    std::string node = netName;
    for (char& c : node)
        if (!NodeNameIsWordChar(c))
            c = '_';
    return node;
}

void CNodeNamer::NameSlots::Reserve(std::size_t names)
{
    // Nine names need 18 slots and so get 32. The free half guarantees that the probe loops in
    // Place and Find meet a free slot and end.
    std::size_t capacity = 16;
    while (capacity < 2 * names)
        capacity *= 2;
    if (capacity <= m_slots.size())
        return;
    // Keys are distinct and their hashes stored: no key is read again.
    const std::vector<Slot> previous = std::exchange(m_slots, std::vector<Slot>(capacity));
    for (const Slot& slot : previous)
        if (slot.net != 0)
            Place(slot);
}

// Expects a free slot and a key not yet in the table; it neither grows the table nor looks for
// duplicates.
void CNodeNamer::NameSlots::Place(Slot slot)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = slot.hash & mask;
    while (m_slots[at].net != 0)
        at = (at + 1) & mask;
    m_slots[at] = slot;
}

std::ptrdiff_t CNodeNamer::NameSlots::Find(const std::vector<Net>& nets, const std::string& name,
                                           std::uint32_t hash) const
{
    // Before the first Reserve there are no slots, and the mask below would wrap round.
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    // Names are never removed, so the first free slot proves that the name is absent.
    for (std::size_t at = hash & mask; m_slots[at].net != 0; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash == hash && utils::EqualsNoCase(nets[slot.net - 1].*m_key, name))
            return static_cast<std::ptrdiff_t>(slot.net - 1);
    }
    return -1;
}

void CNodeNamer::NameSlots::Add(std::uint32_t hash, std::size_t net)
{
    Reserve(m_used + 1);
    Place(Slot{hash, static_cast<std::uint32_t>(net + 1)});
    ++m_used;
}

void CNodeNamer::Reserve(std::size_t nets)
{
    m_nets.reserve(nets);
    m_byName.Reserve(nets);
    m_byNode.Reserve(nets);
}

// Nets "A-B", "A_B" and "A+B", in that order, get the nodes "A_B", "A_B_2" and "A_B_3". A net "5"
// after "N5" gets "5_2".
std::string CNodeNamer::NodeOf(const std::string& netName, bool* renamed)
{
    if (renamed)
        *renamed = false;
    const std::uint32_t netHash = NodeNameHashNoCase(netName);
    if (const std::ptrdiff_t known = m_byName.Find(m_nets, netName, netHash); known >= 0)
        return m_nets[static_cast<std::size_t>(known)].node;
    // Positions are kept in 32 bits, the slot marks free ones with 0.
    if (m_nets.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        throw std::length_error("too many nets");
    std::string node = MakeNodeName(netName);
    const bool reference = node == ReferenceNode;
    std::uint32_t nodeHash = reference ? 0 : NodeNameHashNoCase(node);
    if (!reference) {
        if (const std::ptrdiff_t taken = m_byNode.Find(m_nets, node, nodeHash); taken >= 0) {
            // The net that has the name remembers where the search for it
            // stopped, so many nets of one name cost no more than one search each.
            int& suffix = m_nets[static_cast<std::size_t>(taken)].nextSuffix;
            std::string candidate;
            // A candidate may itself be taken, so it is looked up too. nodeHash ends as the hash
            // of the free candidate, which is indexed below.
            do {
                candidate = node + "_" + std::to_string(suffix++);
                nodeHash = NodeNameHashNoCase(candidate);
            } while (m_byNode.Find(m_nets, candidate, nodeHash) >= 0);
            node = std::move(candidate);
            if (renamed)
                *renamed = true;
        }
    }
    m_nets.push_back(Net{netName, std::move(node)});
    const std::size_t net = m_nets.size() - 1;
    m_byName.Add(netHash, net);
    // Many nets may share "0", while Add expects distinct keys.
    if (!reference)
        m_byNode.Add(nodeHash, net);
    return m_nets.back().node;
}

}  // namespace vexdesk::edif
