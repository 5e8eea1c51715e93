#pragma once

// The property editors of the diagram window: the diagram's title, a part
// (an element or block, or a submodel with its parameter table), the name of
// a node label or port, the link name of a multilink entry and the text of a
// text note. Each runs its dialog modally over the view and, on OK, applies
// the result as one undo step; Cancel changes nothing (placeholder names may
// have been numbered and a submodel part's poles bound before the dialog).
// Nothing is edited on a read-only diagram.

namespace diagram {
class CDBusEntry;
class CDNodeLabel;
class CDPart;
class CDSelectable;
class CDTag;
class CDTextNote;
}  // namespace diagram

namespace vexdesk {

class CDiagramView;

// The dialog page shown first: the name, or the parameter field.
inline constexpr int PartPageName = 0;
inline constexpr int PartPageValue = 1;

// The editor of the object by its kind (part, label or port, multilink
// entry, text note); links and rectangles have none. The object must be the
// only one selected in the document's current state. True when OK changed
// the diagram.
bool EditDiagramObjectProperties(CDiagramView& view, diagram::CDSelectable* object, int page);
// "Edit properties": the editor of the one selected object; nothing unless
// exactly one object is selected.
bool EditSelectedDiagramObject(CDiagramView& view);
// A double click on a tag: its owner becomes the only selected object and
// is edited, a part on its value page when the tag is its value tag.
bool EditDiagramTagOwner(CDiagramView& view, diagram::CDTag* tag);
// "Change Title".
bool EditDiagramTitle(CDiagramView& view);

bool EditPartProperties(CDiagramView& view, diagram::CDPart* part, int page);
bool EditLabelName(CDiagramView& view, diagram::CDNodeLabel* label);
bool EditBusEntryName(CDiagramView& view, diagram::CDBusEntry* entry);
bool EditTextNote(CDiagramView& view, diagram::CDTextNote* note);

}  // namespace vexdesk
