/*
 * Turns list rows into one HTML table held in memory, then writes it out as a file. WriteListHtml
 * has FormatListHtml build the page, which passes filled cells through EscapeHtml so that their
 * text cannot break the markup. No state is kept between calls.
 */
#include "vexdesk/files/core/ListExport.h"

#include "utils/FileUtils.h"

namespace vexdesk::files {

std::string EscapeHtml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the ampersands of the entities added here are not escaped again.
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string FormatListHtml(const std::vector<ExportRow>& rows)
{
    // Same order as ExportRow::cells; the loop bound and the cell calls below must change with it.
    static const char* const headers[] = {"Text", "Diagram", "Title", "Size", "Modified", "Notes"};
    std::string page = "<html>\r\n<head>\r\n<title>List of files</title>\r\n"
                       "<style>table{font-size: 7pt; font-family: verdana}</style>\r\n</head>\r\n<body>\r\n"
                       "<table cellpadding=1 cellspacing=0 bordercolor=black bordercolordark=white border=\"1\">\r\n"
                       "<tr>";
    for (int i = 0; i < 6; ++i)
        page += std::string("<td><b>") + headers[i] + (i == 5 ? "</b></td></tr>" : "</b></td>");
    page += "\r\n";
    for (const ExportRow& row : rows) {
        // The filler for an empty cell bypasses EscapeHtml, which would turn its ampersand into
        // visible text.
        auto cell = [&row](int id) { return row.cells[id].empty() ? std::string("&nbsp;") : EscapeHtml(row.cells[id]); };
        // Image 1 alone gets the green mark; unread (0), warnings (2) and errors (3) share the red
        // one.
        const char* mark = row.image == 1 ? "<font color=green><b>v</b></font>" : "<font color=red><b>x</b></font>";
        page += std::string("<tr><td>") + mark + " " + cell(0) + "</td><td>" + cell(1) + "</td><td>" + cell(2) +
                "</td><td align=right>" + cell(3) + "</td><td>" + cell(4) + "</td><td>" + cell(5) + "\r\n";
    }
    page += "</table>\r\n</body>\r\n</html>\r\n";
    return page;
}

std::string WriteListHtml(const std::string& folder, const std::vector<ExportRow>& rows, std::string& error)
{
    error.clear();
    if (folder.empty()) {
        error = "There is no private folder for the exported list.";
        return {};
    }
    const std::string path = folder + "/list.html";
    // A non-zero result is the failure code, and the caller then gets an empty path.
    if (const int code = utils::WriteFileAtomically(path, FormatListHtml(rows), folder + "/list-XXXXXX.tmp", 4, 0600)) {
        error = "Failed to write " + path + ":\n" + utils::GetSystemErrorText(code);
        return {};
    }
    return path;
}

}  // namespace vexdesk::files
