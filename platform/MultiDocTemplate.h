#pragma once

#include "platform/CommandTables.h"
#include "platform/DocTemplate.h"

#include <functional>
#include <vector>

namespace platform {

class CMDIChildFrame;
class CMDIFrame;
class CView;

// A template whose documents show in MDI child frames of the main frame.
class CMultiDocTemplate : public CDocTemplate {
public:
    using ViewFactory = std::function<CView*(CDocument&)>;
    using FrameFactory = std::function<CMDIChildFrame*(CMultiDocTemplate&, CDocument&)>;

    CMultiDocTemplate(int resourceId, const std::string& docString, DocumentFactory documents, ViewFactory views,
                      FrameFactory frames = {});

    // A new view on the document, not yet in any frame: the pane's own
    // factory's when it has one, else the template's.
    CView* CreateView(CDocument& document, int row = 0, int column = 0);
    // A window whose panes show different views gives each pane its factory.
    void SetPaneViewFactory(int row, int column, ViewFactory views);
    // A further frame on an open document (Window New).
    CMDIChildFrame* CreateFrame(CDocument& document);
    std::vector<CMDIChildFrame*> Frames(const CDocument& document) const;

    // The menu the main frame shows while a window of this template is
    // active; without one the frame keeps its own.
    void SetMenu(std::vector<MenuItem> menu) { m_menu = std::move(menu); }
    const std::vector<MenuItem>& Menu() const noexcept { return m_menu; }

protected:
    bool CreateNewFrame(CDocument& document, bool makeVisible) override;
    void ActivateDocument(CDocument& document) override;
    void CloseFrames(CDocument& document) override;

private:
    ViewFactory m_views;
    ViewFactory m_paneViews[2][2];
    FrameFactory m_frames;
    std::vector<MenuItem> m_menu;
};

}  // namespace platform
