#pragma once

#include <memory>
#include <string>

class QMenu;

namespace vexdesk {

class CLatexBuilds;

// Hints (string ids and keys) of the build's start and end.
inline constexpr unsigned DocStartedHintId = 3028;
inline constexpr const char* DocStartedHint = "DocStarted";
inline constexpr unsigned DocFinishedHintId = 3027;
inline constexpr const char* DocFinishedHint = "DocFinished";
inline constexpr const char* DocFinishedStatus = "The publishing system has finished processing the report.";
inline constexpr const char* DocGeneratingStatus = "Generating report source...";

// What the LaTeX documents and views reach in the program that hosts them.
// The base keeps the status texts and hints for tests, saves nothing, opens
// no viewer and runs the builds itself, their ends queued to the
// application.
class CLatexServices {
public:
    CLatexServices();
    virtual ~CLatexServices();

    // Saves the user's modified documents; false when the user refused.
    virtual bool SaveModifiedDocuments() { return true; }
    virtual void SetStatusText(const std::string& text, int pane);
    virtual void ShowHint(unsigned stringId, const std::string& key);
    virtual void Beep() {}
    // Opens the file in the viewer of the kind ("ps", "pdf", "html").
    virtual void OpenWithViewer(const std::string& /*kind*/, const std::string& /*path*/) {}
    // Gives a context menu the program's look.
    virtual void DecorateMenu(QMenu& /*menu*/) {}
    // Starts the build; its end reaches CLatexDoc::OnBuildFinished on the
    // interface thread.
    virtual void StartBuild(const std::string& path, int mode);

    CLatexBuilds& Builds() { return *m_builds; }

    std::string statusText[2];
    unsigned lastHint = 0;

private:
    std::unique_ptr<CLatexBuilds> m_builds;
};

// Returns the previous services; null restores the default.
CLatexServices* SetLatexServices(CLatexServices* services);
CLatexServices& GetLatexServices();

}  // namespace vexdesk
