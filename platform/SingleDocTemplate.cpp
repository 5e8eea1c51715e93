/*
 * Replaces the document in the application's single frame by another one, in an order that keeps
 * the old document until the new view is in place. Opening first settles unsaved changes and then
 * leaves the work to the base class. CreateNewFrame puts the new view in the frame and only then
 * closes the other documents of the template.
 */
#include "platform/SingleDocTemplate.h"

#include "platform/Application.h"
#include "platform/SingleDocFrame.h"
#include "platform/View.h"

namespace platform {

CSingleDocTemplate::CSingleDocTemplate(int resourceId, const std::string& docString, DocumentFactory documents,
                                       ViewFactory views)
    : CDocTemplate(resourceId, docString, std::move(documents)), m_views(std::move(views))
{
}

CSingleDocFrame* CSingleDocTemplate::Frame()
{
    CApplication* application = CApplication::Instance();
    return application ? qobject_cast<CSingleDocFrame*>(application->Frame()) : nullptr;
}

CDocument* CSingleDocTemplate::CurrentDocument() const
{
    const std::vector<CDocument*> documents = GetDocuments();
    return documents.empty() ? nullptr : documents.back();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    CDocument* current = CurrentDocument();
    // Opening the file already shown goes straight to the base class, without a question about
    // saving.
    if (current && !path.empty() && FindDocument(path) == current)
        return CDocTemplate::OpenDocumentFile(path, makeVisible);
    if (current && !current->SaveModified())
        return nullptr;
    return CDocTemplate::OpenDocumentFile(path, makeVisible);
}

bool CSingleDocTemplate::CreateNewFrame(CDocument& document, bool /*makeVisible*/)
{
    CSingleDocFrame* frame = Frame();
    CView* view = frame && m_views ? m_views(document) : nullptr;
    // Failing here leaves the frame and the earlier document as they were.
    if (!view)
        return false;
    document.AddView(view);
    frame->SetView(view);
    view->OnInitialUpdate();
    for (CDocument* before : GetDocuments())
        if (before != &document)
            CloseDocument(before);
    return true;
}

void CSingleDocTemplate::ActivateDocument(CDocument& /*document*/)
{
    if (CSingleDocFrame* frame = Frame()) {
        frame->activateWindow();
        if (CView* view = frame->ActiveView())
            view->setFocus();
    }
}

void CSingleDocTemplate::CloseFrames(CDocument& document)
{
    CSingleDocFrame* frame = Frame();
    // The frame is emptied only if it still shows this document; after a replacement it already
    // holds the new view, which must stay.
    if (frame && frame->ActiveDocument() == &document)
        frame->SetView(nullptr);
}

}  // namespace platform
