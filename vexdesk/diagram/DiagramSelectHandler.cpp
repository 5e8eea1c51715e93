#include "vexdesk/diagram/DiagramSelectHandler.h"

#include <algorithm>
#include <utility>

#include "diagram/Connectivity.h"
#include "diagram/Diagram.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/core/CopyNames.h"
#include "vexdesk/diagram/core/DroppedParts.h"
#include "vexdesk/diagram/core/PinRouting.h"

namespace vexdesk {

namespace {

// Hit tolerance in device pixels, the same at every zoom level.
constexpr int SelectHitPixels = 3;

bool SelectIsHorizontal(const diagram::CDConnector& link) { return link.GetPoint(0).y == link.GetPoint(1).y; }

bool SelectIsVertical(const diagram::CDConnector& link) { return link.GetPoint(0).x == link.GetPoint(1).x; }

bool SelectIsLink(const diagram::IDConnectable* end)
{
    return end->GetKind() == diagram::KindConnector || end->GetKind() == diagram::KindBusEntry;
}

diagram::CDConnector* SelectLinkOf(diagram::IDConnectable* end) { return static_cast<diagram::CDConnector*>(end); }

int SelectEndAt(const diagram::CDConnector& link, const diagram::CDNode* node)
{
    return link.GetNode(0) == node ? 0 : 1;
}

diagram::Point SelectShifted(diagram::Point p, diagram::Point offset)
{
    return {diagram::ShiftCoordinate(p.x, offset.x), diagram::ShiftCoordinate(p.y, offset.y)};
}

// The pin of the place in the order of diagram::PinNets: "pin b of R1", or
// "label out".
std::string SelectPinName(diagram::CDDiagram& content, std::size_t place)
{
    for (diagram::CDPart& part : content.GetParts()) {
        const std::size_t count = part.GetPins().size();
        if (place < count) {
            const std::vector<diagram::CDSymbolPin>& pins = part.GetSymbol().GetPins();
            const std::string pin = place < pins.size() ? pins[place].name : std::to_string(place + 1);
            return "pin " + pin + " of " + part.GetName();
        }
        place -= count;
    }
    for (diagram::CDNodeLabel& label : content.GetLabels())
        if (place-- == 0)
            return "label " + label.GetName();
    return {};
}

EditCursor SelectResizeCursor(int code)
{
    return code == ModeResizeRight    ? EditCursor::SizeWE
           : code == ModeResizeBottom ? EditCursor::SizeNS
                                      : EditCursor::SizeNWSE;
}

}  // namespace

CDiagramSelectHandler::CDiagramSelectHandler(CDiagramEditModes& modes)
    : m_modes(modes), m_doc(modes.GetDocument()), m_host(modes.GetHost())
{
    m_modes.SetSelectHandler(this);
}

CDiagramSelectHandler::~CDiagramSelectHandler() { m_modes.SetSelectHandler(nullptr); }

void CDiagramSelectHandler::RebuildConnectivity() { m_doc.GetDiagram()->BuildConnectivity(&m_doc.GetSelection()); }

void CDiagramSelectHandler::OnSelectPress(CDiagramEditModes& modes, diagram::Point device, bool ctrl, int borderCode)
{
    DiagramEditState& state = modes.GetState();
    // Sizing a rectangle changes the diagram: not on a read-only one.
    if (borderCode != 0 && !m_doc.IsReadOnly()) {
        modes.SetMode(static_cast<DiagramEditMode>(borderCode));
        m_host.InvalidateDiagram();
        return;
    }
    const diagram::CDContext& context = m_host.GetContext();
    m_pressCtrl = ctrl;
    m_pressCopy = nullptr;
    if (ctrl) {
        diagram::CDSelectable* object = HitAt(context.ToLogicalPoint(device, 0), false).object;
        if (object && !m_doc.GetSelection().count(object)) {
            m_pressCopy = object;
            m_pressDiagram = m_doc.GetDiagram();
        }
    }
    if (!ctrl && !ClickSelect(context.ToLogicalPoint(device, 0), false)) {
        state.startPoint = state.anchorPoint = device;
        m_rubberBand = true;
        m_host.CaptureMouse(true);
        m_host.InvalidateDiagram();
        return;
    }
    if (!m_doc.IsReadOnly())
        state.gesture = true;
    state.anchorPoint = DragMovesFreely() ? context.ToLogicalPoint(device, 20) : state.cursorPoint;
    m_host.InvalidateDiagram();
}

void CDiagramSelectHandler::OnSelectMove(CDiagramEditModes& modes, diagram::Point device, bool noStretch)
{
    DiagramEditState& state = modes.GetState();
    if (state.gesture) {
        // A free selection moves on the 20 grid: comparing the 100-grid
        // cursor with its anchor would push an undo state for no move.
        const diagram::Point target =
            DragMovesFreely() ? m_host.GetContext().ToLogicalPoint(device, 20) : state.cursorPoint;
        if (target != state.anchorPoint) {
            // The object under a Ctrl press is what the drag copies; the
            // selection changes only now, so that a Ctrl click still toggles.
            if (diagram::CDSelectable* object = std::exchange(m_pressCopy, nullptr);
                object && !state.changed && m_pressDiagram == m_doc.GetDiagram())
                SelectOnly(object);
            MoveSelection(target, noStretch);
            state.anchorPoint = target;
        }
    } else if (m_rubberBand) {
        if (device != state.anchorPoint) {
            state.anchorPoint = device;
            m_host.InvalidatePreview();
        }
    } else {
        const int code = modes.HitTestRectangleBorder(device);
        if (code != 0)
            m_host.SetCursorShape(SelectResizeCursor(code));
    }
}

void CDiagramSelectHandler::OnSelectRelease(CDiagramEditModes& modes, diagram::Point device, bool ctrl)
{
    DiagramEditState& state = modes.GetState();
    const diagram::Point p = m_host.GetContext().ToLogicalPoint(device, 0);
    m_pressCopy = nullptr;
    if (state.gesture) {
        if (state.changed) {
            // An undo or a reload during the drag replaced the diagram: its
            // nets are no longer those the drag set out from, and taking the
            // drag back would drop that other change.
            if (m_dragDiagram == m_doc.GetDiagram()) {
                m_slantedBridge = EndBridgeSlanted();
                RebuildConnectivity();
                EndDragOnItsNets();
                m_doc.UpdateAllScrollSizes();
                TellCopiesDropped();
            } else {
                ForgetDrag();
            }
        } else if (ctrl) {
            CtrlClickToggle(p);
        } else {
            ClickSelect(p, true);
        }
        m_doc.InvalidateViews();
        state.gesture = false;
        // The connectivity may have merged or erased what the records held.
        m_records.clear();
        m_recordOf.clear();
        m_endBridges.clear();
        m_dragDiagram = nullptr;
    } else if (m_rubberBand) {
        const diagram::Point start = state.startPoint;
        EndRubberBand();
        RubberBandSelect(start, device);
    }
}

void CDiagramSelectHandler::OnSelectCancel(CDiagramEditModes& modes)
{
    DiagramEditState& state = modes.GetState();
    // A drag cut short still leaves the diagram connected as it was moved.
    if (state.gesture && state.changed && m_dragDiagram == m_doc.GetDiagram()) {
        m_slantedBridge = EndBridgeSlanted();
        RebuildConnectivity();
        EndDragOnItsNets();
        m_doc.UpdateAllScrollSizes();
        m_doc.InvalidateViews();
        TellCopiesDropped();
    }
    ForgetDrag();
    m_pressCopy = nullptr;
    state.gesture = false;
    m_dragDiagram = nullptr;
    if (m_rubberBand) {
        EndRubberBand();
        m_host.InvalidatePreview();
    }
}

void CDiagramSelectHandler::EndRubberBand()
{
    m_rubberBand = false;
    m_host.CaptureMouse(false);
}

std::optional<diagram::Rect> CDiagramSelectHandler::GetRubberBand() const
{
    if (!m_rubberBand)
        return std::nullopt;
    const DiagramEditState& state = m_modes.GetState();
    return diagram::Rect{state.startPoint.x, state.startPoint.y, state.anchorPoint.x, state.anchorPoint.y};
}

void CDiagramSelectHandler::OnDoubleClick(CDiagramEditModes& /*modes*/, diagram::Point device)
{
    if (m_rubberBand)
        EndRubberBand();
    if (m_doc.IsReadOnly())
        return;
    // A double click on what a part draws edits the part, whatever the
    // click took: a thin body (an inductor's coil on its pin line) misses by
    // a pixel, and a link within reach is taken before bodies.
    if (m_doc.GetSelectedTags().empty())
        if (diagram::CDPart* part = PartDrawnAt(device);
            part && !(m_doc.GetSelection().size() == 1 && m_doc.GetSelection().count(part))) {
            SelectOnly(part);
            m_doc.InvalidateViews();
        }
    if (m_doc.GetSelection().size() == 1) {
        m_host.EditSelectedObject(0);
        return;
    }
    // A tag's owner is selected alone and edited, a part on its value page
    // when the tag is its value.
    diagram::TagSelection& tags = m_doc.GetSelectedTags();
    if (m_doc.GetSelection().empty() && tags.size() == 1) {
        diagram::CDTag* tag = *tags.begin();
        diagram::IDTaggable* owner = tag->GetOwner();
        if (owner && owner->GetOwner()) {
            m_doc.ClearSelection();
            m_doc.GetSelection().insert(owner->GetOwner());
            m_doc.InvalidateViews();
            m_host.EditSelectedObject(tag == owner->GetSecondTag() ? 1 : 0);
        }
    }
}

diagram::CDPart* CDiagramSelectHandler::PartDrawnAt(diagram::Point device) const
{
    const diagram::CDContext& context = m_host.GetContext();
    const diagram::Point p = context.ToLogicalPoint(device, 0);
    const int d = context.ToLogicalLength(SelectHitPixels, 0);
    for (diagram::CDPart& part : m_doc.GetDiagram()->GetParts())
        if (diagram::PointInRect(part.GetBodyRect().Inflated(d), p))
            return &part;
    return nullptr;
}

diagram::CDSelectable* CDiagramSelectHandler::FindObjectAt(diagram::Point p) const
{
    const diagram::CDContext& context = m_host.GetContext();
    const int d = context.ToLogicalLength(SelectHitPixels, 0);
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    if (diagram::CDConnector* link = content.FindConnectorAt(p, d))
        return link;
    if (diagram::CDBusEntry* entry = content.FindBusEntryAt(p, d))
        return entry;
    if (diagram::CDPart* part = content.FindPartAt(p))
        return part;
    if (diagram::CDNodeLabel* label = content.FindLabelAt(p, d))
        return label;
    diagram::CDSelectable* found = nullptr;
    m_host.MeasureWith([&](gdc::CGDC& g) { found = content.FindTextNoteAt(p, g, context); });
    if (found)
        return found;
    return content.FindRectangleBorderAt(p, context);
}

diagram::CDTag* CDiagramSelectHandler::FindTagOffPartBodies(diagram::Point p) const
{
    // A part's body comes before any tag: a tag's text may reach over a thin
    // body (a capacitor's), and the part could then not be picked by its
    // middle. The tag is still taken where it stands off the bodies.
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    if (content.FindPartAt(p))
        return nullptr;
    diagram::CDTag* tag = nullptr;
    m_host.MeasureWith([&](gdc::CGDC& g) { tag = content.FindTagAt(p, m_host.GetContext(), g); });
    return tag;
}

SelectHit CDiagramSelectHandler::HitAt(diagram::Point p, bool nodes) const
{
    // A selected part's body keeps the selection: a link end or a link
    // hidden under it would be picked and dragged away from the pins.
    if (diagram::CDSelectable* part = SelectedPartAt(p))
        return {nullptr, nullptr, part};
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    diagram::CDNode* node = content.FindNodeAt(p, m_host.GetContext().ToLogicalLength(SelectHitPixels, 0));
    // Where a link ends at a pin the user sees the pin's tip, whatever text
    // stands over it: the node taken alone would leave the pin, cut off its
    // net, and a drop onto another pin would join that net. The part (or
    // label) is taken instead, and its links follow it.
    if (node)
        if (diagram::CDSelectable* owner = PinOwnerOf(*node))
            return {nullptr, nullptr, owner};
    if (diagram::CDTag* tag = FindTagOffPartBodies(p)) {
        // A label's name is the label: dragged off alone it would stand by
        // another wire and read as that net's name.
        diagram::CDSelectable* owner = tag->GetOwner() ? tag->GetOwner()->GetOwner() : nullptr;
        if (owner && owner->GetKind() == diagram::KindLabel)
            return {nullptr, nullptr, owner};
        return {tag, nullptr, nullptr};
    }
    if (node && nodes) {
        // A link end under a part's body is hidden by it: the press is on
        // the part.
        if (diagram::CDPart* part = content.FindPartAt(p))
            return {nullptr, nullptr, part};
        return {nullptr, node, nullptr};
    }
    return {nullptr, nullptr, FindObjectAt(p)};
}

bool CDiagramSelectHandler::ClickSelect(diagram::Point p, bool force)
{
    const SelectHit hit = HitAt(p, true);
    if (hit.tag) {
        if (!m_doc.GetSelectedTags().count(hit.tag)) {
            m_doc.ClearSelection();
            m_doc.GetSelectedTags().insert(hit.tag);
        }
        return true;
    }
    m_doc.GetSelectedTags().clear();
    if (hit.node) {
        m_doc.ClearSelection();
        m_doc.GetCurrentNode() = hit.node;
        return true;
    }
    if (!hit.object) {
        m_doc.ClearSelection();
        return false;
    }
    if (force || !m_doc.GetSelection().count(hit.object))
        SelectOnly(hit.object);
    return true;
}

diagram::CDSelectable* CDiagramSelectHandler::SelectedPartAt(diagram::Point p) const
{
    for (diagram::CDSelectable* object : m_doc.GetSelection())
        if (object->GetKind() == diagram::KindPart && diagram::PointInRect(object->GetBodyRect(), p))
            return object;
    return nullptr;
}

diagram::CDSelectable* CDiagramSelectHandler::PinOwnerOf(const diagram::CDNode& node) const
{
    const bool pin = std::any_of(node.GetEnds().begin(), node.GetEnds().end(),
                                 [](const diagram::IDConnectable* end) { return !SelectIsLink(end); });
    if (!pin)
        return nullptr;
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    for (diagram::CDPart& part : content.GetParts())
        for (const diagram::CDPin& each : part.GetPins())
            if (each.GetNode() == &node)
                return &part;
    for (diagram::CDNodeLabel& label : content.GetLabels())
        if (label.GetLabelPin().GetNode() == &node)
            return &label;
    return nullptr;
}

bool CDiagramSelectHandler::CtrlClickToggle(diagram::Point p)
{
    const SelectHit hit = HitAt(p, false);
    if (hit.tag) {
        ToggleSelectedTag(hit.tag);
        return true;
    }
    m_doc.GetSelectedTags().clear();
    if (!hit.object)
        return false;
    ToggleSelected(hit.object);
    return true;
}

void CDiagramSelectHandler::ToggleSelected(diagram::CDSelectable* object)
{
    diagram::Selection& selection = m_doc.GetSelection();
    if (!selection.erase(object))
        selection.insert(object);
}

void CDiagramSelectHandler::ToggleSelectedTag(diagram::CDTag* tag)
{
    diagram::TagSelection& tags = m_doc.GetSelectedTags();
    if (!tags.erase(tag))
        tags.insert(tag);
}

void CDiagramSelectHandler::SelectOnly(diagram::CDSelectable* object)
{
    m_doc.ClearSelection();
    if (object)
        m_doc.GetSelection().insert(object);
}

void CDiagramSelectHandler::RubberBandSelect(diagram::Point a, diagram::Point b)
{
    const diagram::CDContext& context = m_host.GetContext();
    const diagram::Point p = context.ToLogicalPoint(a, 0);
    const diagram::Point q = context.ToLogicalPoint(b, 0);
    const diagram::Rect band{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    const auto inside = [&band](diagram::Point point) { return diagram::PointInRect(band, point); };
    m_doc.ClearSelection();
    diagram::Selection& selection = m_doc.GetSelection();
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    for (diagram::CDConnector& link : content.GetConnectors())
        if (inside(link.GetPoint(0)) && inside(link.GetPoint(1)))
            selection.insert(&link);
    for (diagram::CDBusEntry& entry : content.GetBusEntries())
        if (inside(entry.GetPoint(0)) && inside(entry.GetPoint(1)))
            selection.insert(&entry);
    for (diagram::CDPart& part : content.GetParts())
        if (part.IsInsideRect(band))
            selection.insert(&part);
    for (diagram::CDNodeLabel& label : content.GetLabels())
        if (inside(label.GetPosition()) && inside(label.GetEndPoint()))
            selection.insert(&label);
    if (!content.GetTextNotes().empty())
        m_host.MeasureWith([&](gdc::CGDC& g) {
            for (diagram::CDTextNote& note : content.GetTextNotes()) {
                const diagram::Rect r = context.ToLogicalRect(note.GetBoundingRect(g, context), 1);
                if (inside({r.left, r.top}) && inside({r.right, r.bottom}))
                    selection.insert(&note);
            }
        });
    for (diagram::CDRectangle& rectangle : content.GetRectangles()) {
        const diagram::Rect r = rectangle.GetRect();
        if (inside({r.left, r.top}) && inside({r.right, r.bottom}))
            selection.insert(&rectangle);
    }
    m_host.InvalidateDiagram();
}

void CDiagramSelectHandler::SelectAll()
{
    m_doc.GetSelectedTags().clear();
    diagram::Selection& selection = m_doc.GetSelection();
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    const auto take = [&selection](auto& list) {
        for (auto& object : list)
            selection.insert(&object);
    };
    take(content.GetConnectors());
    take(content.GetBusEntries());
    take(content.GetParts());
    take(content.GetLabels());
    take(content.GetTextNotes());
    take(content.GetRectangles());
    m_doc.InvalidateViews();
}

bool CDiagramSelectHandler::SelectionMovesFreely() const
{
    CDiagramDoc& doc = m_doc;
    if (doc.GetCurrentNode())
        return false;
    if (!doc.GetSelectedTags().empty())
        return true;
    const diagram::Selection& selection = doc.GetSelection();
    return std::all_of(selection.begin(), selection.end(),
                       [](const diagram::CDSelectable* object) { return object->GetKind() == diagram::KindTextNote; });
}

bool CDiagramSelectHandler::DragMovesFreely() const
{
    if (m_pressCopy)
        return m_pressCopy->GetKind() == diagram::KindTextNote;
    return SelectionMovesFreely();
}

void CDiagramSelectHandler::MoveSelection(diagram::Point target, bool noStretch)
{
    DiagramEditState& state = m_modes.GetState();
    const diagram::Point step{target.x - state.anchorPoint.x, target.y - state.anchorPoint.y};
    if (!state.changed) {
        const bool duplicate = m_pressCtrl || m_host.IsCtrlDown();
        // A drag must leave each pin and label on its net: a junction, a
        // label or a link dropped onto another net would join the two, a
        // link moved off a pin would cut it off. A copy makes pins of its
        // own.
        m_dragNets.clear();
        m_dragCrossed.clear();
        m_dragOffset = {0, 0};
        if (!duplicate) {
            m_dragNets = diagram::PinNets(*m_doc.GetDiagram());
            m_dragCrossed = BodiesCrossedByLinks(*m_doc.GetDiagram());
        }
        // A copy's links may still join the nets of what was there: told of
        // at the drop.
        m_copyNets = duplicate ? diagram::PinNets(*m_doc.GetDiagram()) : std::vector<std::size_t>{};
        state.changed = true;
        m_doc.PushUndoState();
        BeginDrag(duplicate, !noStretch);
    } else if (m_dragDiagram != m_doc.GetDiagram()) {
        // An undo or another edit during the drag replaced the diagram: the
        // records would move objects of another state.
        state.gesture = false;
        return;
    }
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    m_dragOffset = SelectShifted(m_dragOffset, step);
    for (diagram::CDSelectable* object : m_moving)
        object->MoveBy(step);
    for (const LinkStretchRecord& record : m_records) {
        diagram::CDConnector& link = *record.link;
        diagram::Point p0 = link.GetPoint(0);
        diagram::Point p1 = link.GetPoint(1);
        diagram::Point& near = record.end == 0 ? p0 : p1;
        diagram::Point& other = record.end == 0 ? p1 : p0;
        if (record.perpendicularMove) {
            const diagram::Point shift = record.horizontal ? diagram::Point{0, step.y} : diagram::Point{step.x, 0};
            near = SelectShifted(near, shift);
            if (record.farNode)
                content.MoveNodes({record.farNode}, shift);
        }
        if (record.fullMove)
            other = SelectShifted(other, step);
        link.SetPoints(p0, p1);
    }
    content.MoveNodes(m_draggedNodes, step);
    for (diagram::CDTag* tag : m_movingTags)
        tag->SetOffset(SelectShifted(tag->GetOffset(), step));
    m_host.InvalidateDiagram();
}

void CDiagramSelectHandler::BeginDrag(bool duplicate, bool stretch)
{
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    m_dragDiagram = &content;
    content.NameNodes();
    m_modes.GetState().gesture = true;
    diagram::Selection& selection = m_doc.GetSelection();
    m_moving = OrderedSelection(content, selection);
    m_movingTags = OrderedTags(content, m_doc.GetSelectedTags());
    if (duplicate) {
        for (diagram::CDSelectable*& object : m_moving) {
            diagram::CDSelectable* copy = content.Insert(*object);
            selection.erase(object);
            selection.insert(copy);
            object = copy;
        }
        // Two parts of one name write no statement, and the text would lose
        // both: a copy is named anew, as a pasted one is.
        NameClashingCopies(content, selection);
    }
    m_copying = duplicate;
    m_draggedNodes.clear();
    m_draggedSet.clear();
    const auto addNode = [this](diagram::CDNode* node) {
        if (node && m_draggedSet.insert(node).second)
            m_draggedNodes.push_back(node);
    };
    for (diagram::CDSelectable* object : m_moving)
        for (int pin = 0; pin < object->GetPinCount(); ++pin)
            addNode(object->GetPinConnection(pin));
    addNode(m_doc.GetCurrentNode());
    // The node list's order, so that which link of a pair gets the first
    // record is the same on every run.
    const diagram::ObjectList<diagram::CDNode>& nodes = content.GetNodes();
    std::sort(m_draggedNodes.begin(), m_draggedNodes.end(),
              [&nodes](const diagram::CDNode* a, const diagram::CDNode* b) {
                  return nodes.GetSequence(a) < nodes.GetSequence(b);
              });
    m_records.clear();
    m_recordOf.clear();
    m_endBridges.clear();
    // The copies leave the links with the objects copied.
    if (duplicate)
        return;
    if (stretch)
        KeepPinsLeftBehind();
    std::vector<diagram::IDConnectable*> ends;
    for (diagram::CDNode* node : m_draggedNodes) {
        ends.assign(node->GetEnds().begin(), node->GetEnds().end());
        for (diagram::IDConnectable* end : ends) {
            if (!SelectIsLink(end))
                continue;
            diagram::CDConnector* link = SelectLinkOf(end);
            if (selection.count(link))
                continue;
            if (m_draggedSet.count(link->GetNode(0)) && m_draggedSet.count(link->GetNode(1))) {
                selection.insert(link);
                m_moving.push_back(link);
                continue;
            }
            diagram::CDNode* far = link->GetOtherEnd(node);
            // Without stretching a link keeps its far end and follows with
            // the near one: a link's ends are its geometry, so one left
            // where it was would come off the dragged object.
            const LinkStretchDecision decision =
                stretch ? DecideLinkStretch(node, far, link) : LinkStretchDecision{!m_recordOf.count(link), false};
            if (decision.add)
                AddRecord({link, far, SelectIsHorizontal(*link), decision.perpendicularMove, true,
                           SelectEndAt(*link, far)});
        }
    }
}

void CDiagramSelectHandler::KeepPinsLeftBehind()
{
    diagram::ConnectableSet moving;
    for (diagram::CDSelectable* object : m_moving)
        object->CollectConnections(moving);
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    const diagram::Selection& selection = m_doc.GetSelection();
    std::vector<diagram::CDNode*> dragged;
    for (diagram::CDNode* node : m_draggedNodes) {
        // Only links move here, and a pin of what stays ends here too.
        bool stays = false;
        bool movingPin = false;
        for (const diagram::IDConnectable* end : node->GetEnds())
            if (!SelectIsLink(end)) {
                stays = stays || !moving.count(end);
                movingPin = movingPin || moving.count(end);
            }
        if (!stays || movingPin || node == m_doc.GetCurrentNode()) {
            dragged.push_back(node);
            continue;
        }
        // The node stays with the pin, and a new link from it follows each
        // moving link's end, so that the link stretches instead of leaving
        // the pin.
        m_draggedSet.erase(node);
        const diagram::Point at = node->GetPosition();
        std::vector<diagram::IDConnectable*> ends(node->GetEnds().begin(), node->GetEnds().end());
        for (diagram::IDConnectable* end : ends)
            if (end->GetKind() == diagram::KindConnector && selection.count(SelectLinkOf(end))) {
                diagram::CDConnector* bridge = content.AddConnector(at, at, nullptr);
                AddRecord({bridge, nullptr, false, false, true, 0});
                m_endBridges.push_back(bridge);
            }
    }
    m_draggedNodes = std::move(dragged);
}

bool CDiagramSelectHandler::EndBridgeSlanted() const
{
    return std::any_of(m_endBridges.begin(), m_endBridges.end(), [](const diagram::CDConnector* bridge) {
        return !SelectIsHorizontal(*bridge) && !SelectIsVertical(*bridge);
    });
}

void CDiagramSelectHandler::AddRecord(const LinkStretchRecord& record)
{
    m_recordOf.emplace(record.link, m_records.size());
    m_records.push_back(record);
}

LinkStretchDecision CDiagramSelectHandler::DecideLinkStretch(diagram::CDNode* dragged, diagram::CDNode* far,
                                                             diagram::CDConnector* link)
{
    const auto existing = m_recordOf.find(link);
    if (existing != m_recordOf.end()) {
        // Stretched at its far end by another dragged node, the link must
        // still follow this one, or the drag would tear it off.
        LinkStretchRecord& record = m_records[existing->second];
        if (link->GetNode(1 - record.end) == dragged)
            record.fullMove = true;
        return {false, true};
    }
    const bool horizontal = SelectIsHorizontal(*link);
    const bool vertical = SelectIsVertical(*link);
    if (!horizontal && !vertical)
        return {true, false};
    if (dragged == m_doc.GetCurrentNode() || !far)
        return {true, false};
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    std::vector<diagram::IDConnectable*> ends(far->GetEnds().begin(), far->GetEnds().end());
    for (diagram::IDConnectable* end : ends) {
        const bool pin = !SelectIsLink(end);
        const diagram::CDConnector* other = pin ? nullptr : SelectLinkOf(end);
        if (pin || (other != link && ((vertical && !SelectIsHorizontal(*other)) ||
                                      (horizontal && !SelectIsVertical(*other))))) {
            // Bridges the gap between the moved far end and the pin or the
            // link that stays where it is, so that no link turns slanted.
            const diagram::Point at = far->GetPosition();
            diagram::CDConnector* bridge = content.AddConnector(at, at, nullptr);
            AddRecord({bridge, nullptr, horizontal, true, false, 0});
            return {true, true};
        }
    }
    const diagram::Selection& selection = m_doc.GetSelection();
    for (diagram::IDConnectable* end : ends) {
        diagram::CDConnector* other = SelectLinkOf(end);
        if (other == link || m_recordOf.count(other) || selection.count(other))
            continue;
        const bool otherHorizontal = SelectIsHorizontal(*other);
        if (!otherHorizontal && !SelectIsVertical(*other))
            continue;
        if (otherHorizontal != horizontal)
            AddRecord({other, nullptr, horizontal, true, false, SelectEndAt(*other, far)});
    }
    return {true, true};
}

diagram::Rect CDiagramSelectHandler::GetRotationRect(bool rotation) const
{
    const diagram::Selection& selection = m_doc.GetSelection();
    if (selection.empty())
        return {0, 0, 10, 10};
    // A part alone turns about its own origin, which lies on the grid as its
    // pins do: every turn keeps them there and four bring it back exactly,
    // however its body lies about that origin.
    if (selection.size() == 1 && (*selection.begin())->GetKind() == diagram::KindPart) {
        const diagram::Point at = static_cast<const diagram::CDPart*>(*selection.begin())->GetPosition();
        return {at.x - 100, at.y - 100, at.x + 100, at.y + 100};
    }
    bool first = true;
    diagram::Rect r;
    for (const diagram::CDSelectable* object : selection) {
        const diagram::Rect body = object->GetBodyRect();
        r = first ? body : diagram::UnionRect(r, body);
        first = false;
    }
    // Bodies need not lie on the grid (a capacitor's plates do not); their
    // pins do, and stay there only about a centre taken from the grid.
    return diagram::GridTransformRect(r, 100, rotation);
}

template <class Transform>
void CDiagramSelectHandler::TransformSelection(bool rotation, Transform transform)
{
    // Turning the selection under a drag would leave the drag's records on
    // a state that the new one replaces; a read-only diagram stays as it is.
    if (m_modes.GetState().gesture || m_doc.GetSelection().empty() || m_doc.IsReadOnly())
        return;
    const std::vector<std::size_t> nets = diagram::PinNets(*m_doc.GetDiagram());
    const std::vector<bool> crossed = BodiesCrossedByLinks(*m_doc.GetDiagram());
    const diagram::Rect r = GetRotationRect(rotation);
    PlaceAndRoute([&](diagram::CDSelectable& object) { transform(object, r); });
    KeepNetsOrTakeBack(nets, crossed, rotation ? "turned" : "mirrored");
    m_doc.InvalidateViews();
}

template <class Transform>
void CDiagramSelectHandler::PlaceAndRoute(Transform transform)
{
    m_doc.PushUndoState();
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    diagram::Selection& selection = m_doc.GetSelection();
    std::vector<diagram::CDSelectable*> turned = OrderedSelection(content, selection);
    // The nodes at the pins, where they were: what ends there follows.
    std::vector<std::pair<diagram::CDSelectable*, int>> pins;
    std::vector<diagram::CDNode*> pinNodes;
    std::unordered_set<const diagram::CDNode*> pinNodeSet;
    for (diagram::CDSelectable* object : turned)
        for (int pin = 0; pin < object->GetPinCount(); ++pin)
            if (diagram::CDNode* node = object->GetPinConnection(pin)) {
                pins.emplace_back(object, pin);
                pinNodes.push_back(node);
                pinNodeSet.insert(node);
            }
    // A link between two turned pins turns with them.
    for (diagram::CDNode* node : pinNodes)
        for (diagram::IDConnectable* end : node->GetEnds())
            if (SelectIsLink(end)) {
                diagram::CDConnector* link = SelectLinkOf(end);
                if (!selection.count(link) && pinNodeSet.count(link->GetNode(0)) &&
                    pinNodeSet.count(link->GetNode(1))) {
                    selection.insert(link);
                    turned.push_back(link);
                }
            }
    for (diagram::CDSelectable* object : turned)
        transform(*object);
    JoinMovedPins(pins, pinNodes, turned);
    RebuildConnectivity();
}

void CDiagramSelectHandler::ForgetDrag()
{
    m_dragNets.clear();
    m_dragCrossed.clear();
    m_endBridges.clear();
    m_slantedBridge = false;
    m_copyNets.clear();
    m_copying = false;
}

void CDiagramSelectHandler::EndDragOnItsNets()
{
    if (m_dragNets.empty())
        return;
    const std::vector<std::size_t> nets = std::move(m_dragNets);
    const std::vector<bool> crossed = std::move(m_dragCrossed);
    m_dragNets.clear();
    m_dragCrossed.clear();
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    // A link that stretched from a pin by a slanted one is routed anew too.
    if (!std::exchange(m_slantedBridge, false) && diagram::PinNets(content) == nets &&
        !NewlyCrossedBody(content, crossed))
        return;
    // A junction dragged alone has nothing to route to: it goes back.
    if (m_doc.GetSelection().empty()) {
        KeepNetsOrTakeBack(nets, crossed, "moved");
        return;
    }
    // Stretched, the links put a pin on another net or ran through a body:
    // the selection is moved from where it was instead, and what ended at
    // its pins reaches them by paths of their own, as after a turn.
    m_doc.DropLastEdit();
    const diagram::Point offset = m_dragOffset;
    PlaceAndRoute([offset](diagram::CDSelectable& object) { object.MoveBy(offset); });
    KeepNetsOrTakeBack(nets, crossed, "moved");
}

void CDiagramSelectHandler::TellCopiesDropped()
{
    const std::vector<std::size_t> before = std::move(m_copyNets);
    m_copyNets.clear();
    if (!std::exchange(m_copying, false))
        return;
    // Dropped where they are, the copies get the word a placed part gets;
    // the parts that were there and that a copied link runs through or
    // joins to another net are named with them. The connectivity has been
    // rebuilt: the selection holds the copies, links split or merged
    // included.
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    const diagram::Selection& selection = m_doc.GetSelection();
    std::vector<const diagram::CDPart*> copies;
    for (const diagram::CDSelectable* object : OrderedSelection(content, selection))
        if (object->GetKind() == diagram::KindPart)
            copies.push_back(static_cast<const diagram::CDPart*>(object));
    std::vector<const diagram::CDConnector*> links;
    for (const diagram::CDConnector& link : content.GetConnectors())
        if (selection.count(const_cast<diagram::CDConnector*>(&link)))
            links.push_back(&link);
    std::vector<const diagram::CDSelectable*> joined;
    const std::vector<std::size_t> after = diagram::PinNets(content, &selection);
    if (after.size() == before.size() && after != before) {
        std::size_t place = 0;
        const auto look = [&](const diagram::CDSelectable& object, std::size_t pins) {
            if (selection.count(const_cast<diagram::CDSelectable*>(&object)))
                return;
            bool moved = false;
            for (std::size_t pin = 0; pin < pins; ++pin, ++place)
                moved = moved || after[place] != before[place];
            if (moved)
                joined.push_back(&object);
        };
        for (const diagram::CDPart& part : content.GetParts())
            look(part, part.GetPins().size());
        for (const diagram::CDNodeLabel& label : content.GetLabels())
            look(label, 1);
    }
    if (const std::string warning = DroppedPartsWarning(content, copies, "copy", links, joined); !warning.empty())
        utils::ShowMessage(warning, utils::MessageStyle::IconWarning);
}

const diagram::CDPart* CDiagramSelectHandler::NewlyCrossedBody(const diagram::CDDiagram& content,
                                                               const std::vector<bool>& before)
{
    const std::vector<bool> after = BodiesCrossedByLinks(content);
    std::size_t index = 0;
    for (const diagram::CDPart& part : content.GetParts()) {
        if (index < after.size() && after[index] && !(index < before.size() && before[index]))
            return &part;
        ++index;
    }
    return nullptr;
}

bool CDiagramSelectHandler::KeepNetsOrTakeBack(const std::vector<std::size_t>& before,
                                               const std::vector<bool>& crossedBefore, const char* edit)
{
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    const std::vector<std::size_t> after = diagram::PinNets(content);
    std::string why;
    if (after != before) {
        std::size_t place = 0;
        while (place < after.size() && place < before.size() && after[place] == before[place])
            ++place;
        const std::string pin = SelectPinName(content, place);
        why = (pin.empty() ? std::string("its pins") : pin) + " would be joined to another net or cut off from its own";
    } else if (const diagram::CDPart* part = NewlyCrossedBody(content, crossedBefore)) {
        // Parts keep their list places through an edit: the place names the
        // part that was crossed only now.
        why = "a link would run through the body of " +
              (part->GetName().empty() ? "a " + part->GetSymbol().GetName() : part->GetName());
    } else {
        return true;
    }
    m_doc.DropLastEdit();
    utils::ShowMessage(std::string("The selection was not ") + edit + ": there " + why + ". Make room for it first.",
                       utils::MessageStyle::IconWarning);
    return false;
}

void CDiagramSelectHandler::JoinMovedPins(const std::vector<std::pair<diagram::CDSelectable*, int>>& pins,
                                          const std::vector<diagram::CDNode*>& nodes,
                                          const std::vector<diagram::CDSelectable*>& turned)
{
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    const std::unordered_set<const diagram::CDSelectable*> turnedSet(turned.begin(), turned.end());
    std::unordered_set<const diagram::IDConnectable*> turnedPins;
    for (const auto& [object, pin] : pins)
        turnedPins.insert(object->GetPin(pin));
    // The one link at a node besides the turned objects when nothing else
    // ends there, else null.
    const auto onlyLink = [&](const diagram::CDNode* node) -> diagram::CDConnector* {
        diagram::CDConnector* only = nullptr;
        for (diagram::IDConnectable* end : node->GetEnds()) {
            if (turnedPins.count(end))
                continue;
            if (!SelectIsLink(end) || only || turnedSet.count(SelectLinkOf(end)))
                return nullptr;
            only = SelectLinkOf(end);
        }
        return only;
    };
    // Paths keep off where the turned parts' pins would go on a next turn.
    std::vector<diagram::Point> keepOff;
    for (const diagram::CDSelectable* object : turned)
        if (object->GetKind() == diagram::KindPart) {
            const std::vector<diagram::Point> places =
                PinPlacesOfEveryTurn(*static_cast<const diagram::CDPart*>(object));
            keepOff.insert(keepOff.end(), places.begin(), places.end());
        }
    // First what each moved pin is to reach: the wire that led only to its
    // old place, up to where it meets more than that wire, goes, and the
    // pin reaches the net from there. Earlier paths of turns before are
    // such wires, so turns do not pile path on path.
    struct Reach {
        diagram::Point from;
        diagram::Point to;
    };
    std::vector<Reach> reaches;
    std::vector<diagram::CDConnector*> doomed;
    std::unordered_set<const diagram::CDConnector*> doomedSet;
    std::unordered_set<const diagram::CDNode*> joined;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        diagram::CDNode* node = nodes[i];
        const diagram::Point is = pins[i].first->GetPinPosition(pins[i].second);
        if (is == node->GetPosition() || !joined.insert(node).second)
            continue;
        const bool alone = std::all_of(node->GetEnds().begin(), node->GetEnds().end(),
                                       [&](const diagram::IDConnectable* end) { return turnedPins.count(end) != 0; });
        if (alone)
            continue;
        std::vector<diagram::CDConnector*> wire;
        std::unordered_set<const diagram::CDNode*> seen{node};
        diagram::CDNode* at = node;
        for (diagram::CDConnector* link = onlyLink(at); link && !doomedSet.count(link);) {
            diagram::CDNode* far = link->GetOtherEnd(at);
            if (!far || !seen.insert(far).second)
                break;
            wire.push_back(link);
            at = far;
            // On through a bend or a straight run of the wire: a node of
            // exactly two links and nothing else.
            diagram::CDConnector* next = nullptr;
            if (at->GetEnds().size() == 2)
                for (diagram::IDConnectable* end : at->GetEnds())
                    if (SelectIsLink(end) && SelectLinkOf(end) != link && !turnedSet.count(SelectLinkOf(end)))
                        next = SelectLinkOf(end);
            link = next;
        }
        // A wire that ends in the open leads nowhere else: it stays on the
        // pin.
        if (!wire.empty() && at->GetEnds().size() == 1) {
            wire.clear();
            at = node;
        }
        for (diagram::CDConnector* link : wire)
            if (doomedSet.insert(link).second)
                doomed.push_back(link);
        reaches.push_back({is, at->GetPosition()});
    }
    for (diagram::CDConnector* link : doomed)
        link->Detach(content, true);
    // Without a way round, the pin is left apart; the check of the nets
    // that follows takes the edit back.
    for (const Reach& reach : reaches) {
        const std::vector<diagram::Point> path = RouteToNet(content, reach.from, reach.to, {}, keepOff);
        for (std::size_t leg = 0; leg + 1 < path.size(); ++leg)
            content.AddConnector(path[leg], path[leg + 1], nullptr);
    }
}

void CDiagramSelectHandler::RotateSelection(CDiagramEditModes& /*modes*/)
{
    TransformSelection(true, [](diagram::CDSelectable& object, const diagram::Rect& r) { object.Rotate(r); });
}

void CDiagramSelectHandler::MirrorSelection(CDiagramEditModes& /*modes*/, bool horizontal)
{
    TransformSelection(
        false, [horizontal](diagram::CDSelectable& object, const diagram::Rect& r) { object.Mirror(r, horizontal); });
}

bool CDiagramSelectHandler::CanDelete() const
{
    return !m_doc.IsReadOnly() && !m_modes.GetState().gesture && !m_doc.GetSelection().empty();
}

void CDiagramSelectHandler::DeleteSelection()
{
    if (!CanDelete())
        return;
    m_doc.PushUndoState();
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    const std::vector<diagram::CDSelectable*> doomed = OrderedSelection(content, m_doc.GetSelection());
    m_doc.ClearSelection();
    for (diagram::CDSelectable* object : doomed)
        object->Detach(content, true);
    RebuildConnectivity();
    m_doc.UpdateAllScrollSizes();
}

}  // namespace vexdesk
