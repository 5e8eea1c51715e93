#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk {

class CDiagramView;

// The diagram window under the test hook. State field "diagram": the active
// diagram window as one JSON object (null without one): "mode" (the edit
// mode's number), "zoom", "scrollX", "scrollY", "parts" (each with "name",
// "value" and "symbol"), "links" and "multilinkEntries" (each as
// [x1, y1, x2, y2] in logical units), "labels" and "ports" (their names),
// "notes" (their texts), "rectangles" and "nodes" (counts), "selection" (the
// number of selected objects), "currentNode" ([x, y] or null), "markers"
// (their messages), "undoIndex", "undoCount", "modified", "readOnly" and
// "title" (the window's). Verb "diagramscroll <x> <y>" scrolls the active
// diagram window there (kept within its scroll area): "ok", "error no
// diagram window", "error bad arguments".
std::string DiagramStateJson(const CDiagramView* view);
void RegisterDiagramTestVerbs(platform::CTestHook& hook, std::function<CDiagramView*()> activeView);

}  // namespace vexdesk
