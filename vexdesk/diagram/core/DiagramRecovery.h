#pragma once

#include <string>
#include <string_view>

namespace vexdesk {

// What replacing a saved diagram file's text by that of its automatic copy
// changes, told by parts and links rather than lines: the parts moved,
// changed, added and removed (a part is known by its library, symbol and
// name), the links added and removed and any other line that differs, a few
// of each. Lines count whatever their order; empty when both texts hold the
// same lines.
std::string DescribeDiagramRecovery(std::string_view saved, std::string_view recovered);

}  // namespace vexdesk
