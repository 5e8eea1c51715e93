#pragma once

// The edit modes of the diagram window: what a press, move, release, key or
// cancel does in each mode, the previews drawn over the rendered diagram and
// the tooltip texts. Toolkit-free: the window implements IDiagramEditHost
// and hands over device points (client point plus scroll position):
// - left press, release, double click and move: HandlePress (Ctrl),
//   HandleRelease, HandleDoubleClick, HandleMove (Alt is the no-stretch flag);
// - right press and right double click: HandleRightPress; its context-menu
//   request shows no menu when ConsumeRightClick answers true;
// - typed text "R", "X", "Y": OnChar; keys: OnKeyDown and OnKeyUp with
//   Ctrl, Shift and the auto-repeat flag;
// - the tooltip's question: GetTooltipAtCursor; deactivation in favour of
//   another view: OnDeactivate;
// - each paint: DrawPreview after the picture, painter translated by minus
//   the scroll position, diagram font selected;
// - the document's HintInvalidate reaches the window as InvalidateDiagram.

#include <functional>
#include <string>

#include "diagram/DrawingContext.h"
#include "diagram/Geometry.h"

namespace gdc {
class CGDC;
}

namespace diagram {
class CDNode;
class CDPart;
class CDRectangle;
class CDSymbol;
}  // namespace diagram

namespace vexdesk {

class CDiagramDoc;

enum DiagramEditMode : int {
    ModeSelect = 0,
    ModeLink = 1,
    ModeMultilinkEntry = 2,
    ModeLinkJunction = 3,
    ModePart = 4,
    ModeNodeLabel = 5,
    ModePoleLabel = 6,
    ModeTextNote = 7,
    ModeRectangle = 8,
    ModeResizeRight = 9,
    ModeResizeBottom = 10,
    ModeResizeCorner = 11,
};

// Commands that choose a mode.
inline constexpr unsigned int ID_DIAGRAM_SELECT = 6039;
inline constexpr unsigned int ID_DIAGRAM_PLACE_LINK = 6130;
inline constexpr unsigned int ID_DIAGRAM_PLACE_POLE_LABEL = 6131;
inline constexpr unsigned int ID_DIAGRAM_PLACE_JUNCTION = 6135;
inline constexpr unsigned int ID_DIAGRAM_PLACE_NODE_LABEL = 6137;
inline constexpr unsigned int ID_DIAGRAM_PLACE_PART = 6138;
inline constexpr unsigned int ID_DIAGRAM_PLACE_RECTANGLE = 6142;
inline constexpr unsigned int ID_DIAGRAM_PLACE_TEXT_NOTE = 6144;
inline constexpr unsigned int ID_DIAGRAM_PLACE_MULTILINK_ENTRY = 6145;

// Message ids of the drawing modes and their tooltips.
inline constexpr unsigned int IDS_NEW_TEXT_NOTE = 3001;
inline constexpr unsigned int IDS_TIP_LINK_START = 3013;
inline constexpr unsigned int IDS_TIP_LINK_NEXT = 3014;
inline constexpr unsigned int IDS_TIP_PART_OF_TYPE = 3016;
inline constexpr unsigned int IDS_TIP_DOUBLECLICK_PROPERTIES = 3017;
inline constexpr unsigned int IDS_TIP_JUNCTION = 3018;
inline constexpr unsigned int IDS_TIP_LABEL = 3019;
inline constexpr unsigned int IDS_TIP_PART = 3020;
inline constexpr unsigned int IDS_TIP_REFERENCE_OF_TYPE = 3021;
inline constexpr unsigned int IDS_TIP_NODE_ONE_LINK = 3022;
inline constexpr unsigned int IDS_TIP_NODE_NO_LINKS = 3023;
inline constexpr unsigned int IDS_TIP_NODE_MULTILINK = 3024;
inline constexpr unsigned int IDS_TIP_BUS_ENTRY_START = 3261;
inline constexpr unsigned int IDS_TIP_BUS_ENTRY_NEXT = 3262;
void RegisterDiagramEditModeStrings();

// Keys the modes react to; the window maps its key codes onto these.
enum class EditKey { Other, Enter, Escape, Space, Left, Up, Right, Down };

// Mouse cursor shapes the modes ask for.
enum class EditCursor { Arrow, SizeWE, SizeNS, SizeNWSE };

// What the modes need of the window showing the diagram. Points named
// "device" are client points plus the scroll position; "client" points are
// the window's own.
class IDiagramEditHost {
public:
    virtual ~IDiagramEditHost() = default;

    // The view's current drawing context (zoom scale, origin 0, display mapper).
    virtual const diagram::CDContext& GetContext() const = 0;
    // Drops the rendered picture and repaints (nothing while suspended).
    virtual void InvalidateDiagram() = 0;
    // Repaints the picture as it is, with the preview on top.
    virtual void InvalidatePreview() = 0;
    // Presses are ignored and nothing re-renders while this is set.
    virtual bool IsSuspended() const = 0;

