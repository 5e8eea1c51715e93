/*
 * Casts the pane's document to the library's, null for another kind, and runs a command only while
 * enabled.
 */
#include "vexdesk/library/LibraryPane.h"

#include "vexdesk/library/LibraryDoc.h"

namespace vexdesk {

CLibraryDoc* CLibraryPane::GetLibraryDoc() const
{
    return dynamic_cast<CLibraryDoc*>(GetDocument());
}

bool CLibraryPane::RunIfEnabled(int id)
{
    platform::CmdUI ui(id);
    if (!UpdateCommand(ui) || !ui.IsEnabled())
        return false;
    return ExecuteCommand(id);
}

}  // namespace vexdesk
