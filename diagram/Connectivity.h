#pragma once

// The connectivity pass of a diagram and the naming of its nodes: the pass
// and its steps are members of CDDiagram (Diagram.h); their bodies and the
// messages they leave as markers live here.

#include <cstddef>
#include <string>
#include <vector>

#include "diagram/Selectable.h"

namespace diagram {

class CDDiagram;

// Message ids of the connectivity markers.
inline constexpr unsigned int IDS_INCOMPATIBLE_MULTILINKS = 3002;
inline constexpr unsigned int IDS_BLOCK_OUTPUTS_JOINED = 3003;
inline constexpr unsigned int IDS_INCOMPATIBLE_LINKS = 3004;
inline constexpr unsigned int IDS_NODE_ALREADY_NAMED = 3005;
inline constexpr unsigned int IDS_LINK_COUNTS_DIFFER = 3007;
inline constexpr unsigned int IDS_INVALID_MULTILINK_LINK = 3008;
inline constexpr unsigned int IDS_REFERENCE_USED_TWICE = 3010;
inline constexpr unsigned int IDS_LINK_NOT_IN_MULTILINK = 3011;
inline constexpr unsigned int IDS_MULTILINK_COMPONENT = 3015;
void RegisterConnectivityStrings();

// Whether links of the two kind words may meet at a node: empty when they
// may, else the message.
std::string CheckLinkKinds(const std::string& first, const std::string& second);

// Which pins share a net, as the connectivity left them: for every pin of
// every part and then every label and port, in list order, the place in that
// order of the first pin of its net. Nodes of one name (ignoring case) are one
// net, as the text names them. Two diagrams whose lists match pin for pin are wired alike
// exactly when the results are equal. The objects in skip (copies just
// dropped) are left out, as if they were not there.
std::vector<std::size_t> PinNets(const CDDiagram& diagram, const Selection* skip = nullptr);

}  // namespace diagram
