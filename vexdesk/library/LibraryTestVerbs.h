#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk {

class CLibraryFrame;

// The library window under the test hook. State field "library": the active
// library window as one JSON object (null without one): "symbols" (the
// names in order), "current", "modified", "readOnly", "libraryAction" and
// "libraryActions" (the library history's current index and size),
// "symbolState" and "symbolStates" (the current symbol's), "zoom",
// "splitter" (the overview's width) and "activePane" ("overview", "editor"
// or ""). Verb "focuspane overview|editor" makes that pane the window's
// active view and gives it the focus, so "mouse" and "key" reach it: "ok",
// "error no library window", "error bad pane".
std::string LibraryStateJson(const CLibraryFrame* frame);
void RegisterLibraryTestVerbs(platform::CTestHook& hook, std::function<CLibraryFrame*()> activeFrame);

}  // namespace vexdesk
