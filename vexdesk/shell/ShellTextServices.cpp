#include "vexdesk/shell/ShellTextServices.h"

#include "platform/DocTemplate.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/text/InputDoc.h"

namespace vexdesk {

CShellTextServices::CShellTextServices(CMainFrame& frame, const platform::CDocManager& documents, CInfoCaches* caches)
    : m_frame(frame), m_documents(documents), m_caches(caches)
{
}

void CShellTextServices::SetStatusText(const std::string& text)
{
    m_frame.SetStatusText(0, QString::fromStdString(text));
}

void CShellTextServices::ResetStatusText() { m_frame.SetStatusText(0, QString()); }

void CShellTextServices::NotifySubmodelChanged(const std::string& name)
{
    for (const auto& docTemplate : m_documents.Templates())
        for (platform::CDocument* document : docTemplate->GetDocuments())
            if (auto* input = dynamic_cast<CInputDoc*>(document))
                input->OnSubmodelChanged(name);
}

void CShellTextServices::OnCaretContext(CSystemInfo* info, CInputView& view, int currentMessage, std::int64_t caret)
{
    m_frame.OnTextContext(info, view, currentMessage, caret);
}

}  // namespace vexdesk
