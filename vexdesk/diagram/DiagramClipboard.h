#pragma once

#include "diagram/Diagram.h"
#include "platform/gdc/GdcTypes.h"

#include <functional>
#include <string>
#include <string_view>

class QImage;

namespace gdc {
class CMeasureDC;
}

namespace vexdesk {

class CDiagramDoc;

// Diagram objects travel between diagram windows as their lines of the
// diagram file under this private format, each line ended by a line feed.
inline constexpr const char* DiagramClipboardFormatName = "VexdeskDiagram";
unsigned int DiagramClipboardFormat();

// The lines of the selected objects in the diagram's list order; a tag
// travels inside its owner's line.
std::string DiagramSelectionText(diagram::CDDiagram& diagram, const diagram::Selection& selection);

// The shift of pasted objects whose extent (device units) meets the extent of
// the diagram they go into: right of everything, one grid step apart.
// Objects that meet nothing keep their place.
diagram::Point DiagramPasteOffset(const gdc::Rect& existing, const gdc::Rect& pasted,
                                  const diagram::CDContext& context);

// Pastes the text's objects into the document as one undo step: the document
// is marked modified, the connectivity rebuilt, and the pasted objects are
// the selection. extent gives a diagram's device extent in the window. The
// number of objects pasted; 0 (and no step) when the text holds none.
using DiagramExtentFunction = std::function<gdc::Rect(const diagram::CDDiagram&)>;
int PasteDiagramText(CDiagramDoc& document, std::string_view text, const diagram::CDContext& context,
                     const DiagramExtentFunction& extent);

// A font face and point size of a style set of diagrams.
struct DiagramFontChoice {
    std::string face = "Arial";
    int size = 8;
};

// The selected objects alone at half size on the copy background, cut to
// their bounding rectangle, drawn smaller when a side would pass 4096
// pixels; a null image when nothing is selected.
QImage DiagramSelectionImage(const diagram::CDDiagram& diagram, const diagram::Selection& selection,
                             const diagram::TagSelection& tags, const DiagramFontChoice& font);

// The whole diagram as Encapsulated PostScript at its true size (1000
// logical units are 72 points). Throws std::runtime_error naming the file
// when it cannot be written; no file is left then.
void WriteDiagramEps(const std::string& path, const diagram::CDDiagram& diagram, gdc::CMeasureDC& measure,
                     const DiagramFontChoice& font);

}  // namespace vexdesk
