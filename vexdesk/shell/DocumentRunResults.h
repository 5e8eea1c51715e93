#pragma once

#include "vexdesk/shell/SolverRuns.h"

namespace vexdesk {

// The end of a run over the application's open result-text and plot
// documents, found by full path.
class CDocumentRunResults : public IRunResults {
public:
    bool HasResultText(const std::string& result) override;
    bool HasPlot(const std::string& result) override;
    void ReloadResultText(const std::string& result, const std::string& temporary) override;
    void ShowResultText(const std::string& result) override;
    void OpenResultText(const std::string& result) override;
    void ResetCurrentAnalysis(const std::string& result) override;
    void ReloadPlot(const std::string& result) override;
    void ShowPlot(const std::string& result) override;
    void OpenPlot(const std::string& result) override;
    void HoldPlotFileCheck(const std::string& result) override;
    // Drops the listing from the text caches' file-existence answers.
    void ForgetFileExists(const std::string& result) override;
};

}  // namespace vexdesk
