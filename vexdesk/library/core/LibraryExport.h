#pragma once

#include "diagram/DrawingContext.h"
#include "diagram/Symbol.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gdc {
class CGDC;
class CMeasureDC;
}  // namespace gdc

namespace vexdesk::library {

// How symbols are exported to PostScript: one record for the program.
struct SymbolExportOptions {
    enum Mode { CurrentSymbol = 0, WholeLibrary = 1, MultipleFiles = 2 };
    int mode = WholeLibrary;
    int name = 1;
    int pinNames = 1;
    int boundingBox = 0;
    int grid = 0;
    // Percent.
    int scale = 100;
};

// Where the options are kept between runs.
inline constexpr const char* ExportOptionsKey = "Software\\QOR\\vexdesk\\Layout\\Dialogs\\LibraryExportPs";
inline constexpr int MinExportScale = 1;
inline constexpr int MaxExportScale = 1000;
// The mode brought into 0..2, the flags into 0 or 1 and the scale into
// 1..1000 % (a scale of 0 would divide by zero in the page layout).
SymbolExportOptions LimitExportOptions(SymbolExportOptions options);
SymbolExportOptions ReadExportOptions();
void WriteExportOptions(const SymbolExportOptions& options);

// The zoom of an export's drawing context: 100 units (a grid cell) are 144
// tenths of a point at 100 %.
double ExportZoom(int scale);

// A4 in tenths of a point, and the margin on every side.
inline constexpr int ExportPageWidth = 5953;
inline constexpr int ExportPageHeight = 8419;
inline constexpr int ExportPageMargin = 360;

// The whole-library export's placing of symbols, in logical units: rows of
// symbols left to right with 50 between them, rows top to bottom with 50
// between them; a row that reaches the page's height starts a new page, even
// when the page is still empty.
struct ExportRowItem {
    int width = 0;
    int symbol = 0;
};
struct ExportRow {
    std::vector<ExportRowItem> items;
    int height = 0;
};
using ExportPage = std::vector<ExportRow>;
struct SymbolExtent {
    int width = 0;
    int height = 0;
};
std::vector<ExportPage> LayoutExportPages(const std::vector<SymbolExtent>& symbols, int layoutWidth,
                                          int layoutHeight, int labelHeight);
// What each symbol takes on a page: its bounding box, as wide as its name
// when the name is written and wider than the symbol (nameWidth answers a
// name's width in the symbols' units), so that no two names overlap.
std::vector<SymbolExtent> ExportSymbolExtents(const std::vector<const diagram::CDSymbol*>& symbols,
                                              const std::function<int(const std::string&)>& nameWidth);

// Grid ticks come every 10 units in both directions; a border that would hold
// more than this many is exported without its grid.
inline constexpr long long MaxGridTicks = 1000000;
long long GridTickCount(const diagram::Rect& border);

// Draws one symbol with the options at the context's origin. False when the
// grid was asked for but left out (too many ticks). When texts is given, it
// grows to hold the names written (device units).
bool DrawSymbolForExport(gdc::CGDC& g, const diagram::CDContext& context, const diagram::CDSymbol& symbol,
                         const SymbolExportOptions& options, gdc::Rect* texts = nullptr);

// The file of a symbol in the multiple-files export: the chosen base name,
// "-", the symbol's name with path separators and control characters made
// "_", and the extension; a name already in used gets "-2", "-3" ... before
// the extension. The name is added to used.
std::string SymbolFileName(const std::string& base, const std::string& symbolName, const std::string& extension,
                           std::set<std::string>& used);

// The path a chosen file name is exported to: its extension becomes "ps"
// for the whole library and "eps" otherwise.
std::string ExportPath(const std::string& chosen, int mode);

// What an export wrote, and the symbols whose grid was left out.
struct ExportOutcome {
    std::vector<std::string> files;
    std::vector<std::string> withoutGrid;
};

// The exports of a library's symbols (in order). Text is measured by the
// measuring context; the title names the library by its base name. Throws
// when a file cannot be written (nothing is left at its path).
ExportOutcome ExportCurrentSymbol(const std::string& path, const diagram::CDSymbol& symbol,
                                  const SymbolExportOptions& options, gdc::CMeasureDC& measure);
ExportOutcome ExportSymbolFiles(const std::string& path, const std::vector<const diagram::CDSymbol*>& symbols,
                                const SymbolExportOptions& options, gdc::CMeasureDC& measure);
ExportOutcome ExportLibraryPages(const std::string& path, const std::string& libraryName,
                                 const std::vector<const diagram::CDSymbol*>& symbols,
                                 const SymbolExportOptions& options, gdc::CMeasureDC& measure,
                                 const std::string& date);
// By the options' mode; index names the current symbol for mode 0.
ExportOutcome ExportPostScript(const std::string& path, const std::string& libraryName,
                               const std::vector<const diagram::CDSymbol*>& symbols, int index,
                               const SymbolExportOptions& options, gdc::CMeasureDC& measure,
                               const std::string& date);

// The status text of an export that left grids out; empty when none was.
std::string GridLeftOutStatus(const ExportOutcome& outcome);

}  // namespace vexdesk::library
