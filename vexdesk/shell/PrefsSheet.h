#pragma once

#include "vexdesk/shell/ContextHelp.h"
#include "vexdesk/shell/PrefsModels.h"
#include "vexdesk/shell/PrefsStylePages.h"

#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QMenu;
class QToolBar;

namespace vexdesk {

class CTreeListCtrl;

namespace ui {
class CMyBitmapButton;
class CSmallIcon;
}  // namespace ui

// Control ids of the pages.
namespace prefsid {
inline constexpr int AutosavePeriod = 1134;
inline constexpr int HangingIndent = 1167;
inline constexpr int FormatWidth = 1168;
inline constexpr int AutosaveEnabled = 1246;
inline constexpr int AutosaveSpin = 1249;
inline constexpr int PsViewer = 1129;
inline constexpr int PdfViewer = 1125;
inline constexpr int HtmlViewer = 1105;
inline constexpr int ToolCommand = 1086;
inline constexpr int ToolArgument = 1079;
inline constexpr int ToolFolder = 1107;
inline constexpr int ToolModal = 1199;
inline constexpr int ToolList = 1188;
inline constexpr int ArgumentMacros = 1019;
inline constexpr int FolderMacros = 1028;
inline constexpr int BrowseCommand = 1022;
inline constexpr int RowBar = 1386;
inline constexpr int ProblemFolder = 1224;
inline constexpr int BrowseProblemFolder = 1036;
inline constexpr int FolderList = 1200;
}  // namespace prefsid

// Row bar commands of the Tools and Folders pages.
inline constexpr int NewRowCommand = 6119;
inline constexpr int DeleteRowCommand = 6120;
inline constexpr int MoveRowDownCommand = 6121;
inline constexpr int MoveRowUpCommand = 6122;

class CPrefsEditorPage : public CCSPropertyPage {
    Q_OBJECT
public:
    explicit CPrefsEditorPage(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

    EditorPrefs values;
};

class CPrefsToolsPage : public CCSPropertyPage {
    Q_OBJECT
public:
    explicit CPrefsToolsPage(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

    CTreeListCtrl* List() const noexcept { return m_list; }
    CToolsPageModel& Model() noexcept { return m_model; }
    void EnableToolFields();
    void OnRowCommand(int command);
    void InsertMacro(int fieldId, const std::string& macro);
    // The program the desktop opens files of the extension with; the path
    // and its icon change when there is one.
    void FindViewer(const std::string& extension, std::string& path, ui::CSmallIcon* icon);
    void BrowseViewer(std::string& path, ui::CSmallIcon* icon);
    // The macro menus (argument, folder).
    QMenu* MacroMenu(int fieldId) const;
    ui::CSmallIcon* CommandIcon() const noexcept { return m_icons[3]; }

    std::string psViewer;
    std::string pdfViewer;
    std::string htmlViewer;

private:
    void RefreshFields();
    void ExchangeViewers(bool save);
    QLineEdit* Field(int id) const;
    void OnButton(int id) override;

    CTreeListCtrl* m_list;
    CToolsPageModel m_model;
    ui::CSmallIcon* m_icons[4] = {};
    ui::CMyBitmapButton* m_macroButtons[2] = {};
    QMenu* m_argumentMenu = nullptr;
    QMenu* m_folderMenu = nullptr;
    QToolBar* m_rowBar = nullptr;
    bool m_refreshing = false;
};

class CPrefsDirsPage : public CCSPropertyPage {
    Q_OBJECT
public:
    explicit CPrefsDirsPage(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

    CTreeListCtrl* List() const noexcept { return m_list; }
    CDirsPageModel& Model() noexcept { return m_model; }
    void OnRowCommand(int command);

    std::string problemFolder;

private:
    void OnButton(int id) override;
    void OnCellButton();

    CTreeListCtrl* m_list;
    CDirsPageModel m_model;
    ui::CSmallIcon* m_icons[2] = {};
    QToolBar* m_rowBar = nullptr;
};

// "Morvex options": the Editor, Plot, Diagram, Tools and Folders pages on
// tabs with their icons; the tab index is the stored page index, another
// stored index opens the Editor page.
class CPrefsSheet : public CCSPropertySheet {
    Q_OBJECT
public:
    explicit CPrefsSheet(QWidget* parent = nullptr, int firstPage = prefspage::Editor);

    void SetActivePageIndex(int pageIndex);
    // The stored index of the page in front.
    int ActivePageIndex() const;

    CPrefsEditorPage* EditorPage() const noexcept { return m_editor; }
    CPrefsPlotPage* PlotPage() const noexcept { return m_plot; }
    CPrefsDiagramPage* DiagramPage() const noexcept { return m_diagram; }
    CPrefsToolsPage* ToolsPage() const noexcept { return m_tools; }
    CPrefsDirsPage* DirsPage() const noexcept { return m_dirs; }

    void Fill(const OptionsValues& values);
    // The values of the pages; the stored index of the page in front.
    OptionsValues Collect() const;

private:
    CPrefsEditorPage* m_editor;
    CPrefsPlotPage* m_plot;
    CPrefsDiagramPage* m_diagram;
    CPrefsToolsPage* m_tools;
    CPrefsDirsPage* m_dirs;
};

// What the open documents do after OK, in this order after the settings are
// written. Empty steps do nothing. A cancelled sheet puts back the palette
// the colour chooser may have changed and, when it had, runs the plot and
// diagram steps.
struct OptionsSteps {
    std::function<void()> clearInfoCaches;
    std::function<void()> reloadAutosave;
    std::function<void()> reparseDocuments;
    std::function<void()> updateResultViews;
    std::function<void()> invalidatePlots;
    std::function<void()> invalidateDiagrams;
};

// Reads the settings into the sheet, runs it (DoModal unless a runner is
// given, which answers platform::IDOK or IDCANCEL) and on OK writes them back
// and runs the steps. True on OK.
bool ShowOptions(QWidget* parent, const std::string& programDir, const OptionsSteps& steps,
                 const std::function<int(CPrefsSheet&)>& run = {});

}  // namespace vexdesk
