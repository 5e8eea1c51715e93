/*
 * Turns mouse, key and menu events over a diagram view into edits of the document. The current
 * mode picks what a press does, and m_state carries mode, cursor position, gesture and preview
 * from one event to the next. A mode command or BeginPlacePart arms a tool, HandleMove shifts its
 * preview, HandlePress makes the edit and CancelMode leaves the tool. An edit pushes an undo state
 * first, then fetches the diagram, changes it and rebuilds connectivity before the views are
 * redrawn. Work on the selection goes to an optional handler, and the same state decides the
 * tooltip text.
 */
#include "vexdesk/diagram/DiagramEditModes.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "diagram/PartModelText.h"
#include "language/ParseResults.h"
#include "platform/gdc/GDC.h"
#include "platform/gdc/RecordingGDC.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/core/DroppedParts.h"

namespace vexdesk {

namespace {

// The '{}' places are filled in order by FormatPlaceholder or Formatter, so a reworded text must
// keep their number and order. The multilink text ends in a colon because GetNodeTooltipText
// appends the list of links to it.
const utils::StringTableEntry kEditModeStrings[] = {
    {IDS_NEW_TEXT_NOTE, "Note"},
    {IDS_TIP_LINK_START, "Click to start drawing a link or multilink, or double right-click to finish"},
    {IDS_TIP_LINK_NEXT, "Click to fix the link or multilink endpoint, or double right-click to finish"},
    {IDS_TIP_PART_OF_TYPE, "Part of type '{}'"},
    {IDS_TIP_DOUBLECLICK_PROPERTIES, "; doubleclick to change properties"},
    {IDS_TIP_JUNCTION,
     "Position the cursor at a link or multilink crossing and click to place the link junction, or right-click to "
     "finish"},
    {IDS_TIP_LABEL, "Press R to rotate the label and click to place it, or right-click to finish"},
    {IDS_TIP_PART,
     "Press R to rotate, X to mirror horizontaly, or Y to mirror verticaly the part and click to place it, or "
     "right-click to finish"},
    {IDS_TIP_REFERENCE_OF_TYPE, "Reference of type '{}'"},
    {IDS_TIP_NODE_ONE_LINK, "Node '{}' {}"},
    {IDS_TIP_NODE_NO_LINKS, "Node '{}' has no links"},
    {IDS_TIP_NODE_MULTILINK, "Node '{}' is a multilink of {} link(s):"},
    {IDS_TIP_BUS_ENTRY_START,
     "Position the cursor at a multilink and click to place the multilink entry, or right-click to finish"},
    {IDS_TIP_BUS_ENTRY_NEXT,
     "Press left mouse button to fix the multilink entry endpoint, or right mouse button to finish drawing"},
};

// The longest tooltip shown, in bytes.
constexpr std::size_t EditTipLimit = 1024;
// A rectangle placed by a click: half an inch square.
constexpr int EditRectangleSide = 500;
// Device pixels a press may move before the rectangle tool resizes.
constexpr int EditDragThreshold = 5;
// Hit tolerance of the tooltip's tests, in device pixels.
constexpr int EditHitPixels = 3;

struct EditModeCommand {
    unsigned int id;
    DiagramEditMode mode;
};

// ModePart has no row because it needs a symbol first: BeginPlacePart enters it. The resize modes
// are entered by dragging.
constexpr EditModeCommand kEditModeCommands[] = {
    {ID_DIAGRAM_SELECT, ModeSelect},
    {ID_DIAGRAM_PLACE_LINK, ModeLink},
    {ID_DIAGRAM_PLACE_MULTILINK_ENTRY, ModeMultilinkEntry},
    {ID_DIAGRAM_PLACE_JUNCTION, ModeLinkJunction},
    {ID_DIAGRAM_PLACE_NODE_LABEL, ModeNodeLabel},
    {ID_DIAGRAM_PLACE_POLE_LABEL, ModePoleLabel},
    {ID_DIAGRAM_PLACE_TEXT_NOTE, ModeTextNote},
    {ID_DIAGRAM_PLACE_RECTANGLE, ModeRectangle},
};

const EditModeCommand* FindEditModeCommand(unsigned int id)
{
    for (const EditModeCommand& command : kEditModeCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

bool IsEditLinkMode(DiagramEditMode mode) { return mode == ModeLink || mode == ModeMultilinkEntry; }

// The modes in which OnChar turns and mirrors what is about to be placed. A text note has a
// preview too, but no orientation.
bool IsEditPlacingMode(DiagramEditMode mode)
{
    return mode == ModePart || mode == ModeNodeLabel || mode == ModePoleLabel;
}

bool IsEditResizeMode(DiagramEditMode mode)
{
    return mode == ModeResizeRight || mode == ModeResizeBottom || mode == ModeResizeCorner;
}

// Registers the strings itself, so a text can be loaded whether or not a CDiagramEditModes has
// been constructed yet.
std::string EditMessage(unsigned int id)
{
    RegisterDiagramEditModeStrings();
    return utils::LoadStringResource(id);
}

// Cuts at a character boundary so that a long text stays valid UTF-8.
std::string EditTipPrefix(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // Here the text is longer than limit, so text[end] is a valid byte. With "aé" (bytes 61 C3 A9)
    // and a limit of 2, text[2] is a continuation byte, so end steps back to 1, the lead byte C3,
    // and "a" is left.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

}  // namespace

// This default measures on a recording context, so it needs no window. The context dies on return,
// so the callback must not keep a reference to it.
void IDiagramEditHost::MeasureWith(const std::function<void(gdc::CGDC&)>& use) const
{
    gdc::CRecordingGDC g;
    use(g);
}

void RegisterDiagramEditModeStrings()
{
    // Every constructor and every loaded message comes through here; call_once keeps the table
    // from being registered twice, also when threads race.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kEditModeStrings); });
}

CDiagramEditModes::CDiagramEditModes(CDiagramDoc& doc, IDiagramEditHost& host) : m_doc(doc), m_host(host)
{
    RegisterDiagramEditModeStrings();
    // The default finder asks the shared symbol table. Any finder must hand over a reference with
    // its result, since ReleasePlacedSymbol later calls Release on it and nothing here adds one.
    m_findSymbol = [](const std::string& library, const std::string& symbol, const std::string& folder) {
        return GetDiagramSymbols().FindLibrarySymbol(library, symbol, folder);
    };
}

CDiagramEditModes::~CDiagramEditModes() { ReleasePlacedSymbol(); }

void CDiagramEditModes::SetSymbolFinder(SymbolFinder finder) { m_findSymbol = std::move(finder); }

bool CDiagramEditModes::IsModeCommand(unsigned int id) { return FindEditModeCommand(id) != nullptr; }

// Returns false and changes nothing for a command that is not in the table, so the caller can
// offer it elsewhere. Choosing the current mode again still clears the selection and drops an
// unfinished link chain.
bool CDiagramEditModes::OnModeCommand(unsigned int id)
{
    const EditModeCommand* command = FindEditModeCommand(id);
    if (!command)
        return false;
    m_doc.ClearSelection();
    m_host.InvalidateDiagram();
    m_state.mode = command->mode;
    m_state.gesture = false;
    // The last mode's preview would show where the pointer no longer is.
    m_state.previewPosition = NoPreview;
    // A label starts unrotated each time its tool is chosen, but keeps its turn between clicks.
    // BeginPlacePart does the same for parts.
    if (command->mode == ModeNodeLabel || command->mode == ModePoleLabel)
        m_state.placingOrientation = 0;
    return true;
}

EditCommandState CDiagramEditModes::GetModeCommandState(unsigned int id) const
{
    const EditModeCommand* command = FindEditModeCommand(id);
    if (!command)
        return {};
    // The first value allows the command: selecting is possible in a read-only document, the
    // placing tools are not. The second tells whether the command's mode is the current one.
    return {command->mode == ModeSelect || !m_doc.IsReadOnly(), command->mode == m_state.mode};
}

// Runs after each edit here, once the diagram has been changed and before the views are redrawn.
// It has to act on the diagram that is current after PushUndoState, so it fetches it anew.
void CDiagramEditModes::RebuildConnectivity() { m_doc.GetDiagram()->BuildConnectivity(&m_doc.GetSelection()); }

// Does the work of the current tool at a device point, which includes the scroll offset. While the
// host is suspended the cursor point is still updated, but nothing is edited and no handler is
// called.
void CDiagramEditModes::HandlePress(diagram::Point device, bool ctrl)
{
    const diagram::CDContext& context = m_host.GetContext();
    m_state.cursorPoint = context.ToLogicalPoint(device, 100);
    if (m_host.IsSuspended())
        return;
    // Runs in every mode because it also sets or clears m_state.rectangleUnderCursor; the select
    // handler receives the resize mode it returns, or 0.
    const int border = HitTestRectangleBorder(device);
    // Each press opens a new undo step for resizing: the first ResizeRectangle after it sees false
    // and pushes a state.
    m_state.changed = false;
    switch (m_state.mode) {
    case ModeSelect:
        if (m_selectHandler)
            m_selectHandler->OnSelectPress(*this, device, ctrl, border);
        break;
    case ModeLink:
    case ModeMultilinkEntry:
        // The first press of a chain just fixes the start point; each later press adds a segment
        // and begins the next one there.
        if (m_state.gesture)
            FinishLinkSegment();
        else
            BeginLinkChain();
        break;
    case ModeLinkJunction:
        PlaceJunction();
        break;
    case ModePart:
        PlacePart();
        break;
    case ModeNodeLabel:
    case ModePoleLabel:
        PlaceLabel(m_state.mode == ModePoleLabel);
        break;
    case ModeTextNote:
        PlaceTextNote(device);
        break;
    case ModeRectangle:
        PlaceRectangle(device);
        break;
    // Resizing runs on moves and ends on release, so a press during it does nothing.
    case ModeResizeRight:
    case ModeResizeBottom:
    case ModeResizeCorner:
        break;
    }
}

void CDiagramEditModes::PlaceJunction()
{
    // The undo state is pushed before GetDiagram is called, because pushing can make another
    // object the document's current diagram; ResizeRectangle has to look its rectangle up again
    // for this reason.
    m_doc.PushUndoState();
    m_doc.GetDiagram()->GetOrCreateNode(m_state.cursorPoint, true);
    RebuildConnectivity();
    m_doc.InvalidateViews();
}

void CDiagramEditModes::PlacePart()
{
    // The symbol is missing if BeginPlacePart was called again in this mode and found nothing. A
    // placed symbol is kept after the click, so further clicks place more parts of the same type.
    if (!m_placedSymbol)
        return;
    m_doc.PushUndoState();
    diagram::CDPart part(m_placedSymbol, m_doc.GetPathName());
    part.SetPosition(m_state.cursorPoint);
    part.SetOrientation(m_state.placingOrientation, m_state.placingMirror);
    part.ResetTagPositions();
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    // Insert returns the object inside the diagram, not the local part, and the warning below has
    // to be told about that one.
    auto* placed = static_cast<diagram::CDPart*>(content.Insert(part));
    // Named at once as its text will name it (R1, R2, ...), not "R??" until
    // its dialog or the text numbers it.
    content.NumberPlaceholderNames();
    RebuildConnectivity();
    m_doc.InvalidateViews();
    // A part dropped over another hides it, and their pins that meet are
    // joined; one dropped across a link is joined to it: never without a word.
    if (const std::string warning = DroppedPartsWarning(content, {placed}, "placing"); !warning.empty())
        utils::ShowMessage(warning, utils::MessageStyle::IconWarning);
}

void CDiagramEditModes::PlaceLabel(bool port)
{
    m_doc.PushUndoState();
    const diagram::CDNodeLabel label(port, m_state.cursorPoint, m_state.placingOrientation);
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    diagram::CDSelectable* placed = content.Insert(label);
    // The label comes with the name its text would give it, the smallest
    // number no part or label bears, rather than "??" until it is renamed:
    // what it shows is then what the text, the analysis lists and the
    // results call its node.
    if (placed) {
        // One pass over the names: n objects leave a number of 1 to n + 1 free.
        const std::size_t count = content.GetParts().size() + content.GetLabels().size();
        std::vector<char> taken(count + 2, 0);
        const auto mark = [&taken](const std::string& name) {
            // Counts plain decimal numbers without a leading zero, so "R1", "0" and "01" reserve
            // nothing. Nineteen digits are the most that surely fit in 64 bits, so strtoull cannot
            // overflow.
            if (name.empty() || name.size() > 19 || name.front() == '0' ||
                !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return;
            const unsigned long long number = std::strtoull(name.c_str(), nullptr, 10);
            // A larger number cannot be the smallest free one, so it is ignored rather than
            // written past the end of the vector.
            if (number < taken.size())
                taken[number] = 1;
        };
        for (const diagram::CDPart& part : content.GetParts())
            mark(part.GetName());
        for (const diagram::CDNodeLabel& other : content.GetLabels())
            mark(other.GetName());
        std::size_t n = 1;
        // Needs no bounds check: count names can mark at most count of the count + 1 candidates,
        // so an unmarked one is always reached.
        while (taken[n])
            ++n;
        placed->SetName(std::to_string(n));
    }
    RebuildConnectivity();
    m_doc.InvalidateViews();
}

void CDiagramEditModes::PlaceTextNote(diagram::Point device)
{
    diagram::CDTextNote note(EditMessage(IDS_NEW_TEXT_NOTE));
    // Computed anew from the device point because HandlePress stored the cursor with a step of
    // 100, while notes use 20. HandleMove uses 20 for the preview too, so the note lands where it
    // was shown.
    note.GetTextTag().SetOffset(m_host.GetContext().ToLogicalPoint(device, 20));
    m_doc.PushUndoState();
    m_doc.GetDiagram()->Insert(note);
    // The undo copy's nodes have lost their names and links and the diagram
    // its markers: only connectivity gives them back.
    RebuildConnectivity();
    m_doc.InvalidateViews();
}

// Places the rectangle at its default size on the press and arms a drag: if the pointer then moves
// far enough with the button down, HandleMove switches to ModeResizeCorner.
void CDiagramEditModes::PlaceRectangle(diagram::Point device)
{
    const diagram::Point p = m_host.GetContext().ToLogicalPoint(device, 100);
    const diagram::CDRectangle rectangle(
        {p.x, p.y, diagram::ShiftCoordinate(p.x, EditRectangleSide), diagram::ShiftCoordinate(p.y, EditRectangleSide)},
        true);
    m_doc.PushUndoState();
    m_doc.GetDiagram()->Insert(rectangle);
    RebuildConnectivity();
    m_doc.InvalidateViews();
    // Here the anchor holds device pixels, whereas the link, part, label and note tools keep a
    // logical point in it. HandleMove compares it with the raw device position in this mode.
    m_state.anchorPoint = device;
    m_state.gesture = true;
}

void CDiagramEditModes::BeginLinkChain()
{
    m_state.startPoint = m_state.anchorPoint = m_state.cursorPoint;
    m_state.gesture = true;
}

// Adds the segment from the start point to the cursor as its own undo step. Clicks at A, B and C
// give the links A-B and B-C, and undoing once takes back B-C alone.
void CDiagramEditModes::FinishLinkSegment()
{
    m_doc.PushUndoState();
    diagram::CDDiagram& content = *m_doc.GetDiagram();
    if (m_state.mode == ModeMultilinkEntry)
        content.AddBusEntry(m_state.startPoint, m_state.cursorPoint, &m_doc.GetSelection());
    else
        content.AddConnector(m_state.startPoint, m_state.cursorPoint, &m_doc.GetSelection());
    RebuildConnectivity();
    m_doc.UpdateAllScrollSizes();
    m_doc.InvalidateViews();
    // The end of this segment is the start of the next; gesture stays true until the chain is
    // ended.
    m_state.startPoint = m_state.anchorPoint = m_state.cursorPoint;
}

void CDiagramEditModes::EndLinkChain()
{
    m_doc.ClearSelection();
    m_host.InvalidateDiagram();
    m_state.gesture = false;
}

void CDiagramEditModes::EndGesture()
{
    // The mode must still be the old one here, so callers that change it call EndGesture first.
    if (IsEditLinkMode(m_state.mode) && m_state.gesture)
        EndLinkChain();
    m_state.gesture = false;
}

// Follows the pointer for the current mode. The tools with a preview redraw it when the converted
// logical point changes, not for every pixel.
void CDiagramEditModes::HandleMove(diagram::Point device, bool noStretch)
{
    // A move event can arrive without any movement; the tooltip stays up as long as the pointer is
    // where GetTooltipAtCursor recorded it.
    if (device != m_state.tooltipPosition)
        m_host.HideTooltip();
    const diagram::CDContext& context = m_host.GetContext();
    m_state.cursorPoint = context.ToLogicalPoint(device, m_state.mode == ModeTextNote ? 20 : 100);
    m_host.SetCursorShape(EditCursor::Arrow);
    switch (m_state.mode) {
    case ModeSelect:
        if (m_selectHandler)
            m_selectHandler->OnSelectMove(*this, device, noStretch);
        break;
    case ModeLink:
    case ModeMultilinkEntry:
        if (m_state.gesture && m_state.cursorPoint != m_state.anchorPoint) {
            m_state.previewPosition = m_state.anchorPoint = m_state.cursorPoint;
            m_host.InvalidatePreview();
        }
        break;
    case ModePart:
        if (m_placedSymbol && m_state.cursorPoint != m_state.anchorPoint) {
            // The keys that turn, mirror or cancel the part come through this view, so it takes
            // the focus once the pointer moves over it with a symbol to place.
            m_host.TakeFocus();
            m_state.previewPosition = m_state.anchorPoint = m_state.cursorPoint;
            m_host.InvalidatePreview();
        }
        break;
    case ModeNodeLabel:
    case ModePoleLabel:
    case ModeTextNote:
        if (m_state.cursorPoint != m_state.anchorPoint) {
            m_state.previewPosition = m_state.anchorPoint = m_state.cursorPoint;
            m_host.InvalidatePreview();
        }
        break;
    case ModeRectangle:
        // From a press at x = 100, a move to 105 keeps the default size and one to 106 starts
        // resizing, so a shaky click does not distort the new rectangle.
        if (m_state.gesture && (std::abs(device.x - m_state.anchorPoint.x) > EditDragThreshold ||
                                std::abs(device.y - m_state.anchorPoint.y) > EditDragThreshold)) {
            m_state.gesture = false;
            diagram::CDDiagram& content = *m_doc.GetDiagram();
            // The rectangle just inserted is taken to be the last in the list. It must be set here
            // because the press tested for a border before the rectangle existed. Sizing itself
            // begins with the next move.
            m_state.rectangleUnderCursor = content.GetRectangles().empty() ? nullptr : &content.GetRectangles().back();
            m_state.mode = ModeResizeCorner;
        }
        break;
    case ModeResizeRight:
    case ModeResizeBottom:
    case ModeResizeCorner:
        ResizeRectangle(device);
        break;
    case ModeLinkJunction:
        break;
    }
}

// Ends a drag. A rectangle click without a drag leaves the tool armed for another one, while a
// finished resize returns to selecting. The other tools do their work on the press and ignore the
// release.
void CDiagramEditModes::HandleRelease(diagram::Point device, bool ctrl)
{
    switch (m_state.mode) {
    case ModeSelect:
        if (m_selectHandler)
            m_selectHandler->OnSelectRelease(*this, device, ctrl);
        break;
    case ModeRectangle:
        m_state.gesture = false;
        break;
    case ModeResizeRight:
    case ModeResizeBottom:
    case ModeResizeCorner:
        m_state.mode = ModeSelect;
        break;
    default:
        break;
    }
}

void CDiagramEditModes::HandleDoubleClick(diagram::Point device)
{
    if (m_selectHandler && !m_host.IsSuspended())
        m_selectHandler->OnDoubleClick(*this, device);
}

void CDiagramEditModes::HandleRightPress()
{
    // Noted before CancelMode, which may already have changed the mode to ModeSelect.
    if (m_state.mode != ModeSelect)
        m_state.rightClick = true;
    CancelMode();
}

// Reading the flag clears it, so one right press is reported at most once.
bool CDiagramEditModes::ConsumeRightClick()
{
    const bool was = m_state.rightClick;
    m_state.rightClick = false;
    return was;
}

// Steps back one level. With a link chain in progress the first call ends the chain and keeps the
// tool, and a second call returns to ModeSelect. In ModeSelect and the resize modes just the
// preview position is cleared.
void CDiagramEditModes::CancelMode()
{
    m_state.previewPosition = NoPreview;
    switch (m_state.mode) {
    case ModeLink:
    case ModeMultilinkEntry:
        if (m_state.gesture) {
            EndLinkChain();
            return;
        }
        break;
    case ModeLinkJunction:
        break;
    case ModePart:
    case ModeNodeLabel:
    case ModePoleLabel:
    case ModeTextNote:
    case ModeRectangle:
        m_host.InvalidatePreview();
        break;
    default:
        return;
    }
    // A rectangle still armed for sizing would arm a drag in ModeSelect.
    m_state.gesture = false;
    m_state.mode = ModeSelect;
}

// Unlike CancelMode this leaves any mode at once, including a link tool in mid-chain and a resize.
// The handler is told first if it may have a selection drag open.
void CDiagramEditModes::OnDeactivate()
{
    if (m_state.mode == ModeSelect && m_selectHandler)
        m_selectHandler->OnSelectCancel(*this);
    EndGesture();
    m_state.previewPosition = NoPreview;
    m_state.mode = ModeSelect;
}

void CDiagramEditModes::OnChar(char32_t character)
{
    // Selection and placing exclude each other, since a selection counts in ModeSelect alone. A
    // key therefore acts either on selected objects or on the preview.
    const bool selection = m_state.mode == ModeSelect && !m_doc.GetSelection().empty();
    const bool placing = IsEditPlacingMode(m_state.mode);
    int& orientation = m_state.placingOrientation;
    switch (character) {
    case U'R':
    case U'r':
        if (selection && m_selectHandler) {
            m_selectHandler->RotateSelection(*this);
        } else if (placing) {
            // Orientation counts quarter turns from 0 to 3, so R at 3 goes back to 0.
            orientation = (orientation + 1) % 4;
            m_host.InvalidatePreview();
        }
        break;
    case U'X':
    case U'x':
    case U'Y':
    case U'y': {
        const bool horizontal = character == U'X' || character == U'x';
        if (selection && m_selectHandler) {
            m_selectHandler->MirrorSelection(*this, horizontal);
        } else if (placing) {
            // The flag stands for one mirror axis; the other is reached with a half turn added. At
            // orientation 0, X just toggles the flag, while Y also gives orientation 2. At
            // orientation 1 it is X that adds the half turn, giving 3, and Y does not.
            m_state.placingMirror = !m_state.placingMirror;
            // Mirroring across the other axis is a half turn of the mirror image.
            if ((orientation % 2 == 1) == horizontal)
                orientation = (orientation + 2) % 4;
            m_host.InvalidatePreview();
        }
        break;
    }
    default:
        break;
    }
}

// Device points in this class include the scroll offset: client (10, 20) in a view scrolled by
// (300, 0) is (310, 20). HandlePress, HandleMove and the hit tests expect this form.
diagram::Point CDiagramEditModes::CursorDevicePoint() const
{
    const diagram::Point client = m_host.GetCursorClientPoint();
    const diagram::Point scroll = m_host.GetScrollPosition();
    return {client.x + scroll.x, client.y + scroll.y};
}

diagram::Rect CDiagramEditModes::VisibleArea() const
{
    const diagram::Point scroll = m_host.GetScrollPosition();
    const diagram::Size client = m_host.GetClientSize();
    return {scroll.x, scroll.y, scroll.x + client.cx, scroll.y + client.cy};
}

// Lets the keyboard stand in for the mouse. Enter is a whole double-click, while Space is the
// button itself, pressed here and released in OnKeyUp, so holding Space and using the arrow keys
// drags. Auto-repeat is ignored for both, or a held key would place object after object.
void CDiagramEditModes::OnKeyDown(EditKey key, bool ctrl, bool shift, bool autoRepeat)
{
    switch (key) {
    case EditKey::Enter:
        if (!autoRepeat && m_host.IsCursorInClient()) {
            const diagram::Point p = CursorDevicePoint();
            HandlePress(p, ctrl);
            HandleRelease(p, ctrl);
            HandleDoubleClick(p);
        }
        break;
    case EditKey::Escape:
        CancelMode();
        break;
    case EditKey::Space:
        if (!autoRepeat && m_host.IsCursorInClient())
            HandlePress(CursorDevicePoint(), ctrl);
        break;
    case EditKey::Left:
        MoveCursorByKey(-1, 0, shift);
        break;
    case EditKey::Up:
        MoveCursorByKey(0, -1, shift);
        break;
    case EditKey::Right:
        MoveCursorByKey(1, 0, shift);
        break;
    case EditKey::Down:
        MoveCursorByKey(0, 1, shift);
        break;
    case EditKey::Other:
        break;
    }
}

void CDiagramEditModes::OnKeyUp(EditKey key, bool ctrl, bool autoRepeat)
{
    if (key == EditKey::Space && !autoRepeat && m_host.IsCursorInClient())
        HandleRelease(CursorDevicePoint(), ctrl);
}

// Moves the pointer one step of 100 logical units and passes the new position to HandleMove, as if
// the mouse had moved.
void CDiagramEditModes::MoveCursorByKey(int dx, int dy, bool noStretch)
{
    const diagram::CDContext& context = m_host.GetContext();
    const diagram::Rect visible = VisibleArea();
    diagram::Point p = CursorDevicePoint();
    // A pointer outside the view starts from its nearest edge. The inner max keeps the upper bound
    // from falling below the lower one in an empty view, which std::clamp does not allow.
    p.x = std::clamp(p.x, visible.left, std::max(visible.left, visible.right - 1));
    p.y = std::clamp(p.y, visible.top, std::max(visible.top, visible.bottom - 1));
    diagram::Point target = context.ToLogicalPoint(p, 100);
    target.x = diagram::ShiftCoordinate(target.x, dx * 100);
    target.y = diagram::ShiftCoordinate(target.y, dy * 100);
    const diagram::Size total = context.ToLogicalSize(m_host.GetTotalScrollSize(), 1);
    // A step that would leave the scrollable area is dropped, and the pointer stays put.
    if (!diagram::PointInRect({0, 0, total.cx, total.cy}, target))
        return;
    const diagram::Point q = context.ToDevicePoint(target);
    // Scrolls by 500 logical units, five key steps, so that the view does not scroll again on
    // every key press.
    if (!diagram::PointInRect(visible, q)) {
        const int step = context.ToDeviceLength(500);
        m_host.ScrollBy(dx * step, dy * step);
    }
    HandleMove(q, noStretch);
    // Read again because ScrollBy may have changed it. The point q includes the scroll offset and
    // so stays valid across the scroll; only its client position differs.
    const diagram::Point scroll = m_host.GetScrollPosition();
    m_host.SetCursorClientPoint({q.x - scroll.x, q.y - scroll.y});
}

void CDiagramEditModes::DrawPreview(gdc::CGDC& g, const diagram::CDContext& context) const
{
    // NoPreview marks that the pointer has not moved since the tool was chosen or cancelled, so
    // there is no position to draw at.
    if (m_state.previewPosition == NoPreview)
        return;
    switch (m_state.mode) {
    case ModeLink:
    case ModeMultilinkEntry:
        DrawLinkPreview(g, context);
        break;
    case ModePart:
        DrawSymbolPreview(g, context);
        break;
    case ModeNodeLabel:
    case ModePoleLabel:
        DrawLabelPreview(g, context);
        break;
    case ModeTextNote:
        DrawNotePreview(g, context);
        break;
    default:
        break;
    }
}

void CDiagramEditModes::DrawLinkPreview(gdc::CGDC& g, const diagram::CDContext& context) const
{
    // Only while a chain is drawn: the start point of an ended chain is stale.
    if (!m_state.gesture)
        return;
    const gdc::Pen old = g.SelectPen(gdc::Pen{gdc::PenStyle::Solid, 1, gdc::Rgb(0, 0, 0)});
    g.MoveToPoint(context.ToDevicePoint(m_state.startPoint));
    g.LineToPoint(context.ToDevicePoint(m_state.previewPosition));
    g.SelectPen(old);
}

void CDiagramEditModes::DrawSymbolPreview(gdc::CGDC& g, const diagram::CDContext& context) const
{
    if (m_placedSymbol)
        m_placedSymbol->Draw(g, context, m_state.previewPosition, m_state.placingOrientation, m_state.placingMirror,
                             false);
}

void CDiagramEditModes::DrawLabelPreview(gdc::CGDC& g, const diagram::CDContext& context) const
{
    // Built with the same kind, position and orientation that PlaceLabel uses, so the preview
    // shows what a click will insert. It never enters the diagram.
    const diagram::CDNodeLabel label(m_state.mode == ModePoleLabel, m_state.previewPosition,
                                     m_state.placingOrientation);
    label.Draw(g, context, false, nullptr);
}

void CDiagramEditModes::DrawNotePreview(gdc::CGDC& g, const diagram::CDContext& context) const
{
    const diagram::Point p = context.ToDevicePoint(m_state.previewPosition);
    g.TextOut(p.x, p.y, "note");
}

// A placing tool explains its own use; in the remaining modes the tip describes the object under
// the pointer.
std::string CDiagramEditModes::GetTooltipText(diagram::Point device)
{
    switch (m_state.mode) {
    case ModeLink:
        return EditMessage(m_state.gesture ? IDS_TIP_LINK_NEXT : IDS_TIP_LINK_START);
    case ModeMultilinkEntry:
        return EditMessage(m_state.gesture ? IDS_TIP_BUS_ENTRY_NEXT : IDS_TIP_BUS_ENTRY_START);
    case ModeLinkJunction:
        return EditMessage(IDS_TIP_JUNCTION);
    case ModePart:
        return EditMessage(IDS_TIP_PART);
    case ModeNodeLabel:
    case ModePoleLabel:
        return EditMessage(IDS_TIP_LABEL);
    default:
        return DescribeObjectAt(device);
    }
}

std::string CDiagramEditModes::GetTooltipAtCursor()
{
    const diagram::Point device = CursorDevicePoint();
    // Stored even if no text results, since HandleMove compares later moves with it.
    m_state.tooltipPosition = device;
    if (!diagram::PointInRect(VisibleArea(), device))
        return {};
    return EditTipPrefix(GetTooltipText(device), EditTipLimit);
}

// The first hit wins, in the order marker, part, link, multilink entry, label, pin, free node. A
// marker's message thus hides the part beneath it, and a pin is described only where no part is
// found. Returns an empty text if nothing is hit.
std::string CDiagramEditModes::DescribeObjectAt(diagram::Point device) const
{
    const diagram::CDContext& context = m_host.GetContext();
    const diagram::Point p = context.ToLogicalPoint(device, 1);
    const int d = context.ToLogicalLength(EditHitPixels, 0);
    const diagram::CDDiagram& content = *m_doc.GetDiagram();
    for (const diagram::DiagramMarker& marker : content.GetMarkers())
        if (diagram::PointInRect(marker.rect, p))
            return marker.message;
    if (const diagram::CDPart* part = content.FindPartAt(p)) {
        const diagram::CDSymbol& symbol = part->GetSymbol();
        if (part->IsReference()) {
            std::string text = EditMessage(IDS_TIP_REFERENCE_OF_TYPE);
            return utils::FormatPlaceholder(text, symbol.GetName());
        }
        std::string text = EditMessage(IDS_TIP_PART_OF_TYPE);
        // FormatPlaceholder fills the text in place, so its result can be ignored here and the
        // text extended.
        utils::FormatPlaceholder(text, symbol.GetName());
        if (!symbol.GetDescription().empty())
            text += " (" + utils::GetBaseName(symbol.GetLibraryName()) + " - " + symbol.GetDescription() + ")";
        return text + EditMessage(IDS_TIP_DOUBLECLICK_PROPERTIES);
    }
    if (const diagram::CDConnector* link = content.FindConnectorAt(p, d))
        return link->GetNode(0) ? GetNodeTooltipText(*link->GetNode(0)) : std::string();
    // A multilink entry is described by the node at its end 1, a link by the one at its end 0.
    // Either may have no node, which gives an empty tip.
    if (const diagram::CDBusEntry* entry = content.FindBusEntryAt(p, d))
        return entry->GetNode(1) ? GetNodeTooltipText(*entry->GetNode(1)) : std::string();
    if (const diagram::CDNodeLabel* label = content.FindLabelAt(p, d)) {
        const diagram::CDNode* node = label->GetLabelPin().GetNode();
        return node ? GetNodeTooltipText(*node) : std::string();
    }
    int pin = -1;
    if (diagram::CDPart* part = content.FindPinAt(p, d, pin))
        return GetPinTooltipText(*part, pin);
    if (const diagram::CDNode* node = content.FindNodeAt(p, d))
        return GetNodeTooltipText(*node);
    return {};
}

std::string CDiagramEditModes::GetNodeTooltipText(const diagram::CDNode& node) const
{
    const std::vector<diagram::PinAttribute>& records = node.GetLinkRecords();
    std::string text;
    if (records.empty()) {
        text = EditMessage(IDS_TIP_NODE_NO_LINKS);
        utils::FormatPlaceholder(text, node.GetName());
    } else if (records.size() == 1) {
        text = EditMessage(IDS_TIP_NODE_ONE_LINK);
        utils::Formatter(&text).Arg(node.GetName()).Arg(records.front().name);
    } else {
        text = EditMessage(IDS_TIP_NODE_MULTILINK);
        utils::Formatter(&text).Arg(node.GetName()).Arg(records.size());
        // Appends the links as key=name pairs separated by commas, with no comma before the first.
        for (std::size_t i = 0; i < records.size(); ++i)
            text += (i ? ", " : "") + records[i].key + "=" + records[i].name;
    }
    return text;
}

std::string CDiagramEditModes::GetPinTooltipText(diagram::CDPart& part, int pin) const
{
    const std::vector<diagram::CDSymbolPin>& pins = part.GetSymbol().GetPins();
    // Guards PinPoleText, which indexes the pins without a check of its own.
    if (pin < 0 || static_cast<std::size_t>(pin) >= pins.size())
        return {};
    // A pin that nothing else reaches leaves its node to the solver alone.
    const diagram::CDNode* node = part.GetPinConnection(pin);
    // A node with at most one end has just this pin on it. A pin without any node gets no such
    // note, as its connection is then unknown.
    const std::string unconnected =
        node && node->GetEnds().size() <= 1 ? std::string(" - not connected to anything") : std::string();
    return PinPoleText(part, pin, pins) + unconnected;
}

// Names the pole behind a pin. For a submodel the comment comes from the submodel's own pin, found
// through the part's pole order; otherwise the kind of the pin's first attribute is used. The
// caller must pass a pin within range.
std::string CDiagramEditModes::PinPoleText(diagram::CDPart& part, int pin,
                                           const std::vector<diagram::CDSymbolPin>& pins) const
{
    const diagram::CDSymbolPin& symbolPin = pins[static_cast<std::size_t>(pin)];
    if (part.IsSubmodel() && !part.GetSubmodelName().empty()) {
        CSystemInfo* info = diagram::GetSubmodelProvider().GetSubmodelInfo(part.GetSubmodelName(), m_doc.GetPathName());
        if (!info)
            return symbolPin.name;
        // The pole order has one entry per link, pin by pin: this pin's
        // first link is after the links of the pins before it.
        std::size_t link = 0;
        // For pins with 1, 3 and 2 attributes, pin 2 starts at link 4, so order[4] gives its pole.
        for (int i = 0; i < pin; ++i)
            link += pins[static_cast<std::size_t>(i)].attributes.size();
        const std::vector<int>& order = part.GetPoleOrder();
        std::string text = symbolPin.name;
        // The pole order and the submodel's pins are separate data and may disagree, so each index
        // is checked before use. If one does not fit, the tip falls back to the bare pin name.
        if (static_cast<std::size_t>(pin) < info->pins.size() && link < order.size() && order[link] >= 0 &&
            static_cast<std::size_t>(order[link]) < info->pins.size())
            text = "Pole " + symbolPin.name + " ... " + info->pins[static_cast<std::size_t>(order[link])]->comment;
        // The text already holds its own copy of the comment, so the info can be released before
        // returning.
        info->Release();
        return text;
    }
    if (!symbolPin.attributes.empty())
        return "Pole " + symbolPin.name + " ... " + symbolPin.attributes.front().kind;
    return "Pole " + symbolPin.name;
}

// Returns the resize mode for the border under the point, or 0. The 0 also covers the left and top
// borders, where a rectangle is found and remembered but cannot be resized.
int CDiagramEditModes::HitTestRectangleBorder(diagram::Point device)
{
    const diagram::CDContext& context = m_host.GetContext();
    const diagram::Point p = context.ToLogicalPoint(device, 100);
    diagram::CDRectangle* rectangle = m_doc.GetDiagram()->FindRectangleBorderAt(p, context);
    m_state.rectangleUnderCursor = rectangle;
    if (!rectangle)
        return 0;
    const diagram::Rect body = rectangle->GetBodyRect();
    // With the right edge at 600, x from 598 to 602 counts as near. The corner is tested first
    // because both edges match there.
    const bool nearRight = body.right - 3 < p.x && p.x < body.right + 3;
    const bool nearBottom = body.bottom - 3 < p.y && p.y < body.bottom + 3;
    if (nearRight && nearBottom)
        return ModeResizeCorner;
    if (nearRight)
        return ModeResizeRight;
    if (nearBottom)
        return ModeResizeBottom;
    return 0;
}

// Moves the right edge, the bottom edge or both to the pointer, keeping the top left corner fixed.
// It runs on every move of the drag but pushes a single undo state.
void CDiagramEditModes::ResizeRectangle(diagram::Point device)
{
    const DiagramEditMode mode = m_state.mode;
    if (!IsEditResizeMode(mode))
        return;
    m_host.SetCursorShape(mode == ModeResizeRight    ? EditCursor::SizeWE
                          : mode == ModeResizeBottom ? EditCursor::SizeNS
                                                     : EditCursor::SizeNWSE);
    diagram::CDDiagram* content = m_doc.GetDiagram();
    // An undo since the press leaves the remembered rectangle in another state.
    if (!m_state.rectangleUnderCursor || !content->GetRectangles().Contains(m_state.rectangleUnderCursor))
        return;
    if (!m_state.changed) {
        m_state.changed = true;
        m_doc.PushUndoState();
        diagram::CDDiagram* previous = content;
        content = m_doc.GetDiagram();
        // After the push the document's current diagram is another object, so the remembered
        // pointer is translated from the old one. Without this the drag would alter the undo copy.
        // If no match is found the pointer becomes null and later moves stop at the check above.
        m_state.rectangleUnderCursor = content->FindCorrespondingRectangle(*previous, m_state.rectangleUnderCursor);
        if (!m_state.rectangleUnderCursor)
            return;
        RebuildConnectivity();
    }
    const diagram::CDContext& context = m_host.GetContext();
    diagram::Rect r = m_state.rectangleUnderCursor->GetRect();
    // An edge cannot cross its opposite: with left at 300, a pointer at 200 gives right = 300, a
    // width of zero and never a negative one.
    if (mode == ModeResizeRight || mode == ModeResizeCorner)
        r.right = std::max(r.left, context.ToLogicalLength(device.x, 100));
    if (mode == ModeResizeBottom || mode == ModeResizeCorner)
        r.bottom = std::max(r.top, context.ToLogicalLength(device.y, 100));
    m_state.rectangleUnderCursor->SetRect(r);
    m_host.InvalidateDiagram();
}

// Arms the part tool with a symbol, looked up with the document's folder as context. The previous
// symbol is released before the search, so a failed search leaves the mode unchanged but nothing
// to place.
void CDiagramEditModes::BeginPlacePart(const std::string& library, const std::string& symbol)
{
    ReleasePlacedSymbol();
    diagram::CDSymbol* found = m_findSymbol ? m_findSymbol(library, symbol, utils::GetFolder(m_doc.GetPathName()))
                                            : nullptr;
    if (!found)
        return;
    m_placedSymbol = found;
    m_host.InvalidatePreview();
    // Comes before the mode change because EndGesture looks at the old mode to decide whether a
    // link chain must be closed.
    EndGesture();
    m_state.mode = ModePart;
    m_state.placingOrientation = 0;
    m_state.placingMirror = false;
}

void CDiagramEditModes::ReleasePlacedSymbol()
{
    if (m_placedSymbol)
        m_placedSymbol->Release();
    // Cleared so that a second call, such as the one from the destructor, does not release the
    // symbol twice.
    m_placedSymbol = nullptr;
}

}  // namespace vexdesk
