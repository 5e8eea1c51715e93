#pragma once

// The debugger's plot window: the plot window of the results viewer over
// the debugger's plot document, with the debugger's messages, the right
// button for the full view and the mouse followed without the focus. It
// draws only the document's copy of the samples, which changes on this
// thread alone.

#include "vexdesk/plot/PlotViewBase.h"

#include <string>
#include <vector>

namespace debugger {

inline constexpr int IDC_PLOT = 100;
// Commands of the plot window.
inline constexpr int ID_PLOT_COMMON_Y = 200;
inline constexpr int ID_PLOT_LOG_X = 201;
inline constexpr int ID_PLOT_GRID = 202;
inline constexpr int ID_PLOT_DISCRETE_X = 203;
inline constexpr int ID_PLOT_MULTIPLE_Y = 204;
inline constexpr int ID_PLOT_ZERO_Y_OFFSET = 205;
inline constexpr int ID_PLOT_FULL_VIEW = 207;
inline constexpr int ID_PLOT_UNDO_ZOOM = 208;
inline constexpr int ID_PLOT_REDO_ZOOM = 209;

class CDebugPlotView : public vexdesk::CPlotView {
    Q_OBJECT
public:
    explicit CDebugPlotView(QWidget* parent = nullptr);

    // The display settings of the plot, made when the window first takes
    // the data; null while the document holds none.
    vexdesk::PlotViewState* DisplaySettings();
    // The numbers drawn against time.
    std::vector<int> Shown();
    // Numbers given twice count once; the next drawing drops those the plot
    // does not have.
    void SetShown(const std::vector<int>& numbers);
    bool CommonY();
    bool MultipleY();
    // The message drawn in place of the plot; empty when the plot is drawn.
    std::string Message();

protected:
    const vexdesk::PlotMessageTexts& MessageTexts() const override;
    void mousePressEvent(QMouseEvent* event) override;
    // The right button is the full view: no menu follows it.
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace debugger
