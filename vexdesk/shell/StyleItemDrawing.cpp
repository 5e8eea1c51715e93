/*
 * Paints the colour, width and mark lists and buttons of the style pages. DrawStyleItem is the
 * entry: it turns down other control ids, paints disabled items blank and passes the rest to
 * DrawColour or DrawWidthOrMark. A list item shows its own index as the value and a button shows
 * the current one from StyleValues; a value outside its table leaves the item without a swatch,
 * line or mark.
 */
#include "vexdesk/shell/StyleItemDrawing.h"

#include "platform/gdc/styles/StyleEntry.h"

namespace vexdesk {

namespace {

bool IsList(int id)
{
    return id == styleid::ColourList || id == styleid::WidthList || id == styleid::MarkList;
}

bool IsButton(int id)
{
    return id == styleid::ColourButton || id == styleid::WidthButton || id == styleid::MarkButton;
}

void DrawColour(gdc::CGDC& dc, const StyleItem& item, int value, const StyleItemColours& colours)
{
    const bool list = item.controlId == styleid::ColourList;
    const bool known = value >= 0 && value < gdc::ColourCount;
    gdc::Rect r = item.rect;
    // Only lists show a selection, as a frame 2 wide in the highlight colour. The swatch lies 2 +
    // 1 = 3 in from the edge here and 1 + 2 = 3 in the plain case below, so it does not jump when
    // selected.
    if (list && item.selected) {
        dc.FillRect(r, colours.highlight);
        r = r.Inflated(-2);
        dc.FillRect(r, colours.menu);
        if (known)
            dc.FillRect(r.Inflated(-1), gdc::ColourTable[static_cast<std::size_t>(value)]);
        return;
    }
    dc.FillRect(r, colours.menu);
    r = r.Inflated(-1);
    if (!known)
        return;
    dc.DrawEdge(r, list ? gdc::EdgeEtched : gdc::EdgeSunken, gdc::EdgeRect);
    r = r.Inflated(-2);
    dc.FillRect(r, gdc::ColourTable[static_cast<std::size_t>(value)]);
}

void DrawWidthOrMark(gdc::CGDC& dc, const StyleItem& item, const StyleValues& values,
                     const StyleItemColours& colours)
{
    const bool list = IsList(item.controlId);
    const bool width = item.controlId == styleid::WidthList || item.controlId == styleid::WidthButton;
    const bool highlighted = list && item.selected;
    const gdc::ColorRef text = highlighted ? colours.highlightText : colours.windowText;
    const gdc::ColorRef background = highlighted ? colours.highlight : colours.window;
    gdc::Rect r = item.rect;
    if (!list) {
        dc.DrawEdge(r, gdc::EdgeSunken, gdc::EdgeRect);
        r = r.Inflated(-2);
    }
    dc.FillRect(r, background);
    const int value = list ? item.index : width ? values.width : values.mark;
    // Checked after the fill, so a button whose value is -1 shows an empty box, and before the
    // value indexes the label table.
    if (value < 0 || value >= (width ? gdc::PenWidthSteps : gdc::PointMarkShapes))
        return;
    if (width) {
        const bool printing = values.tab == gdc::OutputPrint || values.tab == gdc::OutputExport;
        const gdc::PenWidthLabel& step = (printing ? gdc::PrintPenWidthLabels : gdc::ScreenPenWidthLabels)[value];
        const int w = step.previewWidth;
        const gdc::Pen old = dc.SelectPen(
            {gdc::PenStyle::Solid, w > 0 ? w : 1, WidthPreviewColour(text, background, w), true});
        const gdc::ColorRef oldText = dc.SetTextColor(text);
        const gdc::Size extent = dc.GetTextExtent(step.label);
        dc.TextOut(r.left + 2, r.top + (r.Height() - extent.cy) / 2, step.label);
        const int y = (r.top + r.bottom) / 2;
        dc.MoveTo(r.left + 2 + extent.cx + 4, y);
        dc.LineTo(r.right - 2, y);
        // The device gets its former text colour and pen back, so the next drawing does not
        // inherit them.
        dc.SetTextColor(oldText);
        dc.SelectPen(old);
        return;
    }
    const gdc::Pen old = dc.SelectPen({gdc::PenStyle::Solid, 1, text});
    gdc::DrawPointMark(dc, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, value);
    dc.SelectPen(old);
}

}  // namespace

gdc::ColorRef WidthPreviewColour(gdc::ColorRef text, gdc::ColorRef background, int previewWidth)
{
    if (previewWidth >= 0)
        return text;
    // Multiplying before dividing keeps the fraction: with text 0, background 255 and width -5 the
    // result is 255 + (-1275 / 10) = 255 - 127 = 128. At -10 it is the background itself, and
    // below that it would pass beyond it.
    const auto tone = [previewWidth](int t, int b) { return b + (t - b) * (previewWidth + 10) / 10; };
    return gdc::Rgb(tone(gdc::RedOf(text), gdc::RedOf(background)), tone(gdc::GreenOf(text), gdc::GreenOf(background)),
                    tone(gdc::BlueOf(text), gdc::BlueOf(background)));
}

bool DrawStyleItem(gdc::CGDC& dc, const StyleItem& item, const StyleValues& values, const StyleItemColours& colours)
{
    const int id = item.controlId;
    if (!IsList(id) && !IsButton(id))
        return false;
    if (item.disabled) {
        gdc::Rect r = item.rect;
        if (IsList(id)) {
            dc.FillRect(r, colours.menu);
        } else {
            dc.DrawEdge(r, gdc::EdgeSunken, gdc::EdgeRect);
            dc.FillRect(r.Inflated(-2), colours.menu);
        }
        return true;
    }
    if (id == styleid::ColourList || id == styleid::ColourButton)
        DrawColour(dc, item, id == styleid::ColourList ? item.index : values.colour, colours);
    else
        DrawWidthOrMark(dc, item, values, colours);
    return true;
}

}  // namespace vexdesk
