#pragma once

#include <QIcon>
#include <QString>

#include <cstdint>

namespace platform {

// A tool-bar icon of our own: the glyph in white on a rounded tile of the
// colour (0xRRGGBB), drawn at 16 and 32 pixels.
QIcon MakeGlyphIcon(const QString& glyph, std::uint32_t colour);

// The icon theme's picture of a freedesktop icon name, the fallback when the
// theme has none (or the name is empty).
QIcon ThemeIcon(const QString& name, const QIcon& fallback);

// Without a desktop session the toolkit names no icon theme: the first
// installed theme that has the common document pictures is taken. False
// when none is installed (the drawn pictures stay).
bool UseIconTheme();

}  // namespace platform
