#include "vexdesk/diagram/DiagramEditModes.h"

#include "vexdesk/diagram/DiagramDoc.h"

namespace vexdesk {

void RegisterDiagramEditModeStrings() {}

CDiagramEditModes::CDiagramEditModes(CDiagramDoc& doc, IDiagramEditHost& host) : m_doc(doc), m_host(host) {}

CDiagramEditModes::~CDiagramEditModes() = default;

void CDiagramEditModes::SetSymbolFinder(SymbolFinder finder) { m_findSymbol = std::move(finder); }

bool CDiagramEditModes::IsModeCommand(unsigned int) { return false; }
bool CDiagramEditModes::OnModeCommand(unsigned int) { return false; }
EditCommandState CDiagramEditModes::GetModeCommandState(unsigned int) const { return {}; }
void CDiagramEditModes::HandlePress(diagram::Point, bool) {}
void CDiagramEditModes::HandleRelease(diagram::Point, bool) {}
void CDiagramEditModes::HandleMove(diagram::Point, bool) {}
void CDiagramEditModes::HandleDoubleClick(diagram::Point) {}
void CDiagramEditModes::HandleRightPress() {}
bool CDiagramEditModes::ConsumeRightClick() { return false; }
void CDiagramEditModes::CancelMode() {}
void CDiagramEditModes::OnChar(char32_t) {}
void CDiagramEditModes::OnKeyDown(EditKey, bool, bool) {}
void CDiagramEditModes::OnKeyUp(EditKey, bool) {}
void CDiagramEditModes::OnDeactivate() {}
void CDiagramEditModes::BeginLinkChain() {}
void CDiagramEditModes::FinishLinkSegment() {}
void CDiagramEditModes::EndLinkChain() {}
void CDiagramEditModes::MoveCursorByKey(int, int, bool) {}
void CDiagramEditModes::DrawPreview(gdc::CGDC&, const diagram::CDContext&) const {}
void CDiagramEditModes::DrawLinkPreview(gdc::CGDC&, const diagram::CDContext&) const {}
void CDiagramEditModes::DrawSymbolPreview(gdc::CGDC&, const diagram::CDContext&) const {}
void CDiagramEditModes::DrawLabelPreview(gdc::CGDC&, const diagram::CDContext&) const {}
void CDiagramEditModes::DrawNotePreview(gdc::CGDC&, const diagram::CDContext&) const {}
std::string CDiagramEditModes::GetTooltipText(diagram::Point) { return {}; }
std::string CDiagramEditModes::GetTooltipAtCursor() { return {}; }
std::string CDiagramEditModes::GetNodeTooltipText(const diagram::CDNode&) const { return {}; }
std::string CDiagramEditModes::GetPinTooltipText(const diagram::CDPart&, int) const { return {}; }
int CDiagramEditModes::HitTestRectangleBorder(diagram::Point) { return 0; }
void CDiagramEditModes::ResizeRectangle(diagram::Point) {}
void CDiagramEditModes::BeginPlacePart(const std::string&, const std::string&) {}
void CDiagramEditModes::ReleasePlacedSymbol() {}

}  // namespace vexdesk
