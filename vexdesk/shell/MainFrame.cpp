#include "vexdesk/shell/MainFrame.h"

#include "platform/Icons.h"
#include "vexdesk/shell/MainFrameTables.h"

namespace vexdesk {

CMainFrame::CMainFrame()
{
    setObjectName("Morvex Shell");
    setWindowTitle("Morvex Shell");
    setWindowIcon(platform::MakeGlyphIcon("M", 0x1A5276));
    BuildFromTables(MainFrameTables());
    resize(1024, 720);
}

}  // namespace vexdesk
