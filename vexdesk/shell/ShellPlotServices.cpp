/*
 * Connects plot and diagram windows to the shell's status bar, settings, file prompts, help and
 * options. Neither class holds data, so what must last between calls lies in the settings or in
 * the progress key the caller keeps. That key runs from BeginProgress through SetProgressPos to
 * EndProgress, and -1 marks an item that was never made.
 */
#include "vexdesk/shell/ShellPlotServices.h"

#include "platform/Application.h"
#include "utils/StringUtils.h"
#include "vexdesk/library/LibraryOverview.h"
#include "vexdesk/library/LibraryView.h"
#include "vexdesk/shell/ContextHelp.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/Hints.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/StatusProgress.h"

namespace vexdesk {

int CShellPlotServices::BeginProgress(const std::string& label, std::atomic<bool>* cancel)
{
    CMainFrame* frame = ApplicationMainFrame();
    return frame ? GetStatusProgress(*frame).BeginProgress(QString::fromStdString(label), cancel) : -1;
}

void CShellPlotServices::SetProgressPos(int key, int percent)
{
    // The position is posted without looking up the frame here, unlike at the begin and the end;
    // only the key -1 is held back.
    if (key != -1)
        PostProgressPos(key, percent);
}

void CShellPlotServices::EndProgress(int key)
{
    if (CMainFrame* frame = ApplicationMainFrame(); frame && key != -1)
        GetStatusProgress(*frame).EndProgress(key);
}

void CShellPlotServices::ShowHint(unsigned stringId, const std::string& valueName)
{
    vexdesk::ShowHint(stringId, valueName);
}

std::string CShellPlotServices::PlotFontFace()
{
    return GetStyleSetting(0, 0);
}

int CShellPlotServices::PlotFontSize()
{
    // Key 1 is the size and key 0 the face, so this equals StyleFontSize(0).
    return GetStyleSettingInt(0, 1);
}

std::string CShellPlotServices::GetSetting(int n)
{
    return vexdesk::GetSetting(n);
}

void CShellPlotServices::WriteSetting(int n, const std::string& text)
{
    vexdesk::WriteSetting(n, text);
}

std::string CShellPlotServices::StyleFontFace(int section)
{
    return GetStyleSetting(section, 0);
}

int CShellPlotServices::StyleFontSize(int section)
{
    return GetStyleSettingInt(section, 1);
}

std::string CShellPlotServices::PromptSaveFile(const std::string& filter, const std::string& initialPath)
{
    // The initial path is split into name and folder; the flag between them is false when there is
    // no path to propose.
    return PromptFileName(false, utils::GetBaseName(initialPath, true), !initialPath.empty(),
                          utils::GetFolder(initialPath), 0, nullptr, filter);
}

std::string CShellPlotServices::PromptOpenFile(const std::string& filter, const std::string& initialFolder)
{
    return PromptFileName(true, {}, false, initialFolder, 0, nullptr, filter);
}

void CShellPlotServices::ShowPlotExportOptions()
{
    // The options open at the plot page, and that at its export tab.
    vexdesk::WriteSettingInt(0, 1);
    // Both numbers are stored before OnOptions runs, since the sheet takes its opening page from
    // them. They are written even when no main frame exists.
    vexdesk::WriteSettingInt(9, 2);
    if (CMainFrame* frame = ApplicationMainFrame())
        frame->OnOptions();
}

std::string CShellDiagramViewServices::StyleFontFace(int section)
{
    return GetStyleSetting(section, 0);
}

int CShellDiagramViewServices::StyleFontSize(int section)
{
    return GetStyleSettingInt(section, 1);
}

void CShellPlotServices::ShowDialogHelp(int templateId)
{
    vexdesk::ShowDialogHelp(templateId);
}

void CShellDiagramViewServices::SelectLibrarySymbol(platform::CViewBase& view, const std::string& symbol)
{
    // The library's window may answer with either of its two panes.
    auto* overview = dynamic_cast<CLibraryOverview*>(&view);
    // Each cast gives null for a view of another type. A CLibraryView leads to its overview, a
    // CLibraryOverview is used directly, and for any other view the symbol is ignored.
    if (auto* library = dynamic_cast<CLibraryView*>(&view))
        overview = library->GetOverview();
    if (overview)
        overview->SelectSymbolByName(symbol);
}

}  // namespace vexdesk
