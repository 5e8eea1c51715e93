#pragma once

#include "platform/CommandTables.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/text/TextViewCommands.h"

#include <span>
#include <string>

namespace vexdesk {

class CDiagramView;

// The diagram window's command ids that no other header names (those of the
// related text are beside its commands).
namespace diagramcmd {
inline constexpr int Help = 0xE146;
inline constexpr int Save = 0xE103;
inline constexpr int Print = 0xE107;
inline constexpr int PrintPreview = 0xE109;
inline constexpr int Undo = 0xE12B;
inline constexpr int Redo = 0xE12C;
inline constexpr int Cut = 0xE123;
inline constexpr int Copy = 0xE122;
inline constexpr int Paste = 0xE125;
inline constexpr int SelectAll = 0xE12A;
inline constexpr int Delete = 37000;
inline constexpr int ChangeTitle = 6029;
inline constexpr int RefreshLibraries = 6038;
inline constexpr int SubmodelFlag = 6040;
inline constexpr int EditSymbol = 6041;
inline constexpr int EditPartProperties = 6019;
inline constexpr int ExportPostScript = 6070;
inline constexpr int ZoomIn = 6213;
inline constexpr int ZoomOut = 6214;
inline constexpr int CursorPane = 37903;
// The help topic of the diagram window.
inline constexpr int HelpTopic = 1111;
}  // namespace diagramcmd

// When a command of the diagram window is enabled.
enum class DiagramEnable {
    Always,
    NotReadOnly,
    // Copy: something is selected.
    Selection,
    // Cut: writable and something selected.
    WritableSelection,
    // Paste: writable and the clipboard offers the diagram format.
    Paste,
    // Delete: writable, no drag armed, something selected.
    Delete,
    CanUndo,
    CanRedo,
    Modified,
    ZoomIn,
    ZoomOut,
    // The document's path with "o", "lay", "pdf" or "ps" exists (cached).
    ResultExists,
    LayoutExists,
    PdfExists,
    PsExists,
    // The document has model documentation.
    Documentation,
    // A problem diagram while no solver runs.
    Run,
    // The context menu's submodel: its ".pdf" exists, it has documentation,
    // its ".dia" exists.
    SubmodelPdf,
    SubmodelDocumentation,
    SubmodelDiagram,
};

// What carries a check mark.
enum class DiagramCheck { None, Mode, SubmodelFlag };

// What the enable rules ask of a diagram window; the window answers for
// itself, tests with a table of facts.
class IDiagramCommandFacts {
public:
    virtual ~IDiagramCommandFacts() = default;
    virtual bool IsReadOnly() const = 0;
    virtual bool HasSelection() const = 0;
    virtual bool IsDragArmed() const = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    virtual bool IsModified() const = 0;
    virtual int ZoomLevel() const = 0;
    virtual bool IsDiagramFormatAvailable() const = 0;
    virtual bool IsSubmodelDiagram() const = 0;
    virtual bool IsSolverRunning() const = 0;
    // The document's path; the context menu's submodel path (empty for none).
    virtual std::string DocumentPath() const = 0;
    virtual std::string SubmodelPath() const = 0;
    virtual bool FileExists(const std::string& path, bool cached) const = 0;
    virtual bool HasModelDocumentation(const std::string& path) const = 0;
    // Whether the command's drawing mode is the current one.
    virtual bool IsModeChecked(int id) const = 0;
};

bool IsDiagramCommandEnabled(DiagramEnable rule, const IDiagramCommandFacts& facts);

using DiagramHandler = void (*)(CDiagramView& view, int id);

// One entry of the window's command map: the id, its text in the diagram's
// menu or context menu (null when it stands in neither), its rule and its
// handler (null: only the update rule; another target runs it).
struct DiagramCommandRow {
    int id = 0;
    const char* text = nullptr;
    DiagramEnable enable = DiagramEnable::Always;
    DiagramCheck check = DiagramCheck::None;
    DiagramHandler handler = nullptr;
};

// Every command of the diagram window, once.
std::span<const DiagramCommandRow> DiagramCommandTable();
// The row of the id; null when the window has none.
const DiagramCommandRow* FindDiagramCommand(int id);

// The diagram's own items of its menu; the frame adds its File, View,
// Tools, Window and Help items around them. The texts are the table's.
std::vector<platform::MenuItem> DiagramFileItems();
std::vector<platform::MenuItem> DiagramEditItems();
std::vector<platform::MenuItem> DiagramViewItems();
std::vector<platform::MenuItem> DiagramDrawItems();
std::vector<platform::MenuItem> DiagramRunItems();
std::vector<platform::MenuItem> DiagramInsertItems();
std::vector<platform::MenuItem> DiagramAnalysisItems();

// The parts' context menu (popup "DIAGRAM") as it is stored: its texts hold
// "{}" placeholders.
MenuRows DiagramContextMenu();
// What the context menu of one part shows.
struct PartMenuFacts {
    std::string partName;
    std::string symbolName;
    std::string libraryName;
    // Set when the part stands for a submodel that was found.
    bool submodel = false;
    std::string submodelName;
};
// The rows for the part: its name, the submodel's (or no submodel rows,
// without a doubled separator), the symbol's and its library's.
MenuRows BuildPartContextMenu(const PartMenuFacts& facts);

// The cursor pane's text for a logical point: inches with one decimal.
std::string CursorPaneText(int x, int y);

}  // namespace vexdesk
