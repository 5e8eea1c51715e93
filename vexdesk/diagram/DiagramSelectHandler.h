#pragma once

// ModeSelect of the diagram window: selecting by click, Ctrl-click and
// rubber band, dragging the selection with the links attached stretching so
// that horizontal and vertical links stay so, copying by a Ctrl drag,
// rotating, mirroring, deleting and Select All. Toolkit-free: the window
// installs it on its drawing modes and paints the rubber band it reports.

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "diagram/Geometry.h"
#include "diagram/Selectable.h"
#include "vexdesk/diagram/DiagramEditModes.h"

namespace diagram {
class CDConnector;
class CDDiagram;
class CDNode;
class CDPart;
}  // namespace diagram

namespace vexdesk {

// How one link (or multilink entry) follows a drag. End e moves by the
// component of each step perpendicular to the link that caused the record
// (dy when that link is horizontal, else dx), and the far node with it; the
// other end moves by the whole step when fullMove is set.
struct LinkStretchRecord {
    diagram::CDConnector* link = nullptr;
    diagram::CDNode* farNode = nullptr;
    bool horizontal = false;
    bool perpendicularMove = false;
    bool fullMove = false;
    int end = 0;
};

struct LinkStretchDecision {
    bool add = false;
    bool perpendicularMove = false;
};

// What a press at a point takes: a tag moved on its own, a junction node or
// an object; all null when nothing is there.
struct SelectHit {
    diagram::CDTag* tag = nullptr;
    diagram::CDNode* node = nullptr;
    diagram::CDSelectable* object = nullptr;
};

// Commands of the selection.
inline constexpr unsigned int ID_DIAGRAM_DELETE = 37000;
inline constexpr unsigned int ID_DIAGRAM_SELECT_ALL = 57642;

class CDiagramSelectHandler : public IDiagramSelectHandler {
public:
    // Installs itself on the modes; removes itself when destroyed.
    explicit CDiagramSelectHandler(CDiagramEditModes& modes);
    ~CDiagramSelectHandler() override;
    CDiagramSelectHandler(const CDiagramSelectHandler&) = delete;
    CDiagramSelectHandler& operator=(const CDiagramSelectHandler&) = delete;

    // IDiagramSelectHandler
    void OnSelectPress(CDiagramEditModes& modes, diagram::Point device, bool ctrl, int borderCode) override;
    void OnSelectMove(CDiagramEditModes& modes, diagram::Point device, bool noStretch) override;
    void OnSelectRelease(CDiagramEditModes& modes, diagram::Point device, bool ctrl) override;
    void OnDoubleClick(CDiagramEditModes& modes, diagram::Point device) override;
    void RotateSelection(CDiagramEditModes& modes) override;
    void MirrorSelection(CDiagramEditModes& modes, bool horizontal) override;
    void OnSelectCancel(CDiagramEditModes& modes) override;

    // Hit tests at a logical point: a selected part's body, a pin's tip, a
    // visible tag (a label's is the label), a junction node (not with
    // nodes false), then links, multilink entries, parts, labels, notes and
    // rectangle borders.
    SelectHit HitAt(diagram::Point p, bool nodes) const;
    // Selects what HitAt finds; false when nothing was hit.
    bool ClickSelect(diagram::Point p, bool force);
    bool CtrlClickToggle(diagram::Point p);
    void ToggleSelected(diagram::CDSelectable* object);
    void ToggleSelectedTag(diagram::CDTag* tag);
    void SelectOnly(diagram::CDSelectable* object);
    // The part whose body, widened by the hit reach, holds the device point.
    diagram::CDPart* PartDrawnAt(diagram::Point device) const;
    // What lies wholly inside the band between the device corners.
    void RubberBandSelect(diagram::Point a, diagram::Point b);
    void SelectAll();
    // Text notes and tags move on the 20 grid, everything else on the 100.
    bool SelectionMovesFreely() const;
    // The same for what a drag from the press moves.
    bool DragMovesFreely() const;

    void BeginDrag(bool duplicate, bool stretch);
    // One drag step to the logical target from the anchor point.
    void MoveSelection(diagram::Point target, bool noStretch);
    LinkStretchDecision DecideLinkStretch(diagram::CDNode* dragged, diagram::CDNode* far, diagram::CDConnector* link);

    // The union of the selection's bodies on the grid, grown for a turn so
    // that a quarter turn about its centre keeps the grid; for a part alone
    // a square about its origin.
    diagram::Rect GetRotationRect(bool rotation = true) const;
    void DeleteSelection();
    // Command 37000: not read-only, no drag armed, something selected.
    bool CanDelete() const;

