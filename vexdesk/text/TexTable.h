#pragma once

#include <string>
#include <vector>

// The conversion table from the modelling language to LaTeX: its entries name
// the keywords that the colouring of documentation lines picks out.

namespace vexdesk {

struct TexEntry {
    std::string first;
    std::string second;
};
using TexEntryList = std::vector<TexEntry>;

// The table of the installation: the program folder's template/qor2tex.ini.
std::string GetTexTablePath();
// Points the process-wide lists at another table (empty: the installation's)
// and forgets what they read.
void SetTexTablePath(const std::string& path);

// Appends the entries of the group ("section" or "command") read from the
// table of that path; a missing file or section appends nothing.
void ReadTexTable(TexEntryList& list, const std::string& group, const std::string& path);
void ReadTexTable(TexEntryList& list, const std::string& group);

// The process-wide lists, read on first use; an empty list is read again.
const TexEntryList& GetTexSectionList();
const TexEntryList& GetTexCommandList();

// Whether the text begins with the word (case-sensitive).
bool TexEntryMatches(const std::string& word, const std::string& text);

}  // namespace vexdesk
