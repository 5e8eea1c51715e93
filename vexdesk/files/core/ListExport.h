#pragma once

#include <array>
#include <string>
#include <vector>

// The rows of a file list as an HTML table, for reading or printing.

namespace vexdesk::files {

struct ExportRow {
    int image = 0;
    // Text, Diagram, Title, Size, Modified, Notes.
    std::array<std::string, 6> cells;
};

// Text with &, <, > and " escaped.
std::string EscapeHtml(const std::string& text);
// The page, lines ending in CR LF.
std::string FormatListHtml(const std::vector<ExportRow>& rows);
// Writes the page to folder + "/list.html" in one step (mode 0600); the path,
// or empty with the error text in error.
std::string WriteListHtml(const std::string& folder, const std::vector<ExportRow>& rows, std::string& error);

}  // namespace vexdesk::files
