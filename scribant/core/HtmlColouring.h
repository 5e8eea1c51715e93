#pragma once

#include <cstdint>
#include <string_view>

#include "platform/editkit/ColourBlocks.h"

// Line colouring of HTML pages: tags, attributes, entities and comments.
// Positions count UTF-16 units of the line, as the editor's columns. The
// state carried from line to line is 1 inside a comment, else 0.

namespace scribant {

namespace htmlcolour {
inline constexpr int Normal = 2;
inline constexpr int Comment = 7;
inline constexpr int TagName = 8;    // a known tag name
inline constexpr int Tag = 9;        // tag punctuation and the rest of a tag
inline constexpr int Attribute = 10; // a known attribute name or entity
inline constexpr int Unknown = 11;   // any other word inside a tag
}  // namespace htmlcolour

// Colours one line; blocks may be null (only the state is wanted). Answers
// the state for the next line.
std::uint32_t ColourHtmlLine(std::u16string_view line, editkit::CColourBlocks* blocks, std::uint32_t state);

// RGB (0xRRGGBB) of a colour index; the window and text colours are the
// caller's.
std::uint32_t HtmlColourOfIndex(int index, std::uint32_t windowColour, std::uint32_t textColour);

}  // namespace scribant