    virtual diagram::Point GetScrollPosition() const = 0;
    virtual diagram::Size GetClientSize() const = 0;
    // The scrollable size of the diagram in device units.
    virtual diagram::Size GetTotalScrollSize() const = 0;
    // Scrolls by a device offset, kept within the scrollable area; the
    // rendered picture is dropped.
    virtual void ScrollBy(int dx, int dy) = 0;

    // The pointer: whether it lies in the client area, where it is, and
    // putting it somewhere (client points). Tests fake these.
    virtual bool IsCursorInClient() const = 0;
    virtual diagram::Point GetCursorClientPoint() const = 0;
    virtual void SetCursorClientPoint(diagram::Point client) = 0;
    virtual void SetCursorShape(EditCursor shape) = 0;

    // Gives the view the keyboard focus when it does not have it.
    virtual void TakeFocus() = 0;
    virtual void HideTooltip() = 0;

    // Whether Ctrl is held with the input being handled (a drag started
    // with it copies).
    virtual bool IsCtrlDown() const { return false; }
    // Keeps the mouse while a rubber band lasts, so that its release is seen
    // outside the window too.
    virtual void CaptureMouse(bool /*capture*/) {}
    // Runs use with a screen device that measures in the diagram font (the
    // hit tests of tags and notes); by default a recording device.
    virtual void MeasureWith(const std::function<void(gdc::CGDC&)>& use) const;
    // Opens the property editor of the one selected object, a part on the
    // page (0 its name, 1 its value), once the input that asked for it has
    // been handled.
    virtual void EditSelectedObject(int /*page*/) {}
};

class CDiagramEditModes;

// ModeSelect's selection, dragging and rectangle-border gestures, and the
// double click in any mode. Without one installed these do nothing.
class IDiagramSelectHandler {
public:
    virtual ~IDiagramSelectHandler() = default;
    // After the common steps of a press (snapped cursor point, border hit
    // code of HitTestRectangleBorder in the state).
    virtual void OnSelectPress(CDiagramEditModes& modes, diagram::Point device, bool ctrl, int borderCode) = 0;
    virtual void OnSelectMove(CDiagramEditModes& modes, diagram::Point device, bool noStretch) = 0;
    virtual void OnSelectRelease(CDiagramEditModes& modes, diagram::Point device, bool ctrl) = 0;
    virtual void OnDoubleClick(CDiagramEditModes& modes, diagram::Point device) = 0;
    // "R", "X", "Y" in ModeSelect with a selection.
    virtual void RotateSelection(CDiagramEditModes& modes) = 0;
    virtual void MirrorSelection(CDiagramEditModes& modes, bool horizontal) = 0;
    // The view lost activation in ModeSelect, before the armed gesture is
    // dropped: a rubber band or a drag ends.
    virtual void OnSelectCancel(CDiagramEditModes& /*modes*/) {}
};

// The state of the current gesture, shared with the select handler.
struct DiagramEditState {
    DiagramEditMode mode = ModeSelect;
    // Link modes: a chain is being drawn; ModeSelect: a drag is armed;
    // ModeRectangle: the rectangle just placed may be dragged to size.
    bool gesture = false;
    // The current drag or resize has pushed its undo state.
    bool changed = false;
    diagram::Point startPoint;
    diagram::Point anchorPoint;
    // The last press or move, snapped (20 grid in ModeTextNote, else 100).
    diagram::Point cursorPoint;
    // Where the preview is drawn, logical; NoPreview when there is none.
    diagram::Point previewPosition{-1, -1};
    // The rectangle whose border the last hit test found, of the current
    // diagram; the one resized in modes 9 to 11.
    diagram::CDRectangle* rectangleUnderCursor = nullptr;
    int placingOrientation = 0;
    bool placingMirror = false;
    // A right press cancelled a drawing mode: the context menu that follows
    // only clears it.
    bool rightClick = false;
    // Where the tooltip text was last asked for.
    diagram::Point tooltipPosition{-1, -1};
};

inline constexpr diagram::Point NoPreview{-1, -1};

// Update state of a mode command.
struct EditCommandState {
    bool enabled = false;
    bool checked = false;
};

// The drawing modes of one diagram window over its document. Each object
// placed is one undo step: the state is pushed, the object added, the
// connectivity rebuilt (also for notes and rectangles: the undo copy's nodes
// come without names) and the document's views invalidated.
class CDiagramEditModes {
public:
    // (library, symbol, folder) -> symbol with one reference for the caller,
    // or null.
    using SymbolFinder =
        std::function<diagram::CDSymbol*(const std::string& library, const std::string& symbol, const std::string&)>;

    CDiagramEditModes(CDiagramDoc& doc, IDiagramEditHost& host);
    ~CDiagramEditModes();
    CDiagramEditModes(const CDiagramEditModes&) = delete;
    CDiagramEditModes& operator=(const CDiagramEditModes&) = delete;

    DiagramEditMode GetMode() const { return m_state.mode; }
    // The mode as it is, nothing else changes (the select handler's resize
    // modes, tests).
    void SetMode(DiagramEditMode mode) { m_state.mode = mode; }
    DiagramEditState& GetState() { return m_state; }
    const DiagramEditState& GetState() const { return m_state; }
    CDiagramDoc& GetDocument() { return m_doc; }
    IDiagramEditHost& GetHost() { return m_host; }

