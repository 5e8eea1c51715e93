/*
 * Turns symbols into PostScript: the current one, one file per symbol, or A4 pages holding the
 * whole library. ExportPostScript picks the route from the options' mode. The two per-symbol
 * routes meet in ExportSymbolEps, which draws first and writes the bounding box afterwards, once
 * the room taken by the names is known. The page route measures text on a scratch device, lets
 * LayoutExportPages break the symbols into rows and pages, then draws them on the real one. Both
 * draw through DrawSymbolForExport, and an ExportOutcome gathers the paths written and the symbols
 * left without a grid.
 */
#include "vexdesk/library/core/LibraryExport.h"

#include "platform/gdc/GDC.h"
#include "platform/gdc/MeasureDC.h"
#include "platform/gdc/PostscriptGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/library/core/LibraryDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace vexdesk::library {

namespace {

constexpr unsigned kLibraryTitleString = 3135;
// In logical units. LayoutExportPages counts this gap when it breaks rows and pages, and
// ExportLibraryPages steps by it when drawing, so the two stay in agreement. The 100 taken off the
// layout's width and height there is twice this gap and must change with it.
constexpr int kExportGap = 50;

// Must run before the title is loaded. The once flag makes repeated or concurrent exports register
// the table a single time.
void RegisterExportStrings()
{
    static const utils::StringTableEntry kStrings[] = {{kLibraryTitleString, "Symbol library {}, {} symbol(s)"}};
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

int ExportFlag(int value) { return value != 0 ? 1 : 0; }

// A font given in tenths of a point of the screen (96 per inch), made on the
// PostScript device so that it keeps its size against the drawing as on the
// screen: the export's zoom works in the screen's units too.
gdc::Font ExportFont(const gdc::CGDC& g, double tenths)
{
    // The sign is dropped, so callers may pass a negative height. For -999.5, trunc gives -999,
    // and 999 * 96 / 7200 asks for a font of 13.32 points.
    return g.CreatePointFont(std::abs(std::trunc(tenths)) * 96.0 / 7200.0);
}

// The rectangle grown to whole points, so that a bounding box written in
// points holds everything drawn.
gdc::Rect OutwardToPoints(const gdc::Rect& r)
{
    // Dividing by 10.0 matters for negative coordinates: floor takes -13 to -20, where integer
    // division would give -10 and cut into the drawing. Multiples of 10 stay as they are.
    const auto down = [](int v) { return static_cast<int>(std::floor(v / 10.0) * 10); };
    const auto up = [](int v) { return static_cast<int>(std::ceil(v / 10.0) * 10); };
    return {down(r.left), down(r.top), up(r.right), up(r.bottom)};
}

// The smallest rectangle holding both; an empty one counts as none.
gdc::Rect UnitedExportRect(const gdc::Rect& a, const gdc::Rect& b)
{
    // Both sides must lack extent for a to be dropped: an upright line, with no width but some
    // height, still counts.
    if (a.Width() <= 0 && a.Height() <= 0)
        return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Works in the symbol's units and converts the end points to device units. Short strokes mark
// points 10 units apart; full lines follow every 100 units from the left and top edges. The caller
// checks GridTickCount first, since the output grows with the border's area, and sets the clip
// that cuts off strokes reaching over the edge.
void DrawExportGrid(gdc::CGDC& g, const diagram::CDContext& context, const diagram::Rect& border)
{
    const auto line = [&](diagram::Point a, diagram::Point b) {
        g.MoveToPoint(context.ToDevicePoint(a));
        g.LineToPoint(context.ToDevicePoint(b));
    };
    const int l = border.left;
    const int t = border.top;
    const int r = border.right;
    const int b = border.bottom;
    // The counters are long long so that the step past an edge near the largest int cannot
    // overflow.
    for (long long y = t; y <= b; y += 10)
        for (long long x = l; x <= r; x += 10) {
            const int xi = static_cast<int>(x);
            const int yi = static_cast<int>(y);
            if (yi % 100 != 0)
                line({xi - 3, yi}, {xi + 3, yi});
            if (xi % 100 != 0)
                line({xi, yi - 3}, {xi, yi + 3});
        }
    // Starts one step in and stops before the far edge, where the border rectangle is already
    // drawn: a border from 0 to 300 gets lines at 100 and 200.
    for (long long y = static_cast<long long>(t) + 100; y < b; y += 100)
        line({l, static_cast<int>(y)}, {r, static_cast<int>(y)});
    for (long long x = static_cast<long long>(l) + 100; x < r; x += 100)
        line({static_cast<int>(x), t}, {static_cast<int>(x), b});
}

// Writes the symbol's file: a drawing and its bounding box grown by margin;
// "showpage" only when asked.
void ExportSymbolEps(const std::string& path, const diagram::CDSymbol& symbol, const SymbolExportOptions& options,
                     gdc::CMeasureDC& measure, int margin, bool showpage, ExportOutcome& outcome)
{
    const diagram::CDContext::CDVisualMapper& mapper = diagram::GetDiagramMapper(gdc::OutputExport);
    const diagram::CDContext context(ExportZoom(options.scale), 0, 0, &mapper);
    gdc::CPostscriptGDC device(measure, path, gdc::Rect{0, 0, 0, 0}, 0);
    gdc::Rect texts;
    if (!DrawSymbolForExport(device, context, symbol, options, &texts))
        outcome.withoutGrid.push_back(symbol.GetName());
    // The names written belong to the picture: a box without them would cut
    // them off wherever the file is placed.
    const gdc::Rect r = UnitedExportRect(context.ToDeviceRect(symbol.GetBoundingRect(false)), texts);
    // The margin is in tenths of a point and is added before rounding: a left edge at -13 with a
    // margin of 10 becomes -23, then -30.
    const gdc::Rect box = OutwardToPoints({r.left - margin, r.top - margin, r.right + margin, r.bottom + margin});
    // PostScript's y axis points up and the device's down, so both y values change sign and trade
    // places: top 20 and bottom 150 are written as -150 and -20.
    device.WriteBoundingBox({box.left, -box.bottom, box.right, -box.top});
    if (showpage)
        device.Stream() << "showpage\n";
    device.Finish();
    outcome.files.push_back(path);
}

}  // namespace

SymbolExportOptions LimitExportOptions(SymbolExportOptions options)
{
    options.mode = std::clamp(options.mode, 0, 2);
    options.name = ExportFlag(options.name);
    options.pinNames = ExportFlag(options.pinNames);
    options.boundingBox = ExportFlag(options.boundingBox);
    options.grid = ExportFlag(options.grid);
    options.scale = std::clamp(options.scale, MinExportScale, MaxExportScale);
    return options;
}

SymbolExportOptions ReadExportOptions()
{
    const SymbolExportOptions defaults;
    // The registry holds unsigned values; going back through int32 restores the sign. A stored
    // 0xFFFFFFFF reads as -1, which LimitExportOptions takes to mode 0 and not to mode 2.
    const auto read = [](const char* key, int fallback) {
        return static_cast<int>(static_cast<std::int32_t>(
            utils::ReadRegistryDword(ExportOptionsKey, key, static_cast<std::uint32_t>(fallback))));
    };
    SymbolExportOptions options;
    options.mode = read("Mode", defaults.mode);
    options.name = read("Name", defaults.name);
    options.pinNames = read("PinNames", defaults.pinNames);
    options.boundingBox = read("BoundingBox", defaults.boundingBox);
    options.grid = read("Grid", defaults.grid);
    options.scale = read("Scale", defaults.scale);
    return LimitExportOptions(options);
}

void WriteExportOptions(const SymbolExportOptions& options)
{
    const auto write = [](const char* key, int value) {
        utils::WriteRegistryDword(ExportOptionsKey, key, static_cast<std::uint32_t>(value));
    };
    write("Mode", options.mode);
    write("Name", options.name);
    write("PinNames", options.pinNames);
    write("BoundingBox", options.boundingBox);
    write("Grid", options.grid);
    write("Scale", options.scale);
}

// Limits the scale itself, so that the zoom cannot become 0 even when the caller's options were
// not limited. A scale of 50 gives 0.72.
double ExportZoom(int scale)
{
    return 0.0144 * std::clamp(scale, MinExportScale, MaxExportScale);
}

// Greedy placing in the given order: a row takes symbols until the next would reach layoutWidth, a
// page takes rows until the next would reach layoutHeight. Nothing is reordered to fill a gap.
// Items keep the symbol's index in the input, by which the caller finds it again.
std::vector<ExportPage> LayoutExportPages(const std::vector<SymbolExtent>& symbols, int layoutWidth,
                                          int layoutHeight, int labelHeight)
{
    // There is at least one page, so an empty library still gets a page with its frame and title.
    std::vector<ExportPage> pages(1);
    long long used = 0;
    std::size_t next = 0;
    while (next < symbols.size()) {
        ExportRow row;
        long long rowWidth = 0;
        int tallest = 0;
        // An empty row takes its first symbol whatever the width, or a symbol wider than the page
        // would keep the loop from advancing. rowWidth already holds the gap after the last
        // symbol. With layoutWidth 400 and widths of 100, two symbols pass at 100 and 250; the
        // third comes to 300 + 100 = 400 and starts the next row.
        while (next < symbols.size() && (row.items.empty() || rowWidth + symbols[next].width < layoutWidth)) {
            row.items.push_back({symbols[next].width, static_cast<int>(next)});
            rowWidth += static_cast<long long>(symbols[next].width) + kExportGap;
            tallest = std::max(tallest, symbols[next].height);
            ++next;
        }
        row.height = tallest + labelHeight;
        // With layoutHeight 500 and rows of 200, used goes 0, 250, 500: two rows pass at 200 and
        // 450, the third comes to 700 and opens a page.
        if (row.height + used >= layoutHeight) {
            pages.emplace_back();
            used = 0;
        }
        used += kExportGap + static_cast<long long>(row.height);
        pages.back().push_back(std::move(row));
    }
    return pages;
}

long long GridTickCount(const diagram::Rect& border)
{
    if (border.right < border.left || border.bottom < border.top)
        return 0;
    // Both edges count, hence the + 1: a border of 200 by 100 units has 21 * 11 = 231 points. In
    // long long, neither the difference of two ints nor the product can overflow.
    const long long columns = (static_cast<long long>(border.right) - border.left) / 10 + 1;
    const long long rows = (static_cast<long long>(border.bottom) - border.top) / 10 + 1;
    return columns * rows;
}

// Draws from back to front: border and grid, the symbol, then the names over it. Pen, font and
// text colour are put back, because the page export draws many symbols on one device.
bool DrawSymbolForExport(gdc::CGDC& g, const diagram::CDContext& context, const diagram::CDSymbol& symbol,
                         const SymbolExportOptions& options, gdc::Rect* texts)
{
    const auto write = [&g, texts](int x, int y, const std::string& text) {
        g.TextOut(x, y, text);
        if (!texts || text.empty())
            return;
        const gdc::Size extent = g.GetTextExtent(text);
        *texts = UnitedExportRect(*texts, {x, y, x + extent.cx, y + extent.cy});
    };
    bool gridDrawn = true;
    // At 100 % this comes to -999.5. ExportLibraryPages measures names with the same formula, so
    // the two must change together, or the room kept for a name no longer fits it.
    const gdc::Font nameFont = ExportFont(g, 0.5 - 10.0 * options.scale);
    const gdc::Font textFont = ExportFont(g, -800.0 * context.GetScale());
    // The grid brings the border with it: either option draws the rectangle.
    if (options.boundingBox || options.grid) {
        const gdc::Pen oldPen = g.SelectPen({gdc::PenStyle::Solid, 0, gdc::Rgb(0, 0, 0)});
        const gdc::Rect border = context.ToDeviceRect(symbol.GetBorder());
        g.DrawRectangle(border);
        if (options.grid) {
            // Ticks every 10 units over a huge border would never end.
            if (GridTickCount(symbol.GetBorder()) > MaxGridTicks) {
                gridDrawn = false;
            } else {
                // Keeps strokes at the edge from sticking out by 3 units. The clip is undone right
                // after the grid, as the symbol and its names may reach beyond the border.
                const int saved = g.SaveDC();
                g.IntersectClipRect(border);
                DrawExportGrid(g, context, symbol.GetBorder());
                g.RestoreDC(saved);
            }
        }
        g.SelectPen(oldPen);
    }
    const gdc::Font oldFont = g.SelectFont(textFont);
    symbol.Draw(g, context, {0, 0}, 0, false, false);
    g.SelectFont(nameFont);
    const gdc::ColorRef oldText = g.SetTextColor(gdc::Rgb(0, 0, 0));
    if (options.pinNames) {
        const int xWidth = g.GetTextExtent("x").cx;
        for (const diagram::CDSymbolPin& pin : symbol.GetPins()) {
            const gdc::Point at = PinLabelPosition(context.ToDevicePoint(pin.connection), g.GetTextExtent(pin.name),
                                                   xWidth, pin.start, pin.connection);
            write(at.x, at.y, pin.name);
        }
    }
    if (options.name) {
        // The name stands centred under the symbol. One wider than the symbol starts to its left:
        // with widths of 60 and 100 it starts at left - 20 and reaches as far over the right side.
        const gdc::Rect bounds = context.ToDeviceRect(symbol.GetBoundingRect(true));
        const int width = g.GetTextExtent(symbol.GetName()).cx;
        write(bounds.left + (bounds.Width() - width) / 2, bounds.bottom, symbol.GetName());
    }
    g.SetTextColor(oldText);
    g.SelectFont(oldFont);
    return gridDrawn;
}

std::string SymbolFileName(const std::string& base, const std::string& symbolName, const std::string& extension,
                           std::set<std::string>& used)
{
    std::string safe = symbolName;
    for (char& c : safe) {
        // char may be signed; without the cast, bytes from 0x80 up, as in UTF-8 letters, would
        // compare as negative and be taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            c = '_';
    }
    const std::string stem = base + "-" + safe;
    std::string name = stem + "." + extension;
    // The set holds finished names, so clashes made by the replacing are caught too: with base
    // "lib", symbols "a/b" and "a_b" become "lib-a_b.eps" and "lib-a_b-2.eps".
    for (int n = 2; used.count(name) || name == "." || name == ".."; ++n)
        name = stem + "-" + std::to_string(n) + "." + extension;
    used.insert(name);
    return name;
}

std::string ExportPath(const std::string& chosen, int mode)
{
    std::filesystem::path path(chosen);
    path.replace_extension(mode == SymbolExportOptions::WholeLibrary ? "ps" : "eps");
    return path.string();
}

// The margin of 10 device units is one point on each side, and showpage lets the file print as a
// page by itself.
ExportOutcome ExportCurrentSymbol(const std::string& path, const diagram::CDSymbol& symbol,
                                  const SymbolExportOptions& options, gdc::CMeasureDC& measure)
{
    ExportOutcome outcome;
    ExportSymbolEps(path, symbol, LimitExportOptions(options), measure, 10, true, outcome);
    return outcome;
}

// The chosen path serves as a pattern: its folder, stem and extension are reused for each symbol,
// and no file gets the chosen name itself. Unlike the single export, these files have neither
// margin nor showpage.
ExportOutcome ExportSymbolFiles(const std::string& path, const std::vector<const diagram::CDSymbol*>& symbols,
                                const SymbolExportOptions& options, gdc::CMeasureDC& measure)
{
    ExportOutcome outcome;
    const std::filesystem::path chosen(path);
    const std::string base = chosen.stem().string();
    std::string extension = chosen.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    const SymbolExportOptions limited = LimitExportOptions(options);
    std::set<std::string> used;
    for (const diagram::CDSymbol* symbol : symbols) {
        // Always in the chosen folder: the symbol's name cannot lead out of it.
        const std::string file = SymbolFileName(base, symbol->GetName(), extension, used);
        ExportSymbolEps((chosen.parent_path() / file).string(), *symbol, limited, measure, 0,
                        false, outcome);
    }
    return outcome;
}

// Keeps the order of the symbols, because the layout refers to them by index.
std::vector<SymbolExtent> ExportSymbolExtents(const std::vector<const diagram::CDSymbol*>& symbols,
                                              const std::function<int(const std::string&)>& nameWidth)
{
    std::vector<SymbolExtent> extents;
    extents.reserve(symbols.size());
    for (const diagram::CDSymbol* symbol : symbols) {
        int width = symbol->GetBoundingRect(true).Width();
        if (nameWidth)
            width = std::max(width, nameWidth(symbol->GetName()));
        extents.push_back({width, symbol->GetBoundingRect(false).Height()});
    }
    return extents;
}

// Works in two passes, measuring and laying out before drawing, because the real device is given
// the page count when it is made.
ExportOutcome ExportLibraryPages(const std::string& path, const std::string& libraryName,
                                 const std::vector<const diagram::CDSymbol*>& symbols,
                                 const SymbolExportOptions& chosenOptions, gdc::CMeasureDC& measure,
                                 const std::string& date)
{
    RegisterExportStrings();
    const SymbolExportOptions options = LimitExportOptions(chosenOptions);
    ExportOutcome outcome;
    const diagram::CDContext::CDVisualMapper& mapper = diagram::GetDiagramMapper(gdc::OutputExport);
    const diagram::CDContext zoom(ExportZoom(options.scale), 0, 0, &mapper);
    const gdc::Rect page{0, 0, ExportPageWidth, ExportPageHeight};
    const int right = ExportPageWidth - ExportPageMargin;
    const int bottom = ExportPageHeight - ExportPageMargin;

    // Fonts and their sizes from a device that writes nowhere.
    gdc::Font headerFont;
    int h = 0;
    int labelHeight = 0;
    std::vector<SymbolExtent> extents;
    {
        std::ostringstream scratch;
        gdc::CPostscriptGDC measuring(measure, scratch, page, 0);
        headerFont = measuring.CreatePointFont(12);
        measuring.SelectFont(headerFont);
        h = measuring.GetTextExtent("x").cy;
        measuring.SelectFont(ExportFont(measuring, 0.5 - 10.0 * options.scale));
        labelHeight = options.name ? zoom.ToLogicalLength(measuring.GetTextExtent("x").cy, 0) : 0;
        std::function<int(const std::string&)> nameWidth;
        // Refers to the measuring device, so it must be used before this block ends and while the
        // name font is still selected. The extra unit makes up for a fraction lost in the
        // conversion.
        if (options.name)
            nameWidth = [&measuring, &zoom](const std::string& name) {
                return zoom.ToLogicalLength(measuring.GetTextExtent(name).cx, 0) + 1;
            };
        extents = ExportSymbolExtents(symbols, nameWidth);
    }

    std::string title = utils::LoadStringResource(kLibraryTitleString);
    // The name goes in before the count, in the order of the title's placeholders.
    utils::FormatPlaceholder(title, libraryName + "." + utils::FileExtensions::SymbolLibrary);
    utils::FormatPlaceholder(title, static_cast<unsigned>(symbols.size()));

    const int contentTop = ExportPageMargin + 2 * h;
    // The 100 is the gap at both ends, 50 each. At 100 % the frame is 5593 - 360 = 5233 device
    // units wide, about 3634 logical units, which leaves 3534 for a row.
    const int layoutWidth = zoom.ToLogicalLength(right - ExportPageMargin, 0) - 100;
    const int layoutHeight = zoom.ToLogicalLength(bottom - contentTop, 0) - 100;
    const std::vector<ExportPage> pages = LayoutExportPages(extents, layoutWidth, layoutHeight, labelHeight);

    gdc::CPostscriptGDC device(measure, path, page, static_cast<int>(pages.size()));
    const diagram::Point content{zoom.ToLogicalLength(ExportPageMargin, 0), zoom.ToLogicalLength(contentTop, 0)};
    const gdc::Pen black{gdc::PenStyle::Solid, 0, gdc::Rgb(0, 0, 0)};
    const gdc::Font oldFont = device.SelectFont(headerFont);
    const gdc::Pen oldPen = device.SelectPen(black);
    for (std::size_t j = 1; j <= pages.size(); ++j) {
        if (j > 1)
            device.Stream() << "%%Page: " << j << ' ' << j << '\n';
        // A new page starts from the default state.
        device.SelectFont(headerFont);
        device.SelectPen(black);
        device.SetTextColor(gdc::Rgb(0, 0, 0));
        device.DrawRectangle({ExportPageMargin, ExportPageMargin, right, bottom});
        device.MoveTo(ExportPageMargin, contentTop);
        device.LineTo(right, contentTop);
        device.TextOut(ExportPageMargin + h, ExportPageMargin + h / 2, date);
        const int titleWidth = device.GetTextExtent(title).cx;
        device.TextOut(ExportPageMargin + (right - ExportPageMargin - titleWidth) / 2, ExportPageMargin + h / 2,
                       title);
        const std::string pageText = "Page " + std::to_string(j) + " of " + std::to_string(pages.size());
        device.TextOut(right - device.GetTextExtent(pageText).cx - h, ExportPageMargin + h / 2, pageText);
        int y0 = kExportGap;
        for (const ExportRow& row : pages[j - 1]) {
            int x0 = kExportGap;
            for (const ExportRowItem& item : row.items) {
                const diagram::CDSymbol& symbol = *symbols[static_cast<std::size_t>(item.symbol)];
                const diagram::Rect bounds = symbol.GetBoundingRect(false);
                // A symbol narrower than its name stands in the middle of
                // the name's room.
                const int inset = (item.width - symbol.GetBoundingRect(true).Width()) / 2;
                // Shifts the origin so that the symbol's left and top edges land in place,
                // wherever its own coordinates begin. With content.x 250, x0 50, inset 20 and
                // bounds.left -30 the origin is 350, and the left edge falls on 320 = 250 + 50 +
                // 20.
                const diagram::CDContext context(zoom.GetScale(), content.x + x0 + inset - bounds.left,
                                                 content.y + y0 - bounds.top, &mapper);
                if (!DrawSymbolForExport(device, context, symbol, options))
                    outcome.withoutGrid.push_back(symbol.GetName());
                x0 += item.width + kExportGap;
            }
            y0 += row.height + kExportGap;
        }
        device.Stream() << "showpage\n";
    }
    device.SelectFont(oldFont);
    device.SelectPen(oldPen);
    device.Finish();
    outcome.files.push_back(path);
    return outcome;
}

ExportOutcome ExportPostScript(const std::string& path, const std::string& libraryName,
                               const std::vector<const diagram::CDSymbol*>& symbols, int index,
                               const SymbolExportOptions& options, gdc::CMeasureDC& measure,
                               const std::string& date)
{
    switch (LimitExportOptions(options).mode) {
    case SymbolExportOptions::CurrentSymbol:
        // Without a valid current symbol no file is written and the outcome is empty.
        if (index < 0 || index >= static_cast<int>(symbols.size()))
            return {};
        return ExportCurrentSymbol(path, *symbols[static_cast<std::size_t>(index)], options, measure);
    case SymbolExportOptions::MultipleFiles:
        return ExportSymbolFiles(path, symbols, options, measure);
    default:
        return ExportLibraryPages(path, libraryName, symbols, options, measure, date);
    }
}

std::string GridLeftOutStatus(const ExportOutcome& outcome)
{
    if (outcome.withoutGrid.empty())
        return {};
    // A few names say enough; a library may hold thousands of symbols.
    constexpr std::size_t kNamed = 3;
    std::string text = "Exported without the grid, whose ticks would be too many: ";
    // Five names A to E end as "'A', 'B', 'C' and 2 more".
    for (std::size_t i = 0; i < outcome.withoutGrid.size() && i < kNamed; ++i)
        text += (i ? ", '" : "'") + outcome.withoutGrid[i] + "'";
    if (outcome.withoutGrid.size() > kNamed)
        text += " and " + std::to_string(outcome.withoutGrid.size() - kNamed) + " more";
    return text;
}

}  // namespace vexdesk::library
