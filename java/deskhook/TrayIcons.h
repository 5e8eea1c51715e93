#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace deskhook {

// An icon's picture: pixels as 0xAARRGGBB (not premultiplied), rows from the
// top.
struct TrayIconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The largest side createIcon takes.
constexpr int MaxIconSide = 256;

// The picture of width x height pixels from the colour bytes (blue, green,
// red, alpha per pixel, rows from the top) and the mask (one bit a pixel,
// most significant first, 1 = transparent, rows padded to 16 bits). Alpha
// counts only when some pixel has any; otherwise the unmasked pixels are
// opaque. Empty when a side lies outside 1..MaxIconSide or an array is too
// short for the sides.
std::optional<TrayIconImage> ConvertIcon(int width, int height, const std::uint8_t* mask, std::size_t maskLength,
                                         const std::uint8_t* colour, std::size_t colourLength);

// The process's icons, kept until it ends: the 1-based index of the new icon.
int AddIcon(TrayIconImage image);
// Null for an index no icon has.
std::shared_ptr<const TrayIconImage> FindIcon(int index);

// The room of the tray texts in UTF-16 units.
constexpr std::size_t TooltipRoom = 127;
constexpr std::size_t BalloonTitleRoom = 63;
constexpr std::size_t BalloonTextRoom = 255;

// The text cut to room units, never between the halves of a surrogate pair.
std::u16string CutText(std::u16string text, std::size_t room);

}  // namespace deskhook
