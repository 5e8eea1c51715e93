#pragma once

#include <map>
#include <string>
#include <vector>

// The rewriting of the HTML pages that a documentation build receives: links,
// headings, tables, style sheet, head lines, encoding, leftovers of the math
// conversion, and the marker texts of the author's own commands.

namespace scribant {

struct PostprocessEntry {
    std::string opening;
    std::string closing;
    bool hasArgument = false;
    unsigned number = 0;
};

struct PostprocessTable {
    std::map<std::vector<std::string>, PostprocessEntry> byNames;
    std::map<unsigned, const PostprocessEntry*> byNumber;
    unsigned lastNumber = 0;

    // One line of postprocess.txt; lines without 2 or 3 fields are skipped.
    void AddLine(const std::string& line);
};

// Empty when the file cannot be read.
bool LoadPostprocessTable(PostprocessTable& table, const std::string& path);

// Process-wide table: loaded from templateFolder + "/postprocess.txt" while
// it is empty, read-only afterwards.
void EnsurePostprocessTable(const std::string& templateFolder);
const PostprocessTable& ProcessPostprocessTable();

struct PageSettings {
    std::string stylesheet;
    std::string encoding;
    std::vector<std::string> headCommands;
    std::string footer;
};

void ShiftScriptImages(std::string& page, char letter);

// Rewrites page; isIndex when the page is "index.*"; base is the document's
// lower-case base name. Image names that the markers' HTML refers to by
// src="..." are added to externalImages. Each step is one sweep.
void PostProcessHtml(std::string& page, const PageSettings& settings, const PostprocessTable& table, bool isIndex,
                     const std::string& base, std::vector<std::string>& externalImages);

// The footer in place of a closing "<HR>" and two line breaks before
// "</BODY>", else in front of "</BODY>"; a page without "</BODY>" is left.
void PlaceFooter(std::string& page, const std::string& footer);

// The footer placed in every HTML page of folder (not below it), as the
// pages of a local build get it.
void PlaceFooterInPages(const std::string& folder, const std::string& footer);

// The same as PostProcessHtml on the page at path; a page that cannot be read or written is left
// alone. pageName, when given, is the name the page goes by (path may be a
// temporary file).
void PostProcessHtmlFile(const std::string& path, const PageSettings& settings, const PostprocessTable& table,
                         const std::string& base, std::vector<std::string>& externalImages,
                         const std::string& pageName = {});

}  // namespace scribant
