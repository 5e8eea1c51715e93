#pragma once

#include <cstdint>
#include <vector>

// The logic of the progress window's animation, apart from any display: the
// frames cut from one strip, the looping frame sequence, where the animation
// sits, and the strip's own artwork with its transparent background.

namespace qor_solver {

struct AnimationRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const AnimationRect&, const AnimationRect&) = default;
};

// Pixels as 0xAARRGGBB; row r starts at pixel r * bytesPerRow / 4 when the
// rows are padded, as a display may hold them.
struct PixelStrip {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<std::uint32_t> pixels;
};

class CAnimationStrip {
public:
    // The frame period of the timer.
    static constexpr int FramePeriodMs = 100;

    // Frames lie left to right, then row by row, in a strip stripWidth wide.
    CAnimationStrip(int frameWidth, int frameHeight, int frameCount, int stripWidth);

    int GetCurrentFrame() const { return m_current; }
    int GetFrameCount() const { return m_count; }
    int GetFrameWidth() const { return m_width; }
    int GetFrameHeight() const { return m_height; }
    // The next frame, after the last the first again.
    void Advance();
    // Where a frame lies in the strip.
    AnimationRect FrameRect(int frame) const;
    // The animation's window: one frame at the placeholder's top-left corner.
    AnimationRect PlaceAt(int left, int top) const;

private:
    int m_width;
    int m_height;
    int m_count;
    int m_perRow;
    int m_current = 0;
};

// Our strip: ProgressFrameCount square frames of ProgressFrameSize pixels, a
// ring of dots whose dark dot moves one place per frame, on a background of
// one key colour.
inline constexpr int ProgressFrameSize = 32;
inline constexpr int ProgressFrameCount = 7;
PixelStrip DrawProgressStrip();

// Pixels of the strip's first pixel's colour become fully transparent (0),
// wherever they lie; the others become opaque. Only rows of 1 to 4 bytes per
// pixel without padding are processed: otherwise false, and the strip stays
// as it is, drawn with its own background.
bool MakeTransparent(PixelStrip& strip);

}  // namespace qor_solver
