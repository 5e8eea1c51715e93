/*
 * Lets a test hook watch and drive the active file list. A state field renders the pane as JSON,
 * and a verb selects a row in it. Both call activeView anew each time, so neither holds on to a
 * view that may have closed.
 */
#include "vexdesk/files/FileListTestVerbs.h"

#include "platform/TestHook.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListView.h"

#include <QString>

namespace vexdesk::files {

// Without a view the result is the JSON literal null; a view without a document gets an empty
// name.
std::string FileListStateJson(CFileListView* view)
{
    if (!view)
        return "null";
    CFileListPane& list = view->List();
    std::string json = "{\"name\":" + platform::JsonQuote(view->GetDocument() ? view->GetDocument()->GetPathName() : "") +
                       ",\"folder\":" + platform::JsonQuote(list.Folder()) +
                       ",\"scanning\":" + (list.IsScanning() ? "true" : "false") +
                       ",\"sortColumn\":" + std::to_string(list.SortColumn()) +
                       ",\"descending\":" + (list.SortDescending() ? "true" : "false") + ",\"widths\":[";
    for (int i = 0; i < list.ColumnCount(); ++i)
        json += (i ? "," : "") + std::to_string(list.columnWidth(i));
    json += "],\"rows\":[";
    // Looked up by id because positions vary: Title is the fourth column when Animation is present
    // and the third otherwise.
    const int text = list.ColumnIndex(column::Text);
    const int title = list.ColumnIndex(column::Title);
    const int diagram = list.ColumnIndex(column::Diagram);
    for (int row = 0; row < list.GetItemCount(); ++row)
        json += std::string(row ? "," : "") + "{\"image\":" + std::to_string(list.GetItemImage(row)) +
                ",\"text\":" + platform::JsonQuote(list.GetItemText(row, text)) +
                ",\"title\":" + platform::JsonQuote(list.GetItemText(row, title)) +
                ",\"diagram\":" + platform::JsonQuote(diagram < 0 ? "" : list.GetItemText(row, diagram)) + "}";
    json += "],\"selected\":" + std::to_string(list.SelectedRow()) + "}";
    return json;
}

void RegisterFileListTestVerbs(platform::CTestHook& hook, std::function<CFileListView*()> activeView)
{
    hook.AddStateField("fileList", [activeView] { return FileListStateJson(activeView()); });
    hook.AddVerb("row", [activeView](const std::string& arguments) {
        CFileListView* view = activeView();
        if (!view)
            return std::string("error no file list");
        bool number = false;
        // Text that is not a whole number, such as "2x" or nothing at all, clears the flag and
        // gets the same error reply as a row out of range.
        const int row = QString::fromStdString(arguments).trimmed().toInt(&number);
        if (!number || row < 0 || row >= view->List().GetItemCount())
            return "error no row " + arguments;
        view->List().SelectRow(row);
        return std::string("ok");
    });
}

}  // namespace vexdesk::files