    // Not owned; null removes it.
    void SetSelectHandler(IDiagramSelectHandler* handler) { m_selectHandler = handler; }
    // The default asks the document's symbol source (GetDiagramSymbols).
    void SetSymbolFinder(SymbolFinder finder);

    // The mode commands 6039, 6130, 6145, 6135, 6137, 6131, 6144, 6142: false
    // for any other id. Choosing one ends a chain being drawn.
    bool OnModeCommand(unsigned int id);
    static bool IsModeCommand(unsigned int id);
    // Checked when its mode is current; drawing commands enabled only when
    // the document is not read-only.
    EditCommandState GetModeCommandState(unsigned int id) const;

    // Mouse input at device points.
    void HandlePress(diagram::Point device, bool ctrl = false);
    void HandleRelease(diagram::Point device, bool ctrl = false);
    void HandleMove(diagram::Point device, bool noStretch);
    void HandleDoubleClick(diagram::Point device);
    // The right button (also its double click): sets the right-click flag in
    // a drawing mode, then CancelMode.
    void HandleRightPress();
    // The context-menu request after a right press: true when it is to be
    // ignored; the flag is cleared.
    bool ConsumeRightClick();
    // Escape and the right button: the first ends a chain, the next leaves
    // the drawing mode. The held symbol stays.
    void CancelMode();

    // "R" rotates, "X" and "Y" mirror what is placed (or the selection).
    void OnChar(char32_t character);
    // Enter clicks and double-clicks at the pointer, Space presses (and its
    // release releases), the arrows move the pointer one grid step, Escape
    // cancels. shift is the no-stretch flag of arrow moves; ctrl goes with
    // the emulated press. A held Enter or Space acts once, as a mouse button
    // does: their auto-repeats are ignored; the arrows repeat.
    void OnKeyDown(EditKey key, bool ctrl = false, bool shift = false, bool autoRepeat = false);
    void OnKeyUp(EditKey key, bool ctrl = false, bool autoRepeat = false);
    // The view lost activation to another view: a chain being drawn ends as
    // by CancelMode and the mode becomes ModeSelect with no gesture armed.
    void OnDeactivate();

    // Chains of links and multilink entries.
    void BeginLinkChain();
    void FinishLinkSegment();
    void EndLinkChain();
    void MoveCursorByKey(int dx, int dy, bool noStretch = false);

    // The preview of the current mode at the preview position, in device
    // units of the context (the caller translates by minus the scroll
    // position) with the diagram font selected; nothing without a preview.
    void DrawPreview(gdc::CGDC& g, const diagram::CDContext& context) const;
    void DrawLinkPreview(gdc::CGDC& g, const diagram::CDContext& context) const;
    void DrawSymbolPreview(gdc::CGDC& g, const diagram::CDContext& context) const;
    void DrawLabelPreview(gdc::CGDC& g, const diagram::CDContext& context) const;
    void DrawNotePreview(gdc::CGDC& g, const diagram::CDContext& context) const;

    // The hint for the mode, or what lies under the device point; empty for
    // nothing.
    std::string GetTooltipText(diagram::Point device);
    // The tooltip's question at the pointer: records the tooltip position,
    // empty outside the visible area, at most 1024 bytes (whole characters).
    std::string GetTooltipAtCursor();
    std::string GetNodeTooltipText(const diagram::CDNode& node) const;
    std::string GetPinTooltipText(diagram::CDPart& part, int pin) const;
    // The pole a pin stands for, as its tip names it.
    std::string PinPoleText(diagram::CDPart& part, int pin, const std::vector<diagram::CDSymbolPin>& pins) const;

    // The rectangle border near the device point: 0 none, else the resize
    // mode (9 right, 10 bottom, 11 corner); the rectangle is remembered.
    int HitTestRectangleBorder(diagram::Point device);
    // Modes 9 to 11: the remembered rectangle's edge follows the device point.
    void ResizeRectangle(diagram::Point device);

    // Takes the symbol for ModePart; unknown library or symbol changes
    // nothing but releasing the symbol held before.
    void BeginPlacePart(const std::string& library, const std::string& symbol);
    void ReleasePlacedSymbol();
    diagram::CDSymbol* GetPlacedSymbol() const { return m_placedSymbol; }

private:
    void RebuildConnectivity();
    // Leaves the gesture of the mode before another mode: a chain being
    // drawn ends, nothing stays armed.
    void EndGesture();
    diagram::Point CursorDevicePoint() const;
    diagram::Rect VisibleArea() const;
    void PlaceJunction();
    void PlacePart();
    void PlaceLabel(bool port);
    void PlaceTextNote(diagram::Point device);
    void PlaceRectangle(diagram::Point device);
    std::string DescribeObjectAt(diagram::Point device) const;

    CDiagramDoc& m_doc;
    IDiagramEditHost& m_host;
    IDiagramSelectHandler* m_selectHandler = nullptr;
    SymbolFinder m_findSymbol;
    diagram::CDSymbol* m_placedSymbol = nullptr;
    DiagramEditState m_state;
};

}  // namespace vexdesk
