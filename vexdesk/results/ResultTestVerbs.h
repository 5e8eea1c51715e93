#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk {

class CResultView;

// The result window under the test hook: state field "result" (null without
// an active result window, else lines, marks, the current mark, the
// analyses, the caret and the selected text). The program's verb
// "find <text>" goes to RunResultFindVerb in a result window: the next match
// from the caret, answered "line column" of its start or "error not found".
std::string ResultStateJson(CResultView* view);
std::string RunResultFindVerb(CResultView& view, const std::string& arguments);
void RegisterResultTestVerbs(platform::CTestHook& hook, std::function<CResultView*()> activeView);

}  // namespace vexdesk
