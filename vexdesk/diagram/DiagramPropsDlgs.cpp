#include "vexdesk/diagram/DiagramPropsDlgs.h"

#include "vexdesk/diagram/DiagramView.h"

namespace vexdesk {

bool EditDiagramObjectProperties(CDiagramView&, diagram::CDSelectable*, int) { return false; }
bool EditSelectedDiagramObject(CDiagramView&) { return false; }
bool EditDiagramTagOwner(CDiagramView&, diagram::CDTag*) { return false; }
bool EditDiagramTitle(CDiagramView&) { return false; }
bool EditPartProperties(CDiagramView&, diagram::CDPart*, int) { return false; }
bool EditLabelName(CDiagramView&, diagram::CDNodeLabel*) { return false; }
bool EditBusEntryName(CDiagramView&, diagram::CDBusEntry*) { return false; }
bool EditTextNote(CDiagramView&, diagram::CDTextNote*) { return false; }

}  // namespace vexdesk
