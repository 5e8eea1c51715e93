#pragma once

#include "vexdesk/plot/PlotServices.h"

namespace vexdesk {

// The plot documents' progress items in the main frame's status bar; the
// frame is looked up at every call, so a loader that outlives it reports
// into nothing.
class CShellPlotServices : public IPlotServices {
public:
    int BeginProgress(const std::string& label, std::atomic<bool>* cancel) override;
    void SetProgressPos(int key, int percent) override;
    void EndProgress(int key) override;
    void ShowHint(unsigned stringId, const std::string& valueName) override;
    // Style section 0, the plots on the screen.
    std::string PlotFontFace() override;
    int PlotFontSize() override;
};

}  // namespace vexdesk
