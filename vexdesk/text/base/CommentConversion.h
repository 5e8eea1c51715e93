#pragma once

#include <string>
#include <string_view>

// Turning selected statements into comments and back, shared by every text
// editor of the environment.

namespace vexdesk {

// The mark in front of the text and after every LF but one that ends it.
std::string ToComments(std::string_view text, std::string_view mark);
// Colons removed at the start and directly after every LF; nothing else.
std::string ToStatements(std::string_view text);

}  // namespace vexdesk
