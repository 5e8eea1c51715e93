/*
 * Puts a document's views and child windows on screen inside the MDI main frame. CreateNewFrame
 * goes through CreateFrame, which makes a child window from the frame factory or as a plain
 * CMDIChildFrame and hands it to the main frame. No list of windows is kept here: Frames searches
 * the MDI area afresh, and activating, closing and title refreshing all build on that search.
 * Without an application or main frame there are no windows to work on.
 */
#include "platform/MultiDocTemplate.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/MDIFrame.h"
#include "platform/View.h"

#include <QMdiArea>

namespace platform {

namespace {

CMDIFrame* MainFrame()
{
    CApplication* application = CApplication::Instance();
    return application ? application->MainFrame() : nullptr;
}

}  // namespace

CMultiDocTemplate::CMultiDocTemplate(int resourceId, const std::string& docString, DocumentFactory documents,
                                     ViewFactory views, FrameFactory frames)
    : CDocTemplate(resourceId, docString, std::move(documents)), m_views(std::move(views)), m_frames(std::move(frames))
{
}

void CMultiDocTemplate::SetPaneViewFactory(int row, int column, ViewFactory views)
{
    if (row >= 0 && row < 2 && column >= 0 && column < 2)
        m_paneViews[row][column] = std::move(views);
}

CView* CMultiDocTemplate::CreateView(CDocument& document, int row, int column)
{
    const bool inRange = row >= 0 && row < 2 && column >= 0 && column < 2;
    // An empty pane factory or a place outside the 2 by 2 grid falls back to the template's
    // factory, so (1, 0) without its own and (2, 0) both use m_views.
    const ViewFactory& factory = inRange && m_paneViews[row][column] ? m_paneViews[row][column] : m_views;
    CView* view = factory ? factory(document) : nullptr;
    if (view)
        document.AddView(view);
    return view;
}

CMDIChildFrame* CMultiDocTemplate::CreateFrame(CDocument& document)
{
    CMDIFrame* mainFrame = MainFrame();
    if (!mainFrame)
        return nullptr;
    CMDIChildFrame* frame = m_frames ? m_frames(*this, document) : new CMDIChildFrame(*this, document);
    if (!frame)
        return nullptr;
    mainFrame->AddChild(frame);
    // Runs after AddChild, because Frames finds only windows already in the area and would
    // otherwise miss the new one.
    for (CMDIChildFrame* each : Frames(document))
        each->RefreshTitle();
    return frame;
}

std::vector<CMDIChildFrame*> CMultiDocTemplate::Frames(const CDocument& document) const
{
    std::vector<CMDIChildFrame*> frames;
    CMDIFrame* mainFrame = MainFrame();
    if (!mainFrame)
        return frames;
    // Creation order puts the document's oldest window first, and that is the one ActivateDocument
    // brings forward.
    for (QMdiSubWindow* window : mainFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<CMDIChildFrame*>(window);
        if (frame && frame->GetDocument() == &document)
            frames.push_back(frame);
    }
    return frames;
}

bool CMultiDocTemplate::CreateNewFrame(CDocument& document, bool /*makeVisible*/)
{
    return CreateFrame(document) != nullptr;
}

void CMultiDocTemplate::ActivateDocument(CDocument& document)
{
    const auto frames = Frames(document);
    CMDIFrame* mainFrame = MainFrame();
    if (!frames.empty() && mainFrame)
        mainFrame->MdiArea()->setActiveSubWindow(frames.front());
}

void CMultiDocTemplate::CloseFrames(CDocument& document)
{
    // Frames returns its own vector, so windows leaving the area do not disturb this loop.
    for (CMDIChildFrame* frame : Frames(document))
        frame->CloseWithoutAsking();
}

}  // namespace platform
