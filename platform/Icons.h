#pragma once

#include <QIcon>
#include <QString>

#include <cstdint>

namespace platform {

// A tool-bar icon of our own: the glyph in white on a rounded tile of the
// colour (0xRRGGBB), drawn at 16 and 32 pixels.
QIcon MakeGlyphIcon(const QString& glyph, std::uint32_t colour);

}  // namespace platform
