#include "scribant/ui/DocumentationHostImpl.h"

#include "platform/Application.h"
#include "platform/UiCall.h"
#include "scribant/core/Settings.h"
#include "scribant/ui/LatexEditor.h"
#include "scribant/ui/MainFrame.h"
#include "utils/MessageSink.h"
#include "utils/Process.h"

namespace scribant {

CDocumentationHost::CDocumentationHost(CScribantLatexView* view) : m_view(view) {}

std::string CDocumentationHost::GetSetting(int id)
{
    return BuildSetting(id, utils::GetProgramFolder());
}

void CDocumentationHost::ShowLog(const std::string& path, bool hasErrors)
{
    if (!hasErrors)
        return;
    // The desktop's program for the log, started without waiting.
    if (!utils::RunProcess({"xdg-open", path}, 0, utils::RunProcessQuiet))
        utils::ShowMessage("The build's log is " + path, utils::MessageStyle::IconWarning);
}

void CDocumentationHost::SetStatus(const std::string& text)
{
    platform::CApplication* application = platform::CApplication::Instance();
    if (auto* frame = application ? dynamic_cast<CMainFrame*>(application->Frame()) : nullptr)
        frame->ShowStatusFromAnyThread(text, ProgressPane);
}

void CDocumentationHost::ShowError(const std::string& text)
{
    // The box sink shows it on the interface thread while the worker waits.
    utils::ShowMessage(text, utils::MessageStyle::IconError);
}

void CDocumentationHost::DocFinished()
{
    // The pointer is looked at on the interface thread, where the view lives
    // and goes.
    const QPointer<CScribantLatexView> view = m_view;
    platform::SendToUi(platform::CApplication::Instance(), [view] {
        if (view)
            view->OnDocFinished();
    });
}

}  // namespace scribant
