#pragma once

#include <string>
#include <unordered_map>

namespace vexdesk::edif {

// The node name of the modelling language for a net name: "0" for a name
// beginning with "GND" (any case) or "0"; the number without leading zeros
// for "N" and nothing but digits; otherwise the whole name with every
// character other than a letter, digit or "_" made "_".
std::string MakeNodeName(const std::string& netName);

// The nodes of the nets of one design. Nets whose names differ (ignoring
// case, as EDIF names do) stay apart: a node name another net already has
// gets "_2", "_3" ..., the first that is free. The reference node "0" is
// shared on purpose.
class CNodeNamer {
public:
    // The node of the net, the same at every call for that net; renamed tells
    // whether it was made distinct on this call.
    std::string NodeOf(const std::string& netName, bool* renamed = nullptr);

private:
    // Keyed by upper-cased names: the language ignores case in node names.
    std::unordered_map<std::string, std::string> m_nodeOfNet;
    std::unordered_map<std::string, int> m_taken;  // node name -> next suffix to try
};

}  // namespace vexdesk::edif
