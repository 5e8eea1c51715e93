#pragma once

#include "diagram/DrawingContext.h"
#include "diagram/Symbol.h"
#include "vexdesk/library/core/LibraryDisplay.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gdc {
class CGDC;
}

namespace vexdesk::library {

class CLibraryHistory;

// The tool modes of the symbol editor.
enum EditMode : int {
    ModeSelect = 0,
    ModeSelectionRectangle = 1,
    ModeDragHandle = 2,
    ModeMoveSelection = 3,
    ModeCopySelection = 4,
    ModePolylineFirst = 5,
    ModePolylineNext = 6,
    ModeRectangleFirst = 7,
    ModeRectangleSecond = 8,
    ModePolygonFirst = 9,
    ModePolygonNext = 10,
    ModeCircleCentre = 11,
    ModeCircleRadius = 12,
    ModeArcCentre = 13,
    ModeArcRadius = 14,
    ModeArcSweep = 15,
    ModeTextTool = 16,
    ModePinTool = 17,
};

// What the view has to do after an event.
enum EditorUpdate : unsigned {
    UpdateNothing = 0,
    // The feedback moved: repaint over the kept picture.
    UpdateRepaint = 1,
    // The symbol or the selection changed: drop the picture and repaint.
    UpdatePicture = 2,
    UpdateOverview = 4,
    UpdateOverviewHeight = 8,
    UpdateScrollSizes = 16,
};

// A dialog the view opens after the event (not inside it), answered through
// the matching Commit call.
enum class EditorRequest { None, NewPin, EditPin, EditText };

struct EditorResult {
    unsigned update = UpdateNothing;
    EditorRequest request = EditorRequest::None;
};

// What the editor works on for one event: the library's histories and the
// current symbol, the coordinate transform of the view, and the extent of a
// text in the pin-name font in device units (for hits on pin labels).
struct EditorTarget {
    CLibraryHistory* history = nullptr;
    int index = 0;
    bool readOnly = false;
    diagram::CDContext context{1.0, 0, 0, nullptr};
    std::function<gdc::Size(const std::string&)> pinNameExtent;
};

// The tools of the symbol editor as a state machine: mouse and key events in
// device units (client plus scroll), edits and undo steps out through the
// target's history. Each change pushes one state first, so a whole gesture
// (a polyline, a drag) is one undo step.
class CSymbolEditor {
public:
    CSymbolEditor();
    ~CSymbolEditor();
    CSymbolEditor(const CSymbolEditor&) = delete;
    CSymbolEditor& operator=(const CSymbolEditor&) = delete;

    int Mode() const { return m_mode; }
    bool Filled() const { return m_filled; }
    // A tool command: any shape in progress is abandoned.
    EditorResult SetTool(int mode, bool filled = false);
    // Whether the tool command's item shows checked.
    bool IsToolChecked(int mode, bool filled) const;

    EditorResult ButtonDown(const EditorTarget& target, gdc::Point device, bool ctrl);
    EditorResult MouseMove(const EditorTarget& target, gdc::Point device, bool ctrl);
    EditorResult ButtonUp(const EditorTarget& target, gdc::Point device, bool ctrl);
    EditorResult DoubleClick(const EditorTarget& target);
    // Esc and the right button.
    EditorResult CancelDrawing(const EditorTarget& target);
    // The symbol was replaced under the editor (undo, another symbol): a
    // gesture or shape that referred to it ends.
    void SymbolReplaced();

    EditorResult DeleteSelection(const EditorTarget& target);
    EditorResult SelectAll(const EditorTarget& target);
    static bool HasSelection(CLibraryHistory& history, int index);

    // The pin of a NewPin or EditPin request, the text and rule of EditText.
    const diagram::CDSymbolPin& PendingPin() const { return m_pendingPin; }
    const std::string& PendingText() const { return m_pendingText; }
    bool PendingFixed() const { return m_pendingFixed; }
    // The dialog's OK; a cancelled dialog needs no call.
    EditorResult CommitNewPin(const EditorTarget& target, const diagram::CDSymbolPin& pin);
    EditorResult CommitPinEdit(const EditorTarget& target, const diagram::CDSymbolPin& pin);
    EditorResult CommitTextEdit(const EditorTarget& target, const std::string& text, bool fixed);

    // Hit test at a logical point: selects the pin or primitive hit (with add,
    // toggles a primitive in the selection); false when nothing is hit.
    bool HitTestAndSelect(const EditorTarget& target, diagram::Point logical, bool add);

    // Where an arrow key takes the cursor: the device point to move to and
    // the scroll (device units) that brings it into view; empty when the
    // point would leave the scroll area.
    struct CursorStep {
        gdc::Point device;
        gdc::Point scrollBy;
    };
    std::optional<CursorStep> MoveCursorByKey(const EditorTarget& target, gdc::Point cursor, int dx, int dy,
                                              const gdc::Rect& visible, gdc::Size scrollArea) const;

    // The feedback drawn over the picture: the shape being drawn, the pin
    // being placed, the selection rectangle.
    void DrawFeedback(gdc::CGDC& g, const diagram::CDContext& context) const;
    // The status text: radius or angle of a dragged handle, else the point.
    std::string StatusText(const EditorTarget& target, gdc::Point device, bool ctrl) const;
    // Whether the cursor shows the drag cursor at this point.
    bool OverHandle(const EditorTarget& target, gdc::Point device) const;

    // For tests and feedback.
    diagram::Point StartPoint() const { return m_start; }
    diagram::Point CurrentPoint() const { return m_current; }
    int Radius() const { return m_radius; }
    int Angle() const { return m_angle; }
    const diagram::CDDrawingPrimitive* ShapeInProgress() const;

private:
    diagram::CDSymbol* Symbol(const EditorTarget& target) const;
    void PushEditState(const EditorTarget& target);
    // The shape being drawn, once in the symbol, when it still is there.
    diagram::CDDrawingPrimitive* LiveShape(const EditorTarget& target);
    void DropShape();
    int HandleAt(const std::vector<EditHandle>& handles, gdc::Point device) const;
    std::vector<EditHandle> Handles(const EditorTarget& target) const;
    EditorResult DragHandle(const EditorTarget& target, gdc::Point device, bool ctrl);
    EditorResult MoveOrCopy(const EditorTarget& target, gdc::Point device, bool ctrl);
    EditorResult PlacePin(const EditorTarget& target, gdc::Point device);
    void ClearSelection(const EditorTarget& target);

    int m_mode = ModeSelect;
    bool m_moved = false;
    // Logical for moves, device for the selection rectangle.
    diagram::Point m_anchor;
    int m_dragged = -1;
    EditHandle m_draggedHandle;
    diagram::Point m_current;
    int m_radius = 0;
    int m_angle = 0;
    diagram::Point m_start;
    bool m_filled = false;
    // Owned until the shape joins the symbol; then only a reference to it.
    std::unique_ptr<diagram::CDDrawingPrimitive> m_ownedShape;
    diagram::CDDrawingPrimitive* m_shape = nullptr;
    diagram::CDSymbolPin m_pendingPin;
    int m_pendingPinIndex = -1;
    std::string m_pendingText;
    bool m_pendingFixed = false;
};

}  // namespace vexdesk::library
