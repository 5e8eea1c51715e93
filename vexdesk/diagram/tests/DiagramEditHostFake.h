#pragma once

// A diagram window for the drawing modes without a display: its context,
// scroll area and pointer are plain values, and what the modes ask of it is
// counted.

#include <algorithm>
#include <vector>

#include "vexdesk/diagram/DiagramEditModes.h"

namespace vexdesk_test {

// A window of 800 by 600 pixels at zoom 0 (10 logical units a pixel) over a
// 2000 by 2000 pixel scroll area; the pointer is wherever the test puts it.
class FakeEditHost : public vexdesk::IDiagramEditHost {
public:
    const diagram::CDContext& GetContext() const override { return context; }
    void InvalidateDiagram() override { ++diagramInvalidations; }
    void InvalidatePreview() override { ++previewInvalidations; }
    bool IsSuspended() const override { return suspended; }
    diagram::Point GetScrollPosition() const override { return scroll; }
    diagram::Size GetClientSize() const override { return client; }
    diagram::Size GetTotalScrollSize() const override { return total; }
    void ScrollBy(int dx, int dy) override
    {
        scroll.x = std::clamp(scroll.x + dx, 0, std::max(0, total.cx - client.cx));
        scroll.y = std::clamp(scroll.y + dy, 0, std::max(0, total.cy - client.cy));
    }
    bool IsCursorInClient() const override { return cursorInside; }
    diagram::Point GetCursorClientPoint() const override { return cursor; }
    void SetCursorClientPoint(diagram::Point p) override { cursor = p; }
    void SetCursorShape(vexdesk::EditCursor shape) override { cursorShape = shape; }
    void TakeFocus() override { ++focusTaken; }
    void HideTooltip() override { ++tooltipHidden; }
    void EditSelectedObject(int page) override { editedPages.push_back(page); }

    diagram::CDContext::CDSingleColorVisualMapper mapper{gdc::Rgb(0, 0, 0)};
    diagram::CDContext context{0.1, 0, 0, &mapper};
    bool suspended = false;
    diagram::Point scroll;
    diagram::Size client{800, 600};
    diagram::Size total{2000, 2000};
    bool cursorInside = true;
    diagram::Point cursor;
    vexdesk::EditCursor cursorShape = vexdesk::EditCursor::Arrow;
    int diagramInvalidations = 0;
    int previewInvalidations = 0;
    int focusTaken = 0;
    int tooltipHidden = 0;
    // The page of each property editor asked for.
    std::vector<int> editedPages;
};

}  // namespace vexdesk_test