    // The device corners of the rubber band while it lasts.
    std::optional<diagram::Rect> GetRubberBand() const;
    bool IsDragArmed() const { return m_modes.GetState().gesture; }
    const std::vector<LinkStretchRecord>& GetStretchRecords() const { return m_records; }
    const std::vector<diagram::CDNode*>& GetDraggedNodes() const { return m_draggedNodes; }

private:
    diagram::CDSelectable* FindObjectAt(diagram::Point p) const;
    // The selected part whose body holds the point, or null.
    diagram::CDSelectable* SelectedPartAt(diagram::Point p) const;
    // The part or label with a pin at the node, else null.
    diagram::CDSelectable* PinOwnerOf(const diagram::CDNode& node) const;
    // The visible tag at the point unless a part's body is there.
    diagram::CDTag* FindTagOffPartBodies(diagram::Point p) const;
    void RebuildConnectivity();
    void EndRubberBand();
    void AddRecord(const LinkStretchRecord& record);
    // A dragged node where only links move and a pin of what stays ends:
    // the node stays with the pin, and each moving link is joined to it by
    // a new link that follows the link's end (m_endBridges).
    void KeepPinsLeftBehind();
    // One of those new links is neither horizontal nor vertical.
    bool EndBridgeSlanted() const;
    // After a turn or mirror: what ended at each pin that moved reaches it
    // again by horizontal and vertical links that go round everything else
    // (nodes: where each pin was). The links that led only to a pin's old
    // place go first, so that no other pin lands on them.
    void JoinMovedPins(const std::vector<std::pair<diagram::CDSelectable*, int>>& pins,
                       const std::vector<diagram::CDNode*>& nodes,
                       const std::vector<diagram::CDSelectable*>& turned);
    // After an edit of the parts (the connectivity rebuilt): true when every
    // pin still shares its net with the same pins as before and no link runs
    // through a body it did not cross before (BodiesCrossedByLinks);
    // otherwise the edit is taken back, with nothing left to redo, and the
    // user told.
    bool KeepNetsOrTakeBack(const std::vector<std::size_t>& before, const std::vector<bool>& crossedBefore,
                            const char* edit);
    // The first part that a link runs through now and did not before.
    static const diagram::CDPart* NewlyCrossedBody(const diagram::CDDiagram& content, const std::vector<bool>& before);
    // The selection's objects are replaced by their rotation or mirror image.
    template <class Transform>
    void TransformSelection(bool rotation, Transform transform);
    // With an undo state pushed, every selected object (and each link
    // between two of their pins) is transformed, what ended at their pins
    // is routed to them anew, and the connectivity rebuilt.
    template <class Transform>
    void PlaceAndRoute(Transform transform);
    // At the end of a drag (the connectivity rebuilt): a drag of parts,
    // labels or links that moved a pin onto another net or off its own, or
    // left a link through a body, is made again by moving the selection and
    // routing to its pins (a link's ends are its pins); when that cannot
    // keep the nets and the bodies clear either, it is taken back, as is
    // such a drag of a junction alone.
    void EndDragOnItsNets();
    // A drag ended without its end: nothing of it is kept for the next.
    void ForgetDrag();
    // At the end of a Ctrl drag: the copies that lie on another part's
    // place or across a link are told of, as a placed part is, and so are
    // the parts that a copied link runs through or joins to another net.
    void TellCopiesDropped();

    CDiagramEditModes& m_modes;
    CDiagramDoc& m_doc;
    IDiagramEditHost& m_host;
    bool m_rubberBand = false;
    // Ctrl at the press: a drag from it copies, as one with Ctrl held at its
    // first step does.
    bool m_pressCtrl = false;
    // The object under a Ctrl press that was not selected: a drag from the
    // press copies it alone, as a plain drag moves it; a click toggles it.
    diagram::CDSelectable* m_pressCopy = nullptr;
    const diagram::CDDiagram* m_pressDiagram = nullptr;
    // The drag's objects in list order, its nodes in the node list's order.
    std::vector<diagram::CDSelectable*> m_moving;
    std::vector<diagram::CDNode*> m_draggedNodes;
    std::unordered_set<const diagram::CDNode*> m_draggedSet;
    std::vector<LinkStretchRecord> m_records;
    std::unordered_map<const diagram::CDConnector*, std::size_t> m_recordOf;
    std::vector<diagram::CDTag*> m_movingTags;
    // The diagram the drag works on: an undo meanwhile ends it.
    const diagram::CDDiagram* m_dragDiagram = nullptr;
    // The nets of the pins when a drag began (diagram::PinNets); empty for a
    // copy, which keeps no watch.
    std::vector<std::size_t> m_dragNets;
    // The nets of the pins when a copy began, to name the parts that its
    // links join to another net.
    std::vector<std::size_t> m_copyNets;
    // Which bodies links ran through then (BodiesCrossedByLinks).
    std::vector<bool> m_dragCrossed;
    // The links that join moving links to the pins they leave, while the
    // drag lasts; a slanted one at the drop has the drag routed anew.
    std::vector<diagram::CDConnector*> m_endBridges;
    bool m_slantedBridge = false;
    // The whole offset of the drag so far.
    diagram::Point m_dragOffset;
    // The drag moves copies that it made (m_moving).
    bool m_copying = false;
};

}  // namespace vexdesk
