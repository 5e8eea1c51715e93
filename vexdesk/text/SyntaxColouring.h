#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/editkit/ColourBlocks.h"
#include "vexdesk/text/TexTable.h"

// Line colouring of modelling-language texts and of the solver's result
// listing. Positions count UTF-16 units of the line, as the editor's columns.

namespace vexdesk {

namespace colour {
inline constexpr int Background = 0;
inline constexpr int NormalText = 2;
inline constexpr int Comment = 7;
inline constexpr int Error = 12;
inline constexpr int Warning = 14;
inline constexpr int Title = 20;
inline constexpr int DoubleComment = 21;
inline constexpr int TexKeyword = 22;
inline constexpr int Documentation = 23;
}  // namespace colour

using editkit::CColourBlocks;
using editkit::ColourBlock;

// Byte length of the first keyword (command entries first, then section
// entries) that prefixes the UTF-8 text; -1 when none does.
int LookupTexKeyword(const std::string& text, const TexEntryList& commands, const TexEntryList& sections);

// Colours one line of a problem or submodel; blocks may be null (only the
// state is wanted). Answers the state it was given.
std::uint32_t ColourModelLine(std::u16string_view line, CColourBlocks* blocks, std::uint32_t state,
                              const TexEntryList& commands, const TexEntryList& sections);
// The same with the process-wide lists of the conversion table.
std::uint32_t ColourModelLine(std::u16string_view line, CColourBlocks* blocks, std::uint32_t state);

// Colours one line of a result listing by its first character.
std::uint32_t ColourResultLine(std::u16string_view line, CColourBlocks* blocks, std::uint32_t state);

// RGB of a colour index (0xRRGGBB); the system colours 0 and 2 are the
// caller's.
std::uint32_t ColourOfIndex(int index, std::uint32_t windowColour, std::uint32_t textColour);

}  // namespace vexdesk
