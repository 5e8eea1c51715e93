#pragma once

#include "platform/gdc/GdcTypes.h"

#include <string_view>

namespace gdc {

// Text metrics for a device that cannot measure by itself (PostScript): sizes
// at 72 per inch, so a font made at ten times its point size measures in
// tenths of a point.
class CMeasureDC {
public:
    virtual ~CMeasureDC() = default;

    virtual void SelectFont(const Font& font) = 0;
    // The UTF-8 text's width and line height in the selected font.
    virtual Size GetTextExtent(std::string_view text) = 0;
    // The size in points of a font of that height in tenths of a point.
    virtual float GetFontSize(int height) const;
    // From the top of a line to its baseline in the selected font; by default
    // estimated from the line height.
    virtual double GetAscent() { return 0.75 * GetTextExtent("x").cy; }
};

// Fixed metrics that depend on no installed font: every character is half the
// font's height wide, a line as tall as the height. Golden files and the
// recording device measure with it.
class CFixedMeasureDC : public CMeasureDC {
public:
    void SelectFont(const Font& font) override { m_height = font.height; }
    Size GetTextExtent(std::string_view text) override;

    // The extent of text in a font of that height.
    static Size Extent(int height, std::string_view text);

private:
    int m_height = Font{}.height;
};

// Characters of a UTF-8 text; a byte that starts no valid sequence counts as one.
int CountCharacters(std::string_view text);

}  // namespace gdc
