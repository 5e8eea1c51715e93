/*
 * Turns mouse, key and commit calls into edits of one symbol in a CLibraryHistory, and draws the
 * feedback for a shape still being made. ButtonDown starts a gesture or tool stage by setting
 * m_mode, MouseMove updates the values that follow the mouse, and ButtonUp or a further click
 * finishes the stage. The editor keeps only gesture state; symbol, selection and selected pin
 * belong to the history and are looked up again through the EditorTarget of each call. Edits push
 * an undo state first and then fetch their pointers afresh. Pin and text details go out as an
 * EditorRequest and come back through the Commit methods.
 */
#include "vexdesk/library/core/SymbolEditor.h"

#include "platform/gdc/GDC.h"
#include "vexdesk/library/core/LibraryHistory.h"
#include "vexdesk/library/core/SymbolEditing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace vexdesk::library {

namespace {

using diagram::Point;

// The step is the rounding grid in logical units: this file passes 100 for pin ends and the border
// corner, 10 or 1 for moved shapes, and 0 where the exact position counts, as in hit tests.
Point EditorLogical(const EditorTarget& target, gdc::Point device, int step)
{
    return target.context.ToLogicalPoint(device, step);
}

EditorResult EditorUpdated(unsigned update, EditorRequest request = EditorRequest::None)
{
    return {update, request};
}

// A value that follows the mouse: a repaint when it changed.
template <class Value>
EditorResult EditorFollow(Value& kept, const Value& value)
{
    // An unchanged value gives an empty result, so mouse moves within one snap step cost no
    // repaint and callers can test the update flags to see whether anything happened.
    if (kept == value)
        return {};
    kept = value;
    return EditorUpdated(UpdateRepaint);
}

// The one selected primitive, null unless exactly one is selected.
diagram::CDDrawingPrimitive* EditorSingleSelected(CLibraryHistory& history, int index)
{
    const std::set<diagram::CDDrawingPrimitive*>& selection = history.GetSelection(index);
    return selection.size() == 1 ? *selection.begin() : nullptr;
}

// Pins are matched by address, not by content, so two equal pins stay distinct. A null pointer, or
// one that is not into this symbol's current list, gives -1.
int EditorPinIndex(const diagram::CDSymbol& symbol, const diagram::CDSymbolPin* pin)
{
    const std::vector<diagram::CDSymbolPin>& pins = symbol.GetPins();
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (&pins[i] == pin)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

CSymbolEditor::CSymbolEditor() = default;
CSymbolEditor::~CSymbolEditor() = default;

// Null both without a history and when the history has no symbol at the index. The public methods
// test this first, because the code after the test dereferences target.history freely.
diagram::CDSymbol* CSymbolEditor::Symbol(const EditorTarget& target) const
{
    return target.history ? target.history->GetSymbol(target.index) : nullptr;
}

// Call this before the change, so that the pushed state is the one to return to. It needs a
// non-null history. Pointers to the symbol, its primitives or its pins are fetched again
// afterwards rather than trusted to survive the push.
void CSymbolEditor::PushEditState(const EditorTarget& target)
{
    target.history->PushSymbolState(target.index);
}

// A shape still owned by the editor is returned at once. One already handed to the symbol is known
// only by its raw address, so it is looked for among the primitives and returned only if it is
// still there; m_shape is never dereferenced before that check.
diagram::CDDrawingPrimitive* CSymbolEditor::LiveShape(const EditorTarget& target)
{
    if (m_ownedShape)
        return m_ownedShape.get();
    const diagram::CDSymbol* symbol = Symbol(target);
    if (!m_shape || !symbol)
        return nullptr;
    for (const auto& primitive : symbol->GetPrimitives())
        if (primitive.get() == m_shape)
            return m_shape;
    // Undone or deleted meanwhile: the shape is no longer being drawn.
    m_shape = nullptr;
    return nullptr;
}

// Unlike LiveShape, this does not check that a shape handed to the symbol still exists. The
// drawing code reads it only while a drawing stage is active.
const diagram::CDDrawingPrimitive* CSymbolEditor::ShapeInProgress() const
{
    return m_ownedShape ? m_ownedShape.get() : m_shape;
}

// Destroys a shape that the editor still owns, but only forgets one that has moved into the
// symbol.
void CSymbolEditor::DropShape()
{
    m_ownedShape.reset();
    m_shape = nullptr;
}

void CSymbolEditor::ClearSelection(const EditorTarget& target)
{
    target.history->GetSelection(target.index).clear();
    target.history->GetSelectedPin(target.index) = nullptr;
}

// Ends a drag or selection rectangle in progress, since its handle index and positions refer to
// the old symbol. The range test relies on the gesture modes being numbered without a gap from
// ModeSelectionRectangle to ModeCopySelection. Drawing modes are kept.
void CSymbolEditor::SymbolReplaced()
{
    if (m_mode >= ModeSelectionRectangle && m_mode <= ModeCopySelection)
        m_mode = ModeSelect;
    m_dragged = -1;
    m_moved = false;
    // A shape already in the symbol is checked at its next use; one still
    // owned here can go on into whatever symbol is shown.
}

EditorResult CSymbolEditor::SetTool(int mode, bool filled)
{
    DropShape();
    m_mode = mode;
    m_filled = filled;
    m_dragged = -1;
    m_moved = false;
    // The pin preview is drawn from m_start to m_current, so points left over from the previous
    // tool must not show up as a pin before the first move.
    if (mode == ModePinTool)
        m_start = m_current = {0, 0};
    return EditorUpdated(UpdatePicture);
}

bool CSymbolEditor::IsToolChecked(int mode, bool filled) const
{
    if (m_mode != mode)
        return false;
    // Only these three tools have a filled and an unfilled variant. For the others the filled
    // argument is ignored, so they match on the mode alone.
    if (mode == ModeRectangleFirst || mode == ModePolygonFirst || mode == ModeCircleCentre)
        return m_filled == filled;
    return true;
}

std::vector<EditHandle> CSymbolEditor::Handles(const EditorTarget& target) const
{
    const diagram::CDSymbol* symbol = Symbol(target);
    if (!symbol)
        return {};
    return BuildHandles(*symbol, target.history->GetSelection(target.index),
                        target.history->GetSelectedPin(target.index), target.context, target.readOnly);
}

// The handle is a square reaching 3 device units each way: with a handle at (100, 50), a press at
// (103, 47) hits and one at (104, 50) misses. Where handles overlap, the first in the list wins.
// The differences are taken in 64 bits so that far apart coordinates cannot overflow.
int CSymbolEditor::HandleAt(const std::vector<EditHandle>& handles, gdc::Point device) const
{
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (std::abs(static_cast<long long>(device.x) - handles[i].x) <= 3 &&
            std::abs(static_cast<long long>(device.y) - handles[i].y) <= 3)
            return static_cast<int>(i);
    return -1;
}

bool CSymbolEditor::OverHandle(const EditorTarget& target, gdc::Point device) const
{
    // During a drag the mouse may run ahead of the snapped handle, so the position is not tested
    // then.
    if (m_mode == ModeDragHandle)
        return true;
    return m_mode == ModeSelect && HandleAt(Handles(target), device) >= 0;
}

bool CSymbolEditor::HasSelection(CLibraryHistory& history, int index)
{
    return history.GetSymbol(index) &&
           (!history.GetSelection(index).empty() || history.GetSelectedPin(index) != nullptr);
}

// Finds the nearest primitive, pin or pin label and changes the selection in the history to match.
// Returns true when something lies within tolerance. With add set, a hit primitive is toggled and
// a miss keeps the selected primitives; a miss clears the selected pin either way.
bool CSymbolEditor::HitTestAndSelect(const EditorTarget& target, Point logical, bool add)
{
    diagram::CDSymbol* symbol = Symbol(target);
    if (!symbol)
        return false;
    std::set<diagram::CDDrawingPrimitive*>& selection = target.history->GetSelection(target.index);
    diagram::CDSymbolPin*& selectedPin = target.history->GetSelectedPin(target.index);
    long long best = LLONG_MAX;
    diagram::CDDrawingPrimitive* bestPrimitive = nullptr;
    diagram::CDSymbolPin* bestPin = nullptr;
    for (const auto& primitive : symbol->GetPrimitives()) {
        const long long d = primitive->GetDistance(logical);
        // The strict comparison lets the first of several equally near primitives win, and also a
        // primitive over a pin at the same distance, because pins are tested afterwards.
        if (d < best) {
            best = d;
            bestPrimitive = primitive.get();
        }
    }
    const int xWidth = target.pinNameExtent && !symbol->GetPins().empty() ? target.pinNameExtent("x").cx : 0;
    for (diagram::CDSymbolPin& pin : symbol->GetPins()) {
        const long long d = std::min(pin.DistanceTo(logical), 1000);
        if (d < best) {
            best = d;
            bestPin = &pin;
            bestPrimitive = nullptr;
        }
        // Without a function to measure names the label's size is unknown, so only the pin itself
        // can be hit.
        if (!target.pinNameExtent)
            continue;
        const gdc::Size extent = target.pinNameExtent(pin.name);
        const gdc::Point at = PinLabelPosition(target.context.ToDevicePoint(pin.connection), extent,
                                               xWidth, pin.start, pin.connection);
        // The label is laid out in device units, where its text was measured, and then converted
        // back so that its distance compares with the logical ones above.
        const diagram::Rect label =
            target.context.ToLogicalRect({at.x, at.y, at.x + extent.cx, at.y + extent.cy}, 0);
        const long long inLabel = diagram::RoundHalfUp(diagram::PointToRectDistance(label, true, logical, 1e12));
        if (inLabel < best) {
            best = inLabel;
            bestPin = &pin;
            bestPrimitive = nullptr;
        }
    }
    // Three device units, the same reach as a handle, converted to logical units so that the catch
    // area looks equally large at each zoom.
    const long long tolerance = target.context.ToLogicalLength(3, 0);
    if ((!bestPin && !bestPrimitive) || best > tolerance) {
        selectedPin = nullptr;
        if (!add)
            selection.clear();
        return false;
    }
    if (bestPin) {
        // selectedPin is a reference into the history, so this assignment is the selection itself.
        // Selecting a pin here drops the selected primitives, as hitting a primitive drops the
        // pin.
        selectedPin = bestPin;
        selection.clear();
        return true;
    }
    selectedPin = nullptr;
    if (add) {
        if (!selection.erase(bestPrimitive))
            selection.insert(bestPrimitive);
    } else if (!selection.count(bestPrimitive)) {
        // Reached only when the primitive was not selected before. Clicking a member of a larger
        // selection leaves the whole group selected, so that it can be dragged together.
        selection = {bestPrimitive};
    }
    return true;
}

// One switch holds both the start of a gesture in select mode and each click of the drawing tools.
// A tool's first click creates a shape owned by the editor; a later click hands a finished shape
// to the symbol with one undo state, or throws away an empty one.
EditorResult CSymbolEditor::ButtonDown(const EditorTarget& target, gdc::Point device, bool ctrl)
{
    diagram::CDSymbol* symbol = Symbol(target);
    if (!symbol)
        return {};
    // Each press starts a new gesture. The first real change afterwards pushes an undo state and
    // sets this flag, so a whole drag is undone in one step.
    m_moved = false;
    const bool fine = ctrl;
    switch (m_mode) {
    case ModeSelect: {
        const std::vector<EditHandle> handles = Handles(target);
        const int hit = target.readOnly ? -1 : HandleAt(handles, device);
        if (hit >= 0) {
            // The position in the handle list also serves as the primitive's own handle number in
            // GetHandle, SetHandle and SetHandleValue, so BuildHandles must keep the two in the
            // same order.
            m_dragged = hit;
            m_draggedHandle = handles[static_cast<std::size_t>(hit)];
            m_mode = ModeDragHandle;
            diagram::CDDrawingPrimitive* owner = EditorSingleSelected(*target.history, target.index);
            const diagram::CDSymbolPin* pin = target.history->GetSelectedPin(target.index);
            // The followed value is set at the press, because DragHandle compares against it. A
            // press and release without a move past the next snap step then changes nothing and
            // pushes no undo state.
            switch (m_draggedHandle.kind) {
            case HandleKind::PinEnd:
                if (pin)
                    m_current = NearestPinEnd(symbol->GetBorder(), pin->start, EditorLogical(target, device, 100));
                break;
            case HandleKind::Radius:
                m_radius = SnapRadius(target.context, owner->GetCenter(), device, fine);
                break;
            case HandleKind::Orientation:
                m_angle = QuarterTurnToward(target.context, owner->GetCenter(), device);
                break;
            case HandleKind::Angle:
                m_angle = SnapAngle(target.context, owner->GetCenter(), device, fine);
                break;
            case HandleKind::Point:
                // A primitive's handle moves from where it is; the border
                // corner in whole grid steps.
                m_current = m_draggedHandle.owner ? owner->GetHandle(hit) : EditorLogical(target, device, 100);
                break;
            }
            return EditorUpdated(UpdatePicture);
        }
        // With Ctrl held the hit test is put off to ButtonUp: the press may become a copy drag of
        // the present selection, and only a click without a drag toggles the item under the mouse.
        if (!ctrl && !HitTestAndSelect(target, EditorLogical(target, device, 0), false)) {
            // Both corners of the selection rectangle are kept in device units, unlike the logical
            // values these two members hold in other modes. DrawFeedback and ButtonUp depend on
            // this.
            m_start = m_anchor = device;
            m_mode = ModeSelectionRectangle;
            return EditorUpdated(UpdatePicture);
        }
        // A read-only symbol still allows selecting, but the mode stays ModeSelect and so no move
        // or copy can follow.
        if (!target.readOnly) {
            m_mode = ctrl ? ModeCopySelection : ModeMoveSelection;
            m_anchor = EditorLogical(target, device, 10);
        }
        return EditorUpdated(UpdatePicture);
    }
    case ModePolylineFirst:
    case ModePolygonFirst: {
        m_current = m_start = SnapEditorPoint(target.context, device, fine);
        const bool polygon = m_mode == ModePolygonFirst;
        m_ownedShape = polygon ? std::make_unique<diagram::CDPPolyline>(m_filled)
                               : std::make_unique<diagram::CDPPolyline>();
        m_shape = m_ownedShape.get();
        static_cast<diagram::CDPPolyline*>(m_shape)->GetPoints().push_back(m_current);
        // Stepping by one relies on each Next mode following its First mode directly.
        // ModePolylineNext goes back the same way, as does CancelDrawing.
        m_mode += 1;
        ClearSelection(target);
        return EditorUpdated(UpdatePicture);
    }
    case ModePolylineNext:
    case ModePolygonNext: {
        auto* line = static_cast<diagram::CDPPolyline*>(LiveShape(target));
        // The line was undone or deleted between clicks. Going back to the first stage makes this
        // click start a new one; that stage does not call back here, so the recursion ends after
        // one level.
        if (!line) {
            m_mode -= 1;
            return ButtonDown(target, device, ctrl);
        }
        m_current = SnapEditorPoint(target.context, device, fine);
        std::vector<Point>& points = line->GetPoints();
        // A repeated click on the same snapped point, such as the second half of a double-click,
        // adds no segment of zero length.
        if (!points.empty() && points.back() == m_current)
            return {};
        points.push_back(m_current);
        // A line joins the symbol with its second point and a polygon with its third. Until then
        // the editor owns it. For a polyline the second click pushes the state and hands the shape
        // over; the third click finds m_ownedShape empty and just appends, so later points push no
        // undo state of their own.
        const std::size_t complete = m_mode == ModePolylineNext ? 2 : 3;
        if (points.size() == complete && m_ownedShape) {
            PushEditState(target);
            target.history->GetSelection(target.index) = {line};
            // The move hands over ownership but not a new address, so both the selection and
            // m_shape still point at the same line, which LiveShape then finds in the symbol.
            Symbol(target)->GetPrimitives().push_back(std::move(m_ownedShape));
        }
        // The next preview segment starts at the point just placed.
        m_start = m_current;
        return EditorUpdated(UpdatePicture | UpdateOverview);
    }
    case ModeRectangleFirst:
        m_current = m_start = SnapEditorPoint(target.context, device, fine);
        m_mode = ModeRectangleSecond;
        m_ownedShape = std::make_unique<diagram::CDPRectangle>(
            diagram::Rect{m_start.x, m_start.y, m_start.x, m_start.y}, m_filled);
        m_shape = m_ownedShape.get();
        ClearSelection(target);
        return EditorUpdated(UpdatePicture);
    case ModeRectangleSecond: {
        m_current = SnapEditorPoint(target.context, device, fine);
        m_mode = ModeRectangleFirst;
        // Only two identical corners are refused; a rectangle without width or without height is
        // still added.
        if (m_current != m_start) {
            PushEditState(target);
            // The finished rectangle is a new object, with its corners put in order: from (300,
            // 100) to (100, 200) it becomes 100, 100, 300, 200. The one in m_ownedShape only stood
            // for the drawing in progress and is dropped below.
            auto rectangle = std::make_unique<diagram::CDPRectangle>(
                diagram::NormalizedRect({m_start.x, m_start.y, m_current.x, m_current.y}), m_filled);
            target.history->GetSelection(target.index) = {rectangle.get()};
            Symbol(target)->GetPrimitives().push_back(std::move(rectangle));
        }
        DropShape();
        return EditorUpdated(UpdatePicture | UpdateOverview);
    }
    case ModeCircleCentre:
        m_current = m_start = SnapEditorPoint(target.context, device, fine);
        m_mode = ModeCircleRadius;
        m_ownedShape = std::make_unique<diagram::CDPCircle>(m_current, 0, m_filled);
        m_shape = m_ownedShape.get();
        m_radius = 0;
        ClearSelection(target);
        return EditorUpdated(UpdatePicture);
    case ModeCircleRadius:
        // m_radius is 0 from the first click and changes only in MouseMove, so a second click on
        // the centre adds nothing and returns to the first stage.
        if (m_radius != 0 && m_ownedShape) {
            PushEditState(target);
            m_ownedShape->SetHandleValue(m_radius, 0);
            // The address must be taken before the move below, which leaves m_ownedShape empty.
            target.history->GetSelection(target.index) = {m_ownedShape.get()};
            Symbol(target)->GetPrimitives().push_back(std::move(m_ownedShape));
        }
        DropShape();
        m_mode = ModeCircleCentre;
        return EditorUpdated(UpdatePicture | UpdateOverview);
    case ModeArcCentre:
        m_current = m_start = SnapEditorPoint(target.context, device, fine);
        m_mode = ModeArcRadius;
        m_ownedShape = std::make_unique<diagram::CDPArc>(m_current, 0, 0, 0);
        m_shape = m_ownedShape.get();
        m_radius = m_angle = 0;
        ClearSelection(target);
        return EditorUpdated(UpdatePicture);
    case ModeArcRadius:
        // The first angle becomes the arc's end; the sweep grows clockwise
        // from it as the start follows the mouse.
        m_ownedShape = std::make_unique<diagram::CDPArc>(m_start, m_radius, m_angle, 0);
        m_shape = m_ownedShape.get();
        m_mode = ModeArcSweep;
        return EditorUpdated(UpdateRepaint);
    case ModeArcSweep: {
        const auto* arc = static_cast<const diagram::CDPArc*>(m_ownedShape.get());
        // An arc without radius or without sweep would be invisible, so it is discarded and the
        // tool waits for a new centre.
        if (arc && m_radius != 0 && arc->GetSweep() != 0) {
            PushEditState(target);
            target.history->GetSelection(target.index) = {m_ownedShape.get()};
            Symbol(target)->GetPrimitives().push_back(std::move(m_ownedShape));
        }
        DropShape();
        m_mode = ModeArcCentre;
        return EditorUpdated(UpdatePicture | UpdateOverview);
    }
    case ModeTextTool: {
        // The click's own point, also when no move came before it.
        m_current = SnapEditorPoint(target.context, device, fine);
        PushEditState(target);
        auto text = std::make_unique<diagram::CDPText>(m_current, 0, "text", false);
        target.history->GetSelection(target.index) = {text.get()};
        target.history->GetSelectedPin(target.index) = nullptr;
        Symbol(target)->GetPrimitives().push_back(std::move(text));
        return EditorUpdated(UpdatePicture | UpdateOverview);
    }
    case ModePinTool:
        // The click's own point places the pin, also without a move before.
        PlacePin(target, device);
        // The symbol is not changed yet. The suggested pin starts from default values with only
        // its two ends filled in, and CommitNewPin adds the final one.
        m_pendingPin = diagram::CDSymbolPin();
        m_pendingPin.connection = m_start;
        m_pendingPin.start = m_current;
        return EditorUpdated(UpdatePicture, EditorRequest::NewPin);
    default:
        return {};
    }
}

// Keeps the outer end in m_start and the inner end in m_current. When no position is found both
// stay as they were, so the last valid place remains in use.
EditorResult CSymbolEditor::PlacePin(const EditorTarget& target, gdc::Point device)
{
    const diagram::CDSymbol* symbol = Symbol(target);
    if (!symbol)
        return {};
    const std::optional<PinPosition> position =
        NearestPinPosition(symbol->GetBorder(), 1, EditorLogical(target, device, 0));
    if (!position || (position->outer == m_start && position->inner == m_current))
        return {};
    m_start = position->outer;
    m_current = position->inner;
    return EditorUpdated(UpdateRepaint);
}

EditorResult CSymbolEditor::MouseMove(const EditorTarget& target, gdc::Point device, bool ctrl)
{
    if (!Symbol(target))
        return {};
    switch (m_mode) {
    case ModeSelectionRectangle:
        if (device == m_anchor)
            return {};
        // Here m_anchor is the moving corner in device units; m_start stays at the press.
        m_anchor = device;
        return EditorUpdated(UpdateRepaint);
    case ModeDragHandle:
        return DragHandle(target, device, ctrl);
    case ModeMoveSelection:
    case ModeCopySelection:
        return MoveOrCopy(target, device, ctrl);
    case ModePolylineNext:
    case ModeRectangleSecond:
    case ModePolygonNext:
    case ModeTextTool:
        return EditorFollow(m_current, SnapEditorPoint(target.context, device, ctrl));
    case ModeCircleRadius:
        return EditorFollow(m_radius, SnapRadius(target.context, m_start, device, ctrl));
    case ModeArcRadius: {
        const unsigned radius = EditorFollow(m_radius, SnapRadius(target.context, m_start, device, ctrl)).update;
        // Radius and angle are both followed on each move, and their flags are joined so that a
        // change in either one repaints.
        return EditorUpdated(radius | EditorFollow(m_angle, SnapAngle(target.context, m_start, device, ctrl)).update);
    }
    case ModeArcSweep: {
        const EditorResult result = EditorFollow(m_angle, SnapAngle(target.context, m_start, device, ctrl));
        // The arc still belongs to the editor, so its sweep changes without an undo state.
        if (result.update && m_ownedShape)
            m_ownedShape->SetHandleValue(m_angle, 1);
        return result;
    }
    case ModePinTool:
        return PlacePin(target, device);
    default:
        return {};
    }
}

EditorResult CSymbolEditor::DragHandle(const EditorTarget& target, gdc::Point device, bool ctrl)
{
    // The members are overwritten just below, so the old values are saved to tell whether the
    // snapped value changed. If the radius was 50 and the mouse still gives 50, nothing is pushed
    // or redrawn.
    const Point previous = m_current;
    const int previousRadius = m_radius;
    const int previousAngle = m_angle;
    m_current = SnapEditorPoint(target.context, device, ctrl);
    diagram::CDSymbol* symbol = Symbol(target);
    const bool owned = m_draggedHandle.owner != nullptr;
    diagram::CDDrawingPrimitive* owner = owned ? EditorSingleSelected(*target.history, target.index) : nullptr;
    // The handle belonged to a primitive that is no longer the single selected one, so there is
    // nothing to drag.
    if (owned && !owner)
        return {};
    const HandleKind kind = m_draggedHandle.kind;
    if (kind == HandleKind::Radius)
        m_radius = SnapRadius(target.context, owner->GetCenter(), device, ctrl);
    else if (kind == HandleKind::Angle)
        m_angle = SnapAngle(target.context, owner->GetCenter(), device, ctrl);
    else if (kind == HandleKind::Orientation)
        m_angle = QuarterTurnToward(target.context, owner->GetCenter(), device);
    // Pin ends and the border corner replace the freely snapped point from above: the first is put
    // on the border, the second on the 100 grid, and Ctrl does not refine either.
    if (kind == HandleKind::PinEnd) {
        const diagram::CDSymbolPin* pin = target.history->GetSelectedPin(target.index);
        if (!pin)
            return {};
        m_current = NearestPinEnd(symbol->GetBorder(), pin->start, EditorLogical(target, device, 100));
    } else if (kind == HandleKind::Point && !owned) {
        m_current = EditorLogical(target, device, 100);
    }
    // Called right before the first actual change, so that a drag which changes nothing leaves no
    // undo state. The symbol and the owner are fetched again after the push, as the code below
    // writes through them.
    const auto pushOnce = [&] {
        if (!m_moved) {
            PushEditState(target);
            m_moved = true;
            symbol = Symbol(target);
            if (owned)
                owner = EditorSingleSelected(*target.history, target.index);
        }
    };
    const int handleIndex = m_dragged;
    bool changed = false;
    switch (kind) {
    case HandleKind::PinEnd:
        if (m_current != previous) {
            pushOnce();
            if (diagram::CDSymbolPin* pin = target.history->GetSelectedPin(target.index)) {
                pin->connection = m_current;
                changed = true;
            }
        }
        break;
    case HandleKind::Point:
        if (m_current == previous)
            break;
        if (owned) {
            pushOnce();
            owner->SetHandle(m_current, handleIndex);
            changed = true;
        } else {
            // A border never becomes smaller than a grid step either way.
            diagram::Rect border = symbol->GetBorder();
            // With the border's left and top at 0, a corner at (100, 200) is accepted and one at
            // (0, 200) is ignored, which keeps the last valid size. The 64-bit difference cannot
            // overflow. The test comes before pushOnce, so a refused corner pushes nothing.
            if (static_cast<long long>(m_current.x) - border.left >= 100 &&
                static_cast<long long>(m_current.y) - border.top >= 100 &&
                (m_current.x != border.right || m_current.y != border.bottom)) {
                pushOnce();
                border.right = m_current.x;
                border.bottom = m_current.y;
                symbol->SetBorder(border);
                changed = true;
            }
        }
        break;
    case HandleKind::Radius:
    case HandleKind::Angle:
    case HandleKind::Orientation: {
        const bool radius = kind == HandleKind::Radius;
        if ((radius ? previousRadius : previousAngle) != (radius ? m_radius : m_angle)) {
            pushOnce();
            owner->SetHandleValue(radius ? m_radius : m_angle, handleIndex);
            changed = true;
        }
        break;
    }
    }
    return changed ? EditorUpdated(UpdatePicture) : EditorResult{};
}

EditorResult CSymbolEditor::MoveOrCopy(const EditorTarget& target, gdc::Point device, bool ctrl)
{
    // Ctrl gives fine steps of 1 only while moving. In a copy drag it is the key that started the
    // copy, so the step stays 10.
    const int step = (m_mode == ModeMoveSelection && ctrl) ? 1 : 10;
    m_current = EditorLogical(target, device, step);
    if (m_current == m_anchor)
        return {};
    // A selected pin takes precedence and is moved even in copy mode. It slides along the border
    // with its length kept, so it goes to a computed position instead of being shifted by the
    // mouse distance.
    if (diagram::CDSymbolPin* pin = target.history->GetSelectedPin(target.index)) {
        const std::optional<PinPosition> position =
            NearestPinPosition(Symbol(target)->GetBorder(), pin->GetLength(), EditorLogical(target, device, 0));
        if (!position || (position->inner == pin->start && position->outer == pin->connection))
            return {};
        if (!m_moved) {
            PushEditState(target);
            m_moved = true;
            // The pointer from before the push is replaced, since the writes below must reach the
            // symbol as it is now.
            pin = target.history->GetSelectedPin(target.index);
        }
        pin->start = position->inner;
        pin->connection = position->outer;
        return EditorUpdated(UpdatePicture);
    }
    std::set<diagram::CDDrawingPrimitive*>& selected = target.history->GetSelection(target.index);
    if (selected.empty())
        return {};
    if (!m_moved) {
        PushEditState(target);
        m_moved = true;
        diagram::CDSymbol* symbol = Symbol(target);
        std::set<diagram::CDDrawingPrimitive*>& selection = target.history->GetSelection(target.index);
        if (m_mode == ModeCopySelection) {
            // Clones are collected first, because adding to the primitive list while looping over
            // it would invalidate the loop. The selection then holds only the clones, so the
            // originals stay in place and m_moved keeps later moves from copying again.
            std::vector<std::unique_ptr<diagram::CDDrawingPrimitive>> clones;
            for (const auto& primitive : symbol->GetPrimitives())
                if (selection.count(primitive.get()))
                    clones.push_back(primitive->Clone());
            selection.clear();
            for (auto& clone : clones) {
                selection.insert(clone.get());
                symbol->GetPrimitives().push_back(std::move(clone));
            }
        }
    }
    diagram::CDSymbol* symbol = Symbol(target);
    const std::set<diagram::CDDrawingPrimitive*>& selection = target.history->GetSelection(target.index);
    const int dx = m_current.x - m_anchor.x;
    const int dy = m_current.y - m_anchor.y;
    for (const auto& primitive : symbol->GetPrimitives())
        if (selection.count(primitive.get()))
            primitive->Offset(dx, dy);
    // Each move shifts only by the distance since the last one. From an anchor at (100, 200) to
    // (130, 190) the shapes move by (30, -10), and the next move is measured from (130, 190).
    m_anchor = m_current;
    return EditorUpdated(UpdatePicture);
}

EditorResult CSymbolEditor::ButtonUp(const EditorTarget& target, gdc::Point device, bool ctrl)
{
    diagram::CDSymbol* symbol = Symbol(target);
    if (!symbol)
        return {};
    switch (m_mode) {
    case ModeSelectionRectangle: {
        m_mode = ModeSelect;
        // The drag may have gone up or to the left, so the corners are put in order before shapes
        // are tested against the area.
        const diagram::Rect area = diagram::NormalizedRect(
            target.context.ToLogicalRect({m_start.x, m_start.y, device.x, device.y}, 0));
        std::set<diagram::CDDrawingPrimitive*>& selection = target.history->GetSelection(target.index);
        selection.clear();
        for (const auto& primitive : symbol->GetPrimitives())
            if (primitive->IsInsideRect(area))
                selection.insert(primitive.get());
        return EditorUpdated(UpdatePicture);
    }
    case ModeDragHandle:
        // Pins follow a changed border or pin; a click that changed nothing
        // leaves the symbol as it is (nothing was pushed to undo it).
        if (!m_draggedHandle.owner && m_moved)
            AttachPinsToBorder(*symbol);
        m_mode = ModeSelect;
        m_dragged = -1;
        return EditorUpdated(UpdatePicture | UpdateOverview | UpdateOverviewHeight | UpdateScrollSizes);
    case ModeMoveSelection:
    case ModeCopySelection:
        m_mode = ModeSelect;
        if (m_moved)
            return EditorUpdated(UpdatePicture | UpdateOverview);
        // The hit test that the press left out. A Ctrl click without a drag toggles the primitive
        // under the mouse.
        if (ctrl)
            HitTestAndSelect(target, EditorLogical(target, device, 0), true);
        return EditorUpdated(UpdatePicture);
    case ModeRectangleSecond:
        // Released away from the first corner: the rectangle was dragged out
        // and ends here, as a second click would end it. Released on the
        // first corner, the second corner is still to be clicked.
        if (SnapEditorPoint(target.context, device, ctrl) == m_start)
            return {};
        return ButtonDown(target, device, ctrl);
    default:
        return {};
    }
}

// Changes nothing itself: it stores a copy of the selected pin or text and asks the caller to edit
// it. A selected pin comes before a text.
EditorResult CSymbolEditor::DoubleClick(const EditorTarget& target)
{
    const diagram::CDSymbol* symbol = Symbol(target);
    if (!symbol || target.readOnly)
        return {};
    if (const diagram::CDSymbolPin* pin = target.history->GetSelectedPin(target.index)) {
        // The pin is remembered by index, because its address may no longer be valid when
        // CommitPinEdit is called.
        m_pendingPinIndex = EditorPinIndex(*symbol, pin);
        if (m_pendingPinIndex < 0)
            return {};
        m_pendingPin = *pin;
        return EditorUpdated(UpdateNothing, EditorRequest::EditPin);
    }
    if (const auto* text =
            dynamic_cast<const diagram::CDPText*>(EditorSingleSelected(*target.history, target.index))) {
        m_pendingText = text->GetText();
        m_pendingFixed = text->IsFixed();
        return EditorUpdated(UpdateNothing, EditorRequest::EditText);
    }
    return {};
}

EditorResult CSymbolEditor::CommitNewPin(const EditorTarget& target, const diagram::CDSymbolPin& pin)
{
    if (!Symbol(target) || target.readOnly)
        return {};
    PushEditState(target);
    diagram::CDSymbol* symbol = Symbol(target);
    // Growing the pin list may move the pins: the selected one is kept by index.
    diagram::CDSymbolPin*& selected = target.history->GetSelectedPin(target.index);
    // With the pin at index 1 selected, the pointer is set to index 1 again after the list has
    // grown. If no pin was selected the index is -1 and the selection stays null.
    const int selectedIndex = EditorPinIndex(*symbol, selected);
    symbol->GetPins().push_back(pin);
    selected = selectedIndex >= 0 ? &symbol->GetPins()[static_cast<std::size_t>(selectedIndex)] : nullptr;
    return EditorUpdated(UpdatePicture | UpdateOverview | UpdateOverviewHeight);
}

EditorResult CSymbolEditor::CommitPinEdit(const EditorTarget& target, const diagram::CDSymbolPin& pin)
{
    diagram::CDSymbol* symbol = Symbol(target);
    // The symbol may have changed since the request, so the stored index is checked against the
    // present number of pins before anything is pushed.
    if (!symbol || target.readOnly || m_pendingPinIndex < 0 ||
        m_pendingPinIndex >= static_cast<int>(symbol->GetPins().size()))
        return {};
    PushEditState(target);
    symbol = Symbol(target);
    diagram::CDSymbolPin& edited = symbol->GetPins()[static_cast<std::size_t>(m_pendingPinIndex)];
    edited = pin;
    target.history->GetSelectedPin(target.index) = &edited;
    return EditorUpdated(UpdatePicture | UpdateOverview | UpdateOverviewHeight);
}

// Works on the single selected text, not on a stored one. The type is checked before the push, so
// a refused edit leaves no undo state, and again after it on the freshly fetched pointer.
EditorResult CSymbolEditor::CommitTextEdit(const EditorTarget& target, const std::string& text, bool fixed)
{
    const auto* shown = dynamic_cast<const diagram::CDPText*>(EditorSingleSelected(*target.history, target.index));
    if (!shown || target.readOnly)
        return {};
    PushEditState(target);
    diagram::CDSymbol* symbol = Symbol(target);
    std::set<diagram::CDDrawingPrimitive*>& selection = target.history->GetSelection(target.index);
    diagram::CDDrawingPrimitive* old = EditorSingleSelected(*target.history, target.index);
    const auto* oldText = dynamic_cast<const diagram::CDPText*>(old);
    if (!oldText)
        return {};
    for (auto& primitive : symbol->GetPrimitives())
        if (primitive.get() == old) {
            // The new text takes the slot of the old one and so keeps its place in the primitive
            // order. Centre and orientation are read before the assignment destroys the old
            // object, whose address the selection must then give up.
            primitive = std::make_unique<diagram::CDPText>(oldText->GetCenter(), oldText->GetOrientation(), text, fixed);
            selection = {primitive.get()};
            break;
        }
    return EditorUpdated(UpdatePicture | UpdateOverview);
}

// Goes back one level at a time: a shape in progress returns its tool to the first stage, and a
// tool that is not drawing gives way to ModeSelect.
EditorResult CSymbolEditor::CancelDrawing(const EditorTarget& /*target*/)
{
    switch (m_mode) {
    case ModePolylineNext:
    case ModePolygonNext:
        // What is already part of the symbol stays as drawn.
        DropShape();
        m_mode -= 1;
        return EditorUpdated(UpdatePicture | UpdateOverview);
    case ModeRectangleSecond:
    case ModeCircleRadius:
    case ModeArcRadius:
    case ModeArcSweep:
        DropShape();
        m_mode = m_mode == ModeRectangleSecond ? ModeRectangleFirst
                 : m_mode == ModeCircleRadius  ? ModeCircleCentre
                                               : ModeArcCentre;
        return EditorUpdated(UpdatePicture | UpdateOverview);
    default:
        // Relies on the tool modes being numbered from ModePolylineFirst upward; selection and
        // drag modes below it are left alone.
        if (m_mode >= ModePolylineFirst)
            m_mode = ModeSelect;
        return EditorUpdated(UpdatePicture);
    }
}

EditorResult CSymbolEditor::DeleteSelection(const EditorTarget& target)
{
    if (target.readOnly || !HasSelection(*target.history, target.index))
        return {};
    PushEditState(target);
    diagram::CDSymbol* symbol = Symbol(target);
    diagram::CDSymbolPin*& pin = target.history->GetSelectedPin(target.index);
    std::set<diagram::CDDrawingPrimitive*>& selection = target.history->GetSelection(target.index);
    // A selected pin is deleted on its own, and primitives only when no pin is selected.
    if (pin) {
        const int at = EditorPinIndex(*symbol, pin);
        // Cleared before the erase, which destroys the pin or moves another one into its place.
        pin = nullptr;
        if (at >= 0)
            symbol->GetPins().erase(symbol->GetPins().begin() + at);
    } else {
        // The erase frees the primitives, so the selection is cleared right after it to leave no
        // dangling addresses.
        std::erase_if(symbol->GetPrimitives(), [&](const auto& p) { return selection.count(p.get()) > 0; });
        selection.clear();
    }
    return EditorUpdated(UpdatePicture | UpdateOverview | UpdateOverviewHeight);
}

EditorResult CSymbolEditor::SelectAll(const EditorTarget& target)
{
    const diagram::CDSymbol* symbol = Symbol(target);
    if (!symbol)
        return {};
    std::set<diagram::CDDrawingPrimitive*>& selection = target.history->GetSelection(target.index);
    selection.clear();
    for (const auto& primitive : symbol->GetPrimitives())
        selection.insert(primitive.get());
    return EditorUpdated(UpdatePicture);
}

// Gives the place to which an arrow key moves the mouse cursor, or nothing if that would leave the
// scroll area. dx and dy count steps, not units.
std::optional<CSymbolEditor::CursorStep> CSymbolEditor::MoveCursorByKey(const EditorTarget& target, gdc::Point cursor,
                                                                        int dx, int dy, const gdc::Rect& visible,
                                                                        gdc::Size scrollArea) const
{
    // Pins and handles without an owning primitive snap to coarser positions, so a step of 10
    // could leave them where they are; they get a full 100.
    const bool pinMove = m_mode == ModeMoveSelection && target.history &&
                         target.history->GetSymbol(target.index) && target.history->GetSelectedPin(target.index);
    const bool gridDrag = m_mode == ModeDragHandle && m_draggedHandle.owner == nullptr;
    const int step = (pinMove || gridDrag) ? 100 : 10;
    // A cursor outside the view is first brought to its nearest edge: with a visible range of 0 to
    // 500, 620 becomes 499. The inner maximum keeps the upper limit from falling below the lower
    // one in an empty view, which std::clamp does not allow.
    const gdc::Point inView{std::clamp(cursor.x, visible.left, std::max(visible.left, visible.right - 1)),
                            std::clamp(cursor.y, visible.top, std::max(visible.top, visible.bottom - 1))};
    Point p = target.context.ToLogicalPoint(inView, step);
    p = {diagram::ShiftCoordinate(p.x, static_cast<long long>(dx) * step),
         diagram::ShiftCoordinate(p.y, static_cast<long long>(dy) * step)};
    const Point low = target.context.ToLogicalPoint({0, 0}, 0);
    const Point high = target.context.ToLogicalPoint({scrollArea.cx, scrollArea.cy}, 0);
    if (p.x < low.x || p.y < low.y || p.x > high.x || p.y > high.y)
        return std::nullopt;
    CursorStep result;
    result.device = target.context.ToDevicePoint(p);
    // Right and bottom are outside the view. When the target is not visible, the caller also gets
    // a scroll distance of 100 logical units per step in the key's direction, converted to device
    // units.
    if (result.device.x < visible.left || result.device.x >= visible.right || result.device.y < visible.top ||
        result.device.y >= visible.bottom) {
        const int page = target.context.ToDeviceLength(100);
        result.scrollBy = {dx * page, dy * page};
    }
    return result;
}

// Draws only what is not yet final and changes no editor state. The pen, and for text the font,
// are put back afterwards because the device context belongs to the caller.
void CSymbolEditor::DrawFeedback(gdc::CGDC& g, const diagram::CDContext& context) const
{
    gdc::Pen pen;
    pen.width = 1;
    pen.color = gdc::Rgb(0, 0, 0);
    const gdc::Pen old = g.SelectPen(pen);
    const gdc::Point start = context.ToDevicePoint(m_start);
    const gdc::Point current = context.ToDevicePoint(m_current);
    switch (m_mode) {
    case ModeSelectionRectangle:
        // These two are already in device units in this mode, so they are used without conversion.
        g.DrawRectangle({m_start.x, m_start.y, m_anchor.x, m_anchor.y});
        break;
    case ModePolylineNext:
    case ModePinTool:
        g.MoveToPoint(start);
        g.LineToPoint(current);
        break;
    case ModeRectangleSecond:
        g.DrawRectangle({start.x, start.y, current.x, current.y});
        break;
    case ModePolygonNext: {
        g.MoveToPoint(start);
        g.LineToPoint(current);
        const auto* polygon = dynamic_cast<const diagram::CDPPolyline*>(ShapeInProgress());
        // From two placed points on, the outline is closed back to the first point to show the
        // polygon. With one point this would only retrace the line just drawn.
        if (polygon && polygon->GetPoints().size() >= 2)
            g.LineToPoint(context.ToDevicePoint(polygon->GetPoints().front()));
        break;
    }
    case ModeCircleRadius:
    case ModeArcRadius: {
        const int r = context.ToDeviceLength(m_radius);
        g.DrawEllipse({start.x - r, start.y - r, start.x + r, start.y + r});
        if (m_mode == ModeArcRadius) {
            // The angle is in degrees and the sine is subtracted, so a growing angle turns toward
            // smaller device y, which is upward on the screen. At angle 0 with r = 50 the line
            // runs from 50 to the right of the centre back to the centre.
            const double radians = m_angle * std::numbers::pi / 180.0;
            g.MoveTo(start.x + static_cast<int>(r * std::cos(radians) + 0.5),
                     start.y + static_cast<int>(0.5 - r * std::sin(radians)));
            g.LineToPoint(start);
        }
        break;
    }
    case ModeArcSweep:
        if (const diagram::CDDrawingPrimitive* arc = ShapeInProgress())
            arc->Draw(g, context, {0, 0}, 0, false);
        break;
    case ModeTextTool: {
        // The size follows the zoom and is cut to a tenth of a point: scale 1 gives 80.0, and
        // scale 0.123 gives 98.4, cut to 98, so 9.8.
        const gdc::Font oldFont = g.SelectFont(g.CreatePointFont(std::trunc(800 * context.GetScale()) / 10.0));
        const gdc::Size extent = g.GetTextExtent("text");
        g.TextOut(current.x - extent.cx / 2, current.y - extent.cy / 2, "text");
        g.SelectFont(oldFont);
        break;
    }
    default:
        break;
    }
    g.SelectPen(old);
}

// Shows the value being dragged for a radius or angle handle, and otherwise the mouse position
// rounded as MoveOrCopy rounds it: Ctrl means steps of 1, except in a copy drag.
std::string CSymbolEditor::StatusText(const EditorTarget& target, gdc::Point device, bool ctrl) const
{
    if (m_mode == ModeDragHandle && m_draggedHandle.kind == HandleKind::Radius)
        return RadiusStatus(m_radius);
    if (m_mode == ModeDragHandle && m_draggedHandle.kind == HandleKind::Angle)
        return AngleStatus(m_angle);
    const int step = (ctrl && m_mode != ModeCopySelection) ? 1 : 10;
    return CoordinateStatus(target.context.ToLogicalPoint(device, step));
}

}  // namespace vexdesk::library
