#pragma once

#include <functional>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk::files {

class CFileListView;

// The file-list window under the test hook: state field "fileList" (null
// without an active file-list window, else the list's name, the folder shown,
// whether a scan runs, the sort column and direction, the column widths, the
// rows in display order with their image, file name and title, and the
// selected row, -1 for none) and verb "row <n>" (selects the n-th row from 0;
// "error no row <n>" when there is none).
std::string FileListStateJson(CFileListView* view);
void RegisterFileListTestVerbs(platform::CTestHook& hook, std::function<CFileListView*()> activeView);

}  // namespace vexdesk::files
