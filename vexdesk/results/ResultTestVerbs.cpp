/*
 * Reports a result window's state as one JSON object and runs a text search in it for the test
 * hook. The registered field asks activeView again at each query, so it follows whichever window
 * is active then; a missing view or document gives null.
 */
#include "vexdesk/results/ResultTestVerbs.h"

#include "platform/TestHook.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/results/ResultView.h"

namespace vexdesk {

std::string ResultStateJson(CResultView* view)
{
    const CResultDoc* document = view ? view->GetResultDoc() : nullptr;
    if (!document)
        return "null";
    const CResultListing& listing = document->Listing();
    std::string analyses = "[";
    for (const ResultAnalysis& analysis : listing.Analyses()) {
        // The text starts as "[", so a length above 1 means an entry is already there and a comma
        // is due.
        analyses += analyses.size() > 1 ? "," : "";
        analyses += "{\"name\":" + platform::JsonQuote(analysis.name) + ",\"items\":[";
        for (std::size_t i = 0; i < analysis.items.size(); ++i)
            analyses += (i ? "," : "") + platform::JsonQuote(analysis.items[i]->name);
        analyses += "]}";
    }
    analyses += "]";
    const auto [start, end] = view->GetSelection();
    return "{\"lines\":" + std::to_string(listing.LineCount()) +
           ",\"marks\":" + std::to_string(listing.Marks().size()) +
           ",\"current\":" + std::to_string(view->GetCurrentError()) +
           ",\"caret\":[" + std::to_string(view->GetCursorPos().line) + "," +
           std::to_string(view->GetCursorPos().column) + "],\"selection\":" +
           platform::JsonQuote(view->GetText(start, end).toStdString()) + ",\"analyses\":" + analyses + "}";
}

std::string RunResultFindVerb(CResultView& view, const std::string& arguments)
{
    // The view keeps this text and the default options, so a later Find Next repeats this search.
    if (!view.FindText(arguments, {}))
        return "error not found";
    const auto [start, end] = view.GetSelection();
    return std::to_string(start.line) + " " + std::to_string(start.column);
}

void RegisterResultTestVerbs(platform::CTestHook& hook, std::function<CResultView*()> activeView)
{
    hook.AddStateField("result", [activeView] { return ResultStateJson(activeView ? activeView() : nullptr); });
}

}  // namespace vexdesk
