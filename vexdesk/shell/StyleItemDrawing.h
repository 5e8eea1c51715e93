#pragma once

#include "platform/gdc/GDC.h"

// The owner drawing of the Plot and Diagram pages' value lists and buttons:
// colour swatches, width lines with their labels and point marks, drawn
// through the drawing interface so the tests can record them.

namespace vexdesk {

// Control ids of the style pages.
namespace styleid {
inline constexpr int ColourButton = 1021;
inline constexpr int WidthButton = 1038;
inline constexpr int MarkButton = 1034;
inline constexpr int ColourList = 1057;
inline constexpr int WidthList = 1398;
inline constexpr int MarkList = 1220;
inline constexpr int Elements = 1254;
inline constexpr int FontFace = 1164;
inline constexpr int FontSize = 1165;
inline constexpr int Sample = 1245;
inline constexpr int Tabs = 1258;
inline constexpr int CustomColours = 1066;
// The pictures of the Display, PostScript, Print and Clipboard tabs.
inline constexpr int DisplayPicture = 1011;
inline constexpr int ExportPicture = 1012;
inline constexpr int PrintPicture = 1013;
inline constexpr int ClipPicture = 1014;
}  // namespace styleid

// The desktop's colours the drawing uses.
struct StyleItemColours {
    gdc::ColorRef menu = gdc::Rgb(240, 240, 240);
    gdc::ColorRef highlight = gdc::Rgb(48, 140, 198);
    gdc::ColorRef highlightText = gdc::Rgb(255, 255, 255);
    gdc::ColorRef window = gdc::Rgb(255, 255, 255);
    gdc::ColorRef windowText = gdc::Rgb(0, 0, 0);
};

// One list item (its index is the value) or a button.
struct StyleItem {
    int controlId = 0;
    gdc::Rect rect;
    int index = -1;
    bool selected = false;
    bool disabled = false;
};

// The current values the lists show as selected: -1 for none; the Diagram
// page has no mark.
struct StyleValues {
    int tab = 0;
    int colour = -1;
    int width = -1;
    int mark = -1;
};

// The colour of a width preview: the text colour, or for a negative preview
// width w each of red, green and blue at background + (text - background) *
// (w + 10) / 10, in integers.
gdc::ColorRef WidthPreviewColour(gdc::ColorRef text, gdc::ColorRef background, int previewWidth);

// Draws the item in the device's current font; false for controls it does
// not draw.
bool DrawStyleItem(gdc::CGDC& dc, const StyleItem& item, const StyleValues& values, const StyleItemColours& colours);

}  // namespace vexdesk
