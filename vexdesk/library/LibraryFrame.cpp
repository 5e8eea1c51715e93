/*
 * Builds the two-pane window of a symbol library and saves and restores its layout.
 * MakeLibraryTemplate supplies the factories for the document, the frame and both panes; the frame
 * then finds its panes by position, the overview in column 0 and the editor in column 1.
 * CaptureState and ApplyState are counterparts, and the order of steps in ApplyState matters
 * because selecting a symbol also scrolls the overview.
 */
#include "vexdesk/library/LibraryFrame.h"

#include "platform/MultiDocTemplate.h"
#include "platform/StandardCommands.h"
#include "vexdesk/library/LibraryDoc.h"
#include "vexdesk/library/LibraryOverview.h"
#include "vexdesk/library/LibraryView.h"

#include <QSplitter>

#include <algorithm>

namespace vexdesk {

namespace {

// The panes answer the template's view kind, which switches tool bars.
template <class Pane>
class CKindPane : public Pane {
public:
    explicit CKindPane(int kind) : m_kind(kind) {}
    int ViewKind() const override { return m_kind; }

private:
    int m_kind;
};

}  // namespace

CLibraryFrame::CLibraryFrame(platform::CMultiDocTemplate& docTemplate, platform::CDocument& document)
    : platform::CMDIChildFrame(docTemplate, document)
{
    SetSplit(1, 2);
    if (QSplitter* splitter = ColumnSplitter(0)) {
        // When the window is resized the editor takes up the difference, while the overview keeps
        // its width.
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({InitialOverviewWidth, 4 * InitialOverviewWidth});
    }
    // The two panes are the window; a further split has nothing to show.
    OnCommand(platform::cmd::WindowSplit, [] {});
    OnUpdate(platform::cmd::WindowSplit, [](platform::CmdUI& ui) { ui.Enable(false); });
}

CLibraryOverview* CLibraryFrame::Overview() const
{
    // The cast gives null when the pane is absent or of another type, so callers test the result.
    return dynamic_cast<CLibraryOverview*>(Pane(0, 0));
}

CLibraryView* CLibraryFrame::Editor() const
{
    return dynamic_cast<CLibraryView*>(Pane(0, 1));
}

int CLibraryFrame::SplitterWidth() const
{
    const QList<int> sizes = ColumnSplitter(0)->sizes();
    return sizes.isEmpty() ? 0 : sizes.first();
}

void CLibraryFrame::SetSplitterWidth(int width)
{
    QSplitter* splitter = ColumnSplitter(0);
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    // With 500 to share, a width of 120 leaves 380 for the editor; neither pane is asked to go
    // below kMinimumPaneSize.
    width = std::max(width, kMinimumPaneSize);
    splitter->setSizes({width, std::max(kMinimumPaneSize, total - width)});
}

LibraryWindowState CLibraryFrame::CaptureState() const
{
    // A pane that is not there leaves its fields at the default of 0.
    LibraryWindowState state;
    state.splitterWidth = SplitterWidth();
    if (const CLibraryView* editor = Editor()) {
        state.zoomLevel = editor->GetZoomLevel();
        state.scrollX = editor->ScrollPosition().x();
        state.scrollY = editor->ScrollPosition().y();
    }
    if (const CLibraryOverview* overview = Overview()) {
        state.current = overview->GetCurrentSymbol();
        state.overviewY = overview->ScrollPosition();
    }
    return state;
}

void CLibraryFrame::ApplyState(const LibraryWindowState& state)
{
    // A width of 0 stands for none recorded and leaves the split alone. The width comes first,
    // since it decides how the overview's names wrap and so how high its cells are.
    if (state.splitterWidth > 0)
        SetSplitterWidth(state.splitterWidth);
    if (CLibraryOverview* overview = Overview())
        overview->SetCurrentSymbol(state.current);
    if (CLibraryView* editor = Editor()) {
        editor->SetZoomLevel(state.zoomLevel);
        editor->SetScrollPosition({std::max(0, state.scrollX), std::max(0, state.scrollY)});
    }
    // Last, because SetCurrentSymbol above may scroll the overview to the current cell and would
    // override the stored position.
    if (CLibraryOverview* overview = Overview())
        overview->SetScrollPosition(std::max(0, state.overviewY));
}

std::unique_ptr<platform::CMultiDocTemplate> MakeLibraryTemplate(int resourceId, const std::string& docString,
                                                                 int viewKind)
{
    // The factories are called after this function has returned, so they capture viewKind by
    // value.
    auto docTemplate = std::make_unique<platform::CMultiDocTemplate>(
        resourceId, docString, [] { return std::make_unique<CLibraryDoc>(); },
        [viewKind](platform::CDocument&) -> platform::CView* { return new CKindPane<CLibraryOverview>(viewKind); },
        [](platform::CMultiDocTemplate& owner, platform::CDocument& document) -> platform::CMDIChildFrame* {
            return new CLibraryFrame(owner, document);
        });
    docTemplate->SetPaneViewFactory(0, 1, [viewKind](platform::CDocument&) -> platform::CView* {
        return new CKindPane<CLibraryView>(viewKind);
    });
    return docTemplate;
}

}  // namespace vexdesk
