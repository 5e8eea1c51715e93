/*
 * Answers the file lists' requests by forwarding them to the application's own functions, keeping
 * no state between calls. A progress item lives through its key: BeginProgress returns it, and
 * SetProgressPos and EndProgress take it back. Without a main frame the key is -1, which both
 * later calls ignore.
 */
#include "vexdesk/shell/ShellFileListServices.h"

#include "platform/Application.h"
#include "utils/HandOver.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/StatusProgress.h"

namespace vexdesk {

std::string CShellFileListServices::GetDataFolder()
{
    return GetDataDir();
}

std::vector<std::string> CShellFileListServices::GetModelFolders()
{
    std::vector<std::string> folders;
    // Empty entries are dropped, so a position in the result need not be the directory's number:
    // "a", "", "c" gives "a" at 0 and "c" at 1.
    for (int i = 0; i < GetModelDirCount(); ++i)
        if (std::string folder = GetModelDir(i); !folder.empty())
            folders.push_back(std::move(folder));
    return folders;
}

std::string CShellFileListServices::GetPrivateFolder()
{
    return utils::HandOverFolder();
}

void CShellFileListServices::OpenWithViewer(const std::string& kind, const std::string& path)
{
    // The qualifier picks the free function; the bare name would find this method and recurse.
    vexdesk::OpenWithViewer(kind, path);
}

void CShellFileListServices::SaveLayoutFile(const std::string& path)
{
    if (CMainFrame* frame = ApplicationMainFrame())
        SaveScreenLayout(*frame, true, path);
}

int CShellFileListServices::BeginProgress(const std::string& text, std::atomic<bool>* cancel)
{
    CMainFrame* frame = ApplicationMainFrame();
    return frame ? GetStatusProgress(*frame).BeginProgress(QString::fromStdString(text), cancel) : -1;
}

void CShellFileListServices::SetProgressPos(int key, int percent)
{
    if (CMainFrame* frame = ApplicationMainFrame(); frame && key >= 0)
        GetStatusProgress(*frame).SetProgressPos(key, percent);
}

void CShellFileListServices::EndProgress(int key)
{
    if (CMainFrame* frame = ApplicationMainFrame(); frame && key >= 0)
        GetStatusProgress(*frame).EndProgress(key);
}

}  // namespace vexdesk
