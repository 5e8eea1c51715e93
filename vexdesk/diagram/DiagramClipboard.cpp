#include "vexdesk/diagram/DiagramClipboard.h"

#include "diagram/DiagramFile.h"
#include "diagram/SymbolLocator.h"
#include "platform/GuiServices.h"
#include "platform/gdc/PostscriptGDC.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "utils/MessageSink.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/core/CopyNames.h"
#include "vexdesk/diagram/core/DiagramViewDrawing.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexdesk {

namespace {

// The copy bitmap: half size, its pens five times the screen's.
constexpr double kClipScale = 0.5;
constexpr double kClipPenZoom = 5.0;
// A larger selection is drawn smaller, so that its picture stays within
// this many pixels a side (half a gigabyte for a few rows of parts else).
constexpr int kClipMostPixels = 4096;
// One logical unit is this many tenths of a point in the EPS file.
constexpr double kEpsScale = 0.72;

// Every object's line, kinds in the file's order.
std::string DiagramClipAllLines(const diagram::CDDiagram& diagram)
{
    std::string text;
    const auto add = [&text](const auto& list) {
        for (const auto& object : list)
            diagram::CDDiagram::WriteObject(text, object);
    };
    add(diagram.GetParts());
    add(diagram.GetConnectors());
    add(diagram.GetBusEntries());
    add(diagram.GetLabels());
    add(diagram.GetTextNotes());
    add(diagram.GetRectangles());
    return text;
}

std::size_t DiagramClipObjectCount(const diagram::CDDiagram& diagram)
{
    return diagram.GetParts().size() + diagram.GetConnectors().size() + diagram.GetBusEntries().size() +
           diagram.GetLabels().size() + diagram.GetTextNotes().size() + diagram.GetRectangles().size();
}

bool DiagramClipMeets(const gdc::Rect& a, const gdc::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

unsigned int DiagramClipboardFormat()
{
    return platform::RegisterClipboardFormat(DiagramClipboardFormatName);
}

std::string DiagramSelectionText(diagram::CDDiagram& diagram, const diagram::Selection& selection)
{
    std::string text;
    for (const diagram::CDSelectable* object : OrderedSelection(diagram, selection))
        diagram::CDDiagram::WriteObject(text, *object);
    return text;
}

diagram::Point DiagramPasteOffset(const gdc::Rect& existing, const gdc::Rect& pasted,
                                  const diagram::CDContext& context)
{
    if (!DiagramClipMeets(existing, pasted))
        return {0, 0};
    return {context.ToLogicalLength(existing.right - pasted.left, 100) + 100, 0};
}

int PasteDiagramText(CDiagramDoc& document, std::string_view text, const diagram::CDContext& context,
                     const DiagramExtentFunction& extent)
{
    if (text.empty())
        return 0;
    // What the readers would refuse as a file is refused here too: another
    // program may offer any amount.
    if (text.size() > diagram::MaxFileBytes) {
        utils::ShowMessage("Nothing was pasted: the clipboard holds " + utils::FormatByteCount(text.size()) +
                               ", more than the " + utils::FormatByteCount(diagram::MaxFileBytes) +
                               " a diagram may take.",
                           utils::MessageStyle::IconError);
        return 0;
    }
    const std::string path = document.GetPathName();
    diagram::ILibrarySymbols& symbols = GetDiagramSymbols();
    // The objects are read once with the symbol lookup, which may ask the
    // user about a missing symbol; the current diagram then reads what was
    // found, so nobody is asked twice.
    diagram::CDDiagram pasted;
    {
        diagram::CFolderSymbolLocator locator(symbols, GetMissingSymbolChooser());
        pasted.Read(text, path, symbols, &locator);
        diagram::ReportMissingSymbols(pasted, GetMissingSymbolChooser(), &locator);
    }
    const int count = static_cast<int>(DiagramClipObjectCount(pasted));
    if (count == 0)
        return 0;
    const diagram::Point offset = DiagramPasteOffset(extent(*document.GetDiagram()), extent(pasted), context);
    const std::string lines = DiagramClipAllLines(pasted);
    // One step of its own: Undo takes the whole paste back, and Close asks
    // before the pasted objects are lost.
    document.PushUndoState();
    document.ClearSelection();
    diagram::CDDiagram& target = *document.GetDiagram();
    diagram::Selection& selection = document.GetSelection();
    target.Read(lines, path, symbols, nullptr, &offset, &selection);
    NameClashingCopies(target, selection);
    target.BuildConnectivity(&selection);
    document.SetModifiedFlag(true);
    document.UpdateAllScrollSizes();
    document.InvalidateViews();
    return count;
}

QImage DiagramSelectionImage(const diagram::CDDiagram& diagram, const diagram::Selection& selection,
                             const diagram::TagSelection& tags, const DiagramFontChoice& font)
{
    if (selection.empty())
        return {};
    const diagram::CDContext::CDVisualMapper& mapper = diagram::GetDiagramMapper(gdc::OutputClip);
    const auto selectFont = [&font](gdc::CWindowsGDC& g, double scale) {
        return g.SelectFont(g.CreatePointFont(diagramview::DiagramFontTenths(font.size, scale) / 10.0, font.face));
    };
    const auto measure = [&](double scale) {
        QImage measureImage(1, 1, QImage::Format_RGB32);
        QPainter painter(&measureImage);
        gdc::CWindowsGDC g(&painter);
        g.zoom = kClipPenZoom * scale / kClipScale;
        const gdc::Font previous = selectFont(g, scale);
        const diagram::CDContext context(scale, 0, 0, &mapper);
        const gdc::Rect bounds = diagram.GetBoundingRect(g, context, &selection, true);
        g.SelectFont(previous);
        return bounds;
    };
    double scale = kClipScale;
    gdc::Rect bounds = measure(scale);
    const int side = std::max(bounds.Width(), bounds.Height());
    if (side > kClipMostPixels) {
        scale = kClipScale * kClipMostPixels / side;
        bounds = measure(scale);
    }
    if (bounds.Width() <= 0 || bounds.Height() <= 0)
        return {};
    QImage image(std::min(bounds.Width(), kClipMostPixels), std::min(bounds.Height(), kClipMostPixels),
                 QImage::Format_RGB32);
    QPainter painter(&image);
    gdc::CWindowsGDC g(&painter);
    g.zoom = kClipPenZoom * scale / kClipScale;
    g.FillRect({0, 0, image.width(), image.height()}, mapper.MapColor(gdc::DiagramBackground));
    const diagram::Point origin = diagram::CDContext(scale, 0, 0, &mapper).ToLogicalPoint({bounds.left, bounds.top}, 1);
    const diagram::CDContext context(scale, -origin.x, -origin.y, &mapper);
    const gdc::Font previous = selectFont(g, scale);
    diagram.Draw(g, context, &selection, &tags, true);
    g.SelectFont(previous);
    g.Flush();
    return image;
}

void WriteDiagramEps(const std::string& path, const diagram::CDDiagram& diagram, gdc::CMeasureDC& measure,
                     const DiagramFontChoice& font)
{
    const diagram::CDContext context(kEpsScale, 0, 0, &diagram::GetDiagramMapper(gdc::OutputExport));
    // Measured into memory first: the file's header carries the bounds.
    gdc::Rect bounds;
    {
        std::ostringstream scratch;
        gdc::CPostscriptGDC measuring(measure, scratch, gdc::Rect{}, 0);
        const gdc::Font previous = measuring.SelectFont(measuring.CreatePointFont(font.size, font.face));
        bounds = diagram.GetBoundingRect(measuring, context, nullptr, false);
        measuring.SelectFont(previous);
    }
    // Whole points outward, with half a point for the pens that stroke the
    // outermost lines: the header's box cuts nothing off.
    const auto outward = [](int tenths, bool up) {
        const int margin = up ? 5 : -5;
        const int value = tenths + margin;
        const int floor = value >= 0 ? value / 10 * 10 : -((-value + 9) / 10 * 10);
        return up && floor != value ? floor + 10 : floor;
    };
    bounds = {outward(bounds.left, false), outward(bounds.top, false), outward(bounds.right, true),
              outward(bounds.bottom, true)};
    gdc::CPostscriptGDC device(measure, path, bounds, 0);
    const gdc::Font previous = device.SelectFont(device.CreatePointFont(font.size, font.face));
    diagram.Draw(device, context, nullptr, nullptr, false);
    device.SelectFont(previous);
    device.Finish();
}

}  // namespace vexdesk
