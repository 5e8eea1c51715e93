#pragma once

#include <cstdint>
#include <string_view>

#include "platform/editkit/ColourBlocks.h"

// Line colouring of LaTeX sources: commands and their brace arguments blue,
// comments green. Positions count UTF-16 units of the line, as the editor's
// columns. The state carried from line to line is the depth of a command's
// brace argument left open (0 for none).

namespace vexdesk {

namespace latexcolour {
inline constexpr int Normal = 2;
inline constexpr int Command = 6;
inline constexpr int Comment = 7;
}  // namespace latexcolour

// Colours one line; blocks may be null (only the state is wanted). Answers
// the state for the next line.
std::uint32_t ColourLatexLine(std::u16string_view line, editkit::CColourBlocks* blocks, std::uint32_t state);

// RGB (0xRRGGBB) of a colour index; the window and text colours are the
// caller's.
std::uint32_t LatexColourOfIndex(int index, std::uint32_t windowColour, std::uint32_t textColour);

}  // namespace vexdesk
