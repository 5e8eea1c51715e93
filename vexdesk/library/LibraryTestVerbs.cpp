/*
 * Reports the state of the active library window as JSON and lets a test move the focus between
 * its panes. LibraryStateJson only reads: the symbols and action counts come from the document's
 * history, the current index from the overview and the zoom from the editor. The registered
 * callbacks ask activeFrame anew at each call, so they follow whichever window is active then.
 */
#include "vexdesk/library/LibraryTestVerbs.h"

#include "platform/TestHook.h"
#include "vexdesk/library/LibraryDoc.h"
#include "vexdesk/library/LibraryFrame.h"
#include "vexdesk/library/LibraryOverview.h"
#include "vexdesk/library/LibraryView.h"

namespace vexdesk {

std::string LibraryStateJson(const CLibraryFrame* frame)
{
    const CLibraryOverview* overview = frame ? frame->Overview() : nullptr;
    const CLibraryView* editor = frame ? frame->Editor() : nullptr;
    const CLibraryDoc* document = overview ? overview->GetLibraryDoc() : nullptr;
    // Both panes and the document are needed; a frame that lacks one of them reports the same as
    // no frame.
    if (!document || !editor)
        return "null";
    const library::CLibraryHistory& history = document->History();
    std::string json = "{\"symbols\":[";
    for (int i = 0; i < history.GetSymbolCount(); ++i)
        json += (i ? "," : "") + platform::JsonQuote(history.GetSymbol(i)->GetName());
    const int current = overview->GetCurrentSymbol();
    // The index can name no symbol, for instance 0 in an empty library. The state is then reported
    // as -1 and the number of states as 0, without asking the history.
    const bool valid = current >= 0 && current < history.GetSymbolCount();
    const platform::CView* active = frame->GetActiveView();
    json += "],\"current\":" + std::to_string(current);
    json += ",\"modified\":" + std::string(document->IsModified() ? "true" : "false");
    json += ",\"readOnly\":" + std::string(document->IsReadOnly() ? "true" : "false");
    json += ",\"libraryAction\":" + std::to_string(history.GetCurrentAction());
    json += ",\"libraryActions\":" + std::to_string(history.GetActionCount());
    json += ",\"symbolState\":" + std::to_string(valid ? history.GetHistory(current).current : -1);
    json += ",\"symbolStates\":" + std::to_string(valid ? history.GetHistory(current).states.size() : 0);
    json += ",\"zoom\":" + std::to_string(editor->GetZoomLevel());
    json += ",\"splitter\":" + std::to_string(frame->SplitterWidth());
    json += ",\"activePane\":\"" +
            std::string(active == overview ? "overview" : (active == editor ? "editor" : "")) + "\"}";
    return json;
}

void RegisterLibraryTestVerbs(platform::CTestHook& hook, std::function<CLibraryFrame*()> activeFrame)
{
    hook.AddStateField("library", [activeFrame] { return LibraryStateJson(activeFrame()); });
    hook.AddVerb("focuspane", [activeFrame](const std::string& arguments) -> std::string {
        CLibraryFrame* frame = activeFrame();
        if (!frame)
            return "error no library window";
        platform::CView* pane = nullptr;
        if (arguments == "overview")
            pane = frame->Overview();
        else if (arguments == "editor")
            pane = frame->Editor();
        // Reached for an unknown name and also for a known one whose pane does not exist.
        if (!pane)
            return "error bad pane";
        frame->SetActiveView(pane);
        pane->setFocus(Qt::OtherFocusReason);
        return "ok";
    });
}

}  // namespace vexdesk
