/*
 * Cuts the frames out of a strip by index arithmetic, steps through them in a loop and paints the
 * strip itself. Painting fills the strip with one key colour and puts the dots over it. A separate
 * pass then makes that colour transparent, taking it from the strip's first pixel, so no dot may
 * cover that corner.
 */
#include "solver/app/progress/AnimationStrip.h"

#include <algorithm>
#include <cmath>

namespace qor_solver {

namespace {

constexpr std::uint32_t KeyColour = 0xFFFF00FFu;
constexpr std::uint32_t LeadingDot = 0xFF1F4E79u;
constexpr std::uint32_t TrailingDot = 0xFF6C8EBFu;
constexpr std::uint32_t RestingDot = 0xFFC8CDD2u;
constexpr double Pi = 3.14159265358979323846;

}  // namespace

// Values below 1 are raised to 1, which keeps the later divisions and remainders defined. The
// width must be initialised before the frames per row, which divide by it; the declaration order
// in the class sees to that.
CAnimationStrip::CAnimationStrip(int frameWidth, int frameHeight, int frameCount, int stripWidth)
    : m_width(std::max(frameWidth, 1)),
      m_height(std::max(frameHeight, 1)),
      m_count(std::max(frameCount, 1)),
      m_perRow(std::max(stripWidth / m_width, 1))
{
}

void CAnimationStrip::Advance() { m_current = (m_current + 1) % m_count; }

AnimationRect CAnimationStrip::FrameRect(int frame) const
{
    // With two 16 by 8 frames per row, frame 3 lies at x = 3 % 2 * 16 = 16 and y = 3 / 2 * 8 = 8.
    return {frame % m_perRow * m_width, frame / m_perRow * m_height, m_width, m_height};
}

AnimationRect CAnimationStrip::PlaceAt(int left, int top) const { return {left, top, m_width, m_height}; }

PixelStrip DrawProgressStrip()
{
    PixelStrip strip;
    strip.width = ProgressFrameSize * ProgressFrameCount;
    strip.height = ProgressFrameSize;
    strip.bytesPerRow = strip.width * 4;
    strip.pixels.assign(static_cast<std::size_t>(strip.width) * strip.height, KeyColour);
    // The centre is 15.5, and ring plus dot reach 14.6 from it, so the dots stay between 0.9 and
    // 30.1. The pixel writes below rely on this to stay inside their own frame.
    const double centre = (ProgressFrameSize - 1) / 2.0;
    const double ring = 11.0;
    const double dot = 3.6;
    for (int frame = 0; frame < ProgressFrameCount; ++frame) {
        const int left = frame * ProgressFrameSize;
        // Adding the count first keeps the remainder from going negative: frame 0 gets dot 6.
        const int trailing = (frame + ProgressFrameCount - 1) % ProgressFrameCount;
        for (int d = 0; d < ProgressFrameCount; ++d) {
            // Clockwise from the top; the dark dot is the frame's own.
            const double angle = 2 * Pi * d / ProgressFrameCount - Pi / 2;
            const double cx = centre + ring * std::cos(angle);
            const double cy = centre + ring * std::sin(angle);
            const std::uint32_t colour = d == frame ? LeadingDot : d == trailing ? TrailingDot : RestingDot;
            for (int y = 0; y < ProgressFrameSize; ++y)
                for (int x = 0; x < ProgressFrameSize; ++x)
                    if (std::hypot(x - cx, y - cy) <= dot)
                        strip.pixels[static_cast<std::size_t>(y) * strip.width + left + x] = colour;
        }
    }
    return strip;
}

bool MakeTransparent(PixelStrip& strip)
{
    const bool plainRows = strip.width > 0 && strip.bytesPerRow % strip.width == 0 &&
                           strip.bytesPerRow / strip.width >= 1 && strip.bytesPerRow / strip.width <= 4;
    const std::size_t count = static_cast<std::size_t>(strip.width) * std::max(strip.height, 0);
    if (!plainRows || strip.pixels.size() < count || count == 0)
        return false;
    // Copied before the loop, whose first pass overwrites this pixel with 0.
    const std::uint32_t key = strip.pixels[0];
    for (std::size_t i = 0; i < count; ++i)
        strip.pixels[i] = strip.pixels[i] == key ? 0u : strip.pixels[i] | 0xFF000000u;
    return true;
}

}  // namespace qor_solver
