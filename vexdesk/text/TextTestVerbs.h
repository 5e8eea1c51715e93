#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk {

class CInputView;

// Test-hook verbs on the active text view, for end-to-end tests:
//   caret <line> <column>  puts the caret there (0-based, editor columns); "ok"
//   type <text>            types the text at the caret as keys would; "ok"
//   underlines             the active view's underlines as one JSON line
// Each answers "error no text view" without an active text view.
std::string RunCaretVerb(CInputView& view, const std::string& arguments);
std::string RunTypeVerb(CInputView& view, const std::string& arguments);
void RegisterTextTestVerbs(platform::CTestHook& hook, std::function<CInputView*()> activeView);

}  // namespace vexdesk
