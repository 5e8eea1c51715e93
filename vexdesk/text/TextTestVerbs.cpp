#include "vexdesk/text/TextTestVerbs.h"

#include <sstream>

#include "platform/TestHook.h"
#include "vexdesk/text/InputView.h"

namespace vexdesk {

std::string RunCaretVerb(CInputView& view, const std::string& arguments)
{
    std::istringstream in(arguments);
    editkit::TextPoint position;
    if (!(in >> position.line >> position.column))
        return "error caret needs a line and a column";
    view.GetEditor()->setFocus();
    view.SetCursorPos(position);
    return "ok";
}

std::string RunTypeVerb(CInputView& view, const std::string& arguments)
{
    view.GetEditor()->setFocus();
    view.GetEditor()->insertPlainText(QString::fromStdString(arguments));
    return "ok";
}

void RegisterTextTestVerbs(platform::CTestHook& hook, std::function<CInputView*()> activeView)
{
    auto withView = [activeView](std::function<std::string(CInputView&, const std::string&)> verb) {
        return [activeView, verb](const std::string& arguments) -> std::string {
            CInputView* view = activeView ? activeView() : nullptr;
            return view ? verb(*view, arguments) : std::string("error no text view");
        };
    };
    hook.AddVerb("caret", withView(RunCaretVerb));
    hook.AddVerb("type", withView(RunTypeVerb));
    hook.AddVerb("underlines", withView([](CInputView& view, const std::string&) { return view.UnderlinesJson(); }));
}

}  // namespace vexdesk
