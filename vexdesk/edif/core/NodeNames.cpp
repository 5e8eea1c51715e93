#include "vexdesk/edif/core/NodeNames.h"

#include "utils/StringUtils.h"

namespace vexdesk::edif {

namespace {

bool NodeNameIsDigit(char c) { return c >= '0' && c <= '9'; }

bool NodeNameIsWordChar(char c)
{
    return NodeNameIsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

const char* const ReferenceNode = "0";

}  // namespace

std::string MakeNodeName(const std::string& netName)
{
    if (utils::StartsWith(netName, "GND", false) || utils::StartsWithChar(netName, '0'))
        return ReferenceNode;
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

std::string CNodeNamer::NodeOf(const std::string& netName, bool* renamed)
{
    if (renamed)
        *renamed = false;
    const std::string netKey = utils::ToUpper(netName);
    if (const auto known = m_nodeOfNet.find(netKey); known != m_nodeOfNet.end())
        return known->second;
    std::string node = MakeNodeName(netName);
    if (node != ReferenceNode) {
        const auto taken = m_taken.find(utils::ToUpper(node));
        if (taken != m_taken.end()) {
            // The counter remembers where the search for this name stopped, so
            // many nets of one name cost no more than one search each.
            int suffix = taken->second;
            std::string candidate;
            do {
                candidate = node + "_" + std::to_string(suffix++);
            } while (m_taken.count(utils::ToUpper(candidate)));
            taken->second = suffix;
            node = std::move(candidate);
            if (renamed)
                *renamed = true;
        }
        m_taken.emplace(utils::ToUpper(node), 2);
    }
    return m_nodeOfNet.emplace(netKey, node).first->second;
}

}  // namespace vexdesk::edif
