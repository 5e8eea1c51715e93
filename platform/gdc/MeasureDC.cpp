/*
 * Turns font heights into point sizes and into fixed text extents that need no installed font; the
 * sign of a height is dropped, so -120 and 120 both give 12 points.
 */
#include "platform/gdc/MeasureDC.h"

#include "utils/StringUtils.h"

#include <cstdlib>

namespace gdc {

float CMeasureDC::GetFontSize(int height) const
{
    return static_cast<float>(std::abs(height) * 7.2 / 72.0);
}

int CountCharacters(std::string_view text)
{
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const int length = utils::Utf8SequenceLength(text, i);
        // Stepping at least one byte lets the loop end on malformed text.
        i += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return count;
}

Size CFixedMeasureDC::Extent(int height, std::string_view text)
{
    const int h = std::abs(height);
    return {CountCharacters(text) * (h / 2), h};
}

Size CFixedMeasureDC::GetTextExtent(std::string_view text)
{
    return Extent(m_height, text);
}

}  // namespace gdc
