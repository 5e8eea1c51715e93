#pragma once

#include <functional>
#include <string>

class QWidget;

// The windows every plot view shares: the cursor window, the text-properties
// window and the plot tool bar. The main frame owns them (they are its
// children); a view reaches them here.

namespace vexdesk {

class CPlotCursorDlg;
class CPlotTextPropertiesDlg;
class CPlotToolbar;

struct PlotWindowHost {
    // The main frame; the windows are made its tool windows.
    std::function<QWidget*()> parent;
    // Settings records of the frame (18 face, 19 size, 20 anchor of notes).
    std::function<std::string(int record)> setting;
    std::function<void(int record, const std::string& text)> writeSetting;
};

namespace plotsetting {
inline constexpr int NoteFace = 18;
inline constexpr int NoteSize = 19;
inline constexpr int NoteAnchor = 20;
}  // namespace plotsetting

void SetPlotWindowHost(PlotWindowHost host);
std::string PlotSetting(int record);
void WritePlotSetting(int record, const std::string& text);

// Made on first use.
CPlotCursorDlg& PlotCursorWindow();
CPlotTextPropertiesDlg& PlotTextPropertiesWindow();
// Null until made: for what only looks at them.
CPlotCursorDlg* PlotCursorWindowIfMade();
CPlotTextPropertiesDlg* PlotTextPropertiesWindowIfMade();
// Null when the frame has none (the tests, the debugger).
CPlotToolbar* PlotToolbarOf();
void SetPlotToolbar(CPlotToolbar* toolbar);
// Deletes the shared windows (the frame's end, the tests).
void DestroyPlotWindows();

}  // namespace vexdesk
