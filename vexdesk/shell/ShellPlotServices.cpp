#include "vexdesk/shell/ShellPlotServices.h"

#include "platform/Application.h"
#include "vexdesk/shell/Hints.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/StatusProgress.h"

namespace vexdesk {

namespace {

CMainFrame* Frame()
{
    platform::CApplication* application = platform::CApplication::Instance();
    return application ? dynamic_cast<CMainFrame*>(application->MainFrame()) : nullptr;
}

}  // namespace

int CShellPlotServices::BeginProgress(const std::string& label, std::atomic<bool>* cancel)
{
    CMainFrame* frame = Frame();
    return frame ? GetStatusProgress(*frame).BeginProgress(QString::fromStdString(label), cancel) : -1;
}

void CShellPlotServices::SetProgressPos(int key, int percent)
{
    if (key != -1)
        PostProgressPos(key, percent);
}

void CShellPlotServices::EndProgress(int key)
{
    if (CMainFrame* frame = Frame(); frame && key != -1)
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
    return GetStyleSettingInt(0, 1);
}

}  // namespace vexdesk
