#pragma once

#include <memory>
#include <string>

#include "platform/CommandTables.h"
#include "platform/SingleDocFrame.h"
#include "utils/RecentFiles.h"

namespace scribant {

// Command ids of the program's menus and tool bar that are its own.
namespace scribantcmd {
inline constexpr int CreatePs = 32773;
inline constexpr int CreatePdf = 32774;
inline constexpr int CreateHtml = 32775;
inline constexpr int Bold = 32776;
inline constexpr int Italic = 32777;
inline constexpr int Enumeration = 32778;
inline constexpr int ItemList = 32779;
inline constexpr int NextItem = 32780;
inline constexpr int InlineMath = 32781;
inline constexpr int DisplayedMath = 32782;
inline constexpr int Equation = 32783;
inline constexpr int Table = 32784;
inline constexpr int ViewPs = 32785;
inline constexpr int ViewPdf = 32786;
inline constexpr int ViewHtml = 32787;
inline constexpr int Code = 32796;
inline constexpr int Options = 32797;
inline constexpr int HelpContents = 32802;
inline constexpr int Delete = 37000;
}  // namespace scribantcmd

// Status panes: messages, a build's progress, the caret, overwrite, caps.
inline constexpr int ProgressPane = 1;
inline constexpr int CaretPane = 2;

platform::FrameTables ScribantFrameTables();

// The main window: the one view below the menu, the tool bar and the
// status bar; Options runs the settings dialog.
class CMainFrame : public platform::CSingleDocFrame {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // A progress text from any thread; returns once it is shown.
    void ShowStatusFromAnyThread(const std::string& text, int pane);
    utils::CRecentFiles& RecentFiles() noexcept { return *m_recentFiles; }
    // The prompts of the output commands name where builds now run.
    void ShowBuildPrompts();

    // The caret, overwrite and caps panes, the recent files and the caption.
    void OnIdleUpdate() override;

private:
    std::unique_ptr<utils::CRecentFiles> m_recentFiles;
};

}  // namespace scribant
