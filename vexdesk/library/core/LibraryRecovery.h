#pragma once

#include <string>
#include <string_view>

namespace vexdesk::library {

// What replacing a saved symbol library's text by that of its automatic copy
// changes, told by symbols: those changed, added and removed (a symbol is
// known by its name, letter case aside), a few of each. Empty when every
// symbol's block is the same, whatever their order.
std::string DescribeLibraryRecovery(std::string_view saved, std::string_view recovered);

}  // namespace vexdesk::library
