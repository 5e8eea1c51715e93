#pragma once

#include "vexdesk/diagram/DiagramView.h"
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
    std::string GetSetting(int n) override;
    void WriteSetting(int n, const std::string& text) override;
    std::string StyleFontFace(int section) override;
    int StyleFontSize(int section) override;
    std::string PromptSaveFile(const std::string& filter, const std::string& initialPath) override;
    std::string PromptOpenFile(const std::string& filter, const std::string& initialFolder) override;
    // The options sheet at the export page of the plot options.
    void ShowPlotExportOptions() override;
    void ShowDialogHelp(int templateId) override;
};

// The diagram windows' fonts from the style settings.
class CShellDiagramViewServices : public IDiagramViewServices {
public:
    std::string StyleFontFace(int section) override;
    int StyleFontSize(int section) override;
    void SelectLibrarySymbol(platform::CViewBase& view, const std::string& symbol) override;
};

}  // namespace vexdesk
