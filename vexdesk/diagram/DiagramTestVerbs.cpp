/*
 * Reports the active diagram window to the test hook as one JSON object and lets a test scroll
 * that window. RegisterDiagramTestVerbs gives the hook two closures, and each asks the activeView
 * callback again on every call, so the window may change or be gone between calls.
 * DiagramStateJson builds the text by appending in a fixed order. Several pieces begin with the
 * bracket that ends the array before them, so moving one alone breaks the JSON. Names and messages
 * go through platform::JsonQuote; numbers are written bare.
 */
#include "vexdesk/diagram/DiagramTestVerbs.h"

#include "diagram/Connectivity.h"
#include "diagram/Diagram.h"
#include "platform/TestHook.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"

#include <cstdio>

namespace vexdesk {

namespace {

std::string DiagramJsonBool(bool value)
{
    return value ? "true" : "false";
}

// Takes a list whose elements offer GetPoint(0) and GetPoint(1), which lets connectors and bus
// entries share it. One segment from (10, 20) to (30, 20) gives [[10,20,30,20]], and an empty list
// gives [].
template <class List>
std::string DiagramSegmentsJson(const List& list)
{
    std::string json = "[";
    bool first = true;
    for (const auto& segment : list) {
        const diagram::Point a = segment.GetPoint(0);
        const diagram::Point b = segment.GetPoint(1);
        json += (first ? "[" : ",[") + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(b.x) +
                "," + std::to_string(b.y) + "]";
        first = false;
    }
    return json + "]";
}

}  // namespace

std::string DiagramStateJson(const CDiagramView* view)
{
    if (!view)
        return "null";
    CDiagramDoc& document = view->GetDiagramDoc();
    const diagram::CDDiagram& sheet = *document.GetDiagram();
    const QPoint scroll = view->ScrollPosition();
    // The mode goes out as the enumerator's number, so renumbering that enum changes what a test
    // reads here.
    std::string json = "{\"mode\":" + std::to_string(static_cast<int>(view->Modes().GetMode()));
    json += ",\"zoom\":" + std::to_string(view->GetZoomLevel());
    json += ",\"scrollX\":" + std::to_string(scroll.x()) + ",\"scrollY\":" + std::to_string(scroll.y());
    json += ",\"parts\":[";
    bool first = true;
    for (const diagram::CDPart& part : sheet.GetParts()) {
        // The std::string around the separator is needed: two bare literals cannot be joined with
        // +.
        json += std::string(first ? "" : ",") + "{\"name\":" + platform::JsonQuote(part.GetNameTag().GetText()) +
                ",\"value\":" + platform::JsonQuote(part.GetValueTag().GetText()) +
                ",\"symbol\":" + platform::JsonQuote(part.GetSymbol().GetName()) + "}";
        first = false;
    }
    // Where each part stands and how it is turned: x, y, orientation, mirrored.
    json += "],\"partPlaces\":[";
    // A second pass over the same list in the same order: entry i of "partPlaces" belongs to entry
    // i of "parts".
    first = true;
    for (const diagram::CDPart& part : sheet.GetParts()) {
        json += std::string(first ? "[" : ",[") + std::to_string(part.GetPosition().x) + "," +
                std::to_string(part.GetPosition().y) + "," + std::to_string(part.GetOrientation()) + "," +
                (part.IsMirrored() ? "1" : "0") + "]";
        first = false;
    }
    json += "],\"links\":" + DiagramSegmentsJson(sheet.GetConnectors());
    json += ",\"multilinkEntries\":" + DiagramSegmentsJson(sheet.GetBusEntries());
    // Ports and other labels come from one list and are split in a single pass. Each string's own
    // emptiness decides its comma, so port A, label B, port C give "A","C" under ports and "B"
    // under labels.
    std::string labels;
    std::string ports;
    for (const diagram::CDNodeLabel& label : sheet.GetLabels()) {
        std::string& list = label.IsPort() ? ports : labels;
        list += (list.empty() ? "" : ",") + platform::JsonQuote(label.GetName());
    }
    json += ",\"labels\":[" + labels + "],\"ports\":[" + ports + "],\"notes\":[";
    first = true;
    for (const diagram::CDTextNote& note : sheet.GetTextNotes()) {
        json += (first ? "" : ",") + platform::JsonQuote(note.GetName());
        first = false;
    }
    json += "],\"rectangles\":" + std::to_string(sheet.GetRectangles().size());
    json += ",\"nodes\":" + std::to_string(sheet.GetNodes().size());
    json += ",\"selection\":" + std::to_string(document.GetSelection().size());
    const diagram::CDNode* current = document.GetCurrentNode();
    json += ",\"currentNode\":" + (current ? "[" + std::to_string(current->GetPosition().x) + "," +
                                                 std::to_string(current->GetPosition().y) + "]"
                                           : std::string("null"));
    json += ",\"markers\":[";
    first = true;
    for (const diagram::DiagramMarker& marker : sheet.GetMarkers()) {
        json += (first ? "" : ",") + platform::JsonQuote(marker.message);
        first = false;
    }
    // Which pins share a net: for each pin of each part, then each label, the
    // place of the first pin of its net.
    json += "],\"nets\":[";
    first = true;
    for (const std::size_t net : diagram::PinNets(sheet)) {
        json += (first ? "" : ",") + std::to_string(net);
        first = false;
    }
    json += "],\"undoIndex\":" + std::to_string(document.GetStateIndex());
    json += ",\"undoCount\":" + std::to_string(document.GetStateCount());
    json += ",\"modified\":" + DiagramJsonBool(document.IsModified());
    json += ",\"readOnly\":" + DiagramJsonBool(document.IsReadOnly());
    json += ",\"title\":" + platform::JsonQuote(document.GetTitle()) + "}";
    return json;
}

// The closures capture activeView by value because they are called after this function has
// returned. With no active window the state field is the JSON null, while the verb answers with an
// error.
void RegisterDiagramTestVerbs(platform::CTestHook& hook, std::function<CDiagramView*()> activeView)
{
    hook.AddStateField("diagram", [activeView] { return DiagramStateJson(activeView()); });
    hook.AddVerb("diagramscroll", [activeView](const std::string& arguments) -> std::string {
        CDiagramView* view = activeView();
        if (!view)
            return "error no diagram window";
        int x = 0;
        int y = 0;
        // sscanf returns how many numbers it converted: "10 20" gives 2 and passes, "10" gives 1
        // and is refused. Text after the second number is ignored.
        if (std::sscanf(arguments.c_str(), "%d %d", &x, &y) != 2)
            return "error bad arguments";
        view->SetScrollPosition({x, y});
        return "ok";
    });
}

}  // namespace vexdesk
