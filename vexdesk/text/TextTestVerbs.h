#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace editkit {
class CCrystalEditView;
}  // namespace editkit

namespace vexdesk {

class CInputView;

// Test-hook verbs on the active text view, for end-to-end tests:
//   caret <line> <column>  puts the caret there (0-based, editor columns); "ok"
//   type <text>            types the text at the caret as keys would, "\n"
//                          (backslash, n) as Enter; "ok" (the program
//                          registers it for every editor window, LaTeX too)
//   underlines             the active view's underlines as one JSON line
//   doctext                the active document's text as a JSON string
//   parses                 "<count> current|stale": the parses the active
//                          document made, and whether its text changed since
//   find <text>            (registered by the program for text and result
//                          windows alike) Find Next of the text as the Find
//                          dialog's button does: "line column" of the
//                          match's start, or "error not found"
//   replace <what>\t<with> Replace All as the Replace dialog's button does;
//                          "ok <count>"
//   gotoline <n>           Go to Line as its dialog's OK does: "ok"
//   textmenu               opens the context menu over the character at
//                          the caret, as a right click there does; "ok"
// Each answers "error no text view" without an active text view.
std::string RunCaretVerb(CInputView& view, const std::string& arguments);
std::string RunTypeVerb(editkit::CCrystalEditView& view, const std::string& arguments);
std::string RunFindVerb(CInputView& view, const std::string& arguments);
std::string RunReplaceVerb(CInputView& view, const std::string& arguments);
void RegisterTextTestVerbs(platform::CTestHook& hook, std::function<CInputView*()> activeView);

}  // namespace vexdesk
