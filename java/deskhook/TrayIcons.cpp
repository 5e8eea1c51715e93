/*
 * Turns Java's icon arrays into ARGB pictures and keeps them in a list shared by the process under
 * one lock. The pictures are const once stored, so a caller reads the one it found without the
 * lock. It also cuts tray texts to their room.
 */
#include "java/deskhook/TrayIcons.h"

#include <mutex>

namespace deskhook {

std::optional<TrayIconImage> ConvertIcon(int width, int height, const std::uint8_t* mask, std::size_t maskLength,
                                         const std::uint8_t* colour, std::size_t colourLength)
{
    if (width < 1 || width > MaxIconSide || height < 1 || height > MaxIconSide || !mask || !colour)
        return std::nullopt;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    // Bytes in a mask row: width 16 needs 2, width 17 needs 4.
    const std::size_t maskRow = (w + 15) / 16 * 2;
    if (colourLength < w * h * 4 || maskLength < maskRow * h)
        return std::nullopt;
    bool hasAlpha = false;
    for (std::size_t i = 0; i < w * h && !hasAlpha; ++i)
        hasAlpha = colour[i * 4 + 3] != 0;
    TrayIconImage image;
    image.width = width;
    image.height = height;
    image.argb.resize(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* pixel = colour + (y * w + x) * 4;
            // The leftmost pixel is the top bit: x = 10 reads bit 5 of the row's second byte.
            const bool transparent = (mask[y * maskRow + x / 8] >> (7 - x % 8)) & 1;
            const std::uint32_t alpha = transparent ? 0 : hasAlpha ? pixel[3] : 0xFF;
            image.argb[y * w + x] =
                alpha << 24 | std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
        }
    return image;
}

namespace {

std::mutex iconsLock;
std::vector<std::shared_ptr<const TrayIconImage>>& Icons()
{
    // Never deleted, so threads still running at exit find the list intact.
    static auto* icons = new std::vector<std::shared_ptr<const TrayIconImage>>;  // outlives every caller
    return *icons;
}

}  // namespace

int AddIcon(TrayIconImage image)
{
    auto icon = std::make_shared<const TrayIconImage>(std::move(image));
    std::lock_guard lock(iconsLock);
    Icons().push_back(std::move(icon));
    // Read under the lock, as another thread's icon could otherwise raise the count first.
    return static_cast<int>(Icons().size());
}

std::shared_ptr<const TrayIconImage> FindIcon(int index)
{
    std::lock_guard lock(iconsLock);
    if (index < 1 || static_cast<std::size_t>(index) > Icons().size())
        return nullptr;
    return Icons()[static_cast<std::size_t>(index) - 1];
}

std::u16string CutText(std::u16string text, std::size_t room)
{
    if (text.size() <= room)
        return text;
    std::size_t end = room;
    // With room 127 and a high surrogate as the last unit kept, the text ends at 126 units.
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
        --end;
    text.resize(end);
    return text;
}

}  // namespace deskhook
